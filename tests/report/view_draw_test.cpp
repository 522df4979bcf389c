#include "base/byte_stream.h"
#include "gui/canvas.h"
#include "gui/print_pdf.h"
#include "imaging/image_view.h"
#include "report/memo_layout.h"
#include "report/model.h"
#include "report/view_draw.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>

using namespace omx;
using namespace omx::gui;
using namespace omx::imaging;
using namespace omx::report;

namespace
{

// The context of a built report: objects draw without design marks.
ViewContext builtContext(ReportViewServices* services = nullptr)
{
    ViewContext context;
    context.building = true;
    context.services = services;
    return context;
}

// A white page with a canvas; objects draw as in a built report at scale 1.
// With OMBREXA_RENDER_DIR set, the picture is also saved there as a PNG.
class Page
{
public:
    Page(int w, int h, const char* name)
        : m_image(w, h, QImage::Format_RGB32)
        , m_name(name)
    {
        m_image.fill(Qt::white);
        m_painter = std::make_unique<QPainter>(&m_image);
        m_canvas = std::make_unique<Canvas>(*m_painter);
    }
    Canvas& canvas() { return *m_canvas; }
    ViewContext& context() { return m_context; }
    const QImage& image()
    {
        if (m_painter) {
            m_canvas.reset();
            m_painter->end();
            m_painter.reset();
            if (const char* dir = std::getenv("OMBREXA_RENDER_DIR"))
                m_image.save(QString("%1/%2.png").arg(dir, m_name));
        }
        return m_image;
    }
    bool ink(int x, int y) { return image().pixel(x, y) != qRgb(255, 255, 255); }
    QRgb at(int x, int y) { return image().pixel(x, y); }

private:
    QImage m_image;
    QString m_name;
    std::unique_ptr<QPainter> m_painter;
    std::unique_ptr<Canvas> m_canvas;
    ViewContext m_context = builtContext();
};

template <typename View> std::unique_ptr<View> make(int l, int t, int w, int h)
{
    auto v = std::make_unique<View>();
    v->Left = l;
    v->Top = t;
    v->Width = w;
    v->Height = h;
    return v;
}

// Bracket blocks: "[X]" becomes the mapped text; conditions hold when set.
class FakeServices : public ReportViewServices
{
public:
    std::string CalcExpressionText(std::string_view text) override
    {
        if (text == "bad")
            throw std::runtime_error("bad formula");
        return "=" + std::string(text);
    }
    void ExpandBracketExpressions(std::string& text) override
    {
        const auto pos = text.find("[X]");
        if (pos != std::string::npos)
            text.replace(pos, 3, x);
    }
    bool ConditionHolds(const std::string&) override { return condition; }
    const db::Field* BoundField(const TfrView&) override { return nullptr; }

    std::string x = "a\r\nb";
    bool condition = false;
};

} // namespace

TEST(ViewGeometry, CalcDrawRectTable)
{
    struct Case {
        double scale;
        int offset;
        float frameWidth;
        std::uint16_t lines;
        TRect drawRect;
        int insetX, insetY;
    };
    // Object at 10, 20, 100 x 50.
    const Case cases[] = {
        { 1.0, 0, 1, 0, { 10, 20, 111, 71 }, 2, 1 }, // half of 1 rounds to 0
        { 1.0, 0, 1, frAll, { 10, 20, 111, 71 }, 2, 1 },
        { 1.0, 0, 3, frAll, { 11, 21, 109, 69 }, 4, 2 },
        { 2.0, 5, 1, frAll, { 25, 45, 225, 145 }, 3, 1 },
        { 0.5, 0, 4, frLeft | frTop, { 5, 10, 56, 36 }, 3, 1 },
    };
    const ViewContext built = builtContext();
    for (const Case& c : cases) {
        auto v = make<TfrLineView>(10, 20, 100, 50);
        v->ScaleX = v->ScaleY = c.scale;
        v->OffsetX = v->OffsetY = c.offset;
        v->FrameWidth = c.frameWidth;
        v->FrameLines = c.lines;
        v->CalcDrawRect(built);
        EXPECT_EQ(v->DrawRect, c.drawRect) << c.scale << " " << c.frameWidth;
        EXPECT_EQ(v->InsetX, c.insetX);
        EXPECT_EQ(v->InsetY, c.insetY);
        v->RestoreCoords();
        EXPECT_EQ(v->Left, 10);
        EXPECT_EQ(v->Width, 100);
        EXPECT_EQ(v->FrameWidth, c.frameWidth);
    }
    auto v = make<TfrLineView>(10, 20, 100, 50);
    v->ScaleX = 3;
    v->CalcDrawRect(ViewContext {});
    EXPECT_EQ(v->ScaleX, 1.0); // the designer draws at scale 1
}

