/*
 * Prints prepared pages into a hidden temporary file that mkstemp creates in the target's folder.
 * It renames that file over the target only when the print was not cancelled and wrote bytes. The
 * RemoveTemp guard deletes the temporary file on every other exit, thrown errors included.
 */
#include "report/preview/print_pdf_file.h"

#include "gui/print_pdf.h"
#include "report/model.h"

#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace omx::preview
{

void PrintPreparedToPdfFile(
    report::TfrReport& report, const std::string& fileName, const std::string& pageList, int copies)
{
    namespace fs = std::filesystem;
    const fs::path target(fileName);
    fs::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    // For "out.pdf" the pattern is "./.out.pdf.XXXXXX". Keeping it in the target's folder keeps
    // both on one filesystem, so rename can replace the target.
    std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        throw std::system_error(errno, std::generic_category(), "Cannot write " + fileName);
    ::fchmod(fd, 0644);
    ::close(fd);
    const fs::path temp(pattern);
    struct RemoveTemp {
        const fs::path& path;
        bool keep = false;
        ~RemoveTemp()
        {
            std::error_code ignored;
            if (!keep)
                fs::remove(path, ignored);
        }
    } cleanup { temp };
    {
        gui::PdfPrintTarget pdf(temp.string());
        report.PrintPreparedTo(pdf, pageList, copies);
    }
    if (report.Cancelled)
        throw std::runtime_error("Printing was cancelled; " + fileName + " was not written.");
    if (fs::file_size(temp) == 0)
        throw std::runtime_error("No page was printed; " + fileName + " was not written.");
    fs::rename(temp, target);
    cleanup.keep = true;
}

} // namespace omx::preview
