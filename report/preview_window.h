#pragma once

// What the engine needs of the preview window: it shows a report's
// prepared pages. The preview library installs its window; without one
// (headless runs, tests) ShowPrepared shows nothing and the prepared pages
// stay with the report. A report whose Preview names a panel shows its
// pages there instead.
//
// A window may also build the report itself and show the pages while they
// are built (PrepareAndShow): the engine tells the installed page watcher
// each time the final pass adds a page, and every page before the new one
// is finished by then.

#include <string>
#include <vector>

namespace omx::report
{

class TfrReport;

class ReportPreviewWindow
{
public:
    virtual ~ReportPreviewWindow() = default;

    // Shows the report's prepared pages (there is at least one): modally
    // when the report's ModalPreview is set, else modeless.
    virtual void ShowReport(TfrReport& report) = 0;

    // Builds the report (Prepare) and shows its pages; returns what Prepare
    // returned. Nothing is shown when the build fails or is cancelled: the
    // pages built so far stay with the report. By default the window opens
    // once the build has ended.
    virtual bool PrepareAndShow(TfrReport& report);

    // A PDF file the preview's Print button may print into, besides the
    // installed printers (empty: printers only). Set by the report runner
    // for the duration of a run.
    std::string PdfFile;
};

// A panel that an application places on a form of its own to show a
// report's prepared pages (the report's Preview): ShowPrepared hands the
// pages to it in place of opening a preview window. A panel that goes away
// is no longer any report's Preview.
class ReportPreviewPanel
{
public:
    ReportPreviewPanel() = default;
    ReportPreviewPanel(const ReportPreviewPanel&) = delete;
    ReportPreviewPanel& operator=(const ReportPreviewPanel&) = delete;
    virtual ~ReportPreviewPanel();

    // Takes the report's prepared pages (there is at least one) and shows
    // the first.
    virtual void Connect(TfrReport& report) = 0;

private:
    friend class TfrReport;
    std::vector<TfrReport*> m_reports; // the reports whose Preview this is
};

// The installed window (not owned), nullptr when none.
ReportPreviewWindow* ReportPreview();
void SetReportPreview(ReportPreviewWindow* window);

// Told while a report is built each time its final pass adds a prepared
// page. Called from inside the build: it may let the application process
// its events, and it may set the report's Terminated to stop the build.
class PreparedPageWatcher
{
public:
    virtual ~PreparedPageWatcher() = default;
    virtual void PageAdded(TfrReport& report) = 0;
};

// The installed watcher (not owned), nullptr when none.
PreparedPageWatcher* PageWatcher();
void SetPageWatcher(PreparedPageWatcher* watcher);

} // namespace omx::report
