#include "report/print_while_building.h"

#include "base/heap_reserve.h"
#include "base/string_table.h"
#include "gui/print_target.h"
#include "report/engine_failure.h"
#include "report/model.h"
#include "report/prepared_pages.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

using omx::gui::PrintTarget;

namespace omx::report
{

namespace
{

// Pages built and not drawn yet, at most: the build waits while there are
// as many. Each holds its stream until it is drawn.
constexpr std::size_t kMaxWaiting = 8;
// Bytes of the streams of the pages waiting, at most, unless one page
// alone is larger: large pages wait one at a time, so that what printing
// while building holds of them is that of a page or two, not of eight.
constexpr std::int64_t kMaxWaitingBytes = 32 << 20;

// Room for the buffers a print job takes for each page it writes (Qt's PDF
// writer compresses a page through blocks of 10 MB it allocates and frees
// every page): kept in the drawing thread's heap once the second page is
// begun, when the first page was written, they reuse the same memory from
// page to page instead of being given back to the system and faulted in
// again.
constexpr std::size_t kPageBufferRoom = 32u << 20;

// A page the build is done with, on its way to the drawing thread: the
// prepared page and its stream as written, read on the build's thread
// (the records the stream is expanded from are the build's).
struct HandedPage {
    TfrPreparedPage* page = nullptr;
    std::vector<std::uint8_t> stream;
};

// The hand-over between the build (the caller's thread) and the drawing
// thread, which owns the print job from its first page to its end. The
// drawing thread touches no more of the report than the prepared pages
// handed to it: the pages' list and their shared records stay the build's.
class PrintPipeline : public FinishedPageSink
{
public:
    PrintPipeline(TfrReport& report, PrintTarget& target, PageRanges pages, int copies,
        std::string title, PagesAfterPrinting after)
        : m_report(report)
        , m_target(target)
        , m_pages(std::move(pages))
        , m_copies(copies)
        , m_title(std::move(title))
        , m_dropPages(after == PagesAfterPrinting::Dropped)
    {
        // The job's page buffers, once the drawing thread's first heap is
        // filled, would otherwise get a heap of their own every page.
        KeepHeapsForRepeatedBlocks();
        try {
            CheckEngineStep(EngineStep::StartDrawingThread);
            m_thread = std::thread([this] { drawPages(); });
        } catch (const std::system_error&) {
            // No thread to be had is the system's memory running out.
            throw std::bad_alloc();
        }
    }

    // Without a finish (an error that ends the build is on its way): the
    // drawing thread is told to abort the job, which it does with its own
    // catch, and is waited for; nothing is written or thrown here.
    ~PrintPipeline() override
    {
        {
            std::lock_guard lock(m_mutex);
            m_closed = true;
            m_complete = false;
        }
        m_changed.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

    PrintPipeline(const PrintPipeline&) = delete;
    PrintPipeline& operator=(const PrintPipeline&) = delete;

    // On the build's thread.
    void PageFinished(int index) override
    {
        if (!m_pages.contains(index + 1)) {
            if (m_dropPages)
                m_report.EMFPages->DropRecords(index);
            return;
        }
        if (failed()) {
            // The job failed: the build stops at its next check.
            m_report.Terminated = true;
            return;
        }
        HandedPage handed;
        handed.page = &m_report.EMFPages->GetPage(index);
        const std::int64_t bytes = handed.page->Records.streamSize;
        {
            // Room for the page before its stream is expanded; only this
            // thread adds pages, so the room stays.
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this, bytes] {
                return (m_waiting.size() < kMaxWaiting
                           && (m_waiting.empty() || m_waitingBytes + bytes <= kMaxWaitingBytes))
                    || m_error;
            });
            if (m_error) {
                m_report.Terminated = true;
                return;
            }
        }
        // A page that cannot be expanded ends the build with its error.
        CheckEngineStep(EngineStep::HandPageToPrinter);
        handed.stream = m_report.EMFPages->PageBytes(index);
        if (m_dropPages)
            m_report.EMFPages->DropRecords(index);
        std::lock_guard lock(m_mutex);
        if (m_error) {
            m_report.Terminated = true;
            return;
        }
        m_waitingBytes += std::int64_t(handed.stream.size());
        m_waiting.push_back(std::move(handed));
        m_changed.notify_all();
    }

