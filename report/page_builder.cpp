// Page building: each pass of Prepare (see prepare_passes.cpp)
// turns the design pages into run-time bands and prints them while the data
// sources are walked, with headers, footers, groups, columns, page breaks
// and sub-reports.

#include "report/page_builder.h"

#include "base/date_time.h"
#include "base/string_table.h"
#include "base/text.h"
#include "db/dataset.h"
#include "db/field.h"
#include "report/data_source.h"
#include "report/engine_failure.h"
#include "report/page_limits.h"
#include "report/prepared_pages.h"
#include "report/report_file.h"
#include "report/text_utils.h"
#include "report/view_draw.h"

#include <QCoreApplication>
#include <cassert>

#include <algorithm>
#include <array>
#include <chrono>

namespace omx::report
{

namespace
{

// Only the three data levels count as data bands here, so btCrossData is left out of the fit,
// stretch and accumulation handling keyed on this test, though BindDataset counts it for the
// missing-table check.
bool isDataBand(int type)
{
    return type == btMasterData || type == btDetailData || type == btSubDetailData;
}

// Fixed bands keep their design Top: PrintBand skips the fit check for them, and DrawObjects
// neither moves them to CurY nor advances CurY after them.
bool isFixedBand(int type)
{
    return type == btPageFooter || type == btOverlay || type == btNone;
}

// Bands whose printing does not end a fresh page or column (see
// PageBuilder::m_fresh).
bool isPageFurniture(int type)
{
    // Page furniture is what NewPage and NewColumn print themselves, together with the free
    // objects of btNone; printing these leaves m_fresh as it is.
    return type == btPageHeader || type == btPageFooter || type == btOverlay
        || type == btColumnHeader || type == btColumnFooter || type == btNone;
}

// The three tables are indexed by data level minus one (master, detail, sub-detail); ArrangeBands,
// Build and DataLoop walk them in step.
constexpr int dataTypes[3] = { btMasterData, btDetailData, btSubDetailData };
constexpr int headerTypes[3] = { btMasterHeader, btDetailHeader, btSubDetailHeader };
constexpr int footerTypes[3] = { btMasterFooter, btDetailFooter, btSubDetailFooter };
// Footers fed by an accumulation step, in this order.
constexpr int accumulatingTypes[6] = { btPageFooter, btMasterFooter, btDetailFooter,
    btSubDetailFooter, btGroupFooter, btReportSummary };

// Bounds an object's coordinates and sizes copied from the design to plus or minus kMaxUnits
// before any arithmetic is done on them.
int clampUnits(int value)
{
    return std::clamp(value, -kMaxUnits, kMaxUnits);
}

// A frame width set in code may be negative or not a number: none then.
float clampFrameWidth(float width)
{
    return width >= 0 ? std::min(width, float(kMaxUnits)) : 0.0f;
}

// Flattens a band chain from its head along Next into a vector; a null head gives an empty vector.
std::vector<TfrBand*> chainOf(TfrBand* head)
{
    std::vector<TfrBand*> bands;
    for (TfrBand* b = head; b; b = b->Next)
        bands.push_back(b);
    return bands;
}

} // namespace

// ---- expression host -------------------------------------------------------

ReportBuildHost::ReportBuildHost(TfrReport& report, ReportBuild& build)
    : m_report(report)
    , m_build(build)
{
}

ExpressionBand* ReportBuildHost::currentBand()
{
    return m_build.CurrentBand;
}

ExpressionBand* ReportBuildHost::currentDataBand()
{
    return m_build.CurrentDataBand;
}

db::Dataset* ReportBuildHost::currentBandDataSet()
{
    // The dataset comes from the first band of the level that DataBandTypeFor maps the current
    // data band to, not from the band itself, so headers, footers and chained bands share the
    // level's source; it is null without a band, a page or such a level.
    TfrBand* band = m_build.CurrentDataBand;
    if (!band || !band->Page)
        return nullptr;
    const int type = DataBandTypeFor(band->BandType);
    if (type < 0)
        return nullptr;
    TfrBand* first = band->Page->Band(type);
    return first ? DataSetOfSource(first->Dataset) : nullptr;
}

TfrDataset* ReportBuildHost::dataSourceForTable(const std::string& tableName)
{
    // The host's OnCreateDataset callback decides; with no callback, or when it leaves `source`
    // unset, null comes back.
    TfrDataset* source = nullptr;
    if (m_report.OnCreateDataset)
        m_report.OnCreateDataset(tableName, source);
    return source;
}

Variant ReportBuildHost::valueText()
{
    return Variant(m_build.View.valueText);
}

int ReportBuildHost::pageNo()
{
    return m_build.PageNo;
}

int ReportBuildHost::recordNo()
{
    RunPage* page = m_build.CurrentPage;
    return page ? page->RecNo : 0;
}

int ReportBuildHost::totalPages()
{
    return m_build.TotalPages;
}

bool ReportBuildHost::getValue(const std::string& name, Variant& value)
{
    // True only means that a handler exists and was called; whether it set `value` is up to the
    // handler.
    if (!m_report.OnGetValue)
        return false;
    m_report.OnGetValue(name, value);
    return true;
}

bool ReportBuildHost::userFunction(const std::string& name, const Variant& p1, const Variant& p2,
    const Variant& p3, std::string& val)
{
    // As with getValue, true tells only that the handler ran, not that it filled `val`.
    if (!m_report.OnUserFunction)
        return false;
    m_report.OnUserFunction(name, p1, p2, p3, val);
    return true;
}

// ---- one pass --------------------------------------------------------------

PageBuilder::PageBuilder(TfrReport& report, ReportBuild& build)
    : m_report(report)
    , m_evaluator(*build.Evaluator)
    , m_build(build)
{
}

void PageBuilder::run()
{
    // One pass binds the evaluator, prepares run-time bands for every design page and then builds
    // each page that is not a sub-report target, once per record of the report's dataset for a
    // multiple report and once otherwise.
    auto& e = m_build;
    e.NotifyList.clear();
    m_report.Prepared = true;
    m_report.Values->SetSorted(true);
    m_evaluator.Bind();
    m_report.ProcessingError = false;
    e.OpenColumnCount = 0;

    // For a multiple report the whole set of pages repeats for each record of the report's
    // dataset, which is opened here and closed by Cleanup.
    const bool multiple = m_report.Dataset && m_report.ReportType == TfrReportType::rtMultiple;
    // Cleanup runs on every exit, exceptions included: it frees the bands of the main pages and of
    // the extra sub-report runs (closing their data sources), closes the report's dataset for a
    // multiple report and undoes the SetSorted(true) above.
    struct Cleanup {
        PageBuilder& b;
        bool multiple;
        ~Cleanup()
        {
            for (auto& page : b.m_pages)
                b.DoneBands(*page);
            for (auto& [index, runs] : b.m_moreRuns)
                for (auto& run : runs)
                    b.DoneBands(*run);
            if (multiple)
                b.m_report.Dataset->CloseSource();
            b.m_report.Values->SetSorted(false);
        }
    } cleanup { *this, multiple };

    if (multiple) {
        m_report.Dataset->OpenSource();
        m_report.Dataset->First();
    }
    MakePages();
    // Every page is arranged before any page is built, because a sub-report object on one page
    // builds another page while it prints, and that page's bands must be ready by then.
    for (auto& page : m_pages) {
        InitBands(*page);
        ArrangeBands(*page);
        page->BandsReady = true;
        page->RecNo = 1;
    }
    // Value datasets are bound before the object fields, since BindObjectFields reads
    // m_valueSources.
    BindValueDatasets();
    for (auto& page : m_pages)
        BindObjectFields(*page);

    const int count = int(m_pages.size());
    // The outer loop runs once unless the report is multiple, and then once per record of the
    // report's dataset until Eof or termination.
    do {
        DoProgress(e.PageNo + 1);
        for (int i = 0; i < count; ++i) {
            RunPage& page = *m_pages[i];
            // A page printed by a sub-report object is built only from inside its master's band.
            if (page.IsSubReportTarget)
                continue;
            page.BuildingAsSubReport = false;
            // A manual-build handler replaces the band walk for this page entirely.
            if (m_report.OnManualBuild)
                m_report.OnManualBuild(m_report.Pages->GetPage(i));
            else
                Build(page);
            e.ContinuePending = false;
            // When the next page continues on this one, PageNo is stepped back so that Build's
            // increment at its end leaves it on the same prepared page, and ContinuePending tells
            // the next Build to resume at SavedCurY.
            if (i + 1 < count && m_pages[i + 1]->Design.ContinueOnPrevious) {
                --e.PageNo;
                e.ContinuePending = true;
            } else {
                // Otherwise the next page starts after every page prepared so far.
                e.PageNo = e.Pages->Count();
                DoProgress(e.PageNo);
            }
            if (m_report.Terminated)
                break;
        }
        DoProgress(e.PageNo);
        if (multiple)
            m_report.Dataset->Next();
    } while (!m_report.Terminated && multiple && !m_report.Dataset->Eof());
}

void PageBuilder::MakePages()
{
    const TfrPages& pages = *m_report.Pages;
    // There is one run page per design page, in design order, so indices in m_pages match both
    // Pages->GetPage and the SubPage numbers of sub-report objects.
    m_pages.clear();
    for (int i = 0; i < pages.Count(); ++i)
        m_pages.push_back(std::make_unique<RunPage>(pages.GetPage(i)));
    // Pages printed by sub-report objects are known before any page is
    // arranged, so every page knows whether it is one.
    for (int i = 0; i < pages.Count(); ++i)
        for (const auto& view : pages.GetPage(i).Objects)
            if (auto* sub = dynamic_cast<TfrSubReportView*>(view.get()))
                if (sub->SubPage >= 0 && sub->SubPage < pages.Count())
                    m_pages[sub->SubPage]->IsSubReportTarget = true;
}

// ---- bands -----------------------------------------------------------------

void PageBuilder::InitBands(RunPage& page)
{
    // Every band type gets a head band even when the design has none, so page.Band(type) is never
    // null afterwards; ArrangeBands fills in these heads and chains further bands of the same type
    // behind them.
    for (int type = 0; type < BandTypeCount; ++type) {
        page.Bands[type] = std::make_unique<TfrBand>();
        page.Bands[type]->Page = &page;
        page.Bands[type]->BandType = static_cast<std::uint8_t>(type);
    }
}

void PageBuilder::DoneBands(RunPage& page)
{
    // The data source of every band in each chain is closed before the chain is freed; resetting
    // the head frees the rest of the chain through NextOwned. Bands go before the run objects
    // their Objects lists point into.
    for (auto& head : page.Bands) {
        for (TfrBand* b = head.get(); b; b = b->Next)
            if (b->Dataset)
                b->Dataset->CloseSource();
        head.reset();
    }
    page.RunObjects.clear();
    page.DeferredList.clear();
    page.DeferredPos = 0;
    page.PendingSubReportBand = nullptr;
    page.BandsReady = false;
}

void PageBuilder::BindDataset(TfrBand& band, const std::string& text)
{
    // FormatText means two things: for a group header it is the group condition expression, and
    // for any other band a text without ';' is a dataset name that is passed to OnCreateDataset.
    if (band.BandType == btGroupHeader) {
        band.GroupCondition = text;
        return;
    }
    const bool named
        = text.find(';') == std::string::npos && !text.empty() && m_report.OnCreateDataset;
    if (named)
        m_report.OnCreateDataset(text, band.Dataset);
    // The master data band of a simple report that has no dataset of its own falls back to the
    // report's dataset.
    if (band.BandType == btMasterData && !band.Dataset
        && m_report.ReportType == TfrReportType::rtSimple)
        band.Dataset = m_report.Dataset;
    // A data band over a table the host's database has not (no such table,
    // or one that failed to open, which the host told as the build's error)
    // stops the build: its pages would silently lack the band.
    const bool dataBand = band.BandType == btMasterData || band.BandType == btDetailData
        || band.BandType == btSubDetailData || band.BandType == btCrossData;
    // Only the first error is recorded: when ProcessingError is already set, the earlier message
    // stays.
    if (named && dataBand && !band.Dataset && m_report.DataBandsNeedTables
        && !m_report.ProcessingError) {
        m_report.ProcessingError = true;
        m_report.ProcessingErrorText = replaceAll(LoadStr(110), "%s", text) + " "
            + BandTypeName(band.BandType) + " names no table of the database.";
        m_report.Terminated = true;
    }
}

namespace
{

bool within(const TfrView& v, const TfrBand& b)
{
    // An object belongs to a band when its Top lies between band.Top and band.Top + DesignHeight,
    // both ends included, so an object on the shared edge of two bands goes to whichever band
    // claims it first.
    return v.Top >= b.Top && v.Top <= b.Top + b.DesignHeight;
}

void attach(TfrView& v, TfrBand& b, bool setParent)
{
    // The object's Top becomes relative to the band. An object already placed in a cross band
    // keeps that cross band as Parent but is also listed in this band.
    v.Top -= b.Top;
    v.Unplaced = false;
    if (setParent)
        v.Parent = &b;
    b.Objects.push_back(&v);
}

} // namespace

void PageBuilder::ArrangeBands(RunPage& page)
{
    // 1. run-time copies
    std::vector<TfrBandView*> bandViews;
    for (const auto& design : page.Design.Objects) {
        // A design object whose type CreateViewByType cannot make is left out of the run.
        auto copy = CreateViewByType(design->ObjectType);
        if (!copy)
            continue;
        copy->Assign(*design);
        // The copy's values are clamped after Assign, so values read from a file or set in code
        // are bounded before any sum is taken of them.
        copy->Left = clampUnits(copy->Left);
        copy->Top = clampUnits(copy->Top);
        copy->Width = clampUnits(copy->Width);
        copy->Height = clampUnits(copy->Height);
        copy->FrameWidth = clampFrameWidth(copy->FrameWidth);
        if (auto* memo = dynamic_cast<TfrMemoView*>(copy.get()))
            memo->Font.size = std::clamp(memo->Font.size, 0, kMaxFontSize);
        copy->PreparedMode = true;
        if (auto* picture = dynamic_cast<TfrPictureView*>(copy.get()))
            picture->FitPictureToFrame();
        copy->Parent = nullptr;
        // Only printable objects need placing; band views are turned into band records in steps 2
        // and 3.
        copy->Unplaced = design->ObjectType != gtBand;
        if (copy->Flags & flWantNotify)
            m_build.NotifyList.push_back(copy.get());
        if (auto* bv = dynamic_cast<TfrBandView*>(copy.get()))
            bandViews.push_back(bv);
        page.RunObjects.push_back(std::move(copy));
    }
    // Band views are left out, so only printable objects are placed into bands.
    auto objects = [&page]() {
        std::vector<TfrView*> v;
        for (auto& o : page.RunObjects)
            if (o->ObjectType != gtBand)
                v.push_back(o.get());
        return v;
    }();

    // 2. cross bands: arranged so their objects never print
    for (TfrBandView* bv : bandViews) {
        const int type = bv->GetBandType();
        // Cross bands place objects by horizontal extent: an object is theirs when both its left
        // and right edges fall within Left to Left + Width.
        if (type < btCrossHeader || type > btCrossFooter)
            continue;
        TfrBand& b = *page.Bands[type];
        b.BandLines = bv->Lines;
        b.BandExtraLines = bv->ExtraLines;
        b.Left = bv->Left;
        b.Width = bv->Width;
        BindDataset(b, bv->FormatText);
        b.View = bv;
        b.Flags = static_cast<std::int16_t>(bv->Flags);
        b.Visible = bv->Visible != 0;
        for (TfrView* v : objects)
            if (v->Unplaced && !v->Parent && v->Left >= b.Left
                && v->Left + v->Width <= b.Left + b.Width) {
                v->Parent = &b;
                v->Left -= b.Left;
                b.Objects.push_back(v);
            }
    }

    // 3. bands of types 0 to 17 collect the objects inside them
    for (int type = 0; type <= btGroupFooter; ++type) {
        std::vector<std::unique_ptr<TfrBand>> chain;
        // The head made by InitBands serves the first band view of this type; each further band
        // view gets a new band.
        chain.push_back(std::move(page.Bands[type]));
        bool headUsed = false;
        for (TfrBandView* bv : bandViews) {
            if (bv->GetBandType() != type)
                continue;
            if (headUsed) {
                chain.push_back(std::make_unique<TfrBand>());
                chain.back()->Page = &page;
                chain.back()->BandType = static_cast<std::uint8_t>(type);
            }
            headUsed = true;
            TfrBand& b = *chain.back();
            b.BandLines = bv->Lines;
            b.BandExtraLines = bv->ExtraLines;
            b.Top = bv->Top;
            b.DesignHeight = bv->Height;
            b.View = bv;
            bv->Parent = &b;
            b.Flags = static_cast<std::int16_t>(bv->Flags);
            b.Visible = bv->Visible != 0;
            BindDataset(b, bv->FormatText);
            b.Stretch = bv->Flags & flBandStretched;
            b.PrintChildIfNotVisible = true;
            // Pages that sub-report objects print never break pages or split bands themselves;
            // page breaks for them happen on their master.
            b.PageBreak = (bv->Flags & flBandPageBreak) && !page.IsSubReportTarget;
            b.Split = (bv->Flags & flBandSplit) && !page.IsSubReportTarget;
            // Three sweeps run in order: free objects other than sub-reports, then objects of
            // cross bands (keeping that Parent), then sub-report objects, so sub-reports come last
            // in the band's list, where PrintObjects hands them to RunSubReports.
            for (TfrView* v : objects)
                if (!v->Parent && v->ObjectType != gtSubReport && v->Unplaced && within(*v, b))
                    attach(*v, b, true);
            for (TfrView* v : objects)
                if (v->Parent && v->Parent->BandType >= btCrossHeader
                    && v->Parent->BandType <= btCrossFooter && v->Unplaced && within(*v, b))
                    attach(*v, b, false);
            for (TfrView* v : objects)
                if (!v->Parent && v->ObjectType == gtSubReport && within(*v, b))
                    attach(*v, b, true);
        }
        // 4. chain ordered by Top
        std::stable_sort(chain.begin(), chain.end(),
            [](const auto& a, const auto& b) { return a->Top < b->Top; });
        // The chain is linked from the back: each band owns its successor through NextOwned,
        // page.Bands[type] owns the head, and Prev and Next are plain pointers.
        for (std::size_t i = chain.size(); i-- > 1;) {
            chain[i]->Prev = chain[i - 1].get();
            chain[i - 1]->Next = chain[i].get();
            chain[i - 1]->NextOwned = std::move(chain[i]);
        }
        page.Bands[type] = std::move(chain[0]);
        TfrBand* last = page.Bands[type].get();
        while (last->Next)
            last = last->Next;
        // Last is kept on the head only.
        page.Bands[type]->Last = last;
        page.Bands[type]->Prev = nullptr;
    }

    // 5. objects outside every band
    TfrBand& none = *page.Bands[btNone];
    // Objects outside every band go to the btNone band, with sub-reports after all the others for
    // the same reason as in step 3.
    for (int pass = 0; pass < 2; ++pass)
        for (TfrView* v : objects)
            if (v->Unplaced && !v->Parent && (v->ObjectType == gtSubReport) == (pass == 1)) {
                v->Unplaced = false;
                v->Parent = &none;
                none.Objects.push_back(v);
            }

    // 6. headers and footers of the data levels
    for (int level = 0; level < 3; ++level) {
        const auto data = chainOf(page.Band(dataTypes[level]));
        // A header attaches to the first data band of its level that lies wholly below it, unless
        // that band has one already. For example, with headers at Top 0 and 50 above a data band
        // at 100, the header at 0 is taken and the one at 50 stays unused.
        for (TfrBand* q : chainOf(page.Band(headerTypes[level]))) {
            if (!q->View)
                continue;
            for (TfrBand* p : data)
                if (p->View && p->Top > q->Top + q->DesignHeight) {
                    if (!p->HeaderBand)
                        p->HeaderBand = q;
                    break;
                }
        }
        // A footer goes to the data band just before the first one that reaches below the footer's
        // Top, or to the last data band when none does. For example, with data bands at 0–40 and
        // 100–140 and a footer at 50, the first band takes it, and a footer above every data band
        // takes none.
        for (TfrBand* q : chainOf(page.Band(footerTypes[level]))) {
            if (!q->View)
                continue;
            TfrBand* taken = nullptr;
            bool found = false;
            for (std::size_t i = 0; i < data.size(); ++i)
                if (data[i]->View && data[i]->Top + data[i]->DesignHeight > q->Top) {
                    taken = i > 0 ? data[i - 1] : nullptr;
                    found = true;
                    break;
                }
            if (!found && !data.empty() && data.back()->View)
                taken = data.back();
            if (taken && !taken->FooterBand)
                taken->FooterBand = q;
        }
    }

    // 7. group headers and footers, from the inside out
    auto headers = chainOf(page.Band(btGroupHeader));
    auto footers = chainOf(page.Band(btGroupFooter));
    std::erase_if(headers, [](TfrBand* b) { return !b->View; });
    std::erase_if(footers, [](TfrBand* b) { return !b->View; });
    for (std::size_t i = 0; i < headers.size() && i < footers.size(); ++i)
        headers[headers.size() - 1 - i]->FooterBand = footers[i];

    // 8. columns
    if (page.ColumnCount <= 0)
        page.ColumnCount = 1;
    // The printable width is shared out by integer division: with margins at 50 and 750 and 3
    // columns, each column is 233 wide.
    page.ColumnWidth = (page.RightMargin() - page.LeftMargin()) / page.ColumnCount;
}

void PageBuilder::BindValueDatasets()
{
    TfrValues& values = *m_report.Values;
    m_valueSources.clear();
    for (int i = 0; i < values.Count(); ++i) {
        const TfrValue& v = values.Items(i);
        // Only values of Kind 1 get a source; one with an empty DataSet, or one the host does not
        // resolve, is mapped to null, so the map holds an entry for every Kind 1 value.
        if (v.Kind != 1)
            continue;
        TfrDataset* source = nullptr;
        if (m_report.OnCreateDataset && !v.DataSet.empty())
            m_report.OnCreateDataset(v.DataSet, source);
        m_valueSources[&v] = source;
    }
}

void PageBuilder::BindObjectFields(RunPage& page)
{
    // An object whose first line names a field is bound for printing: a name that is not a report
    // variable is looked up as a field (through its band's dataset or a table the host supplies),
    // and a Kind 1 variable takes its bound source and its Field.
    m_build.CurrentPage = &page;
    ReportBuildHost& host = static_cast<ReportBuildHost&>(m_evaluator.host());
    for (auto& view : page.RunObjects) {
        view->DataField.clear();
        view->DataSet = nullptr;
        if (view->Lines.empty())
            continue;
        const std::string name = BoundFieldName(view->Lines.front());
        if (name.empty())
            continue;
        TfrValue* value = m_report.Values->FindVariable(name);
        if (!value) {
            // currentBandDataSet reads CurrentDataBand, so that is set to the object's band before
            // the lookup.
            m_build.CurrentDataBand = view->Parent;
            db::Dataset* dataset = nullptr;
            db::Field* field = nullptr;
            if (FindDatasetField(
                    name, host.currentBandDataSet(),
                    [&host](const std::string& t) { return host.dataSourceForTable(t); }, dataset,
                    field)) {
                view->DataSet = dataset;
                view->DataField = field->name();
            }
        } else if (TfrDataset* source = value->Kind == 1 ? m_valueSources[value] : nullptr) {
            view->DataSet = DataSetOfSource(source);
            view->DataField = value->Field;
        }
    }
}

// ---- a design page ---------------------------------------------------------

void PageBuilder::Build(RunPage& page)
{
    // A top-level page opens or continues a prepared page and prints the overlay, free objects,
    // title and headers, then runs the data loop, then prints the column footer, the summary and,
    // when flagged, the last page footers; a sub-report run only records its data loop as deferred
    // actions.
    auto& e = m_build;
    e.CurrentPage = &page;
    if (!page.BuildingAsSubReport) {
        // A continuing page whose predecessor ended exactly at its bottom limit has no room left:
        // the continuation is dropped and a new prepared page begins.
        if (e.ContinuePending && e.SavedCurY == e.SavedBottomY) {
            e.ContinuePending = false;
            e.LastFooterPrinted = false;
            e.PageNo = e.Pages->Count();
        }
        // A continuation keeps the previous page's bottom limit only when that page printed its
        // last-page footer.
        page.CurBottomY
            = (e.ContinuePending && e.LastFooterPrinted) ? e.SavedBottomY : page.BottomMargin();
        page.CurColumn = 0;
        page.XAdjust = page.LeftMargin();
        if (e.ContinuePending) {
            page.CurY = e.SavedCurY;
            m_fresh = false;
        } else {
            e.Pages->Add(page.Design, page.Margins, e.PageNo, e.View.counting);
            page.CurY = page.TopMargin();
            PrintBand(page.Band(btOverlay));
            PrintBand(page.Band(btNone));
        }
        // The page is fresh until the title or a band below it prints: a
        // band that does not fit below the title starts a new page.
        if (!e.ContinuePending)
            m_fresh = true;
        const int before = e.Pages->Count();
        PrintBand(page.Band(btReportTitle));
        // A title that started a new page has already had the page and column headers printed by
        // NewPage, so they are printed here only when the page count did not change.
        if (e.Pages->Count() == before) {
            TfrBand* header = page.Band(btPageHeader);
            // On the first page the page header prints only when it is flagged for the first page.
            if (header->HasObjects() && (header->Flags & flBandOnFirstPage))
                PrintBand(header);
            PrintBand(page.Band(btColumnHeader));
            ++e.OpenColumnCount;
        }
    }
    // depth is the deepest data level that has objects: with master and detail bands but no
    // sub-detail band it is 2, and DataLoop recurses that far.
    int depth = 0;
    for (int level = 0; level < 3; ++level)
        if (page.Band(dataTypes[level])->HasObjects())
            depth = level + 1;
    const bool groups = page.Band(btGroupHeader)->HasObjects();
    DataLoop(page, 1, depth, groups);
    // A sub-report run ends after its data loop: footers and the summary belong to top-level pages
    // only.
    if (page.BuildingAsSubReport)
        return;
    if (e.OpenColumnCount > 0) {
        PrintBand(page.Band(btColumnFooter));
        --e.OpenColumnCount;
    }
    PrintBand(page.Band(btReportSummary));
    e.SavedCurY = page.CurY;
    e.SavedBottomY = page.CurBottomY;
    // A page that ended in a column past the first gives its bottom margin as its end, not the
    // column's CurY.
    if (page.CurColumn > 0)
        e.SavedCurY = page.BottomMargin();
    page.CurColumn = 0;
    page.XAdjust = page.LeftMargin();
    const int pageNo = e.PageNo;
    TfrBand* footer = page.Band(btPageFooter);
    // Only a footer flagged for the last page, and that has objects, is printed here for the pages
    // still open.
    e.LastFooterPrinted = (footer->Flags & flBandOnLastPage) && footer->HasObjects();
    if (e.LastFooterPrinted)
        FinishPages(page);
    // pageNo is read before FinishPages moves PageNo to the page count.
    e.PageNo = pageNo + 1;
}

void PageBuilder::ProcessMessages()
{
    if (!m_window || !QCoreApplication::instance())
        return;
    // Often enough for the Cancel button, rarely enough not to slow a
    // build of many small records down.
    const auto now = std::chrono::steady_clock::now();
    // Calls that come within 30 ms of the last event processing return at once; m_lastMessages
    // holds the time of that processing.
    if (now - m_lastMessages < std::chrono::milliseconds(30))
        return;
    m_lastMessages = now;
    QCoreApplication::processEvents();
}

void PageBuilder::DataLoop(RunPage& page, int level, int depth, bool groups)
{
    auto& e = m_build;
    const auto groupHeaders = chainOf(page.Band(btGroupHeader));
    // Walks the records of each data band of this level in chain order, queueing headers and data
    // bands in m_pending so that a band prints together with its children once the innermost level
    // is reached.
    for (TfrBand* p = page.Band(dataTypes[level - 1]); p; p = p->Next) {
        TfrDataset* source = p->Dataset;
        // A band without a data source ends this level's walk, later bands of the chain included.
        if (!source)
            break;
        source->First();
        // On a sub-report run the positioning is recorded so that PlayDeferred repeats it while
        // printing; the band's counter is set then.
        if (page.BuildingAsSubReport)
            page.DeferredList.push_back({ p, TfrDeferredAction::daFirst });
        else
            p->Counter = 1;
        for (TfrBand* g : groupHeaders)
            g->Counter = 0;
        // An empty source prints nothing for this band, neither header nor footer.
        if (source->Eof())
            continue;
        // Group headers open at the start of the outermost level only.
        if (level == 1 && groups)
            for (TfrBand* g : groupHeaders)
                PrintOrDefer(page, g);
        // The header is queued rather than printed, so it prints only together with the bands of
        // the first record.
        if (p->HeaderBand)
            m_pending.push_back(p->HeaderBand);
        // The footer's totals are cleared before its records are added.
        if (p->FooterBand)
            ResetAfterPrint(*p->FooterBand);

        while (!source->Eof() && !m_report.Terminated) {
            ProcessMessages();
            // The data band is queued after any header; PrintPending prints the queue in order and
            // empties it.
            m_pending.push_back(p);
            if (level < depth) {
                DataLoop(page, level + 1, depth, groups);
                // A deeper level whose source was empty printed nothing and left this level's
                // bands queued, so they are printed here.
                if (!m_pending.empty())
                    PrintPending(page);
            } else {
                PrintPending(page);
            }
            source->Next();
            // Groups are checked after moving on, so a change is seen between the last record of
            // one group and the first of the next.
            if (level == 1 && groups)
                CheckGroups(page, *p, groupHeaders);
            if (page.BuildingAsSubReport) {
                page.DeferredList.push_back({ p, TfrDeferredAction::daNext });
            } else {
                CountRecord(page, *p);
                // The band's page-break flag breaks between records, never after the last one.
                if (!source->Eof() && p->PageBreak)
                    NewPage(page);
            }
        }
        // A queue that is still filled here means no record printed (the build was terminated
        // first): the last queued band is dropped and no footer prints.
        if (!m_pending.empty())
            m_pending.pop_back();
        else
            PrintOrDefer(page, p->FooterBand);
        (void)e;
    }
}

void PageBuilder::CountRecord(RunPage& page, TfrBand& band)
{
    // RecNo stops at the dataset's record count, and without a dataset the count is 0, so RecNo
    // stays put; both of the band's counters always advance.
    db::Dataset* dataset = DataSetOfSource(band.Dataset);
    const int count = dataset ? dataset->recordCount() : 0;
    if (page.RecNo < count)
        ++page.RecNo;
    ++band.Counter;
    ++band.Counter2;
}

std::string PageBuilder::GroupValue(TfrBand& header)
{
    // The header is both current band and current data band while its condition is evaluated;
    // CheckGroups compares the text of the result.
    m_build.CurrentBand = &header;
    m_build.CurrentDataBand = &header;
    Variant value;
    m_evaluator.parser().CalcExpression(header.GroupCondition, "", value);
    return std::move(value).toString();
}

void PageBuilder::CheckGroups(RunPage& page, TfrBand& p, const std::vector<TfrBand*>& headers)
{
    // Finds the outermost group whose value changed, or takes the first at the end of the data. It
    // closes the data footer, then the inner group footers from the innermost outwards, then that
    // group's footer; unless at the end, it reopens that group and every inner one and repeats the
    // data header.
    const bool eof = p.Dataset->Eof();
    for (std::size_t i = 0; i < headers.size(); ++i) {
        TfrBand* c = headers[i];
        // LastGroupValue is set when a group header prints, in ResetAfterPrint, so this compares
        // against the value at the start of the group.
        if (!eof && ansiSameText(GroupValue(*c), c->LastGroupValue))
            continue;
        PrintOrDefer(page, p.FooterBand);
        for (std::size_t k = headers.size(); k-- > i + 1;) {
            // Inner group headers restart their counters.
            headers[k]->Counter = 0;
            PrintOrDefer(page, headers[k]->FooterBand);
        }
        PrintOrDefer(page, c->FooterBand);
        if (!eof) {
            if (c->PageBreak)
                NewPage(page);
            for (std::size_t k = i; k < headers.size(); ++k)
                PrintOrDefer(page, headers[k]);
            PrintOrDefer(page, p.HeaderBand);
            // The data band's counter restarts at 0, and the CountRecord call that follows brings
            // it to 1 for the group's first record.
            p.Counter = 0;
        }
        break;
    }
}

void PageBuilder::PrintPending(RunPage& page)
{
    // The queue is moved out before printing, because printing can build a sub-report page, whose
    // own DataLoop queues bands in m_pending again.
    auto pending = std::move(m_pending);
    m_pending.clear();
    for (TfrBand* band : pending)
        if (band->HasObjects())
            PrintOrDefer(page, band);
}

void PageBuilder::PrintOrDefer(RunPage& page, TfrBand* band)
{
    // Null bands are ignored, so missing headers and footers can be passed as they are; on a
    // sub-report run the print is recorded for PlayDeferred.
    if (!band)
        return;
    if (page.BuildingAsSubReport)
        page.DeferredList.push_back({ band, TfrDeferredAction::daPrint });
    else
        PrintBand(band);
}

// ---- printing a band -------------------------------------------------------

bool PageBuilder::PrintBand(TfrBand* bandPtr)
{
    // Returns true when the band did not print whole or in place: on a sub-report run it did not
    // fit and nothing printed, or on a normal page a new column or page began first, or a
    // sub-report in it is unfinished.
    if (!bandPtr)
        return false;
    TfrBand& band = *bandPtr;
    assert(band.Page && "a band without a page");
    RunPage& page = *band.Page;
    auto& e = m_build;
    // Current view, band and page are set for the OnBeginBand handler and for the expressions
    // evaluated while printing.
    e.CurrentView = band.View;
    e.CurrentDataBand = e.CurrentBand = &band;
    e.CurrentPage = &page;
    band.ActualHeight = -1;
    band.NewPageRequest = band.NewColumnRequest = false;
    if (m_report.OnBeginBand)
        m_report.OnBeginBand(band);
    // A page request from the handler forces the last column, so NewColumn begins a new page.
    if (band.NewPageRequest) {
        page.CurColumn = page.ColumnCount - 1;
        NewColumn(page, &band);
    } else if (band.NewColumnRequest) {
        NewColumn(page, &band);
    }
    bool result = false;
    if (band.Visible) {
        // Where the column header starts is where every later column starts, since NewColumn
        // resets CurY to ColumnTop.
        if (band.BandType == btColumnHeader)
            page.ColumnTop = page.CurY;
        // A page footer is placed at the current bottom limit.
        if (band.BandType == btPageFooter)
            band.Top = page.CurBottomY;
        // The first band of a sub-report that does not fit a page on which
        // nothing else could move on prints where it is.
        bool printAnyway = false;
        if (band.HasObjects()) {
            if (!isFixedBand(band.BandType)) {
                const int height = CalcHeight(band);
                // For example, with CurY 900, a height of 150 and CurBottomY 1000, 1000 is less
                // than 1050, so the band does not fit.
                if (page.CurBottomY < height + page.CurY && !band.Split) {
                    if (m_fitAnyway && page.IsSubReportTarget) {
                        m_fitAnyway = false;
                        printAnyway = true;
                    } else {
                        result = true;
                        // On a sub-report run nothing prints; the deferred entry is played again
                        // after the master's page break.
                        if (page.IsSubReportTarget)
                            return true;
                        // Starts a new column or page before drawing, unless the page is fresh, a
                        // break is already running or printing anyway is in force.
                        CheckOverflow(page, band, 0, 10000, false);
                    }
                }
            }
            // The flag is raised for the drawing of this band only, so nested fit checks let it
            // print where it is, and the earlier value is restored afterwards.
            const bool printingAnyway = m_printAnyway;
            m_printAnyway = printingAnyway || printAnyway;
            band.Complete = true;
            // A data band with a dataset, followed by chained bands without one, prints them all
            // as one block, whose height CalcHeight added up.
            if (isDataBand(band.BandType) && band.Dataset && band.Next && !band.Next->Dataset) {
                for (TfrBand* b = &band; b; b = b->Next)
                    DrawObjects(*b);
            } else {
                DrawObjects(band);
                // A page break after a band that every new page prints
                // itself would start pages without end: page furniture
                // never breaks the page.
                if (!isDataBand(band.BandType) && band.BandType != btGroupHeader && band.PageBreak
                    && !isPageFurniture(band.BandType))
                    NewPage(page);
            }
            m_printAnyway = printingAnyway;
            // A sub-report object whose pages did not finish clears Complete.
            if (!band.Complete)
                result = true;
        }
    } else if (isDataBand(band.BandType)) {
        // An invisible data band still feeds the accumulating footers.
        Accumulate(page, band);
    }
    // Totals reset after printing unless a repeated print asked to keep them; a page footer resets
    // only when it prints for the last prepared page so far.
    if (!band.KeepValues && (band.BandType != btPageFooter || e.Pages->Count() == e.PageNo + 1))
        ResetAfterPrint(band);
    if (m_report.OnEndBand)
        m_report.OnEndBand(band);
    return result;
}

int PageBuilder::StretchHeight(TfrBand& band)
{
    // The height is the largest bottom among the band's own stretchable objects, clamped to
    // 0..kMaxUnits and never below DesignHeight. For example, DesignHeight 100 and a memo at Top
    // 20 with content 150 give 170; each object's Height is saved in BuildHeight on the way.
    int height = band.DesignHeight;
    for (TfrView* v : band.Objects) {
        v->BuildHeight = v->Height;
        if (auto* s = dynamic_cast<TfrStretcheable*>(v); s && v->Parent == &band)
            height = std::max(height,
                int(std::clamp<std::int64_t>(
                    std::int64_t(v->Top) + s->ContentHeight(m_build.View), 0, kMaxUnits)));
    }
    return height;
}

int PageBuilder::CalcHeight(TfrBand& band)
{
    // A data band with a dataset followed by bands without one is measured as a whole block, each
    // band's ActualHeight set on the way.
    if (isDataBand(band.BandType) && band.Next && !band.Next->Dataset) {
        int sum = 0;
        for (TfrBand* b = &band; b; b = b->Next) {
            b->ActualHeight = b->Stretch ? StretchHeight(*b) : b->DesignHeight;
            sum += b->ActualHeight;
        }
        return sum;
    }
    band.ActualHeight = band.DesignHeight;
    if (band.Stretch)
        band.ActualHeight = StretchHeight(band);
    return band.ActualHeight;
}

void PageBuilder::DrawObjects(TfrBand& band)
{
    if (!band.HasObjects())
        return;
    assert(band.Page && "a band without a page");
    RunPage& page = *band.Page;
    // Top is restored on leaving, because bands keep their design Top between prints.
    const int savedTop = band.Top;
    // Fixed bands (page footer, overlay, objects outside bands) stay where
    // they are in both paths below.
    const bool fixed = isFixedBand(band.BandType);
    if (!fixed)
        band.Top = page.CurY;
    if (band.Stretch) {
        const int h = band.ActualHeight;
        // Stretched objects, stretched lines among them, reach down to the band's bottom: with a
        // band height of 170, an object at Top 20 becomes 150 high.
        if (h > band.DesignHeight)
            for (TfrView* v : band.Objects)
                if ((v->Flags & flStretched) && (v->IsStretcheable() || v->ObjectType == gtLine))
                    v->Height = h - v->Top;
        band.PrintedHeight = h;
        // The check may begin a new column or page, which moves CurY, so Top is read again after
        // it.
        if (!band.Split)
            CheckOverflow(page, band, band.Top, h, false);
        if (!fixed)
            band.Top = page.CurY;
        bool subReports = false;
        if (band.Split)
            SplitPrint(band);
        else
            subReports = PrintObjects(band);
        // Heights changed above are restored from BuildHeight.
        for (TfrView* v : band.Objects)
            if (v->Parent == &band && v->BuildHeight > 0)
                v->Height = v->BuildHeight;
        // When a sub-report printed, ContinueSubReports has already set CurY to the lowest bottom
        // the sub-reports reached.
        if (!band.Split && !subReports && !fixed)
            page.CurY += h;
    } else {
        if (!fixed) {
            if (!band.Split)
                CheckOverflow(page, band, band.Top, band.DesignHeight, false);
            band.Top = page.CurY;
        }
        if (band.Split) {
            band.PrintedHeight = band.ActualHeight;
            SplitPrint(band);
        } else {
            const bool subReports = PrintObjects(band);
            if (!fixed && !subReports)
                page.CurY += band.DesignHeight;
        }
    }
    band.Top = savedTop;
    if (!isPageFurniture(band.BandType))
        m_fresh = false;
    // The data band feeds the footers only after its own objects have printed.
    if (isDataBand(band.BandType))
        Accumulate(page, band);
}

bool PageBuilder::PrintObjects(TfrBand& band)
{
    // Returns true on reaching a sub-report object: RunSubReports takes that object and every one
    // after it, which ArrangeBands made the band's last objects.
    for (std::size_t i = 0; i < band.Objects.size(); ++i) {
        if (m_report.Terminated)
            break;
        TfrView* v = band.Objects[i];
        if (v->ObjectType == gtSubReport) {
            RunSubReports(band, i);
            return true;
        }
        PrintObject(band, *v);
    }
    return false;
}

void PageBuilder::PrintObject(TfrBand& band, TfrView& view)
{
    auto& e = m_build;
    assert(band.Page && "a band without a page");
    RunPage& page = *band.Page;
    e.CurrentPage = &page;
    e.CurrentDataBand = e.CurrentBand = &band;
    // Objects that are listed in a band without being its child, such as cross-band objects, are
    // skipped, and nothing is added while only counting.
    if (view.Parent != &band || e.View.counting)
        return;
    e.CurrentView = &view;
    const int left = view.Left, top = view.Top;
    // The object is moved into page coordinates just for AddObject: for example, with LeftMargin
    // 50, XAdjust 283 in the second column and Left 10, Left becomes 243, and Top gains the band's
    // Top.
    view.Left = page.XAdjust + view.Left - page.LeftMargin();
    view.Top += band.Top;
    try {
        e.Pages->AddObject(e.PageNo, view, e.View);
    } catch (const ReportFileError& error) {
        // A value the prepared record cannot hold (a line over 65,535
        // bytes): the object's processing error, saying why.
        view.Left = left;
        view.Top = top;
        ReportProcessingError(error.what());
        return;
    } catch (const std::exception&) {
        view.Left = left;
        view.Top = top;
        // Out of memory or a limit: the build ends with that error.
        RethrowEngineFailure();
        ReportProcessingError();
        return;
    }
    view.Left = left;
    view.Top = top;
    // Objects that want notifications hear about a memo only when it prints whole or is measured,
    // not for each split slice.
    if (auto* memo = dynamic_cast<TfrMemoView*>(&view); memo
        && (memo->SplitState == TfrStretcheable::ssNormal
            || memo->SplitState == TfrStretcheable::ssMeasuring))
        for (TfrView* n : e.NotifyList)
            n->Notify(view);
}

bool PageBuilder::CheckOverflow(RunPage& page, TfrBand& band, int y, int height, bool dontBreak)
{
    // Returns true when the band overflows and a break is due; a column footer never overflows.
    if (band.BandType == btColumnFooter)
        return false;
    // Room for the column footer is kept: with CurBottomY 1000, y 800, height 150 and a column
    // footer of 60, 1000 is less than 1010, so the band overflows.
    if (page.CurBottomY >= y + height + page.Band(btColumnFooter)->DesignHeight)
        return false;
    if (dontBreak)
        return true;
    // A band that does not fit a page or column just begun, or that belongs
    // to the page furniture being printed for a new page, would never fit:
    // it prints where it is instead of starting pages without end.
    if (m_fresh || m_breakDepth > 0 || m_printAnyway)
        return false;
    NewColumn(page, &band);
    return true;
}

void PageBuilder::NewColumn(RunPage& page, TfrBand* band)
{
    auto& e = m_build;
    // m_breakDepth stays raised while the footer, the header and the repeated headers print, so
    // none of them starts another break.
    ++m_breakDepth;
    if (page.CurColumn < page.ColumnCount - 1) {
        PrintBand(page.Band(btColumnFooter));
        --e.OpenColumnCount;
        ++page.CurColumn;
        page.XAdjust += page.ColumnWidth + page.ColumnGap;
        page.CurY = page.ColumnTop;
        PrintBand(page.Band(btColumnHeader));
        ++e.OpenColumnCount;
    } else {
        NewPage(page);
    }
    // Repeated group headers print for the groups before the band that forced the break in the
    // chain; KeepValues keeps their footers' totals and last group values from being reset.
    for (TfrBand* g = page.Band(btGroupHeader); g && g != band; g = g->Next) {
        if (!g->View)
            continue;
        g->KeepValues = true;
        if (g->Flags & flBandRepeatHeader)
            PrintBand(g);
        g->KeepValues = false;
    }
    // The data header repeats when it is flagged for repeating.
    if (band && isDataBand(band->BandType) && band->HeaderBand
        && (band->HeaderBand->Flags & flBandRepeatHeader))
        PrintBand(band->HeaderBand);
    --m_breakDepth;
    // Freshness is set last, after the repeated group headers, whose drawing would otherwise have
    // cleared it.
    m_fresh = true;
}

bool PageBuilder::NewPage(RunPage& page)
{
    auto& e = m_build;
    ++m_breakDepth;
    // Progress reports the page about to begin.
    DoProgress(e.PageNo + 1);
    if (e.OpenColumnCount > 0) {
        PrintBand(page.Band(btColumnFooter));
        --e.OpenColumnCount;
    }
    // Footers of the pages that end print before the new prepared page is added.
    FinishPages(page);
    page.CurBottomY = page.BottomMargin();
    e.Pages->Add(page.Design, page.Margins, e.PageNo, e.View.counting);
    e.ContinuePending = false;
    PrintBand(page.Band(btOverlay));
    page.CurY = page.TopMargin();
    PrintBand(page.Band(btPageHeader));
    // The result tells whether the column header failed to print whole.
    const bool result = PrintBand(page.Band(btColumnHeader));
    ++e.OpenColumnCount;
    --m_breakDepth;
    m_fresh = true;
    return result;
}

void PageBuilder::FinishPages(RunPage& page)
{
    auto& e = m_build;
    // Prints the page footer on each prepared page from PageNo to the last, raising OnEndPage for
    // each; when PageNo is 0 and the footer is not flagged for the first page, none of them gets
    // one. PageNo ends at the page count.
    page.CurColumn = 0;
    page.XAdjust = page.LeftMargin();
    TfrBand* footer = page.Band(btPageFooter);
    if (e.PageNo > 0 || (footer->Flags & flBandOnFirstPage)) {
        for (; e.PageNo < e.Pages->Count(); ++e.PageNo) {
            // A continued page whose first part already printed its last-page footer gets no
            // second one.
            if (e.ContinuePending && e.LastFooterPrinted)
                continue;
            if (m_report.OnEndPage)
                m_report.OnEndPage(e.PageNo);
            PrintBand(footer);
        }
    }
    e.PageNo = e.Pages->Count();
}

void PageBuilder::SplitPrint(TfrBand& band)
{
    assert(band.Page && "a band without a page");
    RunPage& page = *band.Page;
    struct Part {
        TfrView* view;
        bool pending = true;
    };
    std::vector<Part> parts;
    for (TfrView* v : band.Objects) {
        // SavedRect holds Left, Top, Width and Height in its Left, Top, Right and Bottom fields;
        // all of them are restored at the end.
        v->SavedRect = { v->Left, v->Top, v->Width, v->Height };
        parts.push_back({ v });
    }
    // dontBreak makes this a plain question: when the band fits, it prints whole.
    if (!CheckOverflow(page, band, band.Top, band.PrintedHeight, true)) {
        PrintObjects(band);
    } else {
        for (Part& p : parts)
            if (auto* s = dynamic_cast<TfrStretcheable*>(p.view)) {
                s->SplitOffset = 0;
                if (auto* m = dynamic_cast<TfrMemoView*>(p.view)) {
                    // Memos measure their content once, and stretched or auto-sized ones take that
                    // height so the slices cover all of it.
                    const int content = std::min(m->ContentHeight(m_build.View), kMaxUnits);
                    if (m->Flags & (flStretched | flAutoSize))
                        m->Height = content;
                    m->PreparedLines = m_build.View.wrapLines;
                }
            }
        int printedBottom = 0;
        const int footerHeight = page.Band(btColumnFooter)->DesignHeight;
        bool stalled = false;
        for (;;) {
            // The room on this page below the band's top keeps the column footer's height plus
            // two: CurBottomY 1000, footer 60 and Top 700 leave 238.
            const int available = page.CurBottomY - footerHeight - band.Top - 2;
            printedBottom = 0;
            bool printedAny = false;
            // A part that cannot hold anything on a page just begun would
            // never print: the rest prints whole here.
            const bool force = stalled || available <= 0;
            for (Part& p : parts) {
                if (!p.pending)
                    continue;
                TfrView& v = *p.view;
                auto* s = dynamic_cast<TfrStretcheable*>(&v);
                const int y = v.Top, h = v.Height;
                if (force && y >= 0) {
                    PrintSplitPart(band, v, y, h, TfrStretcheable::ssNormal);
                    p.pending = false;
                    printedAny = true;
                } else if (y >= 0 && y < available && y + h < available) {
                    PrintSplitPart(band, v, y, h, TfrStretcheable::ssNormal);
                    printedBottom = std::max(printedBottom, y + h);
                    p.pending = false;
                    printedAny = true;
                } else if (y >= 0 && y < available) {
                    if (s) {
                        // For example, an object at 200 with room 238 prints a slice 39 high.
                        const int partHeight = available - y + 1;
                        if (s->LineHeight() < partHeight) {
                            PrintSplitPart(band, v, y, partHeight, TfrStretcheable::ssPart);
                            printedAny = true;
                        }
                        s->SplitOffset += partHeight;
                        printedBottom = std::max(printedBottom, y + partHeight);
                    } else {
                        v.Top = available;
                    }
                } else if (y < 0 && y + h >= 0 && s) {
                    if (y + h >= available) {
                        PrintSplitPart(band, v, 0, available, TfrStretcheable::ssPart);
                        s->SplitOffset += available;
                        printedBottom = std::max(printedBottom, available);
                        printedAny = true;
                    } else {
                        const int rest = y + h;
                        // A remainder of half a line or less is not printed.
                        if (rest > s->LineHeight() / 2) {
                            int partHeight = rest;
                            // Stretched or auto-sized objects print the height of all their
                            // remaining lines plus the insets.
                            if (v.Flags & (flStretched | flAutoSize))
                                partHeight = s->AllLinesHeight() + 2 * v.InsetY + 1;
                            PrintSplitPart(band, v, 0, partHeight, TfrStretcheable::ssPart);
                            s->SplitOffset += partHeight - 1;
                            printedBottom = std::max(printedBottom, partHeight);
                            printedAny = true;
                        }
                        // Objects below this one and within its horizontal span move by the
                        // difference between its printed height and its design height, so they
                        // keep following it.
                        const int shift = s->SplitOffset - v.SavedRect.Bottom;
                        for (Part& o : parts)
                            if (o.view != &v
                                && o.view->SavedRect.Top >= v.SavedRect.Top + v.SavedRect.Bottom
                                && o.view->Left >= v.Left && o.view->Left <= v.Left + v.Width)
                                o.view->Top += shift;
                        p.pending = false;
                    }
                }
            }
            // Every object moves up by the room used, so positions become relative to the band's
            // top on the next page: an object at 300 with room 238 is at 62 in the next round.
            for (Part& p : parts)
                p.view->Top -= available;
            const bool anyPending
                = std::any_of(parts.begin(), parts.end(), [](const Part& p) { return p.pending; });
            // A forced round printed everything it could, so the loop ends.
            if (!anyPending || m_report.Terminated || force)
                break;
            // A round on a fresh page that printed nothing makes the next round a forced one.
            stalled = !printedAny && m_fresh;
            // The part just printed ends the page's freshness: the next part
            // goes to a page of its own.
            if (printedAny)
                m_fresh = false;
            // Moves on to the next column or page, whose CurY becomes the band's new top.
            CheckOverflow(page, band, band.Top, 10000, false);
            band.Top = page.CurY;
        }
        // CurY advances only by the bottom reached on the last page.
        band.PrintedHeight = printedBottom;
    }
    for (Part& p : parts) {
        p.view->Top = p.view->SavedRect.Top;
        p.view->Height = p.view->SavedRect.Bottom;
        if (auto* s = dynamic_cast<TfrStretcheable*>(p.view)) {
            s->SplitState = TfrStretcheable::ssNormal;
            s->SplitOffset = 0;
        }
    }
    page.CurY += band.PrintedHeight;
}

void PageBuilder::PrintSplitPart(TfrBand& band, TfrView& view, int top, int height, int state)
{
    // The object takes the slice's top and height for a single PrintObject call; SplitState stays
    // ssPart until SplitPrint resets it after the whole band.
    const int savedTop = view.Top, savedHeight = view.Height;
    view.Top = top;
    view.Height = height;
    if (auto* s = dynamic_cast<TfrStretcheable*>(&view); s && state == TfrStretcheable::ssPart)
        s->SplitState = TfrStretcheable::ssPart;
    PrintObject(band, view);
    view.Top = savedTop;
    view.Height = savedHeight;
}

void PageBuilder::ResetAfterPrint(TfrBand& band)
{
    // A group header clears the totals of the footers of itself and of every later header in its
    // chain and records their current group values; any other band clears only its own totals.
    if (band.BandType != btGroupHeader) {
        band.Values.clear();
        band.ValueRounds = 0;
        return;
    }
    for (TfrBand* g = &band; g; g = g->Next) {
        if (g->FooterBand) {
            g->FooterBand->Values.clear();
            g->FooterBand->ValueRounds = 0;
        }
        if (g->View)
            g->LastGroupValue = GroupValue(*g);
    }
}

void PageBuilder::Accumulate(RunPage& page, TfrBand& dataBand)
{
    auto& e = m_build;
    // Each accumulating footer that has objects takes one step: its memos are expanded with the
    // footer hidden (restored afterwards, even when an exception is thrown), and ValueRounds
    // counts the steps.
    for (int type : accumulatingTypes) {
        for (TfrBand* footer = page.Band(type); footer; footer = footer->Next) {
            if (!footer->HasObjects())
                continue;
            BeginAccumulationStep(footer->Values);
            e.CurrentBand = footer;
            e.CurrentDataBand = &dataBand;
            const bool visible = footer->Visible;
            footer->Visible = false;
            try {
                for (TfrView* v : footer->Objects) {
                    auto* memo = dynamic_cast<TfrMemoView*>(v);
                    // A memo whose text was kept from an earlier step under the same page numbers
                    // is reused without expanding.
                    if (!memo || ReusePageNumberText(*memo))
                        continue;
                    memo->ExpandVariables(m_build.View);
                    KeepPageNumberText(*memo);
                }
            } catch (...) {
                footer->Visible = visible;
                throw;
            }
            footer->Visible = visible;
            ++footer->ValueRounds;
        }
    }
    // CurrentDataBand is left on the data band, while CurrentBand stays on the last footer that
    // was stepped.
    e.CurrentDataBand = &dataBand;
}

namespace
{

// These are the two names whose expansion can be kept per memo and given again.
constexpr std::string_view kPageNumberNames[] = { "PAGE#", "TOTALPAGES" };

// True when every bracket block of `lines` is the page number or the page
// count alone, without a format: their expansion reads nothing else and
// calls nothing (unless a field of that name shadows them).
bool namesPageNumbersOnly(const StringList& lines)
{
    for (const std::string& line : lines) {
        // Lines without '[' have no blocks and need no parsing.
        if (line.find('[') == std::string::npos)
            continue;
        for (const auto& piece : ParseBracketTemplate(line).pieces) {
            // A block naming anything else makes the text unfit for reuse.
            if (piece.block
                && std::none_of(std::begin(kPageNumberNames), std::end(kPageNumberNames),
                    [&piece](std::string_view name) { return sameText(piece.text, name); }))
                return false;
        }
    }
    return true;
}

// A field of the current data band's dataset named as a page number
// would be read in its place.
bool pageNumbersShadowed(ReportExpressionHost& host)
{
    const db::Dataset* ds = host.currentBandDataSet();
    // Only the fields of an open dataset can shadow the names.
    return ds && ds->active()
        && std::any_of(std::begin(kPageNumberNames), std::end(kPageNumberNames),
            [ds](std::string_view name) { return ds->findField(name) != nullptr; });
}

} // namespace

bool PageBuilder::ReusePageNumberText(TfrMemoView& memo)
{
    // The kept text is reused only when every input of its expansion is unchanged: same lines,
    // page number, page total and services, with no shadowing field; formulas are never reused.
    if (memo.Flags & flFormula)
        return false;
    const auto it = m_pageNumberTexts.find(&memo);
    if (it == m_pageNumberTexts.end())
        return false;
    const PageNumberText& kept = it->second;
    if (!kept.pageNumbersOnly || kept.pageNo != m_build.PageNo
        || kept.totalPages != m_build.TotalPages || kept.services != m_build.View.services
        || kept.lines != memo.Lines || pageNumbersShadowed(m_evaluator.host()))
        return false;
    // valueText is given back too, because expressions read it through ReportBuildHost::valueText.
    memo.PreparedLines = kept.prepared;
    m_build.View.valueText = kept.valueText;
    return true;
}

void PageBuilder::KeepPageNumberText(TfrMemoView& memo)
{
    if (memo.Flags & flFormula)
        return;
    PageNumberText& kept = m_pageNumberTexts[&memo];
    // The page-numbers-only test is run again only when the lines have changed.
    if (kept.lines != memo.Lines) {
        kept.lines = memo.Lines;
        kept.pageNumbersOnly = namesPageNumbersOnly(memo.Lines);
    }
    if (!kept.pageNumbersOnly || pageNumbersShadowed(m_evaluator.host())) {
        kept.pageNo = -1; // not to be given again
        return;
    }
    kept.services = m_build.View.services;
    kept.pageNo = m_build.PageNo;
    kept.totalPages = m_build.TotalPages;
    kept.prepared = memo.PreparedLines;
    kept.valueText = m_build.View.valueText;
}

// ---- sub-reports -----------------------------------------------------------

void PageBuilder::RunSubReports(TfrBand& band, std::size_t first)
{
    assert(band.Page && "a band without a page");
    // Every sub-report object from `first` on gets its target page built as a sub-report run,
    // which records deferred actions; the page is placed at the object's position under the band,
    // and ContinueSubReports plays all of them together.
    RunPage& master = *band.Page;
    const int pageCount = int(m_pages.size());
    std::vector<std::pair<RunPage*, bool>> targets; // page, done
    for (std::size_t i = first; i < band.Objects.size(); ++i) {
        auto* sub = dynamic_cast<TfrSubReportView*>(band.Objects[i]);
        if (!sub || sub->SubPage < 0 || sub->SubPage >= pageCount)
            continue;
        // A page that a sub-report above is printing (the band's own page
        // among them) cannot start again inside itself: sub-reports that
        // name each other in a cycle print each page once along the cycle.
        if (PrintsAbove(master, m_pages[sub->SubPage]->Design))
            continue;
        // A page still printing for a sub-report beside this one (whose
        // band went on over a page break) prints here as a second run of
        // its own.
        RunPage& target = FreeRunOf(sub->SubPage);
        // Reaching the depth limit stops the whole build, and the band's later sub-reports are
        // left unstarted.
        if (master.SubReportLevel >= kMaxSubReportDepth) {
            StopWithProcessingError("Sub-reports nest more than "
                + std::to_string(kMaxSubReportDepth) + " levels deep: sub-report " + sub->Name
                + " is not printed.");
            break;
        }
        // The run is marked busy, so a sibling naming the same page gets another run from
        // FreeRunOf.
        m_subReportPages.insert(&target);
        target.SubReportLevel = master.SubReportLevel + 1;
        target.SubReportMaster = &master;
        target.BuildingAsSubReport = true;
        target.DeferredList.clear();
        target.PlayedPositions.clear();
        Build(target);
        // Build made the target current, so the master is made current again.
        m_build.CurrentPage = &master;
        // A target is placed in the master's page coordinates: the object's Top under the band's
        // current Top, and its Left added to the master's column offset.
        target.CurY = sub->Top + band.Top;
        target.CurBottomY = master.CurBottomY;
        target.XAdjust = master.XAdjust + sub->Left;
        // A sub-report prints in one column.
        target.ColumnCount = 1;
        target.DeferredPos = 0;
        targets.push_back({ &target, false });
    }
    master.PendingSubReportBand = nullptr;
    ContinueSubReports(band, targets);
}

bool PageBuilder::ContinueSubReports(TfrBand& band, std::vector<std::pair<RunPage*, bool>>& targets)
{
    assert(band.Page && "a band without a page");
    // Plays the targets round by round, each stopping at its first band that does not fit; the
    // master then begins a new page and the targets carry on at its CurY. It returns true only on
    // a sub-report master, handing the unfinished band upwards through PendingSubReportBand and
    // m_pendingTargets.
    RunPage& master = *band.Page;
    // A band of a sub-report that does not fit a page just begun would
    // never fit: after a new page on which nothing moved on, the next round
    // prints what does not fit where it is.
    bool newPage = false;
    bool force = false;
    do {
        // After a break, every target resumes at the new page's CurY and limit.
        if (!band.Complete)
            for (auto& [target, done] : targets) {
                target->CurY = master.CurY;
                target->CurBottomY = master.CurBottomY;
            }
        band.Complete = true;
        // SubReportBottom grows to the lowest CurY that a finished target reached, and the master
        // continues there.
        band.SubReportBottom = master.CurY;
        // m_progress counts the entries played, so a round that leaves it unchanged moved nothing
        // on.
        const std::uint64_t progress = m_progress;
        const bool fitAnyway = m_fitAnyway;
        m_fitAnyway = fitAnyway || force;
        for (auto& [target, done] : targets) {
            if (done)
                continue;
            if (PlayDeferred(*target)) {
                band.Complete = false;
            } else {
                done = true;
                band.SubReportBottom = std::max(band.SubReportBottom, target->CurY);
            }
        }
        m_fitAnyway = fitAnyway;
        if (!band.Complete) {
            if (master.IsSubReportTarget) {
                master.PendingSubReportBand = &band;
                m_pendingTargets[&band] = targets;
                return true;
            }
            const bool stalled = m_progress == progress;
            if (force && stalled)
                break; // nothing can move on: the rest is left out
            // For example, round 1 stalls, so a new page begins; round 2 stalls on that page, so
            // force is set; if round 3, printing anyway, still stalls, the rest is dropped.
            force = newPage && stalled;
            if (!force) {
                NewPage(master);
                newPage = true;
            }
        }
    } while (!band.Complete && !m_report.Terminated);
    // Each target is released: its deferred state is cleared and, for an extra run, it goes back
    // to its page's idle runs for reuse.
    for (auto& [target, done] : targets) {
        target->DeferredList.clear();
        target->DeferredPos = 0;
        target->PendingSubReportBand = nullptr;
        target->SubReportLevel = 0;
        target->SubReportMaster = nullptr;
        target->PlayedPositions.clear();
        m_subReportPages.erase(target);
        if (target->MoreRunOf >= 0)
            m_idleRuns[target->MoreRunOf].push_back(target);
    }
    m_pendingTargets.erase(&band);
    master.CurY = band.SubReportBottom;
    master.PendingSubReportBand = nullptr;
    return false;
}

bool PageBuilder::PrintsAbove(const RunPage& master, const TfrPage& design) const
{
    // Walks up the master chain, the master itself included, comparing design pages by address, so
    // extra runs of a page count as that page.
    for (const RunPage* p = &master; p; p = p->SubReportMaster)
        if (&p->Design == &design)
            return true;
    return false;
}

RunPage& PageBuilder::FreeRunOf(int index)
{
    // Gives the page's own run when no sub-report is printing it, else an idle extra run, else a
    // new extra run kept in m_moreRuns, which run()'s Cleanup frees.
    RunPage& first = *m_pages[std::size_t(index)];
    if (!m_subReportPages.contains(&first))
        return first;
    std::vector<RunPage*>& idle = m_idleRuns[index];
    if (!idle.empty()) {
        RunPage* run = idle.back();
        idle.pop_back();
        return *run;
    }
    // A run of the page as MakePages and run() set one up.
    auto& runs = m_moreRuns[index];
    auto run = std::make_unique<RunPage>(first.Design);
    run->MoreRunOf = index;
    run->IsSubReportTarget = true;
    InitBands(*run);
    ArrangeBands(*run);
    run->BandsReady = true;
    run->RecNo = 1;
    BindObjectFields(*run);
    runs.push_back(std::move(run));
    return *runs.back();
}

namespace
{

// Brings `source` to record `recNo` (from 0), walking from its first.
void moveTo(TfrDataset& source, int recNo)
{
    // The walk goes forward from First, so its cost grows with recNo; past the last record it
    // stops at Eof.
    source.First();
    while (source.RecNo < recNo && !source.Eof())
        source.Next();
}

void keepPosition(RunPage& page, TfrDataset& source)
{
    // There is one entry per source, updated in place.
    for (auto& [kept, recNo] : page.PlayedPositions)
        if (kept == &source) {
            recNo = source.RecNo;
            return;
        }
    page.PlayedPositions.emplace_back(&source, source.RecNo);
}

} // namespace

bool PageBuilder::PlayDeferred(RunPage& page)
{
    // Plays the entries from DeferredPos on. It returns true, with DeferredPos left on the entry,
    // when a band did not fit or a nested sub-report is unfinished, so that entry is tried again
    // after the master's break; it returns false when all entries are played or the band limit
    // stops the build.
    while (page.DeferredPos < page.DeferredList.size()) {
        const TfrDeferredAction entry = page.DeferredList[page.DeferredPos];
        TfrBand& band = *entry.Band;
        // Sub-reports beside this one, or below it, may walk the same data
        // source between two entries of this page: each page walks it as
        // if it were its own, from where it left it.
        for (auto& [source, recNo] : page.PlayedPositions)
            if (source->RecNo != recNo)
                moveTo(*source, recNo);
        if (entry.Action == TfrDeferredAction::daFirst) {
            band.Dataset->First();
            band.Counter = 1;
            keepPosition(page, *band.Dataset);
        } else if (entry.Action == TfrDeferredAction::daNext) {
            band.Dataset->Next();
            CountRecord(page, band);
            keepPosition(page, *band.Dataset);
        } else {
            // A band is counted once it printed: one that did not fit and is
            // played again after the page break counts once. The bound is
            // checked before the band prints, so no band past it prints.
            if (m_subReportBands >= m_report.MaxSubReportBands) {
                StopWithProcessingError("Sub-reports print more than "
                    + std::to_string(m_report.MaxSubReportBands)
                    + " bands in one pass: the report is not printed whole.");
                return false;
            }
            bool unfinished;
            // A nested sub-report band pending on this page continues in place of the entry's band
            // being printed again.
            if (TfrBand* pending = page.PendingSubReportBand) {
                auto it = m_pendingTargets.find(pending);
                unfinished
                    = it != m_pendingTargets.end() && ContinueSubReports(*pending, it->second);
            } else {
                unfinished = PrintBand(&band);
            }
            if (unfinished)
                return true;
            ++m_subReportBands;
        }
        ++page.DeferredPos;
        // Progress counts every entry played, which ContinueSubReports uses to tell a stalled
        // round.
        ++m_progress;
    }
    return false;
}

// ---- progress and errors ---------------------------------------------------

void PageBuilder::DoProgress(int n)
{
    DoReportProgress(m_report, n, &m_build);
}

void PageBuilder::StopWithProcessingError(const std::string& text)
{
    // Any earlier error text is overwritten, and the build terminates.
    m_report.ProcessingError = true;
    m_report.ProcessingErrorText = text;
    m_report.Terminated = true;
}

void PageBuilder::ReportProcessingError(const std::string& reason)
{
    // The message is made of string 6003, the current object's lines, string 6004 with its band's
    // type name and the optional reason, each separated by '\r'; the build terminates.
    auto& e = m_build;
    m_report.ProcessingError = true;
    std::string text = LoadStr(6003);
    if (e.CurrentView) {
        for (const auto& line : e.CurrentView->Lines)
            text += "\r" + line;
        text += "\r" + LoadStr(6004) + " ";
        if (e.CurrentView->Parent)
            text += BandTypeName(e.CurrentView->Parent->BandType);
    }
    if (!reason.empty())
        text += "\r" + reason;
    m_report.ProcessingErrorText = text;
    m_report.Terminated = true;
}

void DoReportProgress(TfrReport& report, int n, const ReportBuild* build)
{
    // An OnProgress handler takes the place of the progress window entirely.
    if (report.OnProgress) {
        report.OnProgress(n);
        return;
    }
    ReportProgressWindow* window = ReportProgress();
    if (!report.ShowProgress || !window)
        return;
    const auto& labels = ReportUiLabels();
    std::string text;
    // On the final pass of a two-pass build the label also carries the total from TotalPages;
    // otherwise it shows the page number alone.
    if (build && build->TwoPass != 0 && build->FinalPass)
        text = replaceAll(replaceAll(labels[16], "%p", std::to_string(n)), "%t",
            std::to_string(build->TotalPages));
    else
        text = labels[11] + " " + std::to_string(n);
    window->SetProgressText(text);
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

} // namespace omx::report
