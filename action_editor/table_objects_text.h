#pragma once

// The page objects the editor offers after omxOpenTable and omxCreateTable:
// a label and an input object per field, bound to the field's record
// variable, and a row of navigation buttons, written as TableObjectsText
// (the host's text form of page objects) for the author to paste onto a
// page.

#include <functional>
#include <string>
#include <string_view>

namespace omx::editor
{

class EditorConnection;

// The text for table `table` of Database ID `databaseId` with the field
// definitions `definitions` (";"-separated FieldDefinitionText items);
// `labelWidth` measures a label's text (Arial 9 on the dialog);
// `visualStyles` adds the "XPTheme=Yes" lines. Lines end in CR LF.
std::string TableObjectsText(const std::string& databaseId, const std::string& table,
    std::string_view definitions, const std::function<int(const std::string&)>& labelWidth,
    bool visualStyles);

// Builds the text, puts it on the system clipboard as plain text and shows
// the confirmation; an error is shown and leaves the clipboard unchanged.
void CopyTableObjects(
    const std::string& databaseId, const std::string& table, const std::string& definitions);

// The field definitions of an open table, read through the editor's
// connection (name, type word and size, ";"-separated); throws on errors.
std::string TableFieldDefinitions(EditorConnection& connection, const std::string& table);

// After omxOpenTable: reads the table's field definitions and, when it has
// fields, asks the author whether to make the objects. Any failure ends
// the offer silently.
void OfferTableObjects(
    EditorConnection& connection, const std::string& databaseId, const std::string& table);

} // namespace omx::editor
