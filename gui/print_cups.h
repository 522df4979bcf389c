/*
 * Declares the printer system, which lists printers by name once at construction and hands out a
 * QtPrinterTarget per index, and that target, which opens a new high-resolution QPrinter for its
 * name on each call.
 */
#pragma once

// The installed printers (CUPS through Qt Print Support): the printer
// system the report printer enumerates, and a print target per printer.

#include "gui/print_paged.h"

#include <map>
#include <string>

namespace omx::gui
{

class QtPrinterTarget : public PagedPrintTarget
{
public:
    explicit QtPrinterTarget(std::string printerName);

    PrintDeviceMetrics metrics(const PrintPaper& paper) const override;

protected:
    std::unique_ptr<QPagedPaintDevice> openDevice(const std::string& title) override;
    int deviceDpi() const override;

private:
    std::string m_printerName;
};

class CupsPrinterSystem : public PrinterSystem
{
public:
    CupsPrinterSystem();

    std::vector<std::string> printerNames() const override { return m_names; }
    int defaultPrinter() const override { return m_default; }
    std::vector<PrinterPaperEntry> papers(int printer) const override;
    bool currentSettings(int printer, PrintPaper& paper, PrintDeviceMetrics& metrics) override;
    bool applySettings(int printer, const PrintPaper& paper) override;
    std::unique_ptr<PrintTarget> createTarget(int printer) override;

private:
    // Printer indexes are positions in m_names. Every method that takes one checks this first and
    // answers empty, false or null.
    bool valid(int printer) const { return printer >= 0 && printer < int(m_names.size()); }

    std::vector<std::string> m_names;
    int m_default = -1;
    // Papers applied per printer index; only currentSettings reads them, and createTarget does not
    // pass them on.
    std::map<int, PrintPaper> m_current;
};

} // namespace omx::gui