TEST(ViewDraw, WideDottedFrameIsSolid)
{
    Page p(60, 60, "frame_wide_dotted");
    auto v = make<TfrMemoView>(10, 10, 40, 40);
    v->FrameLines = frAll;
    v->FrameWidth = 3;
    v->FrameStyle = 2; // dot
    v->SetCanvas(&p.canvas());
    v->CalcDrawRect(p.context());
    v->DrawFrame(p.context());
    v->RestoreCoords();
    for (int y = 12; y < 48; ++y)
        EXPECT_TRUE(p.ink(10, y)) << y;
    for (int x = 12; x < 48; ++x)
        EXPECT_TRUE(p.ink(x, 10)) << x;
    EXPECT_FALSE(p.ink(30, 30));
}

TEST(ViewDraw, LeftAndBottomFrameLinesOnly)
{
    Page p(60, 60, "frame_left_bottom");
    auto v = make<TfrMemoView>(10, 10, 30, 30);
    v->FrameLines = frLeft | frBottom;
    v->SetCanvas(&p.canvas());
    v->CalcDrawRect(p.context());
    v->DrawFrame(p.context());
    v->RestoreCoords();
    EXPECT_TRUE(p.ink(10, 20));
    EXPECT_TRUE(p.ink(10, 11));
    EXPECT_FALSE(p.ink(10, 10)); // a polyline leaves out its last point
    EXPECT_TRUE(p.ink(25, 41)); // bottom at B + 1
    EXPECT_FALSE(p.ink(25, 10)); // no top
    EXPECT_FALSE(p.ink(41, 25)); // no right
    EXPECT_FALSE(p.ink(40, 25));
}

TEST(ViewDraw, DottedThinFrameHasGaps)
{
    Page p(60, 60, "frame_dotted");
    auto v = make<TfrMemoView>(10, 10, 40, 40);
    v->FrameLines = frAll;
    v->FrameStyle = 2;
    v->SetCanvas(&p.canvas());
    v->CalcDrawRect(p.context());
    v->DrawFrame(p.context());
    v->RestoreCoords();
    int gaps = 0;
    for (int x = 12; x < 48; ++x)
        gaps += !p.ink(x, 10);
    EXPECT_GT(gaps, 5);
}

TEST(ViewDraw, LineBecomesHorizontalForGood)
{
    Page p(200, 60, "line");
    auto v = make<TfrLineView>(10, 20, 100, 20);
    v->FrameLines = frLeft;
    v->Draw(p.canvas(), p.context());
    EXPECT_EQ(v->Height, 0);
    EXPECT_EQ(v->FrameLines, frTop);
    EXPECT_EQ(v->Width, 100);
    EXPECT_TRUE(p.ink(50, 20));
    EXPECT_FALSE(p.ink(50, 30));
    Page q(200, 60, "vertical_line");
    auto vertical = make<TfrLineView>(10, 10, 5, 40);
    vertical->Draw(q.canvas(), q.context());
    EXPECT_EQ(vertical->Width, 0);
    EXPECT_EQ(vertical->FrameLines, frLeft);
}

