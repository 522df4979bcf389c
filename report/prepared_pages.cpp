#include "report/prepared_pages.h"

#include "base/rounding.h"
#include "base/string_table.h"
#include "gui/canvas.h"
#include "gui/print_target.h"
#include "imaging/image_draw.h"
#include "imaging/image_view.h"
#include "report/engine_failure.h"
#include "report/model.h"
#include "report/page_builder.h"
#include "report/page_limits.h"
#include "report/preview_window.h"
#include "report/report_file.h"
#include "report/text_utils.h"

#include "report/printer.h"
#include <algorithm>
#include <cassert>
#include <cmath>

#include <functional>
#include <stdexcept>

using namespace omx::gui;
using namespace omx::imaging;

namespace omx::report
{

TfrPreparedPage::TfrPreparedPage() = default;
TfrPreparedPage::~TfrPreparedPage() = default;

TfrEMFPages::TfrEMFPages(TfrReport* parent)
    : Parent(parent)
{
    assert(parent && "prepared pages without a report");
}

TfrEMFPages::~TfrEMFPages() = default;

void TfrEMFPages::Clear()
{
    m_pages.clear();
    m_records.clear();
    m_finished = 0;
}

void TfrEMFPages::Delete(int index)
{
    if (index >= 0 && index < Count())
        m_pages.erase(m_pages.begin() + index);
}

namespace
{

// Pages built from one design page share one copy of its background.
std::shared_ptr<const TTQImageView> sharedBackground(
    const TfrPage& page, std::vector<std::unique_ptr<TfrPreparedPage>>& pages)
{
    if (!page.Background)
        return nullptr;
    for (auto it = pages.rbegin(); it != pages.rend(); ++it) {
        if ((*it)->Background && (*it)->BackgroundSource == page.Background.get())
            return (*it)->Background;
    }
    auto copy = std::make_shared<TTQImageView>();
    copy->Assign(*page.Background);
    return copy;
}

} // namespace

void TfrEMFPages::Insert(int index, const TfrPage& page, const std::array<int, 4>& margins)
{
    auto p = std::make_unique<TfrPreparedPage>();
    m_records.append(p->Records, [](Stream& s) { WriteReportHeader(s); });
    p->HeaderBytes = p->Records.streamSize;
    p->PaperSize = static_cast<std::int16_t>(page.PaperSize);
    p->PaperWidth = page.PaperWidth;
    p->PaperHeight = page.PaperHeight;
    p->Orientation = page.Orientation;
    p->PrnInfo = page.PrnInfo;
    p->Margins = margins;
    p->Background = sharedBackground(page, m_pages);
    p->BackgroundSource = page.Background.get();
    p->BackgroundMode = page.BackgroundMode;
    if (index < 0 || index >= Count()) {
        // Pages are written one after the other: the last one is done.
        if (!m_pages.empty())
            m_pages.back()->Records.bytes.shrink_to_fit();
        m_pages.push_back(std::move(p));
    } else
        m_pages.insert(m_pages.begin() + index, std::move(p));
}

void TfrEMFPages::Add(
    const TfrPage& page, const std::array<int, 4>& margins, int pageNo, bool counting)
{
    Insert(Count(), page, margins);
    // The build writes to page `pageNo` and after it, and never again to
    // a page before the one just begun.
    if (m_sink && !counting)
        FinishPagesBefore(std::min(pageNo, Count() - 1));
    if (Parent && Parent->OnBeginPage)
        Parent->OnBeginPage(pageNo);
    // A preview that shows pages while they are built takes the pages
    // finished so far.
    if (PreparedPageWatcher* watcher = PageWatcher(); watcher && Parent && !counting)
        watcher->PageAdded(*Parent);
}

void TfrEMFPages::SetFinishedPageSink(FinishedPageSink* sink)
{
    m_sink = sink;
    m_finished = std::min(m_finished, Count());
}

void TfrEMFPages::FinishPagesBefore(int end)
{
    end = std::min(end, Count());
    while (m_sink && m_finished < end)
        m_sink->PageFinished(m_finished++);
}

void TfrEMFPages::AddObject(int index, TfrView& view, ViewContext& context)
{
    CheckEngineStep(EngineStep::AddObject);
    TfrPreparedPage& page = GetPage(index);
    CompactRecords& records = page.Records;
    // What the page prints: the records of its objects after the stream's
    // header, each object once. An object that writes no record (a hidden
    // one) is not counted.
    const std::size_t objects = records.recordCount > 0 ? records.recordCount - 1 : 0;
    const std::int64_t start = records.streamSize;
    const std::int64_t header = page.HeaderBytes;
    m_records.append(records, [&](Stream& s) {
        view.PrintToStream(s, context);
        const std::int64_t end = s.size();
        if (end == start)
            return;
        if (objects >= kMaxPageObjects)
            throw ReportLimitError("A page holds more than " + std::to_string(kMaxPageObjects)
                + " objects: page " + std::to_string(index + 1) + " is not printed.");
        if (end - header > kMaxPageBytes)
            throw ReportLimitError("A page holds more than " + std::to_string(kMaxPageBytes >> 20)
                + " MB of objects: page " + std::to_string(index + 1) + " is not printed.");
    });
}

MemoryStream TfrEMFPages::PageStream(int index)
{
    return MemoryStream(m_records.expand(GetPage(index).Records));
}

std::vector<std::uint8_t> TfrEMFPages::PageBytes(int index)
{
    return m_records.expand(GetPage(index).Records);
}

void TfrEMFPages::DropRecords(int index)
{
    GetPage(index).Records = CompactRecords();
}

std::size_t TfrEMFPages::RecordBytes() const
{
    std::size_t bytes = m_records.styleBytes();
    for (const auto& p : m_pages)
        bytes += p->Records.bytes.capacity();
    return bytes;
}

namespace
{

// Reads the objects of a page's stream one after the other, each handed to
// `take` as it is read.
void readPreparedObjects(
    std::span<const std::uint8_t> bytes, const std::function<void(std::unique_ptr<TfrView>)>& take)
{
    CheckEngineStep(EngineStep::ReadPreparedObjects);
    // Read through a view, whose get area lets the readers of the many
    // small fields copy them without a call each.
    ByteViewStream stream(bytes);
    // Our own records: a page that does not read back whole is an error,
    // never a page with part of its objects.
    if (!ReadReportHeader(stream))
        throw ReportFileError("prepared page without its header", 0);
    while (stream.position() < stream.size()) {
        const std::uint8_t type = readU8(stream);
        if (type == gtAddIn)
            ReadShortString(stream);
        auto view = CreateViewByType(type == gtAddIn ? int(gtMemo) : int(type));
        if (!view)
            throw ReportFileError("prepared object of type " + std::to_string(type), -1);
        view->PreparedMode = true;
        view->LoadFromStream(stream);
        view->PreparedMode = false;
        take(std::move(view));
    }
}

} // namespace

void ForEachPreparedObject(
    std::span<const std::uint8_t> stream, const std::function<void(TfrView&)>& each)
{
    readPreparedObjects(stream, [&each](std::unique_ptr<TfrView> view) { each(*view); });
}

std::unique_ptr<TfrPage> ReadPreparedObjects(
    const std::vector<std::uint8_t>& bytes, const std::array<int, 4>& margins)
{
    // The page only holds the objects: its paper and metrics are the
    // prepared page's.
    auto page = std::make_unique<TfrPage>();
    page->Margins = margins;
    readPreparedObjects(bytes,
        [&page](std::unique_ptr<TfrView> view) { page->Objects.push_back(std::move(view)); });
    return page;
}

void TfrEMFPages::RebuildPage(int index)
{
    TfrPreparedPage& p = GetPage(index);
    p.Page.reset();
    CheckEngineStep(EngineStep::RebuildPage);
    p.Page = ReadPreparedObjects(PageBytes(index), p.Margins);
}

void TfrEMFPages::Draw(
    int index, Canvas& canvas, const TRect& rect, bool printing, const PreparedObjectPainter& paint)
{
    TfrPreparedPage& p = GetPage(index);
    if (!p.Visible) {
        p.Page.reset();
        return;
    }
    CheckEngineStep(EngineStep::RebuildPage);
    DrawPreparedPage(p, PageBytes(index), canvas, rect, printing, paint);
    ++p.Draws;
}

void DrawPreparedPage(TfrPreparedPage& p, std::span<const std::uint8_t> stream, Canvas& canvas,
    const TRect& rect, bool printing, const PreparedObjectPainter& paint)
{
    const double kx = p.PrnInfo.Pgw > 0 ? double(rect.width()) / p.PrnInfo.Pgw : 1.0;
    const double ky = p.PrnInfo.Pgh > 0 ? double(rect.height()) / p.PrnInfo.Pgh : 1.0;
    // The printer gets the page's background here; on screen the preview
    // draws it itself.
    if (printing && p.Background && !p.Background->BadImage() && !p.Background->IsEmpty()) {
        TRect target = rect;
        if (p.BackgroundMode == 0 || p.BackgroundMode == 1)
            target = { rect.Left + int(Round(kx * p.Margins[0])),
                rect.Top + int(Round(ky * p.Margins[1])),
                rect.Right - int(Round(kx * p.Margins[2])),
                rect.Bottom - int(Round(ky * p.Margins[3])) };
        p.PageRect = target;
        StretchDraw(*p.Background, canvas.painter(),
            QRect(target.Left, target.Top, target.width(), target.height()), 255, false);
    }
    // Prepared objects are drawn as the build laid them out, one at a
    // time: each is rebuilt from the stream, drawn and let go of.
    ViewContext context;
    context.building = true;
    ForEachPreparedObject(stream, [&](TfrView& view) {
        view.PlaceForDrawing(kx, ky, rect.Left, rect.Top, printing);
        if (!paint || !paint(view, canvas, context))
            view.Draw(canvas, context);
    });
}

// The record of an evaluated object, appended to the page being written.
void TfrView::PrintToStream(Stream& stream, ViewContext& context)
{
    PreparedLines = Lines;
    if (TfrReport* report = context.report)
        report->EnterRect(PreparedLines, *this, context.services);
    if (Visible == 0)
        return;
    writeU8(stream, ObjectType);
    SaveToStream(stream);
}

// ---- printing --------------------------------------------------------------

bool PageRanges::contains(int page) const
{
    if (all)
        return true;
    for (const auto& [from, to] : ranges)
        if (page >= from && page <= to)
            return true;
    return false;
}

namespace
{
int pageNumber(const std::string& text)
{
    std::size_t used = 0;
    int value = 0;
    try {
        value = std::stoi(text, &used);
    } catch (const std::exception&) {
        RethrowEngineFailure();
        used = 0;
    }
    if (text.empty() || used != text.size())
        throw std::invalid_argument("'" + text + "' is not a valid integer value");
    return value;
}
} // namespace

PageRanges ParsePageList(const std::string& text)
{
    PageRanges result;
    std::string s;
    for (char c : text)
        if (c != ' ')
            s += c;
    if (s.empty()) {
        result.all = true;
        return result;
    }
    s += ',';
    std::string number;
    bool inRange = false;
    int rangeStart = 0;
    for (char c : s) {
        if (c == '-') {
            rangeStart = pageNumber(number);
            inRange = true;
            number.clear();
        } else if (c == ',') {
            const int n = pageNumber(number);
            result.ranges.push_back({ inRange ? rangeStart : n, n });
            inRange = false;
            number.clear();
        } else {
            number += c;
        }
    }
    return result;
}

namespace
{

PrintPaper paperOf(const TfrPreparedPage& p)
{
    PrintPaper paper;
    paper.paperSize = p.PaperSize;
    paper.orientation = p.Orientation;
    // Pages keep the paper as it lies; the print target wants it upright.
    paper.paperWidth = p.Orientation == poLandscape ? p.PaperHeight : p.PaperWidth;
    paper.paperHeight = p.Orientation == poLandscape ? p.PaperWidth : p.PaperHeight;
    return paper;
}

} // namespace

void PrintPreparedPage(PrintTarget& target, TfrPreparedPage& page,
    std::span<const std::uint8_t> stream, const std::string& title, bool& begun)
{
    const PrintPaper paper = paperOf(page);
    // A change of paper continues the same job on the new paper, so the
    // pages already printed stay in it.
    if (!begun) {
        target.BeginJob(title, paper);
        begun = true;
    } else {
        target.NewPage(paper);
    }
    const PrintDeviceMetrics m = target.currentMetrics();
    page.PrnInfo = PageInfoOf(m);
    DrawPreparedPage(page, stream, target.canvas(),
        { -m.offsetX, -m.offsetY, m.physicalWidth - m.offsetX, m.physicalHeight - m.offsetY },
        true);
}

void TfrReport::PrintPreparedTo(PrintTarget& target, const std::string& pageList, int copies)
{
    Terminated = Cancelled = false;
    PrintPageList = pageList;
    PrintCopies = copies;
    struct ClearTerminated {
        TfrReport& r;
        ~ClearTerminated() { r.Terminated = false; }
    } clear { *this };
    ReportProgressWindow* window = (!OnProgress && ShowProgress) ? ReportProgress() : nullptr;
    if (!window) {
        PrintPages(target, pageList, copies);
        return;
    }
    window->SetPrompt(ReportUiLabels()[17]);
    DoReportProgress(*this, 1, nullptr);
    const int result = window->ShowProgressForm(*this, [&] {
        PrintPages(target, pageList, copies);
        window->Close(ReportProgressWindow::mrOk);
    });
    if (result == ReportProgressWindow::mrCancel)
        Cancelled = true;
}

void TfrReport::PrintPages(PrintTarget& target, const std::string& pageList, int copies)
{
    const PageRanges pages = ParsePageList(pageList);
    if (copies < 1)
        copies = 1;
    if (EMFPages->Count() == 0)
        return;
    const std::string title = Title.empty() ? LoadStr(6006) : Title;
    bool begun = false;
    try {
        for (int i = 0; i < EMFPages->Count(); ++i) {
            if (!pages.contains(i + 1))
                continue;
            // The page's stream as written; its objects are rebuilt one at
            // a time as they are drawn.
            CheckEngineStep(EngineStep::RebuildPage);
            const std::vector<std::uint8_t> stream = EMFPages->PageBytes(i);
            for (int copy = 0; copy < copies; ++copy) {
                PrintPreparedPage(target, EMFPages->GetPage(i), stream, title, begun);
                DoReportProgress(*this, i + 1, nullptr);
                if (Terminated) {
                    target.AbortJob();
                    return;
                }
            }
        }
        // The end of the job (the file's tail) fails as a page does.
        if (begun)
            target.EndJob();
    } catch (...) {
        // A page that cannot be printed whole ends the job, with the error
        // a build gives for a failure of the engine.
        const std::exception_ptr error = std::current_exception();
        if (begun) {
            try {
                target.AbortJob();
            } catch (...) {
                // The page's error is the one told.
            }
        }
        if (IsEngineFailure(error))
            throw ReportLimitError(EngineFailureText(error));
        throw;
    }
}

void TfrReport::PrintPrepared(const std::string& pageList, int copies)
{
    std::unique_ptr<PrintTarget> target = ReportPrinter().CreatePrintTarget();
    if (!target)
        throw std::runtime_error("The selected printer cannot print; print to a file instead.");
    PrintPreparedTo(*target, pageList, copies);
}

namespace
{

// Every design page applies its paper again; a custom paper in landscape
// is given as the upright sheet (the printer turns it), as when a report
// file is read.
void reapplyPapers(TfrPages& pages)
{
    for (int i = 0; i < pages.Count(); ++i) {
        TfrPage& page = pages[i];
        const bool turned = page.PaperSize == PaperCustom && page.Orientation == poLandscape;
        page.ChangePaper(page.PaperSize, turned ? page.PaperHeight : page.PaperWidth,
            turned ? page.PaperWidth : page.PaperHeight, page.Orientation);
    }
}

} // namespace

void TfrReport::SelectPrinter()
{
    const std::string name = PaperPrinterName();
    if (!name.empty())
        PaperPrinter().SelectPrinterByName(name);
}

bool TfrReport::ChangePrinter(int oldIndex, int newIndex)
{
    TfrPrinter& printer = ReportPrinter();
    const std::string oldName = PrinterName;
    try {
        if (newIndex < 0 || newIndex >= int(printer.Printers.size()))
            throw std::out_of_range("no printer of that index");
        printer.SetPrinterIndex(newIndex);
        // No current paper: every page applies its own again, on the new
        // printer.
        printer.PaperSize = -1;
        PrinterName = printer.CurrentPrinterName();
        reapplyPapers(*Pages);
        return true;
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        ShowReportError(IsEngineFailure(error) ? EngineFailureText(error) : LoadStr(6007));
        PrinterName = oldName;
        try {
            printer.SetPrinterIndex(oldIndex);
            reapplyPapers(*Pages);
        } catch (...) {
            // The old printer stays selected as far as it could be.
        }
        return false;
    }
}

} // namespace omx::report
