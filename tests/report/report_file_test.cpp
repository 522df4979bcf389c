// Report streams: the record helpers byte by byte, hand-built files of
// every version, reports built in code saved and loaded back, damaged
// streams and what the writer refuses.
#include "report/report_file.h"

#include "imaging/image_view.h"
#include "report/connection_cipher.h"
#include "report_test_support.h"
#include "tests/db/db_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

using namespace omx::imaging;
using namespace omx::report;

namespace omx
{
namespace
{

using test::Bytes;

// Runs one writer against a fresh memory stream and returns exactly the bytes it produced.
std::vector<std::uint8_t> written(const std::function<void(Stream&)>& write)
{
    MemoryStream s;
    write(s);
    return s.data();
}

TEST(ReportRecords, StringListBytes)
{
    // An empty list is its 16-bit count of 0 followed by a terminating 0: three bytes in all.
    EXPECT_EQ(written([](Stream& s) { WriteStringList(s, {}); }),
        (std::vector<std::uint8_t> { 0, 0, 0 }));
    // Each item is a 16-bit length and its bytes. Items are separated by 13, and the last one is
    // closed by 0, so an empty item is just a zero length.
    EXPECT_EQ(written([](Stream& s) {
        WriteStringList(s, { "ab", "", "c" });
    }),
        Bytes().u16(3).u16(2).raw("ab").u8(13).u16(0).u8(13).u16(1).raw("c").u8(0).data());
    // A short string is a 16-bit length, the bytes and a trailing 0.
    EXPECT_EQ(written([](Stream& s) { WriteShortString(s, "Memo1"); }),
        Bytes().u16(5).raw("Memo1").u8(0).data());
    // A byte string has a one-byte length and no terminator, which caps it at 255 bytes.
    EXPECT_EQ(
        written([](Stream& s) { WriteByteString(s, "Total"); }), Bytes().u8(5).raw("Total").data());
}

// Texts as the records store them: the system code page where it holds
// the text, else the UTF-8 mark and the text's UTF-8.
TEST(ReportRecords, TextsTheCodePageCannotHoldAreWrittenAsMarkedUtf8)
{
    // The UTF-8 byte-order mark, which is put in front of texts stored as UTF-8.
    const std::string mark = "\xEF\xBB\xBF";
    // Pairs of a text and the exact bytes expected for it inside a short string.
    const struct {
        std::string text, bytes;
    } cases[] = {
        { "Total", "Total" },
        { "Café €", "Caf\xE9 \x80" },
        { "Клиенты", mark + "Клиенты" },
        { "Café Ё", mark + "Café Ё" },
        // Code-page bytes that would begin with the mark.
        { "ï»¿x", mark + "ï»¿x" },
        { "ï»", "\xEF\xBB" },
    };
    // Each case must round-trip through all three record kinds: short string, string list item and
    // byte string.
    for (const auto& c : cases) {
        const auto bytes = written([&](Stream& s) { WriteShortString(s, c.text); });
        EXPECT_EQ(bytes, Bytes().shortString(c.bytes).data()) << c.text;
        MemoryStream back(bytes);
        EXPECT_EQ(ReadShortString(back), c.text);
        MemoryStream list(written([&](Stream& s) { WriteStringList(s, { c.text, "a" }); }));
        EXPECT_EQ(ReadStringList(list), (StringList { c.text, "a" }));
        MemoryStream name(written([&](Stream& s) { WriteByteString(s, c.text); }));
        EXPECT_EQ(ReadByteString(name), c.text);
    }
    // Files written before: bytes that begin as the mark but are no UTF-8
    // after it are code-page text, as they always were.
    MemoryStream old(Bytes().shortString("\xEF\xBB\xBF\xE9t\xE9").data());
    EXPECT_EQ(ReadShortString(old), "ï»¿été");
    // A name is at most 255 bytes as written.
    std::string name(126, 'x');
    for (int i = 0; i < 65; ++i)
        name += "Ж";
    // The writer refuses with an exception instead of cutting the name short.
    EXPECT_THROW(written([&](Stream& s) { WriteByteString(s, name); }), ReportFileError);
}

TEST(ReportRecords, StringListReaderStopsAtZeroNotAtCount)
{
    // The count says 5, but the 0 after the second item ends the list.
    MemoryStream s(Bytes().u16(5).u16(1).raw("a").u8(13).u16(1).raw("b").u8(0).u8(0x77).data());
    // The reader trusts the terminator, not the stored count.
    EXPECT_EQ(ReadStringList(s), (StringList { "a", "b" }));
    // Position 10 is 2 (count) + 4 ("a" with length and 13) + 4 ("b" with length and 0). The 0x77
    // after the list is left unread.
    EXPECT_EQ(s.position(), 10);
    // A count of 0 reads only the terminating byte.
    MemoryStream empty(Bytes().u16(0).u8(0).data());
    EXPECT_TRUE(ReadStringList(empty).empty());
    // Two bytes of count plus the terminator.
    EXPECT_EQ(empty.position(), 3);
}

TEST(ReportRecords, DamagedRecordsFailAtTheirEnd)
{
    const std::vector<std::vector<std::uint8_t>> damaged = {
        // list without its terminating 0: items separated by 13 to the end
        Bytes().u16(2).u16(1).raw("a").u8(13).u16(1).raw("b").data(),
        // list whose item length runs past the end
        Bytes().u16(1).u16(60000).raw("abc").data(),
        // empty list without its byte
        Bytes().u16(0).data(),
    };
    for (const auto& bytes : damaged) {
        MemoryStream s(bytes);
        // Each of these runs into the end of the stream before a list can end, and must throw
        // rather than return a partial list.
        EXPECT_THROW(ReadStringList(s), std::runtime_error);
    }
    // A length of 65535 with only one byte after it cannot be satisfied.
    MemoryStream longText(Bytes().u16(65535).raw("x").data());
    EXPECT_THROW(ReadShortString(longText), ReportFileError);
}

TEST(ReportRecords, FrameWidths)
{
    struct Case {
        float width;
        std::int32_t stored;
    };
    // A width with a fraction is stored in thousandths (1.5 becomes 1500, 2.25 becomes 2250). A
    // whole width up to 10 is stored as itself (2 stays 2).
    for (const Case c : { Case { 1.5f, 1500 }, Case { 2.0f, 2 }, Case { 0.5f, 500 },
             Case { 10.0f, 10 }, Case { 0.0f, 0 }, Case { 2.25f, 2250 } }) {
        EXPECT_EQ(EncodeFrameWidth(c.width), c.stored) << c.width;
        EXPECT_FLOAT_EQ(DecodeFrameWidth(c.stored), c.width) << c.stored;
    }
    // A stored value above 10 is read as thousandths, so 11 means 0.011.
    EXPECT_FLOAT_EQ(DecodeFrameWidth(11), 0.011f);
    // No writer stores a negative width; one in a file reads as no width.
    for (std::int32_t stored : { -1, -10, std::numeric_limits<std::int32_t>::min() })
        EXPECT_EQ(DecodeFrameWidth(stored), 0.0f) << stored;
    // Widths that would read back as something else are refused.
    for (float w : { 11.0f, 12.0f, 0.005f, 0.01f, -1.0f, -0.5f })
        EXPECT_THROW(EncodeFrameWidth(w), ReportFileError) << w;
}

TEST(ReportRecords, FontStyleBits)
{
    EXPECT_EQ(FontStyleToFile(fsBold), 2);
    EXPECT_EQ(FontStyleToFile(fsItalic), 1);
    // Italic is 1, bold 2 and underline 4, so all four styles give 7: strike-out adds no bit to
    // the stored value.
    EXPECT_EQ(FontStyleToFile(fsBold | fsItalic | fsUnderline | fsStrikeOut), 7);
    EXPECT_EQ(FontStyleFromFile(2), FontStyles(fsBold));
    // 5 is 1 + 4, so the stored value decodes to italic with underline.
    EXPECT_EQ(FontStyleFromFile(5), FontStyles(fsItalic | fsUnderline));
}

TEST(ReportRecords, Header)
{
    // A header is the three letters "OMX" and a version byte; 1 to 3 are accepted and reported
    // through the optional pointer.
    for (std::uint8_t v : { 1, 2, 3 }) {
        MemoryStream s(Bytes().raw("OMX").u8(v).data());
        std::uint8_t version = 0;
        EXPECT_TRUE(ReadReportHeader(s, &version));
        EXPECT_EQ(version, v);
    }
    // Rejected: a version above 3, version 0, lower-case letters and a header cut short before its
    // version byte.
    for (const auto& bad : { Bytes().raw("OMX").u8(4), Bytes().raw("OMX").u8(0),
             Bytes().raw("omx").u8(3), Bytes().raw("OM") }) {
        MemoryStream s(bad.data());
        EXPECT_FALSE(ReadReportHeader(s));
    }
}

// ---- hand-built files ------------------------------------------------------

// The design record of a text object in a file of the given version.
Bytes& memoRecord(Bytes& b, const std::string& name, int left, const std::string& text)
{
    // The fields must come in exactly the reader's order; any change shifts every later field and
    // breaks the whole file.
    b.shortString(name)
        .i32(left)
        .i32(20)
        .i32(100)
        .i32(18) // geometry
        .u16(2)
        .u16(15) // flags: word wrap; all frame lines
        .i32(1500)
        .i32(0x0000FF)
        .i16(0) // frame width 1.5, red, solid
        .i32(0x1FFFFFFF) // fill none
        .i32(512 + '.')
        .shortString("") // format
        .stringList({ text })
        .stringList({}) // lines, extra lines
        .i16(-1) // visible
        .shortString("Arial")
        .i32(12)
        .i16(2)
        .i32(0x800000)
        .i32(2)
        .i16(0); // font, alignment
    return b;
}

// Appends a highlight block: a 16-bit style, a font colour, a fill colour and the condition text.
Bytes& highlight(Bytes& b, const std::string& condition)
{
    return b.i16(2).i32(0).i32(0xFFFFFF).shortString(condition);
}

// Builds a page record: the record type 255, paper number and size, four margins of 36,
// orientation and further page fields. Version 2 and later add one more byte, which is why each
// caller passes the version of the file it builds.
Bytes pageRecord(int version, int paper, int width, int height, int orientation)
{
    Bytes b;
    b.u8(255).i32(paper).i32(width).i32(height).i32(36).i32(36).i32(36).i32(36);
    b.u8(static_cast<std::uint8_t>(orientation)).i16(0).i16(-1).i32(1).i32(0);
    if (version >= 2)
        b.u8(0);
    return b;
}

// Builds a complete file: the header, the connection record, the printer flag and name, two pages,
// objects on each page and a closing values block. Each object record starts with its type and the
// page it belongs to.
std::vector<std::uint8_t> versionFixture(int version, const std::string& connection)
{
    Bytes b;
    b.raw("OMX").u8(static_cast<std::uint8_t>(version)).shortString(connection);
    b.i16(1).shortString("Some Printer");
    b.raw(pageRecord(version, 9, 2100, 2970, 0).data());
    b.raw(pageRecord(version, 9, 2100, 2970, 0).data());
    // a band object on page 0
    b.u8(2).u8(0).shortString("Band1").i32(0).i32(40).i32(500).i32(30).u16(49).u16(5);
    b.i32(1).i32(0).i16(0).i32(0x1FFFFFFF).i32(0).shortString("Customers").stringList({});
    b.stringList({}).i16(-1);
    // a text object on page 1
    b.u8(0).u8(1);
    memoRecord(b, "Memo1", 10, "[Customers.\"Name\"]");
    highlight(b, "[Amount] > 100");
    // a framed text object in the old class form, with its 8 trailing bytes
    b.u8(10).shortString("TfrFramedMemoView").u8(1);
    memoRecord(b, "Memo2", 50, "Total");
    highlight(b, "");
    // The old framed class carries 8 extra bytes after its highlight block, which the reader must
    // skip for the shape after it to be read.
    b.raw(std::string(8, '\x7F'));
    // a shape on page 1
    b.u8(5).u8(1).shortString("Shape1").i32(1).i32(2).i32(3).i32(4).u16(1).u16(0);
    b.i32(1).i32(0).i16(0).i32(0xFF).i32(0).shortString("").stringList({}).stringList({});
    b.i16(0).u8(2);
    // values and variables
    b.u8(254).i32(1).u8(1).i32(0).byteString("Orders").byteString("Amount").byteString("Total");
    b.stringList({ "Title=Orders" });
    return b.data();
}

// Every loading test runs with its own settings folder and collects the loader's error messages,
// so a test can check that none or exactly one was reported.
class ReportFileTest : public ::testing::Test
{
protected:
    test::ScopedSettingsFolder settings;
    test::CapturedReportErrors errors;
};

TEST_F(ReportFileTest, EveryVersionLoads)
{
    const std::string connection = "Data Source=orders.db;";
    for (int version : { 1, 2, 3 }) {
        SCOPED_TRACE(version);
        // Only version 3 stores the connection enciphered; versions 1 and 2 keep it as plain text,
        // and all three must read back as the same string.
        const std::string stored = version == 3 ? EncipherConnectionString(connection) : connection;
        MemoryStream s(versionFixture(version, stored));
        TfrReport report;
        report.LoadFromStream(s);
        ASSERT_TRUE(errors.messages.empty()) << errors.messages.front();
        EXPECT_EQ(report.ConnectionString, connection);
        EXPECT_EQ(report.FileVersion, version);
        EXPECT_EQ(report.PrinterFlag, 1);
        ASSERT_EQ(report.Pages->Count(), 2);
        const TfrPage& p0 = report.Pages->GetPage(0);
        EXPECT_EQ(p0.PaperSize, 9);
        ASSERT_EQ(p0.Objects.size(), 1u);
        auto* band = dynamic_cast<TfrBandView*>(p0.Objects[0].get());
        ASSERT_NE(band, nullptr);
        EXPECT_EQ(band->GetBandType(), btMasterData);
        EXPECT_EQ(band->FormatText, "Customers");
        const TfrPage& p1 = report.Pages->GetPage(1);
        ASSERT_EQ(p1.Objects.size(), 3u);
        auto* memo = dynamic_cast<TfrMemoView*>(p1.Objects[0].get());
        ASSERT_NE(memo, nullptr);
        EXPECT_EQ(memo->Name, "Memo1");
        // The stored 1500 from memoRecord comes back as a width of 1.5.
        EXPECT_FLOAT_EQ(memo->FrameWidth, 1.5f);
        EXPECT_EQ(memo->FrameColor, 0x0000FFu);
        EXPECT_EQ(memo->Lines, (StringList { "[Customers.\"Name\"]" }));
        EXPECT_EQ(memo->Font.name, "Arial");
        EXPECT_EQ(memo->Font.size, 12);
        // The stored style 2 decodes to bold, following the bits checked in FontStyleBits.
        EXPECT_EQ(memo->Font.style, FontStyles(fsBold));
        EXPECT_EQ(memo->Alignment, 2);
        EXPECT_EQ(memo->HighlightCondition, "[Amount] > 100");
        // The old framed class name is read as an ordinary text object.
        auto* framed = dynamic_cast<TfrMemoView*>(p1.Objects[1].get());
        ASSERT_NE(framed, nullptr);
        EXPECT_EQ(framed->Lines, (StringList { "Total" }));
        auto* shape = dynamic_cast<TfrShapeView*>(p1.Objects[2].get());
        ASSERT_NE(shape, nullptr);
        // The shape's kind comes from the last byte of its record, and its visibility from the
        // 16-bit 0 just before that byte.
        EXPECT_EQ(shape->ShapeKind, 2);
        EXPECT_EQ(shape->Visible, 0);
        ASSERT_EQ(report.Values->Count(), 1);
        EXPECT_EQ(report.Values->Name(0), "Total");
        EXPECT_EQ(report.Values->Items(0).DataSet, "Orders");
        EXPECT_EQ(report.Values->Items(0).Field, "Amount");
        EXPECT_EQ(report.Variables, (StringList { "Title=Orders" }));
    }
}

TEST_F(ReportFileTest, EmptyConnectionRecordIsNoConnectionInEveryVersion)
{
    for (int version : { 1, 2, 3 }) {
        MemoryStream s(versionFixture(version, ""));
        TfrReport report;
        // A value from before the load must be overwritten by the empty record, not kept.
        report.ConnectionString = "left over";
        report.LoadFromStream(s);
        EXPECT_TRUE(errors.messages.empty()) << version;
        EXPECT_EQ(report.ConnectionString, "") << version;
        EXPECT_EQ(report.Pages->Count(), 2) << version;
    }
}

TEST_F(ReportFileTest, StreamEndingAfterPrinterBlockHasNoPages)
{
    // A version-3 file that ends right after the printer block is complete, so it loads with no
    // error.
    MemoryStream s(Bytes().raw("OMX").u8(3).shortString("").i16(0).shortString("x").data());
    TfrReport report;
    // A page made before loading is dropped: the file's zero pages replace it.
    report.Pages->Add();
    report.LoadFromStream(s);
    EXPECT_TRUE(errors.messages.empty());
    EXPECT_EQ(report.Pages->Count(), 0);
}

TEST_F(ReportFileTest, UnrecognisedHeaderChangesNothing)
{
    TfrReport report;
    report.Pages->Add();
    report.Pages->GetPage(0).Objects.push_back(CreateViewByType(gtLine));
    // Version 7 is not recognised, so the load gives up before touching the report and reports
    // nothing.
    MemoryStream s(Bytes().raw("OMX").u8(7).raw(std::string(40, '\0')).data());
    report.LoadFromStream(s);
    EXPECT_TRUE(errors.messages.empty());
    ASSERT_EQ(report.Pages->Count(), 1);
    EXPECT_EQ(report.Pages->GetPage(0).Objects.size(), 1u);
}

// A custom paper in landscape is stored as it lies and given to the
// printer upright on reading; the printer turns it back, so the page reads
// back as saved and saves the same bytes again, whether the file was
// written or the page made by code.
TEST_F(ReportFileTest, CustomLandscapePaperReadsBackAsSaved)
{
    Bytes b;
    b.raw("OMX").u8(2).shortString("").i16(1).shortString("");
    // Custom paper 256, 3000 wide and 1000 high, stored in landscape (orientation 1).
    b.raw(pageRecord(2, 256, 3000, 1000, 1).data());
    MemoryStream s(b.data());
    TfrReport report;
    report.LoadFromStream(s);
    ASSERT_EQ(report.Pages->Count(), 1);
    EXPECT_EQ(report.Pages->GetPage(0).PaperWidth, 3000);
    EXPECT_EQ(report.Pages->GetPage(0).PaperHeight, 1000);
    // The printer sizes are 3000 and 1000 times 72/254, which come to about 850.4 and 283.5 and
    // are stored as 850 and 283.
    EXPECT_EQ(report.Pages->GetPage(0).PrnInfo.Pgw, 850); // wider than high
    EXPECT_EQ(report.Pages->GetPage(0).PrnInfo.Pgh, 283);

    TfrReport made;
    // Changing to landscape swaps the custom size, so the page stores the longer side as its
    // width.
    made.Pages->Add().ChangePaper(PaperCustom, 2159, 2794, poLandscape);
    EXPECT_EQ(made.Pages->GetPage(0).PaperWidth, 2794);
    MemoryStream first;
    made.SaveToStream(first);
    TfrReport again;
    MemoryStream in(first.data());
    again.LoadFromStream(in);
    MemoryStream second;
    again.SaveToStream(second);
    // Saving, loading and saving again must give identical bytes, so nothing drifts when the page
    // turns back and forth.
    EXPECT_EQ(second.data(), first.data());
}

// Every prefix of a good file, and files damaged at chosen places, load as
// one empty page with the format error; none hangs or throws.
TEST_F(ReportFileTest, DamagedStreamsFailWithTheFormatError)
{
    const auto good = versionFixture(2, "x");
    // A prefix ending exactly after a whole record is a good, shorter file.
    std::vector<std::size_t> wholeRecordEnds;
    // Every cut starts past the four header bytes, so each prefix has a valid header and fails, if
    // at all, in the records after it.
    for (std::size_t cut = 4; cut < good.size(); ++cut) {
        errors.messages.clear();
        MemoryStream s(std::vector<std::uint8_t>(good.begin(), good.begin() + cut));
        TfrReport report;
        report.LoadFromStream(s);
        // No error at a cut means it fell exactly on a record boundary.
        if (errors.messages.empty()) {
            wholeRecordEnds.push_back(cut);
            continue;
        }
        EXPECT_EQ(errors.messages, (std::vector<std::string> { "Invalid report file format." }));
        // A failed load leaves one empty page, not whatever was read before the damage.
        EXPECT_EQ(report.Pages->Count(), 1);
        EXPECT_TRUE(report.Pages->GetPage(0).Objects.empty());
    }
    // Only the record boundaries load without error (after the printer
    // block, each page, each object, and the values block).
    EXPECT_LE(wholeRecordEnds.size(), 8u);

    const std::string head = "OMX\x02";
    // Each damaged case starts from a version-2 header with an empty connection, printer flag 1
    // and an empty printer name.
    auto header = [] { return Bytes().raw("OMX").u8(2).shortString("").i16(1).shortString(""); };
    std::vector<std::pair<std::string, Bytes>> cases;
    {
        Bytes b = header();
        // The page record is built as version 1, so the byte appended here takes the place of the
        // version-2 byte and sets background mode 1. A background length must follow, and here it
        // is negative.
        b.raw(pageRecord(1, 9, 2100, 2970, 0).data()).u8(1).i32(-5); // background mode 1
        cases.push_back({ "negative background length", b });
    }
    {
        Bytes b = header();
        b.raw(pageRecord(1, 9, 2100, 2970, 0).data()).u8(1).i32(1 << 30);
        cases.push_back({ "background past the end", b });
    }
    {
        Bytes b = header();
        b.raw(pageRecord(2, 9, 2100, 2970, 0).data());
        // A picture object (type 1) on page 0, with the common object fields as in the fixture.
        b.u8(1).u8(0).shortString("P").i32(0).i32(0).i32(10).i32(10).u16(5).u16(0).i32(1).i32(0);
        b.i16(0).i32(0).i32(0).shortString("").stringList({}).stringList({}).i16(-1);
        // The picture's end is an absolute stream offset, and 3 lies before the reader's current
        // position.
        b.u8(0).i32(3); // picture end before the current position
        cases.push_back({ "picture end before its start", b });
    }
    {
        Bytes b = header();
        // An object of type 4 for page 3, in a file with only one page.
        b.raw(pageRecord(2, 9, 2100, 2970, 0).data()).u8(4).u8(3);
        cases.push_back({ "object on a page that does not exist", b });
    }
    {
        Bytes b = header();
        b.raw(pageRecord(2, 9, 2100, 2970, 0).data()).u8(11);
        cases.push_back({ "unknown record type", b });
    }
    {
        Bytes b = header();
        // Type 7 has no class of object to create.
        b.raw(pageRecord(2, 9, 2100, 2970, 0).data()).u8(7).u8(0);
        cases.push_back({ "object type without a class", b });
    }
    {
        Bytes b = header();
        // Record type 10 names its class; this name is not one the reader knows.
        b.raw(pageRecord(2, 9, 2100, 2970, 0).data()).u8(10).shortString("TfrOLEView").u8(0);
        cases.push_back({ "unknown class name", b });
    }
    {
        Bytes b = header();
        // A value count far beyond the bytes left must fail rather than loop or allocate that many
        // values.
        b.u8(254).i32(0x7FFFFFFF);
        cases.push_back({ "value count past the stream", b });
    }
    {
        Bytes b = header();
        b.u8(254).i32(-1);
        cases.push_back({ "negative value count", b });
    }
    {
        Bytes b;
        // A version-3 connection record has to decipher, and this text does not.
        b.raw("OMX").u8(3).shortString("not base64!").i16(1).shortString("");
        cases.push_back({ "connection that does not decipher", b });
    }
    // Each case must produce exactly the one format message and leave one page.
    for (const auto& [what, bytes] : cases) {
        errors.messages.clear();
        MemoryStream s(bytes.data());
        TfrReport report;
        report.LoadFromStream(s);
        EXPECT_EQ(errors.messages, (std::vector<std::string> { "Invalid report file format." }))
            << what;
        EXPECT_EQ(report.Pages->Count(), 1) << what;
    }
}

// ---- built in code, saved and loaded back ----------------------------------

TTQImageView checkerPicture(int w, int h)
{
    TTQBitmap bitmap;
    bitmap.Allocate(w, h, TPixelFormat::pf24bit);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* px = bitmap.scanLine(y) + 3 * x;
            px[0] = std::uint8_t(x * 40);
            px[1] = std::uint8_t(y * 40);
            px[2] = (x + y) % 2 ? 255 : 0;
        }
    TTQImageView view;
    view.Assign(bitmap);
    return view;
}

// Fills a report with fields of most kinds: two pages with different settings, a background
// picture, each object class and a value and variables. This lets a round trip show which fields
// fail to survive.
void buildSampleReport(TfrReport& report)
{
    TfrPage& p0 = report.Pages->Add();
    p0.ChangePaper(9, 2100, 2970, poPortrait);
    p0.Margins = { 20, 30, 40, 50 };
    p0.ColumnCount = 2;
    p0.ColumnGap = 12;
    // The background is set on the first page only, with mode 2.
    p0.SetBackground(checkerPicture(4, 3));
    p0.BackgroundMode = 2;
    TfrPage& p1 = report.Pages->Add();
    p1.ChangePaper(9, 2100, 2970, poLandscape);
    p1.ContinueOnPrevious = -1;
    p1.UseMargins = 0;

    auto band = std::make_unique<TfrBandView>();
    band->SetBandType(btGroupHeader);
    band->Name = "GroupHeader1";
    band->FormatText = "[Customers.\"Country\"]";
    band->Top = 100;
    band->Height = 24;
    p0.Objects.push_back(std::move(band));

    auto memo = std::make_unique<TfrMemoView>();
    memo->Name = "Memo1";
    memo->Left = 8;
    memo->Top = 104;
    memo->Width = 200;
    memo->Height = 18;
    memo->Lines = { "Customer: [Customers.\"Name\"]", "", "Total: [SUM([Amount])]" };
    memo->ExtraLines = { "kept" };
    memo->Flags = flStretched | flWordWrap;
    memo->FrameLines = frLeft | frBottom;
    memo->FrameWidth = 0.5f;
    memo->FrameStyle = 2;
    memo->FillColor = 0xEEEEEE;
    memo->Font = { "Times New Roman", 9, fsItalic | fsUnderline, 0x112233, 204 };
    memo->Alignment = 1 | 8;
    memo->HighlightCondition = "[Amount] > 100";
    memo->HighlightStyle = 3;
    memo->HighlightFontColor = 0xFF;
    memo->HighlightFillColor = 0xF0F0F0;
    p0.Objects.push_back(std::move(memo));

    auto picture = std::make_unique<TfrPictureView>();
    picture->Name = "Picture1";
    picture->Width = 50;
    picture->Height = 40;
    // The picture object gets its own new picture, and the checker image is copied into it.
    picture->NewPicture().Assign(checkerPicture(5, 2));
    p0.Objects.push_back(std::move(picture));

    auto sub = std::make_unique<TfrSubReportView>();
    sub->Name = "SubReport1";
    // The sub-report refers to the second page by index.
    sub->SubPage = 1;
    p0.Objects.push_back(std::move(sub));

    auto line = std::make_unique<TfrLineView>();
    line->Name = "Line1";
    line->Width = 300;
    // A whole width of 3 is stored as 3 under the frame-width rule.
    line->FrameWidth = 3;
    p1.Objects.push_back(std::move(line));

    auto shape = std::make_unique<TfrShapeView>();
    shape->Name = "Shape1";
    shape->ShapeKind = TfrShapeView::skTriangle;
    shape->Visible = 0;
    p1.Objects.push_back(std::move(shape));

    const int v = report.Values->AddValue();
    report.Values->SetName(v, "Total");
    report.Values->Items(v) = { 1, 3, "Orders", "Amount" };
    report.Variables = { "a=1", "b=2" };
    report.PrinterFlag = 0;
}

TEST_F(ReportFileTest, ReportBuiltInCodeLoadsBackEqual)
{
    TfrReport original;
    buildSampleReport(original);
    original.ConnectionString = "Data Source=orders.db;Password=secret";
    MemoryStream s;
    original.SaveToStream(s);
    // A saved report always carries the current version, 3.
    EXPECT_EQ(std::vector<std::uint8_t>(s.data().begin(), s.data().begin() + 4),
        (std::vector<std::uint8_t> { 'O', 'M', 'X', 3 }));

    // The stream is rewound, so the same bytes that were written are loaded.
    s.setPosition(0);
    TfrReport loaded;
    loaded.LoadFromStream(s);
    EXPECT_TRUE(errors.messages.empty());
    EXPECT_EQ(loaded.ConnectionString, "Data Source=orders.db;Password=secret");
    const auto diffs = test::reportDifferences(original, loaded);
    EXPECT_TRUE(diffs.empty()) << ::testing::PrintToString(diffs);

    // Saving what was loaded gives the same bytes again.
    MemoryStream again;
    loaded.SaveToStream(again);
    // Loading and saving again reproduces the file byte for byte.
    EXPECT_EQ(again.data(), s.data());
}

// Each report keeps the connection string and the printer of its own file:
// loading or saving one in between leaves the others' as they were.
TEST_F(ReportFileTest, ReportsInOneProcessSaveAndReadBackTheirOwnConnectionAndPrinter)
{
    db::test::TempDir dir;
    TfrReport orders;
    TfrReport invoices;
    buildSampleReport(orders);
    buildSampleReport(invoices);
    orders.PrinterFlag = invoices.PrinterFlag = 1; // the names select no printer
    orders.ConnectionString = "Data Source=orders.db;";
    orders.PrinterName = "Orders printer";
    invoices.ConnectionString = "Data Source=invoices.db;Password=secret";
    invoices.PrinterName = "Invoices printer";

    // The other report is loaded between the two saves; it must not change what either of them
    // keeps or writes.
    orders.SaveToFile(dir.file("orders.omr"));
    TfrReport other;
    MemoryStream third(versionFixture(2, "Data Source=other.db;"));
    other.LoadFromStream(third);
    invoices.SaveToFile(dir.file("invoices.omr"));
    EXPECT_EQ(orders.ConnectionString, "Data Source=orders.db;");
    EXPECT_EQ(invoices.ConnectionString, "Data Source=invoices.db;Password=secret");

    TfrReport invoicesBack;
    TfrReport ordersBack;
    invoicesBack.LoadFromFile(dir.file("invoices.omr"));
    ordersBack.LoadFromFile(dir.file("orders.omr"));
    ASSERT_TRUE(errors.messages.empty()) << errors.messages.front();
    EXPECT_EQ(ordersBack.ConnectionString, "Data Source=orders.db;");
    EXPECT_EQ(ordersBack.PrinterName, "Orders printer");
    EXPECT_EQ(invoicesBack.ConnectionString, "Data Source=invoices.db;Password=secret");
    EXPECT_EQ(invoicesBack.PrinterName, "Invoices printer");
    EXPECT_EQ(other.ConnectionString, "Data Source=other.db;");
    EXPECT_EQ(other.FileVersion, 2);
    // A saved file carries the current version, while the report loaded from a version-2 stream
    // keeps 2.
    EXPECT_EQ(ordersBack.FileVersion, kReportFileVersion);
}

TEST_F(ReportFileTest, ReportFormCarriesTheReportOnlyWhenStoredInTheForm)
{
    TfrReport original;
    buildSampleReport(original);
    MemoryStream notStored;
    original.WriteReportForm(notStored);
    // With StoreInDFM off, the form holds only a single 32-bit value and no report.
    EXPECT_EQ(notStored.data(), Bytes().i32(3).data());

    original.StoreInDFM = true;
    MemoryStream form;
    original.WriteReportForm(form);
    form.setPosition(0);
    TfrReport loaded;
    loaded.StoreInDFM = true;
    loaded.ReadReportForm(form);
    // Reading the form consumes it to the end, so nothing is left for a later reader to misparse.
    EXPECT_EQ(form.position(), form.size());
    EXPECT_TRUE(test::reportDifferences(original, loaded).empty());
}

TEST_F(ReportFileTest, WriterRefusesWhatTheFormatCannotHold)
{
    // Builds a one-page report with one text object, applies a single change, and requires the
    // save to throw before writing any byte.
    auto refuses = [](const std::function<void(TfrReport&)>& change) {
        TfrReport report;
        report.Pages->Add();
        report.Pages->GetPage(0).Objects.push_back(CreateViewByType(gtMemo));
        change(report);
        MemoryStream s;
        EXPECT_THROW(report.SaveToStream(s), ReportFileError);
        EXPECT_EQ(s.size(), 0) << "nothing written";
    };
    // 12 cannot be stored without reading back as 0.012.
    refuses([](TfrReport& r) { r.Pages->GetPage(0).Objects[0]->FrameWidth = 12; });
    // 70000 bytes exceed the 16-bit length of a short string.
    refuses([](TfrReport& r) { r.Pages->GetPage(0).Objects[0]->Name = std::string(70000, 'x'); });
    // 70000 lines exceed the 16-bit count of a string list.
    refuses([](TfrReport& r) { r.Pages->GetPage(0).Objects[0]->Lines.resize(70000); });
    // One line of 65536 bytes is one more than a 16-bit length holds.
    refuses(
        [](TfrReport& r) { r.Pages->GetPage(0).Objects[0]->Lines = { std::string(65536, 'x') }; });
    // A value name is a byte string, so 256 bytes are one too many.
    refuses([](TfrReport& r) { r.Values->SetName(r.Values->AddValue(), std::string(256, 'v')); });
    // 256 more pages after the first make index 256 exist, and an object there needs a page number
    // the one-byte page field cannot hold.
    refuses([](TfrReport& r) {
        for (int i = 0; i < 256; ++i)
            r.Pages->Add();
        r.Pages->GetPage(256).Objects.push_back(CreateViewByType(gtLine));
    });
    // 257 pages are fine as long as the pages past 256 hold no objects.
    TfrReport many;
    for (int i = 0; i < 257; ++i)
        many.Pages->Add();
    MemoryStream s;
    EXPECT_NO_THROW(many.SaveToStream(s));
}

TEST_F(ReportFileTest, TextsAreSingleByteTextInTheSystemCodePage)
{
    // A file as the designer writes it: accented captions and the euro sign
    // one byte each.
    Bytes b;
    // A version-1 file stores its connection as plain code-page text, so the accented connection
    // string is read directly.
    b.raw("OMX").u8(1).shortString("Data Source=Caf\xE9.db;").i16(1).shortString("");
    b.raw(pageRecord(1, 9, 2100, 2970, 0).data());
    b.u8(0).u8(0);
    memoRecord(b, "M\xE9mo", 10, "Prix \x80 [Montant] \x96 \xAB\xE0 r\xE9gler\xBB");
    highlight(b, "[Montant] > 100");
    b.u8(254).i32(0).stringList({ "Titre=R\xE9sum\xE9" });
    MemoryStream s(b.data());
    TfrReport report;
    report.LoadFromStream(s);
    ASSERT_TRUE(errors.messages.empty()) << errors.messages.front();
    ASSERT_EQ(report.Pages->Count(), 1);
    const TfrView& memo = *report.Pages->GetPage(0).Objects.at(0);
    EXPECT_EQ(memo.Name, "Mémo");
    EXPECT_EQ(memo.Lines, (StringList { "Prix € [Montant] – «à régler»" }));
    EXPECT_EQ(report.Variables, (StringList { "Titre=Résumé" }));
    EXPECT_EQ(report.ConnectionString, "Data Source=Café.db;");

    // Written back, every text takes its single byte again; the enciphered
    // connection string reads back the same.
    MemoryStream out;
    report.SaveToStream(out);
    const std::string bytes(out.data().begin(), out.data().end());
    for (const char* text :
        { "M\xE9mo", "Prix \x80 [Montant] \x96 \xAB\xE0 r\xE9gler\xBB", "Titre=R\xE9sum\xE9" })
        EXPECT_NE(bytes.find(text), std::string::npos) << text;
    EXPECT_EQ(bytes.find("\xC3"), std::string::npos) << "no UTF-8 in the file";
    // The saved stream is rewound so it can be loaded again.
    out.seek(0, SeekOrigin::Begin);
    TfrReport again;
    again.LoadFromStream(out);
    EXPECT_EQ(again.ConnectionString, "Data Source=Café.db;");
    EXPECT_TRUE(test::reportDifferences(report, again).empty());

    // A character the code page cannot hold is refused, naming the text.
    report.Pages->GetPage(0).Objects[0]->Lines = { "Total ☃ [Montant]" };
    MemoryStream refused;
    try {
        report.SaveToStream(refused);
        ADD_FAILURE() << "saved";
    } catch (const ReportFileError& error) {
        EXPECT_NE(std::string(error.what()).find("\"Total ☃ [Montant]\""), std::string::npos)
            << error.what();
    }
    // A refused save leaves the stream empty.
    EXPECT_EQ(refused.size(), 0);
}

// What the designer takes beyond the system code page is saved and read
// back: a condition in a Russian text object, a partition's table, the
// connection's folder, names, variables and the lines of other objects. The
// text object's own lines stay in its character set's code page.
TEST_F(ReportFileTest, TextsBeyondTheSystemCodePageSaveAndReadBack)
{
    TfrReport report;
    report.Pages->Add();
    auto& objects = report.Pages->GetPage(0).Objects;
    // A master-data band whose table name is Russian, set through the band class.
    auto band = CreateViewByType(gtBand);
    static_cast<TfrBandView&>(*band).SetBandType(btMasterData);
    band->Name = "Band1";
    band->FormatText = "Клиенты";
    objects.push_back(std::move(band));
    auto memo = CreateViewByType(gtMemo);
    auto& text = static_cast<TfrMemoView&>(*memo);
    text.Name = "Текст1";
    // With character set 204 the object's lines are stored in that set's code page, as the bytes
    // checked below show.
    text.Font.charset = 204;
    text.Lines = { "Привет мир", "[Клиенты.Имя]" };
    text.HighlightCondition = "VALUE = \"Привет мир\"";
    text.ExtraLines = { "Ελληνικά" };
    objects.push_back(std::move(memo));
    auto shape = CreateViewByType(gtShape);
    shape->Name = "Shape1";
    shape->Lines = { "[Клиенты.Фото]" };
    objects.push_back(std::move(shape));
    report.ConnectionString = "Data Source=/home/author/Отчёты/база.db;";
    report.Variables = { "Заголовок=Отчёт" };
    const int value = report.Values->AddValue();
    report.Values->SetName(value, "Итог");
    report.Values->Items(value).DataSet = "Клиенты";
    report.Values->Items(value).Field = "Сумма";

    MemoryStream s;
    ASSERT_NO_THROW(report.SaveToStream(s));
    const std::string bytes(s.data().begin(), s.data().end());
    // The Russian text object's lines in code page 1251.
    EXPECT_NE(bytes.find("\xCF\xF0\xE8\xE2\xE5\xF2 \xEC\xE8\xF0"), std::string::npos);
    // The highlight condition of the same object is stored as marked UTF-8, not in the object's
    // code page.
    EXPECT_NE(bytes.find("\xEF\xBB\xBFVALUE = \"Привет мир\""), std::string::npos);

    s.setPosition(0);
    TfrReport loaded;
    loaded.LoadFromStream(s);
    ASSERT_TRUE(errors.messages.empty()) << errors.messages.front();
    EXPECT_EQ(loaded.ConnectionString, report.ConnectionString);
    const auto diffs = test::reportDifferences(report, loaded);
    EXPECT_TRUE(diffs.empty()) << ::testing::PrintToString(diffs);
    MemoryStream again;
    loaded.SaveToStream(again);
    // The report with mixed encodings also saves back byte for byte.
    EXPECT_EQ(again.data(), s.data());

    // A line its character set cannot hold is refused, naming the object.
    auto& western = static_cast<TfrMemoView&>(*report.Pages->GetPage(0).Objects[1]);
    // Switching the object to character set 0 leaves its Russian lines with no code page to go
    // into, so the save must fail naming the object.
    western.Font.charset = 0;
    MemoryStream refused;
    try {
        report.SaveToStream(refused);
        ADD_FAILURE() << "saved";
    } catch (const ReportFileError& error) {
        EXPECT_NE(std::string(error.what()).find("of Текст1"), std::string::npos) << error.what();
    }
}

TEST_F(ReportFileTest, PictureWithoutABitCountIsABadPictureAndTheFileLoads)
{
    // An icon whose entry and header give a bit count of 0 and one colour.
    Bytes icon;
    // An icon directory with one entry, then a 40-byte header whose bit count field is 0.
    icon.u16(0).u16(1).u16(1); // directory of one entry
    icon.u8(16).u8(16).u8(1).u8(0).u16(1).u16(0).i32(40 + 16 * 4 + 64).i32(22);
    icon.i32(40).i32(16).i32(32).u16(1).u16(0).raw(std::string(24, '\0'));
    icon.raw(std::string(16 * 4 + 64, '\x11'));
    Bytes b;
    b.raw("OMX").u8(1).shortString("").i16(1).shortString("");
    b.raw(pageRecord(1, 9, 2100, 2970, 0).data());
    b.u8(1).u8(0).shortString("Picture1").i32(10).i32(10).i32(40).i32(40).u16(5).u16(0);
    b.i32(1).i32(0).i16(0).i32(0x1FFFFFFF).i32(0).shortString("").stringList({});
    b.stringList({}).i16(-1);
    // The picture end is the absolute offset after the tag byte, the 4-byte end and the icon, so
    // the reader can skip a picture it cannot decode.
    const auto end = static_cast<std::int32_t>(b.size() + 1 + 4 + icon.size());
    b.u8(0).i32(end).raw(icon.data());
    // A text object follows the picture, to show that reading carries on at the stored end.
    b.u8(0).u8(0);
    memoRecord(b, "Memo1", 10, "after the picture");
    highlight(b, "");
    MemoryStream s(b.data());
    TfrReport report;
    report.LoadFromStream(s);
    ASSERT_TRUE(errors.messages.empty()) << errors.messages.front();
    const auto& objects = report.Pages->GetPage(0).Objects;
    ASSERT_EQ(objects.size(), 2u);
    auto* picture = dynamic_cast<TfrPictureView*>(objects[0].get());
    ASSERT_NE(picture, nullptr);
    // The undecodable icon becomes a bad picture instead of failing the whole load.
    EXPECT_TRUE(picture->Picture().BadImage());
    EXPECT_EQ(objects[1]->Lines, (StringList { "after the picture" }));
}

TEST(ReportModel, EachReportGivesItsObjectsItsOwnIdsForKnownTypesOnly)
{
    TfrReport report, other;
    for (int type : { 6, 7, 8, 9, 10, 11, -1 })
        EXPECT_EQ(report.CreateView(type), nullptr) << type;
    EXPECT_EQ(report.NextObjectId, 0);
    auto memo = report.CreateView(gtMemo);
    auto otherMemo = other.CreateView(gtMemo);
    auto shape = report.CreateView(gtShape);
    // Ids are counted per report: each report's first object gets 0, and the next one in the same
    // report gets 1.
    EXPECT_EQ(memo->ObjectId, 0);
    EXPECT_EQ(otherMemo->ObjectId, 0);
    EXPECT_EQ(shape->ObjectId, 1);
    // Objects made outside a report (run-time copies, prepared objects)
    // take no id.
    EXPECT_EQ(CreateViewByType(gtMemo)->ObjectId, 0);
    EXPECT_EQ(report.NextObjectId, 2);
    EXPECT_EQ(memo->BaseName, "Memo");
    EXPECT_EQ(memo->Flags, 0);
    // Each class starts with its own default flags: 0 for a text object, 5 for a picture and 49
    // for a band.
    EXPECT_EQ(CreateViewByType(gtPicture)->Flags, 5);
    EXPECT_EQ(CreateViewByType(gtBand)->Flags, 49);
    EXPECT_EQ(CreateViewByType(gtLine)->FrameLines, frLeft);
    EXPECT_EQ(CreateViewByType(gtSubReport)->BaseName, "SubReport");
}

TEST(ReportModel, AssignCopiesEachClassFields)
{
    TfrMemoView memo;
    memo.Name = "M";
    memo.Lines = { "x" };
    memo.Font.name = "Courier New";
    memo.HighlightCondition = "1";
    memo.Alignment = 2;
    TfrMemoView copy;
    // Assign on a text object copies the shared fields and the text-object fields alike.
    copy.Assign(memo);
    EXPECT_EQ(copy.Name, "M");
    EXPECT_EQ(copy.Lines, memo.Lines);
    EXPECT_EQ(copy.Font.name, "Courier New");
    EXPECT_EQ(copy.HighlightCondition, "1");
    EXPECT_EQ(copy.Alignment, 2);
    TfrShapeView shape;
    shape.ShapeKind = 3;
    TfrShapeView shapeCopy;
    // Assign on a shape copies the shape's own kind as well.
    shapeCopy.Assign(shape);
    EXPECT_EQ(shapeCopy.ShapeKind, 3);
}

} // namespace
} // namespace omx

