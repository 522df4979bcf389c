// Field definition lines: reading them into their parts and writing them.

#include "plugin/core/database/field_definition_text.h"

#include "base/option_text.h"
#include "base/text.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace omx::plugin
{
namespace
{

// Positions in the FieldTypeWords() list, which FieldDefinitionText indexes by typeIndex; only the
// types this file treats differently are named here.
constexpr int kString = 0, kChar = 1, kMemo = 2, kBoolean = 3, kAutoInc = 6, kFloat = 8,
              kPicture = 12;

// A number of the size part, 1 when the text does not read as one.
int sizeNumber(const std::string& text)
{
    // More than nine characters reads as 1, which keeps std::stoi inside an int. Callers pass only
    // digits, so "255" gives 255 and "" gives 1.
    if (text.empty() || text.size() > 9)
        return 1;
    return std::stoi(text);
}

// Access and Excel files: FieldDefinitionText writes no precision after their float type and never
// writes a plain Key option for them.
bool isJet(db::DatabaseKind kind)
{
    return kind == db::DatabaseKind::Access || kind == db::DatabaseKind::Excel;
}

// `value` in double quotes (inner ones doubled) when the reader would
// otherwise cut it, lose a quote or take it for a quoted value.
std::string protect(const std::string& value, bool commaCuts)
{
    const bool quote = value.find_first_of(" ';\"") != std::string::npos
        || (commaCuts && value.find(',') != std::string::npos) || value.empty();
    return quote ? "\"" + replaceAll(value, "\"", "\"\"") + "\"" : value;
}

} // namespace

// Splits at blanks through NextQuotedToken, so a name in quotes stays one token with its quotes
// (ParseFieldDef unquotes it). Blank pieces are dropped and reading stops at six tokens, so any
// later words are ignored. "Price Float(10,2) Required" gives three tokens.
std::vector<std::string> FieldDefinitionTokens(std::string_view definition)
{
    std::vector<std::string> tokens;
    std::size_t pos = 0;
    std::string token;
    while (tokens.size() < 6 && NextQuotedToken(definition, pos, ' ', token)) {
        token = trim(token);
        if (!token.empty())
            tokens.push_back(token);
    }
    return tokens;
}

namespace
{

[[noreturn]] void unreadable(std::string_view definition, const std::string& why)
{
    throw std::invalid_argument(
        "The field definition " + std::string(definition) + " cannot be read: " + why);
}

// Refuses `text` when a quote opens a run (as NextQuotedToken opens one)
// that nothing closes: the run would take in the rest of the text.
void checkQuotesClosed(std::string_view text)
{
    // `open` is the quote character of the run in progress, 0 outside one; inside a run the other
    // quote kind is plain text, and a doubled quote closes and reopens the run, leaving it
    // balanced.
    char open = 0;
    for (char c : text) {
        if (open == 0 && (c == '"' || c == '\''))
            open = c;
        else if (c == open)
            open = 0;
    }
    if (open)
        unreadable(text,
            std::string("its ") + open
                + " is never closed. A name that holds a blank or a quote is written in double "
                  "quotes, inner double quotes doubled.");
}

bool isTypeToken(const std::string& token)
{
    int index = -1;
    return FindFieldTypeWord(token.substr(0, token.find('(')), index);
}

} // namespace

// A quote left open anywhere refuses the whole list before any piece is split. Each piece, cut at
// semicolons outside quotes, must then pass CheckFieldDefinition.
std::vector<std::string> FieldDefinitionList(std::string_view definitions)
{
    checkQuotesClosed(definitions);
    std::vector<std::string> list;
    std::size_t pos = 0;
    std::string piece;
    while (NextQuotedToken(definitions, pos, ';', piece)) {
        CheckFieldDefinition(piece);
        list.push_back(piece);
    }
    return list;
}

void CheckFieldDefinition(std::string_view definition)
{
    checkQuotesClosed(definition);
    const auto tokens = FieldDefinitionTokens(definition);
    // A blank definition passes the check.
    if (tokens.empty())
        return;
    const std::string& name = tokens[0];
    // An unquoted name holding a quote, such as O'Neil, would open a run in the reader and swallow
    // the rest of the line.
    if (name.front() != '"' && name.find_first_of("'\"") != std::string::npos)
        unreadable(definition,
            "a name that holds a quote is written in double quotes, inner double quotes doubled.");
    // Tokens from the third on are options, so a type word there means a blank split the name:
    // "Unit Price Float" puts Float third.
    for (std::size_t i = 2; i < tokens.size(); ++i)
        if (isTypeToken(tokens[i]))
            unreadable(definition,
                "the type " + tokens[i]
                    + " stands among the options. A name that holds a blank is written in double "
                      "quotes.");
}

// Only text that is one whole quoted string is unquoted; anything else comes back as written.
// Double quotes go through UnquoteText; 'it''s' gives it's.
std::string FieldDefinitionDefault(std::string_view text)
{
    if (!text.empty() && text.front() == '"')
        return UnquoteText(text, '"');
    if (text.size() < 2 || text.front() != '\'' || text.back() != '\'')
        return std::string(text);
    std::string value;
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        if (text[i] != '\'') {
            value += text[i];
            continue;
        }
        // A quote inside the string is doubled; a single one ends it early,
        // and then the text is more than one string.
        if (i + 2 >= text.size() || text[i + 1] != '\'')
            return std::string(text);
        value += '\'';
        ++i;
    }
    return value;
}

