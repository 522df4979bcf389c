/*
 * Builds the panels' small glyphs with QPainter on first use and keeps each one in a
 * function-local static, so every later call returns the same image. roundSign makes the two round
 * signs and closeStrip the strip of close crosses.
 */
#include "gui/control_glyphs_p.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace omx::gui::detail
{

namespace
{

QImage roundSign(QColor disc, bool exclamation)
{
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(disc.darker(130), 1));
    p.setBrush(disc);
    p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // The exclamation has its bar above the dot; the other sign puts the dot on top and the bar
    // below it.
    if (exclamation) {
        p.drawRect(QRectF(7, 3.5, 2, 6.5));
        p.drawRect(QRectF(7, 11, 2, 2));
    } else {
        p.drawRect(QRectF(7, 3, 2, 2));
        p.drawRect(QRectF(7, 6.5, 2, 6.5));
    }
    return image;
}

QImage closeStrip()
{
    // Olive marks the transparent background, as in the glyph strips.
    constexpr int cell = 11;
    QImage image(cell * 4, cell, QImage::Format_RGB32);
    image.fill(QColor(128, 128, 0));
    QPainter p(&image);
    const QColor colours[4]
        = { QColor(96, 96, 96), QColor(180, 180, 180), QColor(0, 0, 0), QColor(200, 40, 40) };
    for (int i = 0; i < 4; ++i) {
        const int x = i * cell;
        for (int k = 2; k <= 8; ++k) {
            // Two-pixel diagonals, drawn without smoothing so that no pixel
            // mixes with the transparent colour.
            for (int d = 0; d <= 1; ++d) {
                // Each diagonal is two pixels thick, at (k, k) and (k, k+1); the clamp to row 8
                // keeps k = 8 inside the 11-pixel cell, and x + 10 - k mirrors the line into the
                // opposite diagonal.
                const int y = std::min(k + d, 8);
                image.setPixel(x + k, y, colours[i].rgb());
                image.setPixel(x + 10 - k, y, colours[i].rgb());
            }
        }
    }
    return image;
}

} // namespace

const QImage& headPanelErrorGlyph()
{
    static const QImage glyph = roundSign(QColor(214, 40, 40), true);
    return glyph;
}

const QImage& helpBoxGlyph()
{
    static const QImage glyph = roundSign(QColor(40, 110, 200), false);
    return glyph;
}

const QImage& helpBoxCloseGlyphs()
{
    static const QImage strip = closeStrip();
    return strip;
}

} // namespace omx::gui::detail
