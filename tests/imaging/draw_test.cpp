// Drawing pictures on QPainter: the exact blending arithmetic, opacity and
// alpha, bad pictures, metafiles; and PNG written by us read by Qt's reader.
#include "fixture_support.h"
#include "metafile_support.h"

#include "imaging/blend.h"
#include "imaging/image_draw.h"
#include "imaging/image_stream.h"
#include "imaging/image_view.h"
#include "imaging/picture_types.h"

#include "tests/imaging/pool_blocker.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace omx::imaging;

namespace omx::test
{
namespace
{

class QtEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "imaging_draw_tests";
        static char* argv[] = { name, nullptr };
        if (!QGuiApplication::instance())
            m_app = std::make_unique<QGuiApplication>(argc, argv);
    }

    // The application must go before main returns: Qt's own statics are
    // gone by the time the test framework's environments are destroyed.
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QGuiApplication> m_app;
};
::testing::Environment* const qtEnvironment
    = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

TTQImageView solid(int w, int h, BgrColor c)
{
    TTQImageView v;
    v.Bitmap().Allocate(w, h, TPixelFormat::pf24bit);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            v.Bitmap().setPixel(x, y, c);
    return v;
}

TTQBitmap target(int w, int h, uint8_t value)
{
    TTQBitmap t;
    t.Allocate(w, h, TPixelFormat::pf24bit);
    t.Fill(value);
    return t;
}

TEST(BlendOnto, ColourRowsRoundTowardsMinusInfinity)
{
    for (int s : { 0, 1, 100, 254, 255 })
        for (int t : { 0, 1, 127, 200, 255 })
            for (int w : { 0, 1, 127, 128, 129, 254 }) {
                TTQImageView pic = solid(1, 1, BgrColor { uint8_t(s), uint8_t(s), uint8_t(s) });
                TTQBitmap tgt = target(1, 1, uint8_t(t));
                BlendOnto(pic, tgt, 0, 0, 1, 1, w);
                const int expected = t + int(std::floor(w * double(s - t) / 256));
                ASSERT_EQ(tgt.scanLine(0)[0], expected) << s << " " << t << " " << w;
            }
}

TEST(BlendOnto, MonoPicturesMoveTowardsWhiteAndBlack)
{
    TTQImageView pic;
    pic.Bitmap().Allocate(2, 1, TPixelFormat::pf1bit);
    setBit(pic.Bitmap().scanLine(0), 0); // white, then black
    TTQBitmap overBlack = target(2, 1, 0);
    BlendOnto(pic, overBlack, 0, 0, 2, 1, 128);
    EXPECT_EQ(overBlack.scanLine(0)[0], 127);
    EXPECT_EQ(overBlack.scanLine(0)[3], 0);
    TTQBitmap overWhite = target(2, 1, 255);
    BlendOnto(pic, overWhite, 0, 0, 2, 1, 128);
    EXPECT_EQ(overWhite.scanLine(0)[0], 255);
    EXPECT_EQ(overWhite.scanLine(0)[3], 255 - 128); // 255 - ceil(255 * 128 / 256)
    TTQBitmap grey = target(2, 1, 100);
    BlendOnto(pic, grey, 0, 0, 2, 1, 77);
    EXPECT_EQ(grey.scanLine(0)[0], 100 + (155 * 77) / 256);
    EXPECT_EQ(grey.scanLine(0)[3], 100 - (100 * 77 + 255) / 256);
}

TEST(BlendOnto, WeightsAlphaAndClamping)
{
    TTQImageView pic = solid(3, 1, bgrFromRgb(200, 200, 200));
    TTQBitmap alpha;
    alpha.Allocate(3, 1, TPixelFormat::pf8bit);
    alpha.scanLine(0)[0] = 0;
    alpha.scanLine(0)[1] = 64;
    alpha.scanLine(0)[2] = 255;
    pic.AssignAlphaChannel(alpha);
    TTQBitmap t = target(3, 1, 0);
    BlendOnto(pic, t, 0, 0, 3, 1, 100); // min(opacity, alpha)
    EXPECT_EQ(t.scanLine(0)[0], 0);
    EXPECT_EQ(t.scanLine(0)[3], 200 * 64 / 256);
    EXPECT_EQ(t.scanLine(0)[6], 200 * 100 / 256);
    TTQBitmap full = target(3, 1, 0);
    BlendOnto(pic, full, 0, 0, 3, 1, 255); // alpha alone
    EXPECT_EQ(full.scanLine(0)[6], 199);
    TTQImageView noAlpha = solid(3, 1, bgrFromRgb(200, 200, 200));
    TTQBitmap untouched = target(3, 1, 9);
    BlendOnto(noAlpha, untouched, 0, 0, 3, 1, 255);
    EXPECT_EQ(untouched.scanLine(0)[0], 9);
    TTQBitmap wrongSize = target(4, 1, 9);
    BlendOnto(noAlpha, wrongSize, 0, 0, 4, 1, 100);
    EXPECT_EQ(wrongSize.scanLine(0)[0], 9);
    BlendOnto(noAlpha, untouched, -5, -5, 100, 100, 128); // clamped into the target
    EXPECT_EQ(untouched.scanLine(0)[0], 9 + (191 * 128) / 256);
}

