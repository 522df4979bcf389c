#include "base/text.h"

#include <gtest/gtest.h>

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
    EXPECT_EQ(splitText("", ';'), std::vector<std::string> { "" });
    EXPECT_EQ(splitText("a;;b;", ';'), (std::vector<std::string> { "a", "", "b", "" }));
    EXPECT_TRUE(startsWithText("Microsoft.Jet.OLEDB.4.0", "MICROSOFT.JET"));
    EXPECT_FALSE(startsWithText("MS", "MSDASQL"));
}

} // namespace
} // namespace omx
