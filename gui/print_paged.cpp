#include "gui/print_paged.h"

#include <QPageSize>
#include <QPagedPaintDevice>

#include <atomic>
#include <cmath>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace omx::gui
{

namespace
{
std::mutex plantedMutex;
std::exception_ptr plantedEndFailure;
std::atomic<bool> endFailurePlanted { false };
} // namespace

void PlantPrintEndFailure(std::exception_ptr error)
{
    std::lock_guard lock(plantedMutex);
    plantedEndFailure = std::move(error);
    endFailurePlanted = plantedEndFailure != nullptr;
}

void CheckPrintEndFailure()
{
    if (!endFailurePlanted.load(std::memory_order_relaxed))
        return;
    std::exception_ptr error;
    {
        std::lock_guard lock(plantedMutex);
        error = std::exchange(plantedEndFailure, nullptr);
        endFailurePlanted = false;
    }
    if (error)
        std::rethrow_exception(error);
}

PrintDeviceMetrics plainMetrics(const PrintPaper& paper, int dpi)
{
    PrintDeviceMetrics m;
    m.dpiX = m.dpiY = dpi;
    m.physicalWidth = int(std::lround(lyingWidth(paper) / 254.0 * dpi));
    m.physicalHeight = int(std::lround(lyingHeight(paper) / 254.0 * dpi));
    m.printableWidth = m.physicalWidth;
    m.printableHeight = m.physicalHeight;
    return m;
}

QPageLayout pageLayoutOf(const PrintPaper& paper)
{
    // Sizes are taken as they stand so that every paper of the tables, and
    // custom ones, come out exactly.
    const QPageSize size(QSizeF(paper.paperWidth / 10.0, paper.paperHeight / 10.0),
        QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    return QPageLayout(size,
        paper.orientation == 1 ? QPageLayout::Landscape : QPageLayout::Portrait,
        QMarginsF(0, 0, 0, 0));
}

PagedPrintTarget::~PagedPrintTarget()
{
    dropJob();
}

void PagedPrintTarget::BeginJob(const std::string& title, const PrintPaper& firstPage)
{
    if (m_painter)
        throw std::logic_error("print job already running");
    m_device = openDevice(title);
    m_paper = firstPage;
    m_device->setPageLayout(pageLayoutOf(firstPage));
    prepareDevice(*m_device);
    m_painter = std::make_unique<QPainter>();
    if (!m_painter->begin(m_device.get())) {
        m_painter.reset();
        m_device.reset();
        throw std::runtime_error("The print output cannot be opened.");
    }
    m_canvas = std::make_unique<Canvas>(*m_painter, deviceDpi());
}

void PagedPrintTarget::NewPage(const PrintPaper& paper)
{
    if (!m_painter)
        throw std::logic_error("no print job");
    if (!(paper == m_paper))
        m_device->setPageLayout(pageLayoutOf(paper));
    m_paper = paper;
    m_device->newPage();
    // The painter state carries over to the new page; the canvas starts
    // afresh as a new page does.
    m_canvas->clearClip();
}

void PagedPrintTarget::EndJob()
{
    if (!m_painter)
        return;
    m_canvas.reset();
    bool ok = false;
    try {
        CheckPrintEndFailure();
        ok = m_painter->end();
    } catch (...) {
        // Out of memory while the end of the job is written: the job is
        // let go, and the failure told.
        dropJob();
        throw;
    }
    m_painter.reset();
    if (m_device)
        finishDevice(*m_device);
    m_device.reset();
    if (!ok)
        throw std::runtime_error("The print output cannot be written.");
}

void PagedPrintTarget::AbortJob()
{
    closeJob();
}

void PagedPrintTarget::dropJob() noexcept
{
    m_canvas.reset();
    if (m_painter && m_painter->isActive()) {
        try {
            m_painter->end();
        } catch (...) {
            // A painter that failed to end would only try again as it is
            // destroyed: it is left with its device rather than let a
            // second failure end the process.
            (void)m_painter.release();
            (void)m_device.release();
            return;
        }
    }
    m_painter.reset();
    m_device.reset();
}

void PagedPrintTarget::closeJob()
{
    m_canvas.reset();
    if (m_painter)
        m_painter->end();
    m_painter.reset();
    m_device.reset();
}

Canvas& PagedPrintTarget::canvas()
{
    if (!m_canvas)
        throw std::logic_error("no print job");
    return *m_canvas;
}

} // namespace omx::gui