QImage canvas(int w, int h, QRgb fill)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(fill);
    return img;
}

TEST(Draw, OpacityAndAlpha)
{
    TTQImageView pic = solid(2, 1, bgrFromRgb(255, 0, 0));
    TTQBitmap alpha;
    alpha.Allocate(2, 1, TPixelFormat::pf8bit);
    alpha.scanLine(0)[0] = 0;
    alpha.scanLine(0)[1] = 255;
    pic.AssignAlphaChannel(alpha);
    // 256 ignores the alpha; 255 honours it (weight 255 of 256 for an
    // opaque pixel, as the integer blend defines it).
    struct Case {
        int opacity;
        QRgb left, right;
    };
    for (const Case& c : { Case { 256, qRgb(255, 0, 0), qRgb(255, 0, 0) },
             Case { 255, qRgb(0, 0, 255), qRgb(254, 0, 0) } }) {
        QImage img = canvas(4, 2, qRgb(0, 0, 255));
        QPainter p(&img);
        Draw(pic, p, 1, 1, c.opacity);
        p.end();
        EXPECT_EQ(img.pixel(1, 1), c.left) << c.opacity;
        EXPECT_EQ(img.pixel(2, 1), c.right) << c.opacity;
        EXPECT_EQ(img.pixel(0, 0), qRgb(0, 0, 255));
    }
    // Opacity 128 without alpha through a translated painter.
    TTQImageView grey = solid(1, 1, bgrFromRgb(200, 100, 0));
    QImage img = canvas(3, 3, qRgb(0, 0, 0));
    QPainter p(&img);
    p.translate(1, 1);
    Draw(grey, p, 0, 0, 128);
    p.end();
    EXPECT_EQ(img.pixel(1, 1), qRgb(100, 50, 0));
    EXPECT_EQ(img.pixel(0, 0), qRgb(0, 0, 0));
}

TEST(Draw, StretchedBlendAndOpaque)
{
    TTQImageView pic = solid(2, 2, bgrFromRgb(0, 255, 0));
    QImage img = canvas(6, 6, qRgb(0, 0, 0));
    QPainter p(&img);
    StretchDraw(pic, p, QRect(0, 0, 4, 4), 64, false);
    StretchDraw(pic, p, QRect(4, 4, 2, 2), 256, false);
    p.end();
    EXPECT_EQ(img.pixel(3, 3), qRgb(0, 63, 0));
    EXPECT_EQ(img.pixel(4, 4), qRgb(0, 255, 0));
    EXPECT_EQ(img.pixel(4, 0), qRgb(0, 0, 0));
}

// Conversions made here are Qt's own, pixel for pixel, whatever the
// strips; indexed targets are refused.
TEST(ConvertedHere, IsQtsConversion)
{
    QImage mono(1031, 187, QImage::Format_Mono);
    mono.setColorTable({ qRgb(0, 0, 0), qRgb(255, 255, 255) });
    QImage grey(777, 301, QImage::Format_Indexed8);
    QList<QRgb> table;
    for (int i = 0; i < 256; ++i)
        table.append(qRgb(i, 255 - i, i / 2));
    grey.setColorTable(table);
    QImage bgr(70000, 3, QImage::Format_BGR888);
    QImage argb(513, 400, QImage::Format_ARGB32);
    for (QImage* image : { &mono, &grey, &bgr, &argb })
        for (int y = 0; y < image->height(); ++y)
            for (int x = 0; x < image->bytesPerLine(); ++x)
                image->scanLine(y)[x] = uchar((x * 7 + y * 13) ^ (x >> 3));
    for (const QImage* image : { &mono, &grey, &bgr, &argb })
        for (QImage::Format f : { QImage::Format_ARGB32, QImage::Format_RGB32,
                 QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB888 }) {
            SCOPED_TRACE(std::to_string(image->format()) + " to " + std::to_string(f));
            EXPECT_EQ(convertedHere(*image, f), image->convertToFormat(f));
        }
    EXPECT_THROW(convertedHere(argb, QImage::Format_Indexed8), std::invalid_argument);
}

