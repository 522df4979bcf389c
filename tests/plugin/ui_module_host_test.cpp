// The plug-in's start without Qt: the deliverables load the user-interface
// module (Ombrexa-ui.so beside them) only for what shows or draws, and a
// missing or broken module is an error naming its path, never a crash.
// Runs of the real tqhost list what the dynamic loader maps (LD_DEBUG=files),
// so no earlier test of this process can blur what one run loads.

#include "tests/host/host_test_support.h"

#include "base/temp_files.h"
#include "host/plugin_library.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <sys/wait.h>

using omx::test::pluginPath;
using omx::test::runScript;

namespace fs = std::filesystem;

namespace
{

struct HostRun {
    int status = -1;
    std::string out; // standard output
    std::string err; // standard error, with the loader's list of files
};

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

fs::path binDir()
{
    return fs::path(pluginPath()).parent_path();
}

// Runs `script` through tqhost in `folder` (tqhost beside its plug-in).
HostRun runHost(const fs::path& tqhost, const fs::path& folder, const std::string& script,
    const std::string& options = "")
{
    std::ofstream(folder / "run.tqs") << script;
    const std::string command = "cd '" + folder.string()
        + "' && OMBREXA_HEADLESS=1 LD_DEBUG=files '" + tqhost.string() + "' " + options
        + " run.tqs >out.txt 2>err.txt";
    HostRun r;
    const int raw = std::system(command.c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = readFile(folder / "out.txt");
    r.err = readFile(folder / "err.txt");
    return r;
}

bool loaded(const HostRun& r, const std::string& fileName)
{
    return r.err.find("file=" + fileName) != std::string::npos
        || r.err.find("/" + fileName) != std::string::npos;
}

class UiModuleHost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fs::copy_file(fs::path(OMBREXA_DATA_DIR) / "chinook/Chinook_Sqlite.sqlite",
            m_dir.path() / "music.sqlite");
    }

    omx::TempDir m_dir = omx::TempDir::create("omx-ui-module-");
};

const char* const kOpen = "omxShowErrors \"No\"\n"
                          "omxOpenDatabase \"M\" \"music.sqlite\"\n"
                          "omxOpenTable \"M\" \"Track\" \"\"\n";

} // namespace

// Table work, CSV files and errors need no Qt; the first grid, list or report
// action brings the module in.
TEST_F(UiModuleHost, OnlyWhatShowsOrDrawsLoadsQt)
{
    struct Case {
        const char* what;
        std::string script;
        std::string options;
        bool needsUi;
    };
    const Case cases[] = {
        { "sum and walk",
            std::string(kOpen)
                + "omxSum \"M\" \"Track\" \"Milliseconds\" \"[s]\"\nomxNext \"M\" "
                  "\"Track\"\nEcho \"[s] [M.Track.TrackId]\"\n",
            "", false },
        { "csv export and a reported error",
            std::string(kOpen)
                + "omxExportToCSV \"M\" \"Track\" \"t.csv\" \"\"\nomxCloseDatabase \"nope\"\nEcho "
                  "\"[omxError]\"\n",
            "", false },
        { "error box of an old host",
            "omxShowErrors \"Yes\"\nomxCloseDatabase \"nope\"\nEcho \"[omxError]\"\n",
            "--host-version 408", false },
        { "column titles",
            std::string(kOpen) + "omxSetColumnTitles \"M\" \"Track\" \"Name=Title\"\n", "", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const HostRun r = runHost(binDir() / "tqhost", m_dir.path(), c.script, c.options);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(loaded(r, "Ombrexa-ui.so"), c.needsUi);
        EXPECT_EQ(loaded(r, "libQt6Core.so.6"), c.needsUi);
        EXPECT_EQ(loaded(r, "libQt6Widgets.so.6"), c.needsUi);
    }
}

TEST_F(UiModuleHost, OldHostShowsErrorsOnStandardErrorWithoutTheModule)
{
    const HostRun r = runHost(binDir() / "tqhost", m_dir.path(),
        "omxShowErrors \"Yes\"\nomxCloseDatabase \"nope\"\n", "--host-version 408");
    EXPECT_NE(r.err.find(": Invalid database ID: nope"), std::string::npos) << r.err;
}

// A module that is missing or not a library: the action reports the path,
// the process goes on, and table work still runs.
TEST_F(UiModuleHost, MissingOrBrokenModuleIsAnErrorNamingItsPath)
{
    const fs::path own = m_dir.path() / "bin";
    fs::create_directories(own);
    fs::copy_file(binDir() / "tqhost", own / "tqhost");
    fs::copy_file(pluginPath(), own / "Ombrexa.tqr");
    fs::copy_file(binDir() / "Ombrexa-core.so", own / "Ombrexa-core.so");
    const std::string module = fs::canonical(own).string() + "/Ombrexa-ui.so";
    const std::string script = std::string(kOpen)
        + "omxSetColumnTitles \"M\" \"Track\" \"Name=Title\"\nEcho \"titles: [omxError]\"\n"
          "omxSum \"M\" \"Track\" \"TrackId\" \"[s]\"\nEcho \"sum: [s] [omxError]\"\n";
    for (const bool broken : { false, true }) {
        SCOPED_TRACE(broken ? "broken" : "missing");
        if (broken)
            std::ofstream(module) << "not a library";
        const HostRun r = runHost(own / "tqhost", m_dir.path(), script);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("titles: The user-interface module " + module + " cannot be loaded: "),
            std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find("sum: 6137256 \n"), std::string::npos) << r.out;
    }
}

