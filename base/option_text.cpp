/*
 * Turns settings text to and from values. It tokenises delimited and quoted lists, and keeps one
 * process-wide option list of "name=value" items: ParseOptions replaces the list, GetOption
 * searches it and ClearOptions empties it. It also reads and writes yes/no words, field and SQL
 * type words, colours, font descriptions and inch or centimetre measures. Word lists are built
 * once, in function-local statics, on their first use. The yes/no lists also take a word from the
 * string table when it gives a non-empty one.
 */
#include "base/option_text.h"

#include "base/number_format.h"
#include "base/string_table.h"
#include "base/text.h"

#include <array>

namespace omx
{
namespace
{

std::vector<std::string> wordsWithString(std::initializer_list<const char*> fixed, int stringId)
{
    std::vector<std::string> words(fixed.begin(), fixed.end());
    // The string table's word lets a translated table add its own.
    if (const std::string& own = LoadStr(stringId); !own.empty())
        words.push_back(own);
    return words;
}

// Returns the first index whose word matches under sameText, so a duplicate later in the list is
// never found; -1 when none matches.
int indexOfWord(std::string_view text, const std::vector<std::string>& words)
{
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (sameText(text, words[i]))
            return static_cast<int>(i);
    }
    return -1;
}

struct StyleWord {
    FontStyle style;
    const char* text; // as FontStyleToText writes it
    const char* upper; // as TextToFontStyle finds it
};

// The order of these entries fixes the order of the written words, so bold plus italic always
// writes "Bold+Italic".
constexpr std::array<StyleWord, 4> kStyleWords { {
    { fsBold, "Bold", "BOLD" },
    { fsItalic, "Italic", "ITALIC" },
    { fsUnderline, "Underline", "UNDERLINE" },
    { fsStrikeOut, "Strikeout", "STRIKEOUT" },
} };

// The comma tokens of a font text, trimmed; at most four are used.
std::vector<std::string> fontTokens(std::string_view text)
{
    std::vector<std::string> tokens;
    std::size_t pos = 0;
    std::string token;
    // Quotes get no special treatment, so every comma splits. Tokens past the fourth are never
    // read. Empty text still yields one empty token, because NextToken accepts a position equal to
    // the length.
    while (tokens.size() < 4 && NextToken(text, pos, ',', true, token))
        tokens.push_back(trim(token));
    return tokens;
}

int fontSizeOf(const std::string& token)
{
    int size = 10;
    // An unreadable size such as "12pt" falls back to 10.
    return TryStrToInt(token, size) ? size : 10;
}

bool readColorByte(const std::string& token, unsigned& byte)
{
    std::int64_t value = 0;
    if (!TryStrToInt(token, value))
        return false;
    // Only the low eight bits are kept, so 300 gives 44 and -1 gives 255.
    byte = static_cast<unsigned>(value & 0xFF);
    return true;
}

} // namespace

// ---------------------------------------------------------------- tokenisers

bool NextToken(
    std::string_view text, std::size_t& pos, char delimiter, bool noQuotes, std::string& token)
{
    // A position equal to the length still yields one last, empty token, so "a," gives "a" and
    // then "". Only a position beyond the end reports that the text is used up.
    if (pos > text.size())
        return false;
    bool quoted = false;
    std::size_t i = pos;
    for (; i < text.size(); ++i) {
        // Quote characters stay in the token. A delimiter between a pair of quotes does not split.
        if (text[i] == '"' && !noQuotes)
            quoted = !quoted;
        else if (text[i] == delimiter && !quoted)
            break;
    }
    token.assign(text.substr(pos, i - pos));
    pos = i + 1; // past the delimiter, or past the end
    return true;
}

bool NextQuotedToken(std::string_view text, std::size_t& pos, char delimiter, std::string& token)
{
    if (pos > text.size())
        return false;
    // The quote that opened a span is the only one that closes it, so "'a+b'+c" split at '+' gives
    // "'a+b'" and then "c".
    char open = 0;
    std::size_t i = pos;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (open == 0 && (c == '"' || c == '\''))
            open = c;
        else if (c == open)
            open = 0;
        else if (c == delimiter && open == 0)
            break;
    }
    token.assign(text.substr(pos, i - pos));
    pos = i + 1;
    return true;
}

