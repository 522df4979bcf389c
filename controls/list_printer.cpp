/*
 * Prints a grid's dataset as a paged list on a PrintTarget. Print checks the bindings, fixes the
 * print time and opens the job, and printPages does the rest inside a Job that holds the page
 * metrics, margins, row heights and the position y shared by every step. Columns are laid out once
 * (layOutColumns, optionally measureCells scanning every record, then placeColumns fitting them to
 * the page width), then each record is drawn as one row. nextPage closes a page with its footer
 * and opens the next one with its header and title row. Header and footer lines are TPrintBound
 * items whose macros &p, &n, &t and &d are expanded when they are drawn.
 */
#include "controls/list_printer.h"

#include "base/date_format.h"
#include "base/date_time.h"
#include "base/format_settings.h"
#include "base/rounding.h"
#include "base/text.h"
#include "db/dataset.h"
#include "db/field.h"
#include "gui/canvas.h"

#include <algorithm>
#include <memory>

using namespace omx::gui;
using namespace omx::report;

namespace omx::controls
{

// ---- measuring on a canvas ------------------------------------------------------------------

void CanvasListMeasurer::SetFont(const FontSpec& font, int pixelHeight)
{
    // The height is passed negated, as Job::setCanvasFont also does, and is never below 1 pixel.
    m_canvas.setFont(CanvasFont { font, -std::max(1, pixelHeight) });
}

int CanvasListMeasurer::TextWidth(std::string_view text)
{
    return m_canvas.TextWidth(text);
}

int CanvasListMeasurer::Descent()
{
    return m_canvas.FontDescent();
}

int CanvasListMeasurer::TextHeight()
{
    // Measured on "My", which has a capital and a descender, so the height covers both.
    return m_canvas.TextHeight("My");
}

// ---- header and footer lines ----------------------------------------------------------------

void TPrintBound::Add(int line, const std::string& text, const std::string& fontName, int size,
    FontStyles style, int charset, Color color, int alignment)
{
    m_items.push_back({ line, text, fontName, size, style, charset, color, alignment });
    m_maxLine = std::max(m_maxLine, line);
}

void TPrintBound::Clear()
{
    m_items.clear();
    m_maxLine = 0;
}

// ---- the print job --------------------------------------------------------------------------

namespace
{

int roundToInt(long double value)
{
    return static_cast<int>(Round(static_cast<double>(value)));
}

bool isMemoField(const db::Field& field)
{
    return field.type() == db::FieldType::Memo || field.type() == db::FieldType::FmtMemo;
}

char lowerAscii(char c)
{
    // ASCII only, independent of the locale.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Every occurrence of `macro` (two characters, without regard to case)
// replaced by `value`.
std::string replaceNoCase(const std::string& text, std::string_view macro, const std::string& value)
{
    std::string out;
    out.reserve(text.size());
    // The text is scanned once from left to right; the macro's first character is compared exactly
    // and only its second ignores case. Each match skips both characters, so a replacement is
    // never rescanned: replacing "&&" in "&&&" gives "&&".
    for (size_t i = 0; i < text.size();) {
        if (i + 1 < text.size() && text[i] == macro[0]
            && lowerAscii(text[i + 1]) == lowerAscii(macro[1])) {
            out += value;
            i += 2;
        } else {
            out += text[i++];
        }
    }
    return out;
}

} // namespace

// The state of one Print call, passed to every step; target and ds are references, so a Job lives
// only inside Print.
struct TPrintReport::Job {
    Job(PrintTarget& t, db::Dataset& d)
        : target(t)
        , ds(d)
    {
    }

    PrintTarget& target;
    db::Dataset& ds;
    // The caller's measurer, not owned; when it is null, canvasMeasurer is used.
    ListTextMeasurer* measurer = nullptr;
    std::unique_ptr<CanvasListMeasurer> canvasMeasurer;
    int pageWidth = 0;
    int pageHeight = 0;
    // Defaults only; printPages overwrites these from the device metrics.
    int ppiX = 96;
    int ppiY = 96;
    int lineWidth = 0;
    Color lineColor = clBlack;
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
    // Cell text insets in printer pixels, set to 0.04 and 0.01 inch.
    int padX = 0;
    int padY = 0;
    int headerHeight = 0;
    int footerHeight = 0;
    // Space between the header or footer and the body, set to 0.1 inch.
    int gap = 0;
    // The vertical drawing position on the page, advanced by each band drawn.
    int y = 0;
    int titleHeight = 0;
    int rowHeight = 0;
    // The running record number for the "#" column, counting across pages.
    int number = 0;
    int page = 0;
    std::string timeText;
    std::string dateText;

