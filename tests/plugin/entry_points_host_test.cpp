// The entry points of both libraries, called through the C boundary.

#include "tests/host/host_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>

#include <unistd.h>

using namespace omx::host;
using omx::test::OutputCapture;
using omx::test::pluginPath;

namespace
{

// The names `nm -D --defined-only` lists for a library.
std::set<std::string> exportedNames(const std::string& path)
{
    // Each line nm prints adds its last space-separated word to the set; if popen fails, the set
    // comes back empty and the comparisons in ExportedNamesOfEachLibrary fail.
    std::set<std::string> names;
    // The path is put in single quotes so that the shell takes a path with spaces as one argument.
    FILE* pipe = popen(("nm -D --defined-only '" + path + "'").c_str(), "r");
    if (!pipe)
        return names;
    char line[1024];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string text = line;
        // The newline and any carriage return are stripped first, so they never become part of a
        // name.
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        // The name is the text after the last space; for example, "0000000000012340 T
        // tqExecAction" gives "tqExecAction". A line with no space is kept whole.
        const auto space = text.rfind(' ');
        names.insert(space == std::string::npos ? text : text.substr(space + 1));
    }
    // pclose waits for nm to finish and releases the pipe.
    pclose(pipe);
    return names;
}

} // namespace

TEST(EntryPoints, ExportedNamesOfEachLibrary)
{
    // Each set is compared exactly, so an extra or a missing exported name in either library fails
    // the test.
    const std::set<std::string> common = { "tqInitPlugIn", "tqRegisterPlugIn",
        "tqRegisterScriptProcessor", "tqRegisterInterfaceAccess", "tqRegisterStreamAccess",
        "tqExecAction", "tqMessage", "tqAllocText", "tqFreeText" };
    std::set<std::string> design = common;
    // Only the library from pluginPath(true) must also export these two names.
    design.insert({ "tqEditAction", "tqAbout" });
    EXPECT_EQ(exportedNames(pluginPath(true)), design);
    EXPECT_EQ(exportedNames(pluginPath(false)), common);
}

TEST(EntryPoints, InitFillsTheSlotsAndFreesOldBlocks)
{
    for (bool design : { true, false }) {
        PluginLibrary lib(pluginPath(design));
        // title and hint start as heap blocks holding "old", which the call replaces. publisher
        // starts null, so the call must also fill a slot that has no old block.
        char* title = static_cast<char*>(std::malloc(8));
        std::strcpy(title, "old");
        char* publisher = nullptr;
        char* hint = static_cast<char*>(std::malloc(8));
        std::strcpy(hint, "old");
        lib.tqInitPlugIn(0, &title, &publisher, &hint);
        ASSERT_NE(title, nullptr);
        ASSERT_NE(publisher, nullptr);
        ASSERT_NE(hint, nullptr);
        EXPECT_STREQ(title, "Ombrexa");
        EXPECT_EQ(std::string(publisher).rfind("Varnel Corp. - ", 0), 0u) << publisher;
        EXPECT_STREQ(hint,
            "v1.6a - Advanced Database plug-in for Tessary. Supports Access, "
            "MySQL, Oracle, SQLite, SQL Server, and more.");
        // title is released with std::free and the other two with tqFreeText, so the test expects
        // either route to accept these blocks.
        std::free(title);
        lib.tqFreeText(publisher);
        lib.tqFreeText(hint);
        // Null slots are left alone.
        lib.tqInitPlugIn(0, nullptr, nullptr, nullptr);
    }
}

TEST(EntryPoints, TextBlocksForOtherLanguages)
{
    PluginLibrary lib(pluginPath());
    // Multibyte UTF-8 text must come back byte for byte.
    char* block = lib.tqAllocText("h\xC3\xA9llo");
    ASSERT_NE(block, nullptr);
    EXPECT_STREQ(block, "h\xC3\xA9llo");
    lib.tqFreeText(block);
    // A null text still gives a real, empty block, and the tqFreeText(nullptr) that follows must
    // be accepted.
    block = lib.tqAllocText(nullptr);
    ASSERT_NE(block, nullptr);
    EXPECT_STREQ(block, "");
    lib.tqFreeText(block);
    lib.tqFreeText(nullptr);
}

