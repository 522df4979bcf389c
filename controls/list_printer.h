#pragma once

// The list printer: prints the records behind a data grid as a ruled
// listing (optional header lines, a row of column titles, one row per
// record with an optional running number column, optional footer lines),
// page after page on a print target. The table object keeps one
// TPrintReport, fills its header and footer lists and prints through it.
//
// Nothing here needs a display: the grid is read through its model
// (TVelGridModel and its dataset), pages go to a PrintTarget, and text is
// measured through a ListTextMeasurer (by default on the target's canvas,
// so that measurements come from the printer printed on).

#include "base/font_spec.h"
#include "controls/vel_grid_model.h"
#include "gui/print_target.h"
#include "report/memo_layout.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace omx
{
struct FormatSettings;
} // namespace omx

namespace omx::db
{
class Field;
} // namespace omx::db

namespace omx::gui
{
class Canvas;
struct CanvasRect;
} // namespace omx::gui

namespace omx::controls
{

// A text measurer that also gives the height of a line of text (ascent
// plus descent) in the font last selected.
class ListTextMeasurer : public report::TextMeasurer
{
public:
    virtual int TextHeight() = 0;
};

// Measures on a canvas (the printer's) in its pixels. The canvas's font is
// changed by SetFont.
class CanvasListMeasurer : public ListTextMeasurer
{
public:
    explicit CanvasListMeasurer(gui::Canvas& canvas)
        : m_canvas(canvas)
    {
    }
    void SetFont(const FontSpec& font, int pixelHeight) override;
    int TextWidth(std::string_view text) override;
    int Descent() override;
    int TextHeight() override;

private:
    gui::Canvas& m_canvas;
};

// One header or footer line item. Line is 0-based; Alignment 0 left, 1
// right, 2 centre. Text may hold the macros "&p" (page number), "&n" (page
// count), "&t" (print time), "&d" (print date) and "&&" (one "&").
struct TBoundRec {
    int Line = 0;
    std::string Text;
    std::string FontName;
    int Size = 0;
    FontStyles Style = fsNone;
    int Charset = 0;
    omx::Color Color = clBlack;
    int Alignment = 0;
};

// The header or footer lines of a listing; MaxLine is the highest line
// number added (0 when empty).
class TPrintBound
{
public:
    void Add(int line, const std::string& text, const std::string& fontName, int size,
        FontStyles style, int charset, Color color, int alignment);
    void Clear();
    int MaxLine() const { return m_maxLine; }
    bool empty() const { return m_items.empty(); }
    const std::vector<TBoundRec>& items() const { return m_items; }

private:
    std::vector<TBoundRec> m_items;
    int m_maxLine = 0;
};

// One printed column: cell edges in device pixels, the width wanted, the
// looks of its cells and title. The running number column is marked by
// IsNumber (its FieldName is empty), so that a data field of any name
// prints its own values.
struct TColumnRect {
    int Left = 0;
    int Right = 0;
    int Top = 0;
    int Width = 0;
    int TitleWidth = 0;
    int Alignment = taLeftJustify;
    FontSpec Font;
    omx::Color Color = clWhite;
    FontSpec TitleFont;
    int TitleAlignment = taLeftJustify;
    omx::Color TitleColor = clWhite;
    std::string Caption;
    std::string FieldName;
    bool IsNumber = false;
};

enum class TPrinterOrientation { poPortrait, poLandscape };

// A failure of the listing itself (a page too small for one row).
class EListPrintError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class TPrintReport
{
public:
    TPrintReport();

    // ---- published properties ------------------------------------------------------
    // Keeps the grid (not owned), takes its dataset and sizes the column
    // array to its visible columns. Set it again before every Print.
    void SetDBGrid(const TVelGridModel* grid);
    const TVelGridModel* DBGrid() const { return m_grid; }
    // Called after each page break with the number of the page that starts.
    std::function<void(TPrintReport& sender, int numPage)> ONNextPageEvent;
    TPrinterOrientation PrintOrientation = TPrinterOrientation::poPortrait;
    bool AutoNumerate = false;
    bool AutoCellWidth = true;
    bool PrintDialog = true;
    bool PrintGridLines = true;
    bool PrintColumnHeadings = true;
    bool UseGridAttributes = false;
    // Margins in inches.
    long double LeftMargin = 0.25;
    long double RightMargin = 0.25;
    long double TopMargin = 0.5;
    long double BottomMargin = 0.5;

    TPrintBound HeaderBounds;
    TPrintBound FooterBounds;
    // The listing's own font, used without UseGridAttributes.
    FontSpec Font;

    // ---- where and how it prints ------------------------------------------------
    // The device printed on (not owned); required.
    gui::PrintTarget* Target = nullptr;
    // The paper; its orientation is taken from PrintOrientation.
    gui::PrintPaper Paper;
    // The job's title.
    std::string Title = "Ombrexa";
    // The printer dialog, asked when PrintDialog is set: false cancels.
    // Unset: nothing is asked.
    std::function<bool()> OnPrintDialog;
    // Measures text (not owned); null: the target's canvas.
    ListTextMeasurer* Measurer = nullptr;
    // The screen's pixels per inch, which grid sizes are given in.
    int ScreenPixelsPerInchX = 96;
    int ScreenPixelsPerInchY = 96;
    // The text of a cell: by default the field's text value (AsString).
    std::function<std::string(const db::Field& field)> FieldText;
    // The print time; by default now. Replaceable for tests.
    std::function<double()> Clock;
    // Formats of "&t" (long time) and "&d" (short date); null: the default.
    const FormatSettings* Formats = nullptr;

    // Prints the whole dataset: false when the printer dialog was cancelled
    // (nothing printed), true otherwise. The dataset is left after its last
    // record; the caller restores its position. Failures propagate after
    // the job has been ended (the pages so far stay printed).
    bool Print();

    // ---- state of the last print (for callers and tests) -----------------------
    const std::vector<TColumnRect>& Columns() const { return m_columns; }
    int PageCount() const { return m_pageCount; }
    int RowsPerPage() const { return m_rowsPerPage; }

    // The macros of a header or footer text replaced, in the order "&p",
    // "&n", "&t", "&d", "&&", each everywhere and without regard to case.
    static std::string ReplaceMacros(std::string text, int page, int pageCount,
        const std::string& timeText, const std::string& dateText);

private:
    struct Job;
    void printPages(Job& job);
    void layOutColumns(Job& job);
    void measureCells(Job& job);
    void placeColumns(Job& job);
    int boundHeight(Job& job, const TPrintBound& bound);
    void drawBound(Job& job, const TPrintBound& bound);
    void drawTitleRow(Job& job);
    void drawRecord(Job& job);
    void drawCell(Job& job, const gui::CanvasRect& rect, const std::string& text, Color color,
        int alignment, const FontSpec& font, bool wordWrap);
    void nextPage(Job& job);
    std::string cellText(const TColumnRect& column, const db::Field* field, int number) const;

    const TVelGridModel* m_grid = nullptr;
    int m_gridColumns = 0;
    std::vector<TColumnRect> m_columns;
    int m_pageCount = 0;
    int m_rowsPerPage = 0;
};

} // namespace omx::controls
