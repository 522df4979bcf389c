#include "gui/canvas.h"

#include <QFont>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <type_traits>
#include <unordered_map>

namespace omx::gui
{

namespace
{

QString qstr(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

std::string lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

Qt::PenStyle qtPenStyle(PenStyle style)
{
    switch (style) {
    case PenStyle::Dash:
        return Qt::DashLine;
    case PenStyle::Dot:
        return Qt::DotLine;
    case PenStyle::DashDot:
        return Qt::DashDotLine;
    case PenStyle::DashDotDot:
        return Qt::DashDotDotLine;
    case PenStyle::Clear:
        return Qt::NoPen;
    default:
        return Qt::SolidLine;
    }
}

Qt::BrushStyle qtBrushStyle(BrushStyle style)
{
    switch (style) {
    case BrushStyle::Clear:
        return Qt::NoBrush;
    case BrushStyle::Horizontal:
        return Qt::HorPattern;
    case BrushStyle::Vertical:
        return Qt::VerPattern;
    case BrushStyle::FDiagonal:
        return Qt::BDiagPattern; // GDI's forward diagonal rises to the right
    case BrushStyle::BDiagonal:
        return Qt::FDiagPattern;
    case BrushStyle::Cross:
        return Qt::CrossPattern;
    case BrushStyle::DiagCross:
        return Qt::DiagCrossPattern;
    default:
        return Qt::SolidPattern;
    }
}

// The prefix character "&" marks an accelerator and is not drawn; "&&"
// draws one "&".
QString stripPrefix(const QString& s)
{
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == u'&') {
            if (i + 1 < s.size() && s[i + 1] == u'&') {
                out += u'&';
                ++i;
            }
            continue;
        }
        out += s[i];
    }
    return out;
}

// Splits at carriage returns and line feeds; CR LF counts as one break.
QStringList splitParagraphs(const QString& s)
{
    QStringList out;
    QString cur;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == u'\r' || s[i] == u'\n') {
            out << cur;
            cur.clear();
            if (s[i] == u'\r' && i + 1 < s.size() && s[i + 1] == u'\n')
                ++i;
            continue;
        }
        cur += s[i];
    }
    out << cur;
    return out;
}

// Widths and drawing of one line of DrawText: with DT_EXPANDTABS a tab
// moves to the next stop, every eight average character widths from the
// start of the line.
struct LineMeasure {
    const QFontMetrics& fm;
    bool expandTabs = false;

    // The pieces between tabs with their offsets from the line's start.
    template <typename Visit> int walk(const QString& line, Visit&& visit) const
    {
        if (!expandTabs || !line.contains(u'\t')) {
            visit(0, line);
            return fm.horizontalAdvance(line);
        }
        const int stop = std::max(1, 8 * fm.averageCharWidth());
        int x = 0;
        qsizetype start = 0;
        for (;;) {
            const qsizetype tab = line.indexOf(u'\t', start);
            const QString piece = line.mid(start, tab < 0 ? -1 : tab - start);
            visit(x, piece);
            x += fm.horizontalAdvance(piece);
            if (tab < 0)
                return x;
            x = (x / stop + 1) * stop;
            start = tab + 1;
        }
    }

    int width(const QString& line) const
    {
        return walk(line, [](int, const QString&) {});
    }
};

// Breaks one paragraph at blanks so that each line fits `width` where it
// can; a word wider than the width stays whole on its own line.
QStringList wrapParagraph(const QString& para, int width, const LineMeasure& fm)
{
    QStringList lines;
    QString line;
    qsizetype i = 0;
    while (i < para.size()) {
        qsizetype j = i;
        while (j < para.size() && para[j] != u' ')
            ++j;
        const QString word = para.mid(i, j - i);
        qsizetype k = j;
        while (k < para.size() && para[k] == u' ')
            ++k;
        const QString blanks = para.mid(j, k - j);
        if (!line.isEmpty() && fm.width(line + word) > width) {
            lines << line;
            // Blanks at a break are dropped.
            while (lines.back().endsWith(u' '))
                lines.back().chop(1);
            line.clear();
        }
        line += word + blanks;
        i = k;
    }
    while (line.endsWith(u' '))
        line.chop(1);
    lines << line;
    return lines;
}

QString elide(const QString& line, int width, const LineMeasure& fm)
{
    if (fm.width(line) <= width)
        return line;
    const QString dots = QStringLiteral("...");
    QString s = line;
    while (!s.isEmpty() && fm.width(s + dots) > width)
        s.chop(1);
    return s + dots;
}

} // namespace

std::string SubstituteFontName(std::string_view name)
{
    const std::string key = lower(name);
    if (key == "arial" || key == "ms sans serif" || key == "microsoft sans serif" || key == "tahoma"
        || key == "helvetica" || key == "verdana" || key.empty())
        return "Liberation Sans";
    if (key == "times new roman" || key == "times" || key == "ms serif")
        return "Liberation Serif";
    if (key == "courier new" || key == "courier")
        return "Liberation Mono";
    if (key == "arial narrow")
        return "Liberation Sans Narrow";
    return std::string(name);
}

