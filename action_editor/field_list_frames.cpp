/*
 * Builds the field-editing frames of the action editor and the helpers they share.
 * ColumnList-style frames keep the names they hold as list items and turn them into ";"-joined
 * texts in texts(), then split them back in open(). The frames whose names must match a table get
 * a hidden ListBox that the host fills; ListBoxChanged recomputes what is offered and whether the
 * header warning glyph shows. TFieldEditFrame and TFieldDefFrame hand definition lines to
 * EditFieldDef with the database kind from EditorDatabaseKind. PickColumn is the small dialog
 * behind the list frame's Add, with a hook that runs once it is shown.
 */
#include "action_editor/field_list_frames.h"

#include "action_editor/editor_services.h"
#include "action_editor/editor_string_ids.h"
#include "action_editor/field_edit_form.h"
#include "action_editor/table_select_frame.h"
#include "base/option_text.h"
#include "base/string_table.h"
#include "base/text.h"
#include "gui/canvas.h"
#include "gui/glyph_buttons.h"
#include "gui/guard.h"
#include "gui/head_panel.h"
#include "gui/list_controls.h"
#include "gui/wait_cursor.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStandardItemModel>
#include <QTimer>

namespace omx::editor
{

namespace
{

// ---- glyphs of this file's buttons ----------------------------------------------------------

enum class Arrow { Up, Down, Left, Right, LeftAll, RightAll };

QImage ArrowGlyph(Arrow arrow)
{
    // Every glyph is a 16 x 16 image on a transparent background with black, antialiased filled
    // triangles.
    QImage img(16, 16, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0));
    auto triangle = [&p](QPointF a, QPointF b, QPointF c) {
        p.drawPolygon(QPolygonF({ a, b, c }));
    };
    switch (arrow) {
    case Arrow::Up:
        triangle({ 8, 4 }, { 3, 11 }, { 13, 11 });
        break;
    case Arrow::Down:
        triangle({ 8, 12 }, { 3, 5 }, { 13, 5 });
        break;
    case Arrow::Left:
        triangle({ 4, 8 }, { 11, 3 }, { 11, 13 });
        break;
    case Arrow::Right:
        triangle({ 12, 8 }, { 5, 3 }, { 5, 13 });
        break;
    case Arrow::LeftAll:
        // The double arrows are two narrower triangles side by side, each spanning 6 pixels across
        // instead of 7.
        triangle({ 1, 8 }, { 7, 3 }, { 7, 13 });
        triangle({ 8, 8 }, { 14, 3 }, { 14, 13 });
        break;
    case Arrow::RightAll:
        triangle({ 15, 8 }, { 9, 3 }, { 9, 13 });
        triangle({ 8, 8 }, { 2, 3 }, { 2, 13 });
        break;
    }
    return img;
}

// A table with a pencil: the define-field button.
QImage DefineFieldGlyph()
{
    QImage img(16, 16, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(64, 64, 64));
    p.setBrush(QColor(255, 255, 255));
    // Half-pixel coordinates put the 1-pixel outline on pixel centres, so the table frame is drawn
    // sharp rather than smeared over two pixels.
    p.drawRect(QRectF(0.5, 2.5, 11, 10));
    p.fillRect(QRectF(1, 3, 10, 3), QColor(58, 110, 165));
    p.setPen(QPen(QColor(160, 82, 45), 2.2));
    p.drawLine(QPointF(7, 14), QPointF(14.5, 6.5));
    p.setPen(QPen(QColor(0, 0, 0), 1));
    p.drawLine(QPointF(6, 15), QPointF(7.5, 13.5));
    return img;
}

QWidget* GlyphButton(
    QWidget* parent, const QImage& glyph, const std::string& hint, std::function<void()> onClick)
{
    auto* b = new gui::TTessarySpeedButton(parent);
    b->SetFlat(true);
    b->SetGlyph(ButtonGlyphBitmap(glyph));
    b->setToolTip(QString::fromStdString(hint));
    // The 23 x 22 size is what the layouts count on: the frames place the second arrow 27 pixels
    // along, and the variable buttons 3 pixels past their edit box.
    b->resize(23, 22);
    // The callback is moved into the button's handler and run through gui::guarded, as are the
    // text buttons' callbacks below.
    b->OnClick = [onClick = std::move(onClick)] { gui::guarded([&] { onClick(); }); };
    return b;
}

QPushButton* TextButton(QWidget* parent, const char* caption, std::function<void()> onClick)
{
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    QObject::connect(b, &QPushButton::clicked, b,
        [onClick = std::move(onClick)] { gui::guarded([&] { onClick(); }); });
    return b;
}

std::vector<std::string> ItemsOf(const QListWidget* list)
{
    std::vector<std::string> items;
    for (int i = 0; i < list->count(); ++i)
        items.push_back(list->item(i)->text().toStdString());
    return items;
}

void SetItems(QListWidget* list, const std::vector<std::string>& items)
{
    // The list is cleared first, so any previous items and the current row are lost.
    list->clear();
    for (const auto& s : items)
        list->addItem(QString::fromStdString(s));
}

// The list's own search: without case.
bool ListHas(const QListWidget* list, const QString& text)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text().compare(text, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool AnyMissing(const QListWidget* names, const QListWidget* table)
{
    // An empty `names` list gives false. Any name with an empty `table` list gives true, so the
    // warning shows while no table columns are known.
    for (int i = 0; i < names->count(); ++i)
        if (!ListHas(table, names->item(i)->text()))
            return true;
    return false;
}

// Moves the selected item of `list` by `step` (-1 up, +1 down), keeping it
// selected.
void MoveSelected(QListWidget* list, int step)
{
    const int i = list->currentRow();
    const int j = i + step;
    // Nothing happens without a current row or when the move would leave the list; for example,
    // the first row cannot go up.
    if (i < 0 || j < 0 || j >= list->count())
        return;
    gui::WaitCursor wait;
    // The same item is taken out and put back at the new index, so its text and any data stay with
    // it.
    QListWidgetItem* item = list->takeItem(i);
    list->insertItem(j, item);
    list->setCurrentRow(j);
}

// Deletes the selected item and selects the one at its place (or the last).
void RemoveSelected(QListWidget* list)
{
    const int i = list->currentRow();
    if (i < 0)
        return;
    // takeItem hands the item to the caller, so it has to be deleted here.
    delete list->takeItem(i);
    if (list->count() > 0)
        list->setCurrentRow(std::clamp(i, 0, list->count() - 1));
}

std::function<void(QDialog&)>& columnPickerHook()
{
    // A single function-local hook serves every PickColumn call. It stays empty until
    // SetColumnPickerShownHook sets it.
    static std::function<void(QDialog&)> hook;
    return hook;
}

// The first token of a definition line: up to a blank outside double
// quotes. `rest` gets what follows that blank.
std::string FirstToken(const std::string& line, std::string* rest)
{
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        // Each double quote flips the state, so a doubled quote inside a quoted name flips it
        // twice and the name stays quoted.
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ' ' && !quoted) {
            if (rest)
                *rest = line.substr(i + 1);
            // For example, a line with First Name in quotes, then VARCHAR(20) NOT NULL, gives the
            // quoted name as the token and VARCHAR(20) NOT NULL as rest. A leading blank gives an
            // empty token.
            return line.substr(0, i);
        }
    }
    if (rest)
        rest->clear();
    // A line without an unquoted blank is all token, and `rest` becomes empty.
    return line;
}

} // namespace