    Canvas& canvas() { return target.canvas(); }
    // The measurer, on the current page's canvas unless one was given.
    ListTextMeasurer& m()
    {
        if (measurer)
            return *measurer;
        // Created on first use and reset by nextPage, so measuring always happens on the canvas of
        // the page being drawn.
        if (!canvasMeasurer)
            canvasMeasurer = std::make_unique<CanvasListMeasurer>(canvas());
        return *canvasMeasurer;
    }
    int fontPixels(const FontSpec& font) const
    {
        // Points to printer pixels: 9 pt at 600 dpi is 9 * 600 / 72 = 75 pixels, and never below
        // 1.
        return std::max(1, static_cast<int>(Round(font.size * ppiY / 72.0)));
    }
    int textWidth(const FontSpec& font, std::string_view text)
    {
        // The font is set before each measurement because the measurer keeps one current font for
        // all calls.
        m().SetFont(font, fontPixels(font));
        return m().TextWidth(text);
    }
    int textHeight(const FontSpec& font)
    {
        m().SetFont(font, fontPixels(font));
        return m().TextHeight();
    }
    void setCanvasFont(const FontSpec& font)
    {
        canvas().setFont(CanvasFont { font, -fontPixels(font) });
    }
};

TPrintReport::TPrintReport()
{
    Font.name = "Arial";
    Font.size = 9;
    Font.style = fsNone;
    Font.color = clBlack;
}

void TPrintReport::SetDBGrid(const TVelGridModel* grid)
{
    m_grid = grid;
    // m_columns is sized to the grid's visible columns here; layOutColumns rebuilds it for each
    // print.
    m_gridColumns = grid ? static_cast<int>(grid->visibleColumns().size()) : 0;
    m_columns.assign(static_cast<size_t>(m_gridColumns), TColumnRect {});
}

std::string TPrintReport::ReplaceMacros(std::string text, int page, int pageCount,
    const std::string& timeText, const std::string& dateText)
{
    // Each macro is replaced in its own pass, in this order; the last pass turns "&&" into a
    // single "&".
    text = replaceNoCase(text, "&p", std::to_string(page));
    text = replaceNoCase(text, "&n", std::to_string(pageCount));
    text = replaceNoCase(text, "&t", timeText);
    text = replaceNoCase(text, "&d", dateText);
    return replaceNoCase(text, "&&", "&");
}

bool TPrintReport::Print()
{
    if (!m_grid)
        throw EListPrintError("No grid assigned");
    db::Dataset* ds = m_grid->dataset();
    if (!ds || !ds->active())
        throw EListPrintError("Dataset or DataSource unassigned");
    if (!Target)
        throw EListPrintError("No printer assigned");
    // When OnPrintDialog returns false, Print returns false before any job starts.
    if (PrintDialog && OnPrintDialog && !OnPrintDialog())
        return false;

    PrintPaper paper = Paper;
    paper.orientation = PrintOrientation == TPrinterOrientation::poLandscape ? 1 : 0;
    const FormatSettings& fs = Formats ? *Formats : DefaultFormatSettings();
    // The print time is taken once, so &t and &d are the same on every page.
    const DateTime printTime = Clock ? Clock() : Now();
    Job job(*Target, *ds);
    job.measurer = Measurer;
    job.timeText = FormatDateTime(fs.LongTimeFormat, printTime, fs);
    job.dateText = FormatDateTime(fs.ShortDateFormat, printTime, fs);
    // From BeginJob on, EndJob is called on every path, including a throw from printPages.
    Target->BeginJob(Title, paper);
    try {
        printPages(job);
    } catch (...) {
        // The pages printed so far still go out; the failure is the one
        // reported.
        try {
            Target->EndJob();
        } catch (...) {
        }
        throw;
    }
    Target->EndJob();
    return true;
}

void TPrintReport::printPages(Job& job)
{
    // The metrics are read once, at the first page; later pages use the same sizes.
    const PrintDeviceMetrics metrics = job.target.currentMetrics();
    job.pageWidth = metrics.printableWidth;
    job.pageHeight = metrics.printableHeight;
    job.ppiX = std::max(1, metrics.dpiX);
    job.ppiY = std::max(1, metrics.dpiY);
    // Scales screen pixels (the grid's sizes) to printer pixels: a 600 dpi printer and a 96 dpi
    // screen give 6.25.
    const double toPrinterX = double(job.ppiX) / std::max(1, ScreenPixelsPerInchX);

    job.lineWidth = 0;
    if (UseGridAttributes) {
        job.lineColor = m_grid->GridLineColor;
        if (PrintGridLines)
            job.lineWidth
                = std::max(roundToInt(m_grid->GridLineWidth * toPrinterX), roundToInt(toPrinterX));
    } else {
        job.lineColor = clBlack;
        if (PrintGridLines)
            job.lineWidth = roundToInt(toPrinterX);
    }
    // Margins are in inches: 0.5 at 600 dpi gives 300 pixels.
    job.left = roundToInt(job.ppiX * LeftMargin);
    job.right = roundToInt(job.ppiX * RightMargin);
    job.top = roundToInt(job.ppiY * TopMargin);
    job.bottom = roundToInt(job.ppiY * BottomMargin);
    job.padX = roundToInt(job.ppiX * 0.04L);
    job.padY = roundToInt(job.ppiY * 0.01L);
    job.headerHeight = boundHeight(job, HeaderBounds);
    job.footerHeight = boundHeight(job, FooterBounds);
    job.gap = roundToInt(job.ppiY * 0.1L);
    // The footer is reserved by growing the bottom margin, so body rows stop above the footer and
    // its gap.
    if (job.footerHeight > 0)
        job.bottom += job.gap + job.footerHeight;

    job.y = job.top;
    job.page = 1;
    layOutColumns(job);

    // Room for rows after the margins, the header with its gap and the title row: a height of 6600
    // with margins of 300 and 300 and no header or titles leaves 6000, which gives 50 rows of 120.
    const int room = job.pageHeight - job.top - job.bottom
        - (job.headerHeight > 0 ? job.headerHeight + job.gap : 0)
        - (PrintColumnHeadings ? job.titleHeight : 0);
    m_rowsPerPage = job.rowHeight > 0 && room > 0 ? room / job.rowHeight : 0;
    if (m_rowsPerPage <= 0)
        throw EListPrintError("The page is too small for one row of the listing.");
    // With 50 rows per page, 101 records give (101 + 49) / 50 = 3 pages.
    const int records = job.ds.recordCount();
    // An empty listing still prints one page, which "&n" counts.
    m_pageCount = std::max(1, (records + m_rowsPerPage - 1) / m_rowsPerPage);

    if (!HeaderBounds.empty()) {
        drawBound(job, HeaderBounds);
        job.y += job.gap;
    }
    // The title row is also drawn when only grid lines print, to give the first row its top rule;
    // drawTitleRow advances y only when headings print.
    if (PrintColumnHeadings || PrintGridLines)
        drawTitleRow(job);

    job.number = 1;
    // Restarts the dataset cursor, which measureCells may have left at the end.
    job.ds.first();
    while (!job.ds.eof()) {
        drawRecord(job);
        job.ds.next();
        ++job.number;
        job.y += job.rowHeight;
        // A new page starts only when another record follows and its row would cross into the
        // bottom margin, so no empty page ends the listing.
        if (!job.ds.eof() && job.y + job.rowHeight > job.pageHeight - job.bottom)
            nextPage(job);
    }
    if (!FooterBounds.empty()) {
        // The last page's footer sits at the same height as on the other pages, not just under the
        // last row.
        job.y = job.pageHeight - job.bottom + job.gap;
        drawBound(job, FooterBounds);
    }
}

void TPrintReport::nextPage(Job& job)
{
    if (!FooterBounds.empty()) {
        job.y = job.pageHeight - job.bottom + job.gap;
        drawBound(job, FooterBounds);
    }
    ++job.page;
    // The handler runs before NewPage, with the number of the page about to begin.
    if (ONNextPageEvent)
        ONNextPageEvent(*this, job.page);
    job.target.NewPage(job.target.currentPaper());
    // The new page may come with a canvas of its own.
    job.canvasMeasurer.reset();
    job.y = job.top;
    if (!HeaderBounds.empty()) {
        drawBound(job, HeaderBounds);
        job.y += job.gap;
    }
    if (PrintColumnHeadings || PrintGridLines)
        drawTitleRow(job);
}

// ---- columns --------------------------------------------------------------------------------

void TPrintReport::layOutColumns(Job& job)
{
    const TVelGridModel& grid = *m_grid;
    // Title and number widths are measured in the grid's title font with grid attributes,
    // otherwise in Font.
    const FontSpec& measureFont = UseGridAttributes ? grid.titleFont : Font;
    if (UseGridAttributes) {
        const double toPrinterY = double(job.ppiY) / std::max(1, ScreenPixelsPerInchY);
        // Grid heights are truncated, not rounded, when scaled to the printer.
        job.titleHeight = static_cast<int>(grid.TitleRowHeight * toPrinterY);
        job.rowHeight = static_cast<int>(grid.RowsHeight * toPrinterY);
    } else {
        // Without grid attributes, every row and the title row are one line of Font plus the
        // vertical padding.
        job.titleHeight = job.rowHeight = job.textHeight(Font) + 2 * job.padY;
    }

    const std::vector<int> visible = grid.visibleColumns();
    m_columns.clear();
    if (AutoNumerate) {
        TColumnRect c;
        c.IsNumber = true;
        c.Alignment = c.TitleAlignment = taCenter;
        c.Caption = "#";
        if (UseGridAttributes) {
            const TGridColumn* first = grid.columns().empty() ? nullptr : &grid.columns()[0];
            // The number column takes its colours from the grid's first column, or from the grid's
            // own colours when it has no columns.
            c.Color = first ? first->color : grid.color;
            c.TitleColor = first ? first->titleColor : grid.FixedColor;
            c.Font = grid.font;
            c.TitleFont = grid.titleFont;
        } else {
            c.Color = c.TitleColor = clWhite;
            c.Font = c.TitleFont = Font;
        }
        const int digits = static_cast<int>(std::to_string(job.ds.recordCount()).size());
        // The width fits the digit count of the record count: 250 records give 3 digits, so three
        // widths of "9" plus the padding.
        c.Width = digits * job.textWidth(measureFont, "9") + 2 * job.padX;
        c.TitleWidth = c.Width;
        m_columns.push_back(c);
    }
    const double toPrinterX = double(job.ppiX) / std::max(1, ScreenPixelsPerInchX);
    for (const int index : visible) {
        const TGridColumn& g = grid.columns()[static_cast<size_t>(index)];
        TColumnRect c;
        c.Alignment = g.alignment;
        c.FieldName = g.fieldName;
        c.TitleAlignment = g.titleAlignment;
        if (UseGridAttributes) {
            c.Color = g.color;
            c.Font = grid.font;
            c.TitleFont = grid.titleFont;
            c.TitleColor = g.titleColor;
        } else {
            c.Color = c.TitleColor = clWhite;
            c.Font = c.TitleFont = Font;
        }
        c.Caption = g.caption;
        c.TitleWidth = job.textWidth(measureFont, c.Caption) + 2 * job.padX;
        // With AutoCellWidth a column starts at its caption width only when captions print;
        // measureCells then widens it to its widest cell.
        if (AutoCellWidth)
            c.Width = PrintColumnHeadings ? c.TitleWidth : 0;
        else
            c.Width = static_cast<int>(g.width * toPrinterX);
        m_columns.push_back(c);
    }
    if (AutoCellWidth)
        measureCells(job);
    placeColumns(job);
}

void TPrintReport::measureCells(Job& job)
{
    const FontSpec& font = UseGridAttributes ? m_grid->font : Font;
    std::vector<const db::Field*> fields;
    for (const TColumnRect& c : m_columns)
        fields.push_back(c.IsNumber ? nullptr : &job.ds.fieldByName(c.FieldName));
    // Every record is visited, so the widths cover the whole listing.
    for (job.ds.first(); !job.ds.eof(); job.ds.next()) {
        for (size_t i = 0; i < m_columns.size(); ++i) {
            if (m_columns[i].IsNumber)
                continue;
            // The number 0 is passed only because number columns are skipped here.
            const int w = job.textWidth(font, cellText(m_columns[i], fields[i], 0)) + 2 * job.padX;
            m_columns[i].Width = std::max(m_columns[i].Width, w);
        }
    }
}

void TPrintReport::placeColumns(Job& job)
{
    int x = job.left;
    const int limit = job.pageWidth - job.right;
    int total = 0;
    bool overflow = false;
    for (size_t j = 0; j < m_columns.size(); ++j) {
        TColumnRect& c = m_columns[j];
        c.Top = 0;
        c.Left = x;
        c.Right = x + c.Width;
        // A column that crosses the right limit marks an overflow, except the last column when its
        // caption still fits: that one is cut at the limit.
        if (c.Right > limit) {
            if (j + 1 == m_columns.size() && c.TitleWidth <= limit - x)
                c.Right = limit;
            else
                overflow = true;
        }
        total += c.Right - c.Left;
        x = c.Right;
    }
    const int room = job.pageWidth - job.left - job.right;
    // Columns are rescaled only with AutoCellWidth, both to shrink an overflow and to stretch a
    // row that is narrower than the page.
    if (!AutoCellWidth || total <= 0 || !(overflow || room > total))
        return;
    size_t from = 0;
    double factor = 0;
    x = job.left;
    // Only an overflowing layout keeps the number column fixed; a stretched layout scales it with
    // the rest.
    if (AutoNumerate && overflow && !m_columns.empty()) {
        // The number column keeps its place and width.
        factor = double(room - m_columns[0].Width) / total;
        x = m_columns[0].Right;
        from = 1;
    } else {
        // A room of 6000 and a total of 4800 give 1.25, so a 400-pixel column becomes 500.
        factor = double(room) / total;
    }
    for (size_t j = from; j < m_columns.size(); ++j) {
        TColumnRect& c = m_columns[j];
        c.Left = x;
        // Widths are truncated, so the row can end a few pixels short of the right margin.
        c.Right = x + static_cast<int>(c.Width * factor);
        x = c.Right;
    }
}

// ---- drawing --------------------------------------------------------------------------------

int TPrintReport::boundHeight(Job& job, const TPrintBound& bound)
{
    int height = 0;
    // Lines are visited in order, and a line with no items adds no height.
    for (int line = 0; line <= bound.MaxLine(); ++line) {
        int lineHeight = 0;
        for (const TBoundRec& item : bound.items()) {
            if (item.Line != line)
                continue;
            // The same fallback as in drawBound: an empty font name or a non-positive size takes
            // the listing's Font.
            FontSpec f { item.FontName.empty() ? Font.name : item.FontName,
                item.Size > 0 ? item.Size : Font.size, item.Style, item.Color, item.Charset };
            lineHeight = std::max(lineHeight, job.textHeight(f));
        }
        height += lineHeight;
    }
    return height;
}

void TPrintReport::drawBound(Job& job, const TPrintBound& bound)
{
    Canvas& cv = job.canvas();
    cv.brush() = CanvasBrush { clWhite, BrushStyle::Clear };
    // Half the printable width, measured from the left margin.
    const int centre = (job.pageWidth - job.left - job.right) / 2;
    for (int line = 0; line <= bound.MaxLine(); ++line) {
        int lineHeight = 0;
        for (const TBoundRec& item : bound.items()) {
            if (item.Line != line)
                continue;
            const std::string text
                = ReplaceMacros(item.Text, job.page, m_pageCount, job.timeText, job.dateText);
            // A line given without a font prints in the listing's font.
            const FontSpec f { item.FontName.empty() ? Font.name : item.FontName,
                item.Size > 0 ? item.Size : Font.size, item.Style, item.Color, item.Charset };
            const int width = job.textWidth(f, text);
            lineHeight = std::max(lineHeight, job.textHeight(f));
            int x = job.left;
            // Alignment 1 aligns to the right margin, 2 centres between the margins, and any other
            // value starts at the left margin.
            if (item.Alignment == 1)
                x = job.pageWidth - job.right - width;
            else if (item.Alignment == 2)
                x = job.left + centre - width / 2;
            job.setCanvasFont(f);
            // y is the top of the text; after the line, y moves down by the tallest item on it.
            cv.TextOut(x, job.y, text);
        }
        job.y += lineHeight;
    }
}

void TPrintReport::drawCell(Job& job, const CanvasRect& rect, const std::string& text, Color color,
    int alignment, const FontSpec& font, bool wordWrap)
{
    Canvas& cv = job.canvas();
    const int lw = job.lineWidth;
    cv.brush() = CanvasBrush { ColorToRGB(color), BrushStyle::Solid };
    // The fill is inset by the line width on every side, so it leaves the surrounding grid lines
    // uncovered.
    cv.FillRect({ rect.left + lw, rect.top + lw, rect.right - lw, rect.bottom - lw });
    job.setCanvasFont(font);
    cv.brush().style = BrushStyle::Clear;
    CanvasRect textRect { rect.left + job.padX, rect.top + job.padY, rect.right - job.padX,
        rect.bottom - job.padY };
    unsigned flags = DT_NOPREFIX;
    if (alignment == taRightJustify)
        flags |= DT_RIGHT;
    else if (alignment == taCenter)
        flags |= DT_CENTER;
    // Wrapped text starts at the top; single-line text is centred vertically.
    flags |= wordWrap ? (DT_WORDBREAK | DT_TOP) : (DT_SINGLELINE | DT_VCENTER);
    cv.DrawText(text, textRect, flags);
}

void TPrintReport::drawTitleRow(Job& job)
{
    Canvas& cv = job.canvas();
    const int y = job.y;
    const int h = job.titleHeight;
    for (size_t j = 0; j < m_columns.size(); ++j) {
        const TColumnRect& c = m_columns[j];
        if (PrintGridLines) {
            cv.pen() = CanvasPen { ColorToRGB(job.lineColor), job.lineWidth, PenStyle::Solid };
            if (PrintColumnHeadings) {
                // Only the first column draws its left edge; each later column's left edge is its
                // neighbour's right edge.
                if (j == 0) {
                    cv.MoveTo(c.Left, y);
                    cv.LineTo(c.Left, y + h);
                }
                cv.Polyline(
                    { { c.Left, y }, { c.Right, y }, { c.Right, y + h }, { c.Left, y + h } });
            } else {
                cv.MoveTo(c.Left, y);
                // Without headings only a top rule is drawn, one pixel past Right.
                cv.LineTo(c.Right + 1, y);
            }
        }
        if (PrintColumnHeadings)
            drawCell(job, { c.Left, y, c.Right, y + h }, c.Caption, c.TitleColor, c.TitleAlignment,
                c.TitleFont, false);
    }
    if (PrintColumnHeadings)
        job.y += h;
}

std::string TPrintReport::cellText(
    const TColumnRect& column, const db::Field* field, int number) const
{
    if (column.IsNumber)
        return std::to_string(number);
    // FieldText, when set, replaces the field's own string form in measuring and printing alike.
    return FieldText ? FieldText(*field) : field->asString();
}

void TPrintReport::drawRecord(Job& job)
{
    Canvas& cv = job.canvas();
    const int y = job.y;
    const int h = job.rowHeight;
    for (size_t j = 0; j < m_columns.size(); ++j) {
        const TColumnRect& c = m_columns[j];
        if (PrintGridLines) {
            cv.pen() = CanvasPen { ColorToRGB(job.lineColor), job.lineWidth, PenStyle::Solid };
            if (j == 0) {
                cv.MoveTo(c.Left, y);
                cv.LineTo(c.Left, y + h);
            }
            // Each row draws its bottom and right edges; its top edge is the bottom of the
            // previous row or of the title row.
            cv.Polyline({ { c.Left, y + h }, { c.Right, y + h }, { c.Right, y } });
        }
        // Fields are looked up per record; memo fields wrap, and all others print on one line.
        const db::Field* field = c.IsNumber ? nullptr : &job.ds.fieldByName(c.FieldName);
        const bool wrap = field && isMemoField(*field);
        drawCell(job, { c.Left, y, c.Right, y + h }, cellText(c, field, job.number), c.Color,
            c.Alignment, c.Font, wrap);
    }
}

} // namespace omx::controls
