#pragma once

#include "db/field.h"
#include "db/value.h"

#include <string>

namespace omx::db
{

// Converts a value to the form a field of `type` holds; raises
// DatabaseError ("Dataset: 'abc' is not a valid integer value") when the value
// cannot be read as that type. Null stays null.
Value convertForField(FieldType type, const Value& value);

// Brings a value read from the database into the field's form where that can
// be done without loss (ISO date text to a date-time, "true" to 1 for Boolean
// fields); leaves anything else as it is. Never raises.
Value normalizeFromDatabase(FieldType type, Value value);
// Whether normalizeFromDatabase can change a value of this type (it only
// ever changes text values).
bool normalizesText(FieldType type);

// "True"/"False"/"T"/"F"/"Yes"/"No"/"1"/"0", without case; nothing for other text.
std::optional<bool> parseBooleanText(std::string_view text);

} // namespace omx::db
