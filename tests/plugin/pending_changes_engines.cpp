// A change made in the record variables goes into the database when the
// script saves or leaves the record, only if the database accepts it. On
// SQLite and on each database server (PostgreSQL when OMBREXA_PG_DSN is
// set, MariaDB when OMBREXA_MY_DSN is set): a second connection changes the
// row under the script's pending change, the script's save is refused, and
// no action that would post the change afterwards writes it, whether the
// row stays changed or is put back as it was read.

#include "tests/db/db_test_support.h"
#include "tests/host/host_test_support.h"
#include "tests/plugin/engine_script_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace omx
{
namespace
{

const char* const kRefused = "Row cannot be located for updating. Some values may have been "
                             "changed since it was last read.";

class PendingChanges : public test::EngineScriptTest
{
protected:
    // The table "stock" made anew (through "Other"), opened as "Db"'s table,
    // its first record's name set to "mine" in its variable while "Other"
    // changes that row's name to "theirs"; then the script's save, refused.
    static std::string refusedSave()
    {
        return R"tqs(omxOpenDatabase "Db" "[Conn]"
omxOpenDatabase "Other" "[Conn]"
omxExecSQL "Other" "DROP TABLE IF EXISTS stock" ""
omxCreateTable "Other" "stock" "id Integer PrimaryKey;name String(20);qty Integer"
omxExecSQL "Other" "INSERT INTO stock (id, name, qty) VALUES (1, 'pen', 10), (2, 'ink', 20), (3, 'nib', 30)" ""
SetVar "[omxError]" ""
omxOpenTable "Db" "stock" ""
SetVar "[Db.stock.name]" "mine"
omxExecSQL "Other" "UPDATE stock SET name = 'theirs' WHERE id = 1" ""
omxSaveEdits "Db" "stock"
Echo "save: [omxError]"
SetVar "[omxError]" ""
)tqs";
    }

    static constexpr const char* kStored
        = R"tqs(omxExecSQL "Other" "SELECT name FROM stock WHERE id = 1" "R"
Echo "stored: [Other.R.name]"
)tqs";

    static constexpr const char* kHandler = R"tqs(Quit
:Ombix_OnError
Return
)tqs";
};

// The save-before step: an action that walks, changes or re-reads the
// records of a table first saves its changed record, and stops when that
// save is refused. Each call of the step in the code, named by the function
// it is called from, is found here; the table below names for each case
// the function its action goes through, so that a caller the table misses
// fails (SaveBeforeStepCallersAreAllInTheTable).
const char* const kSaveBeforeStep
    = R"((\bSaveEdits\(false\)|\bsaveEditsOf\(|\bSaveAllEdits\(|\bscriptMove\())";

// Callers of the step that no script action of the table reaches, and why.
const std::map<std::string, std::string>& callersOutsideTheTable()
{
    static const std::map<std::string, std::string> callers = {
        { "hostObjectMessage", "the host's message to a grid window, no action" },
        { "refreshDetail",
            "a master's move saves its details' records (the move is in the table)" },
        { "RefreshTable",
            "omxRefresh drops a refused change first, without a report "
            "(ARefusedChangeGoesInWhenSavedOnPurpose)" },
        { "ShowGrid", "grid actions: the user-interface module, shown in a host object" },
        { "HideGrid", "grid actions: the user-interface module, shown in a host object" },
        { "SetGridProperties", "grid actions: the user-interface module" },
        { "DefineValueList", "grid actions: the user-interface module" },
        { "runExport", "HTML and XML exports: the user-interface module's grid" },
        { "ListPrint", "list printing: the user-interface module, a printer" },
        { "RunReport", "reports: the user-interface module, a printer" },
    };
    return callers;
}

// The functions that call the save-before step, found in the source tree.
std::set<std::string> saveBeforeStepCallers()
{
    namespace fs = std::filesystem;
    const std::regex step(kSaveBeforeStep);
    const std::regex definition(R"(^[A-Za-z].*?\b(\w+)\s*\()");
    std::set<std::string> callers;
    const fs::path source(OMBREXA_SOURCE_DIR);
    for (const auto& e : fs::recursive_directory_iterator(source / "plugin")) {
        if (e.path().extension() != ".cpp")
            continue;
        std::ifstream in(e.path());
        std::string line, function;
        while (std::getline(in, line)) {
            std::smatch m;
            // A definition starts at the line's first column in this code.
            if (std::regex_search(line, m, definition)) {
                function = m[1];
                continue;
            }
            const auto comment = line.find("//");
            // The step's own forms call one another.
            static const std::set<std::string> forms
                = { "SaveEdits", "saveEditsOf", "SaveAllEdits", "scriptMove" };
            if (std::regex_search(line.substr(0, comment), step) && !forms.count(function))
                callers.insert(function);
        }
    }
    return callers;
}