QFont MakeQFont(const CanvasFont& font, int pixelsPerInch)
{
    QFont f(QString::fromStdString(SubstituteFontName(font.spec.name)));
    f.setBold(font.spec.style & fsBold);
    f.setItalic(font.spec.style & fsItalic);
    f.setUnderline(font.spec.style & fsUnderline);
    f.setStrikeOut(font.spec.style & fsStrikeOut);
    f.setKerning(false);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::PreferOutline);
    int h = font.height;
    if (h == 0)
        h = -int(std::lround(font.spec.size * double(pixelsPerInch) / 72.0));
    if (h < 0) {
        f.setPixelSize(std::max(1, -h));
    } else {
        // A cell height: scale the em size so that ascent plus descent
        // comes out at the height.
        f.setPixelSize(std::max(1, h));
        QFontMetrics fm(f);
        const int cell = fm.ascent() + fm.descent();
        if (cell > 0)
            f.setPixelSize(std::max(1, int(std::lround(double(h) * h / cell))));
    }
    return f;
}

// The QFont made from the canvas's font, what the painter made of it and
// the measures of that. Widths of single characters are kept because
// spaced text asks for them line after line.
struct Canvas::FontCache {
    // Texts are looked up as they come, without a copy or a conversion.
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept
        {
            return std::hash<std::string_view>()(s);
        }
    };

    FontCache() { forgetWidths(); }

    CanvasFont font;
    QFont qfont;
    QFont painterFont;
    QFontMetrics metrics { QFont() };
    std::optional<QRawFont> rawFont;
    // Widths of the ASCII characters (-1 while not measured) and of the
    // others.
    std::array<int, 128> asciiWidths;
    // Advances of the ASCII characters (-1 while not measured), as
    // charAdvances holds them.
    std::array<double, 128> asciiAdvances;
    std::unordered_map<char32_t, int> charWidths;
    std::unordered_map<char32_t, double> charAdvances;
    // Widths of whole texts: report columns repeat their values often.
    std::unordered_map<std::string, int, TextHash, std::equal_to<>> textWidths;
    // Unrounded advances of the characters of numeric texts in 64ths of a
    // pixel (-1 while not measured), and whether they add up to what the
    // shaper gives for this font (-1 while not tried).
    std::array<int, 128> numericAdvances;
    int numericSums = -1;
    // The raw font's glyphs of the ASCII characters (kUnknownGlyph while
    // not looked up) and the bounding rectangles of the glyphs drawn.
    static constexpr quint32 kUnknownGlyph = 0xFFFFFFFF;
    std::array<quint32, 128> asciiGlyphs;
    std::array<QRectF, 128> asciiGlyphBounds;
    std::unordered_map<quint32, QRectF> glyphBounds;
    bool painterSet = false;

    void forgetWidths()
    {
        asciiGlyphs.fill(kUnknownGlyph);
        glyphBounds.clear();
        asciiWidths.fill(-1);
        asciiAdvances.fill(-1);
        charWidths.clear();
        charAdvances.clear();
        textWidths.clear();
        numericAdvances.fill(-1);
        numericSums = -1;
    }
};

namespace
{

// A code point of a QString and where it starts.
struct CodePoint {
    char32_t code;
    qsizetype start;
    qsizetype length;
};

std::vector<CodePoint> codePointSpans(const QString& s)
{
    std::vector<CodePoint> out;
    out.reserve(size_t(s.size()));
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i].isHighSurrogate() && i + 1 < s.size()) {
            out.push_back({ QChar::surrogateToUcs4(s[i], s[i + 1]), i, 2 });
            ++i;
        } else {
            out.push_back({ s[i].unicode(), i, 1 });
        }
    }
    return out;
}

} // namespace

Canvas::Canvas(QPainter& painter, int pixelsPerInch)
    : m_painter(painter)
    , m_pixelsPerInch(pixelsPerInch > 0 ? pixelsPerInch : 96)
{
    m_font.spec.name = "Arial";
    m_font.spec.size = 10;
    m_font.spec.color = 0x000000;
}

struct Canvas::GlyphRunBuffers {
    QGlyphRun run;
    QList<quint32> glyphs;
    QList<QPointF> positions;
};

Canvas::~Canvas() = default;

// As QPainter::setPen(QColor) does (an invalid colour draws black), but the
// pen is built once per colour: the painter compares a shared pen at once,
// where a new one costs an allocation per text.
void Canvas::applyTextPen()
{
    QColor color = toQColor(m_font.spec.color);
    if (!color.isValid())
        color = Qt::black;
    if (!m_textPen || m_textPen->color() != color)
        m_textPen = std::make_unique<QPen>(color);
    m_painter.setPen(*m_textPen);
}