// Qt converts large images in parts on its global thread pool; printing
// never waits on it, for no thread may be had (memory short). Every way a
// picture is drawn into a PDF ends while the pool runs nothing. (Qt's
// raster painter fills tall areas on the pool too: the screen's drawing
// is not covered here.)
TEST(Draw, NeverWaitsOnTheThreadPool)
{
    const int n = 2000;
    TTQImageView opaque = solid(n, n, bgrFromRgb(200, 40, 0));
    TTQImageView withAlpha = solid(n, n, bgrFromRgb(0, 40, 200));
    TTQBitmap alpha;
    alpha.Allocate(n, n, TPixelFormat::pf8bit);
    alpha.Fill(128);
    withAlpha.AssignAlphaChannel(alpha);
    TTQImageView grey;
    grey.Bitmap().Allocate(n, n, TPixelFormat::pf8bit);
    grey.Bitmap().Fill(90);
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    const auto ends = [](const std::function<void()>& draw) {
        test::PoolBlocker blocker;
        return blocker.runGuarded(draw, 10);
    };
    QPainter p(&writer);
    for (const TTQImageView* view : { &opaque, &withAlpha, &grey })
        for (int opacity : { 256, 255, 128 })
            for (bool smooth : { false, true }) {
                SCOPED_TRACE(std::to_string(opacity) + (smooth ? " smooth" : ""));
                EXPECT_TRUE(
                    ends([&] { StretchDraw(*view, p, QRect(0, 0, 400, 300), opacity, smooth); }));
                EXPECT_TRUE(ends([&] { Draw(*view, p, 0, 0, opacity); }));
            }
    EXPECT_TRUE(p.end());
}

TEST(Draw, BadPictureIsDrawnUnscaledAtTheTopLeft)
{
    TTQImageView bad;
    bad.LoadFromFile(imagesDir() + "no-such-file.png");
    ASSERT_TRUE(bad.BadImage());
    const int n = bad.Bitmap().width();
    for (bool smooth : { false, true }) {
        QImage img = canvas(3 * n, 3 * n, qRgb(1, 2, 3));
        QPainter p(&img);
        StretchDraw(bad, p, QRect(5, 5, 2 * n, 2 * n), 256, smooth);
        p.end();
        const BgrColor corner = bad.Bitmap().pixel(0, 0);
        EXPECT_EQ(img.pixel(5, 5), qRgb(corner.r, corner.g, corner.b));
        EXPECT_EQ(img.pixel(5 + n, 5 + n), qRgb(1, 2, 3)) << smooth;
    }
}

TEST(Draw, MetafilesArePlayedWhateverTheOpacity)
{
    EmfWriter emf(2646, 2646); // 100 x 100 pixels
    emf.record(39, { 1, 0, 0x0000FF, 0 }); // solid red brush, handle 1
    emf.record(37, { 1 });
    emf.record(37, { int32_t(0x80000008) }); // no pen
    emf.record(43, { 20, 20, 60, 60 });
    const std::vector<uint8_t> bytes = emf.finish();
    MemoryImageStream s(bytes.data(), bytes.size());
    TTQImageView view;
    view.LoadFromStream(s);
    ASSERT_TRUE(view.IsMeta());
    QImage img = canvas(200, 200, qRgb(255, 255, 255));
    QPainter p(&img);
    StretchDraw(view, p, QRect(0, 0, 200, 200), 10, true);
    p.end();
    EXPECT_EQ(img.pixel(80, 80), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(20, 20), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(130, 130), qRgb(255, 255, 255));

    WmfWriter wmf(1000, 1000, 1000);
    wmf.record(0x02FC, { 0, 0x00FF, 0, 0 }); // solid brush, red
    wmf.record(0x012D, { 0 });
    wmf.record(0x0418, { 900, 900, 100, 100 }); // ellipse
    const std::vector<uint8_t> wbytes = wmf.finish();
    MemoryImageStream ws(wbytes.data(), wbytes.size());
    view.LoadFromStream(ws);
    ASSERT_TRUE(view.IsMeta());
    QImage wimg = canvas(100, 100, qRgb(255, 255, 255));
    QPainter wp(&wimg);
    Draw(view, wp, 0, 0, 0);
    wp.end();
    EXPECT_EQ(wimg.pixel(48, 48), qRgb(255, 0, 0));
    EXPECT_EQ(wimg.pixel(3, 3), qRgb(255, 255, 255));
}

