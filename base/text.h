#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace omx
{

// Small UTF-8 text helpers shared by every layer. Texts are UTF-8 byte
// strings; positions are byte offsets. "Blank" means the class library's
// notion used by trimming: every character up to and including U+0020
// (controls and space).

// The text without leading and trailing blanks.
std::string trim(std::string_view text);
// trim() as a view into `text`.
std::string_view trimView(std::string_view text);
std::string trimLeft(std::string_view text);
std::string trimRight(std::string_view text);

// ASCII-only case mapping (the class library's UpperCase/LowerCase/SameText):
// bytes outside A-Z / a-z are left alone.
std::string upperCase(std::string_view text);
std::string lowerCase(std::string_view text);
bool sameText(std::string_view a, std::string_view b);

// Case mapping of the whole Unicode range through the C library's wide
// character tables of a private UTF-8 locale (the process locale is never
// touched): "é" and "É" compare equal. Invalid UTF-8 bytes are kept as they
// are and compared byte for byte.
std::string ansiUpperCase(std::string_view text);
std::string ansiLowerCase(std::string_view text);
bool ansiSameText(std::string_view a, std::string_view b);

// True when `text` begins, ends with or contains `part`, ASCII letters
// compared without case.
bool startsWithText(std::string_view text, std::string_view prefix);
bool endsWithText(std::string_view text, std::string_view suffix);
bool containsText(std::string_view text, std::string_view part);

// Lower-cases ASCII and the common Latin, Greek and Cyrillic capitals of
// UTF-8 text, the same for every locale (for searches that must not depend
// on the C library's tables). Stray bytes are kept as they are.
std::string foldCase(std::string_view text);
// Whether foldCase(text) equals `folded` (text folded already) or, with
// `prefix`, starts with it; without building the folded copy of `text`.
bool foldedEquals(std::string_view text, std::string_view folded, bool prefix = false);

// Writes the UTF-8 of code point `c` to `out` (room for four bytes); answers
// how many bytes it wrote.
std::size_t encodeUtf8(char* out, char32_t c);
// Whether every byte of `text` belongs to a whole UTF-8 sequence.
bool isUtf8(std::string_view text);

// The extension of a path including the dot, ASCII lower-cased; empty when
// the last name of the path has none.
std::string fileExtension(std::string_view path);

// Every occurrence of `from` (non-empty) replaced by `to`, left to right,
// without rescanning replaced text.
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to);

// The text cut at every `delimiter`; "" gives one empty item, a trailing
// delimiter a trailing empty item. No quoting.
std::vector<std::string> splitText(std::string_view text, char delimiter);

// The value of a hexadecimal digit ("0"-"9", "A"-"F", "a"-"f"); -1 for any
// other character.
int hexDigitValue(char c);
// The last `digits` upper-case hexadecimal digits of `value`, high digit
// first, with leading zeros: appendHex(out, 0x2A, 4) appends "002A".
void appendHex(std::string& out, std::uint64_t value, int digits);
// appendHex into a new text.
std::string hexText(std::uint64_t value, int digits);

// Single-byte text in the system code page (the Western code page,
// Windows-1252, whose five unassigned bytes stand for the control
// characters of the same number) to and from UTF-8. Every byte has a
// character; toSystemCodePage answers false at the first character the code
// page cannot hold (or a byte that is not UTF-8), and names it in `refused`.
std::string fromSystemCodePage(std::string_view bytes);
bool toSystemCodePage(std::string_view text, std::string& out, std::string* refused = nullptr);

// The same for the other single-byte Windows code pages of text objects
// (1250, 1251, 1253 to 1257; any other number is the system code page).
constexpr int SystemCodePage = 1252;
std::string fromCodePage(std::string_view bytes, int codePage);
bool toCodePage(
    std::string_view text, int codePage, std::string& out, std::string* refused = nullptr);
// The code page of a font character set value: Central European (238) 1250,
// Russian (204) 1251, Greek (161) 1253, Turkish (162) 1254, Hebrew (177)
// 1255, Arabic (178) 1256, Baltic (186) 1257; Default, Western and every
// other set the system code page.
int CharsetCodePage(int charset);

} // namespace omx
