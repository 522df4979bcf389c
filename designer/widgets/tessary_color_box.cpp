/*
 * Paints a colour swatch on top of the paint box: a centred caption for the no-colour and default
 * values, a solid fill for pattern 0, or an 8 x 8 tile built from a pattern picture in the
 * swatch's colour for patterns from 2. The inherited OnPaint hook then draws over the result.
 * PatternPicture supplies the tile rows, numbered from 2.
 */
#include "designer/widgets/tessary_color_box.h"

#include "gui/canvas.h"
#include "gui/guard.h"

#include <QColor>
#include <QImage>
#include <QPainter>

namespace omx::designer
{

TTessaryColorBox::TTessaryColorBox(QWidget* parent)
    : TTessaryPaintBox(parent)
{
}

void TTessaryColorBox::setColor(Color color)
{
    // Setting the colour it already has does not repaint.
    if (color == m_color)
        return;
    m_color = color;
    repaint();
}

void TTessaryColorBox::paintEvent(QPaintEvent*)
{
    gui::guarded([&] {
        QPainter p(this);
        // The two special values are checked first, so Pattern has no effect on them.
        if (m_color == ColorNone || m_color == ColorDefault) {
            p.fillRect(rect(), gui::toQColor(clWindow));
            QFont f(QStringLiteral("Arial"));
            f.setPixelSize(11);
            p.setFont(f);
            p.setPen(gui::toQColor(isEnabled() ? clWindowText : clGrayText));
            p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine,
                m_color == ColorNone ? QStringLiteral("None") : QStringLiteral("Default"));
        } else if (Pattern == 0) {
            p.fillRect(rect(), gui::toQColor(m_color));
        } else if (Pattern >= 2) {
            if (const auto rows = PatternPicture(Pattern)) {
                QImage tile(8, 8, QImage::Format_RGB32);
                // Bit x counts from the most significant bit, so 0x80 >> x is the leftmost pixel
                // at x 0; set bits take the colour and clear bits white, and the brush repeats the
                // tile over the box.
                for (int y = 0; y < 8; ++y)
                    for (int x = 0; x < 8; ++x)
                        tile.setPixelColor(x, y,
                            ((*rows)[y] & (0x80 >> x)) ? gui::toQColor(m_color)
                                                       : QColor(Qt::white));
                p.fillRect(rect(), QBrush(tile));
            }
        }
        // OnPaint runs after the fill so the owner draws on top of the swatch.
        if (OnPaint)
            OnPaint(p);
    });
}

std::optional<std::array<uint8_t, 8>> PatternPicture(int number)
{
    // "P2" to "P9": horizontal and vertical lines, the two diagonals, both
    // crosses, the half-tone and sparse dots.
    static const std::array<uint8_t, 8> pictures[] = {
        { 0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00 },
        { 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88 },
        { 0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01 },
        { 0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80 },
        { 0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88 },
        { 0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81 },
        { 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55 },
        { 0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00 },
    };
    // Numbers run from 2 to 1 + the picture count, 2 to 9 here; pattern 5, for example, returns
    // the fourth entry.
    if (number < 2 || number >= 2 + int(std::size(pictures)))
        return std::nullopt;
    return pictures[number - 2];
}

} // namespace omx::designer
