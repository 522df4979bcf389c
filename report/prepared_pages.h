#pragma once

#include "base/byte_stream.h"
#include "report/model_types.h"
#include "report/prepared_records.h"

#include <array>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

// The prepared pages of a built report: per page its paper, metrics,
// margins, background and the records of the objects printed on it. Pages
// keep their records as bytes, in the compact form of prepared_records.h
// (what repeats from record to record is kept once per report); the
// objects are rebuilt only while a page is drawn, so a long report never
// holds all its pages' objects or decoded pictures at once.

namespace omx::gui
{
class Canvas;
class PrintTarget;
} // namespace omx::gui

namespace omx::imaging
{
class TTQImageView;
} // namespace omx::imaging

namespace omx::report
{

class TfrPage;
class TfrReport;
class TfrView;
struct ViewContext;

// One prepared page.
struct TfrPreparedPage {
    TRect PageRect; // place in the preview's layout; background target when printing
    std::int16_t PaperSize = 0;
    std::int32_t PaperWidth = 0, PaperHeight = 0;
    std::uint8_t Orientation = 0;
    PrinterPageInfo PrnInfo;
    bool Visible = false;
    // The page's stream ("OMX" 3, then one prepared record per object), kept
    // compact; TfrEMFPages::PageStream gives it back as written.
    CompactRecords Records;
    // Bytes of the stream's header: the objects' records follow it.
    std::int64_t HeaderBytes = 0;
    // The page's objects read back whole (RebuildPage), for looking at
    // them; drawing reads them from the stream one at a time.
    std::unique_ptr<TfrPage> Page;
    // Times TfrEMFPages::Draw drew the page (what a preview's paint drew).
    int Draws = 0;
    std::array<int, 4> Margins {};
    // The design page's background, shared by every page built from it.
    std::shared_ptr<const imaging::TTQImageView> Background;
    std::uint8_t BackgroundMode = 0;
    const imaging::TTQImageView* BackgroundSource = nullptr; // the design page's, for sharing

    TfrPreparedPage();
    ~TfrPreparedPage();
};

// The pages of a print job's page list, as ranges (1-based, inclusive).
struct PageRanges {
    bool all = false;
    std::vector<std::pair<int, int>> ranges;
    bool contains(int page) const;
};

// "1, 3-5": blanks ignored; empty means all pages; a range from a higher to
// a lower number holds none. Throws std::invalid_argument for an entry
// that is not a number.
PageRanges ParsePageList(const std::string& text);

// Told, in page order, of each page of a build's final pass once the build
// writes nothing more to it (see TfrEMFPages::SetFinishedPageSink).
class FinishedPageSink
{
public:
    virtual ~FinishedPageSink() = default;
    virtual void PageFinished(int index) = 0;
};

// Reads a page's stream (as PageStream gives it) one object at a time:
// each object is rebuilt, handed to `each` and let go of before the next
// is read, so what a page holds while it is drawn is its stream and one
// object. Throws ReportFileError for a stream that does not read back
// whole (after handing over the objects before the fault).
void ForEachPreparedObject(
    std::span<const std::uint8_t> stream, const std::function<void(TfrView&)>& each);

// Reads a page's stream back into objects, all of them, on a page that
// holds nothing else: for looking at a page's objects (tests, the
// designer), never for drawing it.
std::unique_ptr<TfrPage> ReadPreparedObjects(
    const std::vector<std::uint8_t>& stream, const std::array<int, 4>& margins);

// Draws an object of a page in place of its own Draw when it answers true
// (the preview's sketch of small text).
using PreparedObjectPainter = std::function<bool(TfrView&, gui::Canvas&, ViewContext&)>;

// Draws the page whose stream is `stream` scaled into `rect` (device
// pixels) of `canvas`, as TfrEMFPages::Draw does: the objects are read
// from the stream and drawn one at a time (ForEachPreparedObject).
// `printing` draws the background too.
void DrawPreparedPage(TfrPreparedPage& page, std::span<const std::uint8_t> stream,
    gui::Canvas& canvas, const TRect& rect, bool printing, const PreparedObjectPainter& paint = {});

// One copy of a prepared page in a print job: the job begins with it (when
// `begun` is false) or a new page on its paper does, and its objects are
// drawn from `stream`, the page's stream as written.
void PrintPreparedPage(gui::PrintTarget& target, TfrPreparedPage& page,
    std::span<const std::uint8_t> stream, const std::string& title, bool& begun);

class TfrEMFPages
{
public:
    explicit TfrEMFPages(TfrReport* parent);
    ~TfrEMFPages();
    TfrEMFPages(const TfrEMFPages&) = delete;
    TfrEMFPages& operator=(const TfrEMFPages&) = delete;

    int Count() const { return static_cast<int>(m_pages.size()); }
    TfrPreparedPage& GetPage(int index) { return *m_pages.at(static_cast<std::size_t>(index)); }
    void Clear();
    void Delete(int index);
    // A new page at `index` (appended when past the end) taking paper,
    // metrics and background from `page` and the margins it was built with.
    void Insert(int index, const TfrPage& page, const std::array<int, 4>& margins);
    // Insert at the end, then the report's OnBeginPage(pageNo); outside a
    // counting pass the page watcher is told of the page.
    void Add(const TfrPage& page, const std::array<int, 4>& margins, int pageNo, bool counting);
    // Appends the prepared record of `view` (its PrintToStream in
    // `context`) to page `index`; when that throws, the page keeps none of
    // it. A page prints at most kMaxPageObjects objects and kMaxPageBytes
    // bytes of their records (page_limits.h; the stream's header is not
    // counted): a record past either throws ReportLimitError. An object
    // that writes no record is not counted.
    void AddObject(int index, TfrView& view, ViewContext& context);
    // The stream of page `index` as it was written.
    MemoryStream PageStream(int index);
    // Its bytes, for drawing the page (no copy kept besides).
    std::vector<std::uint8_t> PageBytes(int index);
    // Bytes the pages' records take (pages and the styles they share).
    std::size_t RecordBytes() const;
    // Lets go of the records of page `index`: it keeps its paper and prints
    // empty. For a job that prints each page once and keeps none.
    void DropRecords(int index);
    // Reads the page's records back into objects (Page), for looking at
    // them (tests, the designer); a stream that does not read back whole
    // throws ReportFileError. Drawing never needs it.
    void RebuildPage(int index);
    // From now on, and until it is set again, `sink` is told of each page
    // of a final pass once that pass writes nothing more to it (pages
    // before the one being written; the rest when the build ends, see
    // FinishPagesBefore). Each page is told of once; Clear starts again
    // from the first. Null stops it.
    void SetFinishedPageSink(FinishedPageSink* sink);
    // Tells the sink of the pages before `end` it was not told of yet.
    void FinishPagesBefore(int end);
    // Draws page `index` scaled into `rect` (device pixels) of `canvas`;
    // `printing` draws the background too (the preview draws its own). The
    // objects are drawn from the page's stream one at a time
    // (DrawPreparedPage); a page that is not Visible drops its rebuilt
    // objects instead.
    void Draw(int index, gui::Canvas& canvas, const TRect& rect, bool printing = false,
        const PreparedObjectPainter& paint = {});

    TfrReport* Parent;

private:
    std::vector<std::unique_ptr<TfrPreparedPage>> m_pages;
    PreparedRecords m_records; // the styles every page's records refer to
    FinishedPageSink* m_sink = nullptr;
    int m_finished = 0; // pages the sink was told of
};

} // namespace omx::report
