#pragma once

// A GDI-like drawing surface over QPainter. It keeps a pen, a brush and a
// font the way the class library's canvas does and follows GDI's geometry:
// rectangles are (left, top, right, bottom) with the right and bottom edges
// excluded, LineTo leaves out the end point, DrawText lays text out with the
// DT_* flags. Used by the report engine, the list printer and the print
// targets; it needs Qt Gui only.
//
// The canvas does not own the painter; the painter must outlive it.

#include "base/color.h"
#include "base/font_spec.h"
#include "gui/qt_color.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QPainter;
class QFont;
class QString;
class QGlyphRun;
class QRect;
class QRectF;
class QRawFont;
class QPen;

namespace omx::gui
{

// A GDI rectangle: right and bottom are excluded.
struct CanvasRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool isEmpty() const { return right <= left || bottom <= top; }
    bool operator==(const CanvasRect&) const = default;
};

struct CanvasPoint {
    int x = 0;
    int y = 0;
    bool operator==(const CanvasPoint&) const = default;
};

// The class library's pen styles, in its order.
enum class PenStyle { Solid, Dash, Dot, DashDot, DashDotDot, Clear, InsideFrame };

struct CanvasPen {
    Color color = 0x000000;
    int width = 1;
    PenStyle style = PenStyle::Solid;
    // A geometric pen: flat end caps and mitred joins, always solid (what
    // the report frames of width 2 and more use). Cosmetic pens wider than
    // one pixel have round ends and joins and draw solid, as GDI's do.
    bool geometric = false;
};

enum class BrushStyle {
    Solid,
    Clear,
    Horizontal,
    Vertical,
    FDiagonal,
    BDiagonal,
    Cross,
    DiagCross
};

struct CanvasBrush {
    Color color = 0xFFFFFF;
    BrushStyle style = BrushStyle::Solid;
};

// A font: the class library's description plus its pixel height. A negative
// height is the character height (the em size), a positive one the cell
// height (ascent plus descent), 0 takes the point size at the canvas's
// pixels per inch. `emHeight`, when above 0, is the exact, fractional
// character height at which CharAdvances measures and TextOutFractional
// draws, so that text small on a screen keeps its size (in whole pixels a
// 6.67-pixel font is 7, 5% wider); the other measures keep `height`.
struct CanvasFont {
    FontSpec spec;
    int height = 0;
    double emHeight = 0;
    bool operator==(const CanvasFont&) const = default;
};

// DrawText flags (GDI's values).
enum DrawTextFlag : unsigned {
    DT_LEFT = 0x0,
    DT_TOP = 0x0,
    DT_CENTER = 0x1,
    DT_RIGHT = 0x2,
    DT_VCENTER = 0x4,
    DT_BOTTOM = 0x8,
    DT_WORDBREAK = 0x10,
    DT_SINGLELINE = 0x20,
    DT_EXPANDTABS = 0x40,
    DT_NOCLIP = 0x100,
    DT_CALCRECT = 0x400,
    DT_NOPREFIX = 0x800,
    DT_END_ELLIPSIS = 0x8000,
};

// DrawEdge's edge kinds and sides (GDI's values). The outer ring lies on
// the rectangle's border, the inner one a pixel inside it.
enum DrawEdgeFlag : unsigned {
    BDR_RAISEDOUTER = 0x1,
    BDR_SUNKENOUTER = 0x2,
    BDR_RAISEDINNER = 0x4,
    BDR_SUNKENINNER = 0x8,
    EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER,
    EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER,
    BF_LEFT = 0x1,
    BF_TOP = 0x2,
    BF_RIGHT = 0x4,
    BF_BOTTOM = 0x8,
    BF_TOPLEFT = BF_TOP | BF_LEFT,
    BF_BOTTOMRIGHT = BF_BOTTOM | BF_RIGHT,
    BF_RECT = BF_TOPLEFT | BF_BOTTOMRIGHT,
    BF_ADJUST = 0x2000,
};

// The installed font that stands in for a Windows font name: "Arial" and
// the sans serif system fonts become Liberation Sans, "Times New Roman"
// Liberation Serif, "Courier New" Liberation Mono; other names stay.
std::string SubstituteFontName(std::string_view name);

// A QFont for `font` at `pixelsPerInch` (used when the height is 0).
QFont MakeQFont(const CanvasFont& font, int pixelsPerInch);

class Canvas
{
public:
    // `pixelsPerInch` converts font point sizes; 96 for screens and
    // bitmaps, the device resolution for printers.
    explicit Canvas(QPainter& painter, int pixelsPerInch = 96);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    QPainter& painter() { return m_painter; }
    int pixelsPerInch() const { return m_pixelsPerInch; }

    CanvasPen& pen() { return m_pen; }
    CanvasBrush& brush() { return m_brush; }
    CanvasFont& font() { return m_font; }
    void setPen(const CanvasPen& pen) { m_pen = pen; }
    void setBrush(const CanvasBrush& brush) { m_brush = brush; }
    void setFont(const CanvasFont& font) { m_font = font; }

    // Lines: from the current position to the point, the point excluded.
    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    CanvasPoint penPos() const { return m_penPos; }
    // Segments through the points; the last point is excluded.
    void Polyline(const std::vector<CanvasPoint>& points);

