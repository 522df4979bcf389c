/*
 * Provides byte-level UTF-8 helpers: trimming of blanks, ASCII case mapping and comparison,
 * locale-based Unicode case mapping, a locale-independent case fold, splitting and replacing,
 * hexadecimal output, and conversion between UTF-8 and single-byte Windows code pages. The Unicode
 * mapping decodes each sequence with decodeUtf8, maps it through a wide-character function of a
 * private UTF-8 locale created on first use, and re-encodes it with encodeUtf8. The fold instead
 * runs each character through a fixed range table. The code page conversions use a 128-entry table
 * of characters for bytes 0x80 to 0xFF, chosen by code page number.
 */
#include "base/text.h"

#include <cstdint>
#include <cwctype>
#include <locale.h>

namespace omx
{
namespace
{

bool isBlank(char c)
{
    // Every byte up to 0x20 counts, so tabs, newlines and other controls trim like space; bytes of
    // UTF-8 sequences are all 0x80 or more and never count.
    return static_cast<unsigned char>(c) <= 0x20;
}

char asciiUpper(char c)
{
    // Only 'a' to 'z' shift by 32 ('a' 0x61 becomes 'A' 0x41); every other byte, including each
    // byte of a UTF-8 sequence, passes unchanged.
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}
char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

// A private UTF-8 locale for wide-character case mapping; the process locale
// stays as it is. Null when the C library has none, then only ASCII maps.
// The locale is freed when the library is unloaded or the process ends;
// text mapped after that (from other objects' destructors) maps ASCII only.
locale_t g_utf8Locale = locale_t(nullptr);

struct Utf8LocaleOwner {
    Utf8LocaleOwner()
    {
        // The names are tried in order and the first locale the C library accepts is kept; when
        // none is accepted, g_utf8Locale stays null and only ASCII maps.
        for (const char* name : { "C.UTF-8", "C.utf8", "en_US.UTF-8" }) {
            if (locale_t l = newlocale(LC_CTYPE_MASK, name, locale_t(nullptr))) {
                g_utf8Locale = l;
                return;
            }
        }
    }
    ~Utf8LocaleOwner()
    {
        // The global is nulled before the locale is freed, which is what makes later callers see
        // null instead of a freed locale.
        const locale_t l = g_utf8Locale;
        g_utf8Locale = locale_t(nullptr);
        if (l)
            freelocale(l);
    }
    // Copying is deleted so that only one object ever frees the locale.
    Utf8LocaleOwner(const Utf8LocaleOwner&) = delete;
    Utf8LocaleOwner& operator=(const Utf8LocaleOwner&) = delete;
};

locale_t utf8Locale()
{
    // As a function-local static, the owner is built on the first case mapping and destroyed at
    // exit.
    static const Utf8LocaleOwner owner;
    return g_utf8Locale;
}

// Decodes one UTF-8 sequence at `i`; returns its length, 0 when invalid.
std::size_t decodeUtf8(std::string_view s, std::size_t i, char32_t& cp)
{
    const auto b0 = static_cast<unsigned char>(s[i]);
    // The lead byte picks the length: below 0x80 one byte, 110xxxxx two, 1110xxxx three, 11110xxx
    // four; any other lead, such as a continuation byte 10xxxxxx, gives 0.
    std::size_t len = b0 < 0x80 ? 1
        : (b0 >> 5) == 0x6      ? 2
        : (b0 >> 4) == 0xE      ? 3
        : (b0 >> 3) == 0x1E     ? 4
                                : 0;
    // A sequence cut off by the end of the text is invalid, which also keeps s[i + k] below inside
    // the text.
    if (len == 0 || i + len > s.size())
        return 0;
    // The lead's payload bits are kept and each continuation byte adds six more: for C3 A9, 0xC3 &
    // 0x1F is 3, then (3 << 6) | 0x29 gives 0xE9.
    cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    return len;
}

void appendUtf8(char32_t cp, std::string& out)
{
    char bytes[4];
    // encodeUtf8 writes at most four bytes, which the buffer holds.
    out.append(bytes, encodeUtf8(bytes, cp));
}

template <typename Map> std::string mapUnicode(std::string_view text, Map map, char (*ascii)(char))
{
    std::string out;
    out.reserve(text.size());
    const locale_t loc = utf8Locale();
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const std::size_t len = decodeUtf8(text, i, cp);
        // Single bytes and invalid sequences take the ASCII mapper one byte at a time, and so does
        // all text when no UTF-8 locale exists; an invalid lead byte therefore passes unchanged
        // and decoding resumes at the next byte.
        if (len <= 1 || !loc) {
            out += ascii(text[i]);
            ++i;
            continue;
        }
        // The mapped wide character is re-encoded, so the output's byte length can differ from the
        // input's when the mapping moves a character into a different UTF-8 length.
        appendUtf8(static_cast<char32_t>(map(static_cast<wint_t>(cp), loc)), out);
        i += len;
    }
    return out;
}

} // namespace