TEST(ViewDraw, StretchedPictureKeepsAspectAndCentres)
{
    Page p(140, 140, "picture_aspect");
    auto v = make<TfrPictureView>(10, 10, 100, 100);
    v->Flags = flPictStretched | flPictRatio | flPictCenter;
    TTQImageView& pic = v->NewPicture();
    pic.Bitmap().Allocate(200, 100, TPixelFormat::pf24bit);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            pic.Bitmap().setPixel(x, y, BgrColor { 0, 0, 255 });
    v->Draw(p.canvas(), p.context());
    const QRgb red = qRgb(255, 0, 0);
    // DrawRect is 101 high: 50 rows centred from 10 + 25.
    EXPECT_NE(p.at(50, 34), red);
    EXPECT_EQ(p.at(50, 35), red);
    EXPECT_EQ(p.at(10, 60), red);
    EXPECT_EQ(p.at(109, 84), red);
    EXPECT_NE(p.at(50, 85), red);
    EXPECT_EQ(p.at(110, 60), red); // DrawRect ends one past the width
    EXPECT_NE(p.at(111, 60), red);
}

TEST(ViewDraw, ShapesFillWithTheirBrush)
{
    Page p(200, 80, "shapes");
    const Color blue = rgbColor(0, 0, 255);
    for (int kind :
        { TfrShapeView::skEllipse, TfrShapeView::skTriangle, TfrShapeView::skRoundRectangle }) {
        auto v = make<TfrShapeView>(10 + 60 * (kind - 1), 10, 50, 50);
        v->ShapeKind = std::uint8_t(kind);
        v->FillColor = blue;
        v->FrameLines = frAll;
        v->Draw(p.canvas(), p.context());
    }
    EXPECT_EQ(p.at(35, 35), qRgb(0, 0, 255)); // ellipse centre
    EXPECT_FALSE(p.ink(11, 11)); // outside the ellipse
    EXPECT_EQ(p.at(95, 45), qRgb(0, 0, 255)); // inside the triangle
    EXPECT_FALSE(p.ink(72, 15)); // beside its apex
    EXPECT_EQ(p.at(155, 35), qRgb(0, 0, 255));
}

TEST(ViewDraw, SubReportShowsItsPage)
{
    Page p(200, 60, "subreport");
    auto v = make<TfrSubReportView>(10, 10, 150, 30);
    v->SubPage = 1;
    std::vector<std::string> texts;
    p.canvas().setTextObserver([&](int, int, const std::string& t) { texts.push_back(t); });
    v->Draw(p.canvas(), p.context());
    EXPECT_EQ(texts, std::vector<std::string> { "Subreport on page 2" });
    EXPECT_TRUE(p.ink(10, 25));
}

class MemoTest : public ::testing::Test
{
protected:
    MemoTest() { SetLayoutMeasurer(&measurer); }
    ~MemoTest() override { SetLayoutMeasurer(nullptr); }

    struct RecordedLine {
        int x, y;
        std::string text;
    };

    std::vector<RecordedLine> drawn(TfrMemoView& v, Page& p)
    {
        std::vector<RecordedLine> out;
        p.canvas().setTextObserver([&](int x, int y, const std::string& t) {
            out.push_back({ x, y, t });
        });
        v.Draw(p.canvas(), p.context());
        return out;
    }

    FixedTextMeasurer measurer { 7 };
};

TEST_F(MemoTest, TwoDesignLinesWithAValueHoldingALineBreak)
{
    FakeServices services;
    ViewContext context = builtContext(&services);
    auto v = make<TfrMemoView>(0, 0, 200, 100);
    v->Lines = { "first", "x[X]y" };
    v->ExpandVariables(context);
    EXPECT_EQ(v->PreparedLines, (StringList { "first", "xa", "by" }));
    EXPECT_EQ(context.valueText, "first\r\nxa\r\nby\r\n");
    v->Lines = { "", "bad", "1+1" };
    v->Flags = flFormula;
    v->ExpandVariables(context);
    EXPECT_EQ(v->PreparedLines, (StringList { "", "Error", "=1+1" }));
    // Evaluated again with fewer lines, the object keeps none of the last ones.
    v->Lines = { "one" };
    v->Flags = 0;
    v->ExpandVariables(context);
    EXPECT_EQ(v->PreparedLines, (StringList { "one" }));
    EXPECT_EQ(context.valueText, "one\r\n");
}

