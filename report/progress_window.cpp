/*
 * Keeps the installed progress window as a function-local static pointer, which SetReportProgress
 * replaces and ReportProgress reads.
 */
#include "report/progress_window.h"

namespace omx::report
{

namespace
{

ReportProgressWindow*& installed()
{
    static ReportProgressWindow* window = nullptr;
    return window;
}

} // namespace

ReportProgressWindow* ReportProgress()
{
    return installed();
}

void SetReportProgress(ReportProgressWindow* window)
{
    installed() = window;
}

} // namespace omx::report
