#include "report/preview/page_sketch.h"

#include "base/color.h"
#include "base/rounding.h"
#include "gui/canvas.h"
#include "report/memo_layout.h"
#include "report/model.h"
#include "report/prepared_pages.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

using namespace omx::gui;
using namespace omx::report;

namespace omx::preview
{

namespace
{

int rnd(double v)
{
    return static_cast<int>(Round(v));
}

bool hasText(const StringList& lines)
{
    return std::any_of(lines.begin(), lines.end(),
        [](const std::string& l) { return l.find_first_not_of(" \x01") != std::string::npos; });
}

// Glyphs a few pixels high leave about a sixth of their line's box inked;
// the bar covers the middle half of the glyphs' pixel height (where the
// lower-case letters are) with the text's colour at a matching strength,
// antialiased, so a line of one-pixel glyphs gets a faint half-pixel bar.
constexpr double kBarTop = 0.35, kBarHeight = 0.5;
constexpr int kBarAlpha = 85;

} // namespace

bool SketchesText(int pointSize, double scale)
{
    return pointSize * 96.0 / 72.0 * scale < kSketchTextPixels;
}

void SketchTextObject(TfrMemoView& v, Canvas& canvas, QPainter& painter, ViewContext& context)
{
    v.SetCanvas(&canvas);
    v.CountMode = false;
    v.PreparedLines = v.Lines;
    if (!v.PreparedLines.empty() && v.PreparedLines.back() == "\x01")
        v.PreparedLines.pop_back();
    // Line widths as the text layout measures them, at scale 1; only the
    // lines that can show in the frame are laid out, once their place is
    // known (counted first where it depends on how many there are).
    const int vertical = v.Alignment & 0x18;
    std::optional<WrapOptions> wrap;
    int lineTotal = -1;
    if (hasText(v.PreparedLines) && !IsWrapped(v.PreparedLines)) {
        const double sx = v.ScaleX, sy = v.ScaleY;
        v.ScaleX = v.ScaleY = 1.0;
        v.CalcDrawRect(context);
        v.ScaleX = sx;
        v.ScaleY = sy;
        v.RestoreCoords();
        LayoutMeasurer().SetFont(v.Font, LayoutFontHeight(v.Font.size));
        wrap.emplace();
        wrap->availableWidth = v.Width - 2 * v.InsetX;
        wrap->wordWrap = v.Flags & flWordWrap;
        wrap->hyphenate = v.Flags & flWordBreak;
        if (vertical != 0) {
            lineTotal = 0;
            ForEachWrappedLine(
                v.PreparedLines, LayoutMeasurer(), *wrap, [&lineTotal](std::string&&) {
                    ++lineTotal;
                    return true;
                });
        }
    }
    v.CalcDrawRect(context);
    v.DrawBackground(context);
    v.DrawFrame(context);
    const TRect& box = v.DrawRect;
    const double step = v.Font.size * 96.0 / 72.0 * v.ScaleY;
    // The top of the first line, for `lines` lines.
    const auto firstTop = [&](int lines) {
        if (vertical == 8)
            return box.Top + box.height() / 2.0 - lines * step / 2;
        if (vertical == 16)
            return box.Bottom - lines * step - step * 0.35 - v.InsetY;
        return double(v.Top + v.InsetY);
    };
    int firstLine = 0;
    if (wrap) {
        // Lines [first, last) reach into the frame.
        const double top = firstTop(std::max(lineTotal, 0));
        int first = 0, last = std::numeric_limits<int>::max();
        if (step > 0) {
            // A bar lies within the glyphs' height of its line's top.
            const double margin = 2 * std::max(step, double(std::max(1, rnd(step)))) + 2;
            const double most = std::numeric_limits<int>::max() / 2;
            const auto lineAt = [&](double y) { return std::clamp((y - top) / step, -1.0, most); };
            first = std::max(0, int(std::floor(lineAt(box.Top - margin))));
            last = box.Bottom + margin < top ? 0 : int(std::floor(lineAt(box.Bottom + margin))) + 1;
        }
        StringList shown;
        int k = 0;
        if (last > 0)
            ForEachWrappedLine(v.PreparedLines, LayoutMeasurer(), *wrap, [&](std::string&& line) {
                if (k >= first)
                    shown.push_back(std::move(line));
                return ++k < last;
            });
        v.PreparedLines = std::move(shown);
        firstLine = std::min(first, k);
    }
    const int lines = lineTotal >= 0 ? lineTotal : int(v.PreparedLines.size());
    if (!v.PreparedLines.empty() && (wrap || hasText(v.PreparedLines))) {
        // The glyphs are drawn at a whole pixel size, at least one pixel.
        const double glyphHeight = std::max(1, rnd(step));
        double y = firstTop(lines);
        for (int k = 0; k < firstLine; ++k)
            y += step;
        const Color rgb = ColorToRGB(v.Font.color);
        const QColor ink(int(redOf(rgb)), int(greenOf(rgb)), int(blueOf(rgb)), kBarAlpha);
        const QRectF clip(box.Left, box.Top, box.width(), box.height());
        // The bars are antialiased so that their fractions of a pixel show.
        const bool antialiased = painter.testRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::Antialiasing);
        for (const std::string& raw : v.PreparedLines) {
            const WrappedLine line = DecodeWrappedLine(raw);
            const int w = std::min(rnd(line.width * v.ScaleX), box.width() - 2 * v.InsetX);
            if (w > 0 && line.text.find_first_not_of(' ') != std::string::npos) {
                int x = v.Left + v.InsetX;
                if ((v.Alignment & 7) == 1)
                    x = v.Left + v.Width - v.InsetX - w - 1;
                else if ((v.Alignment & 7) == 2)
                    x = v.Left + v.InsetX + (v.Width - 2 * v.InsetX - w) / 2;
                const QRectF bar = QRectF(x, y + glyphHeight * kBarTop, w, glyphHeight * kBarHeight)
                                       .intersected(clip);
                if (!bar.isEmpty())
                    painter.fillRect(bar, ink);
            }
            y += step;
        }
        painter.setRenderHint(QPainter::Antialiasing, antialiased);
    }
    v.RestoreCoords();
}

void DrawPreviewPage(
    TfrEMFPages& pages, int index, Canvas& canvas, QPainter& painter, const TRect& rect)
{
    TfrPreparedPage& p = pages.GetPage(index);
    const double ky = p.PrnInfo.Pgh > 0 ? double(rect.height()) / p.PrnInfo.Pgh : 1.0;
    // The objects are drawn from the page's stream one at a time; a text
    // too small to read is sketched in place of its glyphs.
    pages.Draw(index, canvas, rect, false, [&](TfrView& view, Canvas& c, ViewContext& context) {
        auto* memo = dynamic_cast<TfrMemoView*>(&view);
        if (!memo || !SketchesText(memo->Font.size, ky))
            return false;
        SketchTextObject(*memo, c, painter, context);
        return true;
    });
}

} // namespace omx::preview
