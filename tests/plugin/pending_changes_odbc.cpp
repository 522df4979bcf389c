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
#include <string>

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

// Every action that posts a pending change on its way (it walks, reads,
// searches, exports or moves the records, or saves all edits first): after
// the refused save it writes nothing of the change, reports the refusal at
// most once, and the database keeps the other user's value, also when the
// other user has put back the value the change was made on. Closing the
// database afterwards writes nothing either.
TEST_P(PendingChanges, ARefusedChangeIsWrittenByNoLaterAction)
{
    struct Case {
        const char* action;
        int id; // the action's number
        bool reports; // it meets the change and reports the refusal
        const char* error = nullptr; // what it reports last, when not the refusal
    };
    const Case cases[] = {
        { "omxNext \"Db\" \"stock\"", 207, true },
        { "omxPrev \"Db\" \"stock\"", 208, true },
        { "omxFirst \"Db\" \"stock\"", 209, true },
        { "omxLast \"Db\" \"stock\"", 210, true },
        { "omxGotoRecord \"Db\" \"stock\" \"2\"", 225, true },
        { "omxAddRecord \"Db\" \"stock\"", 232, true },
        { "omxFind \"Db\" \"stock\" \"name\" \"ink\" \"\"", 245, true },
        { "omxFindNext \"Db\" \"stock\"", 246, true, "No matching records found." },
        { "omxSort \"Db\" \"stock\" \"qty DESC\"", 222, true },
        { "omxUnSort \"Db\" \"stock\"", 223, true },
        { "omxQuery \"Db\" \"stock\" \"qty > 0\"", 205, true },
        { "omxShowAll \"Db\" \"stock\"", 206, true },
        { "omxSum \"Db\" \"stock\" \"qty\" \"[r]\"", 236, true },
        { "omxMin \"Db\" \"stock\" \"qty\" \"[r]\"", 237, true },
        { "omxMax \"Db\" \"stock\" \"qty\" \"[r]\"", 238, true },
        { "omxAvg \"Db\" \"stock\" \"qty\" \"[r]\"", 239, true },
        { "omxFieldToVar \"Db\" \"stock\" \"name\" \"[r]\" \"\"", 247, true },
        { "omxStrReplace \"Db\" \"stock\" \"name\" \"i\" \"I\"", 243, true },
        { "omxExportToCSV \"Db\" \"stock\" \"[Dir]/out.csv\" \"\"", 228, true },
        { "omxDeleteAll \"Db\" \"stock\"", 234, true },
        { "omxExecSQL \"Db\" \"SELECT * FROM stock WHERE qty > 0\" \"stock\"", 204, true },
        { "omxCloseTable \"Db\" \"stock\"", 203, false },
    };
    for (const bool putBack : { false, true }) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.action) + (putBack ? " (value put back)" : ""));
            const std::string script = refusedSave()
                + (putBack ? "omxExecSQL \"Other\" \"UPDATE stock SET name = 'pen' WHERE id = 1\" "
                             "\"\"\n"
                           : "")
                + c.action + "\nEcho \"action: [omxError]\"\n" + kStored
                + "omxCloseDatabase \"Db\"\n" + kStored + kHandler;
            const auto r = runResult(script);
            const std::string other = putBack ? "pen" : "theirs";
            const std::string error = c.error ? c.error : c.reports ? kRefused : "";
            EXPECT_EQ(r.out,
                "save: " + std::string(kRefused) + "\naction: " + error + "\nstored: " + other
                    + "\nstored: " + other + "\n");
            // The refusal is reported once by the save, and at most once by
            // the action (which may report a failure of its own as well).
            const auto reports = test::reportsByAction(r);
            auto save = std::find_if(reports.begin(), reports.end(),
                [](const test::ActionReports& a) { return a.id == 241; });
            ASSERT_NE(save, reports.end());
            EXPECT_EQ(save->shown, 1);
            const auto action = save + (putBack ? 2 : 1);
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

INSTANTIATE_TEST_SUITE_P(Engines, PendingChanges,
    ::testing::Values(db::test::sqliteNativeBackend(), db::test::postgresOdbcBackend(),
        db::test::mariadbOdbcBackend()),
    [](const ::testing::TestParamInfo<db::test::BackendSetup>& info) { return info.param.name; });

} // namespace
} // namespace omx
