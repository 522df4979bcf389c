#include "gui/print_pdf.h"

#include <QIODevice>
#include <QPdfWriter>

#include <fcntl.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace omx::gui
{

// The PDF writer's output: a file written with the system's own calls, so
// that a failed write is seen with the system's reason (a full disk, a file
// size limit), which the writer itself does not report.
class PdfOutput : public QIODevice
{
public:
    explicit PdfOutput(int fd)
        : m_fd(fd)
    {
    }
    ~PdfOutput() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool isSequential() const override { return true; }
    // The first error met; empty while every byte was written.
    const std::string& failure() const { return m_failure; }
    // Closes the file without a word more: what the writer still writes
    // goes nowhere (a job let go).
    void discard() noexcept
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        if (m_failure.empty())
            m_failure = "discarded";
    }
    // Closes the file; the error of the close counts as a write's.
    void finish()
    {
        if (m_fd >= 0 && ::close(m_fd) != 0 && m_failure.empty())
            m_failure = std::strerror(errno);
        m_fd = -1;
        if (isOpen())
            QIODevice::close();
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        if (!m_failure.empty() || m_fd < 0)
            return -1;
        qint64 done = 0;
        while (done < size) {
            const ssize_t n = ::write(m_fd, data + done, static_cast<std::size_t>(size - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                m_failure = std::strerror(n == 0 ? EIO : errno);
                return -1;
            }
            done += n;
        }
        return done;
    }

private:
    int m_fd;
    std::string m_failure;
};

PdfPrintTarget::PdfPrintTarget(std::string fileName, int dpi)
    : m_fileName(std::move(fileName))
    , m_dpi(dpi > 0 ? dpi : 600)
{
}

PdfPrintTarget::~PdfPrintTarget()
{
    // A job still running was not ended: it is let go, writing nothing
    // more (a destructor cannot report a failed write). The writer lets go
    // of the output before the output goes.
    if (m_out)
        m_out->discard();
    dropJob();
    m_out.reset();
}

void PdfPrintTarget::EndJob()
{
    m_writeError.clear();
    PagedPrintTarget::EndJob();
    if (!m_writeError.empty())
        throw FileError("cannot write file", outputName(), std::exchange(m_writeError, {}));
}

void PdfPrintTarget::AbortJob()
{
    // The pages printed so far stay in the file.
    PagedPrintTarget::AbortJob();
    closeOutput();
}

void PdfPrintTarget::finishDevice(QPagedPaintDevice&)
{
    m_writeError = closeOutput();
}

void PdfPrintTarget::discardOutput() noexcept
{
    if (m_out)
        m_out->discard();
}

std::string PdfPrintTarget::closeOutput()
{
    if (!m_out)
        return {};
    m_out->finish();
    return m_out->failure();
}

PdfFileTarget::PdfFileTarget(const std::string& target, int dpi)
    : PdfFileTarget(ReplacementFile(target), dpi)
{
}

// The printer writes the temporary file by name; the file object is moved
// in once the printer knows that name.
PdfFileTarget::PdfFileTarget(ReplacementFile file, int dpi)
    : PdfPrintTarget(file.path().string(), dpi)
    , m_file(std::move(file))
{
}

PdfFileTarget::~PdfFileTarget()
{
    // The writer lets go of the temporary file, writing nothing more,
    // before the file is removed (unless committed).
    discardOutput();
    dropJob();
}

void PdfFileTarget::EndJob()
{
    const bool wasPrinting = printing();
    try {
        PdfPrintTarget::EndJob();
    } catch (...) {
        m_failed = true;
        throw;
    }
    m_ended = m_ended || wasPrinting;
}

void PdfFileTarget::AbortJob()
{
    m_aborted = m_aborted || printing();
    PdfPrintTarget::AbortJob();
}

void PdfFileTarget::commit()
{
    assert(!printing() && "a PDF file committed while its job runs");
    const std::string name = target().string();
    if (m_failed)
        throw std::runtime_error(
            "The PDF file could not be written; " + name + " was left as it was.");
    if (m_aborted)
        throw std::runtime_error("Printing was cancelled; " + name + " was not written.");
    if (!m_ended || printing())
        throw std::runtime_error("No page was printed; " + name + " was not written.");
    m_file.commit();
}

PrintDeviceMetrics PdfPrintTarget::metrics(const PrintPaper& paper) const
{
    return plainMetrics(paper, m_dpi);
}

std::unique_ptr<QPagedPaintDevice> PdfPrintTarget::openDevice(const std::string& title)
{
    // A file of our own, so that its write errors are seen (the writer
    // does not report them).
    const int fd
        = ::open(m_fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0)
        throw FileError("cannot write file", outputName(), std::strerror(errno));
    auto out = std::make_unique<PdfOutput>(fd);
    out->open(QIODevice::WriteOnly);
    auto writer = std::make_unique<QPdfWriter>(out.get());
    m_out = std::move(out);
    writer->setResolution(m_dpi);
    writer->setTitle(QString::fromStdString(title));
    writer->setCreator(QStringLiteral("Ombrexa"));
    return writer;
}

} // namespace omx::gui
