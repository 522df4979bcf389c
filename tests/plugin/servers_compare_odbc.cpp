// One publication script over the Chinook sample on SQLite and on each
// database server: PostgreSQL when OMBREXA_PG_DSN is set (scripts/
// with-postgres), MariaDB when OMBREXA_MY_DSN is set (scripts/with-mariadb).
// The tables the script uses are copied into the server's fresh database
// through the data layer; the script runs with only its connection
// different, and what it echoes and the report it prints must be the same
// as on the SQLite file, apart from what docs/databases.md says differs.

#include "db/connection.h"
#include "db/prepared_command.h"
#include "tests/db/db_test_support.h"
#include "tests/host/host_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace omx
{
namespace
{

// The tables of the sample the script reads, with their columns in portable
// SQL types ("DATETIME" stands for the server's date-and-time type).
struct SampleTable {
    // Table name as spelled in the SQLite sample; copySample quotes it on both sides, so the
    // server table keeps this mixed case, which the script then uses.
    const char* name;
    // Types are written once for all databases; only the literal "DATETIME" is swapped, for the
    // dateTimeType that copySample is given.
    std::vector<std::pair<const char*, const char*>> columns; // the first is the key
};

// Returns the same vector on every call; copySample creates and fills the tables in this order,
// and no foreign keys are declared, so the order carries no constraint.
const std::vector<SampleTable>& sampleTables()
{
    // A function-local static is built once, on first use, and C++11 makes that initialisation
    // thread-safe.
    static const std::vector<SampleTable> tables {
        { "Artist", { { "ArtistId", "INTEGER" }, { "Name", "VARCHAR(120)" } } },
        { "Album",
            { { "AlbumId", "INTEGER" }, { "Title", "VARCHAR(160)" }, { "ArtistId", "INTEGER" } } },
        { "Genre", { { "GenreId", "INTEGER" }, { "Name", "VARCHAR(120)" } } },
        { "Track",
            { { "TrackId", "INTEGER" }, { "Name", "VARCHAR(200)" }, { "AlbumId", "INTEGER" },
                { "MediaTypeId", "INTEGER" }, { "GenreId", "INTEGER" },
                { "Composer", "VARCHAR(220)" }, { "Milliseconds", "INTEGER" },
                { "Bytes", "INTEGER" }, { "UnitPrice", "NUMERIC(10,2)" } } },
        { "Invoice",
            { { "InvoiceId", "INTEGER" }, { "CustomerId", "INTEGER" },
                { "InvoiceDate", "DATETIME" }, { "BillingAddress", "VARCHAR(70)" },
                { "BillingCity", "VARCHAR(40)" }, { "BillingState", "VARCHAR(40)" },
                { "BillingCountry", "VARCHAR(40)" }, { "BillingPostalCode", "VARCHAR(10)" },
                { "Total", "NUMERIC(10,2)" } } },
    };
    return tables;
}

// Copies the sample tables from the SQLite file into `target`, names in
// their case (quoted), rows in key order.
void copySample(
    const std::string& sqliteFile, const std::string& target, const std::string& dateTimeType)
{
    // Reads from the SQLite copy and writes to the server; both connections stay open for the
    // whole copy.
    db::Connection from(sqliteFile);
    db::Connection to(target);
    // Each table is created, then filled inside its own transaction, before the next table starts.
    for (const auto& table : sampleTables()) {
        // Three comma lists grow together, one entry per column. For Artist they hold the two
        // quoted names, "?, ?", and each quoted name followed by its type, e.g. INTEGER and
        // VARCHAR(120).
        std::string columns, types, marks;
        for (const auto& [name, type] : table.columns) {
            // The separator is empty only before the first column, so no list starts with a comma.
            const std::string sep = columns.empty() ? "" : ", ";
            columns += sep + to.quoteIdentifier(name);
            marks += sep + "?";
            // The type written is the target's: any "DATETIME" becomes dateTimeType, so the server
            // gets its own date-and-time type. Every other type is passed through unchanged.
            types += sep + to.quoteIdentifier(name) + " "
                + (std::string(type) == "DATETIME" ? dateTimeType : type);
        }
        // Quoted with the target's quoting so the server keeps the name's case instead of folding
        // it.
        const std::string quotedTable = to.quoteIdentifier(table.name);
        // The only constraint made is a primary key on the first column, the key listed first in
        // sampleTables.
        to.executeCommand("CREATE TABLE " + quotedTable + " (" + types + ", PRIMARY KEY ("
            + to.quoteIdentifier(table.columns.front().first) + "))");
        // One transaction per table; it is committed only after the last row of that table has
        // been inserted.
        to.beginTransaction();
        // Prepared once per table and run again for every row with new bindings.
        const auto insert = to.prepareCommand(
            "INSERT INTO " + quotedTable + " (" + columns + ") VALUES (" + marks + ")");
        // Selects the columns in the same order as the INSERT list, sorted by the key, so the rows
        // arrive on the server in key order.
        const auto rows
            = from.execute("SELECT " + columns + " FROM " + from.quoteIdentifier(table.name)
                + " ORDER BY " + from.quoteIdentifier(table.columns.front().first));
        // Ends when next() reports no more rows; an empty source table still leaves a created,
        // committed empty table.
        while (rows->next()) {
            // Binding index i is the i-th selected column and the i-th "?", because all three
            // lists were built in one pass over the same columns.
            for (int i = 0; i < static_cast<int>(table.columns.size()); ++i)
                insert->bind(i, rows->value(i));
            // Runs the insert with the values just bound, one row at a time.
            insert->run();
        }
        // Reached only if every insert succeeded; an exception skips the commit and propagates to
        // the ASSERT_NO_THROW in the test.
        to.commit();
    }
}

// The text of a PDF file, page by page ("" when it cannot be read).
std::string pdfText(const std::string& path)
{
    // Stays empty when the pipe cannot be opened or the command writes nothing, for example when
    // no PDF was produced.
    std::string text;
    // pdftotext reads the file and writes to standard output ("-"); -layout keeps the column
    // positions, and errors are discarded. The path sits in single quotes for the shell.
    if (FILE* pipe = ::popen(("pdftotext -layout '" + path + "' - 2>/dev/null").c_str(), "r")) {
        // Output is read in 4096-byte chunks.
        char buffer[4096];
        size_t n = 0;
        // fread returns how many bytes it got, and 0 at end of stream; only those n bytes are
        // appended, so a short last chunk is kept whole.
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            text.append(buffer, n);
        ::pclose(pipe);
    }
    return text;
}

// Splits text at '\n' with the newlines removed. "a\nb\n" gives {"a", "b"}, a last line without a
// newline is kept, and "" gives no lines.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    // getline stops at end of stream, so a trailing newline adds no empty line.
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// What a publication does with the sample. [Conn] is the connection and
// [Q] the database's identifier quote for the SQL written here.
constexpr const char* kScript = R"tqs(omxShowErrors "No"
omxOpenDatabase "Music" "[Conn]"
Echo "open: [[omxError]]"

Echo "-- walking"
omxOpenTable "Music" "Genre" ""
omxFirst "Music" "Genre"
SetVar "[done]" "No"
While "[done]" "=" "No"
  Echo "[Music.Genre.$RecNum]: [Music.Genre.GenreId] [Music.Genre.Name]"
  If "[Music.Genre.$RecNum]" ">=" "[Music.Genre.$RecCount]"
    SetVar "[done]" "Yes"
  Else
    omxNext "Music" "Genre"
  EndIf
EndWhile
omxOpenTable "Music" "Artist" ""
Echo "artists: [Music.Artist.$RecCount]"
omxGotoRecord "Music" "Artist" "150"
Echo "150: [Music.Artist.ArtistId] [Music.Artist.Name]"
omxLast "Music" "Artist"
Echo "last: [Music.Artist.$RecNum] [Music.Artist.ArtistId] [Music.Artist.Name]"

Echo "-- tracks"
omxOpenTable "Music" "Track" ""
Echo "tracks: [Music.Track.$RecCount] [[omxError]]"
omxSum "Music" "Track" "UnitPrice" "[sum]"
omxAvg "Music" "Track" "UnitPrice" "[avg]"
omxMin "Music" "Track" "Milliseconds" "[min]"
omxMax "Music" "Track" "Milliseconds" "[max]"
omxSum "Music" "Track" "Bytes" "[bytes]"
Echo "prices: sum [sum] average [avg]; milliseconds [min] to [max]; bytes [bytes]"
omxFind "Music" "Track" "Name" "pau-de-arara" ""
Echo "found [Music.Track.$RecNum]: [Music.Track.TrackId] [Music.Track.Name] [Music.Track.UnitPrice] [Music.Track.Composer] [[omxError]]"
omxFindNext "Music" "Track"
Echo "next [Music.Track.$RecNum]: [Music.Track.TrackId] [Music.Track.Name]"
omxFind "Music" "Track" "Name" "Último Pau-De-Arara" "ExactMatch=Yes;CaseSensitive=Yes"
Echo "exact: [Music.Track.TrackId] [Music.Track.Name] [[omxError]]"
omxRecordToVar "Music" "Track" "[rec]" "Delimiter=|"
Echo "record: [rec]"

Echo "-- query, sort"
omxQuery "Music" "Track" "[Q]GenreId[Q] = 10 AND [Q]Milliseconds[Q] > 200000"
Echo "query: [Music.Track.$RecCount] [[omxError]]"
omxSum "Music" "Track" "UnitPrice" "[sum]"
omxSum "Music" "Track" "Milliseconds" "[ms]"
Echo "query sums: [sum] [ms]"
omxSort "Music" "Track" "Milliseconds=DESC"
Echo "longest: [Music.Track.TrackId] [Music.Track.Name] [Music.Track.Milliseconds] [[omxError]]"
omxNext "Music" "Track"
Echo "then: [Music.Track.TrackId] [Music.Track.Name] [Music.Track.Milliseconds]"
omxSort "Music" "Track" "AlbumId=ASC;TrackId=DESC"
Echo "by album: [Music.Track.AlbumId] [Music.Track.TrackId] [Music.Track.Name]"
omxShowAll "Music" "Track"
Echo "all again: [Music.Track.$RecCount]"

Echo "-- master and detail"
omxOpenTable "Music" "Album" ""
omxFirst "Music" "Artist"
omxDefineRelationship "Music" "Artist" "ArtistId" "Album" "ArtistId" ""
Echo "albums of [Music.Artist.Name]: [Music.Album.$RecCount] [[omxError]]"
omxGotoRecord "Music" "Artist" "90"
Echo "albums of [Music.Artist.Name]: [Music.Album.$RecCount]"
omxSort "Music" "Album" "AlbumId=ASC"
omxFirst "Music" "Album"
SetVar "[done]" "No"
While "[done]" "=" "No"
  Echo "  [Music.Album.AlbumId] [Music.Album.Title]"
  If "[Music.Album.$RecNum]" ">=" "[Music.Album.$RecCount]"
    SetVar "[done]" "Yes"
  Else
    omxNext "Music" "Album"
  EndIf
EndWhile
omxEndRelationship "Music" "Artist" "Album"
Echo "all albums: [Music.Album.$RecCount]"

Echo "-- invoices"
omxOpenTable "Music" "Invoice" ""
omxSum "Music" "Invoice" "Total" "[total]"
omxAvg "Music" "Invoice" "Total" "[avg]"
Echo "invoices: [Music.Invoice.$RecCount] total [total] average [avg]"
omxGotoRecord "Music" "Invoice" "37"
Echo "37: [Music.Invoice.InvoiceId] [Music.Invoice.InvoiceDate] [Music.Invoice.BillingCity] [Music.Invoice.Total]"
omxExecSQL "Music" "SELECT [Q]BillingCountry[Q] AS country, COUNT(*) AS n, SUM([Q]Total[Q]) AS total FROM [Q]Invoice[Q] GROUP BY [Q]BillingCountry[Q] ORDER BY total DESC, country" "ByCountry"
Echo "countries: [Music.ByCountry.$RecCount] first [Music.ByCountry.country] [Music.ByCountry.n] [Music.ByCountry.total] [[omxError]]"

Echo "-- currency"
omxCreateTable "Music" "prices" "id Integer PrimaryKey;price Currency;rate Float(12,6)"
omxExecSQL "Music" "INSERT INTO prices (id, price, rate) SELECT [Q]TrackId[Q], CASE WHEN [Q]TrackId[Q] % 10 = 0 THEN NULL ELSE [Q]TrackId[Q] % 8 * 0.25 + 1000 END, [Q]Milliseconds[Q] / 1000000.0 FROM [Q]Track[Q] WHERE [Q]TrackId[Q] <= 1000" ""
omxOpenTable "Music" "prices" ""
omxSum "Music" "prices" "price" "[sum]"
omxAvg "Music" "prices" "price" "[avg]"
omxMax "Music" "prices" "price" "[max]"
omxSum "Music" "prices" "rate" "[rate]"
Echo "prices: [Music.prices.$RecCount] sum [sum] average [avg] highest [max] rates [rate] [[omxError]]"
omxQuery "Music" "prices" "id > 990"
omxSum "Music" "prices" "price" "[sum]"
omxMin "Music" "prices" "rate" "[min]"
Echo "query: [Music.prices.$RecCount] sum [sum] lowest rate [min] [[omxError]]"

Echo "-- report"
SetVar "[PreparedFor]" "Prepared for the sales team"
omxPrintReport "Music" "invoices.omr" "PrintDialog=No;PdfFile=invoices.pdf"
Echo "printed: [[omxError]]"

Echo "-- edits"
omxShowAll "Music" "Track"
omxFind "Music" "Track" "TrackId" "1" "ExactMatch=Yes"
Echo "track [Music.Track.TrackId]: [Music.Track.UnitPrice]"
SetVar "[Music.Track.UnitPrice]" "0.10"
omxSaveEdits "Music" "Track"
Echo "price: [Music.Track.UnitPrice] [[omxError]]"
SetVar "[Music.Track.UnitPrice]" "1234.56"
omxSaveEdits "Music" "Track"
Echo "price: [Music.Track.UnitPrice] [[omxError]]"
SetVar "[Music.Track.UnitPrice]" "0.99"
omxSaveEdits "Music" "Track"
Echo "price: [Music.Track.UnitPrice] [[omxError]]"
omxExecSQL "Music" "CREATE TABLE [Q]Shift[Q] ([Q]ShiftId[Q] INTEGER NOT NULL PRIMARY KEY, [Q]Starts[Q] TIME, [Q]Stamp[Q] [Stamp], [Q]Note[Q] VARCHAR(10))" ""
omxExecSQL "Music" "CREATE TABLE [Q]Loose[Q] ([Q]Stamp[Q] [Stamp], [Q]Note[Q] VARCHAR(10))" ""
omxExecSQL "Music" "INSERT INTO [Q]Shift[Q] VALUES (1, '08:30:00', '2024-05-01 12:34:56.123456', 'a')" ""
omxExecSQL "Music" "INSERT INTO [Q]Loose[Q] VALUES ('2024-05-01 12:34:56.123456', 'a')" ""
Echo "made: [[omxError]]"
omxOpenTable "Music" "Shift" ""
SetVar "[Music.Shift.Starts]" "09:15:00"
omxSaveEdits "Music" "Shift"
Echo "starts: [Music.Shift.Starts] [[omxError]]"
SetVar "[Music.Shift.Stamp]" "2024-06-01 10:00:00"
omxSaveEdits "Music" "Shift"
Echo "stamp: [Music.Shift.Stamp] [[omxError]]"
omxOpenTable "Music" "Loose" ""
SetVar "[Music.Loose.Note]" "b"
omxSaveEdits "Music" "Loose"
Echo "loose: [Music.Loose.Note] [[omxError]]"
omxDeleteRecord "Music" "Loose"
Echo "deleted: [Music.Loose.$RecCount] [[omxError]]"
omxCloseDatabase "Music"
)tqs";

// Each instance takes one server backend as its parameter; SQLite is always the reference run
// inside each test.
class ServersCompare : public ::testing::TestWithParam<db::test::BackendSetup>
{
protected:
    // Everything a run gives that the test compares: the script's standard output and the text of
    // the PDF it printed.
    struct Run {
        std::string out;
        std::string reportText;
    };

    // Runs the script in a publication folder of its own holding the report.
    Run run(const std::string& connection, const std::string& quote,
        const std::string& microDateTimeType)
    {
        // A fresh folder for each run, so the SQLite and server runs never see each other's report
        // or PDF. It is held by unique_ptr so that m_dirs can own it after run returns.
        auto dir = std::make_unique<db::test::TempDir>();
        // The script names the report and the PDF by bare file names, so the report definition has
        // to sit beside the script.
        db::test::copyFile(
            std::string(OMBREXA_DATA_DIR) + "/reports/invoices.omr", dir->file("invoices.omr"));
        test::ScriptRunOptions options;
        // The script file's path decides the publication folder, and so where invoices.pdf is
        // written.
        options.scriptPath = dir->file("compare.tqs");
        // These replace [Conn], [Q] and [Stamp] in kScript; [Stamp] is the column type of the
        // Stamp columns in Shift and Loose.
        options.variables
            = { { "Conn", connection }, { "Q", quote }, { "Stamp", microDateTimeType } };
        // Runs kScript with these options and returns its exit status, standard output and
        // standard error.
        const auto r = test::runScript(kScript, options);
        // EXPECT rather than ASSERT, so a failing run still returns its output and the line
        // comparison shows where it went wrong.
        EXPECT_EQ(r.status, 0) << r.err;
        // Read after the run ends; a PDF that was never written gives "", so the report comparison
        // still runs.
        Run result { r.out, pdfText(dir->file("invoices.pdf")) };
        // Keeps the folder owned by the fixture until the test ends.
        m_dirs.push_back(std::move(dir));
        return result;
    }

    // Owns every folder that run has made during one test.
    std::vector<std::unique_ptr<db::test::TempDir>> m_dirs;
};

// Compares two texts line by line and names each line that differs.
void expectSameLines(const std::string& expected, const std::string& actual, const char* what)
{
    // Both texts are split the same way, so a trailing newline on one side alone adds no extra
    // line.
    const auto a = lines(expected);
    const auto b = lines(actual);
    EXPECT_EQ(a.size(), b.size()) << what << ": number of lines";
    // Reported line numbers count from 1.
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        EXPECT_EQ(a[i], b[i]) << what << ", line " << (i + 1);
}

TEST_P(ServersCompare, ChinookScriptGivesWhatItGivesOnSqlite)
{
    // The test's name is passed on when the backend makes its database.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    db::test::TempDir dir;
    db::test::TestDatabase server;
    // A non-empty answer is the reason this backend cannot be used here, and the test is skipped
    // with it.
    const std::string skip = GetParam().create(server, dir, info->name());
    if (!skip.empty())
        GTEST_SKIP() << skip;
    // Chooses MariaDB's back quote; it relies on the backend's name being exactly "MariaDbOdbc".
    const bool mariaDb = GetParam().name == "MariaDbOdbc";
    // The SQLite run uses a copy of the sample inside the temporary folder.
    const std::string sqliteFile = db::test::copyChinook(dir);
    // ASSERT, because without the copied tables the server run could only fail.
    ASSERT_NO_THROW(copySample(sqliteFile, server.connectionText, GetParam().dateTimeType));

    // SQL written by the author quotes names as the database does: SQLite
    // and PostgreSQL with double quotes (PostgreSQL would fold unquoted
    // names to lower case), MariaDB with back quotes.
    const Run onSqlite = run(sqliteFile, "\"", "DATETIME");
    // The server gets its own quote character and its own type for [Stamp]; everything else in the
    // script is the same as on SQLite.
    const Run onServer
        = run(server.connectionText, mariaDb ? "`" : "\"", GetParam().microDateTimeType);

    // The run on SQLite is itself sound, so that agreeing with it means
    // something.
    EXPECT_NE(onSqlite.out.find("tracks: 3503 []"), std::string::npos) << onSqlite.out;
    // Only the case-sensitive exact find matches the accented name, so this proves the exact-match
    // options took effect.
    EXPECT_NE(onSqlite.out.find("exact: 1077 Último Pau-De-Arara []"), std::string::npos)
        << onSqlite.out;
    // An empty error after the print means the report was produced without error.
    EXPECT_NE(onSqlite.out.find("printed: []"), std::string::npos) << onSqlite.out;
    // Checks that the PDF text was actually read, so that two empty report texts cannot pass as
    // equal.
    EXPECT_NE(onSqlite.reportText.find("Chinook invoices"), std::string::npos);
    // Shows that the last of the three price edits was saved and read back.
    EXPECT_NE(onSqlite.out.find("price: 0.99 []"), std::string::npos) << onSqlite.out;
    // The single Loose row was deleted, so the table now shows no records.
    EXPECT_NE(onSqlite.out.find("deleted: 0 []"), std::string::npos) << onSqlite.out;

    // Compared line by line so that each difference is named by its position.
    expectSameLines(onSqlite.out, onServer.out, "script output");
    // Both sides go through pdftotext in the same way, so the layout text is comparable.
    expectSameLines(onSqlite.reportText, onServer.reportText, "report text");
}

// Aggregates over the records a table shows, on SQLite and on a server.
// [Ticket] draws a number for each row where the database has sequences
// (the row's own key on SQLite), [Random] orders at random, [Fill] puts
// 100,000 rows of 0.1 into a REAL column; "Other" is a second connection
// to the same database.
constexpr const char* kAggregateScript = R"tqs(omxShowErrors "No"
omxOpenDatabase "Db" "[Conn]"
omxOpenDatabase "Other" "[Conn]"
Echo "open: [[omxError]]"

Echo "-- the records of a statement"
omxExecSQL "Db" "CREATE TABLE t (id INTEGER NOT NULL PRIMARY KEY, v INTEGER)" ""
omxExecSQL "Db" "INSERT INTO t VALUES (1, 10), (2, 20), (3, 30), (4, 40), (5, 50)" ""
omxExecSQL "Db" "[MakeSequence]" ""
omxExecSQL "Db" "SELECT id, [Ticket] AS ticket FROM t ORDER BY id" "Tickets"
omxSum "Db" "Tickets" "ticket" "[sum]"
omxMax "Db" "Tickets" "ticket" "[max]"
omxAvg "Db" "Tickets" "ticket" "[avg]"
omxSum "Db" "Tickets" "ticket" "[again]"
Echo "tickets: [Db.Tickets.$RecCount] sum [sum] max [max] average [avg] again [again] [[omxError]]"
omxExecSQL "Db" "SELECT id, v FROM t ORDER BY [Random] LIMIT 2" "Pick"
omxFieldToVar "Db" "Pick" "v" "[values]" ""
omxSum "Db" "Pick" "v" "[sum]"
omxMax "Db" "Pick" "v" "[max]"
omxSum "Db" "Pick" "v" "[again]"
Echo "pick: [values] sum [sum] max [max] again [again] [[omxError]]"

Echo "-- fractions and whole numbers"
omxExecSQL "Db" "CREATE TABLE r (id INTEGER NOT NULL PRIMARY KEY, x REAL)" ""
omxExecSQL "Db" "[Fill]" ""
omxOpenTable "Db" "r" ""
omxSum "Db" "r" "x" "[sum]"
omxAvg "Db" "r" "x" "[avg]"
Echo "real: [Db.r.$RecCount] sum [sum] average [avg] [[omxError]]"
omxExecSQL "Db" "CREATE TABLE b (id INTEGER NOT NULL PRIMARY KEY, n BIGINT)" ""
omxExecSQL "Db" "INSERT INTO b VALUES (1, 9223372036854775807), (2, 9223372036854775807), (3, 5), (4, -3)" ""
omxOpenTable "Db" "b" ""
omxSum "Db" "b" "n" "[sum]"
omxAvg "Db" "b" "n" "[avg]"
omxMax "Db" "b" "n" "[max]"
Echo "big: sum [sum] average [avg] highest [max] [[omxError]]"
omxQuery "Db" "b" "id > 1"
omxSum "Db" "b" "n" "[sum]"
Echo "big query: sum [sum] [[omxError]]"

Echo "-- another connection's changes"
omxExecSQL "Db" "CREATE TABLE c (id INTEGER NOT NULL PRIMARY KEY, name VARCHAR(10), v INTEGER)" ""
omxExecSQL "Db" "INSERT INTO c VALUES (1, 'ann', 1), (2, 'bob', 2), (3, 'cy', 4), (4, 'dee', 8), (5, 'eve', 16)" ""
omxOpenTable "Db" "c" ""
omxLast "Db" "c"
omxFirst "Db" "c"
Echo "shown: [Db.c.$RecCount] [Db.c.name]"
omxExecSQL "Other" "INSERT INTO c VALUES (6, 'fay', 1000)" ""
omxExecSQL "Other" "UPDATE c SET v = 100, name = 'rob' WHERE id = 2" ""
omxExecSQL "Other" "DELETE FROM c WHERE id = 4" ""
omxSum "Db" "c" "v" "[sum]"
omxMin "Db" "c" "v" "[min]"
omxMax "Db" "c" "v" "[max]"
omxAvg "Db" "c" "v" "[avg]"
Echo "table: [Db.c.$RecCount] sum [sum] lowest [min] highest [max] average [avg] [[omxError]]"
omxFind "Db" "c" "name" "bob" "ExactMatch=Yes"
Echo "bob: [Db.c.$RecNum] [Db.c.name] [[omxError]]"
omxExecSQL "Other" "UPDATE c SET name = 'ann' WHERE id = 5" ""
omxFind "Db" "c" "name" "ann" "ExactMatch=Yes"
Echo "ann: [Db.c.$RecNum] [Db.c.name] [[omxError]]"
omxFindNext "Db" "c"
Echo "next: [Db.c.$RecNum] [Db.c.name] [Db.c.v] [[omxError]]"
omxFind "Db" "c" "name" "rob" ""
Echo "rob: [Db.c.$RecNum] [Db.c.name] [Db.c.v] [[omxError]]"
omxQuery "Db" "c" "v > 1"
omxExecSQL "Other" "INSERT INTO c VALUES (7, 'gus', 2000)" ""
omxSum "Db" "c" "v" "[sum]"
Echo "query: [Db.c.$RecCount] sum [sum] [[omxError]]"
omxCloseDatabase "Other"
omxCloseDatabase "Db"
)tqs";

