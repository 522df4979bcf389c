#pragma once

// The one conversion between the system's colours (base/color.h: 0x00BBGGRR,
// or a system colour) and Qt's. System colours are resolved to their RGB
// value on the way to Qt; colours read back from Qt are plain RGB.

#include "base/color.h"

#include <QColor>
#include <QRgb>

namespace omx::gui
{

// The colour as Qt draws it (opaque), system colours resolved.
QColor toQColor(Color color);
// The same as a pixel value of an image (opaque).
QRgb toQRgb(Color color);
// The RGB value of a Qt colour or pixel; alpha is dropped.
Color fromQColor(const QColor& color);
Color fromQRgb(QRgb rgb);

} // namespace omx::gui
