#pragma once

// What the engine needs of the progress window: it runs a build pass or a
// print job inside the window's modal loop and writes its texts. The
// preview library installs its window; without one (headless, tests) the
// engine runs the work directly.

#include <functional>
#include <string>

namespace omx::report
{

class TfrReport;

class ReportProgressWindow
{
public:
    // Modal results, as the class library numbers them.
    static constexpr int mrOk = 1;
    static constexpr int mrCancel = 2;

    virtual ~ReportProgressWindow() = default;

    // Shows the window modally for `report` and runs `work` once it shows;
    // the work ends by calling Close. Returns the modal result.
    virtual int ShowProgressForm(TfrReport& report, std::function<void()> work) = 0;
    virtual void SetPrompt(const std::string& text) = 0;
    virtual void SetProgressText(const std::string& text) = 0;
    // Closes the window with the modal result.
    virtual void Close(int modalResult) = 0;
};

// The installed window (not owned), nullptr when none.
ReportProgressWindow* ReportProgress();
void SetReportProgress(ReportProgressWindow* window);

} // namespace omx::report
