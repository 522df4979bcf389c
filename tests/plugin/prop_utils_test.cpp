/*
 * Tests three helpers on plain strings: turning a field type name into its number, choosing a
 * database kind from a provider and connection string, and taking the CursorLocation and MultiUser
 * pseudo options out of a connection string. Each test walks a table of cases and tags failures
 * with the input, so a broken row names itself.
 */
#include "plugin/core/prop_utils.h"

#include <gtest/gtest.h>

using namespace omx::plugin;

namespace omx
{
namespace
{

TEST(Words, FieldDataTypeNames)
{
    // The names are matched in differing letter case here, and WideString is expected to give 0.
    EXPECT_EQ(FieldDataTypeFromName("fmtbcd"), 37);
    EXPECT_EQ(FieldDataTypeFromName("String"), 24);
    EXPECT_EQ(FieldDataTypeFromName("WideString"), 0);
}

// The provider is matched regardless of case, Excel needs the quoted Extended Properties value,
// and an ODBC string names Sqlite only through its driver.
TEST(DatabaseKinds, FromProviderAndConnection)
{
    const struct {
        const char* provider;
        const char* connection;
        db::DatabaseKind kind;
    } cases[] = {
        { "Microsoft.Jet.OLEDB.4.0", "Data Source=a.mdb", db::DatabaseKind::Access },
        { "microsoft.ace.oledb.12.0", "Data Source=a.xls;Extended Properties=\"Excel 8.0;HDR=Yes\"",
            db::DatabaseKind::Excel },
        { "Microsoft.ACE.OLEDB.12.0", "Extended Properties=Excel 8.0",
            db::DatabaseKind::Access }, // no quote: not Excel
        { "MSDASQL.1", "DSN=shop", db::DatabaseKind::Odbc },
        { "MSDASQL", "Driver={SQLite3 ODBC Driver};Database=a.db", db::DatabaseKind::Sqlite },
        { "SQLOLEDB", "Server=x", db::DatabaseKind::Other },
        { "", "", db::DatabaseKind::Other },
    };
    for (const auto& c : cases)
        EXPECT_EQ(DatabaseKindFromProvider(c.provider, c.connection), c.kind)
            << c.provider << " " << c.connection;
}

// The expected rows show that MultiUser=Yes or True sets a server cursor and a pessimistic lock.
// They also show that spaces around the key and value are allowed, and that an option inside a
// quoted value is left alone.
TEST(ConnectionOptions, PseudoOptionsAreTakenOut)
{
    const struct {
        const char* in;
        CursorLocation cursor;
        LockType lock;
        const char* cleaned;
    } cases[] = {
        { "Provider=MSDASQL;DSN=x;MultiUser=Yes", clUseServer, ltPessimistic,
            "Provider=MSDASQL;DSN=x" },
        { "Provider=MSDASQL;CursorLocation=server;DSN=x", clUseServer, ltOptimistic,
            "Provider=MSDASQL;DSN=x" },
        { "CursorLocation=Client;MultiUser=No;DSN=x", clUseClient, ltOptimistic, "DSN=x" },
        { "DSN=x; MultiUser = True", clUseServer, ltPessimistic, "DSN=x" },
        { "DSN=\"a;MultiUser=Yes\";PWD=p", clUseClient, ltOptimistic,
            "DSN=\"a;MultiUser=Yes\";PWD=p" },
        { "DSN=x;", clUseClient, ltOptimistic, "DSN=x;" },
        { "", clUseClient, ltOptimistic, "" },
    };
    for (const auto& c : cases) {
        CursorLocation cursor = clUseClient;
        LockType lock = ltOptimistic;
        // Starting from "stale" shows that the cleaned string is always overwritten, even for
        // empty input.
        std::string cleaned = "stale";
        SplitConnectionOptions(c.in, cursor, lock, cleaned);
        EXPECT_EQ(cursor, c.cursor) << c.in;
        EXPECT_EQ(lock, c.lock) << c.in;
        EXPECT_EQ(cleaned, c.cleaned) << c.in;
    }
    // The caller's own choice stands when the string says nothing.
    CursorLocation cursor = clUseServer;
    LockType lock = ltReadOnly;
    std::string cleaned;
    SplitConnectionOptions("DSN=x", cursor, lock, cleaned);
    EXPECT_EQ(cursor, clUseServer);
    EXPECT_EQ(lock, ltReadOnly);
}

} // namespace
} // namespace omx
