#pragma once

#include "report/expr/report_expressions.h"
#include "report/model.h"
#include "report/run_page.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// Page building: one pass over the design pages of a report, turning them
// into prepared pages. TfrReport::Prepare runs the counting pass and the
// final pass; this is what each pass does.

#include "report/progress_window.h"

namespace omx::report
{

class ReportViewServices;
class TfrEMFPages;

// One build of a report, from the start of Prepare to its end, over both
// passes: its passes, where it is, its page numbers, the prepared pages it
// writes, and the context its objects are measured, evaluated and printed
// in. The run-time pages and bands are its passes' (PageBuilder). Each
// build has its own and only reads the report's design, so a report built
// (the same one or another), or a page drawn, between two pages of a build
// leaves that build as it was.
struct ReportBuild {
    // The passes: TwoPass is nonzero until the counting pass has run;
    // FinalPass is set in the pass that writes the pages kept.
    std::int16_t TwoPass = -1;
    bool FinalPass = false;
    // The prepared pages the build writes: the report's, unless a build of
    // the same report that began inside this one took the report's pages
    // for its own; this build then keeps its pages (HeldPages) and gives
    // them back to the report when it ends.
    TfrEMFPages* Pages = nullptr;
    std::unique_ptr<TfrEMFPages> HeldPages;
    TfrView* CurrentView = nullptr; // the object being printed (error texts)
    TfrBand* CurrentBand = nullptr;
    TfrBand* CurrentDataBand = nullptr;
    RunPage* CurrentPage = nullptr;
    int PageNo = 0; // from 0
    int TotalPages = 0; // counted by the counting pass
    int OpenColumnCount = 0;
    bool ContinuePending = false; // the next design page continues this one
    int SavedCurY = 0;
    int SavedBottomY = 0;
    bool LastFooterPrinted = false;
    std::vector<TfrView*> NotifyList; // run-time objects with flWantNotify
    ReportEvaluator* Evaluator = nullptr;
    // building is set; counting in the counting pass.
    ViewContext View;

    ReportBuild();
    ~ReportBuild();
    ReportBuild(const ReportBuild&) = delete;
    ReportBuild& operator=(const ReportBuild&) = delete;
};

// The running report as expressions see it: current bands, data sources,
// page and record numbers, and the report's value and function events.
class ReportBuildHost : public ReportExpressionHost
{
public:
    ReportBuildHost(TfrReport& report, ReportBuild& build);
    ExpressionBand* currentBand() override;
    ExpressionBand* currentDataBand() override;
    db::Dataset* currentBandDataSet() override;
    TfrDataset* dataSourceForTable(const std::string& tableName) override;
    Variant valueText() override;
    int pageNo() override;
    int recordNo() override;
    int totalPages() override;
    bool getValue(const std::string& name, Variant& value) override;
    bool userFunction(const std::string& name, const Variant& p1, const Variant& p2,
        const Variant& p3, std::string& val) override;

private:
    TfrReport& m_report;
    ReportBuild& m_build;
};

// One build pass over a report's design pages.
class PageBuilder
{
public:
    PageBuilder(TfrReport& report, ReportBuild& build);
    // The progress window whose Cancel button is served between records.
    void setProgressWindow(ReportProgressWindow* window) { m_window = window; }
    void run();

private:
    void MakePages();
    void InitBands(RunPage& page);
    void DoneBands(RunPage& page);
    void ArrangeBands(RunPage& page);
    void BindDataset(TfrBand& band, const std::string& text);
    void BindValueDatasets();
    void BindObjectFields(RunPage& page);
    void Build(RunPage& page);
    void DataLoop(RunPage& page, int level, int depth, bool groups);
    void CountRecord(RunPage& page, TfrBand& band);
    std::string GroupValue(TfrBand& header);
    void CheckGroups(RunPage& page, TfrBand& data, const std::vector<TfrBand*>& headers);
    void PrintPending(RunPage& page);
    void PrintOrDefer(RunPage& page, TfrBand* band);
    bool PrintBand(TfrBand* band);
    int StretchHeight(TfrBand& band);
    int CalcHeight(TfrBand& band);
    void DrawObjects(TfrBand& band);
    bool PrintObjects(TfrBand& band);
    void PrintObject(TfrBand& band, TfrView& view);
    bool CheckOverflow(RunPage& page, TfrBand& band, int y, int height, bool dontBreak);
    void NewColumn(RunPage& page, TfrBand* band);
    bool NewPage(RunPage& page);
    void FinishPages(RunPage& page);
    void SplitPrint(TfrBand& band);
    void PrintSplitPart(TfrBand& band, TfrView& view, int top, int height, int state);
    void ResetAfterPrint(TfrBand& band);
    void Accumulate(RunPage& page, TfrBand& dataBand);
    bool ReusePageNumberText(TfrMemoView& memo);
    void KeepPageNumberText(TfrMemoView& memo);
    void RunSubReports(TfrBand& band, std::size_t first);
    bool ContinueSubReports(TfrBand& band, std::vector<std::pair<RunPage*, bool>>& targets);
    bool PlayDeferred(RunPage& page);
    // Whether `master` or a page whose sub-report prints it is a run of
    // `design`.
    bool PrintsAbove(const RunPage& master, const TfrPage& design) const;
    // A run of design page `index` that no sub-report is printing now: its
    // first, else another one, made when all are busy.
    RunPage& FreeRunOf(int index);
    void DoProgress(int n);
    void ProcessMessages();
    // The object being printed stops the build; `reason`, when given, is
    // the last line of the error.
    void ReportProcessingError(const std::string& reason = {});
    // Stops the build with a processing error that says `text`.
    void StopWithProcessingError(const std::string& text);

