/*
 * Edits the name of one object on a single line. The list button asks the host's query callback to
 * pick an object, passing the current text, and takes the answer only when the query succeeds. An
 * information icon and a wrapped label explain which object type the action needs. open and texts
 * pass the text through unchanged, without the quote decoding other frames apply.
 */
#include "action_editor/rect_select_frame.h"

#include "gui/head_panel.h"
#include "plugin/core/host_helpers.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>

namespace omx::editor
{

TRectSelectFrame::TRectSelectFrame(FrameHost& host, const FrameSpec& spec, QWidget* parent)
    : TEditorFrame(host, spec, parent)
{
    setDesignSize(441, 97);
    makeHeader(spec.caption, spec.subCaption);
    ObjEdit = new QLineEdit(m_header);
    m_header->setFocusControl(ObjEdit);
    ObjListBtn = MakeGlyphButton(
        m_header, ButtonGlyph::List, "Select an object from a list", [this] { PickObject(); });
    m_picture = new QLabel(m_header);
    m_picture->setPixmap(
        QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(24, 24));
    Info = new QLabel(QStringLiteral("The object specified here must be of type Rectangle. "
                                     "Attaching the grid to other types of objects will not work. "
                                     "This action requires Tessary version 4.0.9 or higher."),
        m_header);
    Info->setWordWrap(true);
    Info->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    arrange();
}

void TRectSelectFrame::arrange()
{
    // arrange can run before the constructor has built the controls, so it returns while ObjEdit
    // is null.
    if (!ObjEdit)
        return;
    const QRect area = m_header->clientArea();
    ObjEdit->setGeometry(area.left(), area.top() + 2, 237, 24);
    ObjListBtn->move(area.left() + 239, area.top() + 3);
    m_picture->setGeometry(area.left(), area.top() + 32, 24, 24);
    // The label fills the rest of the client area beside the icon: 30 px in from the left, 12 px
    // short of the right edge, and 2 px short of the bottom.
    Info->setGeometry(area.left() + 30, area.top() + 30, area.width() - 42, area.height() - 32);
}

void TRectSelectFrame::PickObject()
{
    // Without the host's query callback the button does nothing.
    if (!plugin::hostCallbacks().HostQuery)
        return;
    std::string answer;
    // When the query fails, the edit keeps the text it had.
    if (plugin::AskHost(plugin::hqPickObject, ObjEdit->text().toStdString(), answer))
        ObjEdit->setText(QString::fromStdString(answer));
}

void TRectSelectFrame::open(const std::vector<std::string>& texts)
{
    // A missing first text clears the edit.
    ObjEdit->setText(QString::fromStdString(texts.empty() ? std::string() : texts[0]));
}

std::vector<std::string> TRectSelectFrame::texts()
{
    return { ObjEdit->text().toStdString() };
}

} // namespace omx::editor
