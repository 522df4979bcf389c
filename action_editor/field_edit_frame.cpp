/*
 * Shows the field definition lines of a new table under a three-column header and edits them
 * through the field dialog: Add appends a line, Edit rewrites the current one, and Remove and the
 * arrows change the list. open splits the single parameter at unquoted ";" after DecodeQuotes, and
 * texts joins the items with ";" and passes the result through EncodeQuotes. Each item holds the
 * full definition line; the columns are cut from it only while painting. UpdateButtons runs after
 * every change, so the item buttons act only on a line that is both current and selected.
 */
#include "action_editor/field_edit_frame.h"

#include "action_editor/editor_services.h"

#include "action_editor/field_edit_form.h"
#include "action_editor/field_frame_parts.h"
#include "base/option_text.h"
#include "base/text.h"
#include "gui/canvas.h"
#include "gui/guard.h"
#include "gui/head_panel.h"
#include "gui/list_controls.h"

#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QStandardItemModel>

namespace omx::editor
{

using namespace fieldframe;

TFieldEditFrame::TFieldEditFrame(FrameHost& host, const FrameSpec& spec, QWidget* parent)
    : TEditorFrame(host, spec, parent)
{
    setDesignSize(441, 192);
    makeHeader(spec.caption.empty() ? "Fields to be Created:" : spec.caption, spec.subCaption);
    // The model only supplies the header's three labels; the list items are plain text and not
    // stored in it.
    auto* model = new QStandardItemModel(0, 3, this);
    model->setHorizontalHeaderLabels(
        { QStringLiteral("Field Name"), QStringLiteral("Type/Size"), QStringLiteral("Options") });
    Header = new QHeaderView(Qt::Horizontal, m_header);
    Header->setModel(model);
    Header->setSectionsClickable(false);
    Header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Header->resizeSection(0, 117);
    Header->resizeSection(1, 80);
    Header->setStretchLastSection(true);
    Header->setFixedHeight(19);

    NewFieldList = new gui::TTessaryList(m_header);
    NewFieldList->setItemHeight(15);
    m_header->setFocusControl(NewFieldList);
    // Each row is split by FieldDefinitionColumns into name, type and options. Each part is elided
    // to the width of its header section and followed by a gray rule 2 pixels inside the section's
    // right edge. selected is not used.
    NewFieldList->OnDrawItem = [this](
                                   QPainter& painter, int index, const QRect& rect, bool selected) {
        (void)selected;
        const auto columns
            = FieldDefinitionColumns(NewFieldList->item(index)->text().toStdString());
        int left = rect.left();
        for (int c = 0; c < 3; ++c) {
            const int w = Header->sectionSize(c);
            const QRect cell(left + 2, rect.top(), w - 4, rect.height());
            const QString text = painter.fontMetrics().elidedText(
                QString::fromStdString(columns[std::size_t(c)]), Qt::ElideRight, cell.width());
            painter.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
            // The pen is saved and restored so that the next column's text uses the painter's own
            // pen, not the gray.
            const QPen pen = painter.pen();
            painter.setPen(gui::toQColor(clGrayText));
            painter.drawLine(left + w - 2, rect.top(), left + w - 2, rect.bottom());
            painter.setPen(pen);
            left += w;
        }
    };
    // Resizing a section only repaints, because rows take their column widths from the header at
    // paint time.
    connect(Header, &QHeaderView::sectionResized, NewFieldList,
        [this] { NewFieldList->viewport()->update(); });
    // A click makes the line current before it selects it: the buttons
    // follow both.
    connect(NewFieldList, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
    connect(NewFieldList, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    connect(NewFieldList, &QListWidget::itemDoubleClicked, this,
        [this] { gui::guarded([this] { EditClick(); }); });

    AddBtn = TextButton(m_header, "&Add", [this] { AddClick(); });
    EditBtn = TextButton(m_header, "&Edit", [this] { EditClick(); });
    RemoveBtn = TextButton(m_header, "&Remove", [this] { RemoveClick(); });
    UpBtn = GlyphButton(
        m_header, ArrowGlyph(Arrow::Up), "Move selected field up", [this] { MoveUp(); });
    DownBtn = GlyphButton(
        m_header, ArrowGlyph(Arrow::Down), "Move selected field down", [this] { MoveDown(); });
    arrange();
    UpdateButtons();
}

void TFieldEditFrame::arrange()
{
    if (!NewFieldList)
        return;
    const QRect a = m_header->clientArea();
    const int buttons = 80;
    // For example, a client width of 400 gives a list 308 pixels wide and puts the buttons at left
    // + 316.
    const int listWidth = a.width() - buttons - 12;
    Header->setGeometry(a.left(), a.top() + 2, listWidth, 19);
    // The list starts at top + 21, right under the 19-pixel header placed at top + 2.
    NewFieldList->setGeometry(a.left(), a.top() + 21, listWidth, a.bottom() - a.top() - 24);
    const int x = a.left() + listWidth + 8;
    AddBtn->setGeometry(x, a.top() + 2, 75, 25);
    EditBtn->setGeometry(x, a.top() + 31, 75, 25);
    RemoveBtn->setGeometry(x, a.top() + 60, 75, 25);
    UpBtn->move(x + 2, a.top() + 94);
    DownBtn->move(x + 2 + 27, a.top() + 94);
}

void TFieldEditFrame::open(const std::vector<std::string>& texts)
{
    // Double quotes protect a ";" inside a name or a default.
    const std::string text = DecodeQuotes(texts.empty() ? std::string() : texts[0]);
    NewFieldList->clear();
    std::size_t pos = 0;
    std::string line;
    // Blank pieces are skipped, so ";;" or a trailing ";" adds no item; the other pieces are
    // stored untrimmed.
    while (NextQuotedToken(text, pos, ';', line))
        if (!trim(line).empty())
            NewFieldList->addItem(QString::fromStdString(line));
    UpdateButtons();
}

std::string TFieldEditFrame::definitions() const
{
    return JoinFieldList(ItemsOf(NewFieldList));
}

std::vector<std::string> TFieldEditFrame::texts()
{
    return { EncodeQuotes(definitions()) };
}

void TFieldEditFrame::UpdateButtons()
{
    // A current row alone is not enough; the item must also be selected.
    const bool selected = NewFieldList->currentRow() >= 0 && NewFieldList->currentItem()
        && NewFieldList->currentItem()->isSelected();
    EditBtn->setEnabled(selected);
    RemoveBtn->setEnabled(selected);
    UpBtn->setEnabled(selected);
    DownBtn->setEnabled(selected);
}

void TFieldEditFrame::AddClick()
{
    std::string line;
    // Starts from an empty line, so the type, size and decimals come from the values
    // ParseFieldDefinition seeds from the last confirmed ones.
    if (EditFieldDef(line, EditorDatabaseKind(host()))) {
        NewFieldList->addItem(QString::fromStdString(line));
        // The new line becomes current at the end of the list.
        NewFieldList->setCurrentRow(NewFieldList->count() - 1);
    }
    UpdateButtons();
}

void TFieldEditFrame::EditClick()
{
    QListWidgetItem* item = NewFieldList->currentItem();
    if (!item)
        return;
    std::string line = item->text().toStdString();
    // On Cancel or failure the item keeps its text.
    if (EditFieldDef(line, EditorDatabaseKind(host())))
        item->setText(QString::fromStdString(line));
    UpdateButtons();
}

void TFieldEditFrame::RemoveClick()
{
    RemoveSelected(NewFieldList);
    UpdateButtons();
}

void TFieldEditFrame::MoveUp()
{
    // MoveSelected ignores a step past either end, so Up on the first line does nothing.
    MoveSelected(NewFieldList, -1);
    UpdateButtons();
}

void TFieldEditFrame::MoveDown()
{
    MoveSelected(NewFieldList, +1);
    UpdateButtons();
}

} // namespace omx::editor
