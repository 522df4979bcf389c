/*
 * Decides which print dialog a report run or a table listing gets and turns its answers into a
 * ReportPrintChoice. ExecuteReportPrintDialog prefers a dialog set through SetReportPrintDialog,
 * then the display's QPrintDialog when ReportWindowsCanShow holds, and otherwise confirms the
 * choice as given. EnsureInstalledPrinters hooks a CUPS printer system into the report printer
 * once, so the names the Qt dialog lists can be matched back to indexes in
 * ReportPrinter().Printers. ProposedPdfFile and CurrentPrinterOutput supply the proposed PDF path
 * and the print target that callers work with around the dialog.
 */
#include "plugin/ui/report_print_dialog.h"

#include "gui/headless.h"
#include "gui/print_cups.h"
#include "plugin/core/host_helpers.h"
#include "report/printer.h"

#include <QApplication>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>

#include <memory>
#include <utility>

using omx::gui::CupsPrinterSystem;
using namespace omx::report;

namespace omx::plugin
{

namespace
{

// A function-local static, so it starts null; SetReportPrintDialog writes it,
// ExecuteReportPrintDialog reads it, and the pointer is never deleted here.
ReportPrintDialog*& installed()
{
    static ReportPrintDialog* dialog = nullptr;
    return dialog;
}

// The display's print dialog over a QPrinter set up from `choice`. The
// printers it lists are the installed ones; the virtual printer of the
// report engine has no device and is not offered.
bool executeQtDialog(ReportPrintChoice& choice)
{
    const TfrPrinter& rp = ReportPrinter();
    QPrinter printer(QPrinter::HighResolution);
    // Only an index inside Printers that is not the virtual printer names a device; if the virtual
    // printer sat at 0, both index 0 and an index past the end would fall to the file branch.
    const bool installedPrinter = choice.printerIndex >= 0
        && choice.printerIndex < int(rp.Printers.size())
        && choice.printerIndex != rp.VirtualPrinterIndex;
    const QString proposed = QString::fromStdString(choice.proposedFile);
    if (installedPrinter)
        printer.setPrinterName(QString::fromStdString(rp.Printers[choice.printerIndex]));
    else if (!proposed.isEmpty())
        printer.setOutputFileName(proposed); // no printer to offer: the file is the choice
    printer.setCopyCount(choice.copies);
    printer.setFromTo(choice.fromPage, choice.toPage);
    QPrintDialog dialog(&printer, QApplication::activeWindow());
    // Printing into a file proposes the file beside the publication, not
    // one in the current folder.
    if (!proposed.isEmpty())
        if (auto* file = dialog.findChild<QLineEdit*>(QStringLiteral("filename")))
            file->setText(proposed);
    // With pageCount 0 the bounds become 1..1 and the page-range option is switched off on the
    // next line.
    dialog.setMinMax(1, choice.pageCount > 0 ? choice.pageCount : 1);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, choice.pageCount > 0);
    dialog.setPrintRange(
        choice.pageRange ? QAbstractPrintDialog::PageRange : QAbstractPrintDialog::AllPages);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, choice.selectionOffered);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The answers are read back from the dialog and the printer; a selection counts only when it
    // was offered.
    choice.pageRange = dialog.printRange() == QAbstractPrintDialog::PageRange;
    choice.selection
        = choice.selectionOffered && dialog.printRange() == QAbstractPrintDialog::Selection;
    choice.fromPage = printer.fromPage();
    choice.toPage = printer.toPage();
    choice.copies = printer.copyCount();
    // A PDF output with a file name means printing into a file: outputFile is set and printerIndex
    // keeps its opening value.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        choice.outputFile = printer.outputFileName().toStdString();
        return true;
    }
    const std::string name = printer.printerName().toStdString();
    // Maps the chosen printer's name back to its index, skipping the virtual printer; with no
    // match printerIndex is left unchanged, and with duplicate names the last match wins.
    for (int i = 0; i < int(rp.Printers.size()); ++i)
        if (i != rp.VirtualPrinterIndex && rp.Printers[i] == name)
            choice.printerIndex = i;
    return true;
}

} // namespace

bool ReportWindowsCanShow()
{
    // Offscreen and minimal platforms have a QApplication but no screen a person sees, so they
    // count as unable to show windows.
    if (gui::isHeadless() || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

void EnsureInstalledPrinters()
{
    // The static keeps the CUPS system alive for the process, since both the installed-printer
    // system and the report printer get its raw pointer; once made, later calls return at once,
    // while a call that cannot show windows makes nothing and leaves a later call free to try.
    static std::unique_ptr<CupsPrinterSystem> cups;
    if (cups || !ReportWindowsCanShow())
        return;
    cups = std::make_unique<CupsPrinterSystem>();
    SetInstalledPrinterSystem(cups.get());
    ReportPrinter().SetPrinter(cups.get());
}

std::string ProposedPdfFile(const std::string& title)
{
    // An empty title becomes "print"; slashes, backslashes, exclamation marks and control
    // characters turn into underscores, so "a/b!c" gives "a_b_c.pdf" resolved in the publication
    // folder.
    std::string name = title.empty() ? std::string("print") : title;
    for (char& c : name)
        if (c == '/' || c == '\\' || c == '!' || static_cast<unsigned char>(c) < 32)
            c = '_';
    return ResolvePubPath(name + ".pdf");
}

void SetReportPrintDialog(ReportPrintDialog* dialog)
{
    installed() = dialog;
}

PrinterOutput CurrentPrinterOutput(TfrPrinter& printer)
{
    PrinterOutput out;
    out.target = printer.CreatePrintTarget();
    // Paper is filled only with a target and a positive width and height; otherwise it stays
    // default-constructed.
    if (out.target && printer.PaperWidth > 0 && printer.PaperHeight > 0) {
        out.paper
            = gui::PrintPaper { printer.PaperSize, printer.PaperWidth, printer.PaperHeight, 0 };
        // A setting of width 210 and height 297 in landscape leaves as width 297 and height 210.
        if (printer.Orientation == poLandscape)
            std::swap(out.paper.paperWidth, out.paper.paperHeight);
    }
    return out;
}

bool ExecuteReportPrintDialog(ReportPrintChoice& choice)
{
    if (installed())
        return installed()->Execute(choice);
    if (ReportWindowsCanShow())
        return executeQtDialog(choice);
    // Headless with no dialog installed, the choice counts as confirmed unchanged.
    return true;
}

} // namespace omx::plugin