struct RefusedSaveCase {
    const char* action;
    int id; // the action's number
    const char* via; // the function of the code it goes through ("" when it posts itself)
    bool reports = true; // it meets the change and reports the refusal
    const char* error = nullptr; // what it reports last, when not the refusal
    int before = 0; // actions the case runs before its own
    const char* check = nullptr; // a script that shows what the action did not do
    const char* shows = nullptr; // what it must print
};

const std::vector<RefusedSaveCase>& refusedSaveCases()
{
    static const std::vector<RefusedSaveCase> cases = {
        { "omxNext \"Db\" \"stock\"", 207, "Next" },
        { "omxPrev \"Db\" \"stock\"", 208, "Prior" },
        { "omxFirst \"Db\" \"stock\"", 209, "First" },
        { "omxLast \"Db\" \"stock\"", 210, "Last" },
        { "omxGotoRecord \"Db\" \"stock\" \"2\"", 225, "GotoRecord" },
        { "omxAddRecord \"Db\" \"stock\"", 232, "Append" },
        { "omxFind \"Db\" \"stock\" \"name\" \"ink\" \"\"", 245, "find" },
        { "omxFindNext \"Db\" \"stock\"", 246, "find" },
        { "omxSort \"Db\" \"stock\" \"qty DESC\"", 222, "Sort" },
        { "omxUnSort \"Db\" \"stock\"", 223, "Sort" },
        { "omxQuery \"Db\" \"stock\" \"qty > 0\"", 205, "ExecSQL" },
        { "omxShowAll \"Db\" \"stock\"", 206, "ExecSQL" },
        { "omxSum \"Db\" \"stock\" \"qty\" \"[r]\"", 236, "Aggregate" },
        { "omxMin \"Db\" \"stock\" \"qty\" \"[r]\"", 237, "Aggregate" },
        { "omxMax \"Db\" \"stock\" \"qty\" \"[r]\"", 238, "Aggregate" },
        { "omxAvg \"Db\" \"stock\" \"qty\" \"[r]\"", 239, "Aggregate" },
        { "omxFieldToVar \"Db\" \"stock\" \"name\" \"[r]\" \"\"", 247, "FieldValuesText" },
        { "omxStrReplace \"Db\" \"stock\" \"name\" \"i\" \"I\"", 243, "ReplaceInField" },
        { "omxExportToCSV \"Db\" \"stock\" \"[Dir]/out.csv\" \"\"", 228, "ExportCSV" },
        { "omxDeleteAll \"Db\" \"stock\"", 234, "" },
        { "omxExecSQL \"Db\" \"SELECT * FROM stock WHERE qty > 0\" \"stock\"", 204, "ExecSQL" },
        { "omxCloseTable \"Db\" \"stock\"", 203, "", false },
        { "omxImportFromCSV \"Db\" \"stock\" \"[Dir]/more.csv\" \"\"", 229, "ImportCSV", true,
            nullptr, 0,
            "omxExecSQL \"Other\" \"SELECT id FROM stock\" \"N\"\nEcho \"rows: "
            "[Other.N.$RecCount] [Db.stock.$RecCount]\"\n",
            "rows: 3 3" },
        { "omxAddField \"Db\" \"stock\" \"extra\" \"Integer\"", 250, "AddField", true, nullptr, 0,
            "omxFieldExists \"Other\" \"stock\" \"extra\" \"[e]\"\nEcho \"extra: [e]\"\n",
            "extra: False" },
        { "omxDropField \"Db\" \"stock\" \"qty\"", 253, "DropField", true, nullptr, 0,
            "omxFieldExists \"Other\" \"stock\" \"qty\" \"[e]\"\nEcho \"qty: [e]\"\n",
            "qty: True" },
        { "omxCreateIndex \"Db\" \"stock\" \"qty\" \"ix_qty\" \"\"", 221, "CreateIndex", true,
            nullptr, 0,
            "omxCreateIndex \"Other\" \"stock\" \"qty\" \"ix_qty\" \"\"\nEcho "
            "\"index: [omxError]\"\n",
            "index: \n" },
        { "omxCreateIndex \"Other\" \"stock\" \"qty\" \"ix_qty\" \"\"\nomxDropIndex \"Db\" "
          "\"stock\" \"ix_qty\"",
            271, "DropIndex", true, nullptr, 1,
            "omxDropIndex \"Other\" \"stock\" \"ix_qty\"\nEcho \"dropped: [omxError]\"\n",
            "dropped: \n" },
    };
    return cases;
}

