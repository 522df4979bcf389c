#pragma once

#include "base/color.h"
#include "base/font_spec.h"
#include "base/format_settings.h"
#include "db/connection_string.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The text conventions of action parameters: option texts, yes/no words,
// field-type words, colour, font and measure texts, connection
// pseudo-options, and the tokenisers every part of the plug-in uses to cut
// texts into pieces. Conversions never throw for bad text: they answer false
// or fall back to their defaults. Positions are 0-based byte offsets.

namespace omx
{

// ---------------------------------------------------------------- tokenisers

// Cuts the next token from `text` at `pos`. False when `pos` is past the
// end. Otherwise `token` runs from `pos` to the next `delimiter` that is not
// protected (or to the end) and `pos` moves past that delimiter. A double
// quote toggles protection unless `noQuotes`; the token keeps its quotes.
// "" yields one empty token; a text ending in a delimiter yields a final
// empty token.
bool NextToken(
    std::string_view text, std::size_t& pos, char delimiter, bool noQuotes, std::string& token);

// As NextToken, but a double or a single quote opens protection when none is
// open, and only the same character closes it.
bool NextQuotedToken(std::string_view text, std::size_t& pos, char delimiter, std::string& token);

// A text beginning with `quote` yields what lies between it and the next
// quote that is not doubled, doubled quotes read as one (the rest after the
// closing quote is dropped; without one it reads to the end). Exactly two
// quote characters yield "". Any other text is returned unchanged.
std::string UnquoteText(std::string_view text, char quote);

// `list` := the items between delimiters outside double quotes (every double
// quote toggles), each passed through UnquoteText with the double quote.
// "" gives one empty item.
void SplitQuotedList(std::string_view text, char delimiter, std::vector<std::string>& list);

// `list` := the pairs of an option text. A pair quoted whole ("...") may
// hold delimiters and doubled quotes and is unquoted; in any other pair a
// double quote protects delimiters only before its first "=", so a value
// with a bare double quote ends at the next delimiter. "" gives one empty
// item; a trailing delimiter a trailing empty item.
void SplitOptionList(std::string_view text, char delimiter, std::vector<std::string>& list);

// -------------------------------------------------------------- option list

// The one process-wide option list that ParseOptions fills and the getters
// read (created on first use). Every reader clears it when done, also on
// failure (OptionListGuard does that).
std::vector<std::string>& OptionList();

// Fills OptionList with the pairs of `optionText` (separator ";"). False
// only when splitting fails; the list is then left as it was.
bool ParseOptions(std::string_view optionText);

// The value of the first pair whose name (the part before its first "=",
// untrimmed) equals `name` without regard to case: everything after that
// "=", untrimmed. False when there is no such pair.
bool GetOptionRaw(std::string_view name, std::string& value);

// GetOptionRaw with the value trimmed.
bool GetOption(std::string_view name, std::string& value);

// Empties OptionList.
void ClearOptions();

// Calls ClearOptions when it goes out of scope.
class OptionListGuard
{
public:
    OptionListGuard() = default;
    ~OptionListGuard() { ClearOptions(); }
    OptionListGuard(const OptionListGuard&) = delete;
    OptionListGuard& operator=(const OptionListGuard&) = delete;
};

// ------------------------------------------------------------ yes/no words

// "True", "T", "Yes", "Checked", "OK", "1" and string 100 of the string table.
const std::vector<std::string>& YesWords();
// "False", "F", "No", "UnChecked", "Cancel", "0" and string 101.
const std::vector<std::string>& NoWords();

// `text` equals one of `words` without regard to case (Unicode-aware).
bool IsInWordList(std::string_view text, const std::vector<std::string>& words);
// `text` contains one of `words`, case as given.
bool ContainsAnyWord(std::string_view text, const std::vector<std::string>& words);
// The trimmed text is one of YesWords; anything else counts as no.
bool IsTrueText(std::string_view text);
// The trimmed text is one of NoWords.
bool IsFalseText(std::string_view text);
// The option `name` of the current option list is a yes word; absent means no.
bool IsOptionTrue(std::string_view name);
// True with `value` set for a yes or a no word; false (value untouched) for
// any other text.
bool TextToBoolean(std::string_view text, bool& value);

// "[" + name + "]" when the name contains a blank, else the name.
std::string BracketSpacedName(std::string_view name);

// ------------------------------------------------------- field-type words

// The 13 field-type words of field definitions, index 0 to 12: String, Char,
// Memo, Boolean, Integer, BigInt, AutoInc, Currency, Float, Date, Time,
// DateTime, Picture.
const std::vector<std::string>& FieldTypeWords();
// The SQL type word of each field-type index: VarChar, Char, Text, Bit, Int,
// BigInt, AutoInc, Currency, Float, Date, Time, DateTime, LongBinary.
const std::vector<std::string>& SqlTypeWords();
// Index of the field-type word equal to `text` without case; false when none.
bool FindFieldTypeWord(std::string_view text, int& index);
// The SQL type word of field-type index 0..12; "" out of range.
std::string SqlTypeWord(int index);

// The 38 field data type names in the class library's order, index 0
// (Unknown) to 37 (FMTBcd).
const std::vector<std::string>& FieldDataTypeNames();
// Index of the name equal to `text` without case; 0 (Unknown) when none.
int FieldDataTypeFromName(std::string_view text);

// Parameter directions, index 0 to 4: Unknown, Input, Output, InputOutput,
// ReturnValue.
const std::vector<std::string>& ParamDirectionWords();

// "CM", "CENTIMETER".
const std::vector<std::string>& CentimetreWords();

// ----------------------------------------------------- database kinds

// Provider "Microsoft.Jet..." or "Microsoft.ACE..." (without case): Excel
// when the upper-cased connection string holds EXTENDED PROPERTIES="EXCEL,
// else Access; provider "MSDASQL...": SQLite when the connection string
// mentions SQLITE, else ODBC; any other: Other.
db::DatabaseKind DatabaseKindFromProvider(
    std::string_view provider, std::string_view connectionString);

// Cursor location and lock type of a connection, with the ADO numbers.
enum CursorLocation : std::uint8_t { clUseServer = 2, clUseClient = 3 };
enum LockType : std::uint8_t {
    ltReadOnly = 1,
    ltPessimistic = 2,
    ltOptimistic = 3,
    ltBatchOptimistic = 4,
};

// Takes the pseudo-options CursorLocation=Server and MultiUser=<yes word>
// out of a connection string: `cleaned` is the string without them (tokens
// joined by ";"); CursorLocation=Server sets the server cursor, a true
// MultiUser sets pessimistic locking, and pessimistic locking forces the
// server cursor. `cursor` and `lock` come in with the caller's choice
// (client and optimistic when it has none).
void SplitConnectionOptions(std::string_view connectionString, CursorLocation& cursor,
    LockType& lock, std::string& cleaned);

// ----------------------------------------------------------------- colours

// A colour identifier without its "cl" ("Red", "BtnFace"; system colours in
// either form), else "r,g,b" in decimal.
std::string ColorToText(Color color);

// An identifier without "cl" (unknown ones and "None" give white, the answer
// telling whether it was known), or "r,g,b" decimal bytes (missing parts 0,
// each value's low byte kept; a part that is no integer answers false with
// ColorNone). "" answers false with ColorNone. System colours are resolved.
bool TextToColor(std::string_view text, Color& color);
// TextToColor, `fallback` when it answers false.
Color TextToColorDef(std::string_view text, Color fallback);

// Two colours joined by "+" (a gradient). When only one of them reads, both
// are that one; when neither does, the defaults.
void TextToColorPair(
    std::string_view text, Color& color1, Color& color2, Color default1, Color default2);
std::string ColorPairToText(Color color1, Color color2);

// ------------------------------------------------------------------- fonts

// "Bold", "Italic", "Underline", "Strikeout" joined by "+"; "Normal" for none.
std::string FontStyleToText(FontStyles style);
// The styles whose words BOLD, ITALIC, UNDERLINE, STRIKEOUT occur anywhere
// in the upper-cased text.
FontStyles TextToFontStyle(std::string_view text);

// "name,size,style,charset", the charset as its identifier ("ANSI_CHARSET"
// when it has none).
std::string FontToText(const FontSpec& font);
// Sets from the comma tokens that are present: name; size (10 when
// unreadable); style; charset when its identifier is known. Missing tokens
// leave the font's property unchanged; colour is never touched.
void TextToFont(std::string_view text, FontSpec& font);
// The same tokens with defaults "Arial", 10, no style and charset 0 for
// missing ones (and 0 for an unknown identifier).
void TextToFontParts(
    std::string_view text, std::string& name, int& size, FontStyles& style, int& charset);

// ---------------------------------------------------------------- measures

// A measure in inches: blanks removed, the leading run of digits, "," and
// "." read as a number with the locale's or "." as decimal separator (0 when
// unreadable); multiplied by 0.3937008 when the text says CM or CENTIMETER.
double TextToInches(std::string_view text, const FormatSettings& fs = DefaultFormatSettings());

} // namespace omx
