// How the preview paints pages: the bounded cache of page pictures and the
// sketched text of small scales, which must look like the text it stands
// for at that size.

#include "base/format_settings.h"
#include "gui/canvas.h"
#include "report/data_source.h"
#include "report/expr/function_library.h"
#include "report/model.h"
#include "report/prepared_pages.h"
#include "report/preview/page_image_cache.h"
#include "report/preview/page_sketch.h"
#include "report/preview/preview_form.h"

#include <QApplication>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

using namespace omx;
using namespace omx::gui;
using namespace omx::preview;
using namespace omx::report;

namespace
{

// A list of 40 lines of 9-point text per page over `pages` pages: left,
// right and centred columns, one bold.
class ListReport
{
public:
    explicit ListReport(int pages)
    {
        SetDefaultFormatSettings(FormatSettings::fixed());
        ResetFunctionLibraries();
        rows.Name = "Rows";
        rows.RangeEnd = reCount;
        rows.RangeEndCount = pages * 40;
        report.ShowProgress = false;
        report.ModalPreview = false;
        report.OnCreateDataset = [this](const std::string& name, TfrDataset*& ds) {
            if (name == "Rows")
                ds = &rows;
        };
        TfrPage& page = report.Pages->Add();
        page.ChangePaper(9, 2100, 2970, poPortrait);
        auto band = std::make_unique<TfrBandView>();
        band->SetBandType(btMasterData);
        band->Top = 60;
        band->Height = 18;
        band->FormatText = "Rows";
        page.Objects.push_back(std::move(band));
        memo(page, 40, "Line [LINE#] of the list", 0, fsNone);
        memo(page, 250, "[LINE#]", 1, fsBold);
        memo(page, 360, "centred [LINE#]", 2, fsNone);
        EXPECT_TRUE(report.Prepare());
    }

    TfrDataset rows;
    TfrReport report;

private:
    static void memo(TfrPage& page, int left, const char* text, int alignment, unsigned style)
    {
        auto m = std::make_unique<TfrMemoView>();
        m->Left = left;
        m->Top = 60;
        m->Width = 180;
        m->Height = 16;
        m->Lines = { text };
        m->Alignment = alignment;
        m->Font = FontSpec { "Arial", 9, style, clBlack, 1 };
        m->Flags = 0;
        page.Objects.push_back(std::move(m));
    }
};

// Page 1 drawn at `zoom` pixels per point, sketched or with its glyphs.
QImage drawPage(TfrEMFPages& pages, double zoom, bool sketch)
{
    TfrPreparedPage& p = pages.GetPage(0);
    const int w = int(std::lround(p.PrnInfo.Pgw * zoom)),
              h = int(std::lround(p.PrnInfo.Pgh * zoom));
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    Canvas canvas(painter);
    p.Visible = true;
    const TRect rect { 0, 0, w, h };
    if (sketch)
        DrawPreviewPage(pages, 0, canvas, painter, rect);
    else
        pages.Draw(0, canvas, rect);
    return image;
}

// The ink of an image: the sum of each pixel's darkness (0 white, 1 black).
double ink(const QImage& image)
{
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += 1.0 - qGray(image.pixel(x, y)) / 255.0;
    return sum;
}

// The image in blocks of `n` x `n` pixels, each the mean darkness of its
// pixels: what the eye sees of text too small to read.
std::vector<double> blocks(const QImage& image, int n)
{
    std::vector<double> out;
    for (int by = 0; by + n <= image.height(); by += n)
        for (int bx = 0; bx + n <= image.width(); bx += n) {
            double sum = 0;
            for (int y = by; y < by + n; ++y)
                for (int x = bx; x < bx + n; ++x)
                    sum += 1.0 - qGray(image.pixel(x, y)) / 255.0;
            out.push_back(sum / (n * n));
        }
    return out;
}

} // namespace

TEST(PageSketch, TextIsSketchedOnlyWhereItIsTooSmallToRead)
{
    EXPECT_FALSE(SketchesText(9, 1.0));
    EXPECT_FALSE(SketchesText(9, 0.5)); // 6 pixels: still drawn
    EXPECT_TRUE(SketchesText(9, 0.25)); // 3 pixels
    EXPECT_TRUE(SketchesText(28, 0.1));
    EXPECT_FALSE(SketchesText(28, 0.25)); // 9 pixels
}

