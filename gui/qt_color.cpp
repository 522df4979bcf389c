/*
 * Converts between the system's colour value and Qt's colours through their red, green and blue
 * parts; toQColor builds on toQRgb, and ColorToRGB resolves system colours before the split.
 */
#include "gui/qt_color.h"

namespace omx::gui
{

QColor toQColor(Color color)
{
    return QColor(toQRgb(color));
}

QRgb toQRgb(Color color)
{
    const Color rgb = ColorToRGB(color);
    return qRgb(int(redOf(rgb)), int(greenOf(rgb)), int(blueOf(rgb)));
}

Color fromQColor(const QColor& color)
{
    return rgbColor(unsigned(color.red()), unsigned(color.green()), unsigned(color.blue()));
}

Color fromQRgb(QRgb rgb)
{
    return rgbColor(unsigned(qRed(rgb)), unsigned(qGreen(rgb)), unsigned(qBlue(rgb)));
}

} // namespace omx::gui
