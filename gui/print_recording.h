#pragma once

// A print target for tests: it keeps every page of every job in memory, as
// a picture at a low resolution together with the texts drawn on it, and
// the order of the calls it received.

#include "gui/canvas.h"
#include "gui/print_target.h"

#include <QImage>
#include <QPainter>

#include <memory>
#include <string>
#include <vector>

namespace omx::gui
{

struct RecordedText {
    int x = 0;
    int y = 0;
    std::string text;
};

struct RecordedPage {
    PrintPaper paper;
    QImage image;
    std::vector<RecordedText> texts;
};

class RecordingPrintTarget : public PrintTarget
{
public:
    // `dpi` is the device resolution; `offset` the unprintable margin in
    // device pixels on every side (the drawing origin stays at the paper's
    // corner, as a printer's does not: pages are drawn with the offset
    // subtracted, as on a printer).
    explicit RecordingPrintTarget(int dpi = 72, int offset = 0);
    ~RecordingPrintTarget() override;

    PrintDeviceMetrics metrics(const PrintPaper& paper) const override;
    void BeginJob(const std::string& title, const PrintPaper& firstPage) override;
    void NewPage(const PrintPaper& paper) override;
    void EndJob() override;
    void AbortJob() override;
    bool printing() const override { return m_painter != nullptr; }
    Canvas& canvas() override;
    PrintPaper currentPaper() const override;
    PrintDeviceMetrics currentMetrics() const override;

    // "begin <title>", "page", "end", "abort", in order.
    const std::vector<std::string>& calls() const { return m_calls; }
    const std::vector<RecordedPage>& pages() const { return m_pages; }
    // When set, BeginJob fails as a device that cannot be opened.
    void setFailOnBegin(bool fail) { m_failOnBegin = fail; }

private:
    void startPage(const PrintPaper& paper);
    void finishPage();

    int m_dpi;
    int m_offset;
    bool m_failOnBegin = false;
    std::vector<std::string> m_calls;
    std::vector<RecordedPage> m_pages;
    std::unique_ptr<QPainter> m_painter;
    std::unique_ptr<Canvas> m_canvas;
};

// A target that hands every call to a recording kept elsewhere, for code that
// takes ownership of the targets it is given while the test reads what was
// printed.
class ForwardingPrintTarget : public PrintTarget
{
public:
    explicit ForwardingPrintTarget(RecordingPrintTarget& to)
        : m_to(to)
    {
    }
    PrintDeviceMetrics metrics(const PrintPaper& p) const override { return m_to.metrics(p); }
    void BeginJob(const std::string& t, const PrintPaper& p) override { m_to.BeginJob(t, p); }
    void NewPage(const PrintPaper& p) override { m_to.NewPage(p); }
    void EndJob() override { m_to.EndJob(); }
    void AbortJob() override { m_to.AbortJob(); }
    bool printing() const override { return m_to.printing(); }
    Canvas& canvas() override { return m_to.canvas(); }
    PrintPaper currentPaper() const override { return m_to.currentPaper(); }
    PrintDeviceMetrics currentMetrics() const override { return m_to.currentMetrics(); }

private:
    RecordingPrintTarget& m_to;
};

} // namespace omx::gui
