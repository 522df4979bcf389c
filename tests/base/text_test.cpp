#include "base/text.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace omx
{
namespace
{

TEST(Text, TrimRemovesControlsAndSpacesOnly)
{
    EXPECT_EQ(trim(" \t a b \r\n"), "a b");
    EXPECT_EQ(trimLeft("  a "), "a ");
    EXPECT_EQ(trimRight("  a "), "  a");
    EXPECT_EQ(trim("   "), "");
    EXPECT_EQ(trim("\xC2\xA0x"), "\xC2\xA0x"); // a no-break space is no blank
}

TEST(Text, AsciiCaseLeavesOtherLettersAlone)
{
    EXPECT_EQ(upperCase("abc-é"), "ABC-é");
    EXPECT_TRUE(sameText("Color", "COLOR"));
    EXPECT_FALSE(sameText("é", "É"));
    EXPECT_FALSE(sameText("ab", "abc"));
}

TEST(Text, UnicodeCaseComparesAccentedLetters)
{
    EXPECT_EQ(ansiUpperCase("é ж"), "É Ж");
    EXPECT_TRUE(ansiSameText("Ja", "JA"));
    EXPECT_TRUE(ansiSameText("Évalué", "éVALUÉ"));
    EXPECT_FALSE(ansiSameText("Oui", "Ouï"));
    // Invalid UTF-8 is kept byte for byte.
    EXPECT_EQ(ansiUpperCase("a\xFF"), "A\xFF");
}

TEST(Text, ReplaceAndSplit)
{
    EXPECT_EQ(replaceAll("a|b||c", "|", "\r\n"), "a\r\nb\r\n\r\nc");
    EXPECT_EQ(replaceAll("aaa", "aa", "a"), "aa"); // no rescanning
    EXPECT_EQ(replaceAll("abc", "", "x"), "abc");
    EXPECT_EQ(replaceAll("aaa", "aa", "b"), "ba");
    EXPECT_EQ(replaceAll("", "a", "b"), "");
    EXPECT_EQ(replaceAll("abc", "x", "y"), "abc");
    EXPECT_EQ(replaceAll("aA", "a", "aa"), "aaA");
    EXPECT_EQ(splitText("", ';'), std::vector<std::string> { "" });
    EXPECT_EQ(splitText("a;;b;", ';'), (std::vector<std::string> { "a", "", "b", "" }));
    EXPECT_TRUE(startsWithText("Microsoft.Jet.OLEDB.4.0", "MICROSOFT.JET"));
    EXPECT_FALSE(startsWithText("MS", "MSDASQL"));
}

TEST(Text, HexDigitValueTakesBothCasesAndRefusesTheRest)
{
    EXPECT_EQ(hexDigitValue('0'), 0);
    EXPECT_EQ(hexDigitValue('9'), 9);
    EXPECT_EQ(hexDigitValue('A'), 10);
    EXPECT_EQ(hexDigitValue('f'), 15);
    for (char c : { 'G', 'g', '/', ':', '@', '`', ' ', '\0', '\xC3' })
        EXPECT_EQ(hexDigitValue(c), -1) << int(c);
}

TEST(Text, HexWritesFixedUpperCaseDigitsThatReadBack)
{
    EXPECT_EQ(hexText(0x2A, 4), "002A");
    EXPECT_EQ(hexText(0xBEEF, 4), "BEEF");
    EXPECT_EQ(hexText(0x12AB34CD, 4), "34CD"); // the last digits only
    EXPECT_EQ(hexText(0xFFFFFFFFFFFFFFFFull, 17), "0FFFFFFFFFFFFFFFF");
    EXPECT_EQ(hexText(7, 0), "");
    std::string out = "%";
    appendHex(out, 0xC3, 2);
    EXPECT_EQ(out, "%C3");
    for (unsigned v = 0; v < 256; ++v) {
        const std::string two = hexText(v, 2);
        EXPECT_EQ(hexDigitValue(two[0]) * 16 + hexDigitValue(two[1]), int(v)) << two;
    }
}

TEST(Text, AsciiCaseAffixesAndExtensions)
{
    EXPECT_TRUE(endsWithText("shop.SQLITE3", ".sqlite3"));
    EXPECT_FALSE(endsWithText("db", "a.db"));
    EXPECT_TRUE(containsText("Driver={SQLite3 ODBC}", "sqlite"));
    EXPECT_FALSE(containsText("Driver=x", "sqlite"));
    EXPECT_EQ(fileExtension("/tmp/Shop.DB"), ".db");
    EXPECT_EQ(fileExtension("/tmp/a.b/name"), ""); // the dot is in a folder name
    EXPECT_EQ(fileExtension("name"), "");
    EXPECT_EQ(trimView(" \x01x y\t"), "x y");
}

TEST(Text, FoldedEqualsAnswersWhatComparingTheFoldedCopyWould)
{
    // Capitals of each folded range (Latin-1, Greek, Cyrillic, Latin
    // Extended-A), one folding leaves alone, stray and cut-off UTF-8 bytes.
    const std::vector<std::string> texts = {
        "",
        "Anna",
        "anna",
        "ANNA-Lena",
        "Ärger Über",
        "ärger über",
        "Σοφία",
        "ЁЖ",
        "ĀĹ",
        "İstanbul",
        "x\xFFy",
        "cut \xC3",
        "€ 5",
    };
    for (const std::string& s : texts) {
        const std::string folded = foldCase(s);
        for (const std::string& other : texts) {
            const std::string want = foldCase(other);
            EXPECT_EQ(foldedEquals(s, want), folded == want) << s << " / " << other;
            EXPECT_EQ(foldedEquals(s, want, true), folded.compare(0, want.size(), want) == 0)
                << s << " / " << other;
        }
        // Every byte prefix, also those that end inside a character.
        for (std::size_t n = 0; n <= folded.size(); ++n) {
            EXPECT_TRUE(foldedEquals(s, folded.substr(0, n), true)) << s << " " << n;
            EXPECT_EQ(foldedEquals(s, folded.substr(0, n)), n == folded.size()) << s << " " << n;
        }
        EXPECT_FALSE(foldedEquals(s, folded + "z", true)) << s;
    }
    EXPECT_TRUE(foldedEquals("ÄRGER", "ärger"));
    EXPECT_TRUE(foldedEquals("ЁЖ", "ёж"));
    EXPECT_FALSE(foldedEquals("ärger", "Ärger"));
}

} // namespace
} // namespace omx