// ---- shared -----------------------------------------------------------------------------------

std::vector<std::string> SplitFieldList(const std::string& text)
{
    std::vector<std::string> names;
    std::size_t pos = 0;
    std::string token;
    while (NextToken(text, pos, ';', false, token)) {
        // Each piece is trimmed, then unquoted; only names that are empty after trimming are
        // skipped, and the unquoted name is kept as it is.
        const std::string name = UnquoteText(trim(token), '"');
        if (!trim(name).empty())
            names.push_back(name);
    }
    return names;
}

std::string JoinFieldList(const std::vector<std::string>& names)
{
    std::string text;
    // No quoting is added. ["a", "b"] gives "a;b", and an empty vector gives "".
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i ? ";" : "") + names[i];
    return text;
}

std::vector<std::string> FieldDefinitionColumns(const std::string& line)
{
    std::string rest;
    const std::string first = FirstToken(line, &rest);
    // Only the name loses its double quotes. The type is the second token, and everything after it
    // stays together as the options, for example "NOT NULL DEFAULT 0".
    const std::string name = UnquoteText(first, '"');
    std::string options;
    const std::string type = FirstToken(rest, &options);
    return { name, type, options };
}

db::DatabaseKind EditorDatabaseKind(FrameHost& host)
{
    EditorSession& session = host.session();
    EditorConnection& c = session.connection();
    // The connection is opened only on first need, and only when the selected Database ID is
    // non-empty and known to the session's History. Otherwise the kind of the unopened connection
    // is returned.
    if (!c.isOpen()) {
        const std::string id = host.selectedDatabaseId();
        if (!id.empty() && session.History.contains(id))
            c.open(session.History.connection(id), false);
    }
    return c.kind();
}