// Every caller of the save-before step is reached by a case of the table
// (or is named above with the reason it is not), and every function the
// table names still calls it.
TEST(RefusedSaveTable, SaveBeforeStepCallersAreAllInTheTable)
{
    const std::set<std::string> callers = saveBeforeStepCallers();
    ASSERT_FALSE(callers.empty());
    std::set<std::string> covered;
    for (const RefusedSaveCase& c : refusedSaveCases())
        if (*c.via)
            covered.insert(c.via);
    for (const std::string& caller : callers)
        EXPECT_TRUE(covered.count(caller) || callersOutsideTheTable().count(caller))
            << caller
            << " calls the save-before step; no case of the refused-save table reaches it";
    for (const std::string& via : covered)
        EXPECT_TRUE(callers.count(via)) << via << " is in the table but calls no save-before step";
    for (const auto& [caller, why] : callersOutsideTheTable())
        EXPECT_TRUE(callers.count(caller)) << caller << " (" << why << ") calls it no longer";
}

// Every call of the save-before step stops its action when the save is
// refused: its answer is tested, or dropped in so many words where nothing
// follows it.
TEST(RefusedSaveTable, EveryCallerStopsWhenTheSaveIsRefused)
{
    namespace fs = std::filesystem;
    const std::regex step(kSaveBeforeStep);
    const std::regex stops(R"(if \(!.*(SaveEdits\(false\)|saveEditsOf\(|SaveAllEdits\())"
                           R"(|static_cast<void>\(|(return|saved =) .*SaveEdits\(false\))");
    int calls = 0;
    for (const auto& e :
        fs::recursive_directory_iterator(fs::path(OMBREXA_SOURCE_DIR) / "plugin")) {
        if (e.path().extension() != ".cpp")
            continue;
        std::ifstream in(e.path());
        std::string line;
        for (int n = 1; std::getline(in, line); ++n) {
            const std::string code = line.substr(0, line.find("//"));
            if (!std::regex_search(code, step) || code.find("scriptMove") != std::string::npos
                || (!code.empty() && code[0] != ' '))
                continue;
            ++calls;
            EXPECT_TRUE(std::regex_search(code, stops))
                << e.path().filename().string() << ":" << n
                << " goes on after a refused save: " << line;
        }
    }
    EXPECT_GT(calls, 10);
}

