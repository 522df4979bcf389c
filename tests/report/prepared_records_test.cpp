#include "base/byte_stream.h"
#include "imaging/image_view.h"
#include "report/model.h"
#include "report/prepared_records.h"
#include "report/report_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

using namespace omx;
using namespace omx::imaging;
using namespace omx::report;

namespace
{

using Writer = std::function<void(Stream&)>;

// What PrintToStream writes for an evaluated object.
Writer recordOf(TfrView& view)
{
    return [&view](Stream& s) {
        view.PreparedMode = true;
        writeU8(s, static_cast<std::uint8_t>(view.ObjectType));
        view.SaveToStream(s);
    };
}

Writer rawBytes(std::vector<std::uint8_t> bytes)
{
    return [bytes](Stream& s) { s.write(bytes.data(), bytes.size()); };
}

// Writes each record to a plain stream and to `page`; the page must read
// back as the plain stream.
class TwoWays
{
public:
    TwoWays(PreparedRecords& records, CompactRecords& page)
        : m_records(records)
        , m_page(page)
    {
        add([](Stream& s) { WriteReportHeader(s); });
    }
    void add(const Writer& write)
    {
        write(m_plain);
        m_records.append(m_page, write);
    }
    void expectSame()
    {
        EXPECT_EQ(m_page.streamSize, m_plain.size());
        EXPECT_EQ(m_records.expand(m_page), m_plain.data());
    }

private:
    PreparedRecords& m_records;
    CompactRecords& m_page;
    MemoryStream m_plain;
};

TTQImageView stripes(int w, int h)
{
    TTQBitmap bitmap;
    bitmap.Allocate(w, h, TPixelFormat::pf24bit);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* px = bitmap.scanLine(y) + 3 * x;
            px[0] = std::uint8_t(x * 30);
            px[1] = px[2] = (x + y) % 3 ? 255 : 0;
        }
    TTQImageView view;
    view.Assign(bitmap);
    return view;
}

std::unique_ptr<TfrMemoView> memo(int left, int top, StringList lines)
{
    auto m = std::make_unique<TfrMemoView>();
    m->Left = left;
    m->Top = top;
    m->Width = 120;
    m->Height = 14;
    m->Font = { "Arial", 9, fsBold, 0x112233, 0 };
    m->FrameLines = frAll;
    m->PreparedLines = std::move(lines);
    return m;
}

} // namespace

TEST(PreparedRecords, PagesReadBackByteForByteAndRepeatsAreKeptOnce)
{
    PreparedRecords records;
    CompactRecords first, second;
    TwoWays a(records, first), b(records, second);

    // Rows of one column: only place and text differ.
    std::vector<std::unique_ptr<TfrMemoView>> rows;
    for (int i = 0; i < 40; ++i)
        rows.push_back(memo(36, 100 + 14 * i, { "Customer " + std::to_string(10000 + i) }));
    rows.push_back(memo(-20, -5, {})); // negative place, no text
    rows.push_back(memo(300, 700, { "two", "", "lines and a blank one" }));
    for (auto& row : rows)
        a.add(recordOf(*row));

    // An object of a named class reads as a text object.
    auto named = memo(10, 10, { "named" });
    a.add([&named](Stream& s) {
        named->PreparedMode = true;
        writeU8(s, gtAddIn);
        WriteShortString(s, "TfrCheckBoxView");
        named->SaveToStream(s);
    });

    // The same picture on both pages, at different places in the streams:
    // its record carries the position where it ends.
    TfrPictureView logo;
    logo.Width = 50;
    logo.Height = 40;
    logo.NewPicture().Assign(stripes(30, 20));
    a.add(recordOf(logo));
    auto headline = memo(36, 42, { "Orders by customer" });
    b.add(recordOf(*headline));
    logo.Top = 300;
    b.add(recordOf(logo));

    TfrShapeView shape;
    shape.ShapeKind = TfrShapeView::skTriangle;
    TfrLineView line;
    line.Width = 300;
    TfrSubReportView sub;
    sub.SubPage = 2;
    for (TfrView* v : std::initializer_list<TfrView*> { &shape, &line, &sub })
        b.add(recordOf(*v));

    a.expectSame();
    b.expectSame();
    // One style for the rows and the headline of the same column, one each
    // for the two memos placed elsewhere, the named class, the picture on
    // both pages, the shape, line and sub-report.
    EXPECT_EQ(records.styleCount(), 8u);
    // The rows take a fraction of their stream.
    EXPECT_LT(first.bytes.size() * 3, std::size_t(first.streamSize));
}

TEST(PreparedRecords, RepeatedTextsAndRowsReadBackOnPagesWrittenInTurn)
{
    PreparedRecords records;
    CompactRecords first, second;
    TwoWays a(records, first), b(records, second);
    // Rows of two columns, a group's name on every row; the pages are
    // written in turn, so each continues where its own records stopped.
    std::vector<std::unique_ptr<TfrMemoView>> objects;
    for (int i = 0; i < 30; ++i) {
        TwoWays& page = i % 3 == 2 ? b : a;
        const int top = 100 + 14 * i;
        objects.push_back(memo(36, top, { "Customer " + std::to_string(10000 + i / 10) }));
        objects.push_back(memo(175, top, { std::to_string(i) }));
        for (auto it = objects.end() - 2; it != objects.end(); ++it)
            page.add(recordOf(**it));
    }
    // The same text in other forms: two lines of which the first is the
    // name, no line, the name again after them, and a record that goes up.
    objects.push_back(memo(36, 600, { "Customer 10002", "" }));
    objects.push_back(memo(36, 614, {}));
    objects.push_back(memo(36, 50, { "Customer 10002" }));
    objects.push_back(memo(36, 50, {}));
    for (auto it = objects.end() - 4; it != objects.end(); ++it)
        a.add(recordOf(**it));
    a.expectSame();
    b.expectSame();
    // The pages' records read back after a page of other records was written.
    CompactRecords third;
    TwoWays c(records, third);
    c.add(recordOf(*objects.front()));
    c.expectSame();
    a.expectSame();
    // A row takes little more than its own text.
    EXPECT_LT(first.bytes.size() * 5, std::size_t(first.streamSize));
}