std::string UnquoteText(std::string_view text, char quote)
{
    // Only text that begins with the quote is unquoted; anything else is returned as it is, inner
    // quotes included. Without a closing quote, the rest of the text is kept.
    if (text.empty() || text[0] != quote)
        return std::string(text);
    std::string out;
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (text[i] != quote) {
            out += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == quote) {
            out += quote;
            ++i;
        } else {
            break; // the closing quote; anything after it is dropped
        }
    }
    return out;
}

void SplitQuotedList(std::string_view text, char delimiter, std::vector<std::string>& list)
{
    list.clear();
    std::size_t pos = 0;
    std::string token;
    while (NextToken(text, pos, delimiter, false, token))
        list.push_back(UnquoteText(token, '"'));
}

void SplitOptionList(std::string_view text, char delimiter, std::vector<std::string>& list)
{
    list.clear();
    std::size_t start = 0;
    bool isProtected = false;
    bool seenEquals = false;
    // The loop runs one step past the end so that the last item is emitted. Empty text therefore
    // gives one empty item, and a trailing delimiter adds an empty item.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || (text[i] == delimiter && !isProtected)) {
            list.push_back(UnquoteText(text.substr(start, i - start), '"'));
            start = i + 1;
            seenEquals = false;
            isProtected = false;
        } else if (text[i] == '=') {
            seenEquals = true;
        } else if (text[i] == '"') {
            // A pair quoted whole toggles at every quote; elsewhere quotes
            // protect only until the pair's "=".
            if (text[start] == '"' || !seenEquals)
                isProtected = !isProtected;
        }
    }
}

// -------------------------------------------------------------- option list

std::vector<std::string>& OptionList()
{
    // One list shared by every caller, created on the first call.
    static std::vector<std::string> list;
    return list;
}

bool ParseOptions(std::string_view optionText)
{
    try {
        // The items are built in a local list and swapped in, so a throw while splitting leaves
        // the previous options in place and the call reports false.
        std::vector<std::string> items;
        SplitOptionList(optionText, ';', items);
        OptionList().swap(items);
        return true;
    } catch (...) {
        return false;
    }
}

bool GetOptionRaw(std::string_view name, std::string& value)
{
    for (const auto& item : OptionList()) {
        // The item splits at its first "=", so the value may itself contain "=". Items without "="
        // never match, and the first matching name wins. The name part is compared untrimmed.
        const auto eq = item.find('=');
        if (eq != std::string::npos && ansiSameText(std::string_view(item).substr(0, eq), name)) {
            value = item.substr(eq + 1);
            return true;
        }
    }
    return false;
}

bool GetOption(std::string_view name, std::string& value)
{
    if (!GetOptionRaw(name, value))
        return false;
    // Only the value is trimmed.
    value = trim(value);
    return true;
}

void ClearOptions()
{
    OptionList().clear();
}

// ------------------------------------------------------------ yes/no words

const std::vector<std::string>& YesWords()
{
    // The string table is read once, at the first call.
    static const auto words = wordsWithString({ "True", "T", "Yes", "Checked", "OK", "1" }, sidYes);
    return words;
}

const std::vector<std::string>& NoWords()
{
    static const auto words
        = wordsWithString({ "False", "F", "No", "UnChecked", "Cancel", "0" }, sidNo);
    return words;
}

bool IsInWordList(std::string_view text, const std::vector<std::string>& words)
{
    for (const auto& w : words) {
        if (ansiSameText(text, w))
            return true;
    }
    return false;
}

bool ContainsAnyWord(std::string_view text, const std::vector<std::string>& words)
{
    for (const auto& w : words) {
        // A plain substring search. Empty words are skipped because an empty word would be found
        // in any text.
        if (!w.empty() && text.find(w) != std::string_view::npos)
            return true;
    }
    return false;
}

bool IsTrueText(std::string_view text)
{
    return IsInWordList(trim(text), YesWords());
}

bool IsFalseText(std::string_view text)
{
    return IsInWordList(trim(text), NoWords());
}