void Canvas::applyPen(bool forFill)
{
    if (m_pen.style == PenStyle::Clear) {
        m_painter.setPen(Qt::NoPen);
        return;
    }
    QPen p(toQColor(m_pen.color));
    const int w = std::max(1, m_pen.width);
    p.setWidth(w);
    if (m_pen.geometric) {
        p.setCapStyle(Qt::FlatCap);
        p.setJoinStyle(Qt::MiterJoin);
        p.setStyle(Qt::SolidLine);
    } else if (w > 1) {
        p.setCapStyle(Qt::RoundCap);
        p.setJoinStyle(Qt::RoundJoin);
        p.setStyle(Qt::SolidLine);
    } else {
        p.setCapStyle(Qt::FlatCap);
        p.setJoinStyle(Qt::MiterJoin);
        p.setStyle(qtPenStyle(m_pen.style));
    }
    (void)forFill;
    m_painter.setPen(p);
}

void Canvas::applyBrush()
{
    if (m_brush.style == BrushStyle::Clear) {
        m_painter.setBrush(Qt::NoBrush);
        return;
    }
    m_painter.setBrush(QBrush(toQColor(m_brush.color), qtBrushStyle(m_brush.style)));
}

namespace
{

bool sameFace(const CanvasFont& a, const CanvasFont& b)
{
    return a.height == b.height && a.emHeight == b.emHeight && a.spec.name == b.spec.name
        && a.spec.size == b.spec.size && a.spec.style == b.spec.style
        && a.spec.charset == b.spec.charset;
}

} // namespace

Canvas::FontCache& Canvas::currentFont()
{
    if (!m_fontCache) {
        m_fontCache = std::make_unique<FontCache>();
        m_fontCache->font = m_font;
        m_fontCache->qfont = MakeQFont(m_font, m_pixelsPerInch);
    }
    FontCache& c = *m_fontCache;
    // The colour is the pen's business: a font that only changes colour
    // keeps its QFont and measures.
    if (!sameFace(c.font, m_font)) {
        c.font = m_font;
        c.qfont = MakeQFont(m_font, m_pixelsPerInch);
        c.painterSet = false;
    }
    // The painter's font may have been changed behind the canvas's back.
    if (!c.painterSet || !(m_painter.font() == c.painterFont)) {
        m_painter.setFont(c.qfont);
        c.painterFont = m_painter.font();
        c.metrics = QFontMetrics(c.painterFont);
        c.rawFont.reset();
        c.forgetWidths();
        c.painterSet = true;
    }
    return c;
}

int Canvas::charWidth(char32_t code, const QString& character)
{
    FontCache& c = currentFont();
    if (code < 128) {
        int& w = c.asciiWidths[code];
        if (w < 0)
            w = c.metrics.horizontalAdvance(character);
        return w;
    }
    const auto it = c.charWidths.find(code);
    if (it != c.charWidths.end())
        return it->second;
    const int w = c.metrics.horizontalAdvance(character);
    c.charWidths.emplace(code, w);
    return w;
}

double Canvas::charAdvance(char32_t code, const QString& character)
{
    FontCache& c = currentFont();
    const auto it = c.charAdvances.find(code);
    if (it != c.charAdvances.end())
        return it->second;
    double w = 0;
    const QRawFont* raw = m_font.emHeight > 0 ? rawFont() : nullptr;
    const QList<quint32> glyphs = raw ? raw->glyphIndexesForString(character) : QList<quint32>();
    if (glyphs.size() == 1 && glyphs[0] != 0)
        w = raw->advancesForGlyphIndexes(glyphs).value(0).x();
    else
        w = QFontMetricsF(c.painterFont).horizontalAdvance(character);
    c.charAdvances.emplace(code, w);
    return w;
}

const QRawFont* Canvas::rawFont()
{
    FontCache& c = currentFont();
    if (!c.rawFont) {
        c.rawFont = QRawFont::fromFont(c.painterFont);
        // Font engines come in whole pixel sizes; a raw font does not.
        if (m_font.emHeight > 0 && c.rawFont->isValid())
            c.rawFont->setPixelSize(m_font.emHeight);
    }
    return c.rawFont->isValid() ? &*c.rawFont : nullptr;
}

// The text as one run of glyphs, each character at its advance from the
// run's origin on the baseline. Declines (returns false) where the font
// lacks a glyph (the character comes from a fallback font then), where
// characters do not map one to one onto glyphs and where lines decorate
// the text, so that the caller draws character by character.
template <typename Advance>
double Canvas::advanceAt(const std::vector<Advance>& advances, size_t i, char32_t code,
    const QString& text, std::ptrdiff_t start, std::ptrdiff_t length)
{
    if (i < advances.size())
        return advances[i];
    if constexpr (std::is_same_v<Advance, int>)
        return charWidth(code, text.mid(start, length));
    else
        return charAdvance(code, text.mid(start, length));
}

