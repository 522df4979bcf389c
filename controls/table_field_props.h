#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace omx::controls
{

// Column and field settings of one field of an open table, kept by the
// table object (found by field name without regard to case) and applied
// again every time its dataset opens, so that they survive re-queries.
struct TFieldPropsRec {
    std::string fieldName;
    std::string editMask;
    // Date/time and numeric fields only; empty for every other field.
    std::string displayFormat;
    // Numeric fields: the format the field's text (as opposed to its display
    // text) uses; empty for none.
    std::string editFormat;
    // Used for new records: "%DATE%" and "%TIME%" are replaced, exactly two
    // double quotes mean no default at all.
    std::string defaultExpression;
    // The characters the field accepts (code points, sorted); all of them
    // when `validCharsAll`.
    std::u32string validChars;
    bool validCharsAll = true;
    bool readOnly = false;
    int alignment = 0; // 0 left, 1 right, 2 centre
    int titleAlignment = 0; // as alignment
    std::string title;
    std::optional<std::vector<std::string>> pickList;
    int dropDownRows = 7;
    int width = 64;
    bool visible = true;
    // Hidden with the field property Visible=No: the column stays hidden
    // whatever a column order names, until Visible=Yes.
    bool hidden = false;

    // ValidChars from a UTF-8 text: the characters of `text` (a byte that
    // is no part of a UTF-8 sequence stands for itself); an empty text
    // accepts every character.
    void setValidChars(std::string_view text);
    // The character (a whole code point) is accepted.
    bool acceptsChar(char32_t c) const;
};

} // namespace omx::controls