// Every action that posts a pending change on its way (it walks, reads,
// searches, exports, imports, changes or moves the records, or saves all
// edits first): after the refused save it writes nothing of the change and
// does nothing else, reports the refusal at most once, and the database
// keeps the other user's value, also when the other user has put back the
// value the change was made on. Closing the database afterwards writes
// nothing either.
TEST_P(PendingChanges, ARefusedChangeIsWrittenByNoLaterAction)
{
    std::ofstream(m_dir.file("more.csv")) << "4,cap,40\n";
    for (const bool putBack : { false, true }) {
        for (const RefusedSaveCase& c : refusedSaveCases()) {
            SCOPED_TRACE(std::string(c.action) + (putBack ? " (value put back)" : ""));
            const std::string script = refusedSave()
                + (putBack ? "omxExecSQL \"Other\" \"UPDATE stock SET name = 'pen' WHERE id = 1\" "
                             "\"\"\n"
                           : "")
                + c.action + "\nEcho \"action: [omxError]\"\n" + kStored + (c.check ? c.check : "")
                + "omxCloseDatabase \"Db\"\n" + kStored + kHandler;
            const auto r = runResult(script);
            const std::string other = putBack ? "pen" : "theirs";
            const std::string error = c.error ? c.error : c.reports ? kRefused : "";
            const std::string head = "save: " + std::string(kRefused) + "\naction: " + error
                + "\nstored: " + other + "\n";
            const std::string tail = "stored: " + other + "\n";
            ASSERT_GE(r.out.size(), head.size() + tail.size()) << r.out;
            EXPECT_EQ(r.out.substr(0, head.size()), head);
            EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
            // What the check printed: the action did nothing else.
            const std::string checked
                = r.out.substr(head.size(), r.out.size() - head.size() - tail.size());
            if (c.shows)
                EXPECT_NE(checked.find(c.shows), std::string::npos) << checked;
            else
                EXPECT_EQ(checked, "");
            // The refusal is reported once by the save, and at most once by
            // the action (which may report a failure of its own as well).
            const auto reports = test::reportsByAction(r);
            auto save = std::find_if(reports.begin(), reports.end(),
                [](const test::ActionReports& a) { return a.id == 241; });
            ASSERT_NE(save, reports.end());
            EXPECT_EQ(save->shown, 1);
            const auto action = save + (putBack ? 2 : 1) + c.before;
            ASSERT_LT(action - reports.begin(), std::ptrdiff_t(reports.size()));
            ASSERT_EQ(action->id, c.id);
            const int expected = (c.reports ? 1 : 0) + (c.error ? 1 : 0);
            EXPECT_EQ(action->shown, expected);
            EXPECT_EQ(action->handlerRuns, expected);
            // Closing the database drops the change without a report.
            const auto close = std::find_if(action + 1, reports.end(),
                [](const test::ActionReports& a) { return a.id == 201; });
            ASSERT_NE(close, reports.end());
            EXPECT_EQ(close->shown, 0);
            EXPECT_EQ(close->handlerRuns, 0);
        }
    }
}

// The refused change goes in when the script saves it on purpose: saving
// it again, or changing the record again and leaving it, once the row
// holds what the change was made on again; or, after
// omxRefresh or omxCancelEdits (which show the other user's value and
// report nothing), the change made again and saved or left.
TEST_P(PendingChanges, ARefusedChangeGoesInWhenSavedOnPurpose)
{
    struct Case {
        const char* name;
        const char* then;
        const char* out; // after the refused save
    };
    const Case cases[] = {
        { "saved again", R"tqs(omxExecSQL "Other" "UPDATE stock SET name = 'pen' WHERE id = 1" ""
omxSaveEdits "Db" "stock"
Echo "again: [[omxError]]"
)tqs",
            "again: []\nstored: mine\n" },
        { "changed again", R"tqs(omxExecSQL "Other" "UPDATE stock SET name = 'pen' WHERE id = 1" ""
SetVar "[Db.stock.qty]" "12"
omxNext "Db" "stock"
Echo "left: [Db.stock.$RecNum] [[omxError]]"
)tqs",
            "left: 2 []\nstored: mine\n" },
        { "refreshed", R"tqs(omxRefresh "Db" "stock"
Echo "refreshed: [Db.stock.name] [[omxError]]"
SetVar "[Db.stock.name]" "mine"
omxSaveEdits "Db" "stock"
Echo "again: [[omxError]]"
)tqs",
            "refreshed: theirs []\nagain: []\nstored: mine\n" },
        { "cancelled", R"tqs(omxCancelEdits "Db" "stock"
Echo "cancelled: [Db.stock.name] [[omxError]]"
SetVar "[Db.stock.name]" "mine"
omxNext "Db" "stock"
Echo "left: [Db.stock.$RecNum] [[omxError]]"
)tqs",
            "cancelled: theirs []\nleft: 2 []\nstored: mine\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = runResult(refusedSave() + c.then + kStored + kHandler);
        EXPECT_EQ(r.out, "save: " + std::string(kRefused) + "\n" + c.out);
    }
}

// The table "vr" with two records, opened as "Db"'s table.
const char* const kTwoRecords = R"tqs(omxOpenDatabase "Db" "[Conn]"
omxExecSQL "Db" "DROP TABLE IF EXISTS vr" ""
omxCreateTable "Db" "vr" "id Integer PrimaryKey;name String(20);qty Integer"
omxExecSQL "Db" "INSERT INTO vr (id, name, qty) VALUES (1, 'pen', 10), (2, 'ink', 20)" ""
omxOpenTable "Db" "vr" ""
)tqs";

