/*
 * Lays out plain text on a print target page by page: BeginDoc starts the job and measures the
 * print area, and WriteLine feeds one line at a time through printText, which handles tabs, line
 * feeds and form feeds. printPiece draws the runs between them, wrapping at blanks when WordWrap
 * is set, and EndDoc finishes the last page. Pages begin lazily: newPage only draws the footer and
 * marks the next page pending, and startOutput begins that page and draws its header when
 * something is actually drawn. A page break followed by nothing therefore adds no empty page.
 * Header and footer text goes through ReplacePrinterCodes, which expands the &F, &P, &D, &T and &&
 * codes.
 */
#include "action_editor/vel_printer.h"

#include "base/date_format.h"
#include "base/date_time.h"
#include "base/rounding.h"
#include "base/text.h"
#include "gui/canvas.h"
#include "gui/print_target.h"

#include <QString>

#include <algorithm>

namespace omx::editor
{

using gui::Canvas;
using gui::CanvasRect;

namespace
{

// The limit counts code points of the expanded header or footer, not bytes.
constexpr std::size_t kMaxCodeText = 255;

std::string Utf8(std::u32string_view text)
{
    return QString::fromUcs4(text.data(), static_cast<qsizetype>(text.size())).toStdString();
}

char Upper(char c)
{
    // ASCII-only upper-casing, so "&p" works like "&P".
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

} // namespace

std::string ReplacePrinterCodes(std::string_view text, const std::string& title, int page,
    const std::string& date, const std::string& time)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A '&' as the last character is copied as it is.
        if (text[i] != '&' || i + 1 >= text.size()) {
            out += text[i];
            continue;
        }
        switch (Upper(text[i + 1])) {
        case '&':
            out += '&';
            break;
        case 'F':
            out += title;
            break;
        case 'P':
            out += std::to_string(page);
            break;
        case 'D':
            out += date;
            break;
        case 'T':
            out += time;
            break;
        default:
            // An unknown code keeps its '&', and continue skips the ++i so the next character is
            // copied normally; for example, "&X" stays "&X".
            out += '&';
            continue;
        }
        ++i;
    }
    // Truncating by code points never splits a multibyte character: a 300-character result keeps
    // its first 255 characters.
    std::u32string wide = QString::fromStdString(out).toStdU32String();
    if (wide.size() > kMaxCodeText)
        return Utf8(std::u32string_view(wide).substr(0, kMaxCodeText));
    return out;
}

struct TVelPrinter::Impl {
    Impl(gui::PrintTarget& t, const gui::PrintPaper& p)
        : target(t)
        , paper(p)
    {
    }

    gui::PrintTarget& target;
    gui::PrintPaper paper;

    std::int16_t lineHeight = 0; // tallest text on the line + 2; 0: nothing printed on it
    // Lines advanced since the last page break; WriteLine treats 0 with no output as the top of a
    // fresh page.
    std::int16_t linesOnPage = 0;
    std::string dateText;
    std::string timeText;
    int x = 0;
    int y = 0;
    // The print area in device pixels, inside the margins and the header and footer bands.
    CanvasRect area;
    int fontHeight = 0;
    int pageNumber = 0;
    // The target has a page for pageNumber (a new page is begun only when
    // something is drawn on it).
    bool pageBegun = false;
    // Something (and so the header) was drawn on the current page.
    bool pageHasOutput = false;

    Canvas& canvas() { return target.canvas(); }
};

TVelPrinter::TVelPrinter(gui::PrintTarget& target)
    : TVelPrinter(target, gui::PrintPaper {})
{
}

TVelPrinter::TVelPrinter(gui::PrintTarget& target, const gui::PrintPaper& paper)
    : d(std::make_unique<Impl>(target, paper))
{
}

TVelPrinter::~TVelPrinter() = default;

namespace
{

int MarginPixels(double margin, std::uint8_t units, int dpi)
{
    // Units 1 means centimetres, converted at 0.3937 inches each, and any other value is taken as
    // inches; for example, 2.54 cm at 300 dpi gives 300 pixels.
    const double inches = units == 1 ? margin * 0.3937 : margin;
    return static_cast<int>(Round(inches * dpi));
}

// The average character width of the canvas's font.
int AverageCharWidth(Canvas& canvas)
{
    static const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // Adding half of 52 rounds to the nearest value: a total width of 331 gives (331 + 26) / 52 =
    // 6.
    return (canvas.TextWidth(letters) + 26) / 52;
}

} // namespace

