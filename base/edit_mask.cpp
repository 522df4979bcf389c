/*
 * Compiles a mask text once into slots, one per position of the edit text, each a fixed literal or
 * a character class with a required flag and the case change in force there. FormatText lays a
 * field value over the slots for display, Typed and IsLiteral serve typing position by position,
 * and InvalidPosition and ValueOf check and read back the finished edit text, all sharing accepts
 * and convert. Separators are copied from the settings at construction.
 */
#include "base/edit_mask.h"

#include <cctype>

namespace omx
{

namespace
{

bool isLetter(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return std::isalpha(u) || u >= 0x80;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

EditMask::EditMask(std::string_view maskText, const FormatSettings& fs)
{
    // The sections: the mask, then save-literals and the blank character,
    // each after the last two ";" that are not escaped.
    std::string_view mask = maskText;
    std::vector<std::size_t> semis;
    // A backslash hides the next character from the section split, so an escaped ";" stays in the
    // mask. Example: "!99/99/0000;1;_" splits at 11 and 13, giving mask "!99/99/0000",
    // save-literals "1" and blank '_'.
    for (std::size_t i = 0; i < maskText.size(); ++i) {
        if (maskText[i] == '\\') {
            ++i;
            continue;
        }
        if (maskText[i] == ';')
            semis.push_back(i);
    }
    if (semis.size() >= 2) {
        const std::size_t a = semis[semis.size() - 2];
        const std::size_t b = semis.back();
        mask = maskText.substr(0, a);
        // Only the exact text "0" turns saving off; an empty section keeps it on.
        m_saveLiterals = maskText.substr(a + 1, b - a - 1) != "0";
        if (b + 1 < maskText.size())
            m_blank = maskText[b + 1];
    } else if (semis.size() == 1) {
        mask = maskText.substr(0, semis[0]);
        m_saveLiterals = maskText.substr(semis[0] + 1) != "0";
    }
    Case current = Case::None;
    for (std::size_t i = 0; i < mask.size(); ++i) {
        const char c = mask[i];
        Slot s;
        // The case in force is taken before the switch, so a marker affects only the slots after
        // it; markers and '!' add no slot.
        s.caseChange = current;
        switch (c) {
        case '!':
            continue;
        case '>':
            // A '>' directly followed by '<' clears the case change and consumes both characters.
            if (i + 1 < mask.size() && mask[i + 1] == '<') {
                current = Case::None;
                ++i;
            } else {
                current = Case::Upper;
            }
            continue;
        case '<':
            current = Case::Lower;
            continue;
        case '\\':
            // A trailing backslash adds no slot.
            if (++i >= mask.size())
                continue;
            s.literal = mask[i];
            break;
        case 'L':
            s.kind = Kind::Letter, s.required = true;
            break;
        case 'l':
            s.kind = Kind::Letter;
            break;
        case 'A':
            s.kind = Kind::AlphaNum, s.required = true;
            break;
        case 'a':
            s.kind = Kind::AlphaNum;
            break;
        case 'C':
            s.kind = Kind::Any, s.required = true;
            break;
        case 'c':
            s.kind = Kind::Any;
            break;
        case '0':
            s.kind = Kind::Digit, s.required = true;
            break;
        case '9':
            s.kind = Kind::Digit;
            break;
        case '#':
            s.kind = Kind::DigitSign;
            break;
        case ':':
            // The separator is copied now, so later changes to the settings do not reach this
            // mask.
            s.literal = fs.TimeSeparator;
            break;
        case '/':
            s.literal = fs.DateSeparator;
            break;
        case '_':
            s.literal = ' ';
            break;
        default:
            s.literal = c;
            break;
        }
        m_slots.push_back(s);
    }
}

bool EditMask::accepts(const Slot& s, char c) const
{
    switch (s.kind) {
    case Kind::Literal:
        return c == s.literal;
    case Kind::Letter:
        return isLetter(c);
    case Kind::AlphaNum:
        return isLetter(c) || isDigit(c);
    case Kind::Any:
        return true;
    case Kind::Digit:
        return isDigit(c);
    case Kind::DigitSign:
        return isDigit(c) || c == '+' || c == '-';
    }
    return false;
}

char EditMask::convert(const Slot& s, char c)
{
    const auto u = static_cast<unsigned char>(c);
    // Bytes above 127 are returned as they are, so toupper and tolower never touch part of a
    // multi-byte character.
    if (u >= 0x80)
        return c;
    if (s.caseChange == Case::Upper)
        return static_cast<char>(std::toupper(u));
    if (s.caseChange == Case::Lower)
        return static_cast<char>(std::tolower(u));
    return c;
}

bool EditMask::IsLiteral(int position) const
{
    return position >= 0 && position < length()
        && m_slots[static_cast<std::size_t>(position)].kind == Kind::Literal;
}

char EditMask::Typed(int position, char c) const
{
    if (position < 0 || position >= length())
        return 0;
    const Slot& s = m_slots[static_cast<std::size_t>(position)];
    if (s.kind == Kind::Literal || !accepts(s, c))
        return 0;
    return convert(s, c);
}

std::string EditMask::FormatText(std::string_view value) const
{
    if (empty())
        return std::string(value);
    std::string out;
    std::size_t v = 0;
    for (const Slot& s : m_slots) {
        if (s.kind == Kind::Literal) {
            out += s.literal;
            // A value that holds its literals gives them up here.
            if (m_saveLiterals && v < value.size() && value[v] == s.literal)
                ++v;
            continue;
        }
        // The value is consumed one character per slot whether or not it fills it, and a blank in
        // the value shows as the blank character. Example with mask "99/99" and saved literals:
        // "1234" and "12/34" both give "12/34", and "12" gives "12/__".
        if (v < value.size() && value[v] != ' ') {
            out += convert(s, value[v]);
        } else {
            out += m_blank;
        }
        if (v < value.size())
            ++v;
    }
    return out;
}

int EditMask::InvalidPosition(std::string_view editText) const
{
    if (empty())
        return -1;
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        const Slot& s = m_slots[i];
        // An edit text shorter than the mask reads as blanks past its end, and both the blank
        // character and a space count as unfilled, so a required slot there fails.
        const char c = i < editText.size() ? editText[i] : m_blank;
        const bool blank = c == m_blank || c == ' ';
        if (s.kind == Kind::Literal)
            continue;
        if (blank) {
            if (s.required)
                return static_cast<int>(i);
            continue;
        }
        if (!accepts(s, c))
            return static_cast<int>(i);
    }
    return -1;
}

std::string EditMask::ValueOf(std::string_view editText) const
{
    if (empty())
        return std::string(editText);
    std::string out;
    // Reading stops at the end of the edit text; blanks come back as spaces and trailing ones are
    // dropped, so mask "99/99" with saved literals reads "1_/3_" as "1 /3".
    for (std::size_t i = 0; i < m_slots.size() && i < editText.size(); ++i) {
        const Slot& s = m_slots[i];
        if (s.kind == Kind::Literal) {
            if (m_saveLiterals)
                out += s.literal;
            continue;
        }
        const char c = editText[i];
        out += c == m_blank ? ' ' : convert(s, c);
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

} // namespace omx
