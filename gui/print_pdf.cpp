#include "gui/print_pdf.h"

#include <QPdfWriter>

namespace omx::gui
{

PdfPrintTarget::PdfPrintTarget(std::string fileName, int dpi)
    : m_fileName(std::move(fileName))
    , m_dpi(dpi > 0 ? dpi : 600)
{
}

PrintDeviceMetrics PdfPrintTarget::metrics(const PrintPaper& paper) const
{
    return plainMetrics(paper, m_dpi);
}

std::unique_ptr<QPagedPaintDevice> PdfPrintTarget::openDevice(const std::string& title)
{
    auto writer = std::make_unique<QPdfWriter>(QString::fromStdString(m_fileName));
    writer->setResolution(m_dpi);
    writer->setTitle(QString::fromStdString(title));
    writer->setCreator(QStringLiteral("Ombrexa"));
    return writer;
}

} // namespace omx::gui
