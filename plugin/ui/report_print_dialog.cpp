#include "plugin/ui/report_print_dialog.h"

#include "gui/print_cups.h"
#include "report/printer.h"

#include <QApplication>
#include <QPrintDialog>
#include <QPrinter>

#include <memory>

using omx::gui::CupsPrinterSystem;
using namespace omx::report;

namespace omx::plugin
{

namespace
{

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
    if (choice.printerIndex >= 0 && choice.printerIndex < int(rp.Printers.size())
        && choice.printerIndex != rp.VirtualPrinterIndex)
        printer.setPrinterName(QString::fromStdString(rp.Printers[choice.printerIndex]));
    printer.setCopyCount(choice.copies);
    printer.setFromTo(choice.fromPage, choice.toPage);
    QPrintDialog dialog(&printer, QApplication::activeWindow());
    dialog.setMinMax(1, choice.pageCount > 0 ? choice.pageCount : 1);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, choice.pageCount > 0);
    dialog.setPrintRange(
        choice.pageRange ? QAbstractPrintDialog::PageRange : QAbstractPrintDialog::AllPages);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    choice.pageRange = dialog.printRange() == QAbstractPrintDialog::PageRange;
    choice.fromPage = printer.fromPage();
    choice.toPage = printer.toPage();
    choice.copies = printer.copyCount();
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        choice.outputFile = printer.outputFileName().toStdString();
        return true;
    }
    const std::string name = printer.printerName().toStdString();
    for (int i = 0; i < int(rp.Printers.size()); ++i)
        if (i != rp.VirtualPrinterIndex && rp.Printers[i] == name)
            choice.printerIndex = i;
    return true;
}

} // namespace

bool ReportWindowsCanShow()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

void EnsureInstalledPrinters()
{
    static std::unique_ptr<CupsPrinterSystem> cups;
    if (cups || !ReportWindowsCanShow())
        return;
    cups = std::make_unique<CupsPrinterSystem>();
    SetInstalledPrinterSystem(cups.get());
    ReportPrinter().SetPrinter(cups.get());
}

void SetReportPrintDialog(ReportPrintDialog* dialog)
{
    installed() = dialog;
}

bool ExecuteReportPrintDialog(ReportPrintChoice& choice)
{
    if (installed())
        return installed()->Execute(choice);
    if (ReportWindowsCanShow())
        return executeQtDialog(choice);
    return true;
}

} // namespace omx::plugin
