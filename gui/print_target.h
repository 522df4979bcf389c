#pragma once

// Where printed pages go: a real printer, a PDF file or a recording for
// tests. The report engine, the list printer and the plain-text printer
// print through this interface and draw each page on its Canvas; nothing
// here needs Qt.
//
// A job is BeginJob, then pages (the first comes with BeginJob, each further
// one with NewPage), then EndJob or AbortJob. NewPage may change the paper:
// the pages printed so far stay in the job.

#include <memory>
#include <string>
#include <vector>

namespace omx::gui
{

class Canvas;

// A paper: Windows paper id (256 custom), width and height in tenths of a
// millimetre as the paper lies in portrait, orientation 0 portrait or 1
// landscape.
struct PrintPaper {
    int paperSize = 9;
    int paperWidth = 2100;
    int paperHeight = 2970;
    int orientation = 0;

    bool operator==(const PrintPaper&) const = default;
};

// Page metrics of a device for one paper, in device pixels; the page as it
// lies (landscape swaps width and height).
struct PrintDeviceMetrics {
    int dpiX = 72;
    int dpiY = 72;
    int physicalWidth = 0;
    int physicalHeight = 0;
    int offsetX = 0; // unprintable left margin
    int offsetY = 0; // unprintable top margin
    int printableWidth = 0;
    int printableHeight = 0;

    bool operator==(const PrintDeviceMetrics&) const = default;
};

// The size in tenths of a millimetre of a paper as it lies.
inline int lyingWidth(const PrintPaper& p)
{
    return p.orientation == 1 ? p.paperHeight : p.paperWidth;
}
inline int lyingHeight(const PrintPaper& p)
{
    return p.orientation == 1 ? p.paperWidth : p.paperHeight;
}

// Metrics of a device without unprintable margins at `dpi`.
PrintDeviceMetrics plainMetrics(const PrintPaper& paper, int dpi);

class PrintTarget
{
public:
    virtual ~PrintTarget() = default;

    // The metrics the device would give for `paper`.
    virtual PrintDeviceMetrics metrics(const PrintPaper& paper) const = 0;

    // Starts the job with its first page. Throws std::runtime_error when
    // the device cannot be opened.
    virtual void BeginJob(const std::string& title, const PrintPaper& firstPage) = 0;
    // Starts the next page of the job on `paper`.
    virtual void NewPage(const PrintPaper& paper) = 0;
    // Ends the job; the output is complete. Throws when it cannot be
    // written.
    virtual void EndJob() = 0;
    // Ends the job early; the pages already sent stay sent.
    virtual void AbortJob() = 0;

    virtual bool printing() const = 0;
    // The canvas of the current page; valid between BeginJob and
    // EndJob/AbortJob, and replaced by nothing across pages.
    virtual Canvas& canvas() = 0;
    // The paper and metrics of the current page.
    virtual PrintPaper currentPaper() const = 0;
    virtual PrintDeviceMetrics currentMetrics() const = 0;
};

// The installed printers of the system as the report printer sees them.
// Implementations: none (the engine's default: no printers) and the CUPS
// printers of the print library.
struct PrinterPaperEntry {
    int id = 0;
    std::string name;
};

class PrinterSystem
{
public:
    virtual ~PrinterSystem() = default;

    virtual std::vector<std::string> printerNames() const = 0;
    // Index of the default printer in printerNames(), or -1.
    virtual int defaultPrinter() const = 0;
    // The papers the printer offers.
    virtual std::vector<PrinterPaperEntry> papers(int printer) const = 0;
    // The printer's current paper and its metrics. False on error.
    virtual bool currentSettings(int printer, PrintPaper& paper, PrintDeviceMetrics& metrics) = 0;
    // Makes `paper` the printer's current paper. False on error.
    virtual bool applySettings(int printer, const PrintPaper& paper) = 0;
    // A print target for the printer at its current paper.
    virtual std::unique_ptr<PrintTarget> createTarget(int printer) = 0;
};

} // namespace omx::gui
