/*
 * Reads a UTF-8 ValidChars text into a sorted list of code points with no duplicates, so that
 * acceptsChar can answer with a binary search. Until setValidChars narrows it, validCharsAll keeps
 * every character accepted.
 */
#include "controls/table_field_props.h"

#include <algorithm>

namespace omx::controls
{

namespace
{

// The code point of the UTF-8 sequence at `text[i]` (advancing `i`); a
// byte that starts no whole sequence is read as itself.
char32_t nextCodePoint(std::string_view text, std::size_t& i)
{
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte gives the count of continuation bytes: 0xF0–0xF4 three, 0xE0–0xEF two,
    // 0xC2–0xDF one. Any other byte (ASCII, 0xC0, 0xC1, a stray continuation) stands alone.
    const std::size_t more = lead >= 0xF0 && lead < 0xF5 ? 3
        : lead >= 0xE0 && lead < 0xF0                    ? 2
        : lead >= 0xC2 && lead < 0xE0                    ? 1
                                                         : 0;
    if (more > 0 && i + more < text.size()) {
        // The shift keeps the lead byte's payload bits. Example: "é" is C3 A9; C3 & 0x1F gives 3,
        // and (3 << 6) | 0x29 gives 0xE9.
        char32_t c = lead & (0x3F >> more);
        bool whole = true;
        for (std::size_t k = 1; k <= more && whole; ++k) {
            const auto b = static_cast<unsigned char>(text[i + k]);
            whole = (b & 0xC0) == 0x80;
            c = (c << 6) | (b & 0x3F);
        }
        if (whole) {
            i += more + 1;
            return c;
        }
    }
    // A broken or cut-off sequence still uses up one byte, so the caller's loop always advances.
    ++i;
    return lead;
}

} // namespace

void TFieldPropsRec::setValidChars(std::string_view text)
{
    validChars.clear();
    validCharsAll = text.empty();
    for (std::size_t i = 0; i < text.size();)
        validChars.push_back(nextCodePoint(text, i));
    // binary_search in acceptsChar needs this sorted, unique order.
    std::sort(validChars.begin(), validChars.end());
    validChars.erase(std::unique(validChars.begin(), validChars.end()), validChars.end());
}

bool TFieldPropsRec::acceptsChar(char32_t c) const
{
    return validCharsAll || std::binary_search(validChars.begin(), validChars.end(), c);
}

} // namespace omx::controls