TEST(Draw, MetafilePathsClipsAndTheCallersTransform)
{
    EmfWriter emf(2646, 2646); // 100 x 100 pixels
    emf.record(39, { 1, 0, 0x00FF00, 0 }); // green brush
    emf.record(37, { 1 });
    emf.record(37, { int32_t(0x80000008) }); // no pen
    emf.record(33, {}); // save
    emf.record(30, { 0, 0, 50, 100 }); // clip to the left half
    emf.record(43, { 0, 0, 100, 50 }); // top band: only its left half shows
    emf.record(34, { -1 }); // restore: no clip
    emf.record(59, {}); // path: a triangle in the bottom half
    emf.record(27, { 10, 60 });
    emf.record(54, { 90, 60 });
    emf.record(54, { 50, 95 });
    emf.record(61, {});
    emf.record(60, {});
    emf.record(62, { 0, 0, 100, 100 });
    const std::vector<uint8_t> bytes = emf.finish();
    MemoryImageStream s(bytes.data(), bytes.size());
    TTQImageView view;
    view.LoadFromStream(s);
    ASSERT_TRUE(view.IsMeta());
    QImage img = canvas(200, 200, qRgb(255, 255, 255));
    QPainter p(&img);
    p.translate(50, 50); // the picture lands at (50, 50)
    Draw(view, p, 0, 0, 256);
    p.end();
    const QRgb green = qRgb(0, 255, 0), white = qRgb(255, 255, 255);
    EXPECT_EQ(img.pixel(50 + 20, 50 + 20), green);
    EXPECT_EQ(img.pixel(50 + 80, 50 + 20), white); // clipped away
    EXPECT_EQ(img.pixel(50 + 50, 50 + 70), green); // inside the triangle
    EXPECT_EQ(img.pixel(50 + 12, 50 + 90), white); // outside it
    EXPECT_EQ(img.pixel(20, 20), white); // nothing outside the picture

    WmfWriter wmf(100, 100, 96);
    wmf.record(0x02FC, { 0, 0x0000, 0x00FF, 0 }); // blue brush
    wmf.record(0x012D, { 0 });
    wmf.record(0x061D, { 0x0021, 0x00F0, 40, 40, 30, 30 }); // PATBLT 40 x 40 at (30, 30)
    const std::vector<uint8_t> wbytes = wmf.finish();
    MemoryImageStream ws(wbytes.data(), wbytes.size());
    view.LoadFromStream(ws);
    ASSERT_TRUE(view.IsMeta());
    QImage wimg = canvas(100, 100, white);
    QPainter wp(&wimg);
    StretchDraw(view, wp, QRect(0, 0, 100, 100), 256, false);
    wp.end();
    EXPECT_EQ(wimg.pixel(50, 50), qRgb(0, 0, 255));
    EXPECT_EQ(wimg.pixel(20, 20), white);
}