// Takes the line beginning with `head` out of `text` and answers it.
std::string takeLine(std::string& text, const std::string& head)
{
    // Finds the first occurrence of head anywhere in text, not only at the start of a line.
    const auto at = text.find(head);
    // When head is absent the result is empty and text is left unchanged.
    if (at == std::string::npos)
        return {};
    // The line runs up to the next newline, or to the end of text.
    const auto end = text.find('\n', at);
    // Leaves out the newline. In "a\npick: 1\nb" with head "pick: ", at is 2 and end is 9, which
    // gives "pick: 1".
    const std::string line = text.substr(at, end == std::string::npos ? end : end - at);
    // Also erases the newline, so "a\npick: 1\nb" becomes "a\nb" with no blank line left behind.
    text.erase(at, end == std::string::npos ? end : end + 1 - at);
    return line;
}

// An aggregate runs no statement of the author's again: a sequence drawn
// by an omxExecSQL result, or a random pick, is totalled as the records
// show it. REAL columns are summed in double precision, whole numbers past
// 2^63 exactly, and after another connection's changes the aggregates and
// finds give the answer docs/actions.md gives, on SQLite and on the server.
TEST_P(ServersCompare, AggregatesGiveTheRecordsShown)
{
    // The test's name is passed on when the backend makes its database.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    db::test::TempDir dir;
    db::test::TestDatabase server;
    // A non-empty answer is the reason this backend cannot be used here.
    const std::string skip = GetParam().create(server, dir, info->name());
    if (!skip.empty())
        GTEST_SKIP() << skip;
    const bool mariaDb = GetParam().name == "MariaDbOdbc";
    // Builds each engine's SQL for [MakeSequence], [Ticket], [Random] and [Fill], and runs the
    // script under its own file name so the two runs do not overwrite each other.
    const auto run = [&](const std::string& connection, const std::string& engine) {
        test::ScriptRunOptions options;
        options.scriptPath = dir.file("aggregates-" + engine + ".tqs");
        options.variables = { { "Conn", connection } };
        // SQLite draws no sequence: [MakeSequence] creates an unused table, so the script keeps
        // the same steps, and [Ticket] is the key, giving 1 to 5.
        if (engine == "sqlite") {
            options.variables.push_back({ "MakeSequence", "CREATE TABLE unused (x INTEGER)" });
            options.variables.push_back({ "Ticket", "id" });
            options.variables.push_back({ "Random", "random()" });
            // A recursive common table expression counts n from 1 to 100000, one row of 0.1 for
            // each n.
            options.variables.push_back({ "Fill",
                "WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < 100000)"
                " INSERT INTO r SELECT n, 0.1 FROM s" });
        } else if (mariaDb) {
            // MariaDB has a real sequence, read with NEXTVAL, and its seq_1_to_100000 table from
            // the Sequence engine supplies the row numbers.
            options.variables.push_back({ "MakeSequence", "CREATE SEQUENCE tickets" });
            options.variables.push_back({ "Ticket", "NEXTVAL(tickets)" });
            options.variables.push_back({ "Random", "RAND()" });
            options.variables.push_back(
                { "Fill", "INSERT INTO r SELECT seq, 0.1 FROM seq_1_to_100000" });
        } else {
            // PostgreSQL's sequence is read with nextval on its quoted name, and generate_series
            // supplies the 100000 keys.
            options.variables.push_back({ "MakeSequence", "CREATE SEQUENCE tickets" });
            options.variables.push_back({ "Ticket", "nextval('tickets')" });
            options.variables.push_back({ "Random", "random()" });
            options.variables.push_back(
                { "Fill", "INSERT INTO r SELECT s, 0.1 FROM generate_series(1, 100000) s" });
        }
        // Only [Conn] and these four variables are filled in; the script is otherwise the same on
        // every engine.
        const auto r = test::runScript(kAggregateScript, options);
        // EXPECT, so the output of a failed run is still returned and compared.
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    };
    // An empty SQLite file made for this test alone, so every table the script creates starts out
    // new.
    const std::string sqliteFile = dir.file("aggregates.sqlite");
    db::createDatabaseFile(sqliteFile);
    std::string onSqlite = run(sqliteFile, "sqlite");
    // Output from both runs is kept mutable, because takeLine removes the random line from each.
    std::string onServer = run(server.connectionText, "server");

    // A random pick is totalled as its records show it, on each database.
    for (std::string* out : { &onSqlite, &onServer }) {
        // The random pick differs from run to run and between engines, so its line is checked on
        // its own and removed before the texts are compared.
        const std::string pick = takeLine(*out, "pick: ");
        // All five start at 0, so nothing unset is ever read.
        int a = 0, b = 0, sum = 0, max = 0, again = 0;
        // omxFieldToVar joins the picked values with a comma. "pick: 30,10 sum 40 max 30 again 40
        // []" parses to all five fields; anything else parses fewer and fails.
        ASSERT_EQ(std::sscanf(pick.c_str(), "pick: %d,%d sum %d max %d again %d", &a, &b, &sum,
                      &max, &again),
            5)
            << pick;
        // The total must be of the two records shown, not of a fresh random pick. With 30 and 10
        // the sum must be 40.
        EXPECT_EQ(sum, a + b) << pick;
        // A second sum over the same records must give the same total.
        EXPECT_EQ(again, a + b) << pick;
        // With 30 and 10 shown, the maximum must be 30.
        EXPECT_EQ(max, std::max(a, b)) << pick;
        // The pick ran without an error.
        EXPECT_NE(pick.find(" []"), std::string::npos) << pick;
    }
    // The run on SQLite gives what docs/actions.md says, so that agreeing
    // with it means something.
    for (const char* line : {
             "tickets: 5 sum 15 max 5 average 3 again 15 []",
             "real: 100000 sum 10000.0000000188 average 0.100000000000188 []",
             "big: sum 18446744073709551616 average 4611686018427387904 highest "
             "9223372036854775807 []",
             "big query: sum 9223372036854775809 []",
             "shown: 5 ann",
             "table: 5 sum 121 lowest 0 highest 100 average 24 []",
             "bob: 1 ann [No matching records found.]",
             "ann: 1 ann []",
             "next: 5 ann 16 []",
             "rob: 2 rob 100 []",
             "query: 4 sum 1120 []",
         })
        EXPECT_NE(onSqlite.find(std::string(line) + "\n"), std::string::npos) << line << "\n"
                                                                              << onSqlite;
    // Compares what is left after the pick lines were taken out, so every other line must match
    // the SQLite run.
    expectSameLines(onSqlite, onServer, "script output");
}

