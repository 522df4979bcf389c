#pragma once

// The report engine's view of the printer: the installed printers plus the
// virtual "Generic Printer", the paper of the page being set up and the page
// metrics that design and prepared pages use to turn page units into device
// pixels. One shared instance, ReportPrinter(), lives until the program
// ends. Reports can be designed, built and previewed without any printer:
// the virtual printer then supplies its own paper table.

#include "gui/print_target.h"
#include "report/model_types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace omx::report
{

class TfrPrinter : public ReportPaperPrinter
{
public:
    // The most paper ids kept for one printer.
    static constexpr int kMaxPaperSizes = 513;

    TfrPrinter();

    // Takes the printer system (not owned; nullptr: no printers). Printers
    // become the system's printers, then "Generic Printer"; the system's
    // current printer is selected and its settings read.
    void SetPrinter(gui::PrinterSystem* system);
    void SetPrinterIndex(int index);
    // Reads the current real printer's paper and paper list; errors are
    // ignored.
    void GetSettings();
    // Applies Orientation, PaperSize, PaperWidth and PaperHeight to the
    // current printer (the virtual one: from its paper table).
    void SetSettings();
    bool IsEqualSize(int paperSize, int width, int height, int orientation) const override;
    void SetPrinterPage(int paperSize, int width, int height, int orientation) override;
    void FillPrnInfo(PrinterPageInfo& info) override;
    // Index of the id in PaperSizes, or -1.
    int PaperIndexById(int paperId) const;

    bool isVirtual() const { return PrinterIndex == VirtualPrinterIndex; }
    // A print target for the current printer at its paper; nullptr for the
    // virtual printer, which has no device (print to a file target then).
    std::unique_ptr<gui::PrintTarget> CreatePrintTarget();

    int CurrentPaperSize() const override { return PaperSize; }
    int CurrentPaperWidth() const override { return PaperWidth; }
    int CurrentPaperHeight() const override { return PaperHeight; }
    int CurrentOrientation() const override { return Orientation; }
    std::string CurrentPrinterName() const override;
    bool SelectPrinterByName(const std::string& name) override;
    PaperPage PaperOn(const std::string& printerName, int paperSize, int width, int height,
        int orientation) override;

    std::vector<std::string> PaperNames;
    std::vector<std::string> Printers;
    int PrinterIndex = 0;
    int VirtualPrinterIndex = 0;
    std::uint8_t Orientation = 0;
    int PaperSize = 0;
    int PaperWidth = 0;
    int PaperHeight = 0;
    std::vector<std::uint16_t> PaperSizes;
    int PaperSizesNum = 0;

private:
    bool hasRealPrinter() const;

    gui::PrinterSystem* m_system = nullptr;
};

// A device's page metrics as the engine keeps them: sizes and offsets in
// device pixels and in points (pixels / dots per inch x 72, rounded). What
// the report printer reads from a real printer and what a print target
// gives for each printed page both come through here.
PrinterPageInfo PageInfoOf(const gui::PrintDeviceMetrics& metrics);
// The virtual printer's page metrics for a paper of this size (tenths of a
// millimetre, as it lies): 254 dots per inch, a quarter inch unprintable
// on every side.
PrinterPageInfo VirtualPageInfo(int paperWidth, int paperHeight);

// The printer system ReportPrinter() is created over: the installed
// printers when the deliverable has installed them, else none.
void SetInstalledPrinterSystem(gui::PrinterSystem* system);
gui::PrinterSystem* InstalledPrinterSystem();

// The shared report printer, created on first use over the installed
// printer system.
TfrPrinter& ReportPrinter();
// Makes ReportPrinter() the printer the engine's pages apply their paper
// through (deliverables call this at start-up).
void InstallReportPrinter();

} // namespace omx::report