bool IsOptionTrue(std::string_view name)
{
    std::string value;
    // A missing option counts as not true.
    return GetOption(name, value) && IsTrueText(value);
}

bool TextToBoolean(std::string_view text, bool& value)
{
    const std::string t = trim(text);
    // The yes words are tried first, so a word in both lists reads as true. On false, value is
    // left unchanged.
    if (IsInWordList(t, YesWords())) {
        value = true;
        return true;
    }
    if (IsInWordList(t, NoWords())) {
        value = false;
        return true;
    }
    return false;
}

std::string BracketSpacedName(std::string_view name)
{
    // Only a space triggers the brackets: "Order Date" gives "[Order Date]".
    if (name.find(' ') != std::string_view::npos)
        return "[" + std::string(name) + "]";
    return std::string(name);
}

// ------------------------------------------------------- field-type words

const std::vector<std::string>& FieldTypeWords()
{
    static const std::vector<std::string> words { "String", "Char", "Memo", "Boolean", "Integer",
        "BigInt", "AutoInc", "Currency", "Float", "Date", "Time", "DateTime", "Picture" };
    return words;
}

const std::vector<std::string>& SqlTypeWords()
{
    // Each index matches the field-type word at the same index, so "Memo" at 2 maps to "Text",
    // "Boolean" at 3 to "Bit" and "Integer" at 4 to "Int".
    static const std::vector<std::string> words { "VarChar", "Char", "Text", "Bit", "Int", "BigInt",
        "AutoInc", "Currency", "Float", "Date", "Time", "DateTime", "LongBinary" };
    return words;
}

bool FindFieldTypeWord(std::string_view text, int& index)
{
    const int found = indexOfWord(text, FieldTypeWords());
    if (found < 0)
        return false;
    index = found;
    return true;
}

std::string SqlTypeWord(int index)
{
    const auto& words = SqlTypeWords();
    // An index out of range gives an empty string.
    return index >= 0 && index < static_cast<int>(words.size())
        ? words[static_cast<std::size_t>(index)]
        : "";
}

const std::vector<std::string>& ParamDirectionWords()
{
    static const std::vector<std::string> words { "Unknown", "Input", "Output", "InputOutput",
        "ReturnValue" };
    return words;
}

const std::vector<std::string>& CentimetreWords()
{
    static const std::vector<std::string> words { "CM", "CENTIMETER" };
    return words;
}

// ----------------------------------------------------------------- colours

std::string ColorToText(Color color)
{
    if (auto ident = ColorToIdent(color))
        return ident->substr(2); // without "cl"
    return std::to_string(redOf(color)) + "," + std::to_string(greenOf(color)) + ","
        + std::to_string(blueOf(color));
}

bool TextToColor(std::string_view text, Color& color)
{
    // Set first, so a failed read leaves ColorNone.
    color = ColorNone;
    if (text.empty())
        return false;
    if (!(text[0] >= '0' && text[0] <= '9')) {
        const auto known = IdentToColor("cl" + std::string(text));
        // An unknown name, and ColorNone itself, become white, yet an unknown name still returns
        // false.
        const Color c = (!known || *known == ColorNone) ? clWhite : *known;
        color = ColorToRGB(c);
        return known.has_value();
    }
    // Up to three comma parts are read and missing parts stay 0, so "10,20" gives (10,20,0). Parts
    // after the third are ignored. A part that is not an integer returns false.
    unsigned parts[3] = { 0, 0, 0 };
    std::size_t pos = 0;
    std::string token;
    for (unsigned& part : parts) {
        if (!NextToken(text, pos, ',', true, token))
            break;
        if (!readColorByte(token, part))
            return false;
    }
    color = rgbColor(parts[0], parts[1], parts[2]);
    return true;
}

Color TextToColorDef(std::string_view text, Color fallback)
{
    Color c = ColorNone;
    return TextToColor(text, c) ? c : fallback;
}

