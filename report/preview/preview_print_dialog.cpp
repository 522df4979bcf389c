// The preview's default print dialog: the system's print dialog over the
// printers the deliverable installed.

#include "report/preview/preview_form.h"

#include "gui/print_target.h"
#include "report/printer.h"

#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>

using namespace omx::gui;
using namespace omx::report;

namespace omx::preview
{

namespace
{

// Has no fields and reads the report printer afresh on each call.
class SystemPrintDialogImpl : public PreviewPrintDialog
{
public:
    bool HasPrinters() override
    {
        const PrinterSystem* system = InstalledPrinterSystem();
        // False when no printer system is installed or it lists no printer name.
        return system && !system->printerNames().empty();
    }

    bool Execute(QWidget* parent, int pageCount, PreviewPrintChoice& choice) override
    {
        TfrPrinter& reportPrinter = ReportPrinter();
        QPrinter printer;
        // Preselects a PDF file when the choice names one, else the report printer's current
        // printer; a virtual report printer leaves Qt's default printer.
        if (!choice.OutputFile.empty()) {
            // The file is offered first; the person may still pick a printer.
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(QString::fromStdString(choice.OutputFile));
        } else if (!reportPrinter.isVirtual()) {
            printer.setPrinterName(QString::fromStdString(reportPrinter.CurrentPrinterName()));
        }
        // Both the printer's range and the dialog's limits run from 1 to pageCount, so no page
        // outside the prepared ones can be picked.
        printer.setFromTo(1, pageCount);
        QPrintDialog dialog(&printer, parent);
        dialog.setMinMax(1, pageCount);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
        dialog.setOption(QAbstractPrintDialog::PrintToFile, !choice.OutputFile.empty());
        if (dialog.exec() != QDialog::Accepted)
            return false;
        choice.PageRange = printer.printRange() == QPrinter::PageRange;
        // Clamped so the range is never empty: a dialog returning 3 to 2 gives FromPage 3 and
        // ToPage 3.
        choice.FromPage = std::max(1, printer.fromPage());
        choice.ToPage = std::max(choice.FromPage, printer.toPage());
        choice.Copies = std::max(1, printer.copyCount());
        // A PDF with a file name is the file route: OutputFile keeps that name and PrinterIndex is
        // left as it was.
        if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
            choice.OutputFile = printer.outputFileName().toStdString();
            return true;
        }
        choice.OutputFile.clear();
        const std::string name = printer.printerName().toStdString();
        const auto& names = reportPrinter.Printers;
        // The picked printer's position in the report printer's list; a name not in the list keeps
        // the report's current PrinterIndex.
        const auto it = std::find(names.begin(), names.end(), name);
        choice.PrinterIndex
            = it != names.end() ? int(it - names.begin()) : reportPrinter.PrinterIndex;
        return true;
    }
};

} // namespace

PreviewPrintDialog& SystemPreviewPrintDialog()
{
    static SystemPrintDialogImpl dialog;
    return dialog;
}

} // namespace omx::preview
