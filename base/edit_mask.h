#pragma once

// The class library's edit masks: "mask;save literals;blank character",
// for instance "!99/99/0000;1;_". Mask characters:
//   L letter (required)        l letter (optional)
//   A letter or digit          a letter or digit (optional)
//   C any character            c any character (optional)
//   0 digit (required)         9 digit (optional)
//   # digit, "+" or "-" (optional)
//   : the time separator       / the date separator
//   > upper case from here     < lower case from here   <> no case change
//   \ the next character is a literal   _ a blank   ! (leading) keep
//   trailing blanks out; everything else is a literal.
// Characters are bytes: letters are ASCII letters and any byte above 127
// (so UTF-8 letters pass as letters when the mask allows letters).

#include "base/format_settings.h"

#include <string>
#include <string_view>
#include <vector>

namespace omx
{

class EditMask
{
public:
    // An empty mask text accepts everything unchanged.
    explicit EditMask(
        std::string_view maskText = {}, const FormatSettings& fs = DefaultFormatSettings());

    bool empty() const { return m_slots.empty(); }
    // Whether literals are part of the field's value (second section "1",
    // the default) or only of the text shown ("0").
    bool saveLiterals() const { return m_saveLiterals; }
    char blank() const { return m_blank; }

    // The text the editor shows for a field value: the value's characters
    // fill the mask's positions in order (with literals skipped over when
    // the value holds none), case conversion applied, unfilled positions
    // shown as the blank character.
    std::string FormatText(std::string_view value) const;
    // The position (0-based, into the edit text) of the first required
    // position that is not filled or a character the position does not
    // accept; -1 when the edit text is valid.
    int InvalidPosition(std::string_view editText) const;
    // The field value of an edit text: the blank character read as a
    // blank, literals left out unless saved, trailing blanks removed.
    std::string ValueOf(std::string_view editText) const;

    // The number of positions of the edit text.
    int length() const { return static_cast<int>(m_slots.size()); }
    // The position holds a literal (the editor's cursor skips it).
    bool IsLiteral(int position) const;
    // Typing `c` at `position`: the character it becomes there (case
    // changed), or 0 when the position does not take it.
    char Typed(int position, char c) const;

private:
    enum class Kind { Literal, Letter, AlphaNum, Any, Digit, DigitSign };
    enum class Case { None, Upper, Lower };
    struct Slot {
        Kind kind = Kind::Literal;
        bool required = false;
        Case caseChange = Case::None;
        char literal = 0;
    };
    bool accepts(const Slot& s, char c) const;
    static char convert(const Slot& s, char c);

    std::vector<Slot> m_slots;
    bool m_saveLiterals = true;
    char m_blank = '_';
};

} // namespace omx