void TextToColorPair(
    std::string_view text, Color& color1, Color& color2, Color default1, Color default2)
{
    std::size_t pos = 0;
    std::string first, second;
    NextQuotedToken(text, pos, '+', first);
    NextQuotedToken(text, pos, '+', second);
    color1 = TextToColorDef(trim(first), ColorNone);
    color2 = TextToColorDef(trim(second), ColorNone);
    // A side that reads as ColorNone takes the other side's colour, so "Red" alone fills both.
    // When both are missing, both defaults are used.
    if (color1 == ColorNone && color2 == ColorNone) {
        color1 = default1;
        color2 = default2;
    } else if (color1 == ColorNone) {
        color1 = color2;
    } else if (color2 == ColorNone) {
        color2 = color1;
    }
}

std::string ColorPairToText(Color color1, Color color2)
{
    return ColorToText(color1) + "+" + ColorToText(color2);
}

// ------------------------------------------------------------------- fonts

std::string FontStyleToText(FontStyles style)
{
    std::string out;
    for (const auto& w : kStyleWords) {
        // The words are joined with "+" in table order. No style at all gives "Normal".
        if (style & w.style)
            out += (out.empty() ? "" : "+") + std::string(w.text);
    }
    return out.empty() ? "Normal" : out;
}

FontStyles TextToFontStyle(std::string_view text)
{
    const std::string upper = ansiUpperCase(text);
    FontStyles style = fsNone;
    for (const auto& w : kStyleWords) {
        // Substring search on the upper-cased text, so separators do not matter: "Normal" gives no
        // style and "BoldItalic" gives both.
        if (upper.find(w.upper) != std::string::npos)
            style |= w.style;
    }
    return style;
}

std::string FontToText(const FontSpec& font)
{
    return font.name + "," + std::to_string(font.size) + "," + FontStyleToText(font.style) + ","
        + CharsetToIdent(font.charset).value_or("ANSI_CHARSET");
}

void TextToFont(std::string_view text, FontSpec& font)
{
    const auto tokens = fontTokens(text);
    // Only the fields present in the text change. An unrecognised charset leaves the old one.
    if (tokens.size() > 0)
        font.name = tokens[0];
    if (tokens.size() > 1)
        font.size = fontSizeOf(tokens[1]);
    if (tokens.size() > 2)
        font.style = TextToFontStyle(tokens[2]);
    if (tokens.size() > 3) {
        if (auto cs = IdentToCharset(tokens[3]))
            font.charset = *cs;
    }
}

void TextToFontParts(
    std::string_view text, std::string& name, int& size, FontStyles& style, int& charset)
{
    const auto tokens = fontTokens(text);
    // Unlike TextToFont, absent parts take fixed defaults. Empty text still gives one empty token,
    // so the name becomes "" rather than "Arial".
    name = tokens.size() > 0 ? tokens[0] : "Arial";
    size = tokens.size() > 1 ? fontSizeOf(tokens[1]) : 10;
    style = tokens.size() > 2 ? TextToFontStyle(tokens[2]) : fsNone;
    charset = tokens.size() > 3 ? IdentToCharset(tokens[3]).value_or(0) : 0;
}

// ---------------------------------------------------------------- measures

double TextToInches(std::string_view text, const FormatSettings& fs)
{
    std::string number;
    // Blanks are skipped, and reading stops at the first character that is not a digit, comma or
    // point, so "2.5 cm" gives "2.5".
    for (char c : text) {
        if (c == ' ')
            continue;
        if (!((c >= '0' && c <= '9') || c == ',' || c == '.'))
            break;
        // The settings' decimal separator becomes '.', while other commas are kept. With a ','
        // separator "2,5in" reads 2.5; with '.', "1,000" fails and gives 0.
        number += (c == fs.DecimalSeparator && c != '.') ? '.' : c;
    }
    FormatSettings pointSettings = fs;
    pointSettings.DecimalSeparator = '.';
    double value = 0;
    if (!TryStrToFloat(number, value, pointSettings))
        value = 0;
    const std::string upper = ansiUpperCase(text);
    // The centimetre words are found anywhere in the upper-cased text, and the factor converts
    // centimetres to inches: "2.54 cm" gives about 1.0. Any other unit is taken as inches.
    if (ContainsAnyWord(upper, CentimetreWords()))
        value *= 0.3937008;
    return value;
}

} // namespace omx