TEST_F(MemoTest, ContentHeightOfStretchedWrappedText)
{
    auto v = make<TfrMemoView>(0, 0, 50, 10);
    v->Lines = { "Hello, world" };
    v->Flags = flStretched | flWordWrap;
    ViewContext context = builtContext();
    // Available 50 - 2 x 3 = 44 pixels: "Hello," (42) fits, "world" next.
    const int h = v->ContentHeight(context);
    EXPECT_EQ(context.wrapLines.size(), 2u);
    EXPECT_EQ(DecodeWrappedLine(context.wrapLines[0]).text, "Hello,");
    EXPECT_EQ(h, 3 * v->InsetY + 2 * 13);
    EXPECT_EQ(v->LineHeight(), 13);
    v->Visible = 0;
    EXPECT_EQ(v->ContentHeight(context), 0);
    v->Visible = -1;
    v->Flags = flWordWrap;
    EXPECT_EQ(v->ContentHeight(context), 10); // not stretched: the design height
}

// A text of many lines in a small frame lays out and draws only the lines
// the frame can show, and a line far wider than the paper only the
// characters that can show: the picture is that of the text cut to what
// shows.
TEST_F(MemoTest, ALongTextDrawsOnlyWhatItsFrameShows)
{
    std::string words;
    for (int i = 0; words.size() < 60000; ++i)
        words += "word" + std::to_string(i) + " ";
    const struct {
        std::uint16_t flags;
        bool printing;
        int width, height;
        std::size_t shownPart; // characters enough for every line shown
    } cases[] = {
        { flWordWrap, false, 14, 6, 400 }, // a 10 x 4 point frame, screen
        { flWordWrap, true, 14, 6, 400 },
        { flWordWrap, false, 200, 60, 2000 },
        { 0, true, 40, 20, 2000 }, // one line, printed past its frame
        { 0, false, 40, 20, 2000 },
    };
    // Counts the bytes the layout measures.
    struct CountingMeasurer : FixedTextMeasurer {
        CountingMeasurer()
            : FixedTextMeasurer(7)
        {
        }
        int TextWidth(std::string_view text) override
        {
            measured += text.size();
            return FixedTextMeasurer::TextWidth(text);
        }
        std::size_t measured = 0;
    } counting;
    SetLayoutMeasurer(&counting);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.flags << " " << c.printing << " " << c.width);
        QImage pictures[2];
        std::vector<RecordedLine> lines[2];
        for (int k = 0; k < 2; ++k) {
            counting.measured = 0;
            Page p(600, 200, "memo_long_text");
            auto v = make<TfrMemoView>(20, 20, c.width, c.height);
            v->Flags = c.flags;
            v->Printing = c.printing;
            v->Lines = { k == 0 ? words : words.substr(0, c.shownPart) };
            lines[k] = drawn(*v, p);
            pictures[k] = p.image();
            // Wrapped, only the lines that show are laid out.
            if (k == 0 && (c.flags & flWordWrap)) {
                EXPECT_LT(counting.measured, 20000u);
            }
        }
        EXPECT_TRUE(pictures[0] == pictures[1]) << "the long text draws otherwise";
        ASSERT_FALSE(lines[0].empty());
        std::size_t characters = 0;
        for (const RecordedLine& line : lines[0])
            characters += line.text.size();
        EXPECT_LE(lines[0].size(), 12u);
        EXPECT_LT(characters, 2000u);
    }
    SetLayoutMeasurer(&measurer);
}

