#pragma once

#include "base/color.h"

#include <optional>
#include <string>
#include <string_view>

namespace omx
{

// Font style bits; a style set is any combination.
enum FontStyle : unsigned {
    fsNone = 0,
    fsBold = 1,
    fsItalic = 2,
    fsUnderline = 4,
    fsStrikeOut = 8,
};
using FontStyles = unsigned;

// Windows character set numbers used by fonts.
enum FontCharset : int {
    ANSI_CHARSET = 0,
    DEFAULT_CHARSET = 1,
    SYMBOL_CHARSET = 2,
    MAC_CHARSET = 77,
    SHIFTJIS_CHARSET = 128,
    HANGEUL_CHARSET = 129,
    JOHAB_CHARSET = 130,
    GB2312_CHARSET = 134,
    CHINESEBIG5_CHARSET = 136,
    GREEK_CHARSET = 161,
    TURKISH_CHARSET = 162,
    VIETNAMESE_CHARSET = 163,
    HEBREW_CHARSET = 177,
    ARABIC_CHARSET = 178,
    BALTIC_CHARSET = 186,
    RUSSIAN_CHARSET = 204,
    THAI_CHARSET = 222,
    EASTEUROPE_CHARSET = 238,
    OEM_CHARSET = 255,
};

// A font as the class library describes one. Defaults are the class
// library's new font: "MS Sans Serif", 8 points, no style, clWindowText,
// DEFAULT_CHARSET. The drawing layer maps names to installed fonts.
struct FontSpec {
    std::string name = "MS Sans Serif";
    int size = 8; // points
    FontStyles style = fsNone;
    Color color = clWindowText;
    int charset = DEFAULT_CHARSET;

    bool operator==(const FontSpec&) const = default;
};

// Character set identifiers ("ANSI_CHARSET", ...); identifiers compare
// without case. nullopt when the number or the identifier is not known.
std::optional<std::string> CharsetToIdent(int charset);
std::optional<int> IdentToCharset(std::string_view ident);

} // namespace omx
