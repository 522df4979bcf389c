#pragma once

// Pictures of widgets for looking at: grabbed offscreen and, when the
// environment variable OMBREXA_SCREENSHOT_DIR names a folder, saved there
// as <name>.png.

#include <QColor>
#include <QImage>
#include <QWidget>

#include <cstdlib>
#include <set>
#include <string>

namespace omx::test
{

inline QImage screenshot(QWidget& widget, const std::string& name)
{
    const QImage image = widget.grab().toImage();
    if (const char* dir = std::getenv("OMBREXA_SCREENSHOT_DIR"); dir && *dir)
        image.save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
    return image;
}

// The number of distinct colours in the picture (a blank widget has one).
inline std::size_t colourCount(const QImage& image)
{
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    return colours.size();
}

} // namespace omx::test
