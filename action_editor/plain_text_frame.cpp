/*
 * Builds the fallback editor frame: one caption and one line edit per parameter of the frame spec,
 * with captions chosen by the spec's kind; open and texts copy strings in and out by position.
 */
#include "action_editor/plain_text_frame.h"

#include "gui/head_panel.h"

#include <QLabel>
#include <QLineEdit>

namespace omx::editor
{

namespace
{

constexpr int kLineHeight = 26;
constexpr int kLabelWidth = 110;

std::string Title(const FrameSpec& spec)
{
    // An explicit caption wins; otherwise four kinds have fixed titles, and every other kind uses
    // its name followed by a colon.
    if (!spec.caption.empty())
        return spec.caption;
    switch (spec.kind) {
    case FrameKind::DBConnect:
    case FrameKind::AccessConnect:
        return "Database Connection:";
    case FrameKind::FieldEdit:
        return "Field Definitions:";
    case FrameKind::FieldDef:
        return "Field Definition:";
    case FrameKind::MasterDetail:
        return "Master-Detail Relationship:";
    default:
        return std::string(FrameKindName(spec.kind)) + ":";
    }
}

} // namespace

std::vector<std::string> PlainTextLabels(const FrameSpec& spec)
{
    // MasterDetail in its reduced form has only the two table lines, and TableFieldSelect takes
    // its captions from the spec. Any other kind gets one empty caption per parameter, which
    // arrange reads as unlabelled.
    switch (spec.kind) {
    case FrameKind::DBConnect:
        return { "Database ID:", "Connection:" };
    case FrameKind::AccessConnect:
        return { "Database ID:", "Access File:", "Password:" };
    case FrameKind::FieldDef:
        return { "Field Name:", "Definition:" };
    case FrameKind::MasterDetail:
        if (spec.reduced)
            return { "Master Table:", "Detail Table:" };
        return {
            "Master Table:", "Master Field:", "Detail Table:", "Detail Field:", "Field Mask:"
        };
    case FrameKind::TableFieldSelect:
        return spec.labels;
    default:
        return std::vector<std::string>(spec.params.size(), std::string());
    }
}

TPlainTextFrame::TPlainTextFrame(FrameHost& host, const FrameSpec& spec, QWidget* parent)
    : TEditorFrame(host, spec, parent)
{
    const auto labels = PlainTextLabels(spec);
    // The line count follows the parameters, not the captions, so missing captions are empty and
    // extra ones go unused. The height is the header's client top plus 26 per line plus 10; for
    // example, 3 lines under a client top of 20 give 108.
    const int lines = static_cast<int>(spec.params.size());
    makeHeader(Title(spec), spec.subCaption);
    const int top = m_header->clientArea().top();
    setDesignSize(441, top + lines * kLineHeight + 10);
    for (int i = 0; i < lines; ++i) {
        const std::string caption
            = i < static_cast<int>(labels.size()) ? labels[static_cast<std::size_t>(i)] : "";
        auto* label = new QLabel(QString::fromStdString(caption), m_header);
        m_labels.push_back(label);
        auto* edit = new QLineEdit(m_header);
        // Only the third line of an Access connection is masked.
        if (spec.kind == FrameKind::AccessConnect && i == 2)
            edit->setEchoMode(QLineEdit::Password);
        edits.push_back(edit);
    }
    if (!edits.empty())
        m_header->setFocusControl(edits.front());
    arrange();
}

void TPlainTextFrame::arrange()
{
    if (!m_header)
        return;
    const QRect area = m_header->clientArea();
    // Only the first caption decides: if it is empty, every label gets width 0 and the edits take
    // the full width.
    const bool labelled
        = !m_labels.empty() && !static_cast<QLabel*>(m_labels.front())->text().isEmpty();
    const int labelWidth = labelled ? kLabelWidth : 0;
    for (std::size_t i = 0; i < edits.size(); ++i) {
        const int top = area.top() + static_cast<int>(i) * kLineHeight;
        m_labels[i]->setGeometry(area.left(), top + 4, labelWidth, 18);
        edits[i]->setGeometry(area.left() + labelWidth, top, area.width() - 6 - labelWidth, 24);
    }
}

void TPlainTextFrame::open(const std::vector<std::string>& texts)
{
    // A missing text clears its edit and surplus texts are ignored, so texts later returns exactly
    // one string per line.
    for (std::size_t i = 0; i < edits.size(); ++i)
        edits[i]->setText(QString::fromStdString(i < texts.size() ? texts[i] : std::string()));
}

std::vector<std::string> TPlainTextFrame::texts()
{
    std::vector<std::string> out;
    for (QLineEdit* e : edits)
        out.push_back(e->text().toStdString());
    return out;
}

} // namespace omx::editor
