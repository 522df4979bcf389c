// The action editor, offscreen, against a SQLite database of many tables
// (goal: the editor of omxSort on screen, with its table and field lists
// filled, within 100 ms of the call) and a table of a million rows (goal:
// the preview of omxSetGridProperties shows its first rows within 100 ms
// of Show Preview, holding memory that does not grow with the table).
// The first opening in a process pays for what Qt sets up on first use
// (fonts, style): it is timed in fresh processes, each started by this
// driver with --first and opening the editor once.
// Usage: action_editor_bench [tables [rows]]   (1000 tables, 1000000 rows)

#include "action_editor/action_wizard_form.h"
#include "action_editor/connection_history.h"
#include "action_editor/prop_edit_frame.h"
#include "action_editor/table_select_frame.h"
#include "base/data_protection.h"
#include "base/settings_store.h"
#include "base/temp_files.h"
#include "bench/fresh_process.h"
#include "bench/whole_process.h"
#include "controls/vel_db_grid.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "gui/headless.h"
#include "gui/list_controls.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace omx;
using namespace omx::editor;
using namespace omx::bench;
using Clock = std::chrono::steady_clock;

namespace
{

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

long peakKb()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// --first TABLES: a fresh process that opens the editor of omxSort
// once, as a host does (its application made, no window shown yet), and
// prints the wall and processor milliseconds and the page faults from the
// call to the dialog on screen. The database comes from the connection
// history the parent wrote.
int firstOpen(int argc, char** argv, int tables)
{
    QApplication app(argc, argv);
    gui::setHeadless(false);
    Clock::time_point start;
    double cpuStart = 0;
    long faultsStart = 0;
    FirstOpen shown { -1, 0, 0 };
    SetEditorShownHook([&](TActionWizardForm& form) {
        QApplication::processEvents();
        shown = { msSince(start), cpuMs() - cpuStart,
            static_cast<double>(pageFaults() - faultsStart) };
        form.reject();
    });
    std::vector<std::string> params { "Big", "T" + std::to_string(tables), "Name=ASC" };
    faultsStart = pageFaults();
    cpuStart = cpuMs();
    start = Clock::now();
    EditActionTexts(222, params);
    printFirstOpen(shown);
    return shown.wall < 0 ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 3 && std::string(argv[1]) == "--first")
        return firstOpen(argc, argv, std::atoi(argv[2]));
    const int tables = argc > 1 ? std::atoi(argv[1]) : 1000;
    const long rows = argc > 2 ? std::atol(argv[2]) : 1000000;
    TempDir folder = TempDir::create("omx_editor_bench");
    ::setenv("OMBREXA_CONFIG_DIR", folder.path().string().c_str(), 1);

    const std::string file = (folder.path() / "many.sqlite").string();
    {
        db::createDatabaseFile(file);
        db::Connection c(file);
        std::string sql = "BEGIN;";
        for (int i = 1; i <= tables; ++i)
            sql += "CREATE TABLE T" + std::to_string(i)
                + " (Id INTEGER PRIMARY KEY, Name TEXT, Price REAL, Day TEXT);";
        sql += "INSERT INTO T1 (Name, Price, Day) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
               "SELECT i + 1 FROM n WHERE i < "
            + std::to_string(rows) + ") SELECT 'Name ' || i, i * 0.25, '2024-01-01' FROM n;COMMIT;";
        c.executeScript(sql);
    }
    {
        SettingsStore store;
        ConnectionHistory h;
        h.append("Big", file);
        WriteConnectionHistory(store, DataProtector(), h);
    }
    std::printf("database: %d tables, T1 with %ld rows\n", tables, rows);

    // The first opening in a fresh process, before this process makes its
    // own application (a child inherits nothing Qt set up).
    const std::vector<FirstOpen> first
        = firstOpens({ argv[0], "--first", std::to_string(tables) }, 9);
    if (first.empty()) {
        std::printf("first opening in a fresh process: failed\n");
        return 1;
    }
    std::vector<double> wall, cpu, faults;
    for (const FirstOpen& f : first) {
        wall.push_back(f.wall);
        cpu.push_back(f.cpu);
        faults.push_back(f.faults);
    }
    std::printf("omxSort editor on screen, first opening in a fresh process: median %.1f ms of %zu "
                "(fastest %.1f, slowest %.1f; goal 100 ms); processor time median %.1f ms, "
                "page faults median %.0f\n",
        median(wall), wall.size(), *std::min_element(wall.begin(), wall.end()),
        *std::max_element(wall.begin(), wall.end()), median(cpu), median(faults));

    QApplication app(argc, argv);
    gui::setHeadless(false);

    // The editor of omxSort: from the call to the shown dialog with the
    // table list and the sort frame's field lists filled.
    std::vector<double> shown;
    int tableItems = 0, fieldItems = 0;
    for (int run = 0; run < 7; ++run) {
        Clock::time_point start;
        SetEditorShownHook([&](TActionWizardForm& form) {
            QApplication::processEvents();
            shown.push_back(msSince(start));
            auto* selector = dynamic_cast<TTableSelectFrame*>(form.frame(1));
            tableItems = selector ? selector->TableEdit->count() : 0;
            fieldItems
                = selector && selector->LinkedFieldCombo ? selector->LinkedFieldCombo->count() : 0;
            form.reject();
        });
        std::vector<std::string> params { "Big", "T" + std::to_string(tables), "Name=ASC" };
        start = Clock::now();
        EditActionTexts(222, params);
    }
    std::printf("omxSort editor on screen, opened again in one process: median %.1f ms of %zu "
                "(first %.1f ms; goal 100 ms), %d tables and %d fields listed\n",
        median(shown), shown.size(), shown.front(), tableItems, fieldItems);

    // The preview of omxSetGridProperties over the big table.
    std::vector<double> preview;
    int records = 0, top = 0;
    const long before = peakKb();
    for (int run = 0; run < 5; ++run) {
        SetEditorShownHook([&](TActionWizardForm& form) {
            auto* options = dynamic_cast<TPropEditFrame*>(form.frame(2));
            const Clock::time_point start = Clock::now();
            options->TogglePreview();
            form.previewGrid()->viewport()->repaint();
            preview.push_back(msSince(start));
            records = form.previewDataset() ? form.previewDataset()->recordCount() : 0;
            top = form.previewGrid()->topRecord();
            form.reject();
        });
        std::vector<std::string> params { "Big", "T1", "RowHeight=19" };
        EditActionTexts(218, params);
    }
    std::printf("preview of T1 shown: median %.1f ms of %zu (goal 100 ms), %d records in the "
                "preview from record %d; peak memory %ld MB before, %ld MB after\n",
        median(preview), preview.size(), records, top, before / 1024, peakKb() / 1024);
    SetEditorShownHook({});
    return 0;
}