template <typename Advance>
bool Canvas::makeGlyphRun(
    const QString& text, const std::vector<Advance>& advances, QGlyphRun& run, QRectF& bounds)
{
    FontCache& c = currentFont();
    const QFont& f = c.painterFont;
    if (f.underline() || f.strikeOut() || f.overline())
        return false;
    const QRawFont* raw = rawFont();
    if (!raw)
        return false;
    // The run gave its lists back when it was cleared, so they are filled
    // in place.
    QList<quint32>& glyphs = m_glyphRun->glyphs;
    QList<QPointF>& positions = m_glyphRun->positions;
    positions.clear();
    double cx = 0;
    // The run's bounding rectangle as QGlyphRun::boundingRect gives it: the
    // union of the glyphs' rectangles at their positions, each glyph's
    // rectangle asked of the font once.
    qreal minX = 0, minY = 0, maxX = 0, maxY = 0;
    const auto unite = [&](const QRectF& glyphRect, bool first) {
        const QRectF r = glyphRect.translated(cx, 0);
        if (first) {
            minX = r.left();
            minY = r.top();
            maxX = r.right();
            maxY = r.bottom();
        } else {
            minX = qMin(r.left(), minX);
            minY = qMin(r.top(), minY);
            maxX = qMax(r.right(), maxX);
            maxY = qMax(r.bottom(), maxY);
        }
    };
    if (std::all_of(text.begin(), text.end(), [](QChar ch) { return ch.unicode() < 128; })) {
        // Each character its own glyph, looked up once per font.
        glyphs.resize(text.size());
        positions.reserve(text.size());
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t code = text[i].unicode();
            quint32& glyph = c.asciiGlyphs[code];
            if (glyph == FontCache::kUnknownGlyph) {
                const QList<quint32> one = raw->glyphIndexesForString(QString(QChar(code)));
                glyph = one.size() == 1 ? one[0] : 0;
                if (glyph != 0)
                    c.asciiGlyphBounds[code] = raw->boundingRect(glyph);
            }
            if (glyph == 0)
                return false;
            glyphs[i] = glyph;
            positions.append(QPointF(cx, 0));
            unite(c.asciiGlyphBounds[code], i == 0);
            cx += advanceAt(advances, size_t(i), code, text, i, 1);
        }
    } else {
        const std::vector<CodePoint> points = codePointSpans(text);
        glyphs = raw->glyphIndexesForString(text);
        if (size_t(glyphs.size()) != points.size())
            return false;
        positions.reserve(glyphs.size());
        for (size_t i = 0; i < points.size(); ++i) {
            const quint32 glyph = glyphs[qsizetype(i)];
            if (glyph == 0)
                return false;
            auto known = c.glyphBounds.find(glyph);
            if (known == c.glyphBounds.end())
                known = c.glyphBounds.emplace(glyph, raw->boundingRect(glyph)).first;
            positions.append(QPointF(cx, 0));
            unite(known->second, i == 0);
            cx += advanceAt(advances, i, points[i].code, text, points[i].start, points[i].length);
        }
    }
    bounds = QRectF(QPointF(minX, minY), QPointF(maxX, maxY));
    run.setRawFont(*raw);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    return true;
}

void Canvas::applyClip()
{
    if (m_hasClip)
        m_painter.setClipRect(QRect(
            m_clip.left, m_clip.top, std::max(0, m_clip.width()), std::max(0, m_clip.height())));
    else
        m_painter.setClipping(false);
}

void Canvas::drawThinLine(CanvasPoint from, CanvasPoint to)
{
    // A one-pixel line covers the pixels from the start up to, but not
    // including, the end point. Qt's aliased flat-cap line covers the
    // half-open span in coordinate order, which is right for lines going
    // right or down; lines going the other way move by one pixel along
    // their major axis. Solid slanted lines are stepped here so that the
    // start pixel is always drawn and the end pixel never.
    const int dx = to.x - from.x;
    const int dy = to.y - from.y;
    if (dx != 0 && dy != 0 && m_pen.style == PenStyle::Solid) {
        const int steps = std::max(std::abs(dx), std::abs(dy));
        const QColor c = toQColor(m_pen.color);
        for (int i = 0; i < steps; ++i) {
            const int px = from.x + int(std::lround(double(dx) * i / steps));
            const int py = from.y + int(std::lround(double(dy) * i / steps));
            m_painter.fillRect(QRect(px, py, 1, 1), c);
        }
        return;
    }
    int sx = 0;
    int sy = 0;
    if (std::abs(dx) >= std::abs(dy))
        sx = dx < 0 ? 1 : 0;
    else
        sy = dy < 0 ? 1 : 0;
    m_painter.drawLine(QPoint(from.x + sx, from.y + sy), QPoint(to.x + sx, to.y + sy));
}

void Canvas::MoveTo(int x, int y)
{
    m_penPos = { x, y };
}

void Canvas::LineTo(int x, int y)
{
    const CanvasPoint from = m_penPos;
    m_penPos = { x, y };
    if (m_pen.style == PenStyle::Clear || (from.x == x && from.y == y))
        return;
    applyPen(false);
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    const int w = std::max(1, m_pen.width);
    if (w == 1) {
        drawThinLine(from, { x, y });
        return;
    }
    m_painter.drawLine(QPointF(from.x + 0.5, from.y + 0.5), QPointF(x + 0.5, y + 0.5));
}

