#pragma once

// The designer's colour swatch and the pattern pictures it fills with.

#include "designer/widgets/tessary_paint_box.h"

#include "base/color.h"

#include <array>
#include <cstdint>
#include <optional>

namespace omx::designer
{

// A colour swatch: the no-colour and default-colour values show "None" and
// "Default" on a window-coloured field (grey text when disabled).
class TTessaryColorBox : public TTessaryPaintBox
{
public:
    explicit TTessaryColorBox(QWidget* parent = nullptr);
    Color color() const { return m_color; }
    void setColor(Color color);
    // 0 solid, 1 clear, n >= 2 the pattern picture "P"n as brush (none:
    // nothing is painted).
    int Pattern = 0;
    bool TransParent = false;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Color m_color = clWhite;
};

// The pattern picture "P"n of a colour box: 8 rows of 8 bits (set bits in
// the box's colour, the others white); nullopt for a number without one.
std::optional<std::array<uint8_t, 8>> PatternPicture(int number);

} // namespace omx::designer
