#pragma once

#include "base/color.h"

#include <QIcon>
#include <QMenu>

// The designer's toolbar and tool glyphs, drawn at 16 x 16.

namespace omx::designer
{

QIcon DesignerIcon(const QString& kind);
// A colour item's face: a glyph over a bar of the colour (none: hollow);
// the Fill Color item ("fill", 32 x 16) shows the colour itself, or for no
// colour a white field with the centred text "None".
QIcon ColorItemIcon(const QString& kind, Color color);
// The line width item's face: a black bar of the width.
QIcon LineWidthIcon(int width);

// One entry of the line width menu (57 x 22): a horizontal line of the
// width from 25 pixels after the left edge to 4 before the right edge,
// vertically centred (flat ends), and a check mark when it is the current
// width; `themed` draws it through the toolbar theme, else plainly with a
// drawn tick.
void DrawLineWidthEntry(
    QPainter& painter, const QRect& rect, int width, bool checked, bool hot, bool themed);

// The line width menu: ten entries "1" to "10" (data = width), the current
// width checked.
class LineWidthMenu : public QMenu
{
public:
    LineWidthMenu(int current, QWidget* parent = nullptr);
    // The width chosen, 0 when none.
    int chosen() const { return m_chosen; }

private:
    int m_chosen = 0;
};

} // namespace omx::designer