TEST(PageSketch, SketchedTextLooksLikeTheGlyphsAtThatSize)
{
    ListReport r(1);
    TfrEMFPages& pages = *r.report.EMFPages;
    for (double zoom : { 0.25, 0.1 }) {
        const QImage glyphs = drawPage(pages, zoom, false);
        const QImage sketch = drawPage(pages, zoom, true);
        if (const char* dir = std::getenv("OMX_PREVIEW_SHOT_DIR")) {
            const std::string name
                = std::string(dir) + "/sketch_" + std::to_string(int(zoom * 100));
            glyphs.save(QString::fromStdString(name + "_glyphs.png"));
            sketch.save(QString::fromStdString(name + "_sketch.png"));
        }
        ASSERT_EQ(glyphs.size(), sketch.size());
        EXPECT_NE(glyphs, sketch) << "sketched at " << zoom;
        // About as much ink, in the same places.
        const double a = ink(glyphs), b = ink(sketch);
        EXPECT_GT(a, 0);
        EXPECT_NEAR(b / a, 1.0, 0.25) << "ink at " << zoom << ": " << a << " vs " << b;
        const std::vector<double> g = blocks(glyphs, 4), s = blocks(sketch, 4);
        double diff = 0;
        for (std::size_t i = 0; i < g.size(); ++i)
            diff += std::abs(g[i] - s[i]);
        EXPECT_LT(diff / double(g.size()), 0.015) << "mean block difference at " << zoom;
    }
    // At a readable size the page is drawn as before, glyphs and all.
    EXPECT_EQ(drawPage(pages, 0.6, true), drawPage(pages, 0.6, false));
}

// A report of one page with one line of text per entry of `lines`, each
// 10-point Arial, one under the other.
class LineReport
{
public:
    explicit LineReport(const std::vector<std::string>& lines)
    {
        SetDefaultFormatSettings(FormatSettings::fixed());
        ResetFunctionLibraries();
        report.ShowProgress = false;
        report.ModalPreview = false;
        TfrPage& page = report.Pages->Add();
        page.ChangePaper(9, 2100, 2970, poPortrait);
        auto band = std::make_unique<TfrBandView>();
        band->SetBandType(btReportTitle);
        band->Top = 20;
        band->Height = 20 * int(lines.size()) + 20;
        page.Objects.push_back(std::move(band));
        int top = 20;
        for (const std::string& text : lines) {
            auto m = std::make_unique<TfrMemoView>();
            m->Left = 20;
            m->Top = top;
            m->Width = 540;
            m->Height = 18;
            m->Lines = { text };
            m->Font = FontSpec { "Arial", 10, fsNone, clBlack, 1 };
            m->Flags = 0;
            page.Objects.push_back(std::move(m));
            top += 20;
        }
        EXPECT_TRUE(report.Prepare());
    }

    TfrReport report;
};

