#pragma once

// The part of the print targets that Qt's paged devices share (PDF writer
// and printer): one QPainter for the whole job, a new page layout for each
// page, so that a paper change keeps the pages already drawn.

#include "gui/canvas.h"
#include "gui/print_target.h"

#include <QPageLayout>
#include <QPainter>

#include <memory>

class QPagedPaintDevice;

namespace omx::gui
{

// The page layout (no margins) of a paper.
QPageLayout pageLayoutOf(const PrintPaper& paper);

class PagedPrintTarget : public PrintTarget
{
public:
    ~PagedPrintTarget() override;

    void BeginJob(const std::string& title, const PrintPaper& firstPage) override;
    void NewPage(const PrintPaper& paper) override;
    void EndJob() override;
    void AbortJob() override;
    bool printing() const override { return m_painter != nullptr; }
    Canvas& canvas() override;
    PrintPaper currentPaper() const override { return m_paper; }
    PrintDeviceMetrics currentMetrics() const override { return metrics(m_paper); }

protected:
    // Creates the device for a job with this title; it is used until the
    // job ends.
    virtual std::unique_ptr<QPagedPaintDevice> openDevice(const std::string& title) = 0;
    // Called once the device is open, before the painter begins.
    virtual void prepareDevice(QPagedPaintDevice& device) { }
    // Called when the job ends normally after the painter ended.
    virtual void finishDevice(QPagedPaintDevice& device) { }
    virtual int deviceDpi() const = 0;
    QPagedPaintDevice* device() { return m_device.get(); }

private:
    void closeJob();

    std::unique_ptr<QPagedPaintDevice> m_device;
    std::unique_ptr<QPainter> m_painter;
    std::unique_ptr<Canvas> m_canvas;
    PrintPaper m_paper;
};

} // namespace omx::gui
