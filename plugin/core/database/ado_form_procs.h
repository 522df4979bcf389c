#pragma once

#include "db/field.h"
#include "db/schema.h"
#include "db/value.h"

#include <string>
#include <string_view>

// The words and values of stored-procedure parameter lines
// ("name" TAB "type" TAB "direction" TAB "size" TAB "value").

namespace omx::plugin
{

// The field type named by a parameter line's type word (the class
// library's names: String, SmallInt, ... LargeInt, ... FMTBcdField), without
// case; an empty or unknown word means String.
db::FieldType ParameterTypeFromWord(std::string_view word);

// Unknown, Input, Output, InputOutput or ReturnValue without case; Unknown
// for any other word.
db::ParameterDirection ParameterDirectionFromWord(std::string_view word);

// The value a parameter of `type` gets from `text`, read as a field of that
// type reads it (FieldValueFromText: numbers, dates and times in the
// locale's format, Booleans from the yes and no words, empty text null for
// every type but text). Whole numbers must lie in their type's range, from 0
// on for an unsigned declared type. Raises db::DatabaseError for a text that
// is no value of the type.
db::Value ConvertParameterValue(
    db::FieldType type, const std::string& text, bool isUnsigned = false);

} // namespace omx::plugin