void Canvas::Polyline(const std::vector<CanvasPoint>& points)
{
    if (points.size() < 2)
        return;
    if (m_pen.width > 1 && m_pen.style != PenStyle::Clear) {
        // Wide pens join their segments.
        applyPen(false);
        m_painter.setRenderHint(QPainter::Antialiasing, false);
        QPolygonF poly;
        for (const CanvasPoint& p : points)
            poly << QPointF(p.x + 0.5, p.y + 0.5);
        m_painter.setBrush(Qt::NoBrush);
        m_painter.drawPolyline(poly);
        m_penPos = points.back();
        return;
    }
    MoveTo(points[0].x, points[0].y);
    for (size_t i = 1; i < points.size(); ++i)
        LineTo(points[i].x, points[i].y);
}

void Canvas::FillRect(const CanvasRect& rect)
{
    if (rect.isEmpty() || m_brush.style == BrushStyle::Clear)
        return;
    m_painter.fillRect(QRect(rect.left, rect.top, rect.width(), rect.height()),
        QBrush(toQColor(m_brush.color), qtBrushStyle(m_brush.style)));
}

void Canvas::FillGradient(const CanvasRect& rect, Color color1, Color color2, int direction)
{
    const bool vertical = direction == 1;
    const int n = vertical ? rect.height() : rect.width();
    if (n <= 0 || rect.isEmpty())
        return;
    color1 = ColorToRGB(color1);
    color2 = ColorToRGB(color2);
    const auto channel = [&](unsigned a, unsigned b, int k) {
        return static_cast<unsigned>(int(a) + (int(b) - int(a)) * k / (n - 1));
    };
    for (int k = 0; k < n; ++k) {
        const Color c = n == 1 ? color1
                               : rgbColor(channel(redOf(color1), redOf(color2), k),
                                   channel(greenOf(color1), greenOf(color2), k),
                                   channel(blueOf(color1), blueOf(color2), k));
        const QRect line = vertical ? QRect(rect.left, rect.bottom - 1 - k, rect.width(), 1)
                                    : QRect(rect.right - 1 - k, rect.top, 1, rect.height());
        m_painter.fillRect(line, toQColor(c));
    }
}

void Canvas::DrawEdge(CanvasRect& rect, unsigned edge, unsigned flags)
{
    // Outer ring first, on the border; the inner one a pixel inside it.
    // Raised rings: outer 3D light over 3D dark shadow, inner highlight
    // over shadow; sunken rings: outer shadow over highlight, inner 3D
    // dark shadow over 3D light.
    struct Ring {
        unsigned raised;
        unsigned sunken;
        Color raisedLight, raisedDark, sunkenDark, sunkenLight;
    };
    const Ring rings[] = {
        { BDR_RAISEDOUTER, BDR_SUNKENOUTER, systemColor(Light3DIndex), systemColor(DkShadow3DIndex),
            clBtnShadow, clBtnHighlight },
        { BDR_RAISEDINNER, BDR_SUNKENINNER, clBtnHighlight, clBtnShadow,
            systemColor(DkShadow3DIndex), systemColor(Light3DIndex) },
    };
    CanvasRect r = rect;
    for (const Ring& ring : rings) {
        const bool raised = edge & ring.raised;
        if ((!raised && !(edge & ring.sunken)) || r.isEmpty())
            continue;
        const QColor topLeft = toQColor(raised ? ring.raisedLight : ring.sunkenDark);
        const QColor bottomRight = toQColor(raised ? ring.raisedDark : ring.sunkenLight);
        if (flags & BF_TOP)
            m_painter.fillRect(QRect(r.left, r.top, r.width(), 1), topLeft);
        if (flags & BF_LEFT)
            m_painter.fillRect(QRect(r.left, r.top, 1, r.height()), topLeft);
        if (flags & BF_BOTTOM)
            m_painter.fillRect(QRect(r.left, r.bottom - 1, r.width(), 1), bottomRight);
        if (flags & BF_RIGHT)
            m_painter.fillRect(QRect(r.right - 1, r.top, 1, r.height()), bottomRight);
        r.left += (flags & BF_LEFT) ? 1 : 0;
        r.top += (flags & BF_TOP) ? 1 : 0;
        r.right -= (flags & BF_RIGHT) ? 1 : 0;
        r.bottom -= (flags & BF_BOTTOM) ? 1 : 0;
    }
    if (flags & BF_ADJUST)
        rect = r;
}

void Canvas::Rectangle(int left, int top, int right, int bottom)
{
    if (right < left)
        std::swap(left, right);
    if (bottom < top)
        std::swap(top, bottom);
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    if (m_pen.style == PenStyle::Clear) {
        FillRect({ left, top, right - 1, bottom - 1 });
        return;
    }
    if (m_brush.style != BrushStyle::Clear)
        FillRect({ left, top, right, bottom });
    applyPen(false);
    m_painter.setBrush(Qt::NoBrush);
    const int w = std::max(1, m_pen.width);
    if (w == 1) {
        if (right - left >= 1 && bottom - top >= 1)
            m_painter.drawRect(QRect(left, top, right - left - 1, bottom - top - 1));
        return;
    }
    // A wide pen is centred on the outline through the edge pixels.
    QPen p = m_painter.pen();
    p.setJoinStyle(Qt::MiterJoin);
    m_painter.setPen(p);
    m_painter.drawRect(QRectF(left + 0.5, top + 0.5, right - left - 1, bottom - top - 1));
}