// The field definitions omxGetFieldDefs writes on each database (SQLite,
// PostgreSQL, MariaDB) make, on each of the others, the table that the
// same definitions make there: what the copy's definitions read is what
// the table made from the first definitions reads. MariaDB wrote its
// Boolean default as 1, which PostgreSQL refused, and its date-and-time
// default as current_timestamp(3), which SQLite refused.
TEST(ServersFieldDefinitions, DefinitionsOfEachDatabaseMakeTheSameTableOnEveryOther)
{
    // One folder for all three databases and for the generated script.
    db::test::TempDir dir;
    struct Database {
        const char* id;
        db::test::BackendSetup setup;
        db::test::TestDatabase db;
    };
    // Each single-letter id is both the script's database name and the suffix of its variables,
    // such as [ConnS] and [defsS].
    Database databases[] = {
        { "S", db::test::sqliteNativeBackend(), {} },
        { "P", db::test::postgresOdbcBackend(), {} },
        { "M", db::test::mariadbOdbcBackend(), {} },
    };
    test::ScriptRunOptions options;
    options.scriptPath = dir.file("defs.tqs");
    // If any one backend is unavailable the whole test is skipped, because GTEST_SKIP returns from
    // the test body.
    for (auto& d : databases) {
        const std::string skip
            = d.setup.create(d.db, dir, std::string("field_definitions_") + d.id);
        if (!skip.empty())
            GTEST_SKIP() << skip;
        // Gives the script [ConnS], [ConnP] and [ConnM].
        options.variables.push_back({ std::string("Conn") + d.id, d.db.connectionText });
    }

    // The same definition text is used on every database; the expected output shows how it must be
    // listed back.
    std::string script
        = "SetVar \"[defs]\" \"id AutoInc PrimaryKey;name String(40) Required "
          "Default=[#34]it's[#34];code Char(5);note Memo;price Currency;ratio "
          "Float;amount Float(10,2) Default=-1.5;flag Boolean Default=True;off "
          "Boolean Default=False;born Date;at DateTime Default=CURRENT_TIMESTAMP;big "
          "BigInt;n Integer Default=-7;[#34]Pet Name[#34] String(20)\"\n";
    // Each database creates defs from [defs] and stores the definitions it reports in [defsS],
    // [defsP] or [defsM], for the cross copies below.
    for (const auto& d : databases) {
        const std::string id = d.id;
        script += "omxOpenDatabase \"" + id + "\" \"[Conn" + id + "]\"\n";
        script += "omxCreateTable \"" + id + "\" \"defs\" \"[defs]\"\n";
        script += "omxOpenTable \"" + id + "\" \"defs\" \"\"\n";
        script += "omxGetFieldDefs \"" + id + "\" \"defs\" \";\" \"[defs" + id + "]\"\n";
        script += "Echo \"" + id + ": [defs" + id + "] [[omxError]]\"\n";
    }
    // All nine pairs, including each database with itself. The copy is named from_<source> on the
    // target, so tables from different sources never collide there.
    for (const auto& from : databases)
        for (const auto& to : databases) {
            const std::string f = from.id, t = to.id, table = "from_" + f;
            script += "omxCreateTable \"" + t + "\" \"" + table + "\" \"[defs" + f + "]\"\n";
            script += "omxOpenTable \"" + t + "\" \"" + table + "\" \"\"\n";
            script += "omxGetFieldDefs \"" + t + "\" \"" + table + "\" \";\" \"[copy]\"\n";
            // Echoes "same" when the copy reads back exactly as the target's own defs table does;
            // otherwise it echoes the differing definitions, so a failure shows them.
            script += "If \"[copy]\" \"=\" \"[defs" + t + "]\"\n  Echo \"" + f + " to " + t
                + ": same [[omxError]]\"\nElse\n  Echo \"" + f + " to " + t
                + ": [copy] [[omxError]]\"\nEndIf\n";
        }
    // The whole script runs once, so the three connections stay open throughout.
    const auto r = test::runScript(script, options);
    EXPECT_EQ(r.status, 0) << r.err;
    // Every database must list the definitions it was given in this exact canonical form, with no
    // error.
    const std::string expected = "id AutoInc PrimaryKey;name String(40) Required "
                                 "Default=\"it's\";code Char(5);note Memo;price Currency;ratio "
                                 "Float;amount Float(10,2) Default=-1.5;flag Boolean "
                                 "Default=True;off Boolean Default=False;born Date;at DateTime "
                                 "Default=CURRENT_TIMESTAMP;big BigInt;n Integer "
                                 "Default=-7;\"Pet Name\" String(20) []";
    // Three listing lines, then the nine pairs in the same nested order the script used.
    std::string want;
    for (const auto& d : databases)
        want += std::string(d.id) + ": " + expected + "\n";
    for (const auto& from : databases)
        for (const auto& to : databases)
            want += std::string(from.id) + " to " + to.id + ": same []\n";
    // A mismatch in any single line names it, which shows the database or pair that differed.
    expectSameLines(want, r.out, "definitions");
}

