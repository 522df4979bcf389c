#pragma once

// What the field frames share (field_edit_frame, field_list_frame,
// field_picker_frame, field_def_frame): field lists read at ";" only
// (double quotes protect), the way the actions read them, so a name with a
// blank comes back as it went in; the database kind the field dialog offers
// types for; and, in `fieldframe`, their buttons and list helpers.

#include "db/connection_string.h"

#include <functional>
#include <string>
#include <vector>

class QImage;
class QListWidget;
class QPushButton;
class QString;
class QWidget;

namespace omx::editor
{

class FrameHost;

// The names of a ";"-separated field list: double quotes protect, items
// are trimmed and unquoted, empty ones skipped.
std::vector<std::string> SplitFieldList(const std::string& text);
// The texts joined by ";" as they are (definition lines, which protect
// their own names).
std::string JoinFieldList(const std::vector<std::string>& names);
// Field names joined by ";", each that SplitFieldList would not read back
// as it is (holding ";" or a double quote, or blanks at its ends) in double
// quotes with inner ones doubled.
std::string JoinFieldNames(const std::vector<std::string>& names);
// The three columns a definition line is shown in: the name (without its
// double quotes), the type and the rest.
std::vector<std::string> FieldDefinitionColumns(const std::string& line);

// The database kind of the editor's connection, opening it on the Database
// ID of the table selector in slot 1 when it is not open yet.
db::DatabaseKind EditorDatabaseKind(FrameHost& host);

namespace fieldframe
{

enum class Arrow { Up, Down, Left, Right, LeftAll, RightAll };

// The glyphs of the frames' buttons.
QImage ArrowGlyph(Arrow arrow);
QImage DefineFieldGlyph();
// A flat glyph button of 23 x 22 pixels, and a push button.
QWidget* GlyphButton(
    QWidget* parent, const QImage& glyph, const std::string& hint, std::function<void()> onClick);
QPushButton* TextButton(QWidget* parent, const char* caption, std::function<void()> onClick);

std::vector<std::string> ItemsOf(const QListWidget* list);
void SetItems(QListWidget* list, const std::vector<std::string>& items);
// The list's own search: without case.
bool ListHas(const QListWidget* list, const QString& text);
// Whether a name of `names` is not in `table`.
bool AnyMissing(const QListWidget* names, const QListWidget* table);
// Moves the selected item of `list` by `step` (-1 up, +1 down), keeping it
// selected.
void MoveSelected(QListWidget* list, int step);
// Deletes the selected item and selects the one at its place (or the last).
void RemoveSelected(QListWidget* list);
// The first token of a definition line: up to a blank outside double
// quotes. `rest` gets what follows that blank.
std::string FirstToken(const std::string& line, std::string* rest);

} // namespace fieldframe

} // namespace omx::editor
