// The acceptance run of the field frames on PostgreSQL through ODBC, when
// OMBREXA_PG_DSN names a server (scripts/with-postgres sets it): the editor
// lists the server's tables and fields, and tqhost creates and shows what
// the author defined.

#include "db/connection.h"
#include "tests/action_editor/fields_fixture.h"

namespace omx::editor::test
{
namespace
{

TEST_F(FieldsEditor, AcceptanceOnPostgres)
{
    const char* dsn = std::getenv("OMBREXA_PG_DSN");
    if (!dsn || !*dsn)
        GTEST_SKIP() << "OMBREXA_PG_DSN is not set (run under scripts/with-postgres)";
    {
        db::Connection c(dsn);
        c.executeCommand("DROP TABLE IF EXISTS \"Orders\"");
        c.executeCommand("DROP TABLE IF EXISTS \"Customers\"");
        c.executeCommand("DROP TABLE IF EXISTS customers");
    }
    EXPECT_EQ(runAcceptance(dsn, false),
        "errors: []\n"
        // the server's own reading of the columns made, in the words
        // omxCreateTable takes
        "Id AutoInc PrimaryKey;Title String(40) Required;Code Char(4);Notes Memo;"
        "Paid Boolean Default=True;CustId Integer Default=0;Big BigInt;Amount Currency Default=0;"
        "\"Unit Price\" Float(10,2);Due Date;StartsAt Time;Stamp DateTime;Photo Picture;"
        "\"Extra Note\" String(12)\n"
        "indexes: Orders_pkey;ByCustomer;Orders_Code []\n"
        "record: First,1,\"A1  \",True,1,,0,,,,,,\n"
        "Ann: 2 First\n"
        "Bob: 1 Second\n"
        "[]\n");
}

} // namespace
} // namespace omx::editor::test
