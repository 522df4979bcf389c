// Two processes on one database file: this process edits a record through
// the plug-in (the in-process host, as tqhost runs it) while a tqhost child
// process changes or deletes that row. The child runs to its end before the
// edit is posted (waited for, not timed), so the order is always the same.

#include "tests/host/host_test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{

namespace fs = std::filesystem;
using omx::test::OutputCapture;

const char* const kNotLocated = "Row cannot be located for updating. Some values may have been "
                                "changed since it was last read.";

// Runs tqhost (beside the plug-in library) on `script`; answers its exit
// status and leaves its standard output in `out`.
int runTqhost(const fs::path& script, std::string& out)
{
    const std::string tqhost
        = (fs::path(omx::test::pluginPath()).parent_path() / "tqhost").string();
    const fs::path outFile = script.string() + ".out";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(
        &actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const std::string scriptPath = script.string();
    char* argv[]
        = { const_cast<char*>(tqhost.c_str()), const_cast<char*>(scriptPath.c_str()), nullptr };
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, tqhost.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    std::ifstream in(outFile);
    std::ostringstream text;
    text << in.rdbuf();
    out = text.str();
    return WEXITSTATUS(status);
}

class TwoProcesses : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("omx-conflict-" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Runs one part of the script in this process's host; answers what it echoed.
    std::string runHere(omx::host::Host& host, const std::string& text)
    {
        OutputCapture capture;
        omx::host::runScriptFile(host, text, (m_dir / "a.tqs").string(), {});
        capture.stop();
        return capture.out();
    }

    // Runs a script in a tqhost child process to its end; answers what it echoed.
    std::string runChild(const std::string& name, const std::string& text)
    {
        const fs::path script = m_dir / name;
        std::ofstream(script) << text;
        std::string out;
        EXPECT_EQ(runTqhost(script, out), 0) << out;
        return out;
    }

    fs::path m_dir;
};

TEST_F(TwoProcesses, RowChangedByAnotherProcessIsNotOverwritten)
{
    const struct {
        const char* name;
        const char* otherSql;
        const char* stored; // count, first id and name as the other process left them
    } cases[] = {
        { "changed", "UPDATE T SET name = 'quill' WHERE id = 1", "2 1 quill" },
        { "deleted", "DELETE FROM T WHERE id = 1", "1 2 ink" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string db = (m_dir / (std::string(c.name) + ".sqlite")).string();
        const std::string open = "omxShowErrors \"No\"\nomxOpenDatabase \"S\" \"" + db + "\"\n";
        runChild("make.tqs",
            "omxCreateAccessDatabase \"" + db + "\" \"\"\n" + open
                + "omxExecSQL \"S\" \"CREATE TABLE T (id INTEGER PRIMARY KEY, name VARCHAR(20))\" "
                  "\"\"\n"
                  "omxExecSQL \"S\" \"INSERT INTO T VALUES (1, 'pen'), (2, 'ink')\" \"\"\n");

        omx::host::Host host(omx::test::hostOptions());
        EXPECT_EQ(runHere(host,
                      open
                          + "omxOpenTable \"S\" \"T\" \"\"\nSetVar \"[S.T.name]\" \"mine\"\n"
                            "Echo \"[S.T.$RecNum] [omxError]\"\n"),
            "1 \n");

        runChild("other.tqs", open + "omxExecSQL \"S\" \"" + c.otherSql + "\" \"\"\n");

        EXPECT_EQ(runHere(host,
                      "omxSaveEdits \"S\" \"T\"\n"
                      "Echo \"[omxError]\"\n"
                      "Echo \"[S.T.$RecNum] [S.T.name]\"\n"),
            std::string(kNotLocated) + "\n1 mine\n")
            << "the post fails and the edit stays pending on its record";
        host.unload();

        EXPECT_EQ(runChild("check.tqs",
                      open
                          + "omxOpenTable \"S\" \"T\" \"\"\n"
                            "Echo \"[S.T.$RecCount] [S.T.id] [S.T.name] [omxError]\"\n"),
            std::string(c.stored) + " \n")
            << "nothing of the failed post was written";
    }
}

} // namespace
