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

} // namespace

ReportPreviewWindow* ReportPreview()
{
    return installed();
}

void SetReportPreview(ReportPreviewWindow* window)
{
    installed() = window;
}

void TfrReport::ShowPrepared()
{
    ReportEngine& engine = Engine();
    engine.CurrentReport = this;
    engine.CurrentMasterReport = this;
    engine.BuildingReport = true;
    if (!EMFPages || EMFPages->Count() == 0)
        return;
    if (ReportPreviewWindow* preview = ReportPreview())
        preview->ShowReport(*this);
}

void TfrReport::PrepareAndShow()
{
    const bool built = Prepare();
    ReportEngine& engine = Engine();
    if (engine.ProcessingError) {
        ShowReportError(engine.ProcessingErrorText);
        EMFPages->Clear();
        return;
    }
    if (Cancelled || !built) {
        EMFPages->Clear();
        return;
    }
    ShowPrepared();
}

} // namespace omx::report
