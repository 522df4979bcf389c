/*
 * Keeps the process-wide preview window and page watcher as unowned raw pointers. A report's
 * prepared pages go to its Preview panel, else to the installed window. TfrReport::m_preview and
 * each panel's m_reports mirror each other: SetPreview updates both, and a panel's destructor
 * clears the pointer of every report still naming it.
 */
#include "report/preview_window.h"

#include "report/model.h"
#include "report/prepared_pages.h"

#include <algorithm>

namespace omx::report
{

namespace
{

ReportPreviewWindow*& installed()
{
    static ReportPreviewWindow* window = nullptr;
    return window;
}

PreparedPageWatcher*& installedWatcher()
{
    static PreparedPageWatcher* watcher = nullptr;
    return watcher;
}

} // namespace

bool ReportPreviewWindow::PrepareAndShow(TfrReport& report)
{
    if (!report.Prepare())
        return false;
    report.ShowPrepared();
    return true;
}

ReportPreviewWindow* ReportPreview()
{
    return installed();
}

void SetReportPreview(ReportPreviewWindow* window)
{
    installed() = window;
}

PreparedPageWatcher* PageWatcher()
{
    return installedWatcher();
}

void SetPageWatcher(PreparedPageWatcher* watcher)
{
    installedWatcher() = watcher;
}

ReportPreviewPanel::~ReportPreviewPanel()
{
    for (TfrReport* report : m_reports)
        report->m_preview = nullptr;
}

void TfrReport::SetPreview(ReportPreviewPanel* panel)
{
    if (panel == m_preview)
        return;
    if (m_preview)
        std::erase(m_preview->m_reports, this);
    m_preview = panel;
    if (m_preview)
        m_preview->m_reports.push_back(this);
}

void TfrReport::ShowPrepared()
{
    // Nothing is shown when EMFPages is missing or empty, which keeps the one-page minimum that
    // ShowReport and Connect expect.
    if (!EMFPages || EMFPages->Count() == 0)
        return;
    if (m_preview)
        m_preview->Connect(*this);
    else if (ReportPreviewWindow* preview = ReportPreview())
        preview->ShowReport(*this);
}

void TfrReport::PrepareAndShow()
{
    // An installed window may show the pages while they are built; a
    // report with a Preview panel is built first and shown there.
    ReportPreviewWindow* preview = m_preview ? nullptr : ReportPreview();
    // With a window, the window builds and shows the pages; otherwise only the build runs here,
    // and ShowPrepared below shows the result.
    const bool built = preview ? preview->PrepareAndShow(*this) : Prepare();
    // After an error, a Cancel or a failed build, the prepared pages are cleared so that none are
    // left behind.
    if (ProcessingError) {
        if (!ProcessingErrorText.empty())
            ShowReportError(ProcessingErrorText);
        EMFPages->Clear();
        return;
    }
    if (Cancelled || !built) {
        EMFPages->Clear();
        return;
    }
    if (!preview)
        ShowPrepared();
}

} // namespace omx::report