TEST(Draw, MetafileCountsAndSizesAtTheMostNegativeInteger)
{
    // Records whose count or size the player negates, given INT32_MIN (the
    // fuzzer's file and one made here for each such record).
    {
        const std::vector<uint8_t> bytes
            = readFile(imagesDir() + "/crashers/ubsan-emf-restoredc-intmin.emf.bin");
        ASSERT_FALSE(bytes.empty());
        MemoryImageStream s(bytes.data(), bytes.size());
        TTQImageView view;
        view.LoadFromStream(s);
        QImage img = canvas(64, 64, qRgb(255, 255, 255));
        QPainter p(&img);
        StretchDraw(view, p, QRect(0, 0, 64, 64), 0, true);
    }
    const QRgb white = qRgb(255, 255, 255), red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255);
    const auto play = [&](const std::function<void(EmfWriter&)>& records) {
        EmfWriter emf(2646, 2646); // 100 x 100 pixels
        records(emf);
        const std::vector<uint8_t> bytes = emf.finish();
        MemoryImageStream s(bytes.data(), bytes.size());
        TTQImageView view;
        view.LoadFromStream(s);
        EXPECT_TRUE(view.IsMeta());
        QImage img = canvas(100, 100, white);
        QPainter p(&img);
        StretchDraw(view, p, QRect(0, 0, 100, 100), 0, true);
        p.end();
        return img;
    };
    // Restoring by the most negative count goes back past every saved
    // state: the red brush saved first is in force again.
    const QImage restored = play([](EmfWriter& emf) {
        emf.record(39, { 1, 0, 0x0000FF, 0 }); // red brush
        emf.record(39, { 2, 0, 0x00FF00, 0 }); // green brush
        emf.record(37, { int32_t(0x80000008) }); // no pen
        emf.record(37, { 1 });
        emf.record(33, {}); // save (red)
        emf.record(37, { 2 });
        emf.record(33, {}); // save (green)
        emf.record(34, { INT32_MIN });
        emf.record(43, { 20, 20, 80, 80 });
    });
    EXPECT_EQ(restored.pixel(50, 50), red);
    // A font of the most negative height is the tallest there is, too tall
    // to draw: no text and no background box behind it.
    const QImage text = play([](EmfWriter& emf) {
        std::vector<int32_t> font(2 + 23, 0); // handle, then the logical font
        font[0] = 3;
        font[1] = INT32_MIN;
        emf.record(82, font);
        emf.record(37, { 3 });
        emf.record(18, { 2 }); // opaque background
        emf.record(25, { 0xFF0000 }); // blue
        // EXTTEXTOUTW: bounds, mode, scales, reference point, 2 characters
        // at offset 76 of the record.
        emf.record(84, { 0, 0, 0, 0, 1, 0, 0, 40, 40, 2, 76, 0, 0, 0, 0, 0, 0, 0x00420041 });
    });
    bool anyBlue = false;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            anyBlue = anyBlue || text.pixel(x, y) == blue;
    EXPECT_FALSE(anyBlue);
}

TEST(PngWriter, OurPngsReadBackInAnIndependentReader)
{
    for (const char* file :
        { "png/basn2c08.png", "png/basn6a08.png", "tiff/miniswhite-1c-1b.tiff" }) {
        TTQImageView view;
        view.LoadFromFile(imagesDir() + file);
        MemoryImageStream out;
        view.SaveToStream(out, ptPNG);
        QImage qt;
        ASSERT_TRUE(qt.loadFromData(out.bytes().data(), int(out.bytes().size()), "PNG")) << file;
        EXPECT_EQ(qt.hasAlphaChannel(), view.HasAlphaChannel()) << file;
        if (view.Bitmap().pixelFormat() == TPixelFormat::pf1bit) {
            EXPECT_EQ(qt.depth(), 1) << file;
        }
        for (int y = 0; y < qt.height(); ++y)
            for (int x = 0; x < qt.width(); ++x) {
                const BgrColor c = view.Bitmap().pixel(x, y);
                const QRgb q = qt.pixel(x, y);
                ASSERT_EQ(qRed(q), c.r) << file << " " << x << "," << y;
                ASSERT_EQ(qGreen(q), c.g);
                ASSERT_EQ(qBlue(q), c.b);
                if (view.HasAlphaChannel()) {
                    ASSERT_EQ(qAlpha(q), view.AlphaChannel()->scanLine(y)[x]);
                }
            }
    }
}

TEST(Draw, TextStretchedAlongOneAxisIsDrawnAtEveryRatio)
{
    // The header's window and viewport stretch 16-pixel text about 70 times
    // wider and 25 times flatter; the caller's transform adds every further
    // ratio of the two axes, both ways round. None may crash the player.
    const std::vector<uint8_t> bytes
        = readFile(imagesDir() + "/crashers/segv-emf-stretched-text.emf.bin");
    ASSERT_FALSE(bytes.empty());
    MemoryImageStream s(bytes.data(), bytes.size());
    TTQImageView view;
    view.LoadFromStream(s);
    ASSERT_TRUE(view.IsMeta());
    for (int k = -24; k <= 24; k += 2) {
        SCOPED_TRACE(k);
        const double f = std::ldexp(1.0, k);
        for (const auto& [sx, sy] :
            { std::pair { f, 1.0 }, std::pair { 1.0, f }, std::pair { f, 1 / f } }) {
            QImage img = canvas(64, 64, qRgb(255, 255, 255));
            QPainter p(&img);
            p.scale(sx, sy);
            StretchDraw(view, p, QRect(0, 0, 64, 64), 0, true);
            p.end();
        }
    }
}

} // namespace
} // namespace omx::test
