// Prepare: the counting pass and the final pass of a report build, run
// directly or inside the progress window, with the expression evaluator and
// the view services the build's objects use; each pass is a PageBuilder run.

#include "base/date_time.h"
#include "db/dataset.h"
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
    PassRunner(TfrReport& report, ReportEvaluator& evaluator)
        : m_report(report)
        , m_evaluator(evaluator)
    {
        if (!report.OnProgress && report.ShowProgress)
            m_window = ReportProgress();
    }

    bool RunPasses()
    {
        auto& e = Engine();
        m_report.Terminated = m_report.Cancelled = false;
        e.ContinuePending = false;
        e.CountingPass = false;
        m_report.FinalPass = true;
        e.PageNo = 0;
        m_report.EMFPages->Clear();
        if (m_report.TwoPass != 0) {
            e.CountingPass = true;
            m_report.FinalPass = false;
            if (!m_window) {
                BuildPass();
            } else {
                m_window->SetPrompt(ReportUiLabels()[14]);
                DoReportProgress(m_report, 1);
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
            DoReportProgress(m_report, 1);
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
                m_report.TwoPass = -1;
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
        auto& e = Engine();
        m_report.BuildPages();
        if (m_report.FinalPass) {
            if (m_window && m_showing)
                m_window->Close(m_report.Terminated ? ReportProgressWindow::mrCancel
                                                    : ReportProgressWindow::mrOk);
            return;
        }
        m_countingTerminated = m_report.Terminated;
        e.TotalPages = m_report.EMFPages->Count();
        if (m_report.Terminated) {
            if (m_window && m_showing)
                m_window->Close(ReportProgressWindow::mrCancel);
            return;
        }
        m_report.TwoPass = 0;
        RunPasses();
        m_report.TwoPass = -1;
    }

    TfrReport& m_report;
    ReportEvaluator& m_evaluator;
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

bool TfrReport::Prepare()
{
    auto& e = Engine();
    ReportBuildHost host(*this);
    ReportEvaluator evaluator(host);
    BuildViewServices services(evaluator);
    // Every expression and bracket block is compiled once per report.
    evaluator.parser().ClearCache();
    struct Restore {
        TfrReport& r;
        ReportEvaluator* previous;
        ReportViewServices* previousServices;
        ~Restore()
        {
            auto& e = Engine();
            e.Evaluator = previous;
            SetViewServices(previousServices);
            e.CountingPass = false;
            r.FinalPass = false;
            r.TwoPass = -1;
            e.CurrentBand = e.CurrentDataBand = nullptr;
            e.CurrentView = nullptr;
            e.CurrentPage = nullptr;
            r.BuildPage = nullptr;
        }
    } restore { *this, e.Evaluator, ViewServices() };
    e.Evaluator = &evaluator;
    SetViewServices(&services);
    e.BuildingReport = true;
    ReportDate = Now();
    e.CurrentMasterReport = this;
    e.CurrentReport = this;
    Values->SetSorted(true);
    evaluator.Bind();
    e.TotalPages = 0;
    if (OnBeginDoc)
        OnBeginDoc();
    PassRunner runner(*this, evaluator);
    const bool ran = runner.RunPasses();
    FinalPass = false;
    if (OnEndDoc)
        OnEndDoc();
    // A processing error or a cancelled pass is a failure for the caller;
    // the pages built so far stay for it to look at.
    return ran && !e.ProcessingError && !Cancelled;
}

void TfrReport::BuildPages()
{
    ReportEvaluator* evaluator = Engine().Evaluator;
    if (!evaluator)
        throw std::logic_error("BuildPages runs inside Prepare");
    PageBuilder builder(*this, *evaluator);
    if (!OnProgress && ShowProgress)
        builder.setProgressWindow(ReportProgress());
    builder.run();
}

} // namespace omx::report