void Canvas::Ellipse(int left, int top, int right, int bottom)
{
    applyPen(false);
    applyBrush();
    m_painter.setRenderHint(QPainter::Antialiasing, true);
    m_painter.drawEllipse(QRectF(left + 0.5, top + 0.5, right - left - 1, bottom - top - 1));
}

void Canvas::RoundRect(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight)
{
    applyPen(false);
    applyBrush();
    m_painter.setRenderHint(QPainter::Antialiasing, true);
    m_painter.drawRoundedRect(QRectF(left + 0.5, top + 0.5, right - left - 1, bottom - top - 1),
        cornerWidth / 2.0, cornerHeight / 2.0);
}

void Canvas::Polygon(const std::vector<CanvasPoint>& points)
{
    if (points.size() < 2)
        return;
    applyPen(false);
    applyBrush();
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    QPolygon poly;
    for (const CanvasPoint& p : points)
        poly << QPoint(p.x, p.y);
    m_painter.drawPolygon(poly, Qt::OddEvenFill);
}

void Canvas::notifyText(int x, int y, std::string_view text)
{
    if (m_textObserver)
        m_textObserver(x, y, std::string(text));
}

void Canvas::TextOut(int x, int y, std::string_view text)
{
    const QFontMetrics& fm = currentFont().metrics;
    const QString s = qstr(text);
    if (m_brush.style != BrushStyle::Clear)
        m_painter.fillRect(QRect(x, y, fm.horizontalAdvance(s), fm.ascent() + fm.descent()),
            toQColor(m_brush.color));
    applyTextPen();
    m_painter.setRenderHint(QPainter::TextAntialiasing, true);
    m_painter.drawText(QPoint(x, y + fm.ascent()), s);
    notifyText(x, y, text);
}

void Canvas::TextOutAdvances(
    int x, int y, std::string_view text, const std::vector<int>& advances, const CanvasRect* clip)
{
    textOutSpaced(x, y, text, advances, clip);
}

void Canvas::TextOutFractional(int x, int y, std::string_view text,
    const std::vector<double>& advances, const CanvasRect* clip)
{
    textOutSpaced(x, y, text, advances, clip);
}

namespace
{

// Whether a text holds characters written right to left (Hebrew, Arabic and
// the like, or a direction mark that starts such a run): its characters do
// not stand on the line in the order they are stored.
bool needsBidi(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar ch) {
        switch (ch.direction()) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirRLI:
            return true;
        default:
            return false;
        }
    });
}

} // namespace

// A line holding right-to-left text, laid out by Qt's text layout: runs in
// their visual order under the text's own direction (its first strong
// character), shaped (Arabic letters joined), its left edge at x. The
// blanks share what the advances add to the shaped width, as the glyph runs
// of other texts take them, a blank keeping at least half its width.
template <typename Advance>
void Canvas::textOutBidi(int x, int baseline, const QString& text,
    const std::vector<Advance>& advances, const QRect* clip)
{
    FontCache& c = currentFont();
    QFont font = c.painterFont;
    QPaintDevice* device = m_painter.device();
    if (m_font.emHeight > 0 && device && device->logicalDpiY() > 0)
        font.setPointSizeF(m_font.emHeight * 72.0 / device->logicalDpiY());
    double wanted = 0;
    const std::vector<CodePoint> points = codePointSpans(text);
    for (size_t i = 0; i < points.size(); ++i)
        wanted += advanceAt(advances, i, points[i].code, text, points[i].start, points[i].length);
    const auto blanks = std::count(text.begin(), text.end(), QChar(u' '));
    QTextOption option;
    option.setTextDirection(Qt::LayoutDirectionAuto);
    option.setWrapMode(QTextOption::NoWrap);
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    QTextLayout layout(text, font, device);
    layout.setTextOption(option);
    const auto lay = [&layout] {
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(1e6);
        line.setPosition(QPointF(0, 0));
        layout.endLayout();
        return line;
    };
    QTextLine line = lay();
    if (blanks > 0) {
        const double blankWidth = QFontMetricsF(font, device).horizontalAdvance(u' ');
        const double extra
            = std::max((wanted - line.naturalTextWidth()) / double(blanks), -0.5 * blankWidth);
        if (std::abs(extra) > 0.01) {
            font.setWordSpacing(extra);
            layout.setFont(font);
            line = lay();
        }
    }
    m_painter.save();
    if (clip)
        m_painter.setClipRect(*clip, m_hasClip ? Qt::IntersectClip : Qt::ReplaceClip);
    applyTextPen();
    m_painter.setRenderHint(QPainter::TextAntialiasing, true);
    layout.draw(&m_painter, QPointF(x, baseline - line.ascent()));
    m_painter.restore();
}

