#pragma once

#include "db/connection_string.h"

#include <string>
#include <string_view>
#include <vector>

// One column of a table to be made, as the one line of text that
// omxCreateTable and omxAddField read ("Title String(35)",
// "\"Unit Price\" Float(10,2) Required Default=0"): the action editor writes
// it and reads it back, and BuildColumnDefinition turns it into SQL with the
// database's own quoting. Pure text work.

namespace omx::plugin
{

// The parts of a field definition line.
struct FieldDefinition {
    std::string name;
    // Index into FieldTypeWords(): 0 String ... 12 Picture.
    int typeIndex = 0;
    int size = 35;
    int decimals = 4;
    bool required = false;
    bool primaryKey = false;
    bool key = false;
    bool hasDefault = false;
    std::string defaultValue;
    // A type the 13 words do not name ("Decimal(10,2)"), as written: it
    // reads as String and is written back as it stands while the type,
    // size and decimals stay as read.
    std::string otherType;
    // Option words the dialog does not show ("Unique"), written back after
    // the others.
    std::vector<std::string> otherWords;
    bool operator==(const FieldDefinition&) const = default;
};

// The blank-separated tokens of a definition line (quotes protect blanks),
// trimmed, at most six, empty ones skipped.
std::vector<std::string> FieldDefinitionTokens(std::string_view definition);

// The definitions of a field-definitions parameter (";" between them,
// quotes protect), each one checked to be readable by the grammar. Throws
// std::invalid_argument naming the definition when a quote is opened and
// never closed ("Owner's Name String(20);Price Currency" would otherwise
// become one column of everything after the quote), when a name that is
// not in double quotes holds a quote, or when a type word stands among the
// options (a name holding a blank that is not in double quotes).
std::vector<std::string> FieldDefinitionList(std::string_view definitions);
// The same checks for one definition line.
void CheckFieldDefinition(std::string_view definition);

// The value of a "Default=" option, `text` being what follows the "=": a
// value in double quotes is taken as it stands between them (inner ones
// doubled); a value that is one whole SQL string in single quotes
// ('2020-01-01', 'it''s') is the text that string holds, so that a default
// quoted as SQL quotes it is not quoted again; anything else as written.
std::string FieldDefinitionDefault(std::string_view text);

// A default value as it means the same on every database, for writing it
// into a definition: CURRENT_TIMESTAMP for the current date and time in
// any spelling ("current_timestamp(3)", "now()"), CURRENT_DATE and
// CURRENT_TIME for the date and the time; empty for any other value.
std::string CurrentTimeDefault(std::string_view value);
// A Boolean default read without case: true for "True", "Yes", "1", "-1",
// "t", "b'1'", false for "False", "No", "0", "f", "b'0'" (quotes around it
// are ignored); `known` false for anything else.
bool BooleanDefault(std::string_view value, bool& known);

// Splits a definition line. Starts from `start` with its name, flags and
// default cleared (the caller passes the last type, size and decimals it
// used); an empty line gives just that. An unknown type word reads as
// String (kept in otherType), a size or decimals that is not a number as 1;
// unknown option words are kept in otherWords.
FieldDefinition ParseFieldDef(std::string_view text, const FieldDefinition& start = {});

// Whether a type has a default value and the required flag (all but AutoInc
// and Picture), and whether it can carry an index (not Memo, Boolean,
// Picture).
bool FieldTypeHasDefaults(int typeIndex);
bool FieldTypeHasIndex(int typeIndex);

// The definition line of `field` for a database of `kind`: the name (in
// double quotes, inner ones doubled, when a blank, quote or ";" would cut
// it), the type word with "(size)" for String and Char and "(size,decimals)"
// for Float except on Access and Excel, then "Required", "PrimaryKey" or
// "Key" and "Default=value" where the type takes them (a Boolean's default
// as BooleanDefault reads it: True or False), then the other words. An
// otherType stands in place of the type word and its sizes. What this writes,
// ParseFieldDef reads back unchanged. Throws std::invalid_argument naming
// the name when it is empty or holds a control character, which no
// database takes as a column name.
std::string FieldDefinitionText(const FieldDefinition& field, db::DatabaseKind kind);

// A field name as a definition line writes it: in double quotes, inner ones
// doubled, when a blank, quote or ";" would cut it or change it.
std::string FieldDefinitionName(const std::string& name);

} // namespace omx::plugin