// A host that unloads the plug-in and loads it, or the other library, again
// (each runScript loads a fresh instance) finds the module still loaded,
// serving the new instance.
TEST(UiModule, ServesTheLibraryLoadedAgain)
{
    const std::string script = std::string("omxShowErrors \"No\"\nomxOpenDatabase \"M\" \"")
        + OMBREXA_DATA_DIR
        + "/chinook/Chinook_Sqlite.sqlite\"\nomxOpenTable \"M\" \"Genre\" \"\"\n"
          "omxSetColumnWidths \"M\" \"Genre\" \"Name=120\"\n"
          "omxGetColumnWidths \"M\" \"Genre\" \"[w]\"\nEcho \"[w] [omxError]\"\n";
    for (const bool design : { true, false, true }) {
        SCOPED_TRACE(design ? "design-time" : "run-time");
        omx::test::ScriptRunOptions o;
        o.design = design;
        const auto r = runScript(script, o);
        EXPECT_NE(r.out.find("Name=120"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("cannot be loaded"), std::string::npos) << r.out;
    }
}

// A database error raised inside the module reaches the publication as one
// raised in the core does (the error is recognised across the boundary).
TEST_F(UiModuleHost, DatabaseErrorsFromTheModuleAreReportedAsTheCoresAre)
{
    const std::string database = (m_dir.path() / "music.sqlite").string();
    const auto r = runScript("omxShowErrors \"No\"\nomxOpenDatabase \"D\" \"" + database + "\"\n"
        + R"S(omxExecSQL "D" "CREATE TABLE u (id INTEGER PRIMARY KEY, name VARCHAR(9) UNIQUE)" ""
omxExecSQL "D" "INSERT INTO u VALUES (1, 'a'), (2, 'b')" ""
omxOpenTable "D" "u" ""
SetVar "[D.u.name]" "b"
omxHideGrid "D" "u"
Echo "module: [omxError]"
SetVar "[D.u.name]" "b"
omxSaveEdits "D" "u"
Echo "core: [omxError]"
)S");
    EXPECT_EQ(r.out,
        "module: UNIQUE constraint failed: u.name\ncore: UNIQUE constraint failed: u.name\n");
}

namespace
{

// The plug-in's files this process has mapped (from /proc/self/maps).
std::set<std::string> mappedPluginFiles()
{
    std::set<std::string> files;
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        const auto slash = line.find('/');
        if (slash == std::string::npos)
            continue;
        const std::string path = line.substr(slash);
        if (fs::path(path).filename().string().rfind("Ombrexa", 0) == 0)
            files.insert(path);
    }
    return files;
}

// Whether the file's symbol table defines `symbol` (demangled), as nm lists it.
bool definesSymbol(const std::string& file, const std::string& symbol)
{
    FILE* pipe = popen(("nm -C --defined-only '" + file + "'").c_str(), "r");
    if (!pipe)
        return false;
    bool found = false;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe))
        found = found || std::string(line).find(symbol) != std::string::npos;
    pclose(pipe);
    return found;
}

} // namespace

// The run-time library and its module in one process hold one copy of the
// Qt-free code: of the plug-in's files mapped, only the shared core defines
// the data layer's dataset generation counter.
TEST(UiModule, OneCopyOfTheCoreWithTheModuleLoaded)
{
    // A grid action loads the module, which stays loaded.
    const auto r
        = runScript(std::string("omxShowErrors \"No\"\nomxOpenDatabase \"M\" \"") + OMBREXA_DATA_DIR
            + "/chinook/Chinook_Sqlite.sqlite\"\nomxOpenTable \"M\" \"Genre\" \"\"\n"
              "omxSetColumnTitles \"M\" \"Genre\" \"Name=Title\"\nEcho \"[omxError]\"\n");
    ASSERT_EQ(r.out, "\n") << r.err;
    const omx::host::PluginLibrary runTime(pluginPath(), false);

    const std::set<std::string> files = mappedPluginFiles();
    std::set<std::string> names;
    for (const auto& f : files)
        names.insert(fs::path(f).filename().string());
    ASSERT_EQ(names, (std::set<std::string> { "Ombrexa-core.so", "Ombrexa-ui.so", "Ombrexa.tqr" }));
    std::set<std::string> defining;
    for (const auto& f : files)
        if (definesSymbol(f, "omx::db::(anonymous namespace)::g_generation"))
            defining.insert(fs::path(f).filename().string());
    EXPECT_EQ(defining, (std::set<std::string> { "Ombrexa-core.so" }));
}
