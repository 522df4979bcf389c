/*
 * A one-line query editor inside the frame header, with buttons that insert a field name or a
 * variable at the caret. open shows the first text with its quotes decoded, and texts() encodes
 * the line again. FieldList is never shown. It is handed out through linkedFieldBox to be filled,
 * and each linkedContentsChanged rebuilds the field menu from its items. The field button stays
 * disabled until that list has at least one item.
 */
#include "action_editor/query_frame.h"

#include "action_editor/editor_services.h"
#include "gui/head_panel.h"
#include "gui/list_controls.h"

#include <QLineEdit>
#include <QMenu>

namespace omx::editor
{

TQueryFrame::TQueryFrame(FrameHost& host, const FrameSpec& spec, QWidget* parent)
    : TEditorFrame(host, spec, parent)
{
    setDesignSize(441, 63);
    makeHeader("Query:", "see documentation for query syntax");
    TextEdit = new QLineEdit(m_header);
    m_header->setFocusControl(TextEdit);
    FieldMenu = new QMenu(this);
    FieldBtn = MakeGlyphButton(m_header, ButtonGlyph::Field, "Insert field",
        [this] { FieldMenu->popup(FieldBtn->mapToGlobal(QPoint(0, FieldBtn->height()))); });
    FieldBtn->setEnabled(false);
    VarBtn = MakeGlyphButton(
        m_header, ButtonGlyph::Variable, "Insert variable", [this] { InsertVariable(TextEdit); });
    FieldList = new gui::TTessaryCombo(this);
    FieldList->hide();
    arrange();
}

void TQueryFrame::arrange()
{
    // The guard lets arrange run before the controls exist; the constructor calls it again once
    // they are made.
    if (!TextEdit)
        return;
    const QRect area = m_header->clientArea();
    // The line sits 26 px above the client area's bottom, with both buttons right-aligned 6 px
    // inside, VarBtn outermost. FieldBtn is placed using VarBtn's width for both buttons, and the
    // edit ends 2 px before FieldBtn. With left 0, width 400 and buttons 24 wide: VarBtn x 370,
    // FieldBtn x 345, edit width 343.
    const int top = area.bottom() - 26;
    const int right = area.left() + area.width() - 6;
    VarBtn->move(right - VarBtn->width(), top + 1);
    FieldBtn->move(right - 2 * VarBtn->width() - 1, top + 1);
    TextEdit->setGeometry(area.left(), top, FieldBtn->x() - area.left() - 2, 24);
}

QComboBox* TQueryFrame::linkedFieldBox()
{
    return FieldList;
}

void TQueryFrame::linkedContentsChanged()
{
    // Clearing first keeps repeated calls from stacking entries; each action's connection goes
    // with it.
    FieldMenu->clear();
    for (int i = 0; i < FieldList->count(); ++i) {
        const std::string name = FieldList->itemText(i).toStdString();
        QAction* a = FieldMenu->addAction(QString::fromStdString(name));
        // The name is captured by value so it outlives the loop.
        connect(a, &QAction::triggered, this, [this, name] { InsertField(name); });
    }
    FieldBtn->setEnabled(FieldList->count() > 0);
}

void TQueryFrame::InsertField(const std::string& name)
{
    TextEdit->insert(QString::fromStdString(name));
    TextEdit->setFocus();
    TextEdit->deselect();
}

void TQueryFrame::open(const std::vector<std::string>& texts)
{
    // A missing text opens an empty line.
    TextEdit->setText(
        QString::fromStdString(DecodeQuotes(texts.empty() ? std::string() : texts[0])));
}

std::vector<std::string> TQueryFrame::texts()
{
    return { EncodeQuotes(TextEdit->text().toStdString()) };
}

} // namespace omx::editor
