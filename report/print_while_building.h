#pragma once

// Printing a report while it is built: each page of the build's final pass
// is drawn into the print job on a thread of its own as soon as the build
// writes nothing more to it, while the build goes on with the next pages.

#include <string>

namespace omx::gui
{
class PrintTarget;
} // namespace omx::gui

namespace omx::report
{

class TfrReport;

// What becomes of the prepared pages of a report printed while it is
// built: kept, or each let go of once it is handed to the job.
enum class PagesAfterPrinting { Kept, Dropped };

// Builds `report` (Prepare) and prints the pages of `pageList` ("1,3-5";
// empty for all), each `copies` times in a row, as one job on `target`:
// the same job as Prepare followed by PrintPreparedTo, but drawn while the
// build runs. A few pages at most wait to be drawn; when more are built the
// build waits for the drawing. The job draws on a second thread, so
// `target` must not be used elsewhere until this returns, and the job
// reports no progress of its own (the build's progress does).
//
// With `after` Dropped, each page lets go of its records once it is handed
// to the job (or left out by the page list): the report then holds its
// pages' paper but prints and shows them empty, and a long report never
// holds all its records. For a job whose report is not kept.
//
// Returns what Prepare returns. A build that fails or is cancelled aborts
// the job (the pages sent stay sent: a gui::PdfFileTarget then writes no
// file). An error of the job stops the build and is thrown once both
// threads stopped, as is an error that ends the build; a page list entry
// that is not a number throws std::invalid_argument before the build.
bool PrepareAndPrint(TfrReport& report, gui::PrintTarget& target, const std::string& pageList,
    int copies, PagesAfterPrinting after = PagesAfterPrinting::Kept);

} // namespace omx::report