TEST_F(MemoTest, AlignmentPlacesTheLines)
{
    Page p(300, 200, "memo_alignment");
    auto left = make<TfrMemoView>(10, 10, 200, 60);
    left->Lines = { "one", "two" };
    auto lines = drawn(*left, p);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].x, 10 + left->InsetX);
    EXPECT_EQ(lines[0].y, 10 + left->InsetY);
    EXPECT_EQ(lines[1].y - lines[0].y, 13);

    auto centred = make<TfrMemoView>(10, 100, 200, 60);
    centred->Lines = { "one", "two" };
    centred->Alignment = 2 | 8;
    lines = drawn(*centred, p);
    ASSERT_EQ(lines.size(), 2u);
    p.canvas().font().spec = centred->Font;
    p.canvas().font().height = -13;
    const int a = p.canvas().TextWidth("one");
    EXPECT_EQ(lines[0].x, 10 + centred->InsetX + (200 - 2 * centred->InsetX - a) / 2);
    // Up by half the two lines and half the descent from the middle.
    const int descent = p.canvas().FontDescent();
    const int middle = 100 + 61 / 2;
    EXPECT_EQ(
        lines[0].y, middle - 13 - int(std::lround(descent * 96.0 / 72.0 / 2)) + centred->InsetY);
    EXPECT_EQ(centred->Top, 100); // restored after drawing
}

TEST_F(MemoTest, ZoomedLineKeepsItsMeasuredWidthOverItsBlanks)
{
    Page p(400, 100, "memo_zoom");
    auto v = make<TfrMemoView>(0, 0, 300, 40);
    v->Lines = { "aa bb cc" };
    v->Alignment = 1; // right
    // Laid out at scale 1 with the fixed measurer: 8 x 7 = 56 pixels.
    v->ScaleX = v->ScaleY = 0.5;
    const auto lines = drawn(*v, p);
    ASSERT_EQ(lines.size(), 1u);
    // At half size the line is about 28 pixels wide whatever the font
    // measures: its blanks absorb the difference (within the rounding of
    // one step per blank).
    const int scaledWidth = 150;
    EXPECT_NEAR(lines[0].x, scaledWidth - v->InsetX - 28 - 1, 1);
}

TEST_F(MemoTest, BlanksOfAStretchedOrShrunkLineStayEven)
{
    // Whatever width the line was measured at (so whatever zoom draws it),
    // the difference is spread over all blanks alike: the letters' starts
    // follow each other at steps that differ by a pixel at most.
    for (int width = 90; width <= 190; width += 3) {
        SCOPED_TRACE(width);
        Page p(400, 60, "memo_blanks");
        auto v = make<TfrMemoView>(0, 0, 390, 40);
        v->Lines = { EncodeWrappedLine("x x x x x x x x x", true, width) };
        drawn(*v, p);
        std::vector<int> starts;
        bool inInk = false;
        for (int x = 0; x < 400; ++x) {
            bool ink = false;
            for (int y = 0; y < 40 && !ink; ++y)
                ink = qGray(p.at(x, y)) < 160;
            if (ink && !inInk)
                starts.push_back(x);
            inInk = ink;
        }
        ASSERT_EQ(starts.size(), 9u);
        std::vector<int> steps;
        for (std::size_t i = 1; i < starts.size(); ++i)
            steps.push_back(starts[i] - starts[i - 1]);
        const auto [low, high] = std::minmax_element(steps.begin(), steps.end());
        EXPECT_LE(*high - *low, 1) << ::testing::PrintToString(steps);
    }
}

TEST_F(MemoTest, HighlightAppliesOnlyWhileTheConditionHolds)
{
    FakeServices services;
    ViewContext context = builtContext(&services);
    auto v = make<TfrMemoView>(0, 0, 100, 20);
    v->Lines = { "x" };
    v->HighlightCondition = "[Amount] > 100";
    v->HighlightFillColor = rgbColor(255, 255, 0);
    v->HighlightFontColor = rgbColor(255, 0, 0);
    v->PreparedMode = true;
    for (bool holds : { false, true }) {
        services.condition = holds;
        MemoryStream stream;
        v->PrintToStream(stream, context);
        EXPECT_EQ(v->FillColor, ColorNone); // restored
        stream.setPosition(0);
        EXPECT_EQ(readU8(stream), 0);
        auto back = std::make_unique<TfrMemoView>();
        back->PreparedMode = true;
        back->LoadFromStream(stream);
        EXPECT_EQ(back->FillColor, holds ? rgbColor(255, 255, 0) : ColorNone);
        EXPECT_EQ(back->Font.color, holds ? rgbColor(255, 0, 0) : clBlack);
    }
    v->Visible = 0;
    MemoryStream none;
    v->PrintToStream(none, context);
    EXPECT_EQ(none.size(), 0);
}

