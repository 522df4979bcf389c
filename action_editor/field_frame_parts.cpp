/*
 * Helpers shared by the field frames: drawn 16 by 16 glyphs, buttons that run their handler
 * through gui::guarded, QListWidget helpers that copy, search, move and remove items, and text
 * helpers that split and join ";"-separated field lists. FirstToken is the one splitter used by
 * both TFieldDefFrame and FieldDefinitionColumns, so both agree on where a quoted name ends.
 * EditorDatabaseKind opens the session's connection when needed, to learn which database kind the
 * field dialog should follow.
 */
#include "action_editor/field_frame_parts.h"

#include "action_editor/editor_frame.h"
#include "action_editor/editor_session.h"
#include "base/option_text.h"
#include "base/text.h"
#include "gui/glyph_buttons.h"
#include "gui/guard.h"
#include "gui/wait_cursor.h"

#include <QApplication>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>

#include <algorithm>

namespace omx::editor
{

namespace fieldframe
{

QImage ArrowGlyph(Arrow arrow)
{
    // Premultiplied ARGB filled with transparent, so only the painted shapes show on the button.
    QImage img(16, 16, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0));
    auto triangle = [&p](QPointF a, QPointF b, QPointF c) {
        p.drawPolygon(QPolygonF({ a, b, c }));
    };
    // Each arrow is one filled triangle inside the 16-pixel box; the "All" arrows are two
    // triangles side by side.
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
    // Half-pixel coordinates put the 1-pixel antialiased outline on whole pixels instead of
    // blurring it across two.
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
    b->resize(23, 22);
    // onClick is moved into the outer lambda; the inner one captures it by reference, which holds
    // because guarded runs it during the outer call.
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
    // With no current row, or a step past either end, the list is left as it is.
    if (i < 0 || j < 0 || j >= list->count())
        return;
    gui::WaitCursor wait;
    // takeItem hands the item out of the list and insertItem takes it back, so the same item moves
    // rather than being copied.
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
    // takeItem only detaches the item, so it is deleted here.
    delete list->takeItem(i);
    if (list->count() > 0)
        list->setCurrentRow(std::clamp(i, 0, list->count() - 1));
}

// The first token of a definition line: up to a blank outside double
// quotes. `rest` gets what follows that blank.
std::string FirstToken(const std::string& line, std::string* rest)
{
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        // Every quote flips the state, so a doubled quote inside a name flips twice and the name
        // stays quoted. For example, "\"a \"\"b\"\" c\" Int" is cut only at the blank before Int.
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ' ' && !quoted) {
            if (rest)
                *rest = line.substr(i + 1);
            return line.substr(0, i);
        }
    }
    // With no unquoted blank, the whole line is the token and rest is emptied.
    if (rest)
        rest->clear();
    return line;
}

} // namespace fieldframe

using namespace fieldframe;

std::vector<std::string> SplitFieldList(const std::string& text)
{
    std::vector<std::string> names;
    std::size_t pos = 0;
    std::string token;
    while (NextToken(text, pos, ';', false, token)) {
        // Each piece is trimmed and passed through UnquoteText, and it is kept only if it is not
        // blank.
        const std::string name = UnquoteText(trim(token), '"');
        if (!trim(name).empty())
            names.push_back(name);
    }
    return names;
}

std::string JoinFieldList(const std::vector<std::string>& names)
{
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i ? ";" : "") + names[i];
    return text;
}

std::string JoinFieldNames(const std::vector<std::string>& names)
{
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // A name that a ";" or a double quote would cut or change, or that
        // trimming would change, goes in double quotes, inner ones doubled.
        const std::string& n = names[i];
        // For example, " id" and "a;b" get quotes, and my"x becomes "my""x".
        const bool quote = n.find_first_of(";\"") != std::string::npos || trim(n) != n;
        text += (i ? ";" : "") + (quote ? "\"" + replaceAll(n, "\"", "\"\"") + "\"" : n);
    }
    return text;
}

std::vector<std::string> FieldDefinitionColumns(const std::string& line)
{
    std::string rest;
    const std::string first = FirstToken(line, &rest);
    const std::string name = UnquoteText(first, '"');
    std::string options;
    // The second token is the type, and everything after it stays one options string: "Qty Integer
    // Required Default 0" gives "Qty", "Integer" and "Required Default 0".
    const std::string type = FirstToken(rest, &options);
    return { name, type, options };
}

db::DatabaseKind EditorDatabaseKind(FrameHost& host)
{
    EditorSession& session = host.session();
    EditorConnection& c = session.connection();
    // A closed connection is opened from the history entry of the selected database id when there
    // is one; otherwise the kind is read from the connection as it stands.
    if (!c.isOpen()) {
        const std::string id = host.selectedDatabaseId();
        if (!id.empty() && session.History.contains(id))
            c.open(session.History.connection(id), false);
    }
    return c.kind();
}

} // namespace omx::editor
