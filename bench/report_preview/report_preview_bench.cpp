// Times the report preview over the orders report of the report build
// benchmark (100,000 orders, about 1,800 pages by default): the time until
// the first page is on screen (the preview opens while the report is built,
// once the first page of the final pass is finished), the whole build, page
// turns and zoom changes each with the repaint they cause, and the peak
// memory after each stage. Pages out of sight keep no rebuilt objects: the
// number of pages holding objects is printed after the turns.
//
// Usage: report_preview_bench [records] (default 100000)

#include "base/format_settings.h"
#include "base/variant.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "orders_report.h"
#include "report/data_source.h"
#include "report/expr/function_library.h"
#include "report/model.h"
#include "report/prepared_pages.h"
#include "report/preview/preview_form.h"

#include <QApplication>
#include <QEvent>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

using namespace omx;
using namespace omx::preview;
using namespace omx::report;
using namespace omx::bench;

namespace
{

using Clock = std::chrono::steady_clock;

double peakMb()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

double ms(Clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

struct Stats {
    double median = 0, worst = 0;
};

Stats stats(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return { v[v.size() / 2], v.back() };
}

// Notes when the page box first painted a page while the report was built:
// the paint event is handed on from here so that its end is timed too.
class FirstPaint : public QObject
{
public:
    explicit FirstPaint(TPreviewForm& form)
        : m_form(form)
    {
        form.PBox->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || !m_form.LayoutValid || m_form.PageCount() == 0)
            return false;
        watched->removeEventFilter(this);
        QCoreApplication::sendEvent(watched, event);
        ms = ::ms(start);
        pagesThen = m_form.PageCount();
        return true;
    }

    Clock::time_point start;
    double ms = 0;
    int pagesThen = 0;

private:
    TPreviewForm& m_form;
};

// One command and the repaint of the page box it causes (the first frame);
// `complete` receives the time until every page on screen is drawn, when
// the first frame left some for the next ones.
template <typename Command>
double timed(TPreviewForm& form, Command command, double* complete = nullptr)
{
    const auto start = Clock::now();
    command();
    form.PBox->repaint();
    const double first = ms(start);
    while (form.PaintPending())
        QApplication::processEvents();
    if (complete)
        *complete = ms(start);
    return first;
}

void run(int records)
{
    bench::OrdersData data("omx_preview_bench_", records);
    TfrReport report;
    report.ModalPreview = false;
    data.bind(report);
    std::printf("%d records: peak %.1f MB before the build\n", records, peakMb());

    TPreviewForm form;
    form.resize(1280, 960);
    FirstPaint firstPaint(form);
    auto start = Clock::now();
    firstPaint.start = start;
    const bool ok = form.BuildAndShow(report);
    const double build = ms(start);
    form.setWindowState(Qt::WindowNoState);
    form.resize(1280, 960);
    QApplication::processEvents();
    form.PBox->repaint();
    const int pages = form.PageCount();
    std::printf("first page shown after %.0f ms (page %d of %d built then); build %s %.0f ms, "
                "%d pages; peak %.1f MB\n",
        firstPaint.ms, firstPaint.pagesThen, pages, ok ? "ok" : "FAILED", build, pages, peakMb());

    std::vector<double> turns;
    for (int i = 0; i < 200; ++i)
        turns.push_back(timed(form, [&] { form.NextBtnClick(); }));
    form.GoToPage(pages / 2);
    for (int i = 0; i < 100; ++i)
        turns.push_back(timed(form, [&] { i % 2 ? form.PrevBtnClick() : form.NextBtnClick(); }));
    turns.push_back(timed(form, [&] { form.LastBtnClick(); }));
    turns.push_back(timed(form, [&] { form.FirstBtnClick(); }));
    const Stats t = stats(turns);
    int rebuilt = 0;
    for (int i = 0; i < pages; ++i)
        rebuilt += form.Pages()->GetPage(i).Page ? 1 : 0;
    std::printf("page turn: median %.2f ms, worst %.2f ms (%zu turns); pages holding objects "
                "afterwards: %d of %d; peak %.1f MB\n",
        t.median, t.worst, turns.size(), rebuilt, pages, peakMb());

    std::vector<double> zooms;
    const int tags[] = { 200, 150, 100, 75, 50, 25, 10, 1, 2, 3 };
    std::vector<std::vector<double>> perTag(std::size(tags)), completeTag(std::size(tags));
    for (int round = 0; round < 5; ++round)
        for (std::size_t k = 0; k < std::size(tags); ++k) {
            int shown = 0;
            double complete = 0;
            zooms.push_back(timed(
                form, [&] { form.SelectZoom(tags[k]); }, &complete));
            perTag[k].push_back(zooms.back());
            completeTag[k].push_back(complete);
            for (int i = 0; i < pages; ++i)
                shown += form.Pages()->GetPage(i).Visible ? 1 : 0;
            if (round == 0)
                std::printf("  zoom %s%d: %.2f ms, %d pages on screen\n",
                    tags[k] > 3 ? "" : "mode ", tags[k], zooms.back(), shown);
        }
    const Stats z = stats(zooms);
    std::printf("zoom: median %.2f ms, worst %.2f ms (%zu changes); peak %.1f MB\n", z.median,
        z.worst, zooms.size(), peakMb());
    for (std::size_t k = 0; k < std::size(tags); ++k)
        std::printf("  zoom %s%d: median %.2f ms first frame, %.2f ms until every page on "
                    "screen is drawn\n",
            tags[k] > 3 ? "" : "mode ", tags[k], stats(perTag[k]).median,
            stats(completeTag[k]).median);
    form.DisconnectReport();
}

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SetDefaultFormatSettings(FormatSettings::fixed());
    ResetFunctionLibraries();
    run(argc > 1 ? std::atoi(argv[1]) : 100000);
    return 0;
}
