#include "controls/grid_draw_p.h"

#include "controls/vel_grid_model.h"
#include "gui/theme_utils.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>

#include <cmath>

using namespace omx::gui;

namespace omx::controls
{

namespace
{

Qt::Alignment horizontal(int alignment)
{
    return alignment == taRightJustify ? Qt::AlignRight
        : alignment == taCenter        ? Qt::AlignHCenter
                                       : Qt::AlignLeft;
}

std::string substitute(const std::string& name)
{
    if (name == "Arial" || name == "MS Sans Serif" || name == "Tahoma" || name == "Verdana"
        || name == "Segoe UI" || name == "Microsoft Sans Serif")
        return "Liberation Sans";
    if (name == "Times New Roman")
        return "Liberation Serif";
    if (name == "Courier New")
        return "Liberation Mono";
    return name;
}

} // namespace

QColor GridQColor(Color color)
{
    const Color c = ColorToRGB(color);
    return QColor(
        static_cast<int>(redOf(c)), static_cast<int>(greenOf(c)), static_cast<int>(blueOf(c)));
}

QFont GridQFont(const FontSpec& font)
{
    QFont f(QString::fromStdString(substitute(font.name)));
    const int size = font.size < 0 ? -font.size : font.size;
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(size * 96.0 / 72.0))));
    f.setBold(font.style & fsBold);
    f.setItalic(font.style & fsItalic);
    f.setUnderline(font.style & fsUnderline);
    f.setStrikeOut(font.style & fsStrikeOut);
    return f;
}

void GridFillGradient(QPainter& p, const QRect& r, Color top, Color bottom)
{
    // FillGradient's vertical direction puts its first colour on the bottom line.
    FillGradient(p, r, ColorToRGB(bottom), ColorToRGB(top), 1);
}

void GridDrawEdge(QPainter& p, const QRect& r, bool down)
{
    const QColor light = GridQColor(clBtnHighlight);
    const QColor shadow = GridQColor(clBtnShadow);
    const QColor topLeft = down ? shadow : light;
    p.fillRect(QRect(r.left(), r.top(), r.width(), 1), topLeft);
    p.fillRect(QRect(r.left(), r.top(), 1, r.height()), topLeft);
    if (!down) {
        p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), shadow);
        p.fillRect(QRect(r.right(), r.top(), 1, r.height()), shadow);
    }
}

void GridDrawGlyph(QPainter& p, const QRect& r, int index, const QColor& color)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    const int x = r.left();
    const int y = r.top();
    const int s = kGlyphSize;
    switch (index) {
    case 7: // sort marker down
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawPolygon(
            QPolygon({ QPoint(x, y + 2), QPoint(x + s - 1, y + 2), QPoint(x + s / 2, y + s - 2) }));
        break;
    case 8: // sort marker up
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawPolygon(QPolygon(
            { QPoint(x, y + s - 2), QPoint(x + s - 1, y + s - 2), QPoint(x + s / 2, y + 2) }));
        break;
    case 9: // checked
    case 10: // unchecked
        p.setPen(QColor(0x80, 0x80, 0x80));
        p.setBrush(Qt::white);
        p.drawRect(QRect(x, y, s - 1, s - 1));
        if (index == 9) {
            p.setPen(QPen(Qt::black, 1));
            p.drawLine(x + 2, y + 4, x + 3, y + 6);
            p.drawLine(x + 3, y + 6, x + 6, y + 2);
            p.drawLine(x + 2, y + 3, x + 3, y + 5);
            p.drawLine(x + 3, y + 5, x + 6, y + 1);
        }
        break;
    default: { // the object glyphs: a small framed page with a letter
        static const char letters[]
            = { 'B', 'M', 'P', 'O', 'O', 'D', 'E', ' ', ' ', ' ', ' ', 'V' };
        p.setPen(color);
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(x - 2, y - 1, s + 3, s + 2));
        QFont f = p.font();
        f.setPixelSize(8);
        f.setBold(true);
        p.setFont(f);
        const char letter = index >= 0 && index < 12 ? letters[index] : '?';
        p.drawText(QRect(x - 2, y - 1, s + 4, s + 3), Qt::AlignCenter, QString(QChar(letter)));
        break;
    }
    }
    p.restore();
}

void GridDrawIndicator(QPainter& p, const QRect& r, int image)
{
    p.save();
    const int cx = r.right() - 2 - 3;
    const int cy = r.top() + r.height() / 2;
    p.setPen(Qt::black);
    p.setBrush(Qt::black);
    if (image == 0) {
        p.drawPolygon(
            QPolygon({ QPoint(cx - 2, cy - 4), QPoint(cx + 2, cy), QPoint(cx - 2, cy + 4) }));
    } else if (image == 1) {
        p.drawLine(cx - 2, cy - 4, cx + 2, cy - 4);
        p.drawLine(cx, cy - 4, cx, cy + 4);
        p.drawLine(cx - 2, cy + 4, cx + 2, cy + 4);
    } else {
        p.drawLine(cx - 3, cy, cx + 3, cy);
        p.drawLine(cx, cy - 3, cx, cy + 3);
        p.drawLine(cx - 2, cy - 2, cx + 2, cy + 2);
        p.drawLine(cx - 2, cy + 2, cx + 2, cy - 2);
    }
    p.restore();
}

void GridDrawTitleText(
    QPainter& p, const QRect& r, const std::string& text, int alignment, bool wordWrap)
{
    const QFontMetrics fm(p.font());
    const QString s = QString::fromStdString(text);
    const QRect area(r.left() + 2, r.top(), std::max(0, r.width() - 4), r.height() - 1);
    const int lineHeight = fm.boundingRect(QStringLiteral("^g")).height();
    if (wordWrap) {
        const QRect measured
            = fm.boundingRect(QRect(area.left(), area.top(), std::max(1, area.width() - 2), 10000),
                Qt::TextWordWrap | horizontal(alignment), s);
        if (measured.height() <= area.height() && measured.height() > fm.height()) {
            const int offset = std::max(1, (area.height() - measured.height()) / 2);
            p.drawText(area.adjusted(0, offset, 0, 0),
                Qt::TextWordWrap | horizontal(alignment) | Qt::AlignTop, s);
            return;
        }
    }
    const int offset = std::max(1, (area.height() - lineHeight) / 2);
    const QString shown = fm.elidedText(s, Qt::ElideRight, area.width());
    p.save();
    p.setClipRect(r);
    p.drawText(QRect(area.left(), area.top() + offset, area.width(), fm.height()),
        horizontal(alignment) | Qt::AlignTop | Qt::TextSingleLine, shown);
    p.restore();
}

void GridDrawCellText(
    QPainter& p, const QRect& r, const std::string& text, int alignment, bool wordWrap)
{
    const QRect area(r.left() + 2, r.top() + 2, std::max(0, r.width() - 4), r.height() - 3);
    p.save();
    p.setClipRect(r);
    QString s = QString::fromStdString(text);
    if (!wordWrap)
        s.replace(QLatin1Char('\n'), QLatin1Char(' ')).remove(QLatin1Char('\r'));
    p.drawText(area,
        horizontal(alignment) | Qt::AlignTop | (wordWrap ? Qt::TextWordWrap : Qt::TextSingleLine)
            | Qt::TextExpandTabs,
        s);
    p.restore();
}

} // namespace omx::controls