std::string trimLeft(std::string_view text)
{
    std::size_t b = 0;
    while (b < text.size() && isBlank(text[b]))
        ++b;
    // An all-blank text gives an empty result.
    return std::string(text.substr(b));
}

std::string trimRight(std::string_view text)
{
    std::size_t e = text.size();
    while (e > 0 && isBlank(text[e - 1]))
        --e;
    return std::string(text.substr(0, e));
}

// The result points into the caller's text and is valid only as long as that text lives.
std::string_view trimView(std::string_view text)
{
    std::size_t b = 0, e = text.size();
    while (b < e && isBlank(text[b]))
        ++b;
    // The test e > b stops this loop where the first one stopped, so an all-blank text gives an
    // empty view.
    while (e > b && isBlank(text[e - 1]))
        --e;
    return text.substr(b, e - b);
}

std::string trim(std::string_view text)
{
    return std::string(trimView(text));
}

std::string upperCase(std::string_view text)
{
    // Works on a copy byte by byte; multibyte UTF-8 sequences pass through untouched because their
    // bytes are all 0x80 or more.
    std::string out(text);
    for (char& c : out)
        c = asciiUpper(c);
    return out;
}

std::string lowerCase(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = asciiLower(c);
    return out;
}

bool sameText(std::string_view a, std::string_view b)
{
    // Texts of different byte lengths are never equal here, since ASCII folding never changes a
    // length.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Both bytes are upper-cased as ASCII, so "Abc" equals "aBC", but "é" and "É" differ
        // because their UTF-8 bytes differ.
        if (asciiUpper(a[i]) != asciiUpper(b[i]))
            return false;
    }
    return true;
}

std::string ansiUpperCase(std::string_view text)
{
    return mapUnicode(text, towupper_l, asciiUpper);
}

std::string ansiLowerCase(std::string_view text)
{
    return mapUnicode(text, towlower_l, asciiLower);
}

bool ansiSameText(std::string_view a, std::string_view b)
{
    // The ASCII comparison answers first; only when it fails are both texts upper-cased through
    // the locale, which is how "é" matches "É".
    return sameText(a, b) || ansiUpperCase(a) == ansiUpperCase(b);
}

bool startsWithText(std::string_view text, std::string_view prefix)
{
    // The length check comes first so the substring never starts past the end.
    return text.size() >= prefix.size() && sameText(text.substr(0, prefix.size()), prefix);
}

bool endsWithText(std::string_view text, std::string_view suffix)
{
    // Without the length check, text.size() - suffix.size() would wrap around for a longer suffix.
    return text.size() >= suffix.size()
        && sameText(text.substr(text.size() - suffix.size()), suffix);
}

bool containsText(std::string_view text, std::string_view part)
{
    // Both sides are ASCII upper-cased copies; an empty part is found at position 0, so it answers
    // true.
    return upperCase(text).find(upperCase(part)) != std::string::npos;
}

namespace
{

char32_t lowerCodePoint(char32_t c)
{
    struct Range {
        char32_t first, last;
        int delta;
    };
    static constexpr Range ranges[] = {
        { 0x41, 0x5A, 32 },
        { 0xC0, 0xD6, 32 },
        { 0xD8, 0xDE, 32 },
        { 0x391, 0x3A1, 32 },
        { 0x3A3, 0x3AB, 32 },
        { 0x400, 0x40F, 80 },
        { 0x410, 0x42F, 32 },
    };
    // Ranges are tried in order and do not overlap, so at most one matches: 'A' 0x41 plus 32 gives
    // 'a' 0x61, and a code point from 0x400 to 0x40F gains 80.
    for (const Range& r : ranges)
        if (c >= r.first && c <= r.last)
            return char32_t(int(c) + r.delta);
    // The code points excluded here, and everything outside 0x100 to 0x17F, are returned
    // unchanged.
    if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149
        && c != 0x178 && c != 0x17F) {
        // Latin Extended-A pairs: even capitals before 0x138, odd ones after.
        const bool capital = (c < 0x138) ? (c % 2 == 0) : (c % 2 == 1);
        // 0x100 is even and below 0x138, so it becomes 0x101; 0x139 is odd and above it, so it
        // becomes 0x13A; 0x101 stays as it is.
        return capital ? c + 1 : c;
    }
    return c;
}

} // namespace

