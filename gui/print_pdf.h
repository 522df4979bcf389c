#pragma once

// Printing into a PDF file. Every page has the size of its paper and no
// unprintable margins; the device resolution is fixed per target.

#include "gui/print_paged.h"

#include "base/byte_stream.h"

#include <memory>
#include <string>

namespace omx::gui
{

class PdfOutput;

// Writes the PDF file `fileName` as it stands (created or truncated). The
// writer's output goes through a file of our own, so that a write that
// fails (a full disk, a file size limit) is seen: EndJob then throws
// FileError.
class PdfPrintTarget : public PagedPrintTarget
{
public:
    explicit PdfPrintTarget(std::string fileName, int dpi = 600);
    ~PdfPrintTarget() override;

    void EndJob() override;
    void AbortJob() override;
    PrintDeviceMetrics metrics(const PrintPaper& paper) const override;
    const std::string& fileName() const { return m_fileName; }

protected:
    std::unique_ptr<QPagedPaintDevice> openDevice(const std::string& title) override;
    void finishDevice(QPagedPaintDevice& device) override;
    int deviceDpi() const override { return m_dpi; }
    // The name the errors give the output.
    virtual std::string outputName() const { return m_fileName; }

private:
    // Closes the output file; answers the writer's error text, if any.
    std::string closeOutput();

protected:
    // Closes the output file at once: what the writer writes after goes
    // nowhere. For a job let go.
    void discardOutput() noexcept;

private:
    std::string m_fileName;
    int m_dpi;
    std::unique_ptr<PdfOutput> m_out;
    std::string m_writeError;
};

// The PDF file a person or a script names: it replaces an earlier file of
// that name only when the print is complete. The jobs print into a
// ReplacementFile beside `target`; commit() renames it into place after the
// last EndJob. A target destroyed without a commit (an error, a cancel)
// leaves the earlier file as it was and no file of its own.
class PdfFileTarget : public PdfPrintTarget
{
public:
    // Throws StreamError when no file can be created beside `target`.
    explicit PdfFileTarget(const std::string& target, int dpi = 600);
    ~PdfFileTarget() override;

    void EndJob() override;
    void AbortJob() override;

    const std::filesystem::path& target() const { return m_file.target(); }
    // Puts the printed file in place of the target. Throws
    // std::runtime_error, writing nothing, when no job ended or one was
    // aborted, and StreamError when the file cannot be renamed.
    void commit();

protected:
    std::string outputName() const override { return m_file.target().string(); }

private:
    PdfFileTarget(ReplacementFile file, int dpi);

    ReplacementFile m_file;
    bool m_ended = false;
    bool m_aborted = false;
    bool m_failed = false; // a job's output could not be written
};

} // namespace omx::gui
