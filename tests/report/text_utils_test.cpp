/*
 * Tests the report text helpers: telling connection strings from file paths, building a connection
 * string from a file's extension or header, picking tokens, hex formatting, creating private
 * temporary files, fitting a size into a box, the UI label table and the date words. The
 * filesystem tests remove the files they create. The TMPDIR test puts the environment back as it
 * found it. Each test sets up what it needs and depends on no other.
 */
#include "report/text_utils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sys/stat.h>

using namespace omx::report;

namespace omx
{
namespace
{

TEST(IsConnectionString, RecognisesKeysInAnyCaseButNotPaths)
{
    EXPECT_TRUE(IsConnectionString("data source=/tmp/a.sqlite"));
    EXPECT_TRUE(IsConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=a.mdb;"));
    EXPECT_TRUE(IsConnectionString("dsn=Sales;uid=me"));
    EXPECT_TRUE(IsConnectionString("Catalog=x"));
    // Blanks around "=" and a tab before it still count as a key; the last three inputs hold no
    // key=value pair and are not taken.
    EXPECT_TRUE(IsConnectionString("DRIVER = {MariaDB Unicode}; PWD = secret"));
    EXPECT_TRUE(IsConnectionString("file name\t= /d/a.udl"));
    EXPECT_FALSE(IsConnectionString("/home/me/data/sales.mdb"));
    EXPECT_FALSE(IsConnectionString("chinook.sqlite"));
    EXPECT_FALSE(IsConnectionString(""));
}

TEST(ConnectionStringForFile, BuildsTheRuleOfEachExtension)
{
    struct Case {
        const char* file;
        const char* expected;
    };
    // Extensions match in any case (A.MDB, a.Mdb). For dbf, csv and Paradox .db the Data Source is
    // the folder with its trailing slash, not the file. An unknown extension, a path with no
    // extension and an empty path all give "".
    const Case cases[] = {
        { "/d/a.mdb", "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/d/a.mdb;" },
        { "/d/A.MDB", "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/d/A.MDB;" },
        { "/d/a.Mdb", "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/d/a.Mdb;" },
        { "/d/a.accdb", "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=/d/a.accdb;" },
        { "/d/a.udl", "FILE NAME=/d/a.udl" },
        { "/d/a.dsn", "FILE NAME=/d/a.dsn" },
        { "/d/a.dbf",
            "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/d/;Extended Properties=dBase IV;"
            "Persist Security Info=False;" },
        { "/d/a.xls",
            "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/d/a.xls;"
            "Extended Properties=\"Excel 8.0;HDR=Yes;\";" },
        { "/d/a.csv",
            "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/d/;"
            "Extended Properties=\"text;HDR=Yes;FMT=Delimited;\";" },
        { "/d/a.sqlite", "Data Source=/d/a.sqlite;" },
        { "/d/a.SQLITE3", "Data Source=/d/a.SQLITE3;" },
        { "/d/a.db3", "Data Source=/d/a.db3;" },
        // A ".db" file that is not SQLite (here: missing) keeps the Paradox rule.
        { "/nowhere/a.db",
            "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/nowhere/;"
            "Extended Properties=Paradox 5.x;" },
        { "/d/a.xlsx", "" },
        { "/d.mdb/noext", "" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConnectionStringForFile(c.file), c.expected) << c.file;
}

TEST(ConnectionStringForFile, DbFileWithSqliteHeaderOpensAsSqlite)
{
    // The file starts with the 16 bytes "SQLite format 3" plus its terminating zero, then 100 zero
    // bytes, so this ".db" is told apart from the Paradox case above by its content.
    const std::string path = std::filesystem::temp_directory_path() / "omx_text_utils_hdr.db";
    {
        std::ofstream out(path, std::ios::binary);
        out.write("SQLite format 3\0", 16);
        out << std::string(100, '\0');
    }
    EXPECT_EQ(ConnectionStringForFile(path), "Data Source=" + path + ";");
    std::filesystem::remove(path);
}

TEST(ConnectionStringForFile, PathThatWouldEndThePairIsBraced)
{
    // Written bare, the ";Provider=" inside the path would start a pair of its own, so the whole
    // value is wrapped in braces.
    const std::string s = ConnectionStringForFile("/d/x;Provider=evil.sqlite");
    EXPECT_EQ(s, "Data Source={/d/x;Provider=evil.sqlite};");
}

TEST(PickToken, SplitsAtBlanksCommasSemicolonsWithQuotes)
{
    // Tokens count from 1: "a", then the quoted "b c" with its blank kept, then "d". Index 0 and
    // indexes past the end give the default. An empty quoted token also gives the default but
    // still takes position 1, so "b" is token 2.
    const std::string text = "a, \"b c\";d";
    EXPECT_EQ(PickToken(text, 1, "x"), "a");
    EXPECT_EQ(PickToken(text, 2, "x"), "b c");
    EXPECT_EQ(PickToken(text, 3, "x"), "d");
    EXPECT_EQ(PickToken(text, 4, "x"), "x");
    EXPECT_EQ(PickToken(text, 5, "x"), "x");
    EXPECT_EQ(PickToken(text, 0, "x"), "x");
    EXPECT_EQ(PickToken("\"\" b", 1, "dflt"), "dflt");
    EXPECT_EQ(PickToken("\"\" b", 2, "dflt"), "b");
}

TEST(Hex, UpperCaseDigitsHighWordFirst)
{
    // Digits are upper case and zero-padded to four places for a word (0x000A gives "000A") and
    // eight for a long word.
    EXPECT_EQ(HexWord(0xBEEF), "BEEF");
    EXPECT_EQ(HexWord(0x000A), "000A");
    EXPECT_EQ(HexLongWord(0x12AB34CD), "12AB34CD");
}

TEST(CreateUniqueTempFile, CreatesDistinctPrivateEmptyFiles)
{
    std::set<std::string> names;
    for (int i = 0; i < 3; ++i) {
        std::string name;
        ASSERT_TRUE(CreateUniqueTempFile("png", name));
        EXPECT_TRUE(names.insert(name).second);
        const std::filesystem::path p(name);
        EXPECT_EQ(p.extension(), ".png");
        // The stem is exactly eight upper-case hex digits. Each file must be new to the set, empty
        // and have mode 0600, readable and writable by its owner only.
        EXPECT_EQ(p.stem().string().size(), 8u);
        EXPECT_EQ(p.stem().string().find_first_not_of("0123456789ABCDEF"), std::string::npos);
        EXPECT_EQ(std::filesystem::file_size(p), 0u);
        struct stat st {
        };
        ASSERT_EQ(::stat(name.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    for (const auto& n : names)
        std::filesystem::remove(n);
}

TEST(CreateUniqueTempFile, GivesUpAtOnceWhenTheFolderCannotBeWritten)
{
    const char* old = std::getenv("TMPDIR");
    const std::string saved = old ? old : "";
    ::setenv("TMPDIR", "/proc/no-such-folder", 1);
    std::string name;
    EXPECT_FALSE(CreateUniqueTempFile("tmp", name));
    if (old)
        ::setenv("TMPDIR", saved.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
}

TEST(FitSizeInBox, ShrinksKeepingTheRatioAndNeverEnlarges)
{
    struct Case {
        int maxW, maxH, w, h, expectW, expectH;
    };
    // 400x200 in a 100x100 box scales by a quarter to 100x50, and 50x40 already fits and is kept.
    // 1000x1 gives 10x0 as the height rounds down. 1x1000 comes back unchanged, because shrinking
    // it would make it less than one pixel wide.
    const Case cases[] = {
        { 100, 100, 400, 200, 100, 50 }, { 100, 100, 50, 40, 50, 40 },
        { 100, 100, 200, 400, 50, 100 }, { 100, 100, 100, 100, 100, 100 },
        { 10, 10, 1000, 1, 10, 0 }, { 10, 10, 1, 1000, 1, 1000 }, // never below 1 wide
    };
    for (const auto& c : cases) {
        int w = c.w, h = c.h;
        FitSizeInBox(c.maxW, c.maxH, w, h);
        EXPECT_EQ(w, c.expectW) << c.w << "x" << c.h;
        EXPECT_EQ(h, c.expectH) << c.w << "x" << c.h;
    }
}

TEST(ReportUiLabels, DefaultsKeysAndReset)
{
    // Resetting first keeps an earlier test's edits out. Index 18 gives an empty key. Overwriting
    // slot 16 and resetting again shows the reset brings the defaults back.
    ResetReportUiLabels();
    EXPECT_EQ(ReportUiLabels()[0], "Report Preview");
    EXPECT_EQ(ReportUiLabels()[16], "Page %p of %t");
    EXPECT_EQ(ReportUiLabels()[17], "Printing Report");
    EXPECT_EQ(ReportUiLabelKey(0), "Title");
    EXPECT_EQ(ReportUiLabelKey(16), "PageXOfY");
    EXPECT_EQ(ReportUiLabelKey(18), "");
    ReportUiLabels()[16] = "Seite %p von %t";
    ResetReportUiLabels();
    EXPECT_EQ(ReportUiLabels()[16], "Page %p of %t");
}

// The date words a report asks for as values, whatever their case, and
// nothing for any other name (it goes on to the host's variables).
TEST(ReportDateWords, EachWordHasItsPatternAndOtherNamesNone)
{
    // Names match in any case ("time24", "TIME"). "Years" shows that only whole words match, and
    // any other name gives nullptr.
    EXPECT_STREQ(ReportDateWordPattern("DateShort"), "ddddd");
    EXPECT_STREQ(ReportDateWordPattern("time24"), "h:nn:ss");
    EXPECT_STREQ(ReportDateWordPattern("TIME"), "h:nn:ss ampm");
    EXPECT_STREQ(ReportDateWordPattern("MonthNum"), "m");
    EXPECT_STREQ(ReportDateWordPattern("Year"), "yyyy");
    EXPECT_EQ(ReportDateWordPattern("Years"), nullptr);
    EXPECT_EQ(ReportDateWordPattern(""), nullptr);
    EXPECT_EQ(ReportDateWordPattern("PreparedFor"), nullptr);
}

} // namespace
} // namespace omx
