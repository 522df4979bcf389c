#include "db_test_support.h"

#include "base/text.h"
#include "db/connection_string.h"
#include "db/database_error.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace omx::db::test
{
namespace
{

// Translates and answers the error text ("" when it worked).
std::string errorOf(const std::string& text)
{
    try {
        translateConnection(text);
        return {};
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.source(), "Connection");
        return e.text();
    }
}

TEST(ConnectionString, ParsesQuotedValuesAndQuotesWhatNeedsIt)
{
    const auto pairs = parseConnectionString(
        " DRIVER={My; Driver} ;PWD=\"a;\"\"b\";UID= bob ;junk;Data Source=x=y");
    ASSERT_EQ(pairs.size(), 4u);
    EXPECT_EQ(pairs[0], (ConnectionPair { "DRIVER", "My; Driver" }));
    EXPECT_EQ(pairs[1], (ConnectionPair { "PWD", "a;\"b" }));
    EXPECT_EQ(pairs[2], (ConnectionPair { "UID", "bob" }));
    EXPECT_EQ(pairs[3], (ConnectionPair { "Data Source", "x=y" }));
    EXPECT_EQ(connectionValue(pairs, "data source"), "x=y");

    EXPECT_EQ(quoteConnectionValue("plain"), "plain");
    EXPECT_EQ(quoteConnectionValue("a;b"), "{a;b}");
    EXPECT_EQ(quoteConnectionValue("it's"), "{it's}");
    EXPECT_EQ(quoteConnectionValue("x}y"), "{x}}y}");
    EXPECT_EQ(quoteConnectionValue(" pad"), "{ pad}");
    const std::string built = buildConnectionString({ { "PWD", "p;w}d" }, { "UID", "u" } });
    EXPECT_EQ(built, "PWD={p;w}}d};UID=u");
    EXPECT_EQ(parseConnectionString(built)[0].second, "p;w}d");
}

TEST(ConnectionString, OdbcStringsGoToTheDriverManager)
{
    struct Case {
        const char* text;
        DatabaseKind kind;
        const char* odbc;
    };
    const Case cases[] = {
        { "DSN=Sales;UID=me;PWD=x", DatabaseKind::Odbc, "DSN=Sales;UID=me;PWD=x" },
        { "DRIVER={SQLite3};Database=/tmp/a.db", DatabaseKind::Sqlite,
            "DRIVER=SQLite3;Database=/tmp/a.db" },
        { "Provider=MSDASQL;DRIVER={SQLite3 ODBC Driver};Database=/tmp/a b.db",
            DatabaseKind::Sqlite, "DRIVER=SQLite3;Database=/tmp/a b.db" },
        { "Provider=MSDASQL.1;Persist Security Info=False;Extended Properties=\"DSN=pg;UID=u\"",
            DatabaseKind::Odbc, "DSN=pg;UID=u" },
        { "DRIVER={PostgreSQL Unicode(x64)};SERVER=h;PWD={a;b}", DatabaseKind::Odbc,
            "DRIVER=PostgreSQL Unicode;SERVER=h;PWD={a;b};BoolsAsChar=0" },
        { "Driver={MySQL ODBC 8.0 Unicode Driver};Server=h", DatabaseKind::Odbc,
            "Driver=MariaDB Unicode;Server=h;CHARSET=utf8mb4;OPTION=67108866" },
    };
    for (const Case& c : cases) {
        const ConnectionTarget t = translateConnection(c.text);
        EXPECT_EQ(t.backend, Backend::Odbc) << c.text;
        EXPECT_EQ(t.kind, c.kind) << c.text;
        EXPECT_EQ(t.odbcConnection, c.odbc) << c.text;
        EXPECT_FALSE(t.readOnly);
    }
}

TEST(ConnectionString, HidePasswordsMasksEveryPasswordKeyAndPutsEachBack)
{
    struct Case {
        const char* text;
        const char* shown;
        std::vector<std::string> hidden;
    };
    const Case cases[] = {
        { "Provider=Microsoft.Jet.OLEDB.4.0;User ID=u;Password=a;Jet OLEDB:Database Password=b;",
            "Provider=Microsoft.Jet.OLEDB.4.0;User ID=u;Password=******;"
            "Jet OLEDB:Database Password=******;",
            { "Password=a", "Jet OLEDB:Database Password=b" } },
        { "DSN=a; pwd ={x;y}}z};Data Source=p", "DSN=a; pwd =******;Data Source=p",
            { " pwd ={x;y}}z}" } },
        { "DSN=a;PWD=\"p;\"\"w\";UID=u", "DSN=a;PWD=******;UID=u", { "PWD=\"p;\"\"w\"" } },
        // Keys that only contain the word, and empty passwords, stay.
        { "PasswordHint=x;Password=;NoPWD=y;PWD={}", "PasswordHint=x;Password=;NoPWD=y;PWD={}",
            {} },
        // What follows a closing brace, and blanks around a value, belong to
        // the value as written: the whole of it is masked and given back.
        { "DRIVER={SQLite3};Database=shop.db;PWD={s3cr3t} ;UID=u",
            "DRIVER={SQLite3};Database=shop.db;PWD=******;UID=u", { "PWD={s3cr3t} " } },
        { "PWD={a;b}=c;UID=u", "PWD=******;UID=u", { "PWD={a;b}=c" } },
        { "UID=u;Password= 'p;w' x\nPWD=  plain  ", "UID=u;Password=******\nPWD=******",
            { "Password= 'p;w' x", "PWD=  plain  " } },
    };
    for (const Case& c : cases) {
        std::vector<std::string> hidden;
        const std::string shown = HidePasswords(c.text, hidden);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(hidden, c.hidden);
        EXPECT_EQ(RevealPasswords(shown, hidden), c.text);
        // What is hidden is what a connection reads as the password (a
        // memo's line break is a ";" to it).
        const auto read = parseConnectionString(replaceAll(c.text, "\n", ";"));
        for (const std::string& pair : hidden)
            EXPECT_EQ(parseConnectionString(pair).at(0).second,
                connectionValue(read, parseConnectionString(pair).at(0).first))
                << c.text;
        // A mask written with blanks or braces around it is still the mask.
        const std::string spaced = replaceAll(shown, "=******", "= {******} ");
        EXPECT_EQ(RevealPasswords(spaced, hidden), c.text) << spaced;
    }
    for (const char* key : { "PWD", " password ", "Jet OLEDB:Database Password",
             "Jet OLEDB:New Database Password", "Server Password" })
        EXPECT_TRUE(isPasswordKey(key)) << key;
    for (const char* key : { "UID", "PasswordHint", "MyPassword", "" })
        EXPECT_FALSE(isPasswordKey(key)) << key;
}

TEST(ConnectionString, RevealPasswordsPutsEachValueBackUnderItsOwnKey)
{
    // What the author made of the masked text: lines deleted, moved, added.
    const std::string text = "Provider=X;PWD=aaa;Jet OLEDB:Database Password=bbb;";
    std::vector<std::string> hidden;
    const std::string shown = HidePasswords(text, hidden);
    ASSERT_EQ(shown, "Provider=X;PWD=******;Jet OLEDB:Database Password=******;");
    struct Case {
        const char* edited;
        const char* revealed;
    };
    const Case cases[] = {
        // the first line deleted: the second key keeps its own password
        { "Provider=X;Jet OLEDB:Database Password=******;",
            "Provider=X;Jet OLEDB:Database Password=bbb;" },
        { "Provider=X;PWD=******;", "Provider=X;PWD=aaa;" },
        // the lines swapped; keys in another letter case and with blanks
        { "Jet OLEDB:Database Password=******;Provider=X; pwd =******",
            "Jet OLEDB:Database Password=bbb;Provider=X; pwd =aaa" },
        // one item a line, as the memos show it
        { "Provider=X\r\nJet OLEDB:Database Password=******\nPWD=******",
            "Provider=X\r\nJet OLEDB:Database Password=bbb\nPWD=aaa" },
        // a mask where no password was hidden stays as written
        { "Provider=X;Password=******;Server=******;PWD=******;PWD=******",
            "Provider=X;Password=******;Server=******;PWD=aaa;PWD=******" },
        // a mask the author typed over or into is the author's text
        { "PWD=new;Jet OLEDB:Database Password=******x",
            "PWD=new;Jet OLEDB:Database Password=******x" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(RevealPasswords(c.edited, hidden), c.revealed) << c.edited;

    // One key written twice in two letter cases (an author's leftover): the
    // masked line left after either is deleted keeps its own password, and
    // lines moved keep theirs.
    {
        std::vector<std::string> two;
        ASSERT_EQ(HidePasswords("Pwd=a;PWD=b", two), "Pwd=******;PWD=******");
        const Case cases[] = {
            { "PWD=******", "PWD=b" },
            { "Pwd=******", "Pwd=a" },
            { "PWD=******;Pwd=******", "PWD=b;Pwd=a" },
            { "UID=u\nPWD=******\npwd=******", "UID=u\nPWD=b\npwd=a" },
            // a retyped key takes what is left of its key
            { "pwd=******;Pwd=******", "pwd=b;Pwd=a" },
        };
        for (const Case& c : cases)
            EXPECT_EQ(RevealPasswords(c.edited, two), c.revealed) << c.edited;
    }

    // Two passwords under one key go back in their order.
    const std::string twice = "PWD=one;UID=u;PWD={t;wo}";
    EXPECT_EQ(RevealPasswords(HidePasswords(twice, hidden), hidden), twice);
    EXPECT_EQ(RevealPasswords("UID=u;PWD=******", hidden), "UID=u;PWD=one");
}

TEST(ConnectionString, RefusesWhatCannotWorkOrWouldLoadCode)
{
    struct Case {
        const char* text;
        const char* error; // part of the message
    };
    const Case cases[] = {
        { "DRIVER=/tmp/evil.so;Database=x", "library path" },
        { "DRIVER={../lib/x.so.2}", "library path" },
        { "DRIVER={No Such Driver}", "\"No Such Driver\" is not installed" },
        { "DRIVER={SQLite3};Database=x;LoadExt=/tmp/e.so", "LoadExt is not allowed" },
        { "DRIVER={MariaDB Unicode};PLUGIN_DIR=/tmp", "PLUGIN_DIR is not allowed" },
        { "DSN=x;SAVEFILE=/tmp/out.dsn", "SAVEFILE is not allowed" },
        { "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=c:\\a.xls;Extended Properties=\"Excel "
          "8.0;HDR=Yes;\";",
            "Excel workbooks are not supported on this platform" },
        { "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=c:\\d\\;Extended Properties=dBase IV;",
            "dBase tables are not supported on this platform" },
        { "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=c:\\d\\;Extended Properties=Paradox 5.x;",
            "Paradox tables are not supported on this platform" },
        { "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=c:\\d\\;Extended "
          "Properties=\"text;HDR=Yes;FMT=Delimited;\";",
            "Text file databases are not supported on this platform" },
        { "Provider=SQLOLEDB;Data Source=server;Initial Catalog=x",
            "OLE DB provider SQLOLEDB is not available" },
        { "UID=me;PWD=x", "names no database" },
        { "", "No database file" },
        { "/no/such/file.sqlite", "does not exist" },
    };
    for (const Case& c : cases)
        EXPECT_NE(errorOf(c.text).find(c.error), std::string::npos)
            << c.text << " -> " << errorOf(c.text);
}

// The one test of an Access file name: creating a database and the action
// editor's connection both ask it (the editor read a name's end itself).
TEST(ConnectionString, AccessFileNamesByExtension)
{
    const struct {
        const char* name;
        bool access;
    } cases[] = {
        { "shop.mdb", true },
        { "Shop.ACCDB", true },
        { "C:\\Data\\shop.Mdb", true },
        { "/data/.mdb", true },
        { "shop.mdb.bak", false },
        { "shop.accdb ", false },
        { "/data.mdb/shop", false },
        { "shop.db", false },
        { "mdb", false },
        { "", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(isAccessFileName(c.name), c.access) << c.name;
}

// A dialog that follows its masks names where each still stands: that mask
// keeps its own value whatever its key, and the others are placed by key.
TEST(ConnectionString, MasksKnownInPlaceKeepTheirOwnValues)
{
    std::vector<std::string> hidden;
    std::vector<std::size_t> masks;
    const std::string shown = HidePasswords("DSN=x;PWD=a;PWD=b;Pwd=c", hidden, &masks);
    ASSERT_EQ(shown, "DSN=x;PWD=******;PWD=******;Pwd=******");
    ASSERT_EQ(masks, (std::vector<std::size_t> { 10, 21, 32 }));
    // The first line deleted: the mask left is the second one, now at 10.
    EXPECT_EQ(RevealPasswords("DSN=x;PWD=******;Pwd=******", hidden, { { 10, 1 }, { 21, 2 } }),
        "DSN=x;PWD=b;Pwd=c");
    // Without places the same text takes the first value of its key.
    EXPECT_EQ(RevealPasswords("DSN=x;PWD=******;Pwd=******", hidden), "DSN=x;PWD=a;Pwd=c");
    // A key retyped on a followed line keeps that line's value; a place that
    // holds no mask gives nothing.
    EXPECT_EQ(RevealPasswords("DSN=x;Password=******;PWD=new", hidden, { { 15, 1 }, { 26, 0 } }),
        "DSN=x;Password=b;PWD=new");
}

// Every memo that shows a connection with its passwords masked (the mask
// followed as the author edits) masks and gives back through the one pair,
// which reads items as connections do: no dialog masks by a reading of its
// own. Found in the sources, not listed.
TEST(ConnectionString, EveryMaskedConnectionMemoGoesThroughThePair)
{
    namespace fs = std::filesystem;
    int memos = 0;
    for (const char* folder :
        { "action_editor", "designer", "controls", "plugin", "gui", "report" })
        for (const auto& entry :
            fs::recursive_directory_iterator(fs::path(OMBREXA_SOURCE_DIR) / folder)) {
            if (entry.path().extension() != ".cpp")
                continue;
            std::ifstream in(entry.path());
            const std::string text((std::istreambuf_iterator<char>(in)), {});
            if (text.find("kPasswordMask") == std::string::npos
                || text.find(".follow(") == std::string::npos)
                continue;
            ++memos;
            EXPECT_NE(text.find("db::HidePasswords("), std::string::npos) << entry.path();
            EXPECT_NE(text.find("db::RevealPasswords("), std::string::npos) << entry.path();
        }
    // The action editor's connection and Report Properties.
    EXPECT_GE(memos, 2);
}

TEST(ConnectionString, FilesAreTypedByHeaderAndExtension)
{
    TempDir dir;
    createDatabaseFile(dir.file("a.sqlite"));
    copyFile(dir.file("a.sqlite"), dir.file("b.db"));
    copyFile(dir.file("a.sqlite"), dir.file("c.bin"));
    writeFile(dir.file("empty.db3"), "");
    writeFile(dir.file("d.db"), "not a database at all");
    writeFile(dir.file("e.xlsx"), "PK");
    writeFile(dir.file("f.csv"), "a,b\n");
    writeFile(dir.file("g;h.mdb"), std::string(64, '\0'));
    writeFile(dir.file("i.txt2"), "?");

    for (const char* name : { "a.sqlite", "b.db", "c.bin", "empty.db3" }) {
        const ConnectionTarget t = translateConnection(dir.file(name));
        EXPECT_EQ(t.backend, Backend::Sqlite) << name;
        EXPECT_EQ(t.kind, DatabaseKind::Sqlite) << name;
        EXPECT_EQ(t.sqlitePath, dir.file(name));
    }
    const ConnectionTarget viaSource = translateConnection("Data Source=" + dir.file("a.sqlite"));
    EXPECT_EQ(viaSource.backend, Backend::Sqlite);
    const ConnectionTarget viaJet = translateConnection(
        "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dir.file("b.db") + ";");
    EXPECT_EQ(viaJet.backend, Backend::Sqlite);

    EXPECT_NE(errorOf(dir.file("d.db")).find("Paradox"), std::string::npos);
    EXPECT_NE(errorOf(dir.file("e.xlsx")).find("Excel"), std::string::npos);
    EXPECT_NE(errorOf(dir.file("f.csv")).find("Text file"), std::string::npos);
    EXPECT_EQ(errorOf(dir.file("i.txt2")), "Unknown database file type: i.txt2");

    // Access files are read through mdbtools; a ";" in the path stays inside the value.
    const ConnectionTarget access = translateConnection(dir.file("g;h.mdb"));
    EXPECT_EQ(access.backend, Backend::Odbc);
    EXPECT_EQ(access.kind, DatabaseKind::Access);
    EXPECT_TRUE(access.readOnly);
    EXPECT_EQ(access.odbcConnection, "DRIVER=MDBTools;DBQ={" + dir.file("g;h.mdb") + "}");
    const ConnectionTarget jet = translateConnection(
        "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=\"" + dir.file("g;h.mdb") + "\";");
    EXPECT_EQ(jet.odbcConnection, access.odbcConnection);
}

TEST(ConnectionString, ReadsFileDataSourcesAndDataLinks)
{
    TempDir dir;
    writeFile(dir.file("ok.dsn"),
        "[ODBC]\nDRIVER=SQLite3\nDatabase=/tmp/x.db\n; comment\n[Other]\nDRIVER=/x.so\n");
    writeFile(dir.file("bad.dsn"), "[ODBC]\nDRIVER=/usr/lib/x86_64-linux-gnu/odbc/evil.so\n");
    writeFile(dir.file("none.dsn"), "[ODBC]\nDSN=x\n");
    const ConnectionTarget dsn = translateConnection(dir.file("ok.dsn"));
    EXPECT_EQ(dsn.backend, Backend::Odbc);
    EXPECT_EQ(dsn.kind, DatabaseKind::Sqlite);
    EXPECT_EQ(dsn.odbcConnection, "DRIVER=SQLite3;Database=/tmp/x.db");
    EXPECT_EQ(translateConnection("FILEDSN=" + dir.file("ok.dsn") + ";PWD=s").odbcConnection,
        "DRIVER=SQLite3;Database=/tmp/x.db;PWD=s");
    EXPECT_NE(errorOf(dir.file("bad.dsn")).find("library path"), std::string::npos);
    EXPECT_NE(errorOf(dir.file("none.dsn")).find("names no driver"), std::string::npos);

    // Data-link files are UTF-16 with a byte order mark.
    const auto utf16 = [](const std::string& ascii) {
        std::string out = "\xFF\xFE";
        for (char c : ascii) {
            out += c;
            out += '\0';
        }
        return out;
    };
    writeFile(dir.file("link.udl"),
        utf16("[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n"
              "Provider=MSDASQL.1;Persist Security Info=False;User ID=u;Data Source=Sales\r\n"));
    writeFile(dir.file("loop.udl"), utf16("[oledb]\r\nFILE NAME=" + dir.file("link.udl") + "\r\n"));
    const ConnectionTarget link = translateConnection("File Name=" + dir.file("link.udl"));
    EXPECT_EQ(link.backend, Backend::Odbc);
    EXPECT_EQ(link.odbcConnection, "UID=u;DSN=Sales");
    EXPECT_EQ(translateConnection(dir.file("link.udl")).odbcConnection, link.odbcConnection);
    EXPECT_NE(errorOf(dir.file("loop.udl")).find("may not name another file"), std::string::npos);
}

} // namespace
} // namespace omx::db::test
