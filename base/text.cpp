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
    return static_cast<unsigned char>(c) <= 0x20;
}

char asciiUpper(char c)
{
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
        for (const char* name : { "C.UTF-8", "C.utf8", "en_US.UTF-8" }) {
            if (locale_t l = newlocale(LC_CTYPE_MASK, name, locale_t(nullptr))) {
                g_utf8Locale = l;
                return;
            }
        }
    }
    ~Utf8LocaleOwner()
    {
        const locale_t l = g_utf8Locale;
        g_utf8Locale = locale_t(nullptr);
        if (l)
            freelocale(l);
    }
    Utf8LocaleOwner(const Utf8LocaleOwner&) = delete;
    Utf8LocaleOwner& operator=(const Utf8LocaleOwner&) = delete;
};

locale_t utf8Locale()
{
    static const Utf8LocaleOwner owner;
    return g_utf8Locale;
}

// Decodes one UTF-8 sequence at `i`; returns its length, 0 when invalid.
std::size_t decodeUtf8(std::string_view s, std::size_t i, char32_t& cp)
{
    const auto b0 = static_cast<unsigned char>(s[i]);
    std::size_t len = b0 < 0x80 ? 1
        : (b0 >> 5) == 0x6      ? 2
        : (b0 >> 4) == 0xE      ? 3
        : (b0 >> 3) == 0x1E     ? 4
                                : 0;
    if (len == 0 || i + len > s.size())
        return 0;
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
        if (len <= 1 || !loc) {
            out += ascii(text[i]);
            ++i;
            continue;
        }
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
    return std::string(text.substr(b));
}

std::string trimRight(std::string_view text)
{
    std::size_t e = text.size();
    while (e > 0 && isBlank(text[e - 1]))
        --e;
    return std::string(text.substr(0, e));
}

std::string_view trimView(std::string_view text)
{
    std::size_t b = 0, e = text.size();
    while (b < e && isBlank(text[b]))
        ++b;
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
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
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
    return sameText(a, b) || ansiUpperCase(a) == ansiUpperCase(b);
}

bool startsWithText(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && sameText(text.substr(0, prefix.size()), prefix);
}

bool endsWithText(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size()
        && sameText(text.substr(text.size() - suffix.size()), suffix);
}

bool containsText(std::string_view text, std::string_view part)
{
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
    for (const Range& r : ranges)
        if (c >= r.first && c <= r.last)
            return char32_t(int(c) + r.delta);
    if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149
        && c != 0x178 && c != 0x17F) {
        // Latin Extended-A pairs: even capitals before 0x138, odd ones after.
        const bool capital = (c < 0x138) ? (c % 2 == 0) : (c % 2 == 1);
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
        const int len = (b >= 0xF0) ? 4 : (b >= 0xE0) ? 3 : (b >= 0xC0) ? 2 : 1;
        if (len == 1 || i + std::size_t(len) > s.size()) {
            buffer[0] = char(b); // stray byte: kept as it is
            if (!piece(std::string_view(buffer, 1)))
                return false;
            ++i;
            continue;
        }
        char32_t c = b & (0xFF >> (len + 1));
        for (int k = 1; k < len; ++k)
            c = (c << 6) | (static_cast<std::uint8_t>(s[i + std::size_t(k)]) & 0x3F);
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
    forEachFolded(text, [&](std::string_view piece) {
        out += piece;
        return true;
    });
    return out;
}

bool foldedEquals(std::string_view text, std::string_view folded, bool prefix)
{
    std::size_t at = 0;
    const bool whole = forEachFolded(text, [&](std::string_view piece) {
        if (prefix && at + piece.size() > folded.size())
            piece = piece.substr(0, folded.size() - at);
        if (folded.compare(at, piece.size(), piece) != 0)
            return false;
        at += piece.size();
        return !(prefix && at == folded.size());
    });
    return at == folded.size() && (prefix || whole);
}

std::string fileExtension(std::string_view path)
{
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return {};
    return lowerCase(path.substr(dot));
}

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to)
{
    if (from.empty())
        return std::string(text);
    std::string out;
    std::size_t pos = 0;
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

} // namespace

std::string fromSystemCodePage(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80)
            out += ch;
        else
            appendUtf8(b < 0xA0 ? char32_t(kWesternHigh[b - 0x80]) : char32_t(b), out);
    }
    return out;
}

bool toSystemCodePage(std::string_view text, std::string& out, std::string* refused)
{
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
        if (len != 0 && cp >= 0xA0 && cp <= 0xFF)
            byte = int(cp);
        for (int k = 0; len != 0 && byte < 0 && k < 32; ++k)
            if (kWesternHigh[k] == cp)
                byte = 0x80 + k;
        if (byte < 0) {
            if (refused)
                *refused = std::string(text.substr(i, len == 0 ? 1 : len));
            return false;
        }
        out += static_cast<char>(byte);
        i += len;
    }
    return true;
}

int hexDigitValue(char c)
{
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