// ---- TFieldEditFrame --------------------------------------------------------------------------

TFieldEditFrame::TFieldEditFrame(FrameHost& host, const FrameSpec& spec, QWidget* parent)
    : TEditorFrame(host, spec, parent)
{
    setDesignSize(441, 192);
    makeHeader(spec.caption.empty() ? "Fields to be Created:" : spec.caption, spec.subCaption);
    // The model exists only to give the header its three labels; the list itself holds whole
    // definition lines.
    auto* model = new QStandardItemModel(0, 3, this);
    model->setHorizontalHeaderLabels(
        { QStringLiteral("Field Name"), QStringLiteral("Type/Size"), QStringLiteral("Options") });
    Header = new QHeaderView(Qt::Horizontal, m_header);
    Header->setModel(model);
    Header->setSectionsClickable(false);
    Header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The name and type columns start at 117 and 80 pixels, and the options column takes the rest
    // of the width.
    Header->resizeSection(0, 117);
    Header->resizeSection(1, 80);
    Header->setStretchLastSection(true);
    Header->setFixedHeight(19);

    NewFieldList = new gui::TTessaryList(m_header);
    NewFieldList->setItemHeight(15);
    m_header->setFocusControl(NewFieldList);
    NewFieldList->OnDrawItem = [this](
                                   QPainter& painter, int index, const QRect& rect, bool selected) {
        (void)selected;
        // Each item is split again on every paint, so the stored text stays the full definition
        // line that EditFieldDef and texts() work with.
        const auto columns
            = FieldDefinitionColumns(NewFieldList->item(index)->text().toStdString());
        int left = rect.left();
        for (int c = 0; c < 3; ++c) {
            const int w = Header->sectionSize(c);
            // Each cell leaves 2 pixels on each side. Text too long for the cell is cut with an
            // ellipsis, and a gray rule is drawn 2 pixels before the column's right edge.
            const QRect cell(left + 2, rect.top(), w - 4, rect.height());
            const QString text = painter.fontMetrics().elidedText(
                QString::fromStdString(columns[std::size_t(c)]), Qt::ElideRight, cell.width());
            painter.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
            const QPen pen = painter.pen();
            painter.setPen(gui::toQColor(clGrayText));
            painter.drawLine(left + w - 2, rect.top(), left + w - 2, rect.bottom());
            painter.setPen(pen);
            left += w;
        }
    };
    // The drawing reads the header's section sizes, so resizing a section has to repaint the list
    // to keep the columns aligned.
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
    // A column 80 pixels wide is kept for the buttons, plus 12 pixels of margin. The header is 19
    // pixels tall, so the list starts at top + 21, right under it.
    const int listWidth = a.width() - buttons - 12;
    Header->setGeometry(a.left(), a.top() + 2, listWidth, 19);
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
    // Blank pieces between ";" are skipped, so the list holds only real definition lines.
    NewFieldList->clear();
    std::size_t pos = 0;
    std::string line;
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
    // EncodeQuotes here matches DecodeQuotes in open, so the joined definitions survive a save and
    // reload.
    return { EncodeQuotes(definitions()) };
}

