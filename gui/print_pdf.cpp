#include "gui/print_pdf.h"

#include <QPdfWriter>

#include <cassert>
#include <stdexcept>

namespace omx::gui
{

PdfPrintTarget::PdfPrintTarget(std::string fileName, int dpi)
    : m_fileName(std::move(fileName))
    , m_dpi(dpi > 0 ? dpi : 600)
{
}

PdfFileTarget::PdfFileTarget(const std::string& target, int dpi)
    : PdfFileTarget(ReplacementFile(target), dpi)
{
}

// The printer writes the temporary file by name; the file object is moved
// in once the printer knows that name.
PdfFileTarget::PdfFileTarget(ReplacementFile file, int dpi)
    : PdfPrintTarget(file.path().string(), dpi)
    , m_file(std::move(file))
{
}

PdfFileTarget::~PdfFileTarget()
{
    // The writer lets go of the temporary file before it is removed.
    PdfPrintTarget::AbortJob();
}

void PdfFileTarget::EndJob()
{
    const bool wasPrinting = printing();
    PdfPrintTarget::EndJob();
    m_ended = m_ended || wasPrinting;
}

void PdfFileTarget::AbortJob()
{
    m_aborted = m_aborted || printing();
    PdfPrintTarget::AbortJob();
}

void PdfFileTarget::commit()
{
    assert(!printing() && "a PDF file committed while its job runs");
    const std::string name = target().string();
    if (m_aborted)
        throw std::runtime_error("Printing was cancelled; " + name + " was not written.");
    if (!m_ended || printing())
        throw std::runtime_error("No page was printed; " + name + " was not written.");
    m_file.commit();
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
