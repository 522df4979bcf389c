/*
 * Shows one parameter as a single-line box with a variable button at its right end, set along the
 * bottom of the header's client area. open() fills the box from the first text and texts() returns
 * its one text. arrange() runs again on every resize and when the frame turns narrow.
 */
#include "action_editor/edit_box_frame.h"

#include "action_editor/editor_services.h"
#include "gui/head_panel.h"

#include <QLineEdit>

namespace omx::editor
{

TEditBoxFrame::TEditBoxFrame(FrameHost& host, const FrameSpec& spec, QWidget* parent)
    : TEditorFrame(host, spec, parent)
{
    setDesignSize(383, 63);
    makeHeader(spec.caption, spec.subCaption);
    TextEdit = new QLineEdit(m_header);
    // The property makes InsertTextAtCaret replace the box's whole text instead of inserting at
    // the caret.
    TextEdit->setProperty(kReplacesTextProperty, spec.variableReplaces);
    m_header->setFocusControl(TextEdit);
    VarBtn = MakeGlyphButton(
        m_header, ButtonGlyph::Variable, "Insert variable", [this] { InsertVariable(TextEdit); });
    if (spec.narrow)
        MakeNarrow();
    arrange();
}

void TEditBoxFrame::MakeNarrow()
{
    m_narrow = true;
    arrange();
}

void TEditBoxFrame::arrange()
{
    // A call made before the constructor has created the box is skipped.
    if (!TextEdit)
        return;
    const QRect area = m_header->clientArea();
    const int rowWidth = m_narrow ? 210 : area.width() - 6;
    const int top = area.bottom() - 26;
    VarBtn->move(area.left() + rowWidth - VarBtn->width(), top + 1);
    // For a client width of 300, the row is 294 pixels. The 23-pixel button ends at left + 294,
    // and the box takes 294 - 23 - 2 = 269 pixels.
    TextEdit->setGeometry(area.left(), top, rowWidth - VarBtn->width() - 2, 24);
}

void TEditBoxFrame::open(const std::vector<std::string>& texts)
{
    TextEdit->setText(QString::fromStdString(texts.empty() ? std::string() : texts[0]));
}

std::vector<std::string> TEditBoxFrame::texts()
{
    return { TextEdit->text().toStdString() };
}

} // namespace omx::editor
