// The open-database list and the actions on database files, against real
// SQLite files.

#include "database_fake_host.h"

#include "base/string_table.h"
#include "db/connection.h"
#include "plugin/core/database/ado_form.h"
#include "plugin/core/database/database_list.h"
#include "report/text_utils.h"

#include <fstream>

using namespace omx::plugin;
using namespace omx::report;

namespace omx
{
namespace
{

using test::DatabaseTest;

// The empty subclass only names the suite. Each test gets the fake host and a fresh publication
// folder.
class DatabaseList : public DatabaseTest
{
};

TEST_F(DatabaseList, OpensByBareNameBangNameAndFullPath)
{
    const std::string path = makeDatabase("music.sqlite", "CREATE TABLE A (x INT);");
    // A bare name and a "!" name resolve against [PubDir]. A full path is used as given. Each id
    // gets an "<id>.$Status" variable.
    OpenDatabase("Bare", "music.sqlite");
    OpenDatabase("Bang", "!music.sqlite");
    OpenDatabase("Full", path);
    for (const char* id : { "Bare", "Bang", "Full" }) {
        TADOForm* db = FindDatabase(id);
        ASSERT_NE(db, nullptr) << id << ": " << error();
        EXPECT_TRUE(db->connected());
        EXPECT_EQ(db->databaseKind(), db::DatabaseKind::Sqlite);
        EXPECT_EQ(var(std::string(id) + ".$Status"), "Connected");
    }
    EXPECT_EQ(FindDatabase("bare"), FindDatabase("BARE"));
    // Ids are compared without regard to case, but a leading blank makes a different id.
    EXPECT_EQ(FindDatabase(" Bare"), nullptr); // not trimmed
    EXPECT_EQ(var("omxError"), "<unset>");
}

TEST_F(DatabaseList, OpensAConnectionStringAsGiven)
{
    const std::string path = makeDatabase("a.db3", "");
    // The text is kept verbatim, and its CursorLocation=Server option becomes clUseServer.
    OpenDatabase("Db", "Data Source=" + path + ";CursorLocation=Server");
    TADOForm* db = FindDatabase("Db");
    ASSERT_NE(db, nullptr) << error();
    EXPECT_EQ(db->cursorLocation(), clUseServer);
    EXPECT_EQ(db->connectionString(), "Data Source=" + path + ";CursorLocation=Server");
}

// Blanks around "=" keep a text a connection string: it opens, and one that
// cannot open says why without being taken for a file name that would show
// its password.
TEST_F(DatabaseList, BlanksAroundTheEqualsSignLeaveAConnectionString)
{
    const std::string path = makeDatabase("b.sqlite", "");
    OpenDatabase("Db", "Data Source = " + path + " ; PWD = secret");
    ASSERT_NE(FindDatabase("Db"), nullptr) << error();
    EXPECT_EQ(FindDatabase("Db")->databaseKind(), db::DatabaseKind::Sqlite);

    clearError();
    OpenDatabase("Server", "DRIVER = {No Such Driver}; SERVER = db.example.org; PWD = secret");
    EXPECT_EQ(FindDatabase("Server"), nullptr);
    // The message names only the driver, taken from between the braces.
    EXPECT_EQ(error(), "The ODBC driver \"No Such Driver\" is not installed");
}

TEST_F(DatabaseList, FilesThatCannotBeOpenedAreReportedAndLeaveTheIdFree)
{
    struct Case {
        std::string parameter;
        std::string error;
    };
    {
        // The block closes both streams, so the files are complete on disk before any open is
        // tried.
        std::ofstream(m_dir / "sheet.xlsx") << "x";
        std::ofstream(m_dir / "broken.sqlite") << "this is no database at all, not even close";
    }
    // A bare name is reported as its resolved path in the folder, and a full path as given. An
    // unknown type is reported by the parameter as written. The empty case leaves two blanks where
    // the name would go.
    const Case cases[] = {
        // An empty name names no file (not the publication folder).
        { "", "Database file  does not exist." },
        { "missing.sqlite",
            "Database file " + (m_dir / "missing.sqlite").string() + " does not exist." },
        { (m_dir / "sub" / "missing.db").string(),
            "Database file " + (m_dir / "sub" / "missing.db").string() + " does not exist." },
        { "sheet.xlsx", "Unknown database file type: sheet.xlsx" },
    };
    for (const auto& c : cases) {
        // The error is cleared each time, so one case's message cannot satisfy the next.
        clearError();
        OpenDatabase("Db", c.parameter);
        EXPECT_EQ(error(), c.error) << c.parameter;
        EXPECT_EQ(FindDatabase("Db"), nullptr);
    }
    clearError();
    OpenDatabase("Db", "broken.sqlite");
    EXPECT_NE(error(), "<unset>");
    EXPECT_EQ(error().find("SQLite: "), std::string::npos) << "source prefix not removed";
    EXPECT_EQ(FindDatabase("Db"), nullptr);
    // A failed open sets no status variable at all.
    EXPECT_EQ(var("Db.$Status"), "<unset>");
}

TEST_F(DatabaseList, OldHostIsRefused)
{
    makeDatabase("a.sqlite", "");
    test::fakeHost().version = "408";
    // With the version lowered, the open is refused before the file is touched.
    OpenDatabase("Db", "a.sqlite");
    EXPECT_EQ(FindDatabase("Db"), nullptr);
    EXPECT_EQ(error(), "This feature requires Tessary 4.0.9 or higher.");
}

TEST_F(DatabaseList, ClosingEmptiesStatusAndFreesTheId)
{
    makeDatabase("a.sqlite", "");
    OpenDatabase("Db", "a.sqlite");
    OpenDatabase("Other", "a.sqlite");
    ASSERT_NE(FindDatabase("Db"), nullptr);
    // Closing finds the id without regard to case, and sets its status to empty text rather than
    // removing it. Other databases stay connected.
    CloseDatabase("DB");
    EXPECT_EQ(FindDatabase("Db"), nullptr);
    EXPECT_EQ(var("Db.$Status"), "");
    EXPECT_EQ(var("Other.$Status"), "Connected");
    CloseAllDatabases();
    EXPECT_EQ(FindDatabase("Other"), nullptr);
    EXPECT_EQ(var("Other.$Status"), "");
}

TEST_F(DatabaseList, FindsTheLastDatabaseUsingAFileWithoutRegardToCase)
{
    const std::string path = makeDatabase("Shop.sqlite", "");
    OpenDatabase("First", path);
    OpenDatabase("Second", path);
    // With two ids on one file, the later one is found. The file name match ignores case, but
    // another folder does not match.
    EXPECT_EQ(FindDatabaseByFile(upperCase(path)), FindDatabase("Second"));
    EXPECT_EQ(FindDatabaseByFile("/elsewhere/Shop.sqlite"), nullptr);
}

TEST_F(DatabaseList, CreatesAndCompactsSqliteFiles)
{
    const std::string path = (m_dir / "new.sqlite").string();
    CreateAccessDatabase(path, "");
    ASSERT_EQ(error(), "<unset>");
    ASSERT_TRUE(std::filesystem::exists(path));
    {
        db::Connection c(path);
        // Dropping the table with a 500000-byte blob leaves free pages for compaction to reclaim.
        // The block closes this connection before compacting.
        c.executeScript("CREATE TABLE t (x TEXT); INSERT INTO t VALUES ('kept');"
                        "CREATE TABLE big (b BLOB); INSERT INTO big VALUES (zeroblob(500000));"
                        "DROP TABLE big;");
    }
    const auto before = std::filesystem::file_size(path);
    // A bare name is resolved against the folder here too.
    CompactAccessDatabase("new.sqlite", "");
    EXPECT_EQ(error(), "<unset>");
    EXPECT_LT(std::filesystem::file_size(path), before);
    db::Connection c(path);
    EXPECT_EQ(c.scalar("SELECT x FROM t").asText(), "kept");

    // Creating over an existing file is an error and leaves its data untouched.
    CreateAccessDatabase(path, "");
    EXPECT_NE(error(), "<unset>") << "an existing file is not replaced";
    EXPECT_EQ(c.scalar("SELECT x FROM t").asText(), "kept");
}

TEST_F(DatabaseList, CreateRefusesWhatItCannotMake)
{
    for (const auto& [name, options] :
        std::vector<std::pair<std::string, std::string>> { { "old.mdb", "" }, { "new.accdb", "" },
            { "p.sqlite", "Password=secret" }, { "e.sqlite", "Encrypted=Yes" } }) {
        clearError();
        const std::string path = (m_dir / name).string();
        // Access formats, a password and encryption are each refused, and no file is left behind.
        CreateAccessDatabase(path, options);
        EXPECT_NE(error(), "<unset>") << name;
        EXPECT_FALSE(std::filesystem::exists(path)) << name;
    }
}

TEST_F(DatabaseList, CompactingAnOpenDatabaseIsRefused)
{
    const std::string path = makeDatabase("Open.sqlite", "CREATE TABLE t (x INT);");
    OpenDatabase("Db", path);
    CompactAccessDatabase(path, "");
    EXPECT_EQ(error(), "This action cannot be performed on an open database.");
    clearError();
    // Spelled another way (through a "." folder): still the open file.
    CompactAccessDatabase((m_dir / "." / "Open.sqlite").string(), "");
    EXPECT_EQ(error(), "This action cannot be performed on an open database.");
    clearError();
    CompactAccessDatabase("gone.sqlite", "");
    EXPECT_EQ(error(), "Database file " + (m_dir / "gone.sqlite").string() + " does not exist.");
}

TEST_F(DatabaseList, NavigatorHintsAndDeleteTexts)
{
    // Only Add changes the list, at the fifth place. The other hints keep their defaults, quoted
    // where they contain blanks. The delete texts are kept separately.
    TranslateNavigatorHints("Add=Neu;DeletePrompt=Wirklich?;DeleteTitle=Frage");
    EXPECT_EQ(NavigatorHintText(),
        "First,Previous,Next,Last,Neu,\"Delete Record\",\"Edit "
        "Record\",\"Save Edits\",\"Cancel Edits\",Refresh");
    EXPECT_EQ(DeletePromptText(), "Wirklich?");
    EXPECT_EQ(DeleteTitleText(), "Frage");
    // The settings are global, so the defaults are restored, and the list matches string 104
    // again.
    TranslateNavigatorHints("Add=Add Record;DeletePrompt=Delete record?;DeleteTitle=Confirm");
    EXPECT_EQ(NavigatorHintText(), LoadStr(104));
}

TEST_F(DatabaseList, PreviewTextsReplaceTheirLabels)
{
    // Labels are global, so they are reset before and after. PageXOfY sets index 16 and Title sets
    // index 0. The unknown key leaves other labels, such as index 1, unchanged.
    ResetReportUiLabels();
    SetPreviewTexts("PageXOfY=Seite %p von %t;Title=Vorschau;Unknown=x");
    EXPECT_EQ(ReportUiLabels()[16], "Seite %p von %t");
    EXPECT_EQ(ReportUiLabels()[0], "Vorschau");
    EXPECT_EQ(ReportUiLabels()[1], "Print");
    ResetReportUiLabels();
}

} // namespace
} // namespace omx
