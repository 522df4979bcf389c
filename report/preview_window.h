#pragma once

// What the engine needs of the preview window: it shows a report's
// prepared pages. The preview library installs its window; without one
// (headless runs, tests) ShowPrepared shows nothing and the prepared pages
// stay with the report.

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
};

// The installed window (not owned), nullptr when none.
ReportPreviewWindow* ReportPreview();
void SetReportPreview(ReportPreviewWindow* window);

} // namespace omx::report
