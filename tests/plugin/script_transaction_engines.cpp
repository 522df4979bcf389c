// A transaction the script began is the script's: every action that writes
// inside it (a piece of work of its own, an import, a save) joins it and
// never ends it. After the script's ROLLBACK nothing of the action stays;
// after its COMMIT exactly what the action said it did stays, with the
// script's own rows. On SQLite, and on PostgreSQL and MariaDB when their
// servers are there.

#include "tests/db/db_test_support.h"
#include "tests/host/host_test_support.h"
#include "tests/plugin/engine_script_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace omx
{
namespace
{

class ScriptTransaction : public test::EngineScriptTest
{
protected:
    void writeFile(const std::string& name, const std::string& text)
    {
        std::ofstream(m_dir.file(name)) << text;
    }
};

// The rows' keys are powers of two, so their count and sum name the rows
// that are left: 1 and 2 before the script's transaction, 4 the script's
// own INSERT inside it, 8 and up what the action writes.
TEST_P(ScriptTransaction, AnActionInsideTheScriptsTransactionEndsWithIt)
{
    writeFile("good.csv", "8,eight\n16,sixteen\n");
    // Line 3 is refused by the database (a key that is taken).
    writeFile("refused.csv", "8,eight\n16,sixteen\n1,taken\n32,thirty-two\n");
    struct Case {
        const char* name;
        const char* action;
        const char* error; // what the action reports
        const char* afterRollback; // count, sum and row 1's name
        const char* afterCommit;
    };
    const Case cases[] = {
        { "omxDeleteAll", "omxDeleteAll \"Db\" \"tx\"", "", "2 3 one", "0 0 " },
        { "omxImportFromCSV", "omxImportFromCSV \"Db\" \"tx\" \"[Dir]/good.csv\" \"\"", "",
            "2 3 one", "5 31 one" },
        { "omxImportFromCSV refused at line 3",
            "omxImportFromCSV \"Db\" \"tx\" \"[Dir]/refused.csv\" \"\"", "Line 3: ", "2 3 one",
            "3 7 one" },
        { "omxSaveEdits", "SetVar \"[Db.tx.name]\" \"saved\"\nomxSaveEdits \"Db\" \"tx\"", "",
            "2 3 one", "3 7 saved" },
        { "omxAddRecord and omxSaveEdits",
            "omxAddRecord \"Db\" \"tx\"\nSetVar \"[Db.tx.id]\" \"64\"\nSetVar \"[Db.tx.name]\" "
            "\"added\"\nomxSaveEdits \"Db\" \"tx\"",
            "", "2 3 one", "4 71 one" },
        { "omxEmptyTable", "omxEmptyTable \"Db\" \"tx\"", "", "2 3 one", "0 0 " },
    };
    for (const char* end : { "ROLLBACK", "COMMIT" })
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " then " + end);
            const std::string script = std::string(R"tqs(omxOpenDatabase "Db" "[Conn]"
omxExecSQL "Db" "DROP TABLE IF EXISTS tx" ""
omxCreateTable "Db" "tx" "id Integer PrimaryKey;name String(20)"
omxExecSQL "Db" "INSERT INTO tx (id, name) VALUES (1, 'one')" ""
omxExecSQL "Db" "INSERT INTO tx (id, name) VALUES (2, 'two')" ""
omxExecSQL "Db" "BEGIN" ""
omxExecSQL "Db" "INSERT INTO tx (id, name) VALUES (4, 'four')" ""
omxOpenTable "Db" "tx" ""
SetVar "[omxError]" ""
)tqs") + c.action
                + "\nEcho \"action: [omxError]\"\nomxExecSQL \"Db\" \"" + end + R"tqs(" ""
Echo "ended: [omxError]"
omxExecSQL "Db" "SELECT id, name FROM tx ORDER BY id" "R"
omxSum "Db" "R" "id" "[s]"
Echo "rows: [Db.R.$RecCount] [s] [Db.R.name]"
)tqs";
            const auto r = runResult(script);
            const std::string out = r.out;
            const std::string action = out.substr(0, out.find('\n'));
            if (*c.error) {
                EXPECT_EQ(action.rfind(std::string("action: ") + c.error, 0), 0u) << out;
            } else {
                EXPECT_EQ(action, "action: ") << out;
            }
            EXPECT_NE(out.find("ended: \n"), std::string::npos) << out;
            const std::string expected = std::string("rows: ")
                + (std::string(end) == "ROLLBACK" ? c.afterRollback : c.afterCommit) + "\n";
            EXPECT_EQ(out.substr(out.find("rows: ")), expected) << out;
        }
}

OMX_INSTANTIATE_FOR_ENGINES(ScriptTransaction);

} // namespace
} // namespace omx
