// The data grid over a table of a million rows, offscreen: the first
// paint, a jump to the last record, a page down and a thumb drag to the
// middle, each timed with its paint (goal: under 16 ms each), the records
// each paint read (goal: only the rows shown) and the peak memory of the
// process (goal: under 100 MB). As a person meets the grid, the event loop
// runs idle between the steps (kIdleMs, about the least time a person takes
// for the next step), when the grid reads the keys the table has still to
// read; the bench says how long after the open every key was read and the
// longest the grid kept the event loop busy in that time.
// Usage: grid_bench [rows [gap]]   (1000000 rows by default; with a gap of
// n, every n-th row is deleted after the table is built, as rows deleted
// over time leave the rowids with gaps)

#include "base/temp_files.h"
#include "controls/vel_db_grid.h"
#include "db/connection.h"
#include "db/dataset.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <thread>

using namespace omx::controls;

namespace
{

using Clock = std::chrono::steady_clock;
constexpr int kIdleMs = 150;

double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

double peakMegabytes()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int gap = argc > 2 ? std::atoi(argv[2]) : 0;
    QApplication app(argc, argv);
    omx::TempDir dir = omx::TempDir::create("gridbench");
    const std::string path = (dir.path() / "big.sqlite").string();
    omx::db::createDatabaseFile(path);
    {
        omx::db::Connection build(path);
        build.executeScript(
            "CREATE TABLE Big (id INTEGER PRIMARY KEY, name TEXT, qty INTEGER, price FLOAT,"
            " day DATE);"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
            + std::to_string(rows)
            + ") INSERT INTO Big SELECT i, 'customer ' || i, i % 97, i * 0.25,"
              " date('2000-01-01', '+' || (i % 9000) || ' days') FROM n;");
        if (gap > 0)
            build.executeCommand(
                "DELETE FROM Big WHERE id % ? = 0", { omx::db::Value::integer(gap) });
    }
    std::printf("table of %d rows built%s; peak so far %.1f MB\n", rows,
        gap > 0 ? (", one row in " + std::to_string(gap) + " deleted").c_str() : "",
        peakMegabytes());

    omx::db::Connection conn(path);
    omx::db::Dataset ds(conn);
    omx::controls::TVelGridModel model;
    model.SetOptions(model.Options() | omx::controls::dgAlwaysShowSelection);
    omx::controls::TVelDBGrid grid(model);
    grid.resize(800, 600);
    QImage image(grid.viewport()->size(), QImage::Format_RGB32);

    const auto timed = [&](const char* what, const std::function<void()>& step) {
        const auto t0 = std::chrono::steady_clock::now();
        step();
        {
            QPainter p(&image);
            grid.paintGrid(p);
        }
        const double ms
            = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                  .count();
        std::printf("%-28s %8.2f ms  %s  (record %d, %d records read, %d rows shown)\n", what, ms,
            ms < 16.0 ? "ok" : "SLOW", ds.recNo(), grid.recordsReadByLastPaint(),
            grid.visibleRowCount());
    };

    // The process's first text drawing loads the font database; that is
    // start-up work of any window, timed here on its own.
    const auto w0 = std::chrono::steady_clock::now();
    {
        QPainter p(&image);
        grid.paintGrid(p);
        p.drawText(10, 10, QStringLiteral("warm-up 0123456789"));
    }
    std::printf("%-28s %8.2f ms  (fonts loaded, not timed against the frame)\n",
        "empty grid, first text",
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - w0).count());
    const auto o0 = Clock::now();
    // The table objects of the plug-in count the records when they open a
    // table (a script reads the count at once); the data layer alone counts
    // on first need, which would put the count into the grid's first paint.
    ds.openTable("Big");
    const int counted = ds.recordCount();
    std::printf("%-28s %8.2f ms  (%d records counted, not timed against the frame)\n", "open table",
        msSince(o0), counted);
    double keysReadAt = -1.0; // ms after the open
    double longestBusy = 0.0; // the longest pass of the event loop while idle
    const auto idle = [&] {
        const auto until = Clock::now() + std::chrono::milliseconds(kIdleMs);
        while (grid.readingKeys() && Clock::now() < until) {
            const auto p0 = Clock::now();
            QApplication::processEvents();
            longestBusy = std::max(longestBusy, msSince(p0));
            if (!grid.readingKeys())
                keysReadAt = msSince(o0);
        }
        std::this_thread::sleep_until(until);
    };
    timed("first paint", [&] { grid.setDataset(&ds); });
    const bool keysPending = grid.readingKeys();
    std::printf("(the event loop runs idle for %d ms before each step below)\n", kIdleMs);
    idle();
    timed("jump to the last record", [&] {
        ds.last();
        grid.refresh();
    });
    idle();
    timed("page down", [&] {
        ds.first();
        grid.refresh();
        grid.verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    });
    idle();
    timed("thumb drag to the middle", [&] {
        QScrollBar* v = grid.verticalScrollBar();
        v->setSliderDown(true);
        v->setSliderPosition(ds.recordCount() / 2);
        v->setSliderDown(false);
    });
    while (keysPending && keysReadAt < 0.0 && msSince(o0) < 60000.0)
        idle();
    if (keysPending)
        std::printf("every key read %.1f ms after the open; the longest idle step %.2f ms  %s\n",
            keysReadAt, longestBusy, longestBusy < 16.0 ? "ok" : "SLOW");
    else
        std::printf("no key to read after the open (the rowids follow from the count)\n");
    const double peak = peakMegabytes();
    std::printf("peak memory %.1f MB  %s\n", peak, peak < 100.0 ? "ok" : "OVER 100 MB");
    return 0;
}