std::size_t encodeUtf8(char* out, char32_t c)
{
    // The length follows the code point: below 0x80 one byte, below 0x800 two, below 0x10000
    // three, else four; 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
    if (c < 0x80) {
        out[0] = char(c);
        return 1;
    }
    if (c < 0x800) {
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

bool isUtf8(std::string_view text)
{
    char32_t cp = 0;
    // Steps over whole sequences with decodeUtf8 and answers false at the first invalid one; an
    // empty text is valid.
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t len = decodeUtf8(text, i, cp);
        if (len == 0)
            return false;
        i += len;
    }
    return true;
}

// Calls `piece` with the folded UTF-8 of each character of `s` in turn
// until it answers false; answers whether it ran to the end.
template <typename Piece> static bool forEachFolded(std::string_view s, Piece piece)
{
    char buffer[4];
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<std::uint8_t>(s[i]);
        if (b < 0x80) {
            buffer[0] = asciiLower(char(b));
            if (!piece(std::string_view(buffer, 1)))
                return false;
            ++i;
            continue;
        }
        // The length comes from the lead byte alone; a continuation byte (0x80 to 0xBF) gets
        // length 1, and a sequence cut off by the end falls into the same stray-byte branch.
        const int len = (b >= 0xF0) ? 4 : (b >= 0xE0) ? 3 : (b >= 0xC0) ? 2 : 1;
        if (len == 1 || i + std::size_t(len) > s.size()) {
            buffer[0] = char(b); // stray byte: kept as it is
            if (!piece(std::string_view(buffer, 1)))
                return false;
            ++i;
            continue;
        }
        // 0xFF >> (len + 1) keeps the lead's payload bits: mask 0x1F for two bytes, 0x0F for
        // three, 0x07 for four.
        char32_t c = b & (0xFF >> (len + 1));
        for (int k = 1; k < len; ++k)
            c = (c << 6) | (static_cast<std::uint8_t>(s[i + std::size_t(k)]) & 0x3F);
        // The piece points into buffer, which the next character overwrites, so a callback must
        // copy what it keeps.
        if (!piece(std::string_view(buffer, encodeUtf8(buffer, lowerCodePoint(c)))))
            return false;
        i += std::size_t(len);
    }
    return true;
}

std::string foldCase(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    // The callback always answers true, so every character is appended.
    forEachFolded(text, [&](std::string_view piece) {
        out += piece;
        return true;
    });
    return out;
}

bool foldedEquals(std::string_view text, std::string_view folded, bool prefix)
{
    std::size_t at = 0;
    // Each folded piece is compared with `folded` at offset `at`. Without `prefix`, a mismatch
    // stops the walk. With `prefix`, a piece running past the end of `folded` is cut to the bytes
    // left, and the walk stops as soon as `folded` is used up.
    const bool whole = forEachFolded(text, [&](std::string_view piece) {
        if (prefix && at + piece.size() > folded.size())
            piece = piece.substr(0, folded.size() - at);
        // When `at` equals folded.size(), compare sees an empty tail, which differs from any
        // non-empty piece, so text longer than `folded` stops here.
        if (folded.compare(at, piece.size(), piece) != 0)
            return false;
        at += piece.size();
        return !(prefix && at == folded.size());
    });
    // Text "ABC" against "ab" with prefix stops after 'b' with at 2, so it is true; without prefix
    // 'c' mismatches, whole is false, so it is false; "A" against "ab" leaves at 1, so it is false
    // either way.
    return at == folded.size() && (prefix || whole);
}

std::string fileExtension(std::string_view path)
{
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    // A dot before the last slash belongs to a folder name, so "dir.d/file" has no extension;
    // "a/b.TXT" gives ".txt", and "name." gives ".".
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return {};
    return lowerCase(path.substr(dot));
}

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to)
{
    // An empty `from` would match at every position without advancing, so the text is returned
    // unchanged.
    if (from.empty())
        return std::string(text);
    std::string out;
    std::size_t pos = 0;
    // The search resumes after the match, not after the inserted text, so replacing "a" by "aa" in
    // "aa" gives "aaaa" and the loop ends.
    for (std::size_t hit; (hit = text.find(from, pos)) != std::string_view::npos;
         pos = hit + from.size()) {
        out.append(text.substr(pos, hit - pos));
        out.append(to);
    }
    out.append(text.substr(pos));
    return out;
}

