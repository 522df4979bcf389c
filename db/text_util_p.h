#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace omx::db
{

// Small text helpers shared inside the data layer.

std::string_view trimView(std::string_view s);
std::string toUpperAscii(std::string_view s);
std::string toLowerAscii(std::string_view s);
bool equalsNoCase(std::string_view a, std::string_view b);
bool startsWithNoCase(std::string_view s, std::string_view prefix);
bool endsWithNoCase(std::string_view s, std::string_view suffix);
bool containsNoCase(std::string_view s, std::string_view part);
// Lower-cases ASCII and the common Latin, Greek and Cyrillic capitals of UTF-8 text.
std::string foldCase(std::string_view s);
// Whether foldCase(s) equals `folded` (text folded already) or, with
// `prefix`, starts with it; without building the folded copy of `s`.
bool foldedEquals(std::string_view s, std::string_view folded, bool prefix = false);
// Writes the UTF-8 of code point `c` to `out` (room for four bytes); answers
// how many bytes it wrote.
std::size_t encodeUtf8(char* out, char32_t c);
// The extension of a path including the dot, lower-cased; empty when none.
std::string fileExtension(std::string_view path);

} // namespace omx::db
