// The action editor, offscreen, against a SQLite database of many tables
// (goal: the editor of omxSort on screen, with its table and field lists
// filled, within 100 ms of the call) and a table of a million rows (goal:
// the preview of omxSetGridProperties shows its first rows within 100 ms
// of Show Preview, holding memory that does not grow with the table).
// Usage: action_editor_bench [tables [rows]]   (1000 tables, 1000000 rows)

#include "action_editor/action_wizard_form.h"
#include "action_editor/connection_history.h"
#include "action_editor/prop_edit_frame.h"
#include "action_editor/table_select_frame.h"
#include "base/data_protection.h"
#include "base/settings_store.h"
#include "base/temp_files.h"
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
#include <vector>

using namespace omx;
using namespace omx::editor;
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

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    const int tables = argc > 1 ? std::atoi(argv[1]) : 1000;
    const long rows = argc > 2 ? std::atol(argv[2]) : 1000000;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TempDir folder = TempDir::create("omx_editor_bench");
    ::setenv("OMBREXA_CONFIG_DIR", folder.path().string().c_str(), 1);
    QApplication app(argc, argv);
    gui::setHeadless(false);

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
    std::printf("omxSort editor on screen: median %.1f ms of %zu (first %.1f ms; goal 100 ms), "
                "%d tables and %d fields listed\n",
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
