#pragma once

// The print dialog of a report run and of a table listing: it offers the
// printer to print on, the copies and, for a prepared report, its pages and
// a page range. Scripts reach it through omxPrintReport and omxListPrint
// with PrintDialog=Yes.
//
// With a display a real print dialog is shown. Headless (no QApplication,
// as in tqhost without --gui, Qt's offscreen platform, or a run that says
// it is headless, as tqhost --gui --screenshot) nobody could
// answer it: the dialog then counts as confirmed with the values it was
// opened with, so the script's StartPage, EndPage and Copies print on the
// current printer. Tests install their own dialog.

#include "gui/print_target.h"

#include <memory>
#include <string>

namespace omx::report
{
class TfrPrinter;
} // namespace omx::report

namespace omx::plugin
{

// What the dialog opens with and, once confirmed, what was chosen.
struct ReportPrintChoice {
    int pageCount = 0; // pages offered: 1 .. pageCount; 0: not known, no range offered
    bool pageRange = false; // true: fromPage .. toPage; false: all pages
    int fromPage = 0;
    int toPage = 0;
    int copies = 1;
    // Index in ReportPrinter().Printers.
    int printerIndex = 0;
    // Set when the person chose to print into a PDF file instead.
    std::string outputFile;
    // The PDF file the dialog proposes for printing into a file (in the
    // publication folder); chosen at once when no printer is installed.
    std::string proposedFile;
    // Whether the dialog offers to print only the selected text, and
    // whether the person chose that.
    bool selectionOffered = false;
    bool selection = false;
};

class ReportPrintDialog
{
public:
    virtual ~ReportPrintDialog() = default;
    // True when the person confirmed; `choice` then holds the answers.
    virtual bool Execute(ReportPrintChoice& choice) = 0;
};

// True when report windows (preview, progress, print dialog) can be shown
// to a person: a QApplication on a real display platform, in a run that is
// not headless.
bool ReportWindowsCanShow();

// Makes the installed printers (CUPS) the report printer's printers, once,
// when windows can show; headless only the virtual printer is known (print
// into files there).
void EnsureInstalledPrinters();

// The PDF file a print dialog proposes for `title` (a report's or a
// table's name): "<title>.pdf" in the publication folder, with characters
// that cannot stand in a file name replaced by "_".
std::string ProposedPdfFile(const std::string& title);

// The current printer of `printer` as a print target, on the paper its
// settings name (width and height swapped in landscape; the target's own
// paper when they name none). The target is null when no printer is
// installed. A listing and the editor's plain-text print go there when the
// dialog leaves the printer chosen.
struct PrinterOutput {
    std::unique_ptr<gui::PrintTarget> target;
    gui::PrintPaper paper;
};
PrinterOutput CurrentPrinterOutput(report::TfrPrinter& printer);

// Replaces the dialog (not owned; nullptr: the built-in behaviour above).
void SetReportPrintDialog(ReportPrintDialog* dialog);

// Shows the installed dialog, else the print dialog of the display, else
// (headless) confirms `choice` unchanged.
bool ExecuteReportPrintDialog(ReportPrintChoice& choice);

} // namespace omx::plugin
