// A table the script names in another letter case than the database stores
// it: every action that builds a statement over it writes the stored name,
// as opening the table found it, also where the server tells case apart
// (PostgreSQL folds unquoted names to lower case and keeps quoted ones as
// they are; MariaDB on Linux keeps table names as files, in their case).
// A table made lower case (unquoted) and one made with a quoted mixed-case
// name, each named otherwise by the script. On SQLite, and on PostgreSQL and
// MariaDB when their servers are there.

#include "tests/db/db_test_support.h"
#include "tests/host/host_test_support.h"
#include "tests/plugin/engine_script_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace omx
{
namespace
{

class TableNames : public test::EngineScriptTest
{
};

TEST_P(TableNames, EveryActionFindsTheStoredName)
{
    // A double quote inside a parameter is written [#34].
    const std::string q = mariaDb() ? "`" : "[#34]";
    struct Case {
        const char* made; // the name in CREATE TABLE
        const char* id; // the name the script uses
        const char* other; // the second table, for the relationship
    };
    const Case cases[] = {
        { "items", "ITEMS", "Mixed" },
        { "items", "Items", "MIXED" },
        { "Mixed", "mixed", "items" },
        { "Mixed", "MIXED", "ITEMS" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.made) + " named " + c.id);
        const std::string made = q + c.made + q;
        const std::string id = c.id;
        const std::string script = R"tqs(omxOpenDatabase "Db" "[Conn]"
omxExecSQL "Db" "DROP TABLE IF EXISTS items" ""
omxExecSQL "Db" "DROP TABLE IF EXISTS )tqs"
            + q + "Mixed" + q + R"tqs(" ""
omxExecSQL "Db" "CREATE TABLE items (id INTEGER PRIMARY KEY, name VARCHAR(20))" ""
omxExecSQL "Db" "CREATE TABLE )tqs"
            + q + "Mixed" + q + R"tqs( (id INTEGER PRIMARY KEY, name VARCHAR(20))" ""
omxExecSQL "Db" "INSERT INTO )tqs"
            + made + R"tqs( (id, name) VALUES (1, 'apple'), (2, 'banana'), (3, 'avocado')" ""
omxExecSQL "Db" "INSERT INTO )tqs"
            + (std::string(c.made) == "items" ? q + "Mixed" + q : "items")
            + R"tqs( (id, name) VALUES (1, 'one')" ""
SetVar "[omxError]" ""
omxOpenTable "Db" "ID" ""
Echo "open: [Db.ID.$RecCount] [omxError]"
omxQuery "Db" "ID" "name LIKE 'a%'"
Echo "query: [Db.ID.$RecCount] [omxError]"
omxShowAll "Db" "ID"
Echo "all: [Db.ID.$RecCount] [omxError]"
omxAddField "Db" "ID" "extra" "Integer"
omxFieldExists "Db" "ID" "extra" "[f]"
Echo "added: [f] [Db.ID.$RecCount] [omxError]"
omxDropField "Db" "ID" "extra"
omxFieldExists "Db" "ID" "extra" "[f]"
Echo "dropped: [f] [omxError]"
omxCreateIndex "Db" "ID" "name" "ix_name" ""
omxDropIndex "Db" "ID" "ix_name"
Echo "index: [omxError]"
omxCreateView "Db" "ID" "v_names"
omxExecSQL "Db" "SELECT * FROM v_names" "V"
Echo "view: [Db.V.$RecCount] [omxError]"
omxExecSQL "Db" "DROP VIEW v_names" ""
omxOpenTable "Db" "OTHER" ""
omxDefineRelationship "Db" "OTHER" "id" "ID" "id" "*"
omxEndRelationship "Db" "OTHER" "ID"
Echo "related: [Db.ID.$RecCount] [omxError]"
omxQuery "Db" "ID" "name LIKE 'b%'"
omxDeleteAll "Db" "ID"
omxShowAll "Db" "ID"
Echo "deleted: [Db.ID.$RecCount] [omxError]"
omxEmptyTable "Db" "ID"
Echo "emptied: [Db.ID.$RecCount] [omxError]"
omxCloseTable "Db" "ID"
omxDropTable "Db" "ID"
omxTableExists "Db" "ID" "[e]"
Echo "gone: [e] [omxError]"
)tqs";
        std::string text = script;
        for (std::size_t at; (at = text.find("\"ID\"")) != std::string::npos;)
            text.replace(at, 4, "\"" + id + "\"");
        for (std::size_t at; (at = text.find("\"OTHER\"")) != std::string::npos;)
            text.replace(at, 7, std::string("\"") + c.other + "\"");
        for (std::size_t at; (at = text.find(".ID.")) != std::string::npos;)
            text.replace(at, 4, "." + id + ".");
        EXPECT_EQ(run(text),
            "open: 3 \nquery: 2 \nall: 3 \nadded: True 3 \ndropped: False \n"
            "index: \nview: 3 \nrelated: 3 \ndeleted: 2 \nemptied: 0 \ngone: False \n");
    }
}

OMX_INSTANTIATE_FOR_ENGINES(TableNames);

} // namespace
} // namespace omx
