#pragma once

// What a report run changes outside the database object and puts back when
// it ends, however it ends: the engine's error callback (to none), the
// handler of errors that escape the report windows (to the one in force
// before) and the progress window made for the run.

#include <memory>

namespace omx
{

class ReportRunHooks
{
public:
    // `progressWindow`: show the progress window during the run (a display
    // exists and the run has a database).
    explicit ReportRunHooks(bool progressWindow);
    ~ReportRunHooks();
    ReportRunHooks(const ReportRunHooks&) = delete;
    ReportRunHooks& operator=(const ReportRunHooks&) = delete;

private:
    struct Saved;
    std::unique_ptr<Saved> m_saved;
};

} // namespace omx