// Highlighted rows in a pattern: rows of two columns in which some rows
// differ from the rows around them only in the font colour of one column
// (a highlight), with the same text, so that nothing but the colour tells
// the records apart.
TEST(PreparedRecords, RowsThatDifferOnlyInFontColourReadBack)
{
    const struct {
        const char* name;
        bool (*highlighted)(int row);
    } patterns[] = {
        { "one row", [](int row) { return row == 4; } },
        { "every other row", [](int row) { return row % 2 == 1; } },
        { "the first row", [](int row) { return row == 0; } },
    };
    for (const auto& pattern : patterns) {
        SCOPED_TRACE(pattern.name);
        PreparedRecords records;
        CompactRecords page;
        TwoWays two(records, page);
        for (int row = 0; row < 9; ++row) {
            const int top = 100 + 14 * row;
            auto name = memo(36, top, { "Customer 10001" });
            auto amount = memo(175, top, { std::to_string(row) });
            if (pattern.highlighted(row))
                name->Font.color = 0x0000FF;
            two.add(recordOf(*name));
            two.add(recordOf(*amount));
        }
        two.expectSame();
    }
}

TEST(PreparedRecords, WhatIsNotAnObjectRecordIsKeptAsWritten)
{
    auto m = memo(1, 2, { "a", "b" });
    MemoryStream good;
    recordOf (*m)(good);
    std::vector<std::uint8_t> record = good.data();
    const std::size_t listAt = 1 + 16 + 18;

    std::vector<std::uint8_t> lineFeed = record;
    lineFeed[listAt + 2 + 2 + 1] = 10; // a separator the reader takes too
    std::vector<std::uint8_t> cut(record.begin(), record.begin() + listAt + 3);
    std::vector<std::uint8_t> tooShort(record.begin(), record.begin() + 20);

    TfrPictureView picture;
    picture.NewPicture().Assign(stripes(4, 4));
    MemoryStream pictureStream;
    recordOf(picture)(pictureStream);
    std::vector<std::uint8_t> wrongEnd = pictureStream.data();
    wrongEnd[listAt + 3 + 1] ^= 1; // the end position, off by one

    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        { "separator other than CR", lineFeed },
        { "text list cut short", cut },
        { "shorter than the fixed part", tooShort },
        { "picture end elsewhere", wrongEnd },
        { "one byte", { 7 } },
    };
    for (const auto& c : cases) {
        PreparedRecords records;
        CompactRecords page;
        TwoWays two(records, page);
        two.add(rawBytes(c.bytes));
        two.add(recordOf(*m)); // a good record after it still reads back
        SCOPED_TRACE(c.name);
        two.expectSame();
    }
}

TEST(PreparedRecords, AWriteThatThrowsKeepsNothing)
{
    PreparedRecords records;
    CompactRecords page;
    TwoWays two(records, page);
    auto m = memo(5, 6, { "kept" });
    two.add(recordOf(*m));
    const auto bytes = page.bytes;
    const auto size = page.streamSize;
    EXPECT_THROW(records.append(page,
                     [](Stream& s) {
                         writeU8(s, gtMemo);
                         writeI32(s, 1);
                         throw std::runtime_error("evaluation failed");
                     }),
        std::runtime_error);
    EXPECT_EQ(page.bytes, bytes);
    EXPECT_EQ(page.streamSize, size);
    // A record may not reach back into the records already kept.
    EXPECT_THROW(records.append(page, [](Stream& s) { s.setPosition(0); }), StreamError);
    two.add(recordOf(*m));
    two.expectSame();
}

TEST(PreparedRecords, WritesMixedWithSeeksAndGrowthReadBackAsWritten)
{
    // The small writes go to the stream's buffer directly; seeks back and
    // past the end, reads and a record longer than the buffer must still
    // give the bytes a plain stream holds.
    const std::string longLine(700, 'x');
    const Writer mixed = [&longLine](Stream& s) {
        const std::int64_t start = s.position();
        writeU8(s, 200); // not an object type: kept as written
        writeU32(s, 0x01020304);
        writeString(s, "abc");
        s.setPosition(start + 2);
        writeU16(s, 0xBEEF); // overwrites inside the record
        std::uint8_t back[2] = {};
        EXPECT_EQ(s.read(back, 2), 2u);
        EXPECT_EQ(back[0], 0x01);
        s.seek(5, SeekOrigin::End); // a gap of zeros
        writeI16(s, -2);
        writeString(s, longLine);
        writeF64(s, 0.5);
        EXPECT_EQ(s.size(), start + 1 + 4 + 3 + 5 + 2 + 700 + 8);
        EXPECT_EQ(s.position(), s.size());
    };
    PreparedRecords records;
    CompactRecords page;
    TwoWays two(records, page);
    two.add(mixed);
    auto m = memo(5, 6, { longLine });
    two.add(recordOf(*m));
    two.add(mixed);
    two.expectSame();
}
