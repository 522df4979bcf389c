#include "plugin/ui/plain_text_print.h"

#include "action_editor/sql_editor_frame.h"
#include "gui/gui_application.h"
#include "gui/print_pdf.h"
#include "plugin/ui/report_print_dialog.h"
#include "report/printer.h"

#include <algorithm>
#include <stdexcept>

namespace omx::plugin
{

using namespace omx::report;

bool PlainTextPrintOutput(const std::string& title, editor::PlainTextPrintJob& job)
{
    if (!gui::EnsureGuiApplication())
        throw std::runtime_error("Printing needs a graphical application.");
    EnsureInstalledPrinters();
    TfrPrinter& printer = ReportPrinter();
    ReportPrintChoice choice;
    choice.printerIndex = printer.PrinterIndex;
    choice.proposedFile = ProposedPdfFile(title);
    choice.selectionOffered = job.selectionOffered;
    if (!ExecuteReportPrintDialog(choice))
        return false;
    job.selection = choice.selection;
    if (!choice.outputFile.empty()) {
        // Further copies would only write the same file again.
        job.copies = 1;
        // Printed beside the file and put in its place only when complete,
        // so a failed print leaves an earlier file as it was.
        auto file = std::make_unique<gui::PdfFileTarget>(choice.outputFile);
        gui::PdfFileTarget* target = file.get();
        job.target = std::move(file);
        job.finish = [target] { target->commit(); };
        job.paper = gui::PrintPaper {};
        return true;
    }
    job.copies = std::max(1, choice.copies);
    if (choice.printerIndex != printer.PrinterIndex)
        printer.SetPrinterIndex(choice.printerIndex);
    PrinterOutput current = CurrentPrinterOutput(printer);
    if (!current.target)
        throw std::runtime_error("No printer is installed: choose a PDF file in the print dialog "
                                 "to print into it.");
    job.target = std::move(current.target);
    job.paper = current.paper;
    return true;
}

} // namespace omx::plugin