// Maps a spelling of the current date or time, in any case, to one of three SQL words and gives ""
// for anything else. "NOW()" becomes "now" and gives CURRENT_TIMESTAMP; "now(x)" keeps its
// parentheses and gives "".
std::string CurrentTimeDefault(std::string_view value)
{
    std::string word = lowerCase(trim(value));
    // A precision or an empty argument list: "current_timestamp(3)", "now()".
    if (const auto paren = word.find('('); paren != std::string::npos && word.back() == ')'
        && std::all_of(word.begin() + std::ptrdiff_t(paren) + 1, word.end() - 1,
            [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }))
        word.resize(paren);
    struct Spelling {
        const char* word;
        const char* meaning;
    };
    static constexpr Spelling kSpellings[] = {
        { "current_timestamp", "CURRENT_TIMESTAMP" },
        { "now", "CURRENT_TIMESTAMP" },
        { "localtimestamp", "CURRENT_TIMESTAMP" },
        { "current_date", "CURRENT_DATE" },
        { "curdate", "CURRENT_DATE" },
        { "current_time", "CURRENT_TIME" },
        { "curtime", "CURRENT_TIME" },
    };
    for (const Spelling& s : kSpellings)
        if (word == s.word)
            return s.meaning;
    return {};
}

// One pair of matching outer quotes is removed first, so 'yes' is true. `known` is false when the
// text is none of the listed spellings, and the result is then false.
bool BooleanDefault(std::string_view value, bool& known)
{
    std::string v = trim(value);
    if (v.size() >= 2 && (v.front() == '\'' || v.front() == '"') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    static constexpr const char* kTrue[] = { "true", "yes", "1", "-1", "t", "b'1'" };
    static constexpr const char* kFalse[] = { "false", "no", "0", "f", "b'0'" };
    known = true;
    for (const char* w : kTrue)
        if (sameText(v, w))
            return true;
    for (const char* w : kFalse)
        if (sameText(v, w))
            return false;
    known = false;
    return false;
}

// Auto-increment and picture fields are written with no Required and no default.
bool FieldTypeHasDefaults(int typeIndex)
{
    return typeIndex != kAutoInc && typeIndex != kPicture;
}

// Memo, boolean and picture fields are written with no PrimaryKey or Key.
bool FieldTypeHasIndex(int typeIndex)
{
    return typeIndex != kMemo && typeIndex != kBoolean && typeIndex != kPicture;
}

// Type, size and decimals start from `start`, so a definition that omits them keeps those values;
// everything else starts empty. "Price Float(10,2) Required Default=0" sets size 10, decimals 2,
// required and default "0".
FieldDefinition ParseFieldDef(std::string_view text, const FieldDefinition& start)
{
    FieldDefinition f;
    f.typeIndex = start.typeIndex;
    f.size = start.size;
    f.decimals = start.decimals;
    const auto tokens = FieldDefinitionTokens(text);
    if (tokens.empty())
        return f;
    f.name = UnquoteText(tokens[0], '"');
    if (tokens.size() > 1) {
        std::string word = tokens[1];
        // Only digits and commas after the parenthesis are kept, and at most the first two numbers
        // are used: "Decimal(10,2,4)" gives size 10 and decimals 2.
        if (const auto paren = word.find('('); paren != std::string::npos) {
            std::string digits;
            for (char c : word.substr(paren + 1))
                if (std::isdigit(static_cast<unsigned char>(c)) || c == ',')
                    digits += c;
            const auto comma = digits.find(',');
            f.size = sizeNumber(digits.substr(0, comma));
            if (comma != std::string::npos)
                f.decimals
                    = sizeNumber(digits.substr(comma + 1, digits.find(',', comma + 1) - comma - 1));
            word.resize(paren);
        }
        // An unknown type word is kept whole, with any parentheses, in otherType and written back
        // as given; the index falls back to the string type.
        if (!FindFieldTypeWord(word, f.typeIndex)) {
            f.typeIndex = kString;
            f.otherType = tokens[1];
        }
    }
    for (std::size_t i = 2; i < tokens.size(); ++i) {
        const std::string& t = tokens[i];
        if (sameText(t, "Required") || sameText(t, "NotNull")) {
            f.required = true;
        } else if (sameText(t, "PrimaryKey")) {
            f.primaryKey = true;
        } else if (sameText(t, "Key")) {
            f.key = true;
        } else if (startsWithText(t, "DEFAULT=")) {
            f.hasDefault = true;
            f.defaultValue = FieldDefinitionDefault(std::string_view(t).substr(8));
        } else {
            f.otherWords.push_back(t);
        }
    }
    return f;
}

std::string FieldDefinitionText(const FieldDefinition& field, db::DatabaseKind kind)
{
    const std::string name = trim(field.name);
    const bool control = std::any_of(name.begin(), name.end(),
        [](char c) { return std::iscntrl(static_cast<unsigned char>(c)) != 0; });
    // Trimming comes first, so a name of only blanks counts as empty.
    if (name.empty() || control)
        throw std::invalid_argument(
            "The name \"" + field.name + "\" cannot be used as a field name.");
    // An index outside the known range is written as a string field.
    const int t = field.typeIndex >= 0 && field.typeIndex <= kPicture ? field.typeIndex : kString;
    std::string text = protect(name, false) + " ";
    if (!field.otherType.empty()) {
        text += field.otherType;
    } else {
        text += FieldTypeWords()[std::size_t(t)];
        if (t == kString || t == kChar)
            text += "(" + std::to_string(field.size) + ")";
        else if (t == kFloat && !isJet(kind))
            text += "(" + std::to_string(field.size) + "," + std::to_string(field.decimals) + ")";
    }
    const bool defaults = FieldTypeHasDefaults(t);
    if (field.required && defaults)
        text += " Required";
    // PrimaryKey wins over Key when both are set.
    if (FieldTypeHasIndex(t)) {
        if (field.primaryKey)
            text += " PrimaryKey";
        else if (field.key && !isJet(kind))
            text += " Key";
    }
    // A boolean default is always written as True or False, an unknown spelling as False; for
    // other types an empty default writes nothing.
    if (field.hasDefault && defaults) {
        bool known = false;
        if (t == kBoolean)
            text += BooleanDefault(field.defaultValue, known) ? " Default=True" : " Default=False";
        else if (!field.defaultValue.empty())
            text += " Default=" + protect(field.defaultValue, true);
    }
    // Unrecognised option words go back unchanged, in the order they were read.
    for (const std::string& word : field.otherWords)
        text += " " + word;
    return text;
}

// Quoted when the name is empty or holds a blank, quote or semicolon; a comma alone is left as is.
std::string FieldDefinitionName(const std::string& name)
{
    return protect(name, false);
}

} // namespace omx::plugin