TEST(ViewPrint, APageOfObjectsPrintsToPdfAtDeviceResolution)
{
    QTemporaryDir dir;
    const char* renderDir = std::getenv("OMBREXA_RENDER_DIR");
    const QString path
        = renderDir ? QString("%1/objects.pdf").arg(renderDir) : dir.filePath("objects.pdf");
    PdfPrintTarget target(path.toStdString(), 300);
    ViewContext context = builtContext();
    target.BeginJob("Objects", PrintPaper { 9, 2100, 2970, 0 });
    std::vector<std::unique_ptr<TfrView>> views;
    auto memo = [&](int l, int t, int w, int h, std::string text, int align, std::uint16_t flags) {
        auto v = make<TfrMemoView>(l, t, w, h);
        v->Lines = TextToStringList(text);
        v->Alignment = align;
        v->Flags = flags;
        v->FrameLines = frAll;
        views.push_back(std::move(v));
    };
    memo(40, 40, 200, 40, "Left aligned text in a frame", 0, 0);
    memo(260, 40, 200, 40, "Right aligned, justified to its measured width", 1, 0);
    memo(40, 100, 200, 60, "Centred both ways", 2 | 8, 0);
    memo(260, 100, 120, 80, "A paragraph that wraps at the blanks of its words", 0, flWordWrap);
    auto filled = make<TfrMemoView>(40, 200, 420, 30);
    filled->Lines = { "Total: 1,234.50" };
    filled->Alignment = 1 | 16;
    filled->FillColor = rgbColor(230, 230, 250);
    filled->FrameLines = frTop | frBottom;
    filled->FrameWidth = 2;
    filled->Font.style = fsBold;
    views.push_back(std::move(filled));
    auto line = make<TfrLineView>(40, 250, 420, 1);
    views.push_back(std::move(line));
    auto shape = make<TfrShapeView>(40, 270, 100, 60);
    shape->ShapeKind = TfrShapeView::skRoundRectangle;
    shape->FillColor = rgbColor(255, 240, 200);
    shape->FrameLines = frAll;
    views.push_back(std::move(shape));
    const double k = 300.0 / 72.0;
    for (auto& v : views) {
        v->ScaleX = v->ScaleY = k;
        v->Printing = true;
        v->Draw(target.canvas(), context);
    }
    target.EndJob();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("/MediaBox"));
}

namespace
{

// The words of a PDF file as pdftotext places them: text and left edge.
struct PlacedWord {
    QString text;
    double left = 0;
    double top = 0;
    double right = 0;
};

std::vector<PlacedWord> pdfWords(const QString& pdf)
{
    QProcess run;
    run.start(QStringLiteral("pdftotext"), { QStringLiteral("-bbox"), pdf, QStringLiteral("-") });
    EXPECT_TRUE(run.waitForFinished(30000));
    const QString html = QString::fromUtf8(run.readAllStandardOutput());
    static const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)"[^>]*>([^<]*)</word>)re"));
    std::vector<PlacedWord> pieces;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        pieces.push_back({ m.captured(4).normalized(QString::NormalizationForm_KC),
            m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble() });
    }
    // A reader may give each letter of a word placed glyph by glyph as a
    // word of its own: letters that touch on one line are one word, read
    // from left to right.
    std::stable_sort(pieces.begin(), pieces.end(), [](const PlacedWord& a, const PlacedWord& b) {
        return std::lround(a.top) != std::lround(b.top) ? a.top < b.top : a.left < b.left;
    });
    std::vector<PlacedWord> words;
    for (const PlacedWord& p : pieces) {
        if (!words.empty() && std::lround(words.back().top) == std::lround(p.top)
            && p.left - words.back().right < 1.5) {
            words.back().text += p.text;
            words.back().right = p.right;
        } else {
            words.push_back(p);
        }
    }
    return words;
}

