/*
 * Keeps two lists side by side: the fields picked for the action, which form the frame's one text,
 * and the table's remaining fields, which the author moves across with four arrow buttons or by
 * double-clicking. The table's full field list arrives in the hidden ListBox, which the host
 * reaches through linkedFieldList and reports on through linkedContentsChanged. ListBoxChanged
 * then rebuilds the available list from every table name not yet picked. Each move ends in
 * UpdateButtons and UpdateWarning, so the arrows follow the selections and counts, and the header
 * glyph follows the picked names.
 */
#include "action_editor/field_picker_frame.h"

#include "action_editor/field_frame_parts.h"
#include "gui/guard.h"
#include "gui/head_panel.h"
#include "gui/list_controls.h"

#include <QLabel>

namespace omx::editor
{

using namespace fieldframe;

TFieldPickerFrame::TFieldPickerFrame(FrameHost& host, const FrameSpec& spec, QWidget* parent)
    : TEditorFrame(host, spec, parent)
{
    setDesignSize(441, 148);
    makeHeader(spec.caption, spec.subCaption);
    // The hint belongs to the header glyph that UpdateWarning turns on and off.
    m_header->setGlyphHint("One or more fields do not exist in selected table.");
    SelectedFields = new gui::TTessaryList(m_header);
    SelectedFields->setItemHeight(18);
    // Extended selection lets several names move in one click; AddSelected and removeItems walk
    // every selected item.
    SelectedFields->setSelectionMode(QAbstractItemView::ExtendedSelection);
    AvailableFields = new gui::TTessaryList(m_header);
    AvailableFields->setItemHeight(18);
    AvailableFields->setSelectionMode(QAbstractItemView::ExtendedSelection);
    BoxLabel = new QLabel(
        QString::fromStdString(spec.labels.empty() ? std::string() : spec.labels[0]), m_header);
    AvailableLabel = new QLabel(QStringLiteral("Available Fields:"), m_header);
    m_header->setFocusControl(SelectedFields);
    // Left arrows move names into the picked list on the left, and right arrows move them back to
    // the available list on the right.
    LeftBtn = GlyphButton(
        m_header, ArrowGlyph(Arrow::Left), "Add selected fields", [this] { AddSelected(); });
    RightBtn = GlyphButton(
        m_header, ArrowGlyph(Arrow::Right), "Remove selected fields", [this] { RemoveSelected(); });
    LeftAllBtn
        = GlyphButton(m_header, ArrowGlyph(Arrow::LeftAll), "Add all fields", [this] { AddAll(); });
    RightAllBtn = GlyphButton(
        m_header, ArrowGlyph(Arrow::RightAll), "Remove all fields", [this] { RemoveAll(); });
    connect(SelectedFields, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    connect(AvailableFields, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    // A double-click moves the selection across, as the matching single arrow does.
    connect(AvailableFields, &QListWidget::itemDoubleClicked, this,
        [this] { gui::guarded([this] { AddSelected(); }); });
    connect(SelectedFields, &QListWidget::itemDoubleClicked, this,
        [this] { gui::guarded([this] { RemoveSelected(); }); });
    // The hidden list holds the table's field names; it is parented to the frame, not the header,
    // and arrange never places it.
    ListBox = new QListWidget(this);
    ListBox->hide();
    // Both calls come after every widget exists, since arrange and UpdateButtons dereference them.
    arrange();
    UpdateButtons();
}

void TFieldPickerFrame::arrange()
{
    // Skips the layout until the constructor has made the lists; the constructor calls arrange
    // itself once they exist.
    if (!SelectedFields)
        return;
    const QRect a = m_header->clientArea();
    const int middle = 36;
    // Example: a client area 429 wide gives lists (429 - 36 - 6) / 2 = 193 wide, with the 36-pixel
    // middle strip between them and 6 pixels to spare.
    const int listWidth = (a.width() - middle - 6) / 2;
    const int top = a.top() + 18;
    const int h = a.bottom() - top - 3;
    BoxLabel->setGeometry(a.left(), a.top() + 1, listWidth, 16);
    SelectedFields->setGeometry(a.left(), top, listWidth, h);
    // The buttons sit (36 - 23) / 2 = 6 pixels into the middle strip; with 193-wide lists that is
    // left + 199.
    const int bx = a.left() + listWidth + (middle - 23) / 2;
    LeftBtn->move(bx, top + 2);
    RightBtn->move(bx, top + 26);
    LeftAllBtn->move(bx, top + 54);
    RightAllBtn->move(bx, top + 78);
    // The available list starts right after the strip, so the spare pixels fall at its right edge.
    const int rx = a.left() + listWidth + middle;
    AvailableLabel->setGeometry(rx, a.top() + 1, listWidth, 16);
    AvailableFields->setGeometry(rx, top, listWidth, h);
}

void TFieldPickerFrame::open(const std::vector<std::string>& texts)
{
    // Only the first text counts, and a missing one gives an empty picked list. The available
    // names are not touched here; they come from ListBoxChanged.
    SetItems(SelectedFields, SplitFieldList(texts.empty() ? std::string() : texts[0]));
    UpdateButtons();
    UpdateWarning();
}

std::vector<std::string> TFieldPickerFrame::texts()
{
    // The picked names are joined in their list order into the one text.
    return { JoinFieldNames(ItemsOf(SelectedFields)) };
}

QListWidget* TFieldPickerFrame::linkedFieldList()
{
    return ListBox;
}

void TFieldPickerFrame::UpdateButtons()
{
    LeftBtn->setEnabled(!AvailableFields->selectedItems().isEmpty());
    RightBtn->setEnabled(!SelectedFields->selectedItems().isEmpty());
    LeftAllBtn->setEnabled(AvailableFields->count() > 0);
    RightAllBtn->setEnabled(SelectedFields->count() > 0);
}

void TFieldPickerFrame::UpdateWarning()
{
    // The glyph compares the picked names against the table's names in the hidden list.
    m_header->setShowGlyph(AnyMissing(SelectedFields, ListBox));
}

void TFieldPickerFrame::ListBoxChanged()
{
    UpdateWarning();
    // The available list is rebuilt from scratch in the table's order, so after each rebuild no
    // picked name is also offered as available.
    AvailableFields->clear();
    for (int i = 0; i < ListBox->count(); ++i)
        if (!ListHas(SelectedFields, ListBox->item(i)->text()))
            AvailableFields->addItem(ListBox->item(i)->text());
    UpdateButtons();
}

void TFieldPickerFrame::AddSelected()
{
    // The index advances only when nothing was taken out, because takeItem shifts the following
    // items up by one.
    for (int i = 0; i < AvailableFields->count();) {
        if (AvailableFields->item(i)->isSelected()) {
            // Moved names are appended to the picked list in the available list's order.
            SelectedFields->addItem(AvailableFields->item(i)->text());
            // takeItem hands the item back to the caller, so it is deleted here.
            delete AvailableFields->takeItem(i);
        } else {
            ++i;
        }
    }
    UpdateButtons();
    UpdateWarning();
}

void TFieldPickerFrame::AddAll()
{
    for (int i = 0; i < AvailableFields->count(); ++i)
        SelectedFields->addItem(AvailableFields->item(i)->text());
    // Every name is copied first and the list is cleared afterwards; clearing frees the available
    // items.
    AvailableFields->clear();
    UpdateButtons();
    UpdateWarning();
}

// Shared by RemoveSelected (true) and RemoveAll (false).
void TFieldPickerFrame::removeItems(bool onlySelected)
{
    for (int i = 0; i < SelectedFields->count();) {
        QListWidgetItem* item = SelectedFields->item(i);
        // With onlySelected set, an unselected item stays and the walk moves past it.
        if (onlySelected && !item->isSelected()) {
            ++i;
            continue;
        }
        // A name the table lacks is dropped.
        if (ListHas(ListBox, item->text()))
            AvailableFields->addItem(item->text());
        // The item is taken and deleted whether or not it went back, so the same index now holds
        // the next item.
        delete SelectedFields->takeItem(i);
    }
    UpdateButtons();
    UpdateWarning();
}

void TFieldPickerFrame::RemoveSelected()
{
    removeItems(true);
}

void TFieldPickerFrame::RemoveAll()
{
    removeItems(false);
}

} // namespace omx::editor