std::vector<std::string> splitText(std::string_view text, char delimiter)
{
    std::vector<std::string> items;
    std::size_t pos = 0;
    // Every delimiter ends one item and the rest after the last becomes the final item, so "a,,b"
    // gives "a", "", "b".
    for (std::size_t hit; (hit = text.find(delimiter, pos)) != std::string_view::npos;
         pos = hit + 1)
        items.emplace_back(text.substr(pos, hit - pos));
    items.emplace_back(text.substr(pos));
    return items;
}

// ---- the system code page ---------------------------------------------------

namespace
{

// The characters of bytes 0x80 to 0x9F; the rest stand for themselves.
constexpr char16_t kWesternHigh[32]
    = { 0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
          0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
          0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178 };

// The other single-byte code pages of text objects: the characters of bytes
// 0x80 to 0xFF. A byte the code page leaves unassigned stands for the
// control character of the same number, as in the Western code page.
struct CodePageTable {
    // The Windows code page number that highCharacters() matches.
    int codePage;
    // The character of byte 0x80 + index.
    char16_t high[128];
};

// highCharacters() searches these rows in order, so a number listed twice would use its first row.
constexpr CodePageTable kCodePages[] = {
    { 1250,
        { 0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021, 0x0088, 0x2030, 0x0160,
            0x2039, 0x015A, 0x0164, 0x017D, 0x0179, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
            0x2013, 0x2014, 0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, 0x00A0,
            0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB,
            0x00AC, 0x00AD, 0x00AE, 0x017B, 0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6,
            0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, 0x0154, 0x00C1,
            0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A,
            0x00CD, 0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
            0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, 0x0155, 0x00E1, 0x00E2,
            0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, 0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED,
            0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7, 0x0159,
            0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9 } },
    { 1251,
        { 0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409,
            0x2039, 0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
            0x2013, 0x2014, 0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0,
            0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB,
            0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6,
            0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, 0x0410, 0x0411,
            0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C,
            0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
            0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432,
            0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D,
            0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, 0x0448,
            0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F } },
    { 1253,
        { 0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x0088, 0x2030, 0x008A,
            0x2039, 0x008C, 0x008D, 0x008E, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
            0x2013, 0x2014, 0x0098, 0x2122, 0x009A, 0x203A, 0x009C, 0x009D, 0x009E, 0x009F, 0x00A0,
            0x0385, 0x0386, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x00AA, 0x00AB,
            0x00AC, 0x00AD, 0x00AE, 0x2015, 0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x0384, 0x00B5, 0x00B6,
            0x00B7, 0x0388, 0x0389, 0x038A, 0x00BB, 0x038C, 0x00BD, 0x038E, 0x038F, 0x0390, 0x0391,
            0x0392, 0x0393, 0x0394, 0x0395, 0x0396, 0x0397, 0x0398, 0x0399, 0x039A, 0x039B, 0x039C,
            0x039D, 0x039E, 0x039F, 0x03A0, 0x03A1, 0x00D2, 0x03A3, 0x03A4, 0x03A5, 0x03A6, 0x03A7,
            0x03A8, 0x03A9, 0x03AA, 0x03AB, 0x03AC, 0x03AD, 0x03AE, 0x03AF, 0x03B0, 0x03B1, 0x03B2,
            0x03B3, 0x03B4, 0x03B5, 0x03B6, 0x03B7, 0x03B8, 0x03B9, 0x03BA, 0x03BB, 0x03BC, 0x03BD,
            0x03BE, 0x03BF, 0x03C0, 0x03C1, 0x03C2, 0x03C3, 0x03C4, 0x03C5, 0x03C6, 0x03C7, 0x03C8,
            0x03C9, 0x03CA, 0x03CB, 0x03CC, 0x03CD, 0x03CE, 0x00FF } },
    { 1254,
        { 0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
            0x2039, 0x0152, 0x008D, 0x008E, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
            0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x009E, 0x0178, 0x00A0,
            0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x00AA, 0x00AB,
            0x00AC, 0x00AD, 0x00AE, 0x00AF, 0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6,
            0x00B7, 0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF, 0x00C0, 0x00C1,
            0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7, 0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC,
            0x00CD, 0x00CE, 0x00CF, 0x011E, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7,
            0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x0130, 0x015E, 0x00DF, 0x00E0, 0x00E1, 0x00E2,
            0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7, 0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED,
            0x00EE, 0x00EF, 0x011F, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7, 0x00F8,
            0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x0131, 0x015F, 0x00FF } },
    { 1255,
        { 0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x008A,
            0x2039, 0x008C, 0x008D, 0x008E, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
            0x2013, 0x2014, 0x02DC, 0x2122, 0x009A, 0x203A, 0x009C, 0x009D, 0x009E, 0x009F, 0x00A0,
            0x00A1, 0x00A2, 0x00A3, 0x20AA, 0x00A5, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x00D7, 0x00AB,
            0x00AC, 0x00AD, 0x00AE, 0x00AF, 0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6,
            0x00B7, 0x00B8, 0x00B9, 0x00F7, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF, 0x05B0, 0x05B1,
            0x05B2, 0x05B3, 0x05B4, 0x05B5, 0x05B6, 0x05B7, 0x05B8, 0x05B9, 0x00CA, 0x05BB, 0x05BC,
            0x05BD, 0x05BE, 0x05BF, 0x05C0, 0x05C1, 0x05C2, 0x05C3, 0x05F0, 0x05F1, 0x05F2, 0x05F3,
            0x05F4, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF, 0x05D0, 0x05D1, 0x05D2,
            0x05D3, 0x05D4, 0x05D5, 0x05D6, 0x05D7, 0x05D8, 0x05D9, 0x05DA, 0x05DB, 0x05DC, 0x05DD,
            0x05DE, 0x05DF, 0x05E0, 0x05E1, 0x05E2, 0x05E3, 0x05E4, 0x05E5, 0x05E6, 0x05E7, 0x05E8,
            0x05E9, 0x05EA, 0x00FB, 0x00FC, 0x200E, 0x200F, 0x00FF } },
    { 1256,
        { 0x20AC, 0x067E, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0679,
            0x2039, 0x0152, 0x0686, 0x0698, 0x0688, 0x06AF, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
            0x2013, 0x2014, 0x06A9, 0x2122, 0x0691, 0x203A, 0x0153, 0x200C, 0x200D, 0x06BA, 0x00A0,
            0x060C, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x06BE, 0x00AB,
            0x00AC, 0x00AD, 0x00AE, 0x00AF, 0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6,
            0x00B7, 0x00B8, 0x00B9, 0x061B, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x061F, 0x06C1, 0x0621,
            0x0622, 0x0623, 0x0624, 0x0625, 0x0626, 0x0627, 0x0628, 0x0629, 0x062A, 0x062B, 0x062C,
            0x062D, 0x062E, 0x062F, 0x0630, 0x0631, 0x0632, 0x0633, 0x0634, 0x0635, 0x0636, 0x00D7,
            0x0637, 0x0638, 0x0639, 0x063A, 0x0640, 0x0641, 0x0642, 0x0643, 0x00E0, 0x0644, 0x00E2,
            0x0645, 0x0646, 0x0647, 0x0648, 0x00E7, 0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x0649, 0x064A,
            0x00EE, 0x00EF, 0x064B, 0x064C, 0x064D, 0x064E, 0x00F4, 0x064F, 0x0650, 0x00F7, 0x0651,
            0x00F9, 0x0652, 0x00FB, 0x00FC, 0x200E, 0x200F, 0x06D2 } },
    { 1257,
        { 0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021, 0x0088, 0x2030, 0x008A,
            0x2039, 0x008C, 0x00A8, 0x02C7, 0x00B8, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
            0x2013, 0x2014, 0x0098, 0x2122, 0x009A, 0x203A, 0x009C, 0x00AF, 0x02DB, 0x009F, 0x00A0,
            0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7, 0x00D8, 0x00A9, 0x0156, 0x00AB,
            0x00AC, 0x00AD, 0x00AE, 0x00C6, 0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6,
            0x00B7, 0x00F8, 0x00B9, 0x0157, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00E6, 0x0104, 0x012E,
            0x0100, 0x0106, 0x00C4, 0x00C5, 0x0118, 0x0112, 0x010C, 0x00C9, 0x0179, 0x0116, 0x0122,
            0x0136, 0x012A, 0x013B, 0x0160, 0x0143, 0x0145, 0x00D3, 0x014C, 0x00D5, 0x00D6, 0x00D7,
            0x0172, 0x0141, 0x015A, 0x016A, 0x00DC, 0x017B, 0x017D, 0x00DF, 0x0105, 0x012F, 0x0101,
            0x0107, 0x00E4, 0x00E5, 0x0119, 0x0113, 0x010D, 0x00E9, 0x017A, 0x0117, 0x0123, 0x0137,
            0x012B, 0x013C, 0x0161, 0x0144, 0x0146, 0x00F3, 0x014D, 0x00F5, 0x00F6, 0x00F7, 0x0173,
            0x0142, 0x015B, 0x016B, 0x00FC, 0x017C, 0x017E, 0x02D9 } },
};

// The characters of bytes 0x80 to 0xFF of `codePage`; the Western code
// page's for any code page not in the table.
constexpr CodePageTable westernTable()
{
    // Built at compile time: bytes 0x80 to 0x9F take kWesternHigh's characters, and bytes 0xA0 to
    // 0xFF stand for the code point of the same number, so byte 0xE9 gives U+00E9.
    CodePageTable t { SystemCodePage, {} };
    for (int b = 0x80; b < 0x100; ++b)
        t.high[b - 0x80] = b < 0xA0 ? kWesternHigh[b - 0x80] : char16_t(b);
    return t;
}

constexpr CodePageTable kWestern = westernTable();

const char16_t* highCharacters(int codePage)
{
    // Any number not listed, SystemCodePage among them since kCodePages has no 1252 row, falls
    // back to the Western table.
    for (const CodePageTable& t : kCodePages)
        if (t.codePage == codePage)
            return t.high;
    return kWestern.high;
}

} // namespace