void TVelPrinter::BeginDoc()
{
    Impl& p = *d;
    p.lineHeight = 0;
    p.linesOnPage = 0;
    const FormatSettings& fs = Formats ? *Formats : DefaultFormatSettings();
    const DateTime now = Now();
    p.dateText = FormatDateTime(fs.ShortDateFormat, now, fs);
    p.timeText = FormatDateTime(fs.LongTimeFormat, now, fs);
    // The job opens on its first page, so pageBegun is set here without a NewPage call.
    p.target.BeginJob(upperCase(Options.Title), p.paper);
    p.pageNumber = 1;
    p.pageBegun = true;
    p.pageHasOutput = false;
    layout();
}

void TVelPrinter::layout()
{
    Impl& p = *d;
    const gui::PrintDeviceMetrics m = p.target.currentMetrics();
    // The height of "Wy" covers both ascender and descender; it is also the line advance for lines
    // where nothing was drawn.
    const int h = p.canvas().TextHeight("Wy");
    p.fontHeight = h;
    const int leftMargin = MarginPixels(Options.LeftMargin, Options.Units, m.dpiX);
    const int topMargin = MarginPixels(Options.TopMargin, Options.Units, m.dpiY);
    const int rightMargin = MarginPixels(Options.RightMargin, Options.Units, m.dpiX);
    const int bottomMargin = MarginPixels(Options.BottomMargin, Options.Units, m.dpiY);
    p.area.left = leftMargin;
    // A header reserves at least two text heights at the top even when the margin is smaller; the
    // footer does the same at the bottom.
    p.area.top = Options.Header.empty() ? topMargin : std::max(2 * h, topMargin);
    p.area.right = m.printableWidth - rightMargin;
    p.area.bottom = m.printableHeight
        - (Options.Footer.empty() ? bottomMargin : std::max(2 * h, bottomMargin));
    // The area stays at least two inches wide and tall even when the margins leave less; at 300
    // dpi the right edge is at least the left edge plus 600.
    p.area.right = std::max(p.area.right, p.area.left + 2 * m.dpiX);
    p.area.bottom = std::max(p.area.bottom, p.area.top + 2 * m.dpiY);
    p.x = p.area.left;
    p.y = p.area.top;
}

void TVelPrinter::drawCodeLine(const std::string& text, int top)
{
    if (text.empty())
        return;
    Impl& p = *d;
    Canvas& c = p.canvas();
    const FontStyles style = c.font().spec.style;
    // With PlainCodes the header and footer are drawn without the current style, which is restored
    // after drawing.
    if (PlainCodes)
        c.font().spec.style = fsNone;
    const std::string line = ReplacePrinterCodes(
        text, Options.Title, p.pageNumber + Options.PageOffset, p.dateText, p.timeText);
    CanvasRect band { p.area.left, top, p.area.right, top + p.fontHeight };
    c.DrawText(line, band, gui::DT_CENTER | gui::DT_SINGLELINE | gui::DT_NOPREFIX);
    c.font().spec.style = style;
}

void TVelPrinter::drawFooter()
{
    // The footer sits one font height above the bottom of the printable height, below the area's
    // bottom edge.
    drawCodeLine(Options.Footer, d->target.currentMetrics().printableHeight - d->fontHeight);
}

// Begins the page when it is still to begin, and draws its header before
// its first output.
void TVelPrinter::startOutput()
{
    Impl& p = *d;
    if (!p.pageBegun) {
        // Font and brush are saved and set again because the new page's canvas may not keep them.
        const gui::CanvasFont font = p.canvas().font();
        const gui::CanvasBrush brush = p.canvas().brush();
        p.target.NewPage(p.paper);
        p.canvas().setFont(font);
        p.canvas().setBrush(brush);
        ++p.pageNumber;
        p.pageBegun = true;
    }
    if (!p.pageHasOutput) {
        p.pageHasOutput = true;
        // The header is drawn at y 0, above area.top.
        drawCodeLine(Options.Header, 0);
    }
}

void TVelPrinter::newPage()
{
    Impl& p = *d;
    p.x = p.area.left;
    p.y = p.area.top;
    p.linesOnPage = 0;
    if (!p.pageHasOutput)
        return; // nothing is on this page yet: it stays the page to print on
    drawFooter();
    p.pageBegun = false;
    p.pageHasOutput = false;
}

void TVelPrinter::newLine()
{
    Impl& p = *d;
    const int advance = p.lineHeight != 0 ? p.lineHeight : p.fontHeight;
    p.x = p.area.left;
    p.y += advance;
    ++p.linesOnPage;
    // A page break is taken when another line of the same height would pass the area's bottom.
    if (p.y + advance > p.area.bottom)
        newPage();
    p.lineHeight = 0;
}

