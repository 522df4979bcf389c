/*
 * Shows one field name in an editable combo whose items a table-field selector right before it
 * supplies, once linkAfter has handed it this combo. Typed text is never added to the items, so a
 * header glyph can mark text that matches none of them. updateGlyph runs on every edit, after a
 * variable is inserted, on open and when the linked contents change.
 */
#include "action_editor/frame_field_selector.h"

#include "action_editor/editor_services.h"
#include "action_editor/table_field_selector_frame.h"
#include "gui/head_panel.h"
#include "gui/list_controls.h"

namespace omx::editor
{

TFrameFieldSelector::TFrameFieldSelector(FrameHost& host, const FrameSpec& spec, QWidget* parent)
    : TEditorFrame(host, spec, parent)
{
    setDesignSize(383, 63);
    makeHeader(spec.caption, spec.subCaption);
    m_header->setGlyphHint("Field does not exist in selected table.");
    FieldList = new gui::TTessaryCombo(m_header);
    FieldList->setEditable(true);
    FieldList->setInsertPolicy(QComboBox::NoInsert);
    m_header->setFocusControl(FieldList);
    VarBtn = MakeGlyphButton(m_header, ButtonGlyph::Variable, "Insert variable", [this] {
        InsertVariable(FieldList);
        updateGlyph();
    });
    connect(FieldList, &QComboBox::editTextChanged, this, [this] { updateGlyph(); });
    arrange();
}

void TFrameFieldSelector::arrange()
{
    if (!FieldList)
        return;
    // The header is 234 wide; the box 199 wide with the button beside it.
    m_header->setGeometry(0, 0, 234, height() - 4);
    const QRect area = m_header->clientArea();
    // The box is anchored 26 pixels above the bottom of the client area, with the variable button
    // 201 from the left, just past the box.
    const int top = area.bottom() - 26;
    FieldList->setGeometry(area.left(), top, 199, 24);
    VarBtn->move(area.left() + 201, top + 1);
}

void TFrameFieldSelector::updateGlyph()
{
    const QString text = FieldList->currentText();
    // Empty text never shows the glyph. Otherwise the glyph shows when findText finds no item;
    // MatchFixedString compares the whole text without regard to case, so "title" matches an item
    // "Title".
    m_header->setShowGlyph(!text.isEmpty() && FieldList->findText(text, Qt::MatchFixedString) < 0);
}

void TFrameFieldSelector::linkAfter(TEditorFrame& previous)
{
    // Only a TTableFieldSelectorFrame gets this combo and this frame as its link; after any other
    // kind of frame the combo's items are left as they are.
    if (auto* before = dynamic_cast<TTableFieldSelectorFrame*>(&previous)) {
        before->LinkedFieldBox = FieldList;
        before->LinkedFieldOwner = this;
    }
}

QComboBox* TFrameFieldSelector::linkedFieldBox()
{
    return FieldList;
}

void TFrameFieldSelector::open(const std::vector<std::string>& texts)
{
    FieldList->setEditText(QString::fromStdString(texts.empty() ? std::string() : texts[0]));
    updateGlyph();
}

std::vector<std::string> TFrameFieldSelector::texts()
{
    return { FieldList->currentText().toStdString() };
}

} // namespace omx::editor