const char* const kStoredVr = R"tqs(omxExecSQL "Db" "SELECT name, qty FROM vr WHERE id = 1" "R"
Echo "stored: [Db.R.name] [Db.R.qty]"
)tqs";

// A record text refused on one field changes no field of the record: the
// next move saves nothing, and the error names the field.
TEST_P(PendingChanges, ARecordTextRefusedOnOneFieldLeavesTheRecordWhole)
{
    const std::string out = run(
        std::string(kTwoRecords) + R"tqs(omxVarToRecord "Db" "vr" "1,half written,notanumber" ""
Echo "text: [omxError]"
Echo "record: [Db.vr.name] [Db.vr.qty]"
omxNext "Db" "vr"
Echo "next: [omxError]"
)tqs" + kStoredVr);
    EXPECT_EQ(out.rfind("text: Field qty: ", 0), 0u) << out;
    EXPECT_NE(out.find("notanumber"), std::string::npos) << out;
    EXPECT_NE(out.find("\nrecord: pen 10\nnext: \nstored: pen 10\n"), std::string::npos) << out;
}

// The same for record variables: one the field refuses leaves every field
// of the record as it was, and nothing written later saves the others.
TEST_P(PendingChanges, RecordVariablesRefusedOnOneFieldLeaveTheRecordWhole)
{
    const std::string out
        = run(std::string(kTwoRecords) + R"tqs(SetVar "[Db.vr.name]" "half written"
SetVar "[Db.vr.qty]" "notanumber"
omxNext "Db" "vr"
Echo "next: [omxError]"
omxFirst "Db" "vr"
Echo "first: [omxError] [Db.vr.name] [Db.vr.qty]"
)tqs" + kStoredVr);
    EXPECT_EQ(out.rfind("next: Field qty: ", 0), 0u) << out;
    EXPECT_NE(out.find("\nfirst:  pen 10\nstored: pen 10\n"), std::string::npos) << out;
}

// A record variable whose text the field cannot take is reported where it
// is met, once: omxRefresh drops it without a report (and no failure is
// left in [omxError]), closing the table or the database does not report it
// again, as with a row the database refused.
TEST_P(PendingChanges, ATextRefusedByItsFieldIsNotReportedAgain)
{
    for (const char* then :
        { "omxRefresh \"Db\" \"vr\"\nEcho \"refreshed: [omxError] [Db.vr.qty]\"",
            "omxCloseTable \"Db\" \"vr\"\nEcho \"closed: [omxError]\"",
            "omxCloseDatabase \"Db\"\nEcho \"closed: [omxError]\"" }) {
        SCOPED_TRACE(then);
        const auto r = runResult(std::string(kTwoRecords) + R"tqs(SetVar "[Db.vr.qty]" "abc"
omxSaveEdits "Db" "vr"
Echo "save: [omxError]"
)tqs" + then + "\n"
            + kHandler);
        EXPECT_EQ(r.out.rfind("save: Field qty: ", 0), 0u) << r.out;
        EXPECT_NE(
            r.out.find(std::string(then).find("Refresh") != std::string::npos ? "refreshed:  10\n"
                                                                              : "closed: \n"),
            std::string::npos)
            << r.out;
        const auto reports = test::reportsByAction(r);
        auto save = std::find_if(reports.begin(), reports.end(),
            [](const test::ActionReports& a) { return a.id == 241; });
        ASSERT_NE(save, reports.end());
        EXPECT_EQ(save->shown, 1);
        for (auto a = save + 1; a != reports.end(); ++a) {
            EXPECT_EQ(a->shown, 0) << "action " << a->id;
            EXPECT_EQ(a->handlerRuns, 0) << "action " << a->id;
        }
    }
}

