/*
 * Tests the CSV layer without a database: AppendCsvValue quotes one value for a delimiter,
 * CsvWriter writes or appends CRLF-ended lines to a file, and CsvReader splits text or a file into
 * records. A reader is opened with openText or openFile, then read with next(values), next(views,
 * count) or nextEach(callback) until it answers false; recordLine names the line the last record
 * began on. An unclosed quote makes next throw CsvFormatError. The round trip writes with forced
 * quotes and reads back with the same delimiter, checking every record in order.
 */
#include "plugin/core/database/table_csv.h"

#include "base/temp_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

using namespace omx::plugin;

namespace omx
{
namespace
{

using Rows = std::vector<std::vector<std::string>>;

// Collects every record of text read with the given delimiter; next answers false once the input
// is used up.
Rows readAll(const std::string& text, const std::string& delimiter = ",")
{
    CsvReader reader(delimiter);
    reader.openText(text);
    Rows rows;
    std::vector<std::string> values;
    while (reader.next(values))
        rows.push_back(values);
    return rows;
}

std::string slurp(const std::filesystem::path& path)
{
    // Binary mode keeps CR and LF bytes as written, so line endings can be compared exactly.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(CsvWriterTest, QuotesOnlyWhatNeedsIt)
{
    struct Case {
        std::string value, delimiter;
        bool force;
        std::string expected;
    };
    // A value is quoted when it holds the delimiter, a double quote, CR or LF, or when force is
    // set, and its quotes are doubled; a single '|' is not the "||" delimiter, and an empty
    // delimiter never causes quoting by itself.
    const Case cases[] = {
        { "plain", ",", false, "plain" },
        { "a,b", ",", false, "\"a,b\"" },
        { "say \"hi\"", ",", false, "\"say \"\"hi\"\"\"" },
        { "two\r\nlines", ",", false, "\"two\r\nlines\"" },
        { "lone\rcr", ",", false, "\"lone\rcr\"" },
        { "lone\nlf", ";", false, "\"lone\nlf\"" },
        { "a,b", ";", false, "a,b" },
        { "a||b", "||", false, "\"a||b\"" },
        { "a|b", "||", false, "a|b" },
        { "", ",", true, "\"\"" },
        { "x", ",", true, "\"x\"" },
        { "a,b", "", false, "a,b" },
    };
    for (const auto& c : cases) {
        std::string out;
        // The quoted or bare value is appended to what out already holds.
        AppendCsvValue(out, c.value, c.delimiter, c.force);
        EXPECT_EQ(out, c.expected) << c.value;
    }
}

TEST(CsvReaderTest, SplitsRecordsAndValues)
{
    struct Case {
        const char* name;
        std::string text, delimiter;
        Rows expected;
    };
    // Records end at CRLF or LF, while a lone CR stays in the value; blank or whitespace-only
    // lines are skipped, unquoted values are trimmed, and an empty delimiter makes the whole
    // record one value.
    const Case cases[] = {
        { "crlf records", "a,b\r\nc,d\r\n", ",", { { "a", "b" }, { "c", "d" } } },
        { "lf records and no final break", "a,b\nc,d", ",", { { "a", "b" }, { "c", "d" } } },
        { "quoted value over lines", "1,\"two\r\nlines\",3\r\n4,5,6\r\n", ",",
            { { "1", "two\r\nlines", "3" }, { "4", "5", "6" } } },
        { "lf inside quotes kept", "\"a\nb\",c\n", ",", { { "a\nb", "c" } } },
        { "lone cr is part of the line", "a\rb,c\r\n", ",", { { "a\rb", "c" } } },
        { "blank lines skipped", "\r\n  \r\na\r\n\t\r\n", ",", { { "a" } } },
        { "values trimmed, quotes protect blanks", "  a , \" b \" ,c\r\n", ",",
            { { "a", " b ", "c" } } },
        { "doubled quotes", "\"say \"\"hi\"\"\",x\r\n", ",", { { "say \"hi\"", "x" } } },
        { "two quotes are empty", "\"\",x\r\n", ",", { { "", "x" } } },
        { "text after closing quote dropped", "\"ab\"cd,x\r\n", ",", { { "ab", "x" } } },
        { "delimiter inside quotes", "\"a,b\",c\r\n", ",", { { "a,b", "c" } } },
        { "empty values", ",,\r\n", ",", { { "", "", "" } } },
        { "long delimiter", "a||b||\"c||d\"\r\n", "||", { { "a", "b", "c||d" } } },
        { "partial long delimiter is data", "a|b||c\r\n", "||", { { "a|b", "c" } } },
        { "empty delimiter keeps the record whole", "a,b\r\n", "", { { "a,b" } } },
        { "utf-8 untouched", "\xC3\xA9t\xC3\xA9,\xE2\x82\xAC\r\n", ",",
            { { "\xC3\xA9t\xC3\xA9", "\xE2\x82\xAC" } } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(readAll(c.text, c.delimiter), c.expected) << c.name;
}

// A quote still open at the end of the file is refused with the line its
// record began on, whether or not the last line ends with a line break;
// the records before it are read.
TEST(CsvReaderTest, AQuoteOpenAtTheEndIsRefusedByItsLine)
{
    for (const std::string ending : { "", "\r\n", "\r\nmore,1\r\n" }) {
        CsvReader reader(",");
        reader.openText("id,name\r\n910,A\r\n911,\"B" + ending);
        std::vector<std::string> v;
        ASSERT_TRUE(reader.next(v));
        ASSERT_TRUE(reader.next(v));
        EXPECT_EQ(v, (std::vector<std::string> { "910", "A" }));
        try {
            reader.next(v);
            ADD_FAILURE() << "read past an open quote" << ending;
        } catch (const CsvFormatError& e) {
            EXPECT_STREQ(
                e.what(), "A value's double quote is not closed before the end of the file.");
            EXPECT_EQ(reader.recordLine(), 3u);
        }
    }
}

TEST(CsvReaderTest, TellsTheLineARecordBeganOn)
{
    CsvReader reader(",");
    reader.openText("a\r\n\r\n\"b\r\nc\"\r\nd\r\n");
    std::vector<std::string> v;
    std::vector<std::size_t> lines;
    while (reader.next(v))
        lines.push_back(reader.recordLine());
    EXPECT_EQ(lines, (std::vector<std::size_t> { 1, 3, 5 }));
}

// A record read as far as the values wanted, or one value at a time: the
// values are those of the whole record, and the next record follows.
TEST(CsvReaderTest, ReadsTheValuesWantedOrOneAtATime)
{
    CsvReader reader(",");
    reader.openText("a,\"b,c\",d,e\r\n\r\nf,g\r\n,,,\r\nh\r\n");
    std::vector<std::string_view> v;
    // Only the first two values are returned but the whole record is used up; the quoted "b,c"
    // stays one value.
    ASSERT_TRUE(reader.next(v, 2));
    EXPECT_EQ(v, (std::vector<std::string_view> { "a", "b,c" }));
    ASSERT_TRUE(reader.next(v, 0));
    EXPECT_TRUE(v.empty());
    EXPECT_EQ(reader.recordLine(), 3u);
    std::vector<std::string> each;
    // Returning false after the third value stops the collection; the fourth empty value of ",,,"
    // is never passed, yet the record is used up, so the next call reads "h".
    ASSERT_TRUE(reader.nextEach([&](std::string_view value) {
        each.emplace_back(value);
        return each.size() < 3;
    }));
    EXPECT_EQ(each, (std::vector<std::string> { "", "", "" }));
    // Asking for more values than the record has returns only those it has.
    ASSERT_TRUE(reader.next(v, 5));
    EXPECT_EQ(v, (std::vector<std::string_view> { "h" }));
    EXPECT_FALSE(reader.nextEach([](std::string_view) { return true; }));
}

TEST(CsvReaderTest, MissingFileGivesTheFileLayersMessage)
{
    CsvReader reader(",");
    try {
        reader.openFile("/nonexistent/x.csv");
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        // The message quotes the path and adds the system's error text.
        EXPECT_EQ(std::string(e.what()),
            "Cannot open file \"/nonexistent/x.csv\". No such file or directory");
    }
}

// Values with quotes, delimiters and line breaks written by the writer come
// back unchanged, also when records straddle the reader's block boundaries
// (the file spans several blocks) and when one value is longer than a block.
TEST(CsvRoundTripTest, RandomValuesThroughAFile)
{
    auto dir = TempDir::create("csvtest");
    const auto path = (dir.path() / "rt.csv").string();
    // The fixed seed makes the data the same on each run; the alphabet holds both delimiters'
    // characters, quotes, CR, LF, blanks and a two-byte UTF-8 character.
    std::mt19937 rng(42);
    const std::string alphabet = "ab ,;\"\r\nxyz\xC3\xA9|";
    Rows rows;
    for (int r = 0; r < 20000; ++r) {
        std::vector<std::string> row;
        for (int c = 0; c < 5; ++c) {
            std::string v;
            const int len = static_cast<int>(rng() % 12);
            for (int i = 0; i < len; ++i)
                v.push_back(alphabet[rng() % alphabet.size()]);
            row.push_back(v);
        }
        rows.push_back(row);
    }
    std::string huge;
    // The long value repeats quote, 'a', comma, CR and LF, so it is full of quotes to double and
    // breaks to keep inside quotes.
    for (int i = 0; i < 400000; ++i)
        huge += "\"a,\r\n"[i % 5];
    rows[7000][2] = huge;
    for (const std::string delimiter : { ",", "||" }) {
        CsvWriter writer;
        // Opening without append truncates the file, so the "||" pass never reads what the ","
        // pass wrote.
        writer.open(path, false);
        for (const auto& row : rows) {
            std::string line;
            for (std::size_t i = 0; i < row.size(); ++i) {
                if (i)
                    line += delimiter;
                // Forcing quotes keeps empty values and leading or trailing blanks, which the
                // reader trims from unquoted values, e.g. " a" would come back as "a".
                AppendCsvValue(line, row[i], delimiter, true);
            }
            writer.writeLine(line);
        }
        writer.close();
        CsvReader reader(delimiter);
        reader.openFile(path);
        std::vector<std::string> values;
        std::size_t n = 0;
        while (reader.next(values)) {
            // ASSERT stops at the first wrong record rather than reporting thousands after it.
            ASSERT_LT(n, rows.size());
            ASSERT_EQ(values, rows[n]) << "record " << n << " delimiter " << delimiter;
            ++n;
        }
        EXPECT_EQ(n, rows.size());
    }
}

TEST(CsvWriterTest, AppendAddsALineBreakOnlyWhenMissing)
{
    auto dir = TempDir::create("csvtest");
    struct Case {
        std::string before, expected;
    };
    // A file ending in CR or LF counts as ending a line, so no break is added before "c"; without
    // one, CRLF is added; an empty file gets none; each written line ends in CRLF.
    const Case cases[] = {
        { "a,b", "a,b\r\nc\r\n" },
        { "a,b\r\n", "a,b\r\nc\r\n" },
        { "a,b\n", "a,b\nc\r\n" },
        { "a,b\r", "a,b\rc\r\n" },
        { "", "c\r\n" },
    };
    int i = 0;
    for (const auto& c : cases) {
        const auto path = dir.path() / ("f" + std::to_string(i++) + ".csv");
        std::ofstream(path, std::ios::binary) << c.before;
        CsvWriter w;
        w.open(path.string(), true);
        w.writeLine("c");
        w.close();
        EXPECT_EQ(slurp(path), c.expected) << c.before;
    }
    // Appending to a file that does not exist creates it.
    const auto fresh = dir.path() / "new.csv";
    CsvWriter w;
    w.open(fresh.string(), true);
    w.writeLine("x");
    w.close();
    EXPECT_EQ(slurp(fresh), "x\r\n");
}

TEST(CsvReaderTest, ReadsARealFileWithQuotedFields)
{
    CsvReader reader(",");
    // A header row and then 249 records of 6 values each; the "AE" record's keywords value holds a
    // comma inside quotes.
    reader.openFile(OMBREXA_DATA_DIR "/ourairports/countries.csv");
    std::vector<std::string> v;
    ASSERT_TRUE(reader.next(v));
    EXPECT_EQ(v,
        (std::vector<std::string> {
            "id", "code", "name", "continent", "wikipedia_link", "keywords" }));
    int records = 0;
    bool sawCommaInsideQuotes = false;
    while (reader.next(v)) {
        ++records;
        EXPECT_EQ(v.size(), 6u) << "line " << reader.recordLine();
        if (v[1] == "AE")
            sawCommaInsideQuotes = v[5].find(',') != std::string::npos;
    }
    EXPECT_EQ(records, 249);
    EXPECT_TRUE(sawCommaInsideQuotes);
}

} // namespace
} // namespace omx
