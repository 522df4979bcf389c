#pragma once

// TVelPrinter: lines of plain text on a print target, with margins, a
// centred header and footer line (page, date, time and title codes), tab
// stops, form feeds and word wrap. The SQL editor frame prints its text with
// it.
//
// Pages start lazily: a page is begun only when something is drawn on it,
// and its header is drawn with its first output, so a job has no page
// without its header and no empty page (a form feed or a page overflow at
// the end of the text begins nothing). Only a job in which nothing at all
// is printed still has the one page its printer needs.

#include "base/format_settings.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace omx::gui
{
class PrintTarget;
struct PrintPaper;
} // namespace omx::gui

namespace omx::editor
{

struct TPrinterOptions {
    std::string Title; // job title (upper case for the printer) and "&F"
    std::string Header; // centred at the top of each page
    std::string Footer; // centred at the bottom of each page
    double LeftMargin = 0.75;
    double TopMargin = 0.75;
    double RightMargin = 0.75;
    double BottomMargin = 0.75;
    std::uint8_t Units = 0; // 0 inches, 1 centimetres
    bool WordWrap = true;
    bool FormFeeds = true;
    std::int16_t Copies = 1; // the caller repeats the job
    std::uint8_t TabSize = 8; // in average character widths
    int PageOffset = 0; // added to the page number for "&P"
};

// Replaces the codes of a header or footer line, without case: "&&" is one
// "&", "&F" the title, "&P" the page number, "&D" the date, "&T" the time.
// Replaced texts are not scanned again; the result has at most 255
// characters.
std::string ReplacePrinterCodes(std::string_view text, const std::string& title, int page,
    const std::string& date, const std::string& time);

class TVelPrinter
{
public:
    // Prints on `target`, on `paper`; the target must outlive the printer.
    explicit TVelPrinter(gui::PrintTarget& target);
    TVelPrinter(gui::PrintTarget& target, const gui::PrintPaper& paper);
    ~TVelPrinter();
    TVelPrinter(const TVelPrinter&) = delete;
    TVelPrinter& operator=(const TVelPrinter&) = delete;

    TPrinterOptions Options;
    // Header and footer are printed without the font's style.
    bool PlainCodes = false;
    // The date and time formats (system short date and long time).
    const FormatSettings* Formats = nullptr;

    // Starts the job (its first page); the caller then sets the target
    // canvas's font. Throws what the target throws.
    void BeginDoc();
    void WriteLine(std::string_view text);
    // Prints the footer on the last page and ends the job.
    void EndDoc();

    // The number of the page being printed (1 on the first).
    int PageNumber() const;

private:
    void layout();
    void drawCodeLine(const std::string& text, int top);
    void drawFooter();
    void startOutput();
    void newPage();
    void newLine();
    void printPiece(std::u32string_view piece);
    void printText(std::u32string_view text);

    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace omx::editor
