/*
 * Keeps the engine's printer state over a printer system it does not own: Printers holds the
 * system's printers and then one virtual printer, always last, and the paper fields follow
 * whichever is selected. A paper is set through SetPrinterPage and then SetSettings. For a real
 * printer SetSettings applies the paper and reads it back through GetSettings; for the virtual one
 * it takes sizes from the built-in table. Page metrics come from the device through PageInfoOf, or
 * are computed by VirtualPageInfo.
 */
#include "report/printer.h"

#include "base/rounding.h"
#include "base/string_table.h"
#include "report/engine_failure.h"
#include "report/model.h"
#include "report/paper_table.h"

#include <algorithm>

using namespace omx::gui;

namespace omx::report
{

namespace
{

// Pixels over dots per inch give inches, and inches times 72 give points: 1275 pixels at 150 dpi
// give 612. A dpi of zero or less yields 0 instead of a division by zero.
int toPoints(int pixels, int dpi)
{
    return dpi > 0 ? int(Round(double(pixels) / dpi * 72.0)) : 0;
}

PrinterSystem*& installedSystem()
{
    static PrinterSystem* system = nullptr;
    return system;
}

} // namespace

TfrPrinter::TfrPrinter()
{
    // With no system, only the virtual printer is listed, at index 0, and it is selected, so a new
    // printer always starts with the virtual paper table.
    SetPrinter(nullptr);
}

bool TfrPrinter::hasRealPrinter() const
{
    // Real printers take the indexes below VirtualPrinterIndex, so the virtual entry never counts
    // as real.
    return m_system && PrinterIndex >= 0 && PrinterIndex < VirtualPrinterIndex;
}

void TfrPrinter::SetPrinter(PrinterSystem* system)
{
    Printers.clear();
    PrinterIndex = 0;
    m_system = system;
    if (m_system) {
        Printers = m_system->printerNames();
        if (!Printers.empty()) {
            // A negative default picks the first printer. VirtualPrinterIndex is set past the real
            // printers before GetSettings so that hasRealPrinter accepts the selected index; the
            // virtual entry appended below then takes that same index.
            PrinterIndex = std::max(0, m_system->defaultPrinter());
            VirtualPrinterIndex = int(Printers.size());
            GetSettings();
        }
    }
    // This entry is appended in every case. With no system or no printers it is the only entry,
    // and PrinterIndex 0 selects it.
    Printers.push_back(LoadStr(5500));
    VirtualPrinterIndex = int(Printers.size()) - 1;
    if (isVirtual())
        SetSettings();
}

void TfrPrinter::SetPrinterIndex(int index)
{
    if (index < 0 || index >= int(Printers.size()))
        return;
    PrinterIndex = index;
    // The virtual printer maps the current paper fields onto its table; a real one overwrites them
    // with what the printer reports.
    if (isVirtual())
        SetSettings();
    else if (hasRealPrinter())
        GetSettings();
}

void TfrPrinter::GetSettings()
{
    if (!hasRealPrinter())
        return;
    PrintPaper paper;
    PrintDeviceMetrics metrics;
    if (!m_system->currentSettings(PrinterIndex, paper, metrics))
        return;
    PaperSize = paper.paperSize;
    if (metrics.dpiX > 0 && metrics.dpiY > 0) {
        // Physical pixels over dots per inch, times 254, give tenths of a millimetre: 2480 pixels
        // at 300 dpi give 2480 / 300 x 254 = 2099.7, stored as 2100.
        PaperWidth = int(Round(double(metrics.physicalWidth) / metrics.dpiX * 254.0));
        PaperHeight = int(Round(double(metrics.physicalHeight) / metrics.dpiY * 254.0));
    }
    const std::vector<PrinterPaperEntry> papers = m_system->papers(PrinterIndex);
    PaperSizes.clear();
    std::vector<std::string> names;
    for (const PrinterPaperEntry& p : papers) {
        // At most kMaxPaperSizes ids are kept and each name is cut to 64 bytes; PaperSizesNum then
        // matches the kept count.
        if (int(PaperSizes.size()) == kMaxPaperSizes)
            break;
        PaperSizes.push_back(std::uint16_t(p.id));
        names.push_back(p.name.substr(0, 64));
    }
    PaperSizesNum = int(PaperSizes.size());
    if (!names.empty())
        PaperNames = std::move(names);
}

void TfrPrinter::SetSettings()
{
    if (isVirtual()) {
        const auto& table = PaperInfos();
        PaperNames.clear();
        PaperSizes.clear();
        for (const TPaperInfo& p : table) {
            PaperNames.push_back(p.name);
            PaperSizes.push_back(std::uint16_t(p.id));
        }
        PaperSizesNum = kPaperCount;
        // A custom paper keeps its own width and height, as does an id for which the lookup gives
        // no index. A table paper takes the table's sizes, turned for landscape so that they
        // describe the sheet as it lies.
        const int i = PaperSize != PaperCustom ? PaperInfoIndex(PaperSize) : -1;
        if (i >= 0) {
            PaperWidth = table[i].width;
            PaperHeight = table[i].height;
            if (Orientation == poLandscape)
                std::swap(PaperWidth, PaperHeight);
        }
        return;
    }
    if (!hasRealPrinter())
        return;
    PrintPaper paper;
    paper.orientation = Orientation == poLandscape ? 1 : 0;
    paper.paperSize = PaperSize;
    if (PaperSize == PaperCustom) {
        paper.paperWidth = PaperWidth;
        paper.paperHeight = PaperHeight;
    } else {
        paper.paperWidth = 0;
        paper.paperHeight = 0;
    }
    m_system->applySettings(PrinterIndex, paper);
    // Reading back leaves the fields as the printer reports them after applying, not as they were
    // requested.
    GetSettings();
}

bool TfrPrinter::IsEqualSize(int paperSize, int width, int height, int orientation) const
{
    if (paperSize != PaperSize || orientation != Orientation)
        return false;
    return paperSize != PaperCustom || (width == PaperWidth && height == PaperHeight);
}

void TfrPrinter::SetPrinterPage(int paperSize, int width, int height, int orientation)
{
    // No paper is wider or taller than ten metres; sizes a file may give
    // beyond that would overflow the page metrics.
    constexpr int kMaxPaper = 100000;
    if (paperSize == PaperCustom) {
        width = std::clamp(width, 1, kMaxPaper);
        height = std::clamp(height, 1, kMaxPaper);
    }
    if (IsEqualSize(paperSize, width, height, orientation))
        return;
    PaperSize = paperSize;
    PaperWidth = width;
    PaperHeight = height;
    Orientation = std::uint8_t(orientation);
    // A real printer reports a custom sheet in landscape turned, as it
    // lies; the virtual one does the same (its table's papers are turned
    // in SetSettings). Report files and the designer's Page Properties
    // rely on it: they give the upright sheet and read back the paper as it
    // lies.
    if (isVirtual() && paperSize == PaperCustom && orientation == poLandscape)
        std::swap(PaperWidth, PaperHeight);
    SetSettings();
}

void TfrPrinter::FillPrnInfo(PrinterPageInfo& p)
{
    if (!hasRealPrinter()) {
        p = VirtualPageInfo(PaperWidth, PaperHeight);
        return;
    }
    PrintPaper paper;
    PrintDeviceMetrics m;
    if (!m_system->currentSettings(PrinterIndex, paper, m))
        return;
    p = PageInfoOf(m);
}

PaperPage TfrPrinter::PaperOn(
    const std::string& printerName, int paperSize, int width, int height, int orientation)
{
    // A copy of the printer takes the paper; this one stays as it is.
    TfrPrinter probe = *this;
    if (!printerName.empty())
        probe.SelectPrinterByName(printerName);
    try {
        probe.SetPrinterPage(paperSize, width, height, orientation);
    } catch (...) {
        // RethrowEngineFailure runs before the retry, so whatever it throws skips the retry; any
        // other error retries the paper as custom with the given sizes.
        RethrowEngineFailure();
        probe.SetPrinterPage(PaperCustom, width, height, orientation);
    }
    PaperPage page;
    probe.FillPrnInfo(page.PrnInfo);
    page.PaperSize = probe.PaperSize;
    page.PaperWidth = probe.PaperWidth;
    page.PaperHeight = probe.PaperHeight;
    page.Orientation = probe.Orientation;
    return page;
}

int TfrPrinter::PaperIndexById(int paperId) const
{
    for (int i = 0; i < PaperSizesNum && i < int(PaperSizes.size()); ++i)
        if (PaperSizes[i] == paperId)
            return i;
    return -1;
}

std::unique_ptr<PrintTarget> TfrPrinter::CreatePrintTarget()
{
    if (!hasRealPrinter())
        return nullptr;
    return m_system->createTarget(PrinterIndex);
}

std::string TfrPrinter::CurrentPrinterName() const
{
    return PrinterIndex >= 0 && PrinterIndex < int(Printers.size()) ? Printers[PrinterIndex]
                                                                    : std::string();
}

bool TfrPrinter::SelectPrinterByName(const std::string& name)
{
    const auto it = std::find(Printers.begin(), Printers.end(), name);
    if (it == Printers.end())
        return false;
    SetPrinterIndex(int(it - Printers.begin()));
    return true;
}

PrinterPageInfo PageInfoOf(const PrintDeviceMetrics& m)
{
    // Each size is kept twice: the field with the extra leading P holds device pixels, the other
    // holds points through toPoints. A printable width of 4800 pixels at 600 dpi gives Pw 576.
    PrinterPageInfo p;
    p.ResX = m.dpiX;
    p.ResY = m.dpiY;
    p.PPgw = m.physicalWidth;
    p.PPgh = m.physicalHeight;
    p.Pgw = toPoints(m.physicalWidth, m.dpiX);
    p.Pgh = toPoints(m.physicalHeight, m.dpiY);
    p.POfx = m.offsetX;
    p.POfy = m.offsetY;
    p.Ofx = toPoints(m.offsetX, m.dpiX);
    p.Ofy = toPoints(m.offsetY, m.dpiY);
    p.PPw = m.printableWidth;
    p.PPh = m.printableHeight;
    p.Pw = toPoints(m.printableWidth, m.dpiX);
    p.Ph = toPoints(m.printableHeight, m.dpiY);
    return p;
}

PrinterPageInfo VirtualPageInfo(int paperWidth, int paperHeight)
{
    PrinterPageInfo p;
    // At 254 dots per inch one pixel is a tenth of a millimetre, so the paper sizes serve as pixel
    // sizes. A width of 2100 gives 2100 / 254 x 72 = 595.3, so Pgw is 595, and Pw is 559 after 18
    // points off each side. The 64-pixel offset is a quarter inch (63.5) rounded.
    p.ResX = p.ResY = 254;
    p.PPgw = paperWidth;
    p.PPgh = paperHeight;
    p.Pgw = int(Round(paperWidth / 254.0 * 72));
    p.Pgh = int(Round(paperHeight / 254.0 * 72));
    p.POfx = p.POfy = 64;
    p.Ofx = p.Ofy = 18;
    p.PPw = p.PPgw;
    p.PPh = p.PPgh;
    p.Pw = p.Pgw - 36;
    p.Ph = p.Pgh - 36;
    return p;
}

void SetInstalledPrinterSystem(PrinterSystem* system)
{
    installedSystem() = system;
}

PrinterSystem* InstalledPrinterSystem()
{
    return installedSystem();
}

TfrPrinter& ReportPrinter()
{
    // Created once, on the first call, as a function-local static; the lambda builds it over the
    // system installed by then, and later calls to SetInstalledPrinterSystem do not reach it.
    static TfrPrinter printer = [] {
        TfrPrinter p;
        p.SetPrinter(InstalledPrinterSystem());
        return p;
    }();
    return printer;
}

void InstallReportPrinter()
{
    SetPaperPrinter(&ReportPrinter());
}

} // namespace omx::report