TEST(EntryPoints, ExecActionWithoutAnyCallbacks)
{
    // A host that handed nothing over: nothing is called, nothing escapes.
    PluginLibrary lib(pluginPath());
    const char* params[] = { "nope" };
    // With no host callbacks handed over, each action must still return true. Messages 1, 2 and an
    // unknown code must simply return.
    EXPECT_TRUE(lib.tqExecAction(201, params, 1));
    EXPECT_TRUE(lib.tqExecAction(211, nullptr, 0));
    lib.tqMessage(1);
    lib.tqMessage(2);
    lib.tqMessage(12345);
}

TEST(EntryPoints, MissingParametersReadAsEmptyTexts)
{
    Host host(omx::test::hostOptions());
    host.load();
    // A null array with a count, and a null text inside an array.
    {
        OutputCapture capture;
        // A null array with a count of 3 is read as three empty texts, so the error names an empty
        // database ID.
        EXPECT_TRUE(host.library()->tqExecAction(201, nullptr, 3));
    }
    EXPECT_EQ(host.variable("omxError"), "Invalid database ID: ");
    // A null element reads as empty in the same way, even when a later element is set.
    const char* params[] = { nullptr, "x" };
    {
        OutputCapture capture;
        EXPECT_TRUE(host.library()->tqExecAction(203, params, 2));
    }
    EXPECT_EQ(host.variable("omxError"), "Invalid database ID: ");
}

TEST(EntryPoints, UnknownIdsNeedAnOpenDatabase)
{
    Host host(omx::test::hostOptions());
    host.load();
    OutputCapture capture;
    // Unknown ids, including 0 and -1, are still checked against the database ID first, so each
    // one reports the missing database.
    for (int id : { 230, 199, 287, 0, -1 }) {
        EXPECT_TRUE(host.execAction(id, { "NoDb" })) << id;
        EXPECT_EQ(host.variable("omxError"), "Invalid database ID: NoDb") << id;
    }
}

TEST(EntryPoints, MessageOneShowsErrorsAgain)
{
    Host host(omx::test::hostOptions());
    host.load();
    OutputCapture capture;
    // Two "No" calls in a row must leave errors hidden. The later output shows the call is not a
    // toggle.
    host.execAction(211, { "No" });
    host.execAction(211, { "No" });
    host.execAction(201, { "Hidden" });
    host.sendMessage(12345); // ignored
    host.execAction(201, { "StillHidden" });
    // Message 1 is what turns errors back on, so only the "Shown" error reaches standard error.
    host.sendMessage(1);
    host.execAction(201, { "Shown" });
    capture.stop();
    EXPECT_EQ(capture.err(), "error: Invalid database ID: Shown\n");
}

TEST(EntryPoints, EditActionAndAboutOnlyAtDesignTime)
{
    PluginLibrary runtime(pluginPath(false));
    EXPECT_EQ(runtime.tqEditAction, nullptr);
    EXPECT_EQ(runtime.tqAbout, nullptr);

    PluginLibrary design(pluginPath(true));
    ASSERT_NE(design.tqEditAction, nullptr);
    ASSERT_NE(design.tqAbout, nullptr);
    // slots[0] holds a block from tqAllocText and slots[1] is null. A refused edit must leave both
    // the pointer and its text unchanged, and the null slot null.
    char* slots[2] = { design.tqAllocText("db"), nullptr };
    char* const before0 = slots[0];
    EXPECT_FALSE(design.tqEditAction(200, slots, 2));
    EXPECT_EQ(slots[0], before0);
    EXPECT_STREQ(slots[0], "db");
    EXPECT_EQ(slots[1], nullptr);
    design.tqFreeText(slots[0]);

    OutputCapture capture;
    design.tqAbout();
    capture.stop();
    // Without a display the about box's caption and version go to standard error.
    EXPECT_EQ(capture.err(), "About Ombrexa\u2122: Version 1.6a\n");
}

