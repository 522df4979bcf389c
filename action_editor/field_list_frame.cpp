/*
 * Lets the user build an ordered list of column names for the table chosen elsewhere in the
 * editor, stored as one ";"-joined text. The host fills the hidden ListBox with the table's column
 * names through linkedFieldList and reports changes through linkedContentsChanged, which runs
 * ListBoxChanged. ColumnList holds the user's picks. Add offers only table names not yet listed,
 * and the header glyph shows while a listed name is absent from the table. open sets JustLoaded so
 * that the first table fill after loading keeps the loaded names.
 */
#include "action_editor/field_list_frame.h"

#include "action_editor/column_picker.h"
#include "action_editor/editor_services.h"
#include "action_editor/editor_string_ids.h"
#include "action_editor/field_frame_parts.h"
#include "base/text.h"
#include "gui/head_panel.h"
#include "gui/list_controls.h"

#include <QPushButton>

namespace omx::editor
{

using namespace fieldframe;

TFieldListFrame::TFieldListFrame(FrameHost& host, const FrameSpec& spec, QWidget* parent)
    : TEditorFrame(host, spec, parent)
{
    setDesignSize(356, 162);
    makeHeader(spec.caption, spec.subCaption);
    m_header->setGlyphHint("One or more fields do not exist in selected table.");
    ColumnList = new gui::TTessaryList(m_header);
    ColumnList->setItemHeight(18);
    m_header->setFocusControl(ColumnList);
    // Both signals refresh the buttons, so they follow a change of the current row as well as a
    // change of the selection.
    connect(ColumnList, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
    connect(ColumnList, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    AddBtn = TextButton(m_header, "&Add", [this] { AddClick(); });
    RemoveBtn = TextButton(m_header, "&Remove", [this] { RemoveClick(); });
    ColUpBtn = GlyphButton(
        m_header, ArrowGlyph(Arrow::Up), "Move selected field up", [this] { MoveUp(); });
    ColDnBtn = GlyphButton(
        m_header, ArrowGlyph(Arrow::Down), "Move selected field down", [this] { MoveDown(); });
    ListBox = new QListWidget(this);
    ListBox->hide();
    arrange();
    UpdateButtons();
}

void TFieldListFrame::arrange()
{
    // arrange can run before the widgets exist, so it does nothing while ColumnList is still null.
    if (!ColumnList)
        return;
    const QRect a = m_header->clientArea();
    const int listWidth = 230;
    // The list is 230 pixels wide and the buttons sit 8 pixels to its right. The arrow buttons are
    // 23 pixels wide, so placing the second one 27 pixels along leaves a 4-pixel gap.
    ColumnList->setGeometry(a.left(), a.top() + 2, listWidth, a.bottom() - a.top() - 5);
    const int x = a.left() + listWidth + 8;
    AddBtn->setGeometry(x, a.top() + 2, 75, 25);
    RemoveBtn->setGeometry(x, a.top() + 31, 75, 25);
    ColUpBtn->move(x + 2, a.top() + 64);
    ColDnBtn->move(x + 2 + 27, a.top() + 64);
}

void TFieldListFrame::open(const std::vector<std::string>& texts)
{
    // A missing text loads as an empty list.
    SetItems(ColumnList, SplitFieldList(texts.empty() ? std::string() : texts[0]));
    JustLoaded = true;
    UpdateButtons();
    UpdateWarning();
}

std::vector<std::string> TFieldListFrame::texts()
{
    // Names are quoted only where needed, so SplitFieldList in open reads each one back unchanged.
    return { JoinFieldNames(ItemsOf(ColumnList)) };
}

QListWidget* TFieldListFrame::linkedFieldList()
{
    return ListBox;
}

void TFieldListFrame::UpdateButtons()
{
    // With an empty list currentRow is -1, which disables Remove and both arrows.
    const bool selected = ColumnList->currentRow() >= 0;
    RemoveBtn->setEnabled(selected);
    ColUpBtn->setEnabled(selected);
    ColDnBtn->setEnabled(selected);
}

void TFieldListFrame::UpdateWarning()
{
    m_header->setShowGlyph(AnyMissing(ColumnList, ListBox));
}

void TFieldListFrame::ListBoxChanged()
{
    const auto names = ItemsOf(ListBox);
    // A table change normally replaces the list with all of the table's columns. Right after open,
    // the loaded names are kept unless the list came in empty and the table has names. JustLoaded
    // is cleared either way, so only the first change after open is spared.
    if (!JustLoaded || (ColumnList->count() == 0 && !names.empty()))
        SetItems(ColumnList, names);
    UpdateWarning();
    UpdateButtons();
    JustLoaded = false;
}

void TFieldListFrame::AddClick()
{
    // Builds a comma list of the table names not yet listed (case ignored), each in double quotes
    // with inner ones doubled. For example, with Name listed and a table of Name and City, the
    // result is City in quotes.
    std::string offered;
    for (int i = 0; i < ListBox->count(); ++i) {
        const QString name = ListBox->item(i)->text();
        if (!ListHas(ColumnList, name))
            offered += (offered.empty() ? "\"" : ",\"")
                + replaceAll(name.toStdString(), "\"", "\"\"") + "\"";
    }
    std::string name;
    if (PickColumn(name, offered)) {
        // The picker's text can be typed, so a name already listed (case ignored) is refused with
        // an alert rather than added twice.
        if (ListHas(ColumnList, QString::fromStdString(name))) {
            ShowAlert(LoadStr(sidFieldAlreadyListed));
        } else {
            ColumnList->addItem(QString::fromStdString(name));
            ColumnList->setCurrentRow(ColumnList->count() - 1);
        }
    }
    UpdateButtons();
    UpdateWarning();
}

void TFieldListFrame::RemoveClick()
{
    RemoveSelected(ColumnList);
    UpdateButtons();
    UpdateWarning();
}

void TFieldListFrame::MoveUp()
{
    MoveSelected(ColumnList, -1);
    UpdateButtons();
}

void TFieldListFrame::MoveDown()
{
    MoveSelected(ColumnList, +1);
    UpdateButtons();
}

} // namespace omx::editor