template <typename Advance>
void Canvas::textOutSpaced(int x, int y, std::string_view text,
    const std::vector<Advance>& advances, const CanvasRect* clip)
{
    const int baseline = y + currentFont().metrics.ascent();
    const QString s = qstr(text);
    const QRect clipRect
        = clip ? QRect(clip->left, clip->top, clip->width(), clip->height()) : QRect();
    if (needsBidi(s)) {
        textOutBidi(x, baseline, s, advances, clip ? &clipRect : nullptr);
        notifyText(x, y, text);
        return;
    }
    if (!m_glyphRun)
        m_glyphRun = std::make_unique<GlyphRunBuffers>();
    QGlyphRun& run = m_glyphRun->run;
    run.clear();
    QRectF bounds;
    if (makeGlyphRun(s, advances, run, bounds)) {
        // Clipping what lies inside the clip anyway changes nothing on the
        // page but costs a saved state and a clip path per line.
        const QPointF origin(x, baseline);
        if (!clip || QRectF(clipRect).contains(bounds.translated(origin))) {
            applyTextPen();
            m_painter.drawGlyphRun(origin, run);
            notifyText(x, y, text);
            return;
        }
    }
    m_painter.save();
    if (clip)
        m_painter.setClipRect(clipRect, m_hasClip ? Qt::IntersectClip : Qt::ReplaceClip);
    applyTextPen();
    if (!run.isEmpty()) {
        m_painter.drawGlyphRun(QPointF(x, baseline), run);
    } else {
        double cx = x;
        const std::vector<CodePoint> points = codePointSpans(s);
        for (size_t i = 0; i < points.size(); ++i) {
            m_painter.drawText(QPointF(cx, baseline), s.mid(points[i].start, points[i].length));
            cx += advanceAt(advances, i, points[i].code, s, points[i].start, points[i].length);
        }
    }
    m_painter.restore();
    notifyText(x, y, text);
}

namespace
{

// Digits, blanks and the signs that numbers, dates and times are written
// with: no font we know joins or substitutes them in shaping.
bool isNumericText(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char ch) {
        return (ch >= '0' && ch <= '9') || std::strchr(" .,:;/+-%()", ch) != nullptr;
    });
}

} // namespace

// The width of a numeric text added up from its characters' unrounded
// advances and rounded once, as the shaper does, or -1 when the font's
// shaping of numeric texts does not come out at the plain sum (tried once
// per font on texts of every such character).
int Canvas::numericTextWidth(std::string_view text)
{
    FontCache& c = currentFont();
    auto sum = [&c](std::string_view t) {
        std::int64_t total = 0;
        for (const char ch : t) {
            int& a = c.numericAdvances[std::size_t(ch)];
            if (a < 0) {
                const QFontMetricsF exact(c.painterFont);
                a = int(std::lround(exact.horizontalAdvance(QString(QChar(char16_t(ch)))) * 64));
            }
            total += a;
        }
        return int((total + 32) >> 6);
    };
    if (c.numericSums < 0) {
        static const char* const probes[] = { "0123456789", "9876543210", "11", "1.1", "-0,25",
            "1 234 567.89", "12/31/2024", "23:59:59", "(+100%)", "7;4", "1", "4", "7.", "-", " " };
        c.numericSums = 1;
        for (const char* probe : probes)
            if (sum(probe) != c.metrics.horizontalAdvance(QString::fromLatin1(probe)))
                c.numericSums = 0;
    }
    return c.numericSums ? sum(text) : -1;
}

int Canvas::TextWidth(std::string_view text)
{
    if (isNumericText(text))
        if (const int w = numericTextWidth(text); w >= 0)
            return w;
    FontCache& c = currentFont();
    // The values a report repeats are short; a long text is measured each
    // time rather than kept (4096 kept texts of 60,000 characters would
    // hold 240 MB).
    constexpr std::size_t kLongestKept = 256;
    if (text.size() > kLongestKept)
        return c.metrics.horizontalAdvance(qstr(text));
    const auto it = c.textWidths.find(text);
    if (it != c.textWidths.end())
        return it->second;
    // Bounded, as a long report has many different values.
    if (c.textWidths.size() >= 4096)
        c.textWidths.clear();
    const int w = c.metrics.horizontalAdvance(qstr(text));
    c.textWidths.emplace(text, w);
    return w;
}

int Canvas::TextHeight(std::string_view)
{
    const QFontMetrics& fm = currentFont().metrics;
    return fm.ascent() + fm.descent();
}

std::vector<int> Canvas::CharWidths(std::string_view text)
{
    std::vector<int> out;
    if (std::all_of(text.begin(), text.end(), [](char ch) { return (ch & 0x80) == 0; })) {
        // Every byte a character: no conversion, and the measured widths
        // read from the table.
        FontCache& c = currentFont();
        out.reserve(text.size());
        for (const char ch : text) {
            const int w = c.asciiWidths[std::size_t(ch)];
            out.push_back(w >= 0 ? w : charWidth(char32_t(ch), QString(QChar(char16_t(ch)))));
        }
        return out;
    }
    const QString s = qstr(text);
    for (const CodePoint& p : codePointSpans(s))
        out.push_back(charWidth(p.code, s.mid(p.start, p.length)));
    return out;
}