std::string fromCodePage(std::string_view bytes, int codePage)
{
    const char16_t* high = highCharacters(codePage);
    std::string out;
    out.reserve(bytes.size());
    // ASCII bytes are copied; every other byte becomes the UTF-8 of its table character, at most
    // three bytes since char16_t values stay below 0x10000.
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80)
            out += ch;
        else
            appendUtf8(char32_t(high[b - 0x80]), out);
    }
    return out;
}

bool toCodePage(std::string_view text, int codePage, std::string& out, std::string* refused)
{
    const char16_t* high = highCharacters(codePage);
    // `out` is cleared first, so earlier content is lost even when the conversion fails; on
    // failure it keeps the bytes converted before the refused character.
    out.clear();
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            out += text[i++];
            continue;
        }
        char32_t cp = 0;
        const std::size_t len = decodeUtf8(text, i, cp);
        int byte = -1;
        // The table is reversed by a linear search of its 128 entries, and the first matching byte
        // wins; len 0 (invalid UTF-8) skips the search, so byte stays -1.
        for (int k = 0; len != 0 && byte < 0 && k < 128; ++k)
            if (high[k] == cp)
                byte = 0x80 + k;
        if (byte < 0) {
            // `refused` gets the whole rejected sequence, or just the one offending byte when it
            // is not valid UTF-8.
            if (refused)
                *refused = std::string(text.substr(i, len == 0 ? 1 : len));
            return false;
        }
        out += static_cast<char>(byte);
        i += len;
    }
    return true;
}