    TfrReport& m_report;
    ReportEvaluator& m_evaluator;
    ReportBuild& m_build;
    ReportProgressWindow* m_window = nullptr;
    // The design pages as this pass builds them, in the report's order.
    std::vector<std::unique_ptr<RunPage>> m_pages;
    // The data sources bound to the report's field values (kind 1).
    std::unordered_map<const TfrValue*, TfrDataset*> m_valueSources;
    // Bands waiting to print with the first record of the level below.
    std::vector<TfrBand*> m_pending;
    // Nothing but page furniture has printed since the current page or
    // column began; a band that does not fit then cannot fit anywhere.
    bool m_fresh = false;
    // Inside NewColumn or NewPage: headers that do not fit print anyway.
    int m_breakDepth = 0;
    // Sub-reports of a band left unfinished on a page that is itself
    // printed by a sub-report.
    std::map<TfrBand*, std::vector<std::pair<RunPage*, bool>>> m_pendingTargets;
    // Pages that sub-reports are printing now.
    std::set<RunPage*> m_subReportPages;
    // Further runs of design pages (by index) that sub-reports side by
    // side print at the same time.
    std::map<int, std::vector<std::unique_ptr<RunPage>>> m_moreRuns;
    // Those of them that no sub-report prints now.
    std::map<int, std::vector<RunPage*>> m_idleRuns;
    // Bands sub-reports printed in this pass (kMaxSubReportBands).
    long long m_subReportBands = 0;
    // Deferred entries played so far: a round of sub-reports that moved
    // none on stalled.
    std::uint64_t m_progress = 0;
    // The next band of a sub-report that does not fit prints anyway.
    bool m_fitAnyway = false;
    // A band printing where it does not fit: no page or column breaks.
    bool m_printAnyway = false;
    std::chrono::steady_clock::time_point m_lastMessages {};
    // A footer text whose blocks name nothing but the page number and the
    // page count ("Page [PAGE#] of [TOTALPAGES]") evaluates the same on
    // every record of a page: what its last accumulation step left (its
    // evaluated lines and the value text) is kept and given again while
    // its design lines and the page numbers stay the same.
    struct PageNumberText {
        StringList lines; // the design lines evaluated
        bool pageNumbersOnly = false;
        ReportViewServices* services = nullptr;
        int pageNo = -1;
        int totalPages = -1;
        StringList prepared;
        std::string valueText;
    };
    std::unordered_map<const TfrMemoView*, PageNumberText> m_pageNumberTexts;
};

// DoProgress: the report's OnProgress, else the progress window's text
// ("Page %p of %t" in the final pass of two of `build`, "Page n" otherwise,
// and when printing, without a build).
void DoReportProgress(TfrReport& report, int n, const ReportBuild* build);

} // namespace omx::report