void TFieldEditFrame::UpdateButtons()
{
    // Edit, Remove and the arrows need a current item that is also selected. A current row with
    // its selection cleared leaves them off.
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
    // The empty line asks EditFieldDef for a new definition, and the database kind decides which
    // types it offers. A cancelled dialog adds nothing.
    if (EditFieldDef(line, EditorDatabaseKind(host()))) {
        NewFieldList->addItem(QString::fromStdString(line));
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
    // The item is changed in place only when the dialog is confirmed, so its position in the list
    // is kept.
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
    MoveSelected(NewFieldList, -1);
    UpdateButtons();
}

void TFieldEditFrame::MoveDown()
{
    MoveSelected(NewFieldList, +1);
    UpdateButtons();
}

// ---- TFieldListFrame --------------------------------------------------------------------------

TFieldListFrame::TFieldListFrame(FrameHost& host, const FrameSpec& spec, QWidget* parent)
    : TEditorFrame(host, spec, parent)
{
    setDesignSize(356, 162);
    makeHeader(spec.caption, spec.subCaption);
    m_header->setGlyphHint("One or more fields do not exist in selected table.");
    ColumnList = new gui::TTessaryList(m_header);
    ColumnList->setItemHeight(18);
    m_header->setFocusControl(ColumnList);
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
    if (!ColumnList)
        return;
    const QRect a = m_header->clientArea();
    const int listWidth = 230;
    ColumnList->setGeometry(a.left(), a.top() + 2, listWidth, a.bottom() - a.top() - 5);
    const int x = a.left() + listWidth + 8;
    AddBtn->setGeometry(x, a.top() + 2, 75, 25);
    RemoveBtn->setGeometry(x, a.top() + 31, 75, 25);
    ColUpBtn->move(x + 2, a.top() + 64);
    ColDnBtn->move(x + 2 + 27, a.top() + 64);
}

void TFieldListFrame::open(const std::vector<std::string>& texts)
{
    SetItems(ColumnList, SplitFieldList(texts.empty() ? std::string() : texts[0]));
    JustLoaded = true;
    UpdateButtons();
    UpdateWarning();
}

std::vector<std::string> TFieldListFrame::texts()
{
    return { JoinFieldList(ItemsOf(ColumnList)) };
}

QListWidget* TFieldListFrame::linkedFieldList()
{
    return ListBox;
}

void TFieldListFrame::UpdateButtons()
{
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
    if (!JustLoaded || (ColumnList->count() == 0 && !names.empty()))
        SetItems(ColumnList, names);
    UpdateWarning();
    UpdateButtons();
    JustLoaded = false;
}

void TFieldListFrame::AddClick()
{
    std::string offered;
    for (int i = 0; i < ListBox->count(); ++i) {
        const QString name = ListBox->item(i)->text();
        if (!ListHas(ColumnList, name))
            offered += (offered.empty() ? "\"" : ",\"")
                + replaceAll(name.toStdString(), "\"", "\"\"") + "\"";
    }
    std::string name;
    if (PickColumn(name, offered)) {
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

// ---- TFieldPickerFrame ------------------------------------------------------------------------

TFieldPickerFrame::TFieldPickerFrame(FrameHost& host, const FrameSpec& spec, QWidget* parent)
    : TEditorFrame(host, spec, parent)
{
    // The left list holds the picked fields and the right one the table's remaining fields. Both
    // allow several items to be selected for moving.
    setDesignSize(441, 148);
    makeHeader(spec.caption, spec.subCaption);
    m_header->setGlyphHint("One or more fields do not exist in selected table.");
    SelectedFields = new gui::TTessaryList(m_header);
    SelectedFields->setItemHeight(18);
    SelectedFields->setSelectionMode(QAbstractItemView::ExtendedSelection);
    AvailableFields = new gui::TTessaryList(m_header);
    AvailableFields->setItemHeight(18);
    AvailableFields->setSelectionMode(QAbstractItemView::ExtendedSelection);
    BoxLabel = new QLabel(
        QString::fromStdString(spec.labels.empty() ? std::string() : spec.labels[0]), m_header);
    AvailableLabel = new QLabel(QStringLiteral("Available Fields:"), m_header);
    m_header->setFocusControl(SelectedFields);
    // The left arrows move fields into the picked list, and the right arrows move them back out.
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
    connect(AvailableFields, &QListWidget::itemDoubleClicked, this,
        [this] { gui::guarded([this] { AddSelected(); }); });
    connect(SelectedFields, &QListWidget::itemDoubleClicked, this,
        [this] { gui::guarded([this] { RemoveSelected(); }); });
    ListBox = new QListWidget(this);
    ListBox->hide();
    arrange();
    UpdateButtons();
}

void TFieldPickerFrame::arrange()
{
    if (!SelectedFields)
        return;
    const QRect a = m_header->clientArea();
    const int middle = 36;
    // The two lists share the width left after a 36-pixel middle strip and 6 pixels of margin. For
    // example, a client width of 420 gives two lists 189 pixels wide. The buttons are centred in
    // the strip, (36 - 23) / 2 = 6 pixels in.
    const int listWidth = (a.width() - middle - 6) / 2;
    const int top = a.top() + 18;
    const int h = a.bottom() - top - 3;
    BoxLabel->setGeometry(a.left(), a.top() + 1, listWidth, 16);
    SelectedFields->setGeometry(a.left(), top, listWidth, h);
    const int bx = a.left() + listWidth + (middle - 23) / 2;
    LeftBtn->move(bx, top + 2);
    RightBtn->move(bx, top + 26);
    LeftAllBtn->move(bx, top + 54);
    RightAllBtn->move(bx, top + 78);
    const int rx = a.left() + listWidth + middle;
    AvailableLabel->setGeometry(rx, a.top() + 1, listWidth, 16);
    AvailableFields->setGeometry(rx, top, listWidth, h);
}

void TFieldPickerFrame::open(const std::vector<std::string>& texts)
{
    // Only the picked list is filled here. The available list is built in ListBoxChanged once the
    // host fills ListBox.
    SetItems(SelectedFields, SplitFieldList(texts.empty() ? std::string() : texts[0]));
    UpdateButtons();
    UpdateWarning();
}

std::vector<std::string> TFieldPickerFrame::texts()
{
    return { JoinFieldList(ItemsOf(SelectedFields)) };
}

QListWidget* TFieldPickerFrame::linkedFieldList()
{
    return ListBox;
}

void TFieldPickerFrame::UpdateButtons()
{
    // The single arrows need a selection in their source list, and the double arrows need a
    // non-empty source.
    LeftBtn->setEnabled(!AvailableFields->selectedItems().isEmpty());
    RightBtn->setEnabled(!SelectedFields->selectedItems().isEmpty());
    LeftAllBtn->setEnabled(AvailableFields->count() > 0);
    RightAllBtn->setEnabled(SelectedFields->count() > 0);
}

void TFieldPickerFrame::UpdateWarning()
{
    m_header->setShowGlyph(AnyMissing(SelectedFields, ListBox));
}

void TFieldPickerFrame::ListBoxChanged()
{
    UpdateWarning();
    // Available is rebuilt from the table's names, leaving out any already picked (case ignored),
    // so a name never shows in both lists.
    AvailableFields->clear();
    for (int i = 0; i < ListBox->count(); ++i)
        if (!ListHas(SelectedFields, ListBox->item(i)->text()))
            AvailableFields->addItem(ListBox->item(i)->text());
    UpdateButtons();
}

void TFieldPickerFrame::AddSelected()
{
    // The index advances only past items that stay, because takeItem shifts the following rows up
    // one place.
    for (int i = 0; i < AvailableFields->count();) {
        if (AvailableFields->item(i)->isSelected()) {
            SelectedFields->addItem(AvailableFields->item(i)->text());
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
    // Items keep their order and are appended after the fields already picked.
    for (int i = 0; i < AvailableFields->count(); ++i)
        SelectedFields->addItem(AvailableFields->item(i)->text());
    AvailableFields->clear();
    UpdateButtons();
    UpdateWarning();
}

void TFieldPickerFrame::removeItems(bool onlySelected)
{
    for (int i = 0; i < SelectedFields->count();) {
        QListWidgetItem* item = SelectedFields->item(i);
        // With onlySelected false, every item is moved, which is how RemoveAll works.
        if (onlySelected && !item->isSelected()) {
            ++i;
            continue;
        }
        // A name the table lacks is dropped.
        if (ListHas(ListBox, item->text()))
            AvailableFields->addItem(item->text());
        // The loop again advances only past kept items, since removing one shifts the rest up.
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

// ---- TFieldDefFrame ---------------------------------------------------------------------------

TFieldDefFrame::TFieldDefFrame(FrameHost& host, const FrameSpec& spec, QWidget* parent)
    : TEditorFrame(host, spec, parent)
{
    setDesignSize(441, 157);
    // Two stacked panels, one for the field name and one for the rest of the definition, each with
    // a button that inserts a variable into its edit box.
    NamePanel = MakeHeader(this, "&Field Name:", {});
    FieldName = new QLineEdit(NamePanel);
    NamePanel->setFocusControl(FieldName);
    VarBtn1 = MakeGlyphButton(
        NamePanel, ButtonGlyph::Variable, "Insert variable", [this] { InsertVariable(FieldName); });
    DefPanel = MakeHeader(this, "Field Properties:", {});
    FieldDef = new QLineEdit(DefPanel);
    DefPanel->setFocusControl(FieldDef);
    VarBtn2 = MakeGlyphButton(
        DefPanel, ButtonGlyph::Variable, "Insert variable", [this] { InsertVariable(FieldDef); });
    DefineBtn = TextButton(DefPanel, "Define Field Properties...", [this] { DefineClick(); });
    DefineBtn->setIcon(QIcon(QPixmap::fromImage(DefineFieldGlyph())));
    arrange();
}

void TFieldDefFrame::arrange()
{
    if (!FieldDef)
        return;
    const int w = width();
    // The name panel is 63 pixels tall and the properties panel starts 4 pixels below it. Each
    // variable button sits 3 pixels past its 240-pixel or full-width-minus-32 edit box.
    NamePanel->setGeometry(0, 0, w, 63);
    DefPanel->setGeometry(0, 67, w, 86);
    const QRect na = NamePanel->clientArea();
    FieldName->setGeometry(na.left(), na.top() + 2, 240, 22);
    VarBtn1->move(na.left() + 243, na.top() + 2);
    const QRect da = DefPanel->clientArea();
    FieldDef->setGeometry(da.left(), da.top() + 2, da.width() - 32, 22);
    VarBtn2->move(da.left() + da.width() - 29, da.top() + 2);
    DefineBtn->setGeometry(da.left(), da.top() + 30, 190, 25);
}

void TFieldDefFrame::open(const std::vector<std::string>& texts)
{
    // Double quotes travel as "[#34]" like in every other parameter.
    FieldName->setText(
        QString::fromStdString(DecodeQuotes(texts.empty() ? std::string() : texts[0])));
    FieldDef->setText(
        QString::fromStdString(DecodeQuotes(texts.size() > 1 ? texts[1] : std::string())));
}

std::vector<std::string> TFieldDefFrame::texts()
{
    // Two texts, name then properties, both encoded the way open decodes them.
    return { EncodeQuotes(FieldName->text().toStdString()),
        EncodeQuotes(FieldDef->text().toStdString()) };
}

void TFieldDefFrame::DefineClick()
{
    std::string name = FieldName->text().toStdString();
    // Only a blank forces quoting, because FirstToken splits the combined line at the first
    // unquoted blank. For example, My "x" name becomes the quoted name with the inner quotes
    // doubled.
    if (name.find(' ') != std::string::npos)
        name = "\"" + replaceAll(name, "\"", "\"\"") + "\"";
    std::string line = name + " " + FieldDef->text().toStdString();
    // A cancelled dialog leaves both boxes untouched.
    if (!EditFieldDef(line, EditorDatabaseKind(host())))
        return;
    std::string rest;
    // The edited line is split back: the first token, unquoted, goes to the name box and the
    // remainder to the properties box.
    const std::string first = FirstToken(line, &rest);
    FieldName->setText(QString::fromStdString(UnquoteText(first, '"')));
    FieldDef->setText(QString::fromStdString(rest));
}

// ---- the column picker ------------------------------------------------------------------------

void SetColumnPickerShownHook(std::function<void(QDialog&)> step)
{
    columnPickerHook() = std::move(step);
}

bool PickColumn(std::string& name, const std::string& commaList)
{
    try {
        QDialog dialog(QApplication::activeWindow());
        dialog.setWindowTitle(QStringLiteral("Add Column"));
        QFont f(QStringLiteral("Arial"));
        f.setPixelSize(12);
        dialog.setFont(f);
        dialog.setFixedSize(274, 109);
        auto* header = MakeHeader(&dialog, "&Field Name:", {});
        header->setGeometry(8, 8, 258, 56);
        auto* combo = new gui::TTessaryCombo(header);
        combo->setObjectName(QStringLiteral("ComboBox1"));
        combo->setEditable(true);
        // NoInsert keeps typed text out of the item list; the typed text is still returned as
        // currentText.
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setMaxVisibleItems(10);
        std::vector<std::string> items;
        // The names arrive as a comma list in double quotes from TFieldListFrame::AddClick. They
        // are split at commas outside quotes, trimmed, and blank ones are skipped.
        SplitQuotedList(commaList, ',', items);
        for (const auto& item : items)
            if (!trim(item).empty())
                combo->addItem(QString::fromStdString(trim(item)));
        // No item is preselected and the edit text starts empty, so OK without a choice returns
        // false.
        combo->setCurrentIndex(-1);
        combo->setEditText({});
        header->setFocusControl(combo);
        const QRect a = header->clientArea();
        combo->setGeometry(a.left(), a.top() + 2, 258 - a.left() - 8, 24);
        auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
        auto* cancel = new QPushButton(QStringLiteral("Cancel"), &dialog);
        // OK lands at x = 274 - 8 - 150 - 6 = 110 and Cancel at 191, both at y = 76, leaving 6
        // pixels between them and 8 pixels to the dialog's edges.
        ok->setGeometry(274 - 8 - 150 - 6, 109 - 8 - 25, 75, 25);
        cancel->setGeometry(274 - 8 - 75, 109 - 8 - 25, 75, 25);
        ok->setDefault(true);
        QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
        QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
        // Centred on the screen.
        if (QScreen* screen = QApplication::primaryScreen())
            dialog.move(screen->availableGeometry().center() - dialog.rect().center());
        combo->setFocus();
        // The hook is copied and queued on the dialog with a zero timer, so it runs only once
        // exec() has started the dialog's event loop. Setting another hook meanwhile does not
        // affect this call.
        if (auto hook = columnPickerHook())
            QTimer::singleShot(0, &dialog, [&dialog, hook] { hook(dialog); });
        if (dialog.exec() != QDialog::Accepted)
            return false;
        const std::string chosen = combo->currentText().toStdString();
        // Cancel, closing the dialog, or an empty text returns false and leaves `name` as it was.
        if (chosen.empty())
            return false;
        name = chosen;
        return true;
    } catch (const std::exception& e) {
        // Any std::exception is reported through ShowException and treated like a cancel.
        ShowException(e);
        return false;
    }
}

} // namespace omx::editor
