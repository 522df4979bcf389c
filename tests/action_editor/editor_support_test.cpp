// The action editor's parts that need no dialog: the per-action layout
// against the action table, help topics, delimiter texts, the connection
// history and the publication's settings file in their stores, Access
// connection strings, and the support services that ask the host.

#include "action_editor/action_layout.h"
#include "action_editor/connection_history.h"
#include "action_editor/editor_connection.h"
#include "action_editor/editor_services.h"
#include "base/byte_stream.h"
#include "base/data_protection.h"
#include "base/settings_store.h"
#include "base/text.h"
#include "db/connection_string.h"
#include "plugin/core/action_table.h"
#include "plugin/core/host_helpers.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace omx::editor
{
namespace
{

namespace fs = std::filesystem;
using namespace omx::plugin;

// ---- the layout ------------------------------------------------------------------

int ParamCount(const ActionInfo& a)
{
    // The parameter count is the number of characters in kinds, so each parameter has one
    // character there. For example, a kinds string of three characters gives indices 0, 1 and 2.
    return static_cast<int>(std::strlen(a.kinds));
}

// Every action in RegisteredActions must have a layout, and the parameter indices of its frames,
// taken together, must be exactly 0 up to the parameter count minus one, each appearing once.
TEST(ActionLayout, EveryRegisteredActionShowsEachOfItsParametersExactlyOnce)
{
    // A lookup that finds no layout returns nullptr rather than a default layout. Here that holds
    // for aidImportFromXML and for 199, so a caller must check the result before it reads the
    // frames.
    EXPECT_EQ(FindActionLayout(aidImportFromXML), nullptr);
    EXPECT_EQ(FindActionLayout(199), nullptr);
    int actions = 0;
    for (const ActionInfo& a : RegisteredActions()) {
        const ActionLayout* layout = FindActionLayout(a.id);
        ASSERT_NE(layout, nullptr) << a.name;
        ASSERT_FALSE(layout->frames.empty()) << a.name;
        // omxOpenAccessDatabase shows its third parameter twice: the
        // password in the connection frame, the options in the option frame.
        std::multiset<int> shown;
        // A multiset keeps duplicates. An index that two frames both show is counted twice, so the
        // comparison against expected fails.
        for (const FrameSpec& f : layout->frames)
            shown.insert(f.params.begin(), f.params.end());
        // Only one copy of index 2 is removed, through the iterator that find returns. Calling
        // erase(2) would remove both copies, and the password/options parameter would then look
        // missing.
        if (a.id == aidOpenAccessDatabase)
            shown.erase(shown.find(2));
        // Each index from 0 to ParamCount(a) minus one appears exactly once. For an action whose
        // kinds has four characters, expected is {0, 1, 2, 3}.
        std::multiset<int> expected;
        for (int i = 0; i < ParamCount(a); ++i)
            expected.insert(i);
        EXPECT_EQ(shown, expected) << a.name;
        // A pair panel holds the frame that opens it and the next one.
        for (std::size_t i = 0; i < layout->frames.size(); ++i)
            if (layout->frames[i].pairFirst) {
                // A pairFirst flag on the last frame would have no partner. The ASSERT stops the
                // test before frames[i + 1] is read past the end.
                ASSERT_LT(i + 1, layout->frames.size()) << a.name;
                // The second frame of a pair may not open a pair of its own, so pair panels never
                // overlap or chain.
                EXPECT_FALSE(layout->frames[i + 1].pairFirst) << a.name;
            }
        ++actions;
    }
    // Every registered action was visited. The next check adds that the layout table holds no
    // entries beyond those actions.
    EXPECT_EQ(actions, kRegisteredActionCount);
    EXPECT_EQ(ActionLayouts().size(), static_cast<std::size_t>(kRegisteredActionCount));
}

TEST(ActionLayout, OptionRowsCarryTheirPickListsAndDefaults)
{
    // rowsOf returns a copy of the action's first PropEdit frame, or an empty FrameSpec if there
    // is none. It dereferences FindActionLayout without a check, so it must only be given ids that
    // have a layout.
    const auto rowsOf = [](int id) {
        for (const FrameSpec& f : FindActionLayout(id)->frames)
            if (f.kind == FrameKind::PropEdit)
                return f;
        return FrameSpec {};
    };
    const FrameSpec grid = rowsOf(aidSetGridProperties);
    // The grid options frame holds 34 rows and shows only named rows. Its last row draws its pick
    // list from the publication's subroutines.
    EXPECT_EQ(grid.options.size(), 34u);
    EXPECT_TRUE(grid.namedOnly);
    EXPECT_TRUE(grid.previewButton);
    EXPECT_EQ(grid.options.back().pickSource, PickSource::Subroutines);
    const FrameSpec preview = rowsOf(aidPreviewReport);
    EXPECT_EQ(preview.options[0].defaultValue, "FitPage");
    const FrameSpec date = rowsOf(aidPopupDateSelector);
    EXPECT_TRUE(date.positionButton);
    // Only the tail of the comma-separated pick list is checked: the last two choices of the
    // fourth row.
    EXPECT_TRUE(endsWithText(date.options[3].pickList, ",yy/mm/dd,Default"));
    const FrameSpec html = rowsOf(aidExportToHTML);
    // The fifth HTML export row fills in its default only when the action is new, not when an
    // existing one is reopened.
    EXPECT_TRUE(html.options[4].defaultOnlyWhenNew);
    EXPECT_EQ(rowsOf(aidSetColumnTitles).fieldRows, true);
    EXPECT_EQ(rowsOf(aidOpenAccessDatabase).rows, 1);
}

TEST(ActionLayout, HelpTopicsFollowTheCategories)
{
    // Each action's topic is a category page with the action name as its anchor. Actions outside
    // those categories fall back to the general reference page, which has no anchor.
    const std::pair<int, std::string> cases[] = {
        { aidOpenDatabase, "Database.html#omxOpenDatabase" },
        { aidSetRowHeight, "Grids.html#omxSetRowHeight" },
        { aidPopupValueList, "Grids.html#omxPopupValueList" },
        { aidExecSQL, "AdvancedSQL.html#omxExecSQL" },
        { aidRefresh, "AddModify.html#omxRefresh" },
        { aidSetPreviewHints, "AdvancedReporting.html#omxSetPreviewHints" },
        { aidPopupDateSelector, "ActionCommandReference" },
        { aidImportFromXML, "ActionCommandReference" },
    };
    // The anchor is built from the name that HelpTopic is given, so the test passes the action's
    // own name from ActionName.
    for (const auto& [id, topic] : cases)
        EXPECT_EQ(HelpTopic(id, std::string(ActionName(id))), topic) << id;
}

TEST(ActionLayout, DelimiterWordsStandForTheirCodes)
{
    // Stored codes in [#n] form are shown as words. Texts with no word, such as "," and "~", are
    // shown unchanged.
    const std::pair<std::string, std::string> shown[] = {
        { "[#13]", "Carriage Return" },
        { "[#13][#10]", "Carriage Return/Line Feed" },
        { "[#9]", "Tab" },
        { ",", "," },
        { "~", "~" },
    };
    for (const auto& [stored, word] : shown)
        EXPECT_EQ(DelimiterShownText(stored), word);
    // The reverse lookup ignores case, so "tab" and "CARRIAGE RETURN" both find their codes. A
    // double quote is stored as [#34], never as a raw quote.
    EXPECT_EQ(DelimiterStoredText("tab"), "[#9]");
    EXPECT_EQ(DelimiterStoredText("CARRIAGE RETURN"), "[#13]");
    EXPECT_EQ(DelimiterStoredText("~"), "~");
    EXPECT_EQ(DelimiterStoredText("\""), "[#34]");
}

// ---- stores ---------------------------------------------------------------------------

class EditorStores : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The folder name joins the process id and the test name. Tests, and test processes run
        // side by side, then never share a folder.
        m_dir = fs::temp_directory_path()
            / ("omx_editor_" + std::to_string(::getpid()) + "_"
                + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A folder left behind by an earlier run with the same process id and test name is removed
        // first, so each test starts empty.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Each call makes a new SettingsStore on settings.ini in the test folder. A test can write
    // through one store and read back through another, which checks what actually reached the
    // file.
    SettingsStore store() const { return SettingsStore(m_dir / "settings.ini"); }
    // Protectors built on different key files cannot read each other's output. The history and
    // publication tests below rely on this to make entries that fail to unprotect.
    DataProtector protector(const char* key = "user.key") const
    {
        return DataProtector(m_dir / key);
    }

    fs::path m_dir;
};

// History values are stored as "name=connection" under "0", "1", … in order. Reading stops at the
// first missing number, so entry "4" after the gap at "3" is never seen.
TEST_F(EditorStores, HistoryEndsAtTheFirstGapAndSkipsWhatCannotBeUnprotected)
{
    SettingsStore s = store();
    const DataProtector mine = protector();
    const DataProtector other = protector("other.key");
    s.writeString(kHistoryKey, "0", "Plain=/data/old.db");
    s.writeString(kHistoryKey, "1", "Foreign=" + other.protect("secret.db"));
    s.writeString(kHistoryKey, "2", "Mine=" + mine.protect("DSN=x;PWD=p"));
    s.writeString(kHistoryKey, "4", "Late=/never.db");
    // Entry "1" was protected with another key. It is skipped rather than ending the read, so "2"
    // is still read and the result holds two entries.
    const ConnectionHistory h = ReadConnectionHistory(s, mine);
    ASSERT_EQ(h.entries().size(), 2u);
    EXPECT_EQ(h.entries()[0], (ConnectionHistory::Entry { "Plain", "/data/old.db" }));
    EXPECT_EQ(h.entries()[1], (ConnectionHistory::Entry { "Mine", "DSN=x;PWD=p" }));
}

// Writing four entries and then two must leave no trace of the last two. The connection text also
// must never reach the file in the clear.
TEST_F(EditorStores, WritingAShorterHistoryDeletesTheOldValuesAndStoresNothingInTheClear)
{
    SettingsStore s = store();
    const DataProtector p = protector();
    ConnectionHistory h;
    for (const char* id : { "A", "B", "C", "D" })
        h.append(id, std::string("Server=s;PWD=pw-") + id);
    WriteConnectionHistory(s, p, h);
    h.remove("C");
    h.remove("D");
    WriteConnectionHistory(s, p, h);
    // Only "0" and "1" remain. If "2" and "3" from the longer write stayed, they would directly
    // follow "1", and the next read would bring the removed entries back.
    EXPECT_EQ(s.valueNames(kHistoryKey), (std::vector<std::string> { "0", "1" }));
    std::ifstream in(m_dir / "settings.ini");
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    // Every connection written here contains "PWD". Its absence from the raw file shows that each
    // value was stored protected.
    EXPECT_EQ(text.find("PWD"), std::string::npos) << text;
    EXPECT_EQ(ReadConnectionHistory(s, p).entries(), h.entries());
}

TEST_F(EditorStores, AFailingProtectionLeavesTheStoredHistoryAsItWas)
{
    SettingsStore s = store();
    // The lambda is invoked at once, so the first write stores a one-entry history made with the
    // working key.
    WriteConnectionHistory(s, protector(), [] {
        ConnectionHistory h;
        h.append("Kept", "/kept.db");
        return h;
    }());
    // A key file that cannot be created: its folder is a file.
    std::ofstream(m_dir / "blocker") << "x";
    const DataProtector broken(m_dir / "blocker" / "user.key");
    ConnectionHistory h;
    h.append("New", "Server=s;PWD=secret");
    // The failed write throws DataProtectionError. The next check proves it did so before changing
    // any stored value.
    EXPECT_THROW(WriteConnectionHistory(s, broken, h), DataProtectionError);
    // The stored history still holds only "Kept", read back with the original key.
    EXPECT_EQ(ReadConnectionHistory(s, protector()).names(), (std::vector<std::string> { "Kept" }));
}

TEST_F(EditorStores, SetFirstMovesInsertsAndDeletesWithoutRegardToCase)
{
    ConnectionHistory h;
    h.append("One", "1.db");
    h.append("Two", "2.db");
    h.append("Three", "3.db");
    // The name "three" finds "Three" without regard to case. The entry moves to the front, keeps
    // its stored spelling and takes the new connection.
    h.setFirst("three", "new.db");
    EXPECT_EQ(h.names(), (std::vector<std::string> { "Three", "One", "Two" }));
    // connection() also ignores case: "THREE" finds the entry just moved.
    EXPECT_EQ(h.connection("THREE"), "new.db");
    // A name not yet in the list is inserted at the front.
    h.setFirst("Four", "4.db");
    EXPECT_EQ(h.names().front(), "Four");
    // An empty connection deletes the matching entry ("One") instead of moving it.
    h.setFirst("one", "");
    EXPECT_EQ(h.names(), (std::vector<std::string> { "Four", "Three", "Two" }));
}

TEST_F(EditorStores, PublicationSettingsKeepTheConnectionProtected)
{
    // The settings file lies beside the publication, with the same stem and the extension
    // replaced: pub.tqs gives pub.omx.
    const fs::path file = PublicationSettingsFile((m_dir / "pub.tqs").string());
    EXPECT_EQ(file.filename(), "pub.omx");
    // A section already in the file must survive the write. The write changes only its own values.
    std::ofstream(file) << "[Other]\nKeep=1\n";
    WritePublicationSettings(file, protector(), "Main", "DSN=x;PWD=secret");
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    // The connection's password never appears in the file text, because the connection is written
    // protected.
    EXPECT_EQ(text.find("secret"), std::string::npos);
    EXPECT_NE(text.find("Keep=1"), std::string::npos);
    std::string id, connection;
    ASSERT_TRUE(ReadPublicationSettings(file, protector(), id, connection));
    EXPECT_EQ(id, "Main");
    EXPECT_EQ(connection, "DSN=x;PWD=secret");
    // A key that cannot unprotect the connection makes the read return false instead of throwing.
    EXPECT_FALSE(ReadPublicationSettings(file, protector("other.key"), id, connection));
    // A settings file that does not exist also gives false, not an exception.
    EXPECT_FALSE(ReadPublicationSettings(m_dir / "missing.omx", protector(), id, connection));
}

// The publication's settings file is named by the publication: one that is
// no regular file is refused, naming it, before anything opens it (a pipe
// would hold the editor before it shows, a device be read without end) and
// is left as it was.
TEST_F(EditorStores, PublicationSettingsRefuseWhatIsNoRegularFile)
{
    ::mkfifo((m_dir / "pipe.omx").c_str(), 0666);
    // device.omx is a symbolic link to a character device. Both the read and the write must refuse
    // it, so the link does not make it pass as a file.
    fs::create_symlink("/dev/zero", m_dir / "device.omx");
    fs::create_directory(m_dir / "folder.omx");
    for (const char* name : { "pipe.omx", "device.omx", "folder.omx" }) {
        const fs::path file = m_dir / name;
        // The entry's own type is recorded without following links. The check after both calls can
        // then see whether the pipe, link or folder was replaced or removed.
        const auto kind = fs::symlink_status(file).type();
        std::string id, connection;
        try {
            ReadPublicationSettings(file, protector(), id, connection);
            // This line runs only if the read returned instead of throwing.
            ADD_FAILURE() << name << " was read";
        } catch (const omx::FileError& e) {
            // The error names the refused path and gives the reason.
            EXPECT_EQ(e.path(), file);
            EXPECT_NE(e.reason().find("Not a regular file"), std::string::npos) << e.what();
        }
        // Writing is refused in the same way, for each of the three kinds.
        EXPECT_THROW(WritePublicationSettings(file, protector(), "Main", "/a.db"), omx::FileError)
            << name;
        EXPECT_EQ(fs::symlink_status(file).type(), kind) << name;
    }
    // The refused write created nothing inside the folder.
    EXPECT_TRUE(fs::is_empty(m_dir / "folder.omx"));
}

TEST(AccessConnections, FileAndPasswordComeFromTheirKeys)
{
    std::string file, password;
    // The file comes from the Data Source key and the password from the Database Password key. Key
    // names and values may contain blanks, and a trailing ";" is accepted.
    EXPECT_TRUE(ParseAccessConnection("Provider=Microsoft.Jet.OLEDB.4.0;Data "
                                      "Source=C:\\db\\a.MDB;Jet OLEDB:Database Password=pw;",
        file, password));
    EXPECT_EQ(file, "C:\\db\\a.MDB");
    EXPECT_EQ(password, "pw");
    // A connection string that is not for Access returns false and clears file, so a caller never
    // sees the previous result.
    EXPECT_FALSE(ParseAccessConnection("Driver={SQLite3};Database=/x.db", file, password));
    EXPECT_EQ(file, "");

    ConnectionHistory h;
    h.append("Caps", "/data/SHOP.ACCDB");
    h.append("Jet", "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/x/a.mdb;");
    h.append("Odbc", "DSN=shop;UID=me");
    h.append("Lite", "/data/shop.sqlite");
    // The IDs are kept in history order. The match covers an Access file name in any case (.ACCDB)
    // and a provider string whose Data Source names an .mdb file. The ODBC and .sqlite entries are
    // left out.
    EXPECT_EQ(AccessDatabaseIDs(h), (std::vector<std::string> { "Caps", "Jet" }));
}

// ---- services that ask the host --------------------------------------------------------

struct ServiceHost {
    // The version is a string of digits. Tests below lower it to "551" or "499" to fall under what
    // a feature needs.
    std::string version = "552";
    // This map answers HostGetVariable. A name missing from it makes the callback return no
    // string.
    std::map<std::string, std::string> variables;
    // Each HostQuery call is logged here, in order, with the code and the text it was sent.
    std::vector<std::pair<int, std::string>> queries;
    // These are the answers per query code. A code missing here makes HostQuery return false,
    // except the version code, which is always answered.
    std::map<int, std::string> answers;
};

ServiceHost& serviceHost()
{
    // The callbacks installed below capture nothing, so they reach the fake host through this
    // static.
    static ServiceHost h;
    return h;
}

class EditorServices : public EditorStores
{
protected:
    void SetUp() override
    {
        // The base SetUp runs first, so m_dir exists before it is exported as the configuration
        // folder.
        EditorStores::SetUp();
        ::setenv("OMBREXA_CONFIG_DIR", m_dir.c_str(), 1);
        // Host helpers and editor services are reset, so nothing an earlier test installed or kept
        // carries into this one.
        ResetHostHelpers();
        ResetEditorServices();
        // The fake host is reset to its defaults, which puts the version back to "552" and empties
        // the logs and answers.
        serviceHost() = {};
        auto& cb = hostCallbacks();
        // The slot receives a new host string for a known name, or nullptr for an unknown one.
        cb.HostGetVariable = [](const char* name, char** slot) {
            auto& v = serviceHost().variables;
            auto it = v.find(name);
            *slot = it == v.end() ? nullptr : NewHostString(it->second);
        };
        // The slot carries the input in and the answer out. The input is copied and freed before
        // anything is written back, and every call is logged whether it is answered or not.
        cb.HostQuery = [](int code, char** slot) {
            const std::string input = *slot ? *slot : "";
            FreeHostString(slot);
            serviceHost().queries.emplace_back(code, input);
            if (code == hqHostVersion) {
                *slot = NewHostString(serviceHost().version);
                return true;
            }
            auto it = serviceHost().answers.find(code);
            if (it == serviceHost().answers.end())
                return false;
            *slot = NewHostString(it->second);
            return true;
        };
        // Alerts are collected in m_alerts instead of being shown, so tests can compare their
        // exact texts.
        InstallEditorAlerts({ [this](const std::string& p) { m_alerts.push_back(p); }, {} });
    }
    void TearDown() override
    {
        // Teardown runs in the reverse order of SetUp, and the base class removes the folder last.
        ResetEditorServices();
        ResetHostHelpers();
        ::unsetenv("OMBREXA_CONFIG_DIR");
        EditorStores::TearDown();
    }

    std::vector<std::string> m_alerts;
};

TEST_F(EditorServices, VersionFiveFiveTwoNeededForFileOptions)
{
    serviceHost().version = "551";
    std::string file = "a.csv";
    // A host version below 552 makes the dialog refuse. It returns false without querying for file
    // options and raises one alert.
    EXPECT_FALSE(FileOptionsDialog(file, "/f", "CSV Files|*.csv", true, false));
    EXPECT_EQ(
        m_alerts, (std::vector<std::string> { "This feature requires Tessary 5.5.2 or higher." }));
}

TEST_F(EditorServices, VersionFiveNeededForVariables)
{
    serviceHost().version = "499";
    // Version 499 is below the 5.0 requirement, so InsertVariable fails before it uses its
    // argument.
    EXPECT_FALSE(InsertVariable(nullptr));
    EXPECT_EQ(
        m_alerts, (std::vector<std::string> { "This feature requires Tessary 5.0 or higher." }));
}

TEST_F(EditorServices, FileOptionsSendFiveLinesAndTakeTheAnswer)
{
    serviceHost().answers[hqFileOptions] = "/pub/out.csv";
    std::string file = "a.csv";
    // The answer replaces the file name the caller passed in.
    EXPECT_TRUE(FileOptionsDialog(file, "/f", "CSV Files|*.csv", true, false));
    EXPECT_EQ(file, "/pub/out.csv");
    // The query text has five lines joined by \r: file, folder, filter, then the two flags written
    // as True and False.
    EXPECT_EQ(serviceHost().queries.back(),
        (std::pair<int, std::string> { hqFileOptions, "a.csv\r/f\rCSV Files|*.csv\rTrue\rFalse" }));
}

TEST_F(EditorServices, PathVariablesExpandOnlyWhenWrittenAsTheHostNamesThem)
{
    serviceHost().variables["[PubDir]"] = "/pub/";
    serviceHost().variables["[TempDir]"] = "/tmp/";
    // A leading "!" is dropped before expansion. A variable is found only when spelled as the host
    // spells it, so "[pubdir]" alone stays as written.
    EXPECT_EQ(ExpandPathVariables("![PubDir]data.db"), "/pub/data.db");
    EXPECT_EQ(ExpandPathVariables("[pubdir]data.db"), "[pubdir]data.db");
    // Once present as written, every spelling is replaced.
    EXPECT_EQ(ExpandPathVariables("[PubDir]a;[PUBDIR]b;[TempDir]c"), "/pub/a;/pub/b;/tmp/c");
    // A variable the host does not know stays in the text unchanged.
    EXPECT_EQ(ExpandPathVariables("[CDRomDrive]x"), "[CDRomDrive]x");
}

TEST_F(EditorServices, PlugInFolderComesFromTheLastMatchingEntry)
{
    SettingsStore s = store();
    // Entries whose file name matches regardless of case are considered, and the last one wins:
    // "c" overrides "a". Entry "b" names another file and is ignored.
    s.writeString("Software\\Varnel\\Tessary 5\\PlugIns", "a", "/opt/one/Ombrexa.tqp");
    s.writeString("Software\\Varnel\\Tessary 5\\PlugIns", "b", "/opt/other/Else.tqp");
    s.writeString("Software\\Varnel\\Tessary 5\\PlugIns", "c", "/opt/two/ombrexa.TQP");
    EXPECT_EQ(GetPlugInFolder(), "/opt/two");
}

TEST_F(EditorServices, WithoutAnEntryThePlugInFolderIsUnderTheHostProgramsFolder)
{
    // With no entry, the folder lies under the running program's own folder. The test finds that
    // folder through /proc/self/exe.
    const fs::path program = fs::read_symlink("/proc/self/exe");
    EXPECT_EQ(GetPlugInFolder(), (program.parent_path() / "PlugIns" / "Ombrexa").string());
}

TEST_F(EditorServices, ReservedWordsAndHelpFileLiveInThePlugInFolder)
{
    store().writeString(
        "Software\\Varnel\\Tessary 5\\PlugIns", "a", (m_dir / "Ombrexa.tqp").string());
    // ReservedWords.txt is read from the plug-in folder, which the entry above points at the test
    // folder.
    std::ofstream(m_dir / "ReservedWords.txt") << "SELECT\nTable\n";
    // Words are compared after trimming blanks and regardless of case.
    EXPECT_TRUE(IsReservedWord(" select "));
    EXPECT_TRUE(IsReservedWord("TABLE"));
    EXPECT_FALSE(IsReservedWord("Customers"));
    // With no help folder, showing a topic raises an alert and opens nothing.
    ShowHelpTopic("Grids.html#omxSetRowHeight");
    EXPECT_EQ(m_alerts,
        (std::vector<std::string> {
            "Could not find help file (Ombrexa.chm).|Please reinstall Ombrexa." }));
    // A help folder without its contents is not installed help.
    fs::create_directories(m_dir / "Ombrexa.help");
    // A help folder that exists but has no contents.txt is treated as missing, so a second alert
    // is raised.
    ShowHelpTopic("Grids.html#omxSetRowHeight");
    EXPECT_EQ(m_alerts.size(), 2u);
    std::ofstream(m_dir / "Ombrexa.help" / "contents.txt") << "Ombrexa Help\n";
    std::string opened;
    SetHelpViewer([&](const std::string& folder, const std::string& topic) {
        opened = folder + "|" + topic;
    });
    // Once contents.txt exists, the viewer receives the help folder and the topic, and no alert is
    // added.
    ShowHelpTopic("Grids.html#omxSetRowHeight");
    EXPECT_EQ(opened, (m_dir / "Ombrexa.help").string() + "|Grids.html#omxSetRowHeight");
    EXPECT_EQ(m_alerts.size(), 2u);
}

TEST_F(EditorServices, ProgramsStartWithAnArgumentListAndAMissingOneIsReported)
{
    std::vector<std::string> seen;
    // The starter receives the program, the argument list and the working folder. It reports
    // success by returning true.
    SetProgramStarter([&](const std::string& program, const std::vector<std::string>& args,
                          const std::string& folder) {
        seen = args;
        seen.insert(seen.begin(), program + "@" + folder);
        return program == "/bin/layvane";
    });
    // The whole argument arrives as one list element with its blanks and quotes intact, and the
    // working folder is the program's own folder.
    EXPECT_TRUE(LaunchProgram("/bin/layvane", "/pub/a b \"c\".omr"));
    EXPECT_EQ(seen, (std::vector<std::string> { "/bin/layvane@/bin", "/pub/a b \"c\".omr" }));
    EXPECT_TRUE(m_alerts.empty());
    // When the starter returns false, one alert names the program by its base name.
    EXPECT_FALSE(LaunchProgram("/nowhere/layvane", ""));
    EXPECT_EQ(seen, (std::vector<std::string> { "/nowhere/layvane@/nowhere" }));
    EXPECT_EQ(
        m_alerts, (std::vector<std::string> { "layvane\r\rUnable to launch this application." }));
    // The default starter refuses a program that is not there.
    SetProgramStarter({});
    // With the starter cleared, the default one returns false for a program that does not exist.
    EXPECT_FALSE(LaunchProgram((m_dir / "layvane").string(), "x.omr"));
}

TEST(EditorTexts, TheFirstDatabaseFilterListsTheFilesThatOpenHere)
{
    // "Databases (*.db *.sqlite ...)": its patterns, and that a file of each
    // SQLite or Access pattern is taken for what opens here.
    const std::string filter = DialogFilter(DatabaseFilter());
    // The first filter group is the text before the first ";;". Its patterns lie between the
    // parentheses, separated by blanks.
    const std::string first = filter.substr(0, filter.find(";;"));
    const auto open = first.find('('), close = first.find(')');
    ASSERT_NE(close, std::string::npos) << first;
    const auto patterns = splitText(first.substr(open + 1, close - open - 1), ' ');
    const std::set<std::string> shown(patterns.begin(), patterns.end());
    for (const char* p : { "*.sqlite", "*.sqlite3", "*.db", "*.db3", "*.mdb", "*.accdb" })
        EXPECT_EQ(shown.count(p), 1u) << p << " in " << first;
    // *.dbf is not offered in the first group.
    EXPECT_EQ(shown.count("*.dbf"), 0u) << first;
    const fs::path dir = fs::temp_directory_path() / ("omx-filter-" + std::to_string(getpid()));
    fs::create_directories(dir);
    for (const std::string& p : patterns) {
        const std::string file = (dir / ("x" + p.substr(1))).string();
        // The temporary ofstream creates an empty file and closes it at once. The file only has to
        // exist for translateConnection.
        std::ofstream { file };
        // Access file names are skipped, because their backend depends on which drivers are
        // installed.
        if (db::isAccessFileName(file))
            continue; // Access files go to the MDB driver when it is installed
        // Every other pattern must open with the SQLite backend, so the filter offers nothing this
        // editor cannot open.
        const db::ConnectionTarget t = db::translateConnection(file);
        EXPECT_EQ(t.backend, db::Backend::Sqlite) << p;
    }
    fs::remove_all(dir);
    // The Access dialogs show Access files first.
    EXPECT_EQ(DialogFilter(AccessFilter()).rfind("MS Access Files (*.mdb *.accdb)", 0), 0u);
}

TEST(EditorTexts, QuotesAndPickListParts)
{
    EXPECT_EQ(DecodeQuotes("a[#34]b[#34]"), "a\"b\"");
    EXPECT_EQ(EncodeQuotes("a\"b"), "a[#34]b");
    // RemoveBlanks removes every blank, inner ones too, giving the stored form of a shown choice
    // such as "Fit Page".
    EXPECT_EQ(RemoveBlanks(" Fit Page "), "FitPage");
    // A pick list item is written "shown~stored". An item with no "~", such as ",", is both shown
    // and stored as it is.
    EXPECT_EQ(PickListShownText("Tab~[#9]"), "Tab");
    EXPECT_EQ(PickListStoredText("Tab~[#9]"), "[#9]");
    EXPECT_EQ(PickListStoredText(","), ",");
    // Each "name|patterns" pair becomes "name (patterns)". Pairs are joined with ";;", and a ";"
    // inside patterns becomes a blank.
    EXPECT_EQ(DialogFilter("CSV Files|*.csv|Any File|*.*"), "CSV Files (*.csv);;Any File (*.*)");
    EXPECT_EQ(DialogFilter("HTML Files|*.html;*.htm"), "HTML Files (*.html *.htm)");
    EXPECT_EQ(DialogFilter(""), "");
}

} // namespace
} // namespace omx::editor