TEST(EntryPoints, StoredCallsRunUnchangedAtRunTime)
{
    // The same script against both libraries gives the same results.
    const char* script = R"(
omxShowErrors "No"
omxCloseTable "db" "t"
Echo "[omxError]"
omxSum "db" "t" "f" "[total]"
Echo "[omxError]"
)";
    omx::test::ScriptRunOptions o;
    const auto runtime = omx::test::runScript(script, o);
    // The default options run the runtime library; setting design runs the same script through the
    // design-time library.
    o.design = true;
    const auto design = omx::test::runScript(script, o);
    EXPECT_EQ(runtime.status, 0);
    EXPECT_EQ(runtime.out, design.out);
    // No database was opened, so both actions report the same invalid-ID error.
    EXPECT_EQ(runtime.out, "Invalid database ID: db\nInvalid database ID: db\n");
}

namespace
{

// The index of the last SetVariable of `name`, or -1.
int lastSet(const std::vector<CallRecord>& calls, const std::string& name, std::string& value)
{
    // Later matches overwrite earlier ones, so found and value end on the last SetVariable of the
    // name. value is left untouched when nothing matches.
    int found = -1;
    for (std::size_t i = 0; i < calls.size(); ++i)
        if (calls[i].kind == CallKind::SetVariable && calls[i].name == name) {
            found = static_cast<int>(i);
            value = calls[i].value;
        }
    return found;
}

} // namespace

TEST(EntryPoints, ClosingAndUnloadingCloseEveryDatabase)
{
    // The process id in the folder name keeps test processes that run at the same time apart.
    const std::filesystem::path folder
        = std::filesystem::temp_directory_path() / ("omx-detach-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    // Each run works on its own copy of the Chinook file, overwriting any copy left from an
    // earlier run.
    std::filesystem::copy_file(std::string(OMBREXA_DATA_DIR) + "/chinook/Chinook_Sqlite.sqlite",
        folder / "chinook.sqlite", std::filesystem::copy_options::overwrite_existing);
    // Both ways a run ends, message 2 and then unload or unload alone, must close the database.
    for (bool closeMessage : { true, false }) {
        SCOPED_TRACE(closeMessage ? "tqMessage 2, then unload" : "unload only");
        omx::test::ScriptRunOptions o;
        o.scriptPath = (folder / "pub.tqs").string();
        o.closeMessage = closeMessage;
        const auto r = omx::test::runScript(
            "omxOpenDatabase \"Chinook\" \"chinook.sqlite\"\nEcho \"[Chinook.$Status]\"\n", o);
        EXPECT_EQ(r.out, "Connected\n") << r.err;
        std::string status = "?";
        // Closing sets Chinook.$Status to empty. status starts as "?", so a close that never
        // happened would show.
        const int closed = lastSet(r.calls, "Chinook.$Status", status);
        ASSERT_GE(closed, 0);
        EXPECT_EQ(status, "");
        const auto& last = r.calls.back();
        if (closeMessage) {
            // Closed by tqMessage 2, which came after the script's actions.
            EXPECT_EQ(last.kind, CallKind::SetVariable);
            const auto messages = r.callsOf(CallKind::Message);
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].code, 2);
        } else {
            // Closed while the library was unloaded.
            EXPECT_TRUE(r.callsOf(CallKind::Message).empty());
            // Without message 2, the closing SetVariable must be the very last recorded call, made
            // during unloading.
            EXPECT_EQ(closed, static_cast<int>(r.calls.size()) - 1);
        }
    }
    std::filesystem::remove_all(folder);
}
