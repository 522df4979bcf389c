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

// The value a parameter of `type` gets from `text`: integers of their width
// (0 when unreadable or out of range); Boolean, Float, BCD, Currency and the
// date types in the locale's format, raising std::invalid_argument when
// unreadable; any other type the text itself.
db::Value ConvertParameterValue(db::FieldType type, const std::string& text);

} // namespace omx::plugin