void TVelPrinter::printPiece(std::u32string_view piece)
{
    Impl& p = *d;
    const unsigned flags = gui::DT_SINGLELINE | gui::DT_NOPREFIX;
    // The canvas is asked for each time: a new page may bring a new one.
    auto draw = [&](std::u32string_view part) {
        startOutput();
        const std::string text = Utf8(part);
        CanvasRect rect { p.x, p.y, p.area.right, p.y + p.fontHeight };
        const int height = p.canvas().DrawText(text, rect, flags);
        // lineHeight keeps the tallest part drawn on the line, plus 2 pixels.
        p.lineHeight = static_cast<std::int16_t>(std::max<int>(p.lineHeight, height + 2));
        return text;
    };
    if (!Options.WordWrap) {
        const std::string drawn = draw(piece);
        p.x += p.canvas().TextWidth(drawn);
        return;
    }
    while (!piece.empty()) {
        const std::vector<int> widths = p.canvas().CharWidths(Utf8(piece));
        std::size_t fit = 0;
        int width = 0;
        while (
            fit < piece.size() && fit < widths.size() && p.x + width + widths[fit] <= p.area.right)
            width += widths[fit++];
        if (fit < piece.size()) {
            // The break falls after the last blank within the part that fits, so the blank ends
            // the line; "ab cd" with 4 characters fitting draws "ab " and moves "cd" to the next
            // line.
            const std::size_t blank = piece.substr(0, fit).find_last_of(U' ');
            if (blank != std::u32string_view::npos)
                fit = blank + 1;
            else if (fit == 0 && p.x == p.area.left)
                fit = 1; // not one character fits the whole width: print it clipped
        }
        // Nothing fits in the middle of a line: only the newLine below runs, and the piece is
        // tried again at the left margin.
        if (fit > 0)
            draw(piece.substr(0, fit));
        if (fit < piece.size()) {
            newLine();
            piece.remove_prefix(fit);
        } else {
            // The whole remainder fitted, so x moves past it.
            p.x += p.canvas().TextWidth(Utf8(piece));
            piece = {};
        }
    }
}

void TVelPrinter::printText(std::u32string_view text)
{
    Impl& p = *d;
    std::size_t start = 0;
    auto flush = [&](std::size_t end) {
        if (end > start)
            printPiece(text.substr(start, end - start));
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t ch = text[i];
        // A '\r' splits the text into pieces but otherwise has no effect.
        if (ch != U'\t' && ch != U'\n' && ch != U'\f' && ch != U'\r')
            continue;
        flush(i);
        start = i + 1;
        switch (ch) {
        case U'\t': {
            const int tab = std::max(1, AverageCharWidth(p.canvas()) * Options.TabSize);
            // Tab stops lie at multiples of the tab width in pixels: with a width of 40, x = 85
            // moves to 120.
            p.x = ((p.x + 1) / tab + 1) * tab;
            // A tab that passes the right edge ends the line.
            if (p.x > p.area.right)
                newLine();
            break;
        }
        case U'\n':
            newLine();
            break;
        case U'\f':
            // A form feed breaks the page only when FormFeeds is set; otherwise it is dropped.
            if (Options.FormFeeds)
                newPage();
            break;
        default:
            break;
        }
    }
    flush(text.size());
}

void TVelPrinter::WriteLine(std::string_view text)
{
    Impl& p = *d;
    // At the top of a fresh page the area is measured again, so a change of font or options since
    // then takes effect.
    if (p.linesOnPage == 0 && !p.pageHasOutput)
        layout();
    std::size_t end = text.size();
    // Trailing blanks, tabs and CRs are dropped, so a line made only of them counts as empty.
    while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r'))
        --end;
    text = text.substr(0, end);
    if (!text.empty()) {
        printText(
            QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toStdU32String());
        newLine();
    } else if (p.linesOnPage > 0) {
        newLine();
    }
}

void TVelPrinter::EndDoc()
{
    Impl& p = *d;
    // A begun page gets its header, if it was not yet drawn, and its footer; after a newPage with
    // output nothing is pending, so no extra page is printed.
    if (p.pageBegun) {
        // A job that printed nothing still has its one page: with its
        // header and footer.
        startOutput();
        drawFooter();
    }
    p.pageBegun = false;
    p.target.EndJob();
}

int TVelPrinter::PageNumber() const
{
    return d->pageNumber;
}

} // namespace omx::editor