std::vector<double> Canvas::CharAdvances(std::string_view text)
{
    std::vector<double> out;
    if (std::all_of(text.begin(), text.end(), [](char ch) { return (ch & 0x80) == 0; })) {
        // Every byte a character: no conversion, the advances read from
        // the table.
        FontCache& c = currentFont();
        out.reserve(text.size());
        for (const char ch : text) {
            double& a = c.asciiAdvances[std::size_t(ch)];
            if (a < 0)
                a = charAdvance(char32_t(ch), QString(QChar(char16_t(ch))));
            out.push_back(a);
        }
        return out;
    }
    const QString s = qstr(text);
    for (const CodePoint& p : codePointSpans(s))
        out.push_back(charAdvance(p.code, s.mid(p.start, p.length)));
    return out;
}

int Canvas::FontDescent()
{
    return currentFont().metrics.descent();
}

int Canvas::DrawText(std::string_view text, CanvasRect& rect, unsigned flags)
{
    const QFontMetrics& fm = currentFont().metrics;
    const LineMeasure measure { fm, (flags & DT_EXPANDTABS) != 0 };
    const int lineHeight = fm.ascent() + fm.descent();
    QString s = qstr(text);
    if (!(flags & DT_NOPREFIX))
        s = stripPrefix(s);

    QStringList lines;
    if (flags & DT_SINGLELINE) {
        QString one = s;
        one.replace(u'\r', u' ').replace(u'\n', u' ');
        lines << one;
    } else {
        for (const QString& para : splitParagraphs(s)) {
            if (flags & DT_WORDBREAK)
                lines << wrapParagraph(para, rect.width(), measure);
            else
                lines << para;
        }
    }
    if (flags & DT_END_ELLIPSIS)
        for (QString& line : lines)
            line = elide(line, rect.width(), measure);

    const int height = lineHeight * int(lines.size());
    if (flags & DT_CALCRECT) {
        int widest = 0;
        for (const QString& line : lines)
            widest = std::max(widest, measure.width(line));
        rect.right = rect.left + widest;
        rect.bottom = rect.top + height;
        return height;
    }

    int y = rect.top;
    if (flags & DT_SINGLELINE) {
        if (flags & DT_VCENTER)
            y = rect.top + (rect.height() - lineHeight) / 2;
        else if (flags & DT_BOTTOM)
            y = rect.bottom - lineHeight;
    }
    m_painter.save();
    if (!(flags & DT_NOCLIP))
        m_painter.setClipRect(
            QRect(rect.left, rect.top, std::max(0, rect.width()), std::max(0, rect.height())),
            m_hasClip ? Qt::IntersectClip : Qt::ReplaceClip);
    applyTextPen();
    for (const QString& line : lines) {
        const int w = measure.width(line);
        int x = rect.left;
        if (flags & DT_CENTER)
            x = rect.left + (rect.width() - w) / 2;
        else if (flags & DT_RIGHT)
            x = rect.right - w;
        if (m_brush.style != BrushStyle::Clear)
            m_painter.fillRect(QRect(x, y, w, lineHeight), toQColor(m_brush.color));
        const int baseline = y + fm.ascent();
        measure.walk(line, [&](int offset, const QString& piece) {
            if (!piece.isEmpty())
                m_painter.drawText(QPoint(x + offset, baseline), piece);
        });
        notifyText(x, y, line.toStdString());
        y += lineHeight;
    }
    m_painter.restore();
    return height;
}

void Canvas::setClipRect(const CanvasRect& rect)
{
    m_hasClip = true;
    m_clip = rect;
    applyClip();
}

void Canvas::intersectClipRect(const CanvasRect& rect)
{
    if (!m_hasClip) {
        setClipRect(rect);
        return;
    }
    CanvasRect r { std::max(m_clip.left, rect.left), std::max(m_clip.top, rect.top),
        std::min(m_clip.right, rect.right), std::min(m_clip.bottom, rect.bottom) };
    if (r.isEmpty())
        r = { r.left, r.top, r.left, r.top };
    setClipRect(r);
}

void Canvas::clearClip()
{
    m_hasClip = false;
    applyClip();
}

bool Canvas::RectVisible(const CanvasRect& rect) const
{
    if (!m_hasClip)
        return true;
    return rect.left < m_clip.right && m_clip.left < rect.right && rect.top < m_clip.bottom
        && m_clip.top < rect.bottom;
}

CanvasClipGuard::CanvasClipGuard(Canvas& canvas)
    : m_canvas(canvas)
    , m_hadClip(canvas.hasClip())
    , m_clip(canvas.clipRect())
{
}

CanvasClipGuard::~CanvasClipGuard()
{
    if (m_hadClip)
        m_canvas.setClipRect(m_clip);
    else
        m_canvas.clearClip();
}

} // namespace omx::gui
