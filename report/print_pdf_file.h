#pragma once

// Printing a prepared report into a PDF file, as the report runner and the
// preview's Print button do when a script or a person names a PDF file.

#include "report/print_while_building.h"

#include <string>

namespace omx::report
{

class TfrReport;

// Prints the pages of `pageList` ("1,3-5"; empty for all), each `copies`
// times, into `fileName` through a gui::PdfFileTarget: the file replaces an
// earlier one of that name only once it is complete, so a failed or
// cancelled print leaves that file as it was and no file of its own. Throws
// std::runtime_error (or the print job's error) when no file was written.
void PrintPreparedToPdfFile(
    TfrReport& report, const std::string& fileName, const std::string& pageList, int copies);

// Builds `report` and prints it into `fileName` as PrintPreparedToPdfFile
// would after Prepare, but each page is drawn while the later ones are
// built (PrepareAndPrint, which says what `after` does). Returns false, and
// writes no file, when the build fails or is cancelled: what Prepare
// returns. Throws as PrintPreparedToPdfFile when the print fails or prints
// no page.
bool PrepareAndPrintToPdfFile(TfrReport& report, const std::string& fileName,
    const std::string& pageList, int copies, PagesAfterPrinting after = PagesAfterPrinting::Kept);

} // namespace omx::report
