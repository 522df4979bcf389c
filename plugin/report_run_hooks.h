#pragma once

// What a report run changes outside the database object and puts back when
// it ends, however it ends: the engine's error callback (to none), the
// handler of errors that escape the report windows (to the one in force
// before) and the preview and progress windows made for the run.

#include <memory>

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

} // namespace omx::plugin
