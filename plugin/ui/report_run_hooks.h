#pragma once

// What a report run changes outside the database object and puts back when
// it ends, however it ends: the engine's error callback (to none), the
// handler of errors that escape the report windows (to the one in force
// before) and the preview and progress windows made for the run.

#include <memory>
#include <string>

namespace omx::plugin
{

class ReportRunHooks
{
public:
    // With `display` the preview window shows the report, and the progress
    // window the build and the print job when the run has a database.
    ReportRunHooks(bool display, bool withDatabase);
    ~ReportRunHooks();
    ReportRunHooks(const ReportRunHooks&) = delete;
    ReportRunHooks& operator=(const ReportRunHooks&) = delete;

private:
    struct Saved;
    std::unique_ptr<Saved> m_saved;
};

// Gives the installed preview window a PDF file its Print button may print
// into, for as long as the object lives (nothing without a window).
class PreviewPdfFileScope
{
public:
    explicit PreviewPdfFileScope(const std::string& fileName);
    ~PreviewPdfFileScope();
    PreviewPdfFileScope(const PreviewPdfFileScope&) = delete;
    PreviewPdfFileScope& operator=(const PreviewPdfFileScope&) = delete;

private:
    std::string m_previous;
};

// Makes the report engine print through the report printer and report its
// errors and the errors of its windows through the plug-in's error channel
// (the module's start-up, ServeLibrary).
void InstallReportServices();

} // namespace omx::plugin
