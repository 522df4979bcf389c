#include "report/preview_window.h"

#include "report/model.h"
#include "report/prepared_pages.h"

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

void TfrReport::ShowPrepared()
{
    if (!EMFPages || EMFPages->Count() == 0)
        return;
    if (ReportPreviewWindow* preview = ReportPreview())
        preview->ShowReport(*this);
}

void TfrReport::PrepareAndShow()
{
    // An installed window may show the pages while they are built.
    ReportPreviewWindow* preview = ReportPreview();
    const bool built = preview ? preview->PrepareAndShow(*this) : Prepare();
    if (ProcessingError) {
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
