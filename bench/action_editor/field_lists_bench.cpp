// The field frames of the action editor, offscreen, against a SQLite
// database of many tables with many columns (goal: the table and field
// lists of the field list, field picker, table-field and master-detail
// frames filled within 200 ms of the call that opens the editor).
// Usage: field_lists_bench [tables [columns]]   (1000 tables, 100 columns)

#include "action_editor/action_wizard_form.h"
#include "action_editor/connection_history.h"
#include "action_editor/field_def_frame.h"
#include "action_editor/field_edit_frame.h"
#include "action_editor/field_list_frame.h"
#include "action_editor/field_picker_frame.h"
#include "action_editor/master_detail_frame.h"
#include "action_editor/table_field_selector_frame.h"
#include "base/data_protection.h"
#include "base/settings_store.h"
#include "base/temp_files.h"
#include "db/connection.h"
#include "gui/headless.h"
#include "gui/list_controls.h"
#include "plugin/core/action_table.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace omx;
using namespace omx::editor;
using Clock = std::chrono::steady_clock;

namespace
{

// Elapsed wall time in milliseconds, read from the steady clock.
double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Sorts a copy and takes the element at index size/2, which for seven runs is the fourth fastest.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Opens the editor of `id` seven times; `count` reads the filled lists of
// the shown dialog. Prints the median time from the call to the shown
// dialog.
void measure(const char* what, int id, std::vector<std::string> params,
    const std::function<std::string(TActionWizardForm&)>& count)
{
    // Collects one duration per run; lists keeps the text that count built in the last run.
    std::vector<double> shown;
    std::string lists;
    for (int run = 0; run < 7; ++run) {
        Clock::time_point start;
        // The hook captures start by reference, and start is set just before the call below, so
        // each entry spans from the call to the shown dialog. Events are processed first, so work
        // queued for the first paint is included; reject() then closes the dialog so
        // EditActionTexts returns and the next run can start.
        SetEditorShownHook([&](TActionWizardForm& form) {
            QApplication::processEvents();
            shown.push_back(msSince(start));
            lists = count(form);
            form.reject();
        });
        // Each run gets a fresh copy, so every opening starts from the same parameters whatever
        // the call does to the vector.
        std::vector<std::string> p = params;
        start = Clock::now();
        EditActionTexts(id, p);
    }
    // The first run is printed on its own, apart from the median.
    std::printf("%s: median %.1f ms of %zu (first %.1f ms; goal 200 ms); %s\n", what, median(shown),
        shown.size(), shown.front(), lists.c_str());
}

} // namespace

int main(int argc, char** argv)
{
    const int tables = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int columns = argc > 2 ? std::atoi(argv[2]) : 100;
    // Set before the QApplication below is made, so the offscreen platform is used unless the
    // caller already chose one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Points the configuration folder at a temporary folder before the settings store below is
    // made, so the connection history written here is the one the editor reads.
    TempDir folder = TempDir::create("omx_field_lists_bench");
    ::setenv("OMBREXA_CONFIG_DIR", folder.path().string().c_str(), 1);
    QApplication app(argc, argv);
    gui::setHeadless(false);

    const std::string file = (folder.path() / "wide.sqlite").string();
    {
        db::createDatabaseFile(file);
        db::Connection c(file);
        // Id is the first of the columns, so a count of 100 gives Id plus Field2 through Field100.
        std::string columnList = "Id INTEGER PRIMARY KEY";
        for (int i = 2; i <= columns; ++i)
            columnList += ", Field" + std::to_string(i) + " TEXT";
        std::string sql = "BEGIN;";
        // All the CREATE TABLE statements run in one transaction.
        for (int i = 1; i <= tables; ++i)
            sql += "CREATE TABLE T" + std::to_string(i) + " (" + columnList + ");";
        c.executeScript(sql + "COMMIT;");
    }
    {
        SettingsStore store;
        ConnectionHistory h;
        h.append("Wide", file);
        WriteConnectionHistory(store, DataProtector(), h);
    }
    std::printf("database: %d tables of %d columns\n", tables, columns);
    // Naming the last table makes the editor select the final entry, so the timed lists must hold
    // every table.
    const std::string last = "T" + std::to_string(tables);

    measure("omxSetColumnOrder (field list)", plugin::aidSetColumnOrder, { "Wide", last, "" },
        [](TActionWizardForm& form) {
            auto* f = dynamic_cast<TFieldListFrame*>(form.frame(2));
            return std::to_string(f->ListBox->count()) + " fields, "
                + std::to_string(f->ColumnList->count()) + " columns listed";
        });
    measure("omxCreateIndex (field picker)", plugin::aidCreateIndex,
        { "Wide", last, "Id", "ix", "" }, [](TActionWizardForm& form) {
            auto* f = dynamic_cast<TFieldPickerFrame*>(form.frame(2));
            return std::to_string(f->AvailableFields->count()) + " fields available";
        });
    measure("omxDefineRelationship (master-detail)", plugin::aidDefineRelationship,
        { "Wide", "T1", "Id", last, "Id", "" }, [](TActionWizardForm& form) {
            auto* f = dynamic_cast<TMasterDetailFrame*>(form.frame(2));
            return std::to_string(f->MasterTable->count()) + " and "
                + std::to_string(f->DetailTable->count()) + " tables, "
                + std::to_string(f->MasterField->count()) + " and "
                + std::to_string(f->DetailField->count()) + " fields listed";
        });
    measure("omxDefineValueList (two table-field selectors)", plugin::aidDefineValueList,
        { "Wide", "T1", "Id", last, "Id", "Field2" }, [](TActionWizardForm& form) {
            auto* a = dynamic_cast<TTableFieldSelectorFrame*>(form.frame(2));
            auto* b = dynamic_cast<TTableFieldSelectorFrame*>(form.frame(3));
            return std::to_string(a->TableEdit->count()) + " and "
                + std::to_string(b->TableEdit->count()) + " tables, "
                + std::to_string(a->FieldEdit1->count()) + " and "
                + std::to_string(b->FieldEdit2->count()) + " fields listed";
        });
    // Clears the hook before the application goes away, so no lambda that captures this function's
    // locals stays installed.
    SetEditorShownHook({});
    return 0;
}
