#pragma once

// The part of the print targets that Qt's paged devices share (PDF writer
// and printer): one QPainter for the whole job, a new page layout for each
// page, so that a paper change keeps the pages already drawn.

#include "gui/canvas.h"
#include "gui/print_target.h"

#include <QPageLayout>
#include <QPainter>

#include <exception>
#include <memory>

class QPagedPaintDevice;

namespace omx::gui
{

// The page layout (no margins) of a paper.
QPageLayout pageLayoutOf(const PrintPaper& paper);

// Where a job's end is written (EndJob): throws what a test planted, once.
void CheckPrintEndFailure();
// For tests: the next end of a paged job throws `error` as the writing of
// its tail would (null: none).
void PlantPrintEndFailure(std::exception_ptr error);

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
    // Lets go of a job without ending it: the painter and the device are
    // dropped, and a failure while they are is dropped too (the job failed
    // already, or its owner is gone). What the device still writes as it
    // lets go is the caller's to discard first (a PDF target closes its
    // output file before). Destructors call this and nothing that writes.
    void dropJob() noexcept;

private:
    void closeJob();

    std::unique_ptr<QPagedPaintDevice> m_device;
    std::unique_ptr<QPainter> m_painter;
    std::unique_ptr<Canvas> m_canvas;
    PrintPaper m_paper;
};

} // namespace omx::gui
