#pragma once

// Two installed printers ("Laser" and "Inkjet", A4, a plain 72 dpi device)
// whose print jobs are recorded, one recording per printer, for the tests of
// what goes to which printer.

#include "gui/print_recording.h"
#include "gui/print_target.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace omx::test
{

class RecordingPrinters : public gui::PrinterSystem
{
public:
    explicit RecordingPrinters(int defaultIndex)
        : m_default(defaultIndex)
    {
    }

    std::vector<std::string> printerNames() const override { return { "Laser", "Inkjet" }; }
    int defaultPrinter() const override { return m_default; }
    std::vector<gui::PrinterPaperEntry> papers(int) const override { return { { 9, "A4" } }; }
    bool currentSettings(int, gui::PrintPaper& paper, gui::PrintDeviceMetrics& metrics) override
    {
        paper = gui::PrintPaper {};
        metrics = gui::plainMetrics(paper, 72);
        return true;
    }
    bool applySettings(int, const gui::PrintPaper&) override { return true; }
    std::unique_ptr<gui::PrintTarget> createTarget(int printer) override
    {
        targetsFor.push_back(printer);
        return std::make_unique<gui::ForwardingPrintTarget>(jobs[printer]);
    }

    // The calls each printer received ("begin <title>", "page", "end").
    std::map<int, gui::RecordingPrintTarget> jobs;
    // The printers a job was started on, in order.
    std::vector<int> targetsFor;

private:
    int m_default;
};

} // namespace omx::test