    // Fills the rectangle with the brush, no outline.
    void FillRect(const CanvasRect& rect);
    // Fills the rectangle with a two-colour gradient. `direction` 1 is
    // vertical: color1 on the bottom line, color2 on the top line; any
    // other value horizontal: color1 on the right column, color2 on the
    // left one. Line k, counted from the bottom (right) edge, takes per
    // channel color1 + (color2 - color1) * k / (n - 1), truncated toward
    // zero; a rectangle one line thick takes color1. Neither brush nor pen
    // changes.
    void FillGradient(const CanvasRect& rect, Color color1, Color color2, int direction);
    // GDI's DrawEdge: one-pixel lines of the `edge` kinds (BDR_*) on the
    // sides in `flags` (BF_*). Raised rings are light on the top and left
    // and dark on the bottom and right, sunken rings the reverse; the
    // bottom and right sides are drawn last and so own the top-right and
    // bottom-left corners. With BF_ADJUST the rectangle shrinks by the
    // rings on each side drawn.
    void DrawEdge(CanvasRect& rect, unsigned edge, unsigned flags);
    // Outline with the pen, inside with the brush. The outline covers
    // left..right-1 and top..bottom-1; without a pen the fill is one pixel
    // narrower and lower, as GDI's.
    void Rectangle(int left, int top, int right, int bottom);
    void Ellipse(int left, int top, int right, int bottom);
    // Corner ellipses of cornerWidth x cornerHeight.
    void RoundRect(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight);
    void Polygon(const std::vector<CanvasPoint>& points);

    // Text with its cell's top left at (x, y), in the font colour; on a
    // solid brush the cell is filled with the brush colour first.
    void TextOut(int x, int y, std::string_view text);
    // Text with one advance per character (a code point), as GDI's
    // ExtTextOut with its spacing array; `clip` limits the drawing when
    // given.
    void TextOutAdvances(int x, int y, std::string_view text, const std::vector<int>& advances,
        const CanvasRect* clip = nullptr);
    // The same with fractional advances, as a screen draws small text: the
    // characters keep their positions to a fraction of a pixel.
    void TextOutFractional(int x, int y, std::string_view text, const std::vector<double>& advances,
        const CanvasRect* clip = nullptr);
    int TextWidth(std::string_view text);
    int TextHeight(std::string_view text);
    // Widths of each character (code point) of the text.
    std::vector<int> CharWidths(std::string_view text);
    // Their exact widths, in fractions of a pixel.
    std::vector<double> CharAdvances(std::string_view text);
    // Descent of the current font in pixels.
    int FontDescent();

    // Lays the text out in `rect` with DT_* flags and draws it (not with
    // DT_CALCRECT, which only sets the rectangle's right and bottom).
    // DT_EXPANDTABS puts tab stops every eight average character widths
    // from the start of each line. Returns the height of the text.
    int DrawText(std::string_view text, CanvasRect& rect, unsigned flags);

    // Clipping. setClipRect replaces the clip, intersectClipRect narrows
    // it, clearClip removes it. RectVisible: the rectangle meets the clip
    // (always true without one).
    void setClipRect(const CanvasRect& rect);
    void intersectClipRect(const CanvasRect& rect);
    void clearClip();
    bool hasClip() const { return m_hasClip; }
    CanvasRect clipRect() const { return m_clip; }
    bool RectVisible(const CanvasRect& rect) const;

    // Called with every text drawn (position and text), for recording
    // print targets and tests.
    using TextObserver = std::function<void(int x, int y, const std::string& text)>;
    void setTextObserver(TextObserver observer) { m_textObserver = std::move(observer); }

private:
    void applyPen(bool forFill);
    void applyBrush();
    void applyClip();
    void notifyText(int x, int y, std::string_view text);
    void drawThinLine(CanvasPoint from, CanvasPoint to);
    void applyTextPen();
    struct FontCache;
    FontCache& currentFont();
    int charWidth(char32_t code, const QString& character);
    double charAdvance(char32_t code, const QString& character);
    // The current font as a raw font (at `emHeight` when given); null when
    // the font has none.
    const QRawFont* rawFont();
    template <typename Advance>
    double advanceAt(const std::vector<Advance>& advances, size_t i, char32_t code,
        const QString& text, std::ptrdiff_t start, std::ptrdiff_t length);
    template <typename Advance>
    bool makeGlyphRun(
        const QString& text, const std::vector<Advance>& advances, QGlyphRun& run, QRectF& bounds);
    template <typename Advance>
    void textOutBidi(int x, int baseline, const QString& text, const std::vector<Advance>& advances,
        const QRect* clip);
    template <typename Advance>
    void textOutSpaced(int x, int y, std::string_view text, const std::vector<Advance>& advances,
        const CanvasRect* clip);
    int numericTextWidth(std::string_view text);

    QPainter& m_painter;
    int m_pixelsPerInch;
    CanvasPen m_pen;
    CanvasBrush m_brush;
    CanvasFont m_font;
    CanvasPoint m_penPos;
    bool m_hasClip = false;
    CanvasRect m_clip;
    TextObserver m_textObserver;
    std::unique_ptr<FontCache> m_fontCache;
    // The pen texts are drawn with, kept so that the painter can tell it
    // from the one it holds without building a new pen per text.
    std::unique_ptr<QPen> m_textPen;
    // The glyph run of the text being drawn and its lists, kept from text
    // to text so that each text does not allocate them anew.
    struct GlyphRunBuffers;
    std::unique_ptr<GlyphRunBuffers> m_glyphRun;
};

// Restores the canvas's clip when it goes out of scope.
class CanvasClipGuard
{
public:
    explicit CanvasClipGuard(Canvas& canvas);
    ~CanvasClipGuard();
    CanvasClipGuard(const CanvasClipGuard&) = delete;
    CanvasClipGuard& operator=(const CanvasClipGuard&) = delete;

private:
    Canvas& m_canvas;
    bool m_hadClip;
    CanvasRect m_clip;
};

} // namespace omx::gui
