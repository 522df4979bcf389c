#include "controls/grid_draw_p.h"

#include "controls/vel_grid_model.h"
#include "gui/head_panel.h"

#include <algorithm>

using namespace omx::gui;

namespace omx::controls
{

namespace
{

// Keeps the canvas's pen, brush and font across a glyph's drawing.
class CanvasStateGuard
{
public:
    explicit CanvasStateGuard(Canvas& canvas)
        : m_canvas(canvas)
        , m_pen(canvas.pen())
        , m_brush(canvas.brush())
        , m_font(canvas.font())
    {
    }
    ~CanvasStateGuard()
    {
        m_canvas.setPen(m_pen);
        m_canvas.setBrush(m_brush);
        m_canvas.setFont(m_font);
    }
    CanvasStateGuard(const CanvasStateGuard&) = delete;
    CanvasStateGuard& operator=(const CanvasStateGuard&) = delete;

private:
    Canvas& m_canvas;
    CanvasPen m_pen;
    CanvasBrush m_brush;
    CanvasFont m_font;
};

void solidPen(Canvas& c, Color color)
{
    c.setPen(CanvasPen { color, 1, PenStyle::Solid, false });
}

// A vertical run of `length` pixels from (x, y) down.
void run(Canvas& c, int x, int y, int length)
{
    c.MoveTo(x, y);
    c.LineTo(x, y + length);
}

void drawCheckBox(Canvas& c, int x, int y, bool checked)
{
    const int s = kGlyphSize;
    solidPen(c, 0x808080);
    c.setBrush(CanvasBrush { clWhite, BrushStyle::Solid });
    c.Rectangle(x, y, x + s, y + s);
    if (!checked)
        return;
    // The tick, column by column: (column, first row, rows).
    static const int tick[][3]
        = { { 2, 3, 3 }, { 3, 4, 3 }, { 4, 3, 2 }, { 5, 2, 2 }, { 6, 1, 2 } };
    solidPen(c, clBlack);
    for (const auto& t : tick)
        run(c, x + t[0], y + t[1], t[2]);
}

// A small framed page with the letter of its kind.
void drawObjectGlyph(Canvas& c, int x, int y, int index, Color color)
{
    static const char letters[] = { 'B', 'M', 'P', 'O', 'O', 'D', 'E', ' ', ' ', ' ', ' ', 'V' };
    const int s = kGlyphSize;
    solidPen(c, color);
    c.brush().style = BrushStyle::Clear;
    c.Rectangle(x - 2, y - 1, x + s + 2, y + s + 2);
    CanvasFont font;
    font.spec.name = "Arial";
    font.spec.style = fsBold;
    font.spec.color = color;
    font.height = -8;
    c.setFont(font);
    CanvasRect r { x - 2, y - 1, x + s + 2, y + s + 2 };
    const char letter = index >= 0 && index < 12 ? letters[index] : '?';
    c.DrawText(std::string(1, letter), r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

} // namespace

QFont GridQFont(const FontSpec& font)
{
    return MakeQFont(CanvasFont { font, 0 }, 96);
}

unsigned GridAlignmentFlags(int alignment)
{
    return alignment == taRightJustify ? DT_RIGHT : alignment == taCenter ? DT_CENTER : DT_LEFT;
}

void GridDrawGlyph(Canvas& c, int x, int y, int index, Color color)
{
    const CanvasStateGuard keep(c);
    const int s = kGlyphSize;
    switch (index) {
    case 7: // sort marker down
    case 8: // sort marker up
        c.pen().style = PenStyle::Clear;
        c.setBrush(CanvasBrush { color, BrushStyle::Solid });
        if (index == 7)
            c.Polygon({ { x, y + 2 }, { x + s - 1, y + 2 }, { x + s / 2, y + s - 2 } });
        else
            c.Polygon({ { x, y + s - 2 }, { x + s - 1, y + s - 2 }, { x + s / 2, y + 2 } });
        break;
    case 9:
    case 10:
        drawCheckBox(c, x, y, index == 9);
        break;
    case 11: // the title popup's arrow
        c.pen().style = PenStyle::Clear;
        c.setBrush(CanvasBrush { color, BrushStyle::Solid });
        c.Polygon({ { x + 1, y + 3 }, { x + s - 2, y + 3 }, { x + s / 2, y + s - 3 } });
        break;
    default:
        drawObjectGlyph(c, x, y, index, color);
        break;
    }
}

void GridDrawIndicator(Canvas& c, const CanvasRect& r, int image, Color background)
{
    const CanvasStateGuard keep(c);
    const int cx = r.right - 6;
    const int cy = r.top + r.height() / 2;
    // Black as the system draws it, white on a title colour too dark for it.
    const Color ink
        = gui::colorContrast(background, clWhite) > gui::colorContrast(background, clBlack)
        ? clWhite
        : clBlack;
    solidPen(c, ink);
    c.setBrush(CanvasBrush { ink, BrushStyle::Solid });
    // Lines leave out their end point: each ends one pixel past the image.
    const auto line = [&](int x0, int y0, int x1, int y1) {
        c.MoveTo(x0, y0);
        c.LineTo(x1, y1);
    };
    if (image == 0) {
        c.Polygon({ { cx - 2, cy - 4 }, { cx + 2, cy }, { cx - 2, cy + 4 } });
    } else if (image == 1) {
        line(cx - 2, cy - 4, cx + 3, cy - 4);
        line(cx, cy - 4, cx, cy + 5);
        line(cx - 2, cy + 4, cx + 3, cy + 4);
    } else {
        line(cx - 3, cy, cx + 4, cy);
        line(cx, cy - 3, cx, cy + 4);
        line(cx - 2, cy - 2, cx + 3, cy + 3);
        line(cx - 2, cy + 2, cx + 3, cy - 3);
    }
}

void GridDrawTitleText(
    Canvas& c, const CanvasRect& r, const std::string& text, int alignment, bool wordWrap)
{
    const unsigned flags = GridAlignmentFlags(alignment) | DT_EXPANDTABS | DT_NOPREFIX;
    CanvasRect area { r.left + 2, r.top, r.right - 2, r.bottom - 1 };
    if (wordWrap) {
        CanvasRect measured { area.left, area.top, area.right - 2, area.top };
        const int height = c.DrawText(text, measured, flags | DT_WORDBREAK | DT_CALCRECT);
        if (height <= r.height()) {
            const bool oneLine = height <= c.TextHeight("^g");
            area.top += std::max(1, (r.height() - height) / 2);
            c.DrawText(text, area, flags | DT_WORDBREAK | (oneLine ? DT_END_ELLIPSIS : 0u));
            return;
        }
    }
    area.top += std::max(1, (r.height() - c.TextHeight("^g")) / 2);
    c.DrawText(text, area, flags | DT_SINGLELINE | DT_END_ELLIPSIS);
}

void GridDrawCellText(
    Canvas& c, const CanvasRect& r, const std::string& text, int alignment, bool wordWrap)
{
    CanvasRect area { r.left + 2, r.top + 2, r.right - 2, r.bottom - 1 };
    // A right-aligned or centred text too wide for its cell would show only
    // its end ("000000001" of 12.780000000000001): it is drawn from its
    // start, cut with an ellipsis. A text that can wrap keeps its lines.
    const bool canWrap = wordWrap && text.find_first_of(" \t\r\n") != std::string::npos;
    if (alignment != taLeftJustify && !canWrap && c.TextWidth(text) > area.width()) {
        c.DrawText(text, area, DT_LEFT | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
        return;
    }
    c.DrawText(text, area,
        GridAlignmentFlags(alignment) | DT_EXPANDTABS | DT_NOPREFIX
            | (wordWrap ? DT_WORDBREAK : 0u));
}

} // namespace omx::controls
