// Our player of metafile records over QPainter. It covers the records that
// drawing programs and report generators commonly write: coordinate set-up,
// pens, brushes and fonts, lines, polygons, rectangles, ellipses, text and
// device-independent bitmaps. Other records are skipped. Every record is
// read through bounds-checked accessors; counts never exceed the record.
#include "imaging/image_draw.h"
#include "imaging/image_stream.h"
#include "imaging/image_view.h"
#include "imaging/metafile.h"
#include "imaging/readers.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace omx::imaging
{

namespace
{

// Bounds-checked little-endian reads inside one record (0 outside).
struct Rec {
    const uint8_t* p;
    size_t size;
    // Offsets past the record read as 0, so a short record gives zeros instead of bytes beyond its
    // end.
    uint32_t u32(size_t off) const { return off + 4 <= size ? le32(p + off) : 0; }
    int32_t i32(size_t off) const { return static_cast<int32_t>(u32(off)); }
    uint16_t u16(size_t off) const { return off + 2 <= size ? le16(p + off) : 0; }
    int16_t i16(size_t off) const { return static_cast<int16_t>(u16(off)); }
    float f32(size_t off) const
    {
        const uint32_t v = u32(off);
        float f;
        std::memcpy(&f, &v, 4);
        // NaN or infinite values become 0, so such a value never reaches the painter's transform.
        return std::isfinite(f) ? f : 0.0f;
    }
    uint8_t u8(size_t off) const { return off < size ? p[off] : 0; }
};

// Low byte red, then green, then blue; the top byte is ignored. E.g. 0x0000FF is pure red.
QColor colorRef(uint32_t c)
{
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// A pen, brush or font held in one slot of the object table; only the member matching kind is
// meaningful.
struct GdiObject {
    enum class Kind { Pen, Brush, Font } kind;
    QPen pen;
    QBrush brush;
    QFont font;
};

// Drawing state of one device context, copied whole by save() and restore(); the defaults are a
// black hairline pen, a white brush, black text on an opaque white background and map mode 1.
struct DcState {
    QPen pen { QColor(0, 0, 0), 0 };
    QBrush brush { QColor(255, 255, 255) };
    QFont font;
    QColor textColor { 0, 0, 0 };
    QColor bkColor { 255, 255, 255 };
    bool opaqueBk = true;
    uint32_t textAlign = 0;
    Qt::FillRule fillRule = Qt::OddEvenFill;
    int mapMode = 1;
    QPointF windowOrg, viewportOrg;
    QSizeF windowExt { 1, 1 }, viewportExt { 1, 1 };
    // Set only by the window-extent records.
    bool windowExtSet = false;
    QTransform world;
    QPointF current;
};

// The low four bits choose the style, clamped to 6: 5 is no pen, 6 and above solid. Widths of 1 or
// less are cosmetic, so they stay one device pixel thin at any scale.
QPen makePen(uint32_t style, double width, uint32_t color)
{
    static const Qt::PenStyle styles[] = { Qt::SolidLine, Qt::DashLine, Qt::DotLine,
        Qt::DashDotLine, Qt::DashDotDotLine, Qt::NoPen, Qt::SolidLine };
    QPen pen(colorRef(color), width);
    pen.setStyle(styles[std::min<uint32_t>(style & 0x0F, 6)]);
    pen.setCosmetic(width <= 1);
    return pen;
}

// Style 1 gives no brush, 2 a hatch with its index clamped to 5, the last pattern, and any other
// value a solid colour.
QBrush makeBrush(uint32_t style, uint32_t color, uint32_t hatch)
{
    static const Qt::BrushStyle hatches[] = { Qt::HorPattern, Qt::VerPattern, Qt::FDiagPattern,
        Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern };
    if (style == 1)
        return Qt::NoBrush;
    if (style == 2)
        return QBrush(colorRef(color), hatches[std::min<uint32_t>(hatch, 5)]);
    return QBrush(colorRef(color));
}

// An empty face falls back to Liberation Sans; the height's magnitude is clamped to 1..4096 pixels
// and weights from 600 up are bold.
QFont makeFont(
    int height, int weight, bool italic, bool underline, bool strike, const QString& face)
{
    QFont f(face.isEmpty() ? QStringLiteral("Liberation Sans") : face);
    // Taken in 64 bits: the most negative height has no 32-bit magnitude.
    f.setPixelSize(static_cast<int>(std::clamp<int64_t>(std::abs(int64_t(height)), 1, 4096)));
    f.setWeight(weight >= 600 ? QFont::Bold : QFont::Normal);
    f.setItalic(italic);
    f.setUnderline(underline);
    f.setStrikeOut(strike);
    return f;
}

// The top bit marks a stock object and is masked off: 0 to 4 are brushes from white through greys
// to black, 5 no brush, 6 to 8 white, black and no pen; every other index gives a 16-pixel default
// font.
std::optional<GdiObject> stockObject(uint32_t index)
{
    switch (index & 0x7FFFFFFF) {
    case 0:
        return GdiObject { GdiObject::Kind::Brush, {}, QBrush(Qt::white), {} };
    case 1:
        return GdiObject { GdiObject::Kind::Brush, {}, QBrush(QColor(192, 192, 192)), {} };
    case 2:
        return GdiObject { GdiObject::Kind::Brush, {}, QBrush(QColor(128, 128, 128)), {} };
    case 3:
        return GdiObject { GdiObject::Kind::Brush, {}, QBrush(QColor(64, 64, 64)), {} };
    case 4:
        return GdiObject { GdiObject::Kind::Brush, {}, QBrush(Qt::black), {} };
    case 5:
        return GdiObject { GdiObject::Kind::Brush, {}, QBrush(Qt::NoBrush), {} };
    case 6:
        return GdiObject { GdiObject::Kind::Pen, QPen(Qt::white, 0), {}, {} };
    case 7:
        return GdiObject { GdiObject::Kind::Pen, QPen(Qt::black, 0), {}, {} };
    case 8:
        return GdiObject { GdiObject::Kind::Pen, QPen(Qt::NoPen), {}, {} };
    default:
        return GdiObject { GdiObject::Kind::Font, {}, {},
            makeFont(16, 400, false, false, false, {}) };
    }
}

// Largest glyph size in target pixels that text() still draws.
constexpr double kMaxGlyphPixels = 2000;
// Glyphs stretched more than this along one axis than along the other are
// drawn as outlines: the font engine's glyph cache cannot render strongly
// stretched glyphs (it reads glyph bitmaps that were never made).
constexpr double kMaxGlyphStretch = 4;

// The part shared by both record formats: device context state, the
// object table and the primitives.
class Player
{
public:
    // The painter's transform and clip at the start are kept for restore(); the object table holds
    // at most 65535 handles.
    Player(QPainter& painter, size_t handles)
        : m_p(painter)
        , m_caller(painter.transform())
        , m_startClipping(painter.hasClipping())
        , m_startClip(painter.clipPath())
        , m_objects(std::min<size_t>(handles, 65535))
    {
    }

    // Maps the picture frame onto the target; e.g. from (0, 0, 1000, 500) to (10, 20, 200, 100)
    // scales by 0.2 and sends (500, 250) to (110, 70). A frame of zero width or height leaves the
    // base transform unchanged.
    void setBase(const QRectF& from, const QRectF& to)
    {
        m_target = to;
        if (from.width() == 0 || from.height() == 0)
            return;
        m_base = QTransform::fromTranslate(-from.left(), -from.top())
            * QTransform::fromScale(to.width() / from.width(), to.height() / from.height())
            * QTransform::fromTranslate(to.left(), to.top());
    }

    DcState& dc() { return m_dc; }

    // Handles outside the table are dropped.
    void storeObject(size_t index, GdiObject object)
    {
        if (index < m_objects.size())
            m_objects[index] = std::move(object);
    }
    // The lowest free slot (metafiles of the 16-bit format fill them in order).
    void addObject(GdiObject object)
    {
        // With no free slot the object is dropped.
        for (auto& slot : m_objects)
            if (!slot) {
                slot = std::move(object);
                return;
            }
    }
    // Handles with the top bit set name stock objects; an empty or out-of-range slot leaves the
    // state unchanged. The object's kind decides whether pen, brush or font is replaced.
    void selectObject(uint32_t index)
    {
        std::optional<GdiObject> o;
        if (index & 0x80000000u)
            o = stockObject(index);
        else if (index < m_objects.size())
            o = m_objects[index];
        if (!o)
            return;
        if (o->kind == GdiObject::Kind::Pen)
            m_dc.pen = o->pen;
        else if (o->kind == GdiObject::Kind::Brush)
            m_dc.brush = o->brush;
        else
            m_dc.font = o->font;
    }
    void deleteObject(uint32_t index)
    {
        if (index < m_objects.size())
            m_objects[index].reset();
    }
    void save() { m_saved.push_back(m_dc); }
    // A negative `relative` pops that many saved states (as many as there
    // are at most, for the most negative count too); any other value one.
    void restore(int relative)
    {
        // E.g. -3 with two saved states pops both; 0 or a positive value pops one.
        const int64_t n = relative < 0 ? -int64_t(relative) : 1;
        for (int64_t i = 0; i < n && !m_saved.empty(); ++i) {
            m_dc = m_saved.back();
            m_saved.pop_back();
        }
        // Clipping is kept by the painter, not the saved states: a restored
        // state clips as the picture started.
        m_p.setTransform(m_caller);
        if (m_startClipping)
            m_p.setClipPath(m_startClip);
        else
            m_p.setClipping(false);
    }

    // Logical coordinates to the target.
    void applyTransform()
    {
        // Map modes 7 and up scale the window extent onto the viewport extent; e.g. window origin
        // 100, window extent 1000 and viewport extent 500 send x = 300 to (300 - 100) * 0.5 = 100
        // plus the viewport origin. Lower modes, and a zero window extent, only shift by the
        // origins.
        QTransform logical;
        if (m_dc.mapMode >= 7 && m_dc.windowExt.width() != 0 && m_dc.windowExt.height() != 0) {
            logical = QTransform::fromTranslate(-m_dc.windowOrg.x(), -m_dc.windowOrg.y())
                * QTransform::fromScale(m_dc.viewportExt.width() / m_dc.windowExt.width(),
                    m_dc.viewportExt.height() / m_dc.windowExt.height())
                * QTransform::fromTranslate(m_dc.viewportOrg.x(), m_dc.viewportOrg.y());
        } else {
            logical = QTransform::fromTranslate(m_dc.viewportOrg.x() - m_dc.windowOrg.x(),
                m_dc.viewportOrg.y() - m_dc.windowOrg.y());
        }
        // World transform first, then the logical mapping, then frame to target, then the caller's
        // own transform.
        m_p.setTransform(m_dc.world * logical * m_base * m_caller);
        // Pen, brush and font are set again on every call, since any record in between may have
        // changed them.
        m_p.setPen(m_dc.pen);
        m_p.setBrush(m_dc.brush);
        m_p.setFont(m_dc.font);
    }

    // Inside a path bracket the figures are gathered into the path instead
    // of being drawn.
    void polygon(const QPolygonF& poly)
    {
        // Each polygon becomes a closed subpath.
        if (m_inPath) {
            m_path.addPolygon(poly);
            m_path.closeSubpath();
            return;
        }
        applyTransform();
        m_p.drawPolygon(poly, m_dc.fillRule);
    }
    void polyline(const QPolygonF& poly)
    {
        // The path moves to the first point and then lines to every point, the first included.
        if (m_inPath) {
            if (!poly.isEmpty()) {
                m_path.moveTo(poly.front());
                for (const QPointF& p : poly)
                    m_path.lineTo(p);
            }
            return;
        }
        applyTransform();
        m_p.drawPolyline(poly);
    }
    void polyPolygon(const std::vector<QPolygonF>& polys)
    {
        QPainterPath path;
        // All polygons share one path, so the fill rule decides how their overlaps are filled.
        path.setFillRule(m_dc.fillRule);
        for (const QPolygonF& poly : polys)
            path.addPolygon(poly), path.closeSubpath();
        if (m_inPath) {
            m_path.addPath(path);
            return;
        }
        applyTransform();
        m_p.drawPath(path);
    }
    void rectangle(const QRectF& r, double rx = 0, double ry = 0)
    {
        if (m_inPath) {
            // The record gives the corner ellipse's width and height; halving turns them into
            // radii.
            m_path.addRoundedRect(r.normalized(), rx / 2, ry / 2);
            return;
        }
        applyTransform();
        if (rx > 0 || ry > 0)
            m_p.drawRoundedRect(r.normalized(), rx / 2, ry / 2);
        else
            m_p.drawRect(r.normalized());
    }
    void ellipse(const QRectF& r)
    {
        if (m_inPath) {
            m_path.addEllipse(r.normalized());
            return;
        }
        applyTransform();
        m_p.drawEllipse(r.normalized());
    }
    void moveTo(const QPointF& to)
    {
        m_dc.current = to;
        if (m_inPath)
            m_path.moveTo(to);
    }
    void lineTo(const QPointF& to)
    {
        if (m_inPath) {
            // An empty path starts from the current point.
            if (m_path.elementCount() == 0)
                m_path.moveTo(m_dc.current);
            m_path.lineTo(to);
        } else {
            applyTransform();
            m_p.drawLine(m_dc.current, to);
        }
        m_dc.current = to;
    }
    void beginPath()
    {
        m_inPath = true;
        m_path = QPainterPath();
        // The bracket begins at the current point.
        m_path.moveTo(m_dc.current);
    }
    void endPath() { m_inPath = false; }
    void closeFigure()
    {
        if (m_inPath)
            m_path.closeSubpath();
    }
    // Fills and/or strokes the gathered path, which is then used up.
    void drawPath(bool fill, bool stroke)
    {
        // Ends the bracket as well, so later figures are drawn directly.
        m_inPath = false;
        applyTransform();
        m_path.setFillRule(m_dc.fillRule);
        if (fill)
            m_p.fillPath(m_path, m_dc.brush);
        if (stroke)
            m_p.strokePath(m_path, m_dc.pen);
        m_path = QPainterPath();
    }
    void clipTo(const QRectF& r)
    {
        // The rectangle is in logical units; clips only narrow until restore() puts back the
        // starting clip.
        applyTransform();
        m_p.setClipRect(r.normalized(), Qt::IntersectClip);
    }
    // A fill of the rectangle with the current brush (a block transfer
    // without a source picture).
    void patternFill(const QRectF& r)
    {
        applyTransform();
        m_p.fillRect(r.normalized(), m_dc.brush);
    }
    void text(QPointF at, const QString& s)
    {
        applyTransform();
        // Text whose glyphs would come out absurdly large or small on the
        // target is not drawn (the font engine cannot render such glyphs).
        // Both axes count: a transform that stretches one axis and squeezes
        // the other keeps a harmless determinant but still makes glyphs the
        // font engine cannot render.
        const QTransform& t = m_p.transform();
        // Scale along each axis of the painter's full transform.
        const double sx = std::hypot(t.m11(), t.m12());
        const double sy = std::hypot(t.m21(), t.m22());
        const double largest = m_dc.font.pixelSize() * std::max(sx, sy);
        const double smallest = m_dc.font.pixelSize() * std::min(sx, sy);
        // E.g. a 16-pixel font under a 0.01 scale is 0.16 pixels high and is skipped; under a
        // scale of 200 it is 3200 pixels and skipped too.
        if (s.isEmpty() || !std::isfinite(largest) || largest > kMaxGlyphPixels || smallest < 0.5)
            return;
        const QFontMetricsF fm(m_dc.font, m_p.device());
        const double width = fm.horizontalAdvance(s);
        const uint32_t a = m_dc.textAlign;
        // Alignment bits: 6 together centre, 2 alone right-aligns; vertically 0 is top (moved down
        // by the ascent), 8 bottom (moved up by the descent), and any other value, such as 24,
        // leaves the baseline where it is.
        if ((a & 6) == 6)
            at.rx() -= width / 2;
        else if (a & 2)
            at.rx() -= width;
        if ((a & 24) == 0)
            at.ry() += fm.ascent();
        else if ((a & 24) == 8)
            at.ry() -= fm.descent();
        // With an opaque background the text's box is filled with the background colour first.
        if (m_dc.opaqueBk)
            m_p.fillRect(QRectF(at.x(), at.y() - fm.ascent(), width, fm.height()), m_dc.bkColor);
        // E.g. a 16-pixel font scaled 1 across and 5 down is 16 by 80 pixels: 80 exceeds 16 * 4,
        // so the text is filled as an outline instead.
        if (largest > smallest * kMaxGlyphStretch) {
            QPainterPath outline;
            outline.addText(at, m_dc.font, s);
            m_p.fillPath(outline, m_dc.textColor);
            return;
        }
        m_p.setPen(m_dc.textColor);
        m_p.drawText(at, s);
    }
    void dib(const uint8_t* info, size_t infoSize, const uint8_t* bits, size_t bitsSize,
        const QRectF& dest)
    {
        // A file header in front of the header and pixels makes a BMP
        // file for our own reader.
        std::vector<uint8_t> file(14 + infoSize + bitsSize, 0);
        // The 14-byte file header gets its signature and, at offset 10, the distance to the
        // pixels; its size field stays 0.
        file[0] = 'B';
        file[1] = 'M';
        const uint32_t offset = static_cast<uint32_t>(14 + infoSize);
        std::memcpy(&file[10], &offset, 4);
        std::memcpy(&file[14], info, infoSize);
        if (bitsSize)
            std::memcpy(&file[14 + infoSize], bits, bitsSize);
        TTQImageView view;
        MemoryImageStream s(file.data(), file.size());
        view.LoadByType(s, 5);
        // A failed load draws nothing.
        if (view.aborted())
            return;
        applyTransform();
        // Drawn into dest in the current logical coordinates.
        drawImageHere(m_p, dest.normalized(), imageOf(view.Bitmap()));
    }

private:
    QPainter& m_p;
    QTransform m_caller; // the painter's own transform when playing began
    // Whether the painter clipped when playing began; restore() puts this back, along with
    // m_startClip.
    bool m_startClipping;
    QPainterPath m_startClip;
    // Frame-to-target transform from setBase.
    QTransform m_base;
    QRectF m_target;
    DcState m_dc;
    bool m_inPath = false;
    QPainterPath m_path;
    // Stack for save() and restore().
    std::vector<DcState> m_saved;
    // Object table indexed by handle; an empty slot is free.
    std::vector<std::optional<GdiObject>> m_objects;
};

// ---- EMF ------------------------------------------------------------------

using EmfHandler = void (*)(Player&, const Rec&);

// The count is clamped to the points that fit after pointsAt, 4 bytes each; e.g. a 40-byte record
// with points at 28 yields at most 3 points whatever its count says.
QPolygonF points16(const Rec& r, size_t countAt, size_t pointsAt)
{
    const size_t n = std::min<size_t>(r.u32(countAt), (r.size - std::min(r.size, pointsAt)) / 4);
    QPolygonF poly;
    poly.reserve(static_cast<qsizetype>(n));
    for (size_t i = 0; i < n; ++i)
        poly << QPointF(r.i16(pointsAt + 4 * i), r.i16(pointsAt + 4 * i + 2));
    return poly;
}

// As points16 but with 32-bit coordinates, 8 bytes a point.
QPolygonF points32(const Rec& r, size_t countAt, size_t pointsAt)
{
    const size_t n = std::min<size_t>(r.u32(countAt), (r.size - std::min(r.size, pointsAt)) / 8);
    QPolygonF poly;
    poly.reserve(static_cast<qsizetype>(n));
    for (size_t i = 0; i < n; ++i)
        poly << QPointF(r.i32(pointsAt + 8 * i), r.i32(pointsAt + 8 * i + 4));
    return poly;
}

// Left, top, right, bottom, taken as two corners.
QRectF box32(const Rec& r, size_t at)
{
    return QRectF(QPointF(r.i32(at), r.i32(at + 4)), QPointF(r.i32(at + 8), r.i32(at + 12)));
}

// Characters past the record are dropped; each 16-bit unit becomes one QChar.
QString utf16Text(const Rec& r, size_t at, size_t chars)
{
    chars = std::min(chars, (r.size - std::min(r.size, at)) / 2);
    QString s;
    for (size_t i = 0; i < chars; ++i)
        s += QChar(r.u16(at + 2 * i));
    return s;
}

void emfPolyPolygon16(Player& pl, const Rec& r)
{
    // Polygon count at 24, one 32-bit point count per polygon from 32, then all the points; the
    // polygon count is clamped to the counts that fit, each point count to the bytes left.
    const size_t polys = std::min<size_t>(r.u32(24), (r.size - std::min<size_t>(r.size, 32)) / 4);
    size_t at = 32 + 4 * polys;
    std::vector<QPolygonF> list;
    for (size_t i = 0; i < polys && at < r.size; ++i) {
        const size_t n = std::min<size_t>(r.u32(32 + 4 * i), (r.size - at) / 4);
        QPolygonF poly;
        for (size_t k = 0; k < n; ++k)
            poly << QPointF(r.i16(at + 4 * k), r.i16(at + 4 * k + 2));
        list.push_back(poly);
        at += 4 * n;
    }
    pl.polyPolygon(list);
}

void emfText(Player& pl, const Rec& r)
{
    // Reference point at 36, character count at 44, and the text at the offset stored at 48,
    // counted from the record's start.
    const size_t chars = r.u32(44);
    pl.text(QPointF(r.i32(36), r.i32(40)), utf16Text(r, r.u32(48), chars));
}

void emfFont(Player& pl, const Rec& r)
{
    // The font description starts at 12: height, weight at 16, italic, underline and strike-out
    // bytes at 20 to 22, and a 32-character face at 28 cut at its first NUL.
    const size_t lf = 12;
    pl.storeObject(r.u32(8),
        GdiObject { GdiObject::Kind::Font, {}, {},
            makeFont(r.i32(lf), r.i32(lf + 16), r.u8(lf + 20), r.u8(lf + 21), r.u8(lf + 22),
                utf16Text(r, lf + 28, 32).section(QChar(0), 0, 0)) });
}

void emfStretchDib(Player& pl, const Rec& r)
{
    const size_t offBmi = r.u32(48), cbBmi = r.u32(52), offBits = r.u32(56), cbBits = r.u32(60);
    // Header and pixels must lie within the record, and the header must be at least 12 bytes.
    if (offBmi + cbBmi > r.size || offBits + cbBits > r.size || cbBmi < 12)
        return;
    // Destination x and y at 24 and 28, width and height at 72 and 76.
    pl.dib(r.p + offBmi, cbBmi, r.p + offBits, cbBits,
        QRectF(r.i32(24), r.i32(28), r.i32(72), r.i32(76)));
}

void emfWorld(Player& pl, const Rec& r, bool modify)
{
    const QTransform x(r.f32(8), r.f32(12), r.f32(16), r.f32(20), r.f32(24), r.f32(28));
    DcState& dc = pl.dc();
    // Setting the world transform always replaces it; the modify record's mode 1 resets, 2 applies
    // x before the current transform, 3 after it, and any other value replaces.
    const uint32_t mode = modify ? r.u32(32) : 4;
    if (mode == 1)
        dc.world = QTransform();
    else if (mode == 2)
        dc.world = x * dc.world;
    else if (mode == 3)
        dc.world = dc.world * x;
    else
        dc.world = x;
}

const std::map<uint32_t, EmfHandler>& emfHandlers()
{
    // Keyed by record type and built once; types missing from the map are stepped over by playEmf.
    static const std::map<uint32_t, EmfHandler> table = {
        { 2, [](Player& pl, const Rec& r) { pl.polyline(points32(r, 24, 28)); } },
        { 3, [](Player& pl, const Rec& r) { pl.polygon(points32(r, 24, 28)); } },
        { 4, [](Player& pl, const Rec& r) { pl.polyline(points32(r, 24, 28)); } },
        { 9,
            [](Player& pl, const Rec& r) {
                pl.dc().windowExt = QSizeF(r.i32(8), r.i32(12));
                pl.dc().windowExtSet = true;
            } },
        { 10, [](Player& pl, const Rec& r) { pl.dc().windowOrg = QPointF(r.i32(8), r.i32(12)); } },
        { 11, [](Player& pl, const Rec& r) { pl.dc().viewportExt = QSizeF(r.i32(8), r.i32(12)); } },
        { 12,
            [](Player& pl, const Rec& r) { pl.dc().viewportOrg = QPointF(r.i32(8), r.i32(12)); } },
        { 17, [](Player& pl, const Rec& r) { pl.dc().mapMode = static_cast<int>(r.u32(8)); } },
        { 18, [](Player& pl, const Rec& r) { pl.dc().opaqueBk = r.u32(8) == 2; } },
        { 19,
            [](Player& pl, const Rec& r) {
                // 2 means winding, any other value odd-even.
                pl.dc().fillRule = r.u32(8) == 2 ? Qt::WindingFill : Qt::OddEvenFill;
            } },
        { 22, [](Player& pl, const Rec& r) { pl.dc().textAlign = r.u32(8); } },
        { 24, [](Player& pl, const Rec& r) { pl.dc().textColor = colorRef(r.u32(8)); } },
        { 25, [](Player& pl, const Rec& r) { pl.dc().bkColor = colorRef(r.u32(8)); } },
        { 27, [](Player& pl, const Rec& r) { pl.moveTo(QPointF(r.i32(8), r.i32(12))); } },
        { 30, [](Player& pl, const Rec& r) { pl.clipTo(box32(r, 8)); } },
        { 59, [](Player& pl, const Rec&) { pl.beginPath(); } },
        { 60, [](Player& pl, const Rec&) { pl.endPath(); } },
        { 61, [](Player& pl, const Rec&) { pl.closeFigure(); } },
        { 62, [](Player& pl, const Rec&) { pl.drawPath(true, false); } },
        { 63, [](Player& pl, const Rec&) { pl.drawPath(true, true); } },
        { 64, [](Player& pl, const Rec&) { pl.drawPath(false, true); } },
        { 76,
            [](Player& pl, const Rec& r) {
                // BITBLT without a source bitmap (cbBmiSrc 0): a fill with the brush.
                if (r.u32(88) == 0)
                    pl.patternFill(QRectF(r.i32(24), r.i32(28), r.i32(32), r.i32(36)));
            } },
        { 33, [](Player& pl, const Rec&) { pl.save(); } },
        { 34, [](Player& pl, const Rec& r) { pl.restore(r.i32(8)); } },
        { 35, [](Player& pl, const Rec& r) { emfWorld(pl, r, false); } },
        { 36, [](Player& pl, const Rec& r) { emfWorld(pl, r, true); } },
        { 37, [](Player& pl, const Rec& r) { pl.selectObject(r.u32(8)); } },
        { 38,
            [](Player& pl, const Rec& r) {
                // Style at 12, width at 16, colour at 24.
                pl.storeObject(r.u32(8),
                    GdiObject {
                        GdiObject::Kind::Pen, makePen(r.u32(12), r.i32(16), r.u32(24)), {}, {} });
            } },
        { 39,
            [](Player& pl, const Rec& r) {
                // Style at 12, colour at 16, hatch at 20.
                pl.storeObject(r.u32(8),
                    GdiObject { GdiObject::Kind::Brush, {},
                        makeBrush(r.u32(12), r.u32(16), r.u32(20)), {} });
            } },
        { 40, [](Player& pl, const Rec& r) { pl.deleteObject(r.u32(8)); } },
        { 42, [](Player& pl, const Rec& r) { pl.ellipse(box32(r, 8)); } },
        { 43, [](Player& pl, const Rec& r) { pl.rectangle(box32(r, 8)); } },
        { 44, [](Player& pl, const Rec& r) { pl.rectangle(box32(r, 8), r.i32(24), r.i32(28)); } },
        { 54, [](Player& pl, const Rec& r) { pl.lineTo(QPointF(r.i32(8), r.i32(12))); } },
        { 81, emfStretchDib },
        { 82, emfFont },
        { 84, emfText },
        { 85, [](Player& pl, const Rec& r) { pl.polyline(points16(r, 24, 28)); } },
        { 86, [](Player& pl, const Rec& r) { pl.polygon(points16(r, 24, 28)); } },
        { 87, [](Player& pl, const Rec& r) { pl.polyline(points16(r, 24, 28)); } },
        { 89,
            [](Player& pl, const Rec& r) {
                // Drawn from the current point, which then moves to the last point.
                QPolygonF poly = points16(r, 24, 28);
                poly.prepend(pl.dc().current);
                pl.polyline(poly);
                if (poly.size() > 1)
                    pl.dc().current = poly.back();
            } },
        { 91, emfPolyPolygon16 },
        { 95,
            [](Player& pl, const Rec& r) {
                // Extended pen: style at 24, width at 28, colour at 36.
                pl.storeObject(r.u32(8),
                    GdiObject {
                        GdiObject::Kind::Pen, makePen(r.u32(24), r.u32(28), r.u32(36)), {}, {} });
            } },
    };
    return table;
}

void playEmf(const std::vector<uint8_t>& bytes, QPainter& painter, const QRect& rect)
{
    // The header view ends at the header's own stated length, bounded by the bytes held.
    const Rec header { bytes.data(), std::min<size_t>(bytes.size(), le32(bytes.data() + 4)) };
    // The object table is sized by the header's handle count.
    Player pl(painter, header.u16(56));
    const double devW = header.i32(72), devH = header.i32(76);
    const double mmW = header.i32(80), mmH = header.i32(84);
    QRectF frame = box32(header, 24);
    // The frame is in hundredths of a millimetre; the device size in pixels and in millimetres
    // converts it, e.g. 21000 with 1920 pixels across 508 mm gives 21000 * 1920 / 50800 = 793.7.
    // Without those sizes the bounds rectangle is used.
    if (devW > 0 && devH > 0 && mmW > 0 && mmH > 0)
        frame = QRectF(frame.left() * devW / (mmW * 100), frame.top() * devH / (mmH * 100),
            frame.width() * devW / (mmW * 100), frame.height() * devH / (mmH * 100));
    else
        frame = box32(header, 8);
    pl.setBase(frame, QRectF(rect));
    size_t pos = 0;
    while (pos + 8 <= bytes.size()) {
        const uint32_t type = le32(&bytes[pos]);
        const uint32_t size = le32(&bytes[pos + 4]);
        // Stops at a size below 8, one reaching past the end, or the end-of-file record, type 14;
        // since pos + 8 fits, the subtraction cannot wrap.
        if (size < 8 || size > bytes.size() - pos || type == 14)
            break;
        const auto& handlers = emfHandlers();
        if (auto it = handlers.find(type); it != handlers.end())
            it->second(pl, Rec { &bytes[pos], size });
        // Every record, known or not, is stepped over by its own size.
        pos += size;
    }
}

// ---- WMF ------------------------------------------------------------------

using WmfHandler = void (*)(Player&, const Rec&);

// Colour as two 16-bit words, low word first.
uint32_t wmfColor(const Rec& r, size_t at)
{
    return r.u16(at) | (uint32_t(r.u16(at + 2)) << 16);
}

QPolygonF wmfPoints(const Rec& r, size_t countAt)
{
    // Count at countAt, points right after it, clamped to what fits in the record.
    const size_t n = std::min<size_t>(r.u16(countAt), (r.size - std::min(r.size, countAt + 2)) / 4);
    QPolygonF poly;
    for (size_t i = 0; i < n; ++i)
        poly << QPointF(r.i16(countAt + 2 + 4 * i), r.i16(countAt + 4 + 4 * i));
    return poly;
}

// Stored bottom, right, top, left: the reverse of box32.
QRectF wmfBox(const Rec& r, size_t at)
{
    return QRectF(QPointF(r.i16(at + 6), r.i16(at + 4)), QPointF(r.i16(at + 2), r.i16(at)));
}

void wmfPolyPolygon(Player& pl, const Rec& r)
{
    // Counts start at 8 and points follow them; counts read past the record are 0, and the loop
    // also stops at the record's end.
    const size_t polys = r.u16(6);
    size_t at = 8 + 2 * polys;
    std::vector<QPolygonF> list;
    for (size_t i = 0; i < polys && at < r.size; ++i) {
        const size_t n = std::min<size_t>(r.u16(8 + 2 * i), (r.size - at) / 4);
        QPolygonF poly;
        for (size_t k = 0; k < n; ++k)
            poly << QPointF(r.i16(at + 4 * k), r.i16(at + 4 * k + 2));
        list.push_back(poly);
        at += 4 * n;
    }
    pl.polyPolygon(list);
}

QString latin1(const Rec& r, size_t at, size_t n)
{
    // Clamped to the bytes left in the record.
    n = std::min(n, r.size - std::min(r.size, at));
    return QString::fromLatin1(reinterpret_cast<const char*>(r.p + at), static_cast<qsizetype>(n));
}

void wmfExtText(Player& pl, const Rec& r)
{
    const uint16_t options = r.u16(12);
    // Options bits 2 or 4 mean an 8-byte rectangle sits before the text; y is at 6 and x at 8.
    const size_t textAt = 14 + ((options & 0x0006) ? 8 : 0);
    pl.text(QPointF(r.i16(8), r.i16(6)), latin1(r, textAt, r.u16(10)));
}

void wmfText(Player& pl, const Rec& r)
{
    const size_t n = r.u16(6);
    // The text is padded to an even length, then y and x follow; e.g. 5 characters put y at 14 and
    // x at 16.
    const size_t after = 8 + ((n + 1) & ~size_t(1));
    pl.text(QPointF(r.i16(after + 2), r.i16(after)), latin1(r, 8, n));
}

void wmfFont(Player& pl, const Rec& r)
{
    // Face of up to 32 bytes at 24, cut at its first NUL; height at 6, weight at 14, italic,
    // underline and strike-out bytes at 16 to 18.
    QString face = latin1(r, 6 + 18, 32).section(QChar(0), 0, 0);
    // Goes into the lowest free slot, as every creation in this format does.
    pl.addObject(GdiObject { GdiObject::Kind::Font, {}, {},
        makeFont(r.i16(6), r.i16(14), r.u8(16), r.u8(17), r.u8(18), face) });
}

void wmfDib(Player& pl, const Rec& r, size_t destAt, size_t dibAt)
{
    // Needs room for a 40-byte info header.
    if (dibAt + 40 > r.size)
        return;
    const Rec dib { r.p + dibAt, r.size - dibAt };
    const uint32_t headerSize = dib.u32(0);
    const int bits = dib.u16(14);
    const uint32_t used = dib.u32(32);
    // At 8 bits or fewer the colour table has the used count or, when that is 0, 2 to the power of
    // the bits, capped at 256 entries; e.g. a 40-byte header at 8 bits with 0 used gives 40 + 256
    // * 4 = 1064 bytes of info. The pixels follow.
    const size_t colours = bits <= 8 ? (used ? used : (size_t(1) << bits)) : 0;
    const size_t infoSize
        = std::min<size_t>(headerSize + 4 * std::min<size_t>(colours, 256), dib.size);
    // Destination stored as height, width, y, x.
    pl.dib(dib.p, infoSize, dib.p + infoSize, dib.size - infoSize,
        QRectF(r.i16(destAt + 6), r.i16(destAt + 4), r.i16(destAt + 2), r.i16(destAt)));
}

const std::map<uint16_t, WmfHandler>& wmfHandlers()
{
    // Keyed by function number and built once; other functions are stepped over by playWmf.
    static const std::map<uint16_t, WmfHandler> table = {
        { 0x001E, [](Player& pl, const Rec&) { pl.save(); } },
        { 0x0102, [](Player& pl, const Rec& r) { pl.dc().opaqueBk = r.u16(6) == 2; } },
        { 0x0103, [](Player& pl, const Rec& r) { pl.dc().mapMode = r.u16(6); } },
        { 0x0106,
            [](Player& pl, const Rec& r) {
                pl.dc().fillRule = r.u16(6) == 2 ? Qt::WindingFill : Qt::OddEvenFill;
            } },
        { 0x0127, [](Player& pl, const Rec& r) { pl.restore(r.i16(6)); } },
        { 0x012D, [](Player& pl, const Rec& r) { pl.selectObject(r.u16(6)); } },
        { 0x012E, [](Player& pl, const Rec& r) { pl.dc().textAlign = r.u16(6); } },
        { 0x01F0, [](Player& pl, const Rec& r) { pl.deleteObject(r.u16(6)); } },
        { 0x0201, [](Player& pl, const Rec& r) { pl.dc().bkColor = colorRef(wmfColor(r, 6)); } },
        { 0x0209, [](Player& pl, const Rec& r) { pl.dc().textColor = colorRef(wmfColor(r, 6)); } },
        { 0x020B,
            [](Player& pl, const Rec& r) { pl.dc().windowOrg = QPointF(r.i16(8), r.i16(6)); } },
        { 0x020C,
            [](Player& pl, const Rec& r) {
                pl.dc().windowExt = QSizeF(r.i16(8), r.i16(6));
                pl.dc().windowExtSet = true;
            } },
        { 0x0213, [](Player& pl, const Rec& r) { pl.lineTo(QPointF(r.i16(8), r.i16(6))); } },
        { 0x0214, [](Player& pl, const Rec& r) { pl.moveTo(QPointF(r.i16(8), r.i16(6))); } },
        { 0x0416, [](Player& pl, const Rec& r) { pl.clipTo(wmfBox(r, 6)); } },
        { 0x061D,
            [](Player& pl, const Rec& r) {
                // PATBLT: rop (2 words), height, width, y, x.
                pl.patternFill(QRectF(r.i16(16), r.i16(14), r.i16(12), r.i16(10)));
            } },
        { 0x02FA,
            [](Player& pl, const Rec& r) {
                pl.addObject(GdiObject {
                    GdiObject::Kind::Pen, makePen(r.u16(6), r.i16(8), wmfColor(r, 12)), {}, {} });
            } },
        { 0x02FB, wmfFont },
        { 0x02FC,
            [](Player& pl, const Rec& r) {
                pl.addObject(GdiObject { GdiObject::Kind::Brush, {},
                    makeBrush(r.u16(6), wmfColor(r, 8), r.u16(12)), {} });
            } },
        { 0x0324, [](Player& pl, const Rec& r) { pl.polygon(wmfPoints(r, 6)); } },
        { 0x0325, [](Player& pl, const Rec& r) { pl.polyline(wmfPoints(r, 6)); } },
        { 0x0418, [](Player& pl, const Rec& r) { pl.ellipse(wmfBox(r, 6)); } },
        { 0x041B, [](Player& pl, const Rec& r) { pl.rectangle(wmfBox(r, 6)); } },
        { 0x0521, wmfText },
        { 0x0538, wmfPolyPolygon },
        { 0x061C,
            [](Player& pl, const Rec& r) { pl.rectangle(wmfBox(r, 10), r.i16(8), r.i16(6)); } },
        { 0x0A32, wmfExtText },
        { 0x0B41, [](Player& pl, const Rec& r) { wmfDib(pl, r, 18, 26); } },
        { 0x0F43, [](Player& pl, const Rec& r) { wmfDib(pl, r, 20, 28); } },
    };
    return table;
}

void playWmf(const std::vector<uint8_t>& bytes, QPainter& painter, const QRect& rect)
{
    const Rec header { bytes.data(), bytes.size() };
    const QRectF bbox(
        QPointF(header.i16(6), header.i16(8)), QPointF(header.i16(10), header.i16(12)));
    // The object table is sized by the count in the metafile header that follows the placeable
    // one.
    Player pl(painter, header.u16(kPlaceableHeaderSize + 10));
    pl.setBase(bbox, QRectF(rect));
    // The logical coordinates are the placeable box's; a window origin
    // and extent re-map them onto it.
    pl.dc().mapMode = 8;
    pl.dc().windowOrg = bbox.topLeft();
    pl.dc().viewportOrg = bbox.topLeft();
    pl.dc().windowExt = bbox.size();
    pl.dc().viewportExt = bbox.size();
    // Records start after the metafile header, whose length in words is at its offset 2; e.g. 9
    // words put the first record at 40.
    size_t pos = kPlaceableHeaderSize + 2 * size_t(header.u16(kPlaceableHeaderSize + 2));
    while (pos + 6 <= bytes.size()) {
        // Sizes are in 16-bit words, widened to 64 bits before doubling.
        const uint64_t size = uint64_t(le32(&bytes[pos])) * 2;
        const uint16_t function = le16(&bytes[pos + 4]);
        // Stops at a size below 6, one reaching past the end, or function 0, the end record.
        if (size < 6 || size > bytes.size() - pos || function == 0)
            break;
        const auto& handlers = wmfHandlers();
        if (auto it = handlers.find(function); it != handlers.end())
            it->second(pl, Rec { &bytes[pos], static_cast<size_t>(size) });
        pos += static_cast<size_t>(size);
    }
}

} // namespace

void PlayMetafile(const TMetafile& meta, QPainter& painter, const QRect& rect)
{
    // An empty metafile draws nothing.
    if (meta.empty())
        return;
    // The painter's state is saved around playing and drawing is clipped to rect, so no record's
    // transform, pen or clip outlasts the call.
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    if (meta.enhanced())
        playEmf(meta.bytes(), painter, rect);
    else
        playWmf(meta.bytes(), painter, rect);
    painter.restore();
}

} // namespace omx::imaging