// Defaults keep their meaning on SQLite, PostgreSQL and MariaDB, also one
// already quoted as SQL quotes a string (it was quoted again, and new rows
// held the text with its apostrophes): a new record and a row the
// database fills both hold the value, and the definitions omxGetFieldDefs
// lists (a decimal's default without the zeros of its places, a name
// holding ";" in double quotes) make the same table again.
TEST(ServersFieldDefinitions, DefaultsKeepTheirMeaningOnEveryDatabase)
{
    // One folder for all three databases and for the generated script.
    db::test::TempDir dir;
    struct Database {
        const char* id;
        db::test::BackendSetup setup;
        db::test::TestDatabase db;
    };
    Database databases[] = {
        { "S", db::test::sqliteNativeBackend(), {} },
        { "P", db::test::postgresOdbcBackend(), {} },
        { "M", db::test::mariadbOdbcBackend(), {} },
    };
    test::ScriptRunOptions options;
    options.scriptPath = dir.file("defaults.tqs");
    // Any unavailable backend skips the whole test; each one that is available adds its [Conn<id>]
    // variable.
    for (auto& d : databases) {
        const std::string skip = d.setup.create(d.db, dir, std::string("defaults_") + d.id);
        if (!skip.empty())
            GTEST_SKIP() << skip;
        options.variables.push_back({ std::string("Conn") + d.id, d.db.connectionText });
    }
    // The defaults are written in several forms: a single-quoted text, a number in quotes, a bare
    // decimal, and a column name holding ";".
    std::string script = "SetVar \"[defs]\" \"id AutoInc PrimaryKey;a Date "
                         "Default='2020-01-01';h Currency Default='3';f Float(10,2) "
                         "Default=1.0;s String(10) Default='a b';t String(10) "
                         "Default=[#34]it's[#34];[#34]x;y[#34] Integer Default='2'\"\n";
    for (const auto& d : databases) {
        const std::string id = d.id;
        // Builds the field list to echo. For id S and table T it gives
        // "[S.T.a]|[S.T.h]|[S.T.f]|[S.T.s]|[S.T.t]|[S.T.x;y]".
        const auto values = [&id](const std::string& table) {
            const std::string p = "[" + id + "." + table + ".";
            return p + "a]|" + p + "h]|" + p + "f]|" + p + "s]|" + p + "t]|" + p + "x;y]";
        };
        script += "omxOpenDatabase \"" + id + "\" \"[Conn" + id + "]\"\n";
        script += "omxCreateTable \"" + id + "\" \"dq\" \"[defs]\"\n";
        // Only the key is given, so the database fills every other column from its default.
        script += "omxExecSQL \"" + id + "\" \"INSERT INTO dq (id) VALUES (5)\" \"\"\n";
        // The filled row is read through a statement result named T.
        script += "omxExecSQL \"" + id + "\" \"SELECT * FROM dq\" \"T\"\n";
        script += "Echo \"" + id + " filled: " + values("T") + " [[omxError]]\"\n";
        script += "omxOpenTable \"" + id + "\" \"dq\" \"\"\n";
        // A record that is added but not saved shows the defaults as the script sees them before
        // the database has filled anything.
        script += "omxAddRecord \"" + id + "\" \"dq\"\n";
        script += "Echo \"" + id + " new: " + values("dq") + " [[omxError]]\"\n";
        // Cancelling leaves dq with only the row the database filled.
        script += "omxCancelEdits \"" + id + "\" \"dq\"\n";
        // The definitions of the table made from [defs] are listed, then used to make dq2.
        script += "omxGetFieldDefs \"" + id + "\" \"dq\" \";\" \"[listed]\"\n";
        script += "Echo \"" + id + " listed: [listed]\"\n";
        script += "omxCreateTable \"" + id + "\" \"dq2\" \"[listed]\"\n";
        script += "omxOpenTable \"" + id + "\" \"dq2\" \"\"\n";
        script += "omxGetFieldDefs \"" + id + "\" \"dq2\" \";\" \"[again]\"\n";
        // Echoes "same" only when dq2 lists exactly what dq listed.
        script += "If \"[again]\" \"=\" \"[listed]\"\n  Echo \"" + id
            + " again: same [[omxError]]\"\nElse\n  Echo \"" + id
            + " again: [again] [[omxError]]\"\nEndIf\n";
    }
    const auto r = test::runScript(script, options);
    EXPECT_EQ(r.status, 0) << r.err;
    std::string want;
    for (const auto& d : databases) {
        const std::string id = d.id;
        // The date default is shown as 01/01/2020 and 1.0 as 1, both for the row the database
        // filled and for the new record.
        want += id + " filled: 01/01/2020|3|1|a b|it's|2 []\n";
        want += id + " new: 01/01/2020|3|1|a b|it's|2 []\n";
        // The listing double-quotes the text defaults and the name holding ";", and drops the
        // quotes around the numeric defaults and the trailing zero of 1.0.
        want += id
            + " listed: id AutoInc PrimaryKey;a Date Default=\"2020-01-01\";h Currency "
              "Default=3;f Float(10,2) Default=1;s String(10) Default=\"a b\";t String(10) "
              "Default=\"it's\";\"x;y\" Integer Default=2\n";
        want += id + " again: same []\n";
    }
    expectSameLines(want, r.out, "defaults");
}

// Only the two server backends are instances. The name generator appends each backend's name to
// the test name, so the results on each server are reported apart.
INSTANTIATE_TEST_SUITE_P(Servers, ServersCompare,
    ::testing::Values(db::test::postgresOdbcBackend(), db::test::mariadbOdbcBackend()),
    [](const ::testing::TestParamInfo<db::test::BackendSetup>& info) { return info.param.name; });

} // namespace
} // namespace omx