// Without auto-edit, an action that walks or searches the records and
// comes back to the record leaves the changed variable as the script set
// it, so omxSaveEdits saves it; an action that reads the records again
// saves a change made in the record (omxVarToRecord) as a move would,
// and never drops it without a word.
TEST_P(PendingChanges, WithoutAutoEditChangesAreKeptUntilSaved)
{
    struct Case {
        const char* action;
        const char* stored;
    };
    const Case walks[] = {
        { "omxSum \"Db\" \"vr\" \"qty\" \"[r]\"", "mine 10" },
        { "omxExportToCSV \"Db\" \"vr\" \"[Dir]/out.csv\" \"\"", "mine 10" },
        { "omxFind \"Db\" \"vr\" \"name\" \"nothing like it\" \"\"", "mine 10" },
    };
    for (const Case& c : walks) {
        SCOPED_TRACE(c.action);
        const std::string out
            = run(std::string(kTwoRecords) + R"tqs(omxSetAutoEdit "Db" "vr" "No"
SetVar "[Db.vr.name]" "mine"
)tqs" + c.action + R"tqs(
Echo "after: [Db.vr.name]"
omxSaveEdits "Db" "vr"
Echo "saved: [omxError]"
)tqs" + kStoredVr);
        EXPECT_NE(out.find("after: mine\nsaved: \nstored: " + std::string(c.stored) + "\n"),
            std::string::npos)
            << out;
    }
    const Case reads[] = {
        { "omxQuery \"Db\" \"vr\" \"qty > 0\"", "pen 77" },
        { "omxShowAll \"Db\" \"vr\"", "pen 77" },
        { "omxExecSQL \"Db\" \"SELECT * FROM vr\" \"vr\"", "pen 77" },
        { "omxAddField \"Db\" \"vr\" \"extra\" \"Integer\"", "pen 77" },
        { "omxDropField \"Db\" \"vr\" \"name\"", "" },
    };
    for (const Case& c : reads) {
        SCOPED_TRACE(c.action);
        const std::string out
            = run(std::string(kTwoRecords) + R"tqs(omxSetAutoEdit "Db" "vr" "No"
omxVarToRecord "Db" "vr" "1,pen,77" ""
)tqs" + c.action + R"tqs(
Echo "action: [omxError]"
omxExecSQL "Db" "SELECT qty FROM vr WHERE id = 1" "R"
Echo "qty: [Db.R.qty]"
)tqs");
        EXPECT_NE(out.find("action: \nqty: 77\n"), std::string::npos) << out;
    }
}

// omxDropTable, and any statement that drops a table, closes only the
// tables and results whose table was dropped, without saving a change
// pending in them; the words in a text drop nothing.
TEST_P(PendingChanges, DroppingATableClosesOnlyWhatReadsIt)
{
    const std::string out = run(std::string(kTwoRecords)
        + R"tqs(omxCreateTable "Db" "gone" "id Integer PrimaryKey;name String(20)"
omxExecSQL "Db" "INSERT INTO gone (id, name) VALUES (1, 'old')" ""
omxExecSQL "Db" "SELECT * FROM vr WHERE qty < 15" "Cheap"
omxExecSQL "Db" "SELECT * FROM gone" "Old"
omxSetAutoEdit "Db" "Cheap" "No"
SetVar "[Db.Cheap.name]" "unsaved"
omxVarToRecord "Db" "Old" "1,unsaved too" ""
omxExecSQL "Db" "UPDATE vr SET name = 'drop table soon' WHERE id = 2" ""
Echo "update: [omxError]"
omxDropTable "Db" "gone"
Echo "drop: [omxError]"
omxCancelEdits "Db" "Cheap"
Echo "cheap: [omxError] [Db.Cheap.$RecCount] [Db.Cheap.name]"
omxCancelEdits "Db" "Old"
Echo "old: [omxError]"
)tqs" + kStoredVr);
    EXPECT_NE(out.find("update: \ndrop: \ncheap:  1 pen\n"), std::string::npos) << out;
    EXPECT_NE(out.find("old: "), std::string::npos) << out;
    EXPECT_EQ(out.find("old: \n"), std::string::npos) << out;
    EXPECT_NE(out.find("stored: pen 10\n"), std::string::npos) << out;
}

// omxDeleteAll on the result of a statement deletes the rows of its
// records and shows the result empty, without an error.
TEST_P(PendingChanges, DeleteAllOnAResultDeletesItsRows)
{
    const std::string out = run(
        std::string(kTwoRecords) + R"tqs(omxExecSQL "Db" "SELECT * FROM vr WHERE qty < 15" "Cheap"
omxDeleteAll "Db" "Cheap"
Echo "deleted: [omxError] [Db.Cheap.$RecCount]"
omxExecSQL "Db" "SELECT id FROM vr" "All"
Echo "left: [Db.All.$RecCount] [Db.All.id]"
)tqs");
    EXPECT_EQ(out, "deleted:  0\nleft: 1 2\n");
}

OMX_INSTANTIATE_FOR_ENGINES(PendingChanges);

} // namespace
} // namespace omx