namespace omx
{
namespace
{

TEST_F(ReportFileTest, FixtureFilesOfEveryVersionLoad)
{
    for (int version : { 1, 2, 3 }) {
        SCOPED_TRACE(version);
        // The stored fixture files are found under the source tree, one for each version.
        const std::string path = std::string(OMBREXA_SOURCE_DIR) + "/tests/report/fixtures/report_v"
            + std::to_string(version) + ".omr";
        TfrReport report;
        report.LoadFromFile(path);
        ASSERT_TRUE(errors.messages.empty());
        EXPECT_EQ(report.FileName, path);
        EXPECT_EQ(report.ConnectionString, "Data Source=orders.db;");
        ASSERT_EQ(report.Pages->Count(), 2);
        const TfrPage& p0 = report.Pages->GetPage(0);
        const TfrPage& p1 = report.Pages->GetPage(1);
        // Only files of version 2 or later carry a page background.
        EXPECT_EQ(p0.Background != nullptr, version >= 2);
        if (p0.Background) {
            EXPECT_FALSE(p0.Background->BadImage());
            EXPECT_EQ(p0.Background->ImageWidth(), 32);
            EXPECT_EQ(p0.BackgroundMode, 2);
        }
        // Custom landscape paper: stored 2000 x 1500, read back as stored.
        EXPECT_EQ(p1.PaperSize, 256);
        EXPECT_EQ(p1.PaperWidth, 2000);
        EXPECT_EQ(p1.PaperHeight, 1500);
        // Each count must match exactly, or the objects indexed below would be the wrong ones.
        ASSERT_EQ(p0.Objects.size(), 5u);
        ASSERT_EQ(p1.Objects.size(), 2u);
        auto* picture = dynamic_cast<TfrPictureView*>(p0.Objects[3].get());
        ASSERT_NE(picture, nullptr);
        EXPECT_FALSE(picture->Picture().BadImage());
        EXPECT_EQ(picture->Picture().ImageHeight(), 32);
        auto* sub = dynamic_cast<TfrSubReportView*>(p0.Objects[4].get());
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(sub->SubPage, 1);
        EXPECT_EQ(p0.Objects[2]->Name, "Memo2");
        EXPECT_EQ(dynamic_cast<TfrShapeView&>(*p1.Objects[1]).ShapeKind, 2);
        // In these files the first value is named "Amount".
        EXPECT_EQ(report.Values->Name(0), "Amount");
        EXPECT_EQ(report.Variables, (StringList { "Title=Invoices" }));
    }
}

// The seeds of the page-building fuzz target seed nothing unless they load:
// every one must read whole, with its pages and their objects.
TEST_F(ReportFileTest, FuzzSeedsLoad)
{
    const std::filesystem::path folder
        = std::filesystem::path(OMBREXA_SOURCE_DIR) / "fuzz/report/seeds";
    int seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        // Only files with the .omr extension in the seed folder count as seeds.
        if (entry.path().extension() != ".omr")
            continue;
        ++seeds;
        SCOPED_TRACE(entry.path().filename().string());
        TfrReport report;
        EXPECT_NO_THROW(report.LoadFromFile(entry.path().string()));
        // Each seed must load cleanly; the messages are cleared so a failure is blamed on the
        // right file.
        EXPECT_TRUE(errors.messages.empty()) << errors.messages.front();
        errors.messages.clear();
        ASSERT_GT(report.Pages->Count(), 0);
        EXPECT_FALSE(report.Pages->GetPage(0).Objects.empty());
    }
    // An empty or missing seed set fails the test, instead of passing with nothing checked.
    EXPECT_GT(seeds, 0) << "no seeds in " << folder;
}

TEST_F(ReportFileTest, MissingFileRaisesAndKeepsTheReport)
{
    TfrReport report;
    // A missing file throws a stream error, and the report keeps its empty file name.
    EXPECT_THROW(report.LoadFromFile("/nonexistent/x.omr"), StreamError);
    EXPECT_TRUE(report.FileName.empty());
}

// Band types are stored as these numbers; each names its band.
TEST(ReportRecords, BandTypeNumbersAndNames)
{
    // The names by stored number, 0 to 21, in the order BandTypeName must return them.
    const char* names[] = { "Report Title", "Report Summary", "Page Header", "Page Footer",
        "Data Header", "Data Body", "Data Footer", "Detail Header", "Detail Data", "Detail Footer",
        "Subdetail Header", "Subdetail Data", "Subdetail Footer", "Overlay", "Column Header",
        "Column Footer", "Group Header", "Group Footer", "Cross Header", "Cross Data",
        "Cross Footer", "None" };
    for (int stored = 0; stored < 22; ++stored)
        EXPECT_EQ(BandTypeName(stored), names[stored]) << stored;
    // A number past the last band gives an empty name.
    EXPECT_EQ(BandTypeName(22), "");
    EXPECT_EQ(btGroupFooter, 17);
    EXPECT_EQ(btNone, 21);
}

} // namespace
} // namespace omx