namespace omx
{
namespace
{

TEST(Text, SystemCodePageRoundTripsEveryByte)
{
    std::string all;
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    const std::string utf8 = fromSystemCodePage(all);
    EXPECT_EQ(fromSystemCodePage("\x80\xE9\x9F\x81"), "€éŸ\u0081");
    std::string back;
    ASSERT_TRUE(toSystemCodePage(utf8, back));
    EXPECT_EQ(back, all);

    struct Case {
        const char* text;
        const char* refused;
    };
    for (const Case& c : { Case { "snow ☃ man", "☃" }, Case { "Ŵ", "Ŵ" }, Case { "a\xE9z", "\xE9" },
             Case { "emoji 😀", "😀" } }) {
        std::string refused;
        EXPECT_FALSE(toSystemCodePage(c.text, back, &refused)) << c.text;
        EXPECT_EQ(refused, c.refused) << c.text;
    }
}

// Every high byte of each code page of text objects against glibc's iconv
// (tests/base/fixtures/windows_code_pages.txt, written by the command at
// its top): decoded to the reference's character and encoded back to the
// byte. A byte the reference leaves unassigned stands for the control
// character of its own number and reads back as the same byte, so that a
// file's bytes survive.
TEST(Text, CodePagesMatchTheReferenceBothWays)
{
    std::ifstream file(OMBREXA_SOURCE_DIR "/tests/base/fixtures/windows_code_pages.txt");
    ASSERT_TRUE(file) << "reference table";
    std::map<int, int> rows;
    for (std::string line; std::getline(file, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream in(line);
        int codePage = 0;
        std::string byteText, charText;
        ASSERT_TRUE(in >> codePage >> byteText >> charText) << line;
        const int byte = std::stoi(byteText, nullptr, 16);
        const auto character
            = charText == "-" ? char32_t(byte) : char32_t(std::stoul(charText, nullptr, 16));
        ++rows[codePage];
        char expected[4];
        const std::string utf8(expected, encodeUtf8(expected, character));
        const std::string single(1, static_cast<char>(byte));
        EXPECT_EQ(fromCodePage(single, codePage), utf8) << codePage << " byte " << byteText;
        std::string back;
        EXPECT_TRUE(toCodePage(utf8, codePage, back)) << codePage << " byte " << byteText;
        EXPECT_EQ(back, single) << codePage << " byte " << byteText;
    }
    EXPECT_EQ(rows,
        (std::map<int, int> { { 1250, 128 }, { 1251, 128 }, { 1252, 128 }, { 1253, 128 },
            { 1254, 128 }, { 1255, 128 }, { 1256, 128 }, { 1257, 128 } }));
    // The character sets of text objects reach these code pages.
    EXPECT_EQ(CharsetCodePage(204), 1251);
    std::string bytes;
    ASSERT_TRUE(toCodePage("Ёлка ёж", 1251, bytes));
    EXPECT_EQ(bytes, "\xA8\xEB\xEA\xE0 \xB8\xE6");
}

} // namespace
} // namespace omx
