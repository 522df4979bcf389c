/*
 * Small ASCII and UTF-8 text helpers: trimming, ASCII case mapping and case-insensitive tests, and
 * a case fold that also lowers some non-ASCII capitals. foldCase and foldedEquals share one
 * decoder, forEachFolded, which walks the UTF-8 bytes, lowers each decoded code point through
 * lowerCodePoint and hands the re-encoded bytes to a callback; foldCase appends them, while
 * foldedEquals compares them against text folded already and stops at the first mismatch.
 */
#include "db/text_util_p.h"

#include <algorithm>
#include <cstdint>

namespace omx::db
{

std::string_view trimView(std::string_view s)
{
    // Only these four ASCII characters count as blank; form feed or a non-breaking space is kept.
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

static char upperAscii(char c)
{
    // Bytes outside 'a' to 'z' pass through, so UTF-8 sequences survive the transform byte by
    // byte.
    return (c >= 'a' && c <= 'z') ? char(c - 32) : c;
}
static char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
}

std::string toUpperAscii(std::string_view s)
{
    std::string r(s);
    std::transform(r.begin(), r.end(), r.begin(), upperAscii);
    return r;
}

std::string toLowerAscii(std::string_view s)
{
    std::string r(s);
    std::transform(r.begin(), r.end(), r.begin(), lowerAscii);
    return r;
}

bool equalsNoCase(std::string_view a, std::string_view b)
{
    // Sizes are compared first, so std::equal never reads past b; only ASCII letters match
    // regardless of case.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return lowerAscii(x) == lowerAscii(y);
    });
}

bool startsWithNoCase(std::string_view s, std::string_view prefix)
{
    return s.size() >= prefix.size() && equalsNoCase(s.substr(0, prefix.size()), prefix);
}

bool endsWithNoCase(std::string_view s, std::string_view suffix)
{
    // The suffix is matched against the last suffix.size() bytes, so "photo.JPG" ends with ".jpg".
    return s.size() >= suffix.size() && equalsNoCase(s.substr(s.size() - suffix.size()), suffix);
}

bool containsNoCase(std::string_view s, std::string_view part)
{
    // Searches upper-cased copies of both; an empty part is always found.
    return toUpperAscii(s).find(toUpperAscii(part)) != std::string::npos;
}

namespace
{

char32_t lowerCodePoint(char32_t c)
{
    struct Range {
        char32_t first, last;
        int delta;
    };
    // Each range lowers a run of capitals by adding delta, e.g. 0x41 plus 32 gives 0x61; a code
    // point in no range and not caught below comes back unchanged.
    static constexpr Range ranges[] = {
        { 0x41, 0x5A, 32 },
        { 0xC0, 0xD6, 32 },
        { 0xD8, 0xDE, 32 },
        { 0x391, 0x3A1, 32 },
        { 0x3A3, 0x3AB, 32 },
        { 0x400, 0x40F, 80 },
        { 0x410, 0x42F, 32 },
    };
    for (const Range& r : ranges)
        if (c >= r.first && c <= r.last)
            return char32_t(int(c) + r.delta);
    if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149
        && c != 0x178 && c != 0x17F) {
        // Latin Extended-A pairs: even capitals before 0x138, odd ones after.
        const bool capital = (c < 0x138) ? (c % 2 == 0) : (c % 2 == 1);
        // 0x100 is even and below 0x138, so it becomes 0x101; 0x139 is odd and above, so it
        // becomes 0x13A; 0x101 comes back as itself.
        return capital ? c + 1 : c;
    }
    return c;
}

} // namespace

std::size_t encodeUtf8(char* out, char32_t c)
{
    if (c < 0x80) {
        out[0] = char(c);
        return 1;
    }
    if (c < 0x800) {
        // The lead byte takes the top five bits after 0xC0 and a continuation byte the low six, so
        // 0xE9 gives C3 A9.
        out[0] = char(0xC0 | (c >> 6));
        out[1] = char(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = char(0xE0 | (c >> 12));
        out[1] = char(0x80 | ((c >> 6) & 0x3F));
        out[2] = char(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = char(0xF0 | (c >> 18));
    out[1] = char(0x80 | ((c >> 12) & 0x3F));
    out[2] = char(0x80 | ((c >> 6) & 0x3F));
    out[3] = char(0x80 | (c & 0x3F));
    return 4;
}

// Calls `piece` with the folded UTF-8 of each character of `s` in turn
// until it answers false; answers whether it ran to the end.
template <typename Piece> bool forEachFolded(std::string_view s, Piece piece)
{
    char buffer[4];
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<std::uint8_t>(s[i]);
        if (b < 0x80) {
            buffer[0] = lowerAscii(char(b));
            if (!piece(std::string_view(buffer, 1)))
                return false;
            ++i;
            continue;
        }
        // The lead byte fixes the sequence length; a lone continuation byte gives 1 and is kept as
        // it is below.
        const int len = (b >= 0xF0) ? 4 : (b >= 0xE0) ? 3 : (b >= 0xC0) ? 2 : 1;
        // A lead byte whose sequence would run past the end of s is also passed on alone.
        if (len == 1 || i + std::size_t(len) > s.size()) {
            buffer[0] = char(b); // stray byte: kept as it is
            if (!piece(std::string_view(buffer, 1)))
                return false;
            ++i;
            continue;
        }
        // The mask keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07
        // for four. For C3 89 that gives 0x03, then (0x03 << 6) | 0x09 is 0xC9, lowered to 0xE9
        // and written as C3 A9.
        char32_t c = b & (0xFF >> (len + 1));
        for (int k = 1; k < len; ++k)
            c = (c << 6) | (static_cast<std::uint8_t>(s[i + std::size_t(k)]) & 0x3F);
        if (!piece(std::string_view(buffer, encodeUtf8(buffer, lowerCodePoint(c)))))
            return false;
        i += std::size_t(len);
    }
    return true;
}

std::string foldCase(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    forEachFolded(s, [&](std::string_view piece) {
        out += piece;
        return true;
    });
    return out;
}

bool foldedEquals(std::string_view s, std::string_view folded, bool prefix)
{
    std::size_t at = 0;
    const bool whole = forEachFolded(s, [&](std::string_view piece) {
        // With prefix the piece is cut to the bytes of folded still unmatched, so a prefix ending
        // inside a character's bytes can still match.
        if (prefix && at + piece.size() > folded.size())
            piece = piece.substr(0, folded.size() - at);
        if (folded.compare(at, piece.size(), piece) != 0)
            return false;
        at += piece.size();
        // Once all of folded is matched in prefix mode the walk stops and forEachFolded answers
        // false; prefix lets the final test accept it. For "ÉCOLE" against "éc", "é" moves at to
        // 2, "c" to 3, and the answer is true.
        return !(prefix && at == folded.size());
    });
    // Without prefix both must end together: "ab" against "abc" fails on at, and "abc" against
    // "ab" fails on the compare of "c".
    return at == folded.size() && (prefix || whole);
}

std::string fileExtension(std::string_view path)
{
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    // Only a dot after the last '/' counts: "dir.d/file" has none, "a.tar.GZ" gives ".gz", and a
    // trailing dot gives ".".
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return {};
    return toLowerAscii(path.substr(dot));
}

} // namespace omx::db
