// Drawing side of the text object: evaluation of its lines, layout,
// measuring, drawing and PrintToStream.

#include "base/byte_stream.h"
#include "base/rounding.h"
#include "db/field.h"
#include "gui/canvas.h"
#include "report/engine_failure.h"
#include "report/memo_layout.h"
#include "report/model.h"
#include "report/page_limits.h"
#include "report/view_draw.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

using namespace omx::gui;

namespace omx::report
{

namespace
{

int rnd(double v)
{
    return int(Round(v));
}

bool hasText(const StringList& lines)
{
    return !lines.empty();
}

bool isBlank(std::string_view s)
{
    return s.find_first_not_of(" \t") == std::string_view::npos;
}

// Whether byte i of a UTF-8 text starts a code point.
bool startsCodePoint(std::string_view s, size_t i)
{
    return (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80;
}

// The font and fill of a text object while its highlight applies. An
// object without a highlight condition is left alone.
class HighlightScope
{
public:
    HighlightScope(TfrMemoView& view, ReportViewServices* s)
        : m_view(view)
    {
        if (view.HighlightCondition.empty())
            return;
        m_saved.emplace(view.Font, view.FillColor);
        if (!s || !s->ConditionHolds(view.HighlightCondition))
            return;
        FontStyles style = fsNone;
        if (view.HighlightStyle & 1)
            style |= fsItalic;
        if (view.HighlightStyle & 2)
            style |= fsBold;
        if (view.HighlightStyle & 4)
            style |= fsUnderline;
        view.Font.style = style;
        view.Font.color = view.HighlightFontColor;
        view.FillColor = view.HighlightFillColor;
    }
    ~HighlightScope()
    {
        if (!m_saved)
            return;
        m_view.Font = m_saved->first;
        m_view.FillColor = m_saved->second;
    }
    HighlightScope(const HighlightScope&) = delete;
    HighlightScope& operator=(const HighlightScope&) = delete;

private:
    TfrMemoView& m_view;
    std::optional<std::pair<FontSpec, Color>> m_saved;
};

// A text object drawn as stored (a design page, a page read from a file)
// has its font kept, while it draws, to the sizes page building gives its
// copies: a size past them would take the glyph cache without end.
class FontSizeInRange
{
public:
    explicit FontSizeInRange(TfrMemoView& view)
        : m_view(view)
        , m_size(view.Font.size)
    {
        view.Font.size = std::clamp(view.Font.size, 0, kMaxFontSize);
    }
    ~FontSizeInRange() { m_view.Font.size = m_size; }
    FontSizeInRange(const FontSizeInRange&) = delete;
    FontSizeInRange& operator=(const FontSizeInRange&) = delete;

private:
    TfrMemoView& m_view;
    int m_size;
};

bool boundToBlob(const TfrView& view, ReportViewServices* s)
{
    if (!s || view.DataField.empty())
        return false;
    const db::Field* f = s->BoundField(view);
    if (!f)
        return false;
    using db::FieldType;
    const FieldType t = f->type();
    return t == FieldType::Blob || t == FieldType::Memo || t == FieldType::Picture
        || t == FieldType::FmtMemo || t == FieldType::ParadoxOle || t == FieldType::dBaseOle
        || t == FieldType::TypedBinary;
}

// The left edge of a line `a` pixels wide, by the object's alignment.
int lineLeft(const TfrMemoView& v, int a)
{
    if ((v.Alignment & 7) == 1)
        return v.Left + v.Width - v.InsetX - a - 1;
    if ((v.Alignment & 7) == 2)
        return v.Left + v.InsetX + (v.Width - 2 * v.InsetX - a) / 2;
    return v.Left + v.InsetX;
}

// Keeps of a line only the characters that can show in `clip` when many
// lie wholly outside it (by more than `margin` pixels): a line far wider
// than its frame draws what the frame shows, not every glyph. Characters
// are cut on the right, and on the left too when `fromLeft` (where the
// advances are whole pixels, so the first kept starts where it stood).
// Lines that may hold right-to-left text (drawn in visual order) are kept
// whole. Answers the x of the first character kept.
template <typename Advance>
int keepShownCharacters(int x, std::string_view& text, std::vector<Advance>& advances,
    const CanvasRect& clip, int margin, bool fromLeft)
{
    constexpr std::size_t kFewestCut = 256;
    const std::size_t n = advances.size();
    if (n < kFewestCut || std::any_of(text.begin(), text.end(), [](char c) {
            return static_cast<unsigned char>(c) >= 0xD6;
        }))
        return x;
    std::vector<std::size_t> starts;
    starts.reserve(n + 1);
    for (std::size_t i = 0; i < text.size(); ++i)
        if (startsCodePoint(text, i))
            starts.push_back(i);
    if (starts.size() != n)
        return x;
    starts.push_back(text.size());
    std::size_t first = 0;
    Advance before = 0;
    if (fromLeft)
        while (first < n && x + before + advances[first] < clip.left - margin)
            before += advances[first++];
    std::size_t end = first;
    for (Advance at = before; end < n && x + at <= clip.right + margin; ++end)
        at += advances[end];
    if (first + (n - end) < kFewestCut)
        return x;
    text = text.substr(starts[first], starts[end] - starts[first]);
    advances = std::vector<Advance>(
        advances.begin() + std::ptrdiff_t(first), advances.begin() + std::ptrdiff_t(end));
    return x + int(before);
}

// The pixels by which glyphs may reach past their advances.
int glyphMargin(Canvas& canvas)
{
    return 2 * std::abs(canvas.font().height) + 4;
}

// What of `clip` can show: the part on the device (a printed line wider
// than its frame runs past the frame, up to the paper's edge).
CanvasRect shownArea(Canvas& canvas, CanvasRect clip)
{
    const QPainter& painter = canvas.painter();
    if (const QPaintDevice* device = painter.device();
        device && painter.worldTransform().isIdentity()) {
        clip.left = std::max(clip.left, 0);
        clip.right = std::min(clip.right, device->width());
    }
    return clip;
}

// One wrapped line on a screen (the preview, the designer): the characters
// keep their fractional widths and the blanks share evenly what the line's
// measured width leaves, so that words keep their spacing at every zoom.
// In whole pixels each character's width is rounded, and at small sizes
// the blanks, of a pixel or two, took up the difference and words ran
// together. A blank keeps at least half its width.
void drawScreenLine(
    TfrMemoView& v, Canvas& canvas, const WrappedLine& line, int y, bool buildingReport)
{
    std::vector<double> advances = canvas.CharAdvances(line.text);
    double a = 0;
    for (double w : advances)
        a += w;
    // A blank is a code point of its own in UTF-8.
    const int blanks = int(std::count(line.text.begin(), line.text.end(), ' '));
    if (!v.ExportMode && buildingReport && blanks > 0) {
        const double w = std::min(line.width * v.ScaleX, double(v.DrawRect.width()));
        const double blankWidth = canvas.CharAdvances(" ").front();
        const double d = std::max((w - a) / blanks, -0.5 * blankWidth);
        size_t k = 0; // the code point's number
        for (size_t i = 0; i < line.text.size(); ++i) {
            if (!startsCodePoint(line.text, i))
                continue;
            if (line.text[i] == ' ' && k < advances.size())
                advances[k] += d;
            ++k;
        }
        a += d * blanks;
    }
    const CanvasRect clip { v.DrawRect.Left, v.DrawRect.Top, v.DrawRect.Right, v.DrawRect.Bottom };
    std::string_view text = line.text;
    const int x = keepShownCharacters(
        lineLeft(v, rnd(a)), text, advances, shownArea(canvas, clip), glyphMargin(canvas), false);
    canvas.TextOutFractional(x, y, text, advances, &clip);
}

// Draws one wrapped line of the text object at y.
void drawOneLine(
    TfrMemoView& v, Canvas& canvas, const WrappedLine& line, int y, bool buildingReport)
{
    if (!v.Printing) {
        drawScreenLine(v, canvas, line, y, buildingReport);
        return;
    }
    const int w = std::min(rnd(line.width * v.ScaleX), v.DrawRect.width());
    int a = canvas.TextWidth(line.text);
    // A blank is a code point of its own in UTF-8.
    const int blanks = int(std::count(line.text.begin(), line.text.end(), ' '));
    std::vector<int> advances;
    if (!v.ExportMode && buildingReport && blanks > 0 && w != a) {
        // The difference is spread evenly over the blanks so that the line
        // keeps its measured width at every resolution: blank k ends where
        // k times the share per blank, rounded, puts it, so no two blanks
        // differ by more than a pixel.
        double d = double(w - a) / blanks;
        const int blankWidth = canvas.TextWidth(" ");
        if (v.Printing)
            d = std::clamp(d, -0.5 * blankWidth, 1.5 * blankWidth);
        const std::vector<int> widths = canvas.CharWidths(line.text);
        int blank = 0, given = 0;
        size_t k = 0; // the code point's number
        for (size_t i = 0; i < line.text.size(); ++i) {
            if (!startsCodePoint(line.text, i))
                continue;
            if (line.text[i] == ' ') {
                const int extra = rnd(d * ++blank) - given;
                given += extra;
                advances.push_back(blankWidth + extra);
            } else {
                advances.push_back(k < widths.size() ? widths[k] : 0);
            }
            ++k;
        }
        a += given;
    }
    const int x = lineLeft(v, a);
    CanvasRect clip { v.DrawRect.Left, v.DrawRect.Top, v.DrawRect.Right, v.DrawRect.Bottom };
    if (v.Printing && a > v.DrawRect.width())
        clip.right = std::max(clip.right, x + a);
    if (advances.empty())
        advances = canvas.CharWidths(line.text);
    std::string_view text = line.text;
    const int left = keepShownCharacters(
        x, text, advances, shownArea(canvas, clip), glyphMargin(canvas), true);
    canvas.TextOutAdvances(left, y, text, advances, &clip);
}

// The canvas's font and brush for the lines of `v`.
void setLineFont(TfrMemoView& v, Canvas* canvas)
{
    if (!canvas)
        return;
    const int drawHeight = rnd(v.Font.size * 96.0 / 72.0 * v.ScaleY);
    canvas->font().spec = v.Font;
    canvas->font().height = -std::max(1, drawHeight);
    // A screen draws the glyphs at their exact size (see drawScreenLine).
    canvas->font().emHeight = v.Printing ? 0.0 : v.Font.size * 96.0 / 72.0 * v.ScaleY;
    canvas->brush().style = BrushStyle::Clear;
}

// Where the lines of a text object go, for `lineTotal` lines in its frame
// (DrawRect): the top of the first line and the distance from a line to
// the next, by the object's vertical alignment; a stretched object spreads
// its lines over its height.
struct LinePlacement {
    double top = 0;
    double step = 0;
    int glyphHeight = 0; // the font's pixel height
};

LinePlacement placeLines(TfrMemoView& v, Canvas* canvas, bool buildingReport, int lineTotal)
{
    const int drawHeight = rnd(v.Font.size * 96.0 / 72.0 * v.ScaleY);
    int n = lineTotal;
    double s = drawHeight;
    const bool stretched = (v.Flags & (flStretched | flAutoSize)) && buildingReport;
    if (stretched) {
        const int h = std::max(1, LayoutFontHeight(v.Font.size));
        n = std::min(lineTotal, rnd(double(v.SavedHeight) / h));
        s = (v.DrawRect.height() - 2 * v.InsetY) / (n + 0.35);
    }
    int top = v.Top;
    const int vertical = v.Alignment & 0x18;
    if (!stretched && vertical == 8) {
        int descent = 0;
        if (canvas)
            descent = canvas->FontDescent();
        else {
            LayoutMeasurer().SetFont(v.Font, std::max(1, drawHeight));
            descent = LayoutMeasurer().Descent();
        }
        top = v.DrawRect.Top + v.DrawRect.height() / 2 - rnd(n * s / 2)
            - rnd(std::abs(descent) * 96.0 / 72.0 / 2);
    } else if (!stretched && vertical == 16) {
        top = v.DrawRect.Bottom - rnd(n * s + s * 0.35) - v.InsetY;
    }
    return { double(top + v.InsetY), s, drawHeight };
}

// The tops between which a line's glyphs can reach into the frame's clip
// (DrawRect): a line whose top lies outside shows nothing.
struct ShownTops {
    double from = 0, to = 0;
};

ShownTops shownTops(const TfrMemoView& v, const LinePlacement& place)
{
    // Glyphs reach above their line (accents) and below it (descenders)
    // by less than the font's height.
    const double margin = 2.0 * std::max<double>(place.glyphHeight, std::abs(place.step)) + 4;
    return { v.DrawRect.Top - margin, v.DrawRect.Bottom + margin };
}

// The lines of a layout of `lineTotal` lines (-1: not counted, the text is
// placed from its top down) that can show in the frame: [first, last).
struct LineWindow {
    int first = 0;
    int last = 0;
};

LineWindow visibleLines(TfrMemoView& v, Canvas& canvas, bool buildingReport, int lineTotal)
{
    constexpr int kAll = std::numeric_limits<int>::max();
    setLineFont(v, &canvas);
    const LinePlacement place = placeLines(v, &canvas, buildingReport, std::max(lineTotal, 0));
    // Lines closer than a pixel (or on each other): all of them.
    if (place.step < 1)
        return { 0, lineTotal < 0 ? kAll : lineTotal };
    const ShownTops shown = shownTops(v, place);
    const auto lineAt = [&place](double y) {
        return std::clamp((y - place.top) / place.step, -1.0, double(kAll / 2));
    };
    LineWindow window;
    window.first = std::max(0, int(std::floor(lineAt(shown.from))));
    window.last = shown.to < place.top ? 0 : int(std::floor(lineAt(shown.to))) + 1;
    if (lineTotal >= 0)
        window.last = std::min(window.last, lineTotal);
    window.first = std::min(window.first, window.last);
    return window;
}

} // namespace

void TfrMemoView::ExpandVariables(ViewContext& context)
{
    ReportViewServices* s = context.services;
    // The evaluated lines replace the prepared ones in place, so that an
    // object evaluated record after record reuses its list.
    StringList& out = PreparedLines;
    std::size_t count = 0;
    const auto add = [&out, &count](std::string&& text) {
        if (count < out.size())
            out[count] = std::move(text);
        else
            out.push_back(std::move(text));
        ++count;
    };
    std::string value;
    for (const std::string& line : Lines) {
        if (line.empty()) {
            add(std::string());
            continue;
        }
        if (s && (Flags & flFormula)) {
            try {
                CheckEngineStep(EngineStep::MemoFormula);
                value = s->CalcExpressionText(line);
            } catch (...) {
                RethrowEngineFailure();
                value = "Error";
            }
        } else {
            value = line;
            if (s)
                s->ExpandBracketExpressions(value);
        }
        // The value joins the list's text, so that its line breaks make
        // lines of their own (an empty value makes none).
        if (value.empty())
            continue;
        if (std::none_of(
                value.begin(), value.end(), [](char c) { return c == '\r' || c == '\n'; })) {
            add(std::move(value));
            continue;
        }
        for (std::string& part : TextToStringList(value))
            add(std::move(part));
    }
    out.resize(count);
    std::string& valueText = context.valueText;
    valueText.clear();
    for (const std::string& line : out) {
        valueText += line;
        valueText += "\r\n";
    }
}

void TfrMemoView::WrapText(ViewContext& context, bool measureLines, bool measureLinesWithoutBlanks)
{
    TextMeasurer& m = LayoutMeasurer();
    const int step = LayoutFontHeight(Font.size);
    m.SetFont(Font, step);
    WrapOptions options;
    options.availableWidth = Width - 2 * InsetX;
    options.wordWrap = Flags & flWordWrap;
    options.hyphenate = Flags & flWordBreak;
    options.measureLines = measureLines;
    options.measureLinesWithoutBlanks = measureLinesWithoutBlanks;
    context.wrapLines = omx::report::WrapLines(PreparedLines, m, options);
    const int y = Top + InsetY + step * int(context.wrapLines.size());
    context.layoutHeight = y + 2 * InsetY - Top;
    m_lineHeight = step;
}

int TfrMemoView::MeasureWidth(const StringList& lines)
{
    TextMeasurer& m = LayoutMeasurer();
    m.SetFont(Font, LayoutFontHeight(Font.size));
    int widest = 0;
    for (const std::string& line : lines)
        widest = std::max(widest, m.TextWidth(line));
    return widest + rnd(2 * FrameWidth) + 2;
}

int TfrMemoView::ContentHeight(ViewContext& context)
{
    SplitState = ssMeasuring;
    if (Visible == 0)
        return 0;
    PreparedLines = Lines;
    if (TfrReport* report = context.report)
        report->EnterRect(PreparedLines, *this, context.services);
    if (PreparedLines == Lines)
        ExpandVariables(context);
    HighlightScope highlight(*this, context.services);
    const bool buildingReport = context.building;
    if ((Flags & flAutoSize) && hasText(PreparedLines) && buildingReport)
        Width = MeasureWidth(PreparedLines);
    CalcDrawRect(context);
    int result = 0;
    if (hasText(PreparedLines)) {
        WrapText(context);
        result = (Flags & flStretched) && buildingReport ? context.layoutHeight : Height;
    }
    RestoreCoords();
    return result;
}

int TfrMemoView::LineHeight()
{
    return m_lineHeight;
}

int TfrMemoView::AllLinesHeight()
{
    return int(PreparedLines.size()) * LineHeight();
}

void TfrMemoView::LoadFromBlob(const db::Field& field)
{
    PreparedLines = TextToStringList(field.asString());
}

void TfrMemoView::PrintToStream(Stream& stream, ViewContext& context)
{
    CountMode = true;
    if (SplitState == ssNormal) {
        TfrReport* report = context.report;
        if ((report && report->OnEnterRect) || boundToBlob(*this, context.services)) {
            PreparedLines = Lines;
            if (report)
                report->EnterRect(PreparedLines, *this, context.services);
            if (PreparedLines == Lines)
                ExpandVariables(context);
        } else {
            ExpandVariables(context);
        }
    } else {
        context.valueText = StringListText(PreparedLines);
    }
    if (Visible == 0) {
        SplitState = ssNormal;
        CountMode = false;
        return;
    }
    {
        HighlightScope highlight(*this, context.services);
        StringList full;
        if (SplitState == ssPart) {
            CalcDrawRect(context);
            DrawLines(context);
            RestoreCoords();
            full = PreparedLines;
            context.wrapLines = full;
            PreparedLines.resize(std::min(PreparedLines.size(), size_t(std::max(0, LineCount))));
            const auto firstText = std::find_if(PreparedLines.begin(), PreparedLines.end(),
                [](const std::string& l) { return !isBlank(DecodeWrappedLine(l).text); });
            PreparedLines.erase(PreparedLines.begin(), firstText);
            if (!IsWrapped(PreparedLines))
                PreparedLines.emplace_back("\x01");
        }
        writeU8(stream, ObjectType);
        SaveToStream(stream);
        if (SplitState == ssPart) {
            full.erase(full.begin(), full.begin() + std::min(full.size(), size_t(LineCount)));
            PreparedLines = std::move(full);
        }
    }
    CountMode = false;
    SplitState = ssNormal;
}

void TfrMemoView::Draw(Canvas& canvas, ViewContext& context)
{
    FontSizeInRange fontSize(*this);
    SetCanvas(&canvas);
    const bool buildingReport = context.building;
    if ((Flags & flAutoSize) && hasText(Lines) && buildingReport) {
        const int newWidth = MeasureWidth(Lines);
        if ((Alignment & 7) == 1)
            Left += Width - newWidth;
        else if ((Alignment & 7) == 2)
            Left += Width / 2 - newWidth / 2;
        Width = newWidth;
    }
    CountMode = false;
    PreparedLines = Lines;

    // The insets are those of scale 1.
    const double sx = ScaleX;
    const double sy = ScaleY;
    ScaleX = ScaleY = 1.0;
    CalcDrawRect(context);
    ScaleX = sx;
    ScaleY = sy;
    RestoreCoords();

    // Lines still to be laid out: only those the frame can show are, once
    // the frame's place is known (a text of many lines in a small frame
    // is neither laid out nor drawn whole).
    std::optional<WrapOptions> wrap;
    int lineTotal = -1;
    if (hasText(PreparedLines)) {
        if (PreparedLines.back() == "\x01")
            PreparedLines.pop_back();
        if (!IsWrapped(PreparedLines)) {
            const int step = LayoutFontHeight(Font.size);
            LayoutMeasurer().SetFont(Font, step);
            m_lineHeight = step;
            wrap.emplace();
            wrap->availableWidth = Width - 2 * InsetX;
            wrap->wordWrap = Flags & flWordWrap;
            wrap->hyphenate = Flags & flWordBreak;
            // Drawn outside a build, a line's width is never read; in a
            // build, only that of a line with blanks.
            wrap->measureLines = buildingReport;
            wrap->measureLinesWithoutBlanks = false;
            const bool stretched = (Flags & (flStretched | flAutoSize)) && buildingReport;
            if (stretched || (Alignment & 0x18) != 0) {
                // The lines' place depends on how many there are: they are
                // counted, not kept.
                lineTotal = 0;
                ForEachWrappedLine(
                    PreparedLines, LayoutMeasurer(), *wrap, [&lineTotal](std::string&&) {
                        ++lineTotal;
                        return true;
                    });
            }
            if (stretched)
                Height = 3 * InsetY + step * lineTotal;
        }
    }
    CalcDrawRect(context);
    if (!ExportMode) {
        DrawBackground(context);
        DrawFrame(context);
    }
    int firstLine = 0;
    if (wrap) {
        const LineWindow window = visibleLines(*this, canvas, buildingReport, lineTotal);
        StringList shown;
        int k = 0;
        if (window.last > 0)
            ForEachWrappedLine(PreparedLines, LayoutMeasurer(), *wrap, [&](std::string&& line) {
                if (k >= window.first)
                    shown.push_back(std::move(line));
                return ++k < window.last;
            });
        PreparedLines = std::move(shown);
        firstLine = std::min(window.first, k);
    }
    if (hasText(PreparedLines))
        DrawLines(context, lineTotal, firstLine);
    RestoreCoords();
}

void TfrMemoView::DrawLines(ViewContext& context, int lineTotal, int firstLine)
{
    Canvas* canvas = CountMode ? nullptr : CurrentCanvas;
    const bool buildingReport = context.building;
    setLineFont(*this, canvas);
    context.layoutHeight = rnd(context.layoutHeight * ScaleY);

    const LinePlacement place = placeLines(
        *this, canvas, buildingReport, lineTotal >= 0 ? lineTotal : int(PreparedLines.size()));
    const double s = place.step;
    // Each line's top is added up line by line, from the layout's first.
    double y = place.top;
    for (int k = 0; k < firstLine; ++k)
        y += s;
    // Drawn, a line that cannot show in the frame's clip is skipped, and
    // the lines after one past its bottom are not looked at.
    const ShownTops shown = shownTops(*this, place);
    LineCount = firstLine;
    for (const std::string& raw : PreparedLines) {
        if (CountMode && DrawRect.Bottom < y + s)
            break;
        if (canvas && s > 0 && y > shown.to)
            break;
        if (canvas && y >= shown.from && y <= shown.to)
            drawOneLine(*this, *canvas, DecodeWrappedLine(raw), rnd(y), buildingReport);
        ++LineCount;
        y += s;
    }
}

} // namespace omx::report
