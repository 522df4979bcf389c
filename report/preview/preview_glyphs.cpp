/*
 * Draws the preview toolbar's 16 x 16 glyphs pixel by pixel into RGB32 images and hands them out
 * by name through PreviewGlyph. Each builder fills the whole image with kMask first, then paints
 * rectangles with fill, triangles with arrow or, for the lens, a QPainter ellipse. The four
 * navigation glyphs share one builder whose flags pick the direction, the tip column and the bar.
 */
#include "report/preview/preview_glyphs_p.h"

#include <QPainter>

#include <cstring>

namespace omx::preview
{

namespace
{

constexpr QRgb kMask = 0xFF808000; // olive: transparent
constexpr QRgb kInk = 0xFF1F3F6F;
constexpr QRgb kArrow = 0xFF2F6FBF;

// Paints a w by h rectangle from (x, y) and skips pixels outside the image, so a shape may run
// past an edge; a zero or negative w or h paints nothing.
void fill(QImage& img, int x, int y, int w, int h, QRgb c)
{
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i)
            if (i >= 0 && j >= 0 && i < img.width() && j < img.height())
                img.setPixel(i, j, c);
}

// A triangle pointing left or right with its tip at column `tipX`.
void arrow(QImage& img, int tipX, bool right)
{
    // Column k is 2k+1 pixels tall and centred on row 8. The tip is a single pixel, and the base
    // at k = 4 covers rows 4 to 12, four columns away from the tip.
    for (int k = 0; k < 5; ++k) {
        const int x = right ? tipX - k : tipX + k;
        fill(img, x, 8 - k, 1, 2 * k + 1, kArrow);
    }
}

QImage printer()
{
    QImage img(16, 16, QImage::Format_RGB32);
    img.fill(kMask);
    fill(img, 4, 1, 8, 5, 0xFFFFFFFF); // paper
    fill(img, 4, 1, 8, 1, kInk);
    fill(img, 4, 1, 1, 5, kInk);
    fill(img, 11, 1, 1, 5, kInk);
    fill(img, 1, 6, 14, 6, 0xFFC0C0C0); // body
    fill(img, 1, 6, 14, 1, kInk);
    fill(img, 1, 6, 1, 6, kInk);
    fill(img, 14, 6, 1, 6, kInk);
    fill(img, 1, 11, 14, 1, kInk);
    fill(img, 11, 8, 2, 1, 0xFF00A000); // light
    fill(img, 4, 10, 8, 5, 0xFFFFFFFF); // sheet out
    fill(img, 4, 14, 8, 1, kInk);
    fill(img, 4, 10, 1, 5, kInk);
    fill(img, 11, 10, 1, 5, kInk);
    fill(img, 6, 12, 4, 1, 0xFF808080);
    return img;
}

QImage magnifier()
{
    QImage img(16, 16, QImage::Format_RGB32);
    img.fill(kMask);
    {
        // The painter ends with this block, before fill writes pixels directly.
        QPainter p(&img);
        p.setPen(QPen(QColor(kInk), 1.5));
        p.setBrush(QColor(0xFF, 0xFF, 0xFF));
        // Without antialiasing the ellipse's edge is not blended with the mask colour, so each
        // pixel is either drawn or keeps kMask.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.drawEllipse(QRect(1, 1, 9, 9));
    }
    for (int k = 0; k < 5; ++k)
        fill(img, 9 + k, 9 + k, 2, 2, 0xFF6F4F1F);
    fill(img, 4, 5, 4, 1, kArrow);
    fill(img, 5, 4, 1, 3, kArrow);
    return img;
}

QImage navigation(bool right, bool bar, bool twice)
{
    QImage img(16, 16, QImage::Format_RGB32);
    img.fill(kMask);
    if (right) {
        // With a bar, the right tip sits at column 10 next to the bar at columns 11-12; without a
        // bar (twice), it sits at 9.
        arrow(img, twice ? 9 : 10, true);
        if (bar)
            fill(img, 11, 3, 2, 11, kInk);
    } else {
        arrow(img, twice ? 6 : 5, false);
        if (bar)
            fill(img, 3, 3, 2, 11, kInk);
    }
    return img;
}

QImage exitGlyph()
{
    QImage img(16, 16, QImage::Format_RGB32);
    img.fill(kMask);
    for (int k = 0; k < 10; ++k) {
        fill(img, 3 + k, 3 + k, 2, 2, 0xFFB02020);
        fill(img, 12 - k, 3 + k, 2, 2, 0xFFB02020);
    }
    return img;
}

} // namespace

// name must be a null-terminated string; any name not listed here yields a null QImage.
QImage PreviewGlyph(const char* name)
{
    if (std::strcmp(name, "print") == 0)
        return printer();
    if (std::strcmp(name, "zoom") == 0)
        return magnifier();
    if (std::strcmp(name, "first") == 0)
        return navigation(false, true, false);
    if (std::strcmp(name, "prev") == 0)
        return navigation(false, false, true);
    if (std::strcmp(name, "next") == 0)
        return navigation(true, false, true);
    if (std::strcmp(name, "last") == 0)
        return navigation(true, true, false);
    if (std::strcmp(name, "exit") == 0)
        return exitGlyph();
    return {};
}

} // namespace omx::preview
