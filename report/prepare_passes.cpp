// Prepare: the counting pass and the final pass of a report build, run
// directly or inside the progress window, with the expression evaluator and
// the view services the build's objects use; each pass is a PageBuilder run.

#include "base/date_time.h"
#include "db/dataset.h"
#include "report/engine_failure.h"
#include "report/page_builder.h"
#include "report/prepared_pages.h"
#include "report/text_utils.h"
#include "report/view_draw.h"

#include <stdexcept>

namespace omx::report
{

namespace
{

// Runs the passes of one Prepare: the counting pass and the final pass,
// directly or inside the progress window.
class PassRunner
{
public:
    PassRunner(TfrReport& report, ReportBuild& build)
        : m_report(report)
        , m_build(build)
    {
        if (!report.OnProgress && report.ShowProgress)
            m_window = ReportProgress();
    }

    bool RunPasses()
    {
        auto& e = m_build;
        m_report.Terminated = m_report.Cancelled = false;
        e.ContinuePending = false;
        e.View.counting = false;
        SetFinalPass(true);
        e.PageNo = 0;
        e.Pages->Clear();
        if (e.TwoPass != 0) {
            e.View.counting = true;
            SetFinalPass(false);
            if (!m_window) {
                BuildPass();
            } else {
                m_window->SetPrompt(ReportUiLabels()[14]);
                DoReportProgress(m_report, 1, &e);
                m_showing = true;
                const int result = m_window->ShowProgressForm(m_report, [this] { BuildPass(); });
                m_showing = false;
                if (result == ReportProgressWindow::mrCancel)
                    m_report.Cancelled = true;
            }
            return true;
        }
        bool result = true;
        if (m_window) {
            m_window->SetPrompt(ReportUiLabels()[15]);
            DoReportProgress(m_report, 1, &e);
            if (!m_showing) {
                e.TotalPages = 0;
                m_showing = true;
                const int r = m_window->ShowProgressForm(m_report, [this] { BuildPass(); });
                m_showing = false;
                m_report.Terminated = false;
                if (r == ReportProgressWindow::mrCancel)
                    m_report.Cancelled = true;
                return r != ReportProgressWindow::mrCancel;
            }
            if (!m_countingTerminated)
                SetTwoPass(-1);
            BuildPass();
        } else {
            BuildPass();
        }
        m_report.Terminated = false;
        return result;
    }

private:
    void BuildPass()
    {
        auto& e = m_build;
        m_report.BuildPages();
        if (e.FinalPass) {
            if (m_window && m_showing)
                m_window->Close(m_report.Terminated ? ReportProgressWindow::mrCancel
                                                    : ReportProgressWindow::mrOk);
            return;
        }
        m_countingTerminated = m_report.Terminated;
        e.TotalPages = e.Pages->Count();
        if (m_report.Terminated) {
            if (m_window && m_showing)
                m_window->Close(ReportProgressWindow::mrCancel);
            return;
        }
        SetTwoPass(0);
        RunPasses();
        SetTwoPass(-1);
    }

    // The build's passes, shown on the report while it runs.
    void SetFinalPass(bool finalPass) { m_build.FinalPass = m_report.FinalPass = finalPass; }
    void SetTwoPass(std::int16_t twoPass) { m_build.TwoPass = m_report.TwoPass = twoPass; }

    TfrReport& m_report;
    ReportBuild& m_build;
    ReportProgressWindow* m_window = nullptr;
    bool m_showing = false;
    bool m_countingTerminated = false;
};

} // namespace

namespace
{

// What text evaluation and drawing ask of the report being built.
class BuildViewServices : public ReportViewServices
{
public:
    explicit BuildViewServices(ReportEvaluator& evaluator)
        : m_evaluator(evaluator)
    {
    }
    std::string CalcExpressionText(std::string_view text) override
    {
        return m_evaluator.CalcExpressionText(text);
    }
    void ExpandBracketExpressions(std::string& text) override
    {
        m_evaluator.ExpandBracketExpressions(text);
    }
    bool ConditionHolds(const std::string& condition) override
    {
        Variant value;
        m_evaluator.parser().CalcExpression(condition, "", value);
        return value.toDouble() != 0;
    }
    const db::Field* BoundField(const TfrView& view) override
    {
        return view.DataSet && !view.DataField.empty() ? view.DataSet->findField(view.DataField)
                                                       : nullptr;
    }

private:
    ReportEvaluator& m_evaluator;
};

} // namespace

ReportBuild::ReportBuild() = default;
ReportBuild::~ReportBuild() = default;

bool TfrReport::Prepare()
{
    ReportBuild build;
    ReportBuildHost host(*this, build);
    ReportEvaluator evaluator(host);
    BuildViewServices services(evaluator);
    // Every expression and bracket block is compiled once per report.
    evaluator.parser().ClearCache();
    build.Evaluator = &evaluator;
    build.View.building = true;
    build.View.report = this;
    build.View.services = &services;
    // A build of this report running around this one keeps the pages it
    // writes; this build writes the report's pages afresh.
    if (m_build && m_build->Pages == EMFPages.get()) {
        m_build->HeldPages = std::move(EMFPages);
        EMFPages = std::make_unique<TfrEMFPages>(this);
    }
    build.Pages = EMFPages.get();
    struct Running {
        TfrReport& r;
        ReportBuild* outer;
        ReportBuild& build;
        ~Running()
        {
            // The report shows the passes of the build still running, and
            // takes the pages of a build that kept its own when it ends.
            r.m_build = outer;
            r.FinalPass = outer && outer->FinalPass;
            r.TwoPass = outer ? outer->TwoPass : std::int16_t(-1);
            if (build.HeldPages)
                r.EMFPages = std::move(build.HeldPages);
        }
    } running { *this, m_build, build };
    m_build = &build;
    ProcessingError = false;
    ProcessingErrorText.clear();
    ReportDate = Now();
    Values->SetSorted(true);
    evaluator.Bind();
    if (OnBeginDoc)
        OnBeginDoc();
    PassRunner runner(*this, build);
    bool ran = false;
    try {
        ran = runner.RunPasses();
    } catch (...) {
        // Out of memory or a limit reached: the build stops with the error
        // as its processing error. Any other error goes on to the caller.
        if (!StopOnEngineFailure(*this, std::current_exception()))
            throw;
    }
    build.FinalPass = FinalPass = false;
    if (OnEndDoc)
        OnEndDoc();
    // A processing error or a cancelled pass is a failure for the caller;
    // the pages built so far stay for it to look at.
    return ran && !ProcessingError && !Cancelled;
}

void TfrReport::BuildPages()
{
    if (!m_build)
        throw std::logic_error("BuildPages runs inside Prepare");
    PageBuilder builder(*this, *m_build);
    if (!OnProgress && ShowProgress)
        builder.setProgressWindow(ReportProgress());
    builder.run();
}

} // namespace omx::report
