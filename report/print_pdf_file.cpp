/*
 * Both functions print through a gui::PdfFileTarget and call commit only after the print
 * succeeded, so a cancel, a false return or an exception leaves commit uncalled.
 */
#include "report/print_pdf_file.h"

#include "gui/print_pdf.h"
#include "report/model.h"

#include <stdexcept>

namespace omx::report
{

void PrintPreparedToPdfFile(
    TfrReport& report, const std::string& fileName, const std::string& pageList, int copies)
{
    gui::PdfFileTarget pdf(fileName);
    report.PrintPreparedTo(pdf, pageList, copies);
    // This check must come before commit, so a cancelled print is never committed.
    if (report.Cancelled)
        throw std::runtime_error("Printing was cancelled; " + fileName + " was not written.");
    pdf.commit();
}

bool PrepareAndPrintToPdfFile(TfrReport& report, const std::string& fileName,
    const std::string& pageList, int copies, PagesAfterPrinting after)
{
    gui::PdfFileTarget pdf(fileName);
    if (!PrepareAndPrint(report, pdf, pageList, copies, after))
        return false;
    pdf.commit();
    return true;
}

} // namespace omx::report
