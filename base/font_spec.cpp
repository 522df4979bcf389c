/*
 * Maps Windows character set numbers to their identifier texts and back through the one table
 * kCharsets. Both lookups scan it in order and give nullopt when nothing matches. IdentToCharset
 * compares through sameText.
 */
#include "base/font_spec.h"

#include "base/text.h"

namespace omx
{
namespace
{

struct CharsetIdent {
    int value;
    const char* name;
};

// Each number and each identifier appears once, so the first match a scan finds is the only one.
constexpr CharsetIdent kCharsets[] = {
    { ANSI_CHARSET, "ANSI_CHARSET" },
    { DEFAULT_CHARSET, "DEFAULT_CHARSET" },
    { SYMBOL_CHARSET, "SYMBOL_CHARSET" },
    { MAC_CHARSET, "MAC_CHARSET" },
    { SHIFTJIS_CHARSET, "SHIFTJIS_CHARSET" },
    { HANGEUL_CHARSET, "HANGEUL_CHARSET" },
    { JOHAB_CHARSET, "JOHAB_CHARSET" },
    { GB2312_CHARSET, "GB2312_CHARSET" },
    { CHINESEBIG5_CHARSET, "CHINESEBIG5_CHARSET" },
    { GREEK_CHARSET, "GREEK_CHARSET" },
    { TURKISH_CHARSET, "TURKISH_CHARSET" },
    { VIETNAMESE_CHARSET, "VIETNAMESE_CHARSET" },
    { HEBREW_CHARSET, "HEBREW_CHARSET" },
    { ARABIC_CHARSET, "ARABIC_CHARSET" },
    { BALTIC_CHARSET, "BALTIC_CHARSET" },
    { RUSSIAN_CHARSET, "RUSSIAN_CHARSET" },
    { THAI_CHARSET, "THAI_CHARSET" },
    { EASTEUROPE_CHARSET, "EASTEUROPE_CHARSET" },
    { OEM_CHARSET, "OEM_CHARSET" },
};

} // namespace

// Linear scan; 19 entries, so a map would gain nothing.
std::optional<std::string> CharsetToIdent(int charset)
{
    for (const auto& e : kCharsets) {
        if (e.value == charset)
            return std::string(e.name);
    }
    return std::nullopt;
}

std::optional<int> IdentToCharset(std::string_view ident)
{
    for (const auto& e : kCharsets) {
        if (sameText(ident, e.name))
            return e.value;
    }
    return std::nullopt;
}

} // namespace omx
