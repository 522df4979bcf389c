/*
 * Maps between the report printer's paper and metric structs and Qt's QPrinter page layouts. The
 * system reads the printer names once. Papers applied per index are only remembered and are
 * replayed onto a fresh QPrinter when currentSettings is asked. Each target builds its own
 * QPrinter on every call, and the job's page layout supplies its paper.
 */
#include "gui/print_cups.h"

#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>

#include <cmath>

namespace omx::gui
{

namespace
{

// Pixel figures at the printer's own resolution: the full rect is the whole sheet, and the paint
// rect is the area inside the printer's margins, whose top-left corner gives the offset.
PrintDeviceMetrics metricsOf(QPrinter& printer)
{
    PrintDeviceMetrics m;
    const int dpi = printer.resolution();
    m.dpiX = m.dpiY = dpi;
    const QRect full = printer.pageLayout().fullRectPixels(dpi);
    const QRect paint = printer.pageLayout().paintRectPixels(dpi);
    m.physicalWidth = full.width();
    m.physicalHeight = full.height();
    m.offsetX = paint.left();
    m.offsetY = paint.top();
    m.printableWidth = paint.width();
    m.printableHeight = paint.height();
    return m;
}

void applyPaper(QPrinter& printer, const PrintPaper& paper)
{
    QPageLayout layout = printer.pageLayout();
    const QPageLayout wanted = pageLayoutOf(paper);
    // Takes the wanted size but keeps the printer's minimum margins, so the paint rect still
    // leaves out the unprintable edge.
    layout.setPageSize(wanted.pageSize(), layout.minimumMargins());
    layout.setOrientation(wanted.orientation());
    printer.setPageLayout(layout);
}

PrintPaper paperOf(const QPageLayout& layout)
{
    PrintPaper p;
    const QSizeF mm = layout.pageSize().size(QPageSize::Millimeter);
    // Sizes are kept in tenths of a millimetre: A4's 210 x 297 mm gives 2100 x 2970.
    p.paperWidth = int(std::lround(mm.width() * 10));
    p.paperHeight = int(std::lround(mm.height() * 10));
    const int id = layout.pageSize().windowsId();
    // A size without a Windows paper id gets 256, the same value papers() uses.
    p.paperSize = id > 0 ? id : 256;
    p.orientation = layout.orientation() == QPageLayout::Landscape ? 1 : 0;
    return p;
}

} // namespace

QtPrinterTarget::QtPrinterTarget(std::string printerName)
    : m_printerName(std::move(printerName))
{
}

PrintDeviceMetrics QtPrinterTarget::metrics(const PrintPaper& paper) const
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(QString::fromStdString(m_printerName));
    applyPaper(printer, paper);
    return metricsOf(printer);
}

std::unique_ptr<QPagedPaintDevice> QtPrinterTarget::openDevice(const std::string& title)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setPrinterName(QString::fromStdString(m_printerName));
    printer->setDocName(QString::fromStdString(title));
    printer->setCopyCount(1);
    printer->setFullPage(false);
    return printer;
}

int QtPrinterTarget::deviceDpi() const
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(QString::fromStdString(m_printerName));
    return printer.resolution();
}

CupsPrinterSystem::CupsPrinterSystem()
{
    const QString def = QPrinterInfo::defaultPrinterName();
    for (const QString& name : QPrinterInfo::availablePrinterNames()) {
        // The default's index is taken as the name is pushed. When no name matches, the first
        // printer becomes the default; with no printers it stays -1.
        if (name == def)
            m_default = int(m_names.size());
        m_names.push_back(name.toStdString());
    }
    if (m_default < 0 && !m_names.empty())
        m_default = 0;
}

std::vector<PrinterPaperEntry> CupsPrinterSystem::papers(int printer) const
{
    std::vector<PrinterPaperEntry> out;
    if (!valid(printer))
        return out;
    const QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(m_names[printer]));
    for (const QPageSize& size : info.supportedPageSizes()) {
        const int id = size.windowsId();
        out.push_back({ id > 0 ? id : 256, size.name().left(64).toStdString() });
    }
    return out;
}

bool CupsPrinterSystem::currentSettings(int printer, PrintPaper& paper, PrintDeviceMetrics& metrics)
{
    if (!valid(printer))
        return false;
    QPrinter qp(QPrinter::HighResolution);
    qp.setPrinterName(QString::fromStdString(m_names[printer]));
    // A printer that Qt cannot open yields false even for a valid index.
    if (!qp.isValid())
        return false;
    const auto it = m_current.find(printer);
    if (it != m_current.end())
        applyPaper(qp, it->second);
    paper = paperOf(qp.pageLayout());
    // The stored paper id wins over the one read back, which paperOf sets to 256 for any size Qt
    // cannot map.
    if (it != m_current.end())
        paper.paperSize = it->second.paperSize;
    metrics = metricsOf(qp);
    return true;
}

bool CupsPrinterSystem::applySettings(int printer, const PrintPaper& paper)
{
    if (!valid(printer))
        return false;
    // The paper is only remembered for currentSettings; the printer itself is not changed here.
    m_current[printer] = paper;
    return true;
}

std::unique_ptr<PrintTarget> CupsPrinterSystem::createTarget(int printer)
{
    if (!valid(printer))
        return nullptr;
    return std::make_unique<QtPrinterTarget>(m_names[printer]);
}

} // namespace omx::gui