    // Tells the drawing thread that no page follows: it ends the job once
    // the pages handed over are drawn (`complete`) or aborts it at once.
    // Waits for the thread and throws the job's error.
    void finish(bool complete)
    {
        {
            std::lock_guard lock(m_mutex);
            m_closed = true;
            m_complete = complete;
        }
        m_changed.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        if (m_error)
            std::rethrow_exception(std::exchange(m_error, nullptr));
    }

private:
    bool failed()
    {
        std::lock_guard lock(m_mutex);
        return m_error != nullptr;
    }

    // The next page to draw; false once no page is to be drawn.
    bool nextPage(HandedPage& next)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_waiting.empty() || m_closed; });
        if (m_waiting.empty() || (m_closed && !m_complete))
            return false;
        next = std::move(m_waiting.front());
        m_waiting.pop_front();
        m_waitingBytes -= std::int64_t(next.stream.size());
        m_changed.notify_all();
        return true;
    }

    // The drawing thread.
    void drawPages()
    {
        bool begun = false;
        std::optional<HeapReserve> pageBuffers;
        int drawn = 0;
        try {
            HandedPage handed;
            while (nextPage(handed)) {
                for (int copy = 0; copy < m_copies; ++copy) {
                    PrintPreparedPage(m_target, *handed.page, handed.stream, m_title, begun);
                    if (++drawn == 2)
                        pageBuffers.emplace(kPageBufferRoom);
                }
                // The page's stream is let go of before the next is waited for.
                handed = HandedPage();
            }
            bool complete = false;
            {
                std::lock_guard lock(m_mutex);
                complete = m_complete;
                m_waiting.clear();
                m_waitingBytes = 0;
            }
            if (begun && complete)
                m_target.EndJob();
            else if (begun)
                m_target.AbortJob();
        } catch (...) {
            std::exception_ptr error = std::current_exception();
            if (begun) {
                try {
                    m_target.AbortJob();
                } catch (...) {
                    // The job's first error is the one told.
                }
            }
            std::lock_guard lock(m_mutex);
            m_error = std::move(error);
            m_waiting.clear();
            m_waitingBytes = 0;
            m_changed.notify_all();
        }
    }

    TfrReport& m_report;
    PrintTarget& m_target;
    const PageRanges m_pages;
    const int m_copies;
    const std::string m_title;
    const bool m_dropPages;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<HandedPage> m_waiting;
    std::int64_t m_waitingBytes = 0; // of the waiting pages' streams
    bool m_closed = false;
    bool m_complete = false;
    std::exception_ptr m_error; // of the drawing thread
    std::thread m_thread;
};

} // namespace

bool PrepareAndPrint(TfrReport& report, PrintTarget& target, const std::string& pageList,
    int copies, PagesAfterPrinting after)
{
    PageRanges pages = ParsePageList(pageList);
    copies = std::max(copies, 1);
    const std::string title = report.Title.empty() ? LoadStr(6006) : report.Title;
    TfrEMFPages& prepared = *report.EMFPages;
    // A failed job stops the build as a Cancel would, without its mark.
    struct ClearTerminated {
        TfrReport& r;
        ~ClearTerminated() { r.Terminated = false; }
    } clear { report };
    std::optional<PrintPipeline> started;
    try {
        started.emplace(report, target, std::move(pages), copies, title, after);
    } catch (...) {
        // No drawing thread (no memory for it): the print fails as a build
        // out of memory does.
        if (!StopOnEngineFailure(report, std::current_exception()))
            throw;
        return false;
    }
    PrintPipeline& pipeline = *started;
    struct Unhook {
        TfrEMFPages& pages;
        ~Unhook() { pages.SetFinishedPageSink(nullptr); }
    } unhook { prepared };
    prepared.SetFinishedPageSink(&pipeline);
    bool built = report.Prepare();
    // The pages the build was still writing to are done too.
    if (built) {
        try {
            prepared.FinishPagesBefore(prepared.Count());
        } catch (...) {
            if (!StopOnEngineFailure(report, std::current_exception()))
                throw;
            built = false;
        }
    }
    prepared.SetFinishedPageSink(nullptr);
    try {
        pipeline.finish(built);
    } catch (...) {
        // A page the job could not draw whole fails the print as a build
        // that failed does.
        if (!StopOnEngineFailure(report, std::current_exception()))
            throw;
        built = false;
    }
    report.PrintPageList = pageList;
    report.PrintCopies = copies;
    return built;
}

} // namespace omx::report