std::string fromSystemCodePage(std::string_view bytes)
{
    return fromCodePage(bytes, SystemCodePage);
}

bool toSystemCodePage(std::string_view text, std::string& out, std::string* refused)
{
    return toCodePage(text, SystemCodePage, out, refused);
}

int CharsetCodePage(int charset)
{
    // Only the low byte is used, so 0x1EE (494) maps like 238 to 1250.
    switch (charset & 0xFF) {
    case 238:
        return 1250; // Central European
    case 204:
        return 1251; // Russian
    case 161:
        return 1253; // Greek
    case 162:
        return 1254; // Turkish
    case 177:
        return 1255; // Hebrew
    case 178:
        return 1256; // Arabic
    case 186:
        return 1257; // Baltic
    default:
        return SystemCodePage; // Default, Western and the rest
    }
}

int hexDigitValue(char c)
{
    // Each range is tested on its own, so characters between '9' and 'A', or past 'f', give -1.
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

void appendHex(std::string& out, std::uint64_t value, int digits)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // The shift starts at the highest wanted digit and steps down by four: value 0x1234 with
    // digits 2 gives shifts 4 and 0, so "34". A shift of 64 or more (digits over 16) writes '0',
    // because shifting a 64-bit value that far is undefined. Digits of 0 or less append nothing.
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        out += kDigits[shift < 64 ? (value >> shift) & 0xF : 0];
}

std::string hexText(std::uint64_t value, int digits)
{
    std::string out;
    appendHex(out, value, digits);
    return out;
}

} // namespace omx
