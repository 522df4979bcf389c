/*
 * Sets up the report engine's hooks for a run and puts them back afterwards. ReportRunHooks saves
 * the unhandled-error handler in force, routes engine errors and escaping exceptions to the
 * plug-in's error channel, and installs a progress or preview window only where none exists; its
 * destructor removes just the windows it made and restores the saved handler. PreviewPdfFileScope
 * swaps the preview window's PDF file in and back the same way, while InstallReportServices does
 * the process-wide installation once at start-up.
 */
#include "plugin/ui/report_run_hooks.h"

#include "gui/guard.h"
#include "plugin/core/host_helpers.h"
#include "report/model.h"
#include "report/preview/error_display.h"
#include "report/preview/preview_form.h"
#include "report/preview/progress_form.h"
#include "report/preview_window.h"
#include "report/printer.h"
#include "report/progress_window.h"

#include <memory>

using namespace omx::gui;
using namespace omx::preview;
using namespace omx::report;

namespace omx::plugin
{

namespace
{

// Reports an exception through the plug-in's error channel.
void reportExceptionPtr(std::exception_ptr error)
{
    // Rethrowing is how an exception_ptr is inspected: a std::exception is reported with its
    // message, anything else as unknown.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        ReportException(e);
    } catch (...) {
        ReportUnknownException();
    }
}

} // namespace

struct ReportRunHooks::Saved {
    UnhandledErrorHandler handler;
    bool progressInstalled = false;
    bool previewInstalled = false;
};

// The handler in force is captured in the member initializer, before the body replaces it, so the
// destructor can restore it.
ReportRunHooks::ReportRunHooks(bool display, bool withDatabase)
    : m_saved(std::make_unique<Saved>(Saved { CurrentUnhandledErrorHandler() }))
{
    SetReportErrorCallback([](const std::string& text) { ReportError(text); });
    SetUnhandledErrorHandler(reportExceptionPtr);
    // An existing progress window is left alone and not flagged, so the destructor does not remove
    // a window it did not make.
    if (display && withDatabase && !ReportProgress()) {
        InstallProgressWindow();
        m_saved->progressInstalled = true;
    }
    if (display && !ReportPreview()) {
        InstallReportPreviewWindow();
        m_saved->previewInstalled = true;
    }
}

ReportRunHooks::~ReportRunHooks()
{
    if (m_saved->previewInstalled)
        RemoveReportPreviewWindow();
    if (m_saved->progressInstalled)
        RemoveProgressWindow();
    // The error callback is set to none rather than to an earlier value, since none was saved.
    SetUnhandledErrorHandler(std::move(m_saved->handler));
    SetReportErrorCallback({});
}

PreviewPdfFileScope::PreviewPdfFileScope(const std::string& fileName)
{
    if (ReportPreviewWindow* window = ReportPreview()) {
        m_previous = window->PdfFile;
        window->PdfFile = fileName;
    }
}

PreviewPdfFileScope::~PreviewPdfFileScope()
{
    // The old file goes to whichever preview window is installed at this point, or nowhere when
    // there is none.
    if (ReportPreviewWindow* window = ReportPreview())
        window->PdfFile = m_previous;
}

void InstallReportServices()
{
    InstallReportPrinter();
    InstallReportErrorDisplay();
    SetUnhandledErrorHandler(reportExceptionPtr);
}

} // namespace omx::plugin