// The horizontal centres of the marks drawn in `image` (runs of columns
// with ink), each weighted by its ink.
std::vector<double> markCentres(const QImage& image)
{
    std::vector<double> columns(std::size_t(image.width()), 0.0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            columns[std::size_t(x)] += 1.0 - qGray(image.pixel(x, y)) / 255.0;
    std::vector<double> centres;
    double ink = 0, moment = 0;
    for (int x = 0; x <= image.width(); ++x) {
        const double c = x < image.width() ? columns[std::size_t(x)] : 0.0;
        if (c > 0.05) {
            ink += c;
            moment += c * x;
        } else if (ink > 0) {
            centres.push_back(moment / ink);
            ink = moment = 0;
        }
    }
    return centres;
}

// Words keep even spacing at every zoom of the preview. In whole pixels
// every character's width was rounded and the blanks took up what the line
// lost or gained: at 50% they shrank to about a pixel, unevenly, and words
// ran together.
TEST(PreviewWordSpacing, BlanksStayEvenAtEveryZoom)
{
    // Marks one word apart: the distance between them is the blanks'.
    std::string marks;
    for (int i = 0; i < 24; ++i)
        marks += i ? "  I" : "I";
    LineReport r({ marks, "Invoice lines of the customer in the city of the time it was sent." });
    TfrEMFPages& pages = *r.report.EMFPages;
    for (double zoom : { 0.5, 1.0, 2.0 }) {
        const QImage page = drawPage(pages, zoom, false);
        if (const char* dir = std::getenv("OMX_PREVIEW_SHOT_DIR"))
            page.copy(0, 0, int(600 * zoom), int(80 * zoom))
                .save(QString::fromStdString(
                    std::string(dir) + "/words_" + std::to_string(int(zoom * 100)) + ".png"));
        // The marks' line: the first rows with ink.
        int top = 0;
        auto inked = [&](int y) {
            for (int x = 0; x < page.width(); ++x)
                if (qGray(page.pixel(x, y)) < 200)
                    return true;
            return false;
        };
        while (top < page.height() && !inked(top))
            ++top;
        int bottom = top;
        while (bottom < page.height() && inked(bottom))
            ++bottom;
        ASSERT_LT(top, page.height()) << "zoom " << zoom;
        const std::vector<double> centres
            = markCentres(page.copy(0, top, page.width(), bottom - top));
        ASSERT_EQ(centres.size(), 24u) << "zoom " << zoom;
        double least = 1e9, most = 0;
        for (std::size_t i = 1; i < centres.size(); ++i) {
            least = std::min(least, centres[i] - centres[i - 1]);
            most = std::max(most, centres[i] - centres[i - 1]);
        }
        // "I" and two blanks of 10-point Arial at 96 pixels per inch.
        const double expected = 10 * 96.0 / 72.0 * zoom * (0.278 + 2 * 0.278);
        EXPECT_LT(most - least, 0.6) << "zoom " << zoom << ": " << least << " to " << most;
        EXPECT_GT(least, 0.9 * expected) << "zoom " << zoom;
    }
}

TEST(PageImageCache, KeepsOnlyPagesOnScreenAtOneZoomWithinItsBytes)
{
    PageImageCache cache(3 * 100 * 100 * 4);
    const QSize size(100, 100);
    auto image = [&] {
        QImage i(size, QImage::Format_RGB32);
        i.fill(Qt::white);
        return i;
    };
    cache.keepOnly(0.5, [](int) { return true; });
    for (int page = 0; page < 4; ++page)
        if (cache.fits(size))
            cache.add(page, image());
    // The byte limit holds three pictures.
    EXPECT_EQ(cache.count(), 3);
    EXPECT_EQ(cache.bytes(), std::size_t(3 * 100 * 100 * 4));
    EXPECT_NE(cache.find(1, size), nullptr);
    EXPECT_EQ(cache.find(1, QSize(50, 50)), nullptr);
    EXPECT_EQ(cache.find(3, size), nullptr);

    // Pages that left the screen go; the others stay.
    cache.keepOnly(0.5, [](int page) { return page != 0; });
    EXPECT_EQ(cache.find(0, size), nullptr);
    EXPECT_NE(cache.find(2, size), nullptr);
    EXPECT_EQ(cache.count(), 2);
    // Another zoom: every picture goes.
    cache.keepOnly(0.25, [](int) { return true; });
    EXPECT_EQ(cache.count(), 0);
    EXPECT_EQ(cache.bytes(), 0u);
}

TEST(PreviewPaint, SmallZoomsDrawEveryPageOnScreenWithinAFewPaints)
{
    ListReport r(200);
    TPreviewForm form;
    form.resize(900, 700);
    form.ShowReport(r.report);
    form.setWindowState(Qt::WindowNoState);
    form.resize(900, 700);
    QApplication::processEvents();
    form.PaintBudget = std::chrono::milliseconds(0); // one page per paint
    form.SelectZoom(10);
    form.PBox->repaint();
    TfrEMFPages& pages = *form.Pages();
    int onScreen = 0;
    for (int i = 0; i < form.PageCount(); ++i)
        onScreen += pages.GetPage(i).Visible ? 1 : 0;
    ASSERT_GT(onScreen, 10);
    // The first paint drew the current page and left the rest for later.
    EXPECT_GT(pages.GetPage(form.CurPage - 1).Draws, 0);
    EXPECT_TRUE(form.PaintPending());
    int paints = 0;
    while (form.PaintPending() && paints < 1000) {
        QApplication::processEvents();
        ++paints;
    }
    EXPECT_FALSE(form.PaintPending());
    // Every page on screen has been drawn once and is kept as a picture: a
    // repaint draws no page again.
    std::vector<int> draws;
    for (int i = 0; i < form.PageCount(); ++i) {
        draws.push_back(pages.GetPage(i).Draws);
        if (pages.GetPage(i).Visible) {
            EXPECT_GT(draws.back(), 0) << i;
        }
    }
    const QImage before = form.PBox->grab().toImage();
    EXPECT_EQ(form.PBox->grab().toImage(), before);
    for (int i = 0; i < form.PageCount(); ++i)
        EXPECT_EQ(pages.GetPage(i).Draws, draws[std::size_t(i)]) << i;
    EXPECT_FALSE(form.PaintPending());
    // Off-screen pages are not drawn and keep nothing.
    EXPECT_FALSE(pages.GetPage(form.PageCount() - 1).Visible);
    EXPECT_EQ(pages.GetPage(form.PageCount() - 1).Draws, 0);
    EXPECT_FALSE(pages.GetPage(form.PageCount() - 1).Page);
}
