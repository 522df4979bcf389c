// The action editor's session without a display: what each frame opens
// with and what the write-back gives the host, the history and the last
// Database ID and table it leaves, and a write-back that fails. No
// application object exists in this program.

#include "action_editor/action_layout.h"
#include "action_editor/editor_session.h"
#include "base/data_protection.h"
#include "db/connection.h"
#include "plugin/core/action_table.h"
#include "tests/action_editor/editor_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace omx::editor
{
namespace
{

namespace fs = std::filesystem;
using namespace omx::plugin;
using Texts = std::vector<std::string>;
using Writes = std::vector<std::pair<int, std::string>>;

// Drives one EditorSession per test: opened calls begin and then reads the texts of each frame of
// the action's layout, an empty list for an action without one; writeBack hands texts back per
// frame and returns the (parameter index, text) pairs written, while every offer of page objects
// is recorded as database, table and definitions.
class SessionTest : public EditorFixture
{
protected:
    // The texts each frame of the action's layout opens with.
    std::vector<Texts> opened(int id, const Texts& params)
    {
        session.begin(id, params);
        std::vector<Texts> texts;
        if (const ActionLayout* layout = session.layout())
            for (const FrameSpec& spec : layout->frames)
                texts.push_back(session.frameTexts(spec));
        return texts;
    }

    Writes writeBack(const std::vector<Texts>& texts)
    {
        return session
            .writeBack(texts,
                [this](const std::string& db, const std::string& table,
                    const std::string& definitions) {
                    offers.push_back({ db, table, definitions });
                })
            .items();
    }

    EditorSession session;
    std::vector<Texts> offers;
};

// Checks every registered layout, not only those the other tests use.
TEST_F(SessionTest, DatabaseFramesComeFirstInEveryLayout)
{
    // The rules of the database frames read and write the Database ID as the
    // action's first parameter: such a frame is always the first one.
    for (const ActionLayout& layout : ActionLayouts())
        for (std::size_t i = 0; i < layout.frames.size(); ++i) {
            const FrameKind kind = layout.frames[i].kind;
            if (kind == FrameKind::TableSelect || kind == FrameKind::DBConnect
                || kind == FrameKind::AccessConnect) {
                EXPECT_EQ(i, 0u) << layout.id;
                // Position 0 and parameter 0 together: such a frame anywhere else would read
                // another parameter as the Database ID.
                EXPECT_EQ(layout.frames[i].params.front(), 0) << layout.id;
            }
        }
}

TEST_F(SessionTest, ATableActionStartsFromTheLastDatabaseAndTableAndLeavesItsOwn)
{
    session.LastDB = "Shop";
    session.LastTable = "Album";
    // Empty parameters make a new action whose table frame starts from LastDB and LastTable; given
    // parameters win over them and make it an existing action.
    EXPECT_EQ(opened(aidSort, { "", "", "" })[0], (Texts { "Shop", "Album" }));
    EXPECT_TRUE(session.isNew());
    EXPECT_EQ(opened(aidSort, { "Other", "People", "Name" })[0], (Texts { "Other", "People" }));
    EXPECT_FALSE(session.isNew());

    // The sort frame's text lands in parameter 2; parameters 0 and 1 become LastDB and LastTable,
    // and a sort offers nothing.
    const Writes writes = writeBack({ { "Other", "People" }, { "Name=DESC" } });
    EXPECT_EQ(writes, (Writes { { 0, "Other" }, { 1, "People" }, { 2, "Name=DESC" } }));
    EXPECT_EQ(session.LastDB, "Other");
    EXPECT_EQ(session.LastTable, "People");
    EXPECT_TRUE(offers.empty());
}

TEST_F(SessionTest, AConnectionIsWrittenOnceEncodedAndBecomesTheFirstHistoryEntry)
{
    session.History.append("Old", "/old.db");
    opened(aidOpenDatabase, { "Main", "DSN=x" });
    // The written text keeps the [#34] marks as given, while the history holds the connection with
    // real double quotes; the new ID goes in front of the older entry.
    const Writes writes = writeBack({ { "Main", "DSN=[#34]a;b[#34]" } });
    EXPECT_EQ(writes, (Writes { { 0, "Main" }, { 1, "DSN=[#34]a;b[#34]" } }));
    EXPECT_EQ(session.History.names(), (Texts { "Main", "Old" }));
    EXPECT_EQ(session.History.connection("Main"), "DSN=\"a;b\"");
    EXPECT_EQ(session.LastDB, "Main");
}

TEST_F(SessionTest, TheAccessPasswordIsReadFromTheOptionsAndWrittenBackIntoThem)
{
    struct Case {
        std::string options;
        std::string password;
    };
    // The first frame shows only the Password value taken from the options text, empty when there
    // is no such key; a text with no key at all counts as the password itself.
    const Case opens[] = {
        { "Password=pw;CursorLocation=Server", "pw" },
        { "CursorLocation=Server", "" },
        { "secret", "secret" }, // an older text: the password alone
        { "", "" },
    };
    for (const Case& c : opens)
        EXPECT_EQ(opened(aidOpenAccessDatabase, { "Acc", "/a.mdb", c.options })[0],
            (Texts { "Acc", "/a.mdb", c.password }))
            << c.options;

    struct Back {
        std::string password;
        std::string options;
        std::string written;
        std::string history;
    };
    // On the way back a password goes in front of the options as Password=...; and the history
    // gets a Jet OLEDB connection with it, while without one the options stay as they are and the
    // history holds the bare path. A password with a semicolon is wrapped in [#34] marks when
    // written and in braces in the history.
    const Back backs[] = {
        { "pw", "CursorLocation=Server", "Password=pw;CursorLocation=Server",
            "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/a b.mdb;"
            "Jet OLEDB:Database Password=pw;" },
        { "", "CursorLocation=Server", "CursorLocation=Server", "/a b.mdb" },
        // a ";" in the password: the pair is quoted so that it stays one option
        { "p;w", "", "[#34]Password=p;w[#34]",
            "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/a b.mdb;"
            "Jet OLEDB:Database Password={p;w};" },
    };
    for (const Back& b : backs) {
        // Cleared each round so that the connection read below is this round's own entry.
        session.History.clear();
        opened(aidOpenAccessDatabase, { "Acc", "", "" });
        const Writes writes = writeBack({ { "Acc", "/a b.mdb", b.password }, { b.options } });
        EXPECT_EQ(writes, (Writes { { 0, "Acc" }, { 1, "/a b.mdb" }, { 2, b.written } }))
            << b.password;
        EXPECT_EQ(session.History.connection("Acc"), b.history) << b.password;
    }
}

TEST_F(SessionTest, ANewTableBecomesTheLastOneAndItsObjectsAreOffered)
{
    session.LastTable = "Album";
    opened(aidCreateTable, { "Shop", "", "" });
    // The third frame holds the field definitions; with them the new table is offered once with
    // its database and definitions.
    writeBack({ { "Shop" }, { "Orders" }, { "Id Integer;Name String(20)" } });
    EXPECT_EQ(session.LastTable, "Orders");
    ASSERT_EQ(offers.size(), 1u);
    EXPECT_EQ(offers[0], (Texts { "Shop", "Orders", "Id Integer;Name String(20)" }));

    // without field definitions nothing is offered
    offers.clear();
    opened(aidCreateTable, { "Shop", "", "" });
    // LastTable still moves to the new table when there is nothing to offer.
    writeBack({ { "Shop" }, { "Empty" }, { "" } });
    EXPECT_EQ(session.LastTable, "Empty");
    EXPECT_TRUE(offers.empty());
}

TEST_F(SessionTest, AFailedWriteBackLeavesTheLastDatabaseTableAndHistoryAsTheyWere)
{
    // The publication's settings file cannot be written: its folder is a file.
    std::ofstream(m_dir / "pubdir") << "x";
    // The host names a settings file under pubdir, which is an ordinary file, so writing the
    // settings throws; the session must keep the LastDB, LastTable and history set before.
    fakeHost().answers[hqPublicationFile] = (m_dir / "pubdir" / "pub.tqs").string();
    session.LastDB = "Before";
    session.LastTable = "Table";
    session.History.append("Before", "/before.db");
    opened(aidOpenDatabase, { "Main", "/main.db" });
    EXPECT_THROW(writeBack({ { "Main", "/main.db" } }), std::exception);
    EXPECT_EQ(session.LastDB, "Before");
    EXPECT_EQ(session.LastTable, "Table");
    EXPECT_EQ(session.History.names(), (Texts { "Before" }));

    // the settings file written, then the history
    fs::remove(m_dir / "pubdir");
    fs::create_directories(m_dir / "pubdir");
    writeBack({ { "Main", "/main.db" } });
    std::string id, connection;
    // The settings are read back from pub.omx in that folder, not from the .tqs name the host
    // gave, and the history now starts with Main.
    ASSERT_TRUE(
        ReadPublicationSettings(m_dir / "pubdir" / "pub.omx", DataProtector(), id, connection));
    EXPECT_EQ(id, "Main");
    EXPECT_EQ(connection, "/main.db");
    EXPECT_EQ(session.History.names(), (Texts { "Main", "Before" }));
}

TEST_F(SessionTest, AWriteBackThatFailsLateLeavesTheLastDatabaseTableAndHistory)
{
    // Each action fails after its Database ID (and table) were stored: in the
    // history's settings file or in the action's own effect (the page objects
    // offered). Nothing of the session may keep what the write-back began.
    const std::string shop = (m_dir / "shop.sqlite").string();
    // A real SQLite file with a People table, so that the table actions get as far as their offer
    // before failing.
    db::createDatabaseFile(shop);
    db::Connection(shop).executeScript("CREATE TABLE People (Name TEXT, Age INTEGER);");
    std::ofstream(m_dir / "pubdir") << "x"; // a folder that is a file
    const std::string unwritable = (m_dir / "pubdir" / "pub.tqs").string();
    struct Case {
        int id;
        Texts params;
        std::vector<Texts> texts;
        bool unwritableSettings; // else the offer fails
    };
    const Case cases[] = {
        { aidOpenDatabase, { "Main", "/main.db" }, { { "Main", "/main.db" } }, true },
        { aidOpenAccessDatabase, { "Acc", "/a.mdb", "" },
            { { "Acc", "/a.mdb", "pw" }, { "CursorLocation=Server" } }, true },
        { aidOpenTable, { "Shop", "People", "" }, { { "Shop", "People" }, { "" } }, false },
        { aidCreateTable, { "Shop", "", "" },
            { { "Shop" }, { "Orders" }, { "Id Integer;Name String(20)" } }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ActionName(c.id));
        // Only the two database actions get the unwritable settings path; the others get no answer
        // to that query and fail in the offer callback instead.
        fakeHost().answers.erase(hqPublicationFile);
        if (c.unwritableSettings)
            fakeHost().answers[hqPublicationFile] = unwritable;
        session.LastDB = "Before";
        session.LastTable = "Table";
        session.History.clear();
        session.History.append("Before", "/before.db");
        session.History.append("Shop", shop);
        opened(c.id, c.params);
        // The table actions then work on a live connection to the shop file.
        ASSERT_TRUE(session.connection().open(shop, false));
        EXPECT_THROW(session.writeBack(c.texts,
                         [](const std::string&, const std::string&, const std::string&) {
                             throw std::runtime_error("the clipboard is gone");
                         }),
            std::exception);
        EXPECT_EQ(session.LastDB, "Before");
        EXPECT_EQ(session.LastTable, "Table");
        // Both entries stay in their order, and Shop keeps its file.
        EXPECT_EQ(session.History.names(), (Texts { "Before", "Shop" }));
        EXPECT_EQ(session.History.connection("Shop"), shop);
    }
}

TEST_F(SessionTest, SettingsComeBackInTheNextSession)
{
    // remember writes the history into the settings store of this test's config folder, where
    // LoadSettings finds it.
    remember({ { "Shop", "/shop.db" } });
    session.LoadSettings();
    EXPECT_EQ(session.GetDatabaseIDs(), (Texts { "Shop" }));
    session.LastDB = "Shop";
    session.LastTable = "Album";
    session.DatabaseDir = "/data";
    session.ImageDir = "/pictures";
    // setFirst puts New ahead of Shop, the order the next session must read back.
    session.History.setFirst("New", "/new.db");
    session.SaveSettings();

    // A second session reading the same store sees everything the first one saved, and no alert is
    // raised on the way.
    EditorSession next;
    next.LoadSettings();
    EXPECT_EQ(next.LastDB, "Shop");
    EXPECT_EQ(next.LastTable, "Album");
    EXPECT_EQ(next.DatabaseDir, "/data");
    EXPECT_EQ(next.ImageDir, "/pictures");
    EXPECT_EQ(next.GetDatabaseIDs(), (Texts { "New", "Shop" }));
    EXPECT_TRUE(m_alerts.empty());
}

} // namespace
} // namespace omx::editor
