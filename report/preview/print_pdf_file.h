#pragma once

// Printing a prepared report into a PDF file, as the report runner and the
// preview's Print button do when a script names a PDF file.

#include <string>

namespace omx::report
{
class TfrReport;
} // namespace omx::report

namespace omx::preview
{

// Prints the pages of `pageList` ("1,3-5"; empty for all), each `copies`
// times, into `fileName`. The PDF is written under a temporary name in the
// same folder and renamed into place once complete, so a failed or
// cancelled print never leaves a half-written file or destroys an older
// one. Throws std::runtime_error (or the print job's error) when no file
// was written.
void PrintPreparedToPdfFile(report::TfrReport& report, const std::string& fileName,
    const std::string& pageList, int copies);

} // namespace omx::preview