// The left edges of a line's words, in the order they are written: a word
// is found as written or with its letters the other way round (as a reader
// may give a right-to-left word back).
std::vector<double> leftEdges(const std::vector<PlacedWord>& words, const QStringList& line)
{
    std::vector<double> edges;
    for (const QString& w : line) {
        QString reversed = w;
        std::reverse(reversed.begin(), reversed.end());
        const auto it = std::find_if(words.begin(), words.end(),
            [&](const PlacedWord& p) { return p.text == w || p.text == reversed; });
        EXPECT_NE(it, words.end()) << w.toStdString();
        edges.push_back(it == words.end() ? -1 : it->left);
    }
    return edges;
}

} // namespace

// Right-to-left text prints as the preview and the design surface draw it:
// the first word written stands at the right, the words follow leftwards,
// Hebrew and Arabic alike, justified or not, on the print path (whole
// device pixels) and the screen path (fractional advances) of the one
// routine that draws a line.
TEST(ViewPrint, RightToLeftWordsPrintInTheOrderThePreviewDrawsThem)
{
    const QStringList hebrew = QString::fromUtf8("דג סקרן שט בים").split(u' ');
    const QStringList arabic = QString::fromUtf8("نص حكيم له سر").split(u' ');
    QTemporaryDir dir;
    std::map<bool, std::vector<PlacedWord>> printed;
    for (const bool printing : { true, false }) {
        SCOPED_TRACE(printing ? "print" : "preview");
        const QString path = dir.filePath(printing ? "print.pdf" : "preview.pdf");
        {
            PdfPrintTarget target(path.toStdString(), 300);
            ViewContext context = builtContext();
            target.BeginJob("Right to left", PrintPaper { 9, 2100, 2970, 0 });
            const double k = printing ? 300.0 / 72.0 : 2.0;
            int top = 40;
            for (const QStringList* line : { &hebrew, &arabic })
                for (const int align : { 0, 1 }) {
                    auto v = make<TfrMemoView>(40, top, 400, 30);
                    // As the page builder leaves a measured line: its width
                    // wider than the letters, the blanks taking the rest.
                    v->Lines = { align == 1
                            ? EncodeWrappedLine(line->join(u' ').toStdString(), true, 300)
                            : line->join(u' ').toStdString() };
                    v->Alignment = align;
                    v->Font.name = "DejaVu Sans";
                    v->Font.size = 14;
                    v->ScaleX = v->ScaleY = k;
                    v->Printing = printing;
                    v->Draw(target.canvas(), context);
                    top += 40;
                }
            target.EndJob();
        }
        printed[printing] = pdfWords(path);
        // One line of the page after the other, each line's words by itself.
        std::map<int, std::vector<PlacedWord>> lines;
        for (const PlacedWord& w : printed[printing])
            lines[int(std::lround(w.top / 4))].push_back(w);
        ASSERT_EQ(lines.size(), 4u);
        int lineNumber = 0;
        for (const auto& [top, words] : lines) {
            const QStringList& line = lineNumber++ < 2 ? hebrew : arabic;
            const std::vector<double> edges = leftEdges(words, line);
            for (std::size_t i = 1; i < edges.size(); ++i)
                EXPECT_LT(edges[i], edges[i - 1])
                    << line.join(u' ').toStdString() << " (line " << lineNumber << "): word " << i
                    << " is not left of the one before it";
        }
    }
    // The same words, in the same order, on both paths.
    ASSERT_EQ(printed[true].size(), printed[false].size());
    for (std::size_t i = 0; i < printed[true].size(); ++i)
        EXPECT_EQ(printed[true][i].text, printed[false][i].text) << i;
}
