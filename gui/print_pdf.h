#pragma once

// Printing into a PDF file. Every page has the size of its paper and no
// unprintable margins; the device resolution is fixed per target.

#include "gui/print_paged.h"

#include <string>

namespace omx::gui
{

class PdfPrintTarget : public PagedPrintTarget
{
public:
    explicit PdfPrintTarget(std::string fileName, int dpi = 600);

    PrintDeviceMetrics metrics(const PrintPaper& paper) const override;
    const std::string& fileName() const { return m_fileName; }

protected:
    std::unique_ptr<QPagedPaintDevice> openDevice(const std::string& title) override;
    int deviceDpi() const override { return m_dpi; }

private:
    std::string m_fileName;
    int m_dpi;
};

} // namespace omx::gui
