/*
 * Records each job as a list of calls plus one white image per page, sized to the printable area.
 * Each page gets its own painter and canvas. These are ended and dropped when the next page
 * starts, when the job ends or aborts, or when the target is destroyed.
 */
#include "gui/print_recording.h"

#include <stdexcept>

namespace omx::gui
{

RecordingPrintTarget::RecordingPrintTarget(int dpi, int offset)
    : m_dpi(dpi > 0 ? dpi : 72)
    , m_offset(offset > 0 ? offset : 0)
{
}

RecordingPrintTarget::~RecordingPrintTarget()
{
    finishPage();
}

PrintDeviceMetrics RecordingPrintTarget::metrics(const PrintPaper& paper) const
{
    PrintDeviceMetrics m = plainMetrics(paper, m_dpi);
    m.offsetX = m.offsetY = m_offset;
    // The margin is taken from both sides and never goes below zero: at 72 dpi an A4 sheet is 595
    // pixels wide, so with offset 10 the printable width is 575.
    m.printableWidth = std::max(0, m.physicalWidth - 2 * m_offset);
    m.printableHeight = std::max(0, m.physicalHeight - 2 * m_offset);
    return m;
}

void RecordingPrintTarget::BeginJob(const std::string& title, const PrintPaper& firstPage)
{
    if (m_painter)
        throw std::logic_error("print job already running");
    if (m_failOnBegin)
        throw std::runtime_error("The print output cannot be opened.");
    m_calls.push_back("begin " + title);
    startPage(firstPage);
}

void RecordingPrintTarget::NewPage(const PrintPaper& paper)
{
    if (!m_painter)
        throw std::logic_error("no print job");
    finishPage();
    startPage(paper);
}

void RecordingPrintTarget::EndJob()
{
    if (!m_painter)
        return;
    finishPage();
    m_calls.push_back("end");
}

void RecordingPrintTarget::AbortJob()
{
    if (!m_painter)
        return;
    finishPage();
    m_calls.push_back("abort");
}

void RecordingPrintTarget::startPage(const PrintPaper& paper)
{
    m_calls.push_back("page");
    const PrintDeviceMetrics m = metrics(paper);
    RecordedPage page;
    page.paper = paper;
    page.image = QImage(
        std::max(1, m.printableWidth), std::max(1, m.printableHeight), QImage::Format_RGB32);
    page.image.fill(Qt::white);
    m_pages.push_back(std::move(page));
    m_painter = std::make_unique<QPainter>(&m_pages.back().image);
    m_canvas = std::make_unique<Canvas>(*m_painter, m_dpi);
    // The observer keeps the page's index rather than a pointer, because pushing later pages can
    // reallocate m_pages.
    const size_t index = m_pages.size() - 1;
    m_canvas->setTextObserver([this, index](int x, int y, const std::string& text) {
        m_pages[index].texts.push_back({ x, y, text });
    });
}

void RecordingPrintTarget::finishPage()
{
    m_canvas.reset();
    // Ending the painter here finishes the page image before the next page or a test reads it.
    if (m_painter)
        m_painter->end();
    m_painter.reset();
}

Canvas& RecordingPrintTarget::canvas()
{
    if (!m_canvas)
        throw std::logic_error("no print job");
    return *m_canvas;
}

PrintPaper RecordingPrintTarget::currentPaper() const
{
    return m_pages.empty() ? PrintPaper {} : m_pages.back().paper;
}

PrintDeviceMetrics RecordingPrintTarget::currentMetrics() const
{
    return metrics(currentPaper());
}

} // namespace omx::gui
