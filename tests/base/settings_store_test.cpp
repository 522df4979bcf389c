/*
 * Checks SettingsStore, which keeps backslash-separated keys and named values in an INI-style
 * file. Each fixture test gets a fresh temporary folder, and the file sits in a "cfg" subfolder
 * the store must create. Several stores may open one path, and each sees the others' writes.
 * update() applies a batch of changes that is written whole or not at all. Other runs are played
 * by a held flock on the lock file and by forked children.
 */
#include "base/byte_stream.h"
#include "base/settings_store.h"
#include "base/temp_files.h"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace omx
{
namespace
{

constexpr const char* kKey = "Software\\Varnel\\Tessary\\Ombrexa";

std::string fileText(const std::filesystem::path& p)
{
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class SettingsStoreTest : public ::testing::Test
{
protected:
    // m_dir is declared first, so it is built before m_file, whose initializer uses its path.
    TempDir m_dir = TempDir::create("omx-settings");
    std::filesystem::path m_file = m_dir.path() / "cfg" / "settings.ini";
};

TEST_F(SettingsStoreTest, TypedValuesRoundTrip)
{
    SettingsStore store(m_file);
    // Without a default an absent value reads as false; with one, the default comes back.
    EXPECT_FALSE(store.readString(kKey, "LastDB"));
    EXPECT_EQ(store.readString(kKey, "LastDB", "none"), "none");
    store.writeString(kKey, "LastDB", "Sales");
    store.writeInteger("Software\\Varnel\\Layvane", "RulerFormat", -2);
    store.writeBool("Software\\Varnel\\Layvane", "ShowGrid", false);

    SettingsStore other(m_file);
    EXPECT_EQ(other.readString(kKey, "LastDB"), "Sales");
    EXPECT_EQ(other.readInteger("Software\\Varnel\\Layvane", "RulerFormat", 2), -2);
    EXPECT_EQ(other.readBool("Software\\Varnel\\Layvane", "ShowGrid", true), false);
    // Keys and names compare without case; stray backslashes do not matter.
    EXPECT_EQ(other.readString("\\software\\VARNEL\\\\tessary\\ombrexa\\", "lastdb"), "Sales");
    // A text that is no integer gives the default.
    EXPECT_EQ(other.readInteger(kKey, "LastDB", 7), 7);
    // "Sales" is no boolean, so readBool without a default gives false.
    EXPECT_FALSE(other.readBool(kKey, "LastDB"));
}

TEST_F(SettingsStoreTest, AnyTextSurvivesTheFile)
{
    // Each text carries something the INI layout could read as syntax: '=', ';', '#', '[', '%',
    // line breaks, quotes or bytes outside ASCII.
    const std::string tricky[] = {
        "",
        " leading and trailing ",
        "a=b;c",
        "[section]",
        "50%",
        "line1\r\nline2\n",
        "Provider=MSDASQL;DSN=\"x\"",
        "ünïcödé ✓",
        "#not a comment",
        ";nor this",
    };
    SettingsStore store(m_file);
    store.update([&](SettingsData& d) {
        for (std::size_t i = 0; i < std::size(tricky); ++i) {
            d.writeString(kKey, tricky[i] + "#" + std::to_string(i), tricky[i]);
            // The same texts also appear in key paths, with '[', ']' and '=' in the subkey name.
            d.writeString(joinKey(kKey, "[odd] key=" + std::to_string(i)), "v", tricky[i]);
        }
    });
    SettingsStore reread(m_file);
    for (std::size_t i = 0; i < std::size(tricky); ++i) {
        EXPECT_EQ(reread.readString(kKey, tricky[i] + "#" + std::to_string(i)), tricky[i]) << i;
        EXPECT_EQ(
            reread.readString(joinKey(kKey, "[odd] key=" + std::to_string(i)), "v"), tricky[i])
            << i;
    }
    // Values keep the order in which they were first written.
    EXPECT_EQ(reread.valueNames(kKey).front(), "#0");
}

TEST_F(SettingsStoreTest, SubkeysAndDeletion)
{
    SettingsStore store(m_file);
    const std::string history = joinKey(kKey, "ConnectionHistory");
    store.update([&](SettingsData& d) {
        d.writeString(history, "0", "A=a.db");
        d.writeString(history, "1", "B=b.db");
        d.writeString(joinKey(kKey, "Deep\\Er"), "x", "1");
        d.writeString(kKey, "LastDB", "A");
    });
    // Only direct children are listed: "Deep\\Er" shows as "Deep".
    EXPECT_EQ(store.subkeyNames(kKey), (std::vector<std::string> { "ConnectionHistory", "Deep" }));
    EXPECT_EQ(store.subkeyNames("Software"), std::vector<std::string> { "Varnel" });
    EXPECT_TRUE(store.keyExists("Software\\Varnel"));
    EXPECT_EQ(store.valueNames(history), (std::vector<std::string> { "0", "1" }));

    EXPECT_TRUE(store.deleteValue(history, "0"));
    EXPECT_FALSE(store.deleteValue(history, "0"));
    EXPECT_EQ(store.valueNames(history), std::vector<std::string> { "1" });

    // Deletion matches keys without case and takes the key's subkeys with it.
    EXPECT_TRUE(store.deleteKey(joinKey(kKey, "deep")));
    EXPECT_FALSE(store.keyExists(joinKey(kKey, "Deep\\Er")));
    EXPECT_TRUE(store.keyExists(history));
    EXPECT_TRUE(store.deleteKey(kKey));
    EXPECT_FALSE(store.keyExists(history));
    EXPECT_FALSE(store.deleteKey(kKey));
    // A key that only shares a prefix with the deleted one survives.
    store.writeString("Software\\VarnelX", "a", "1");
    store.deleteKey("Software\\Varnel");
    EXPECT_EQ(store.readString("Software\\VarnelX", "a"), "1");
}

TEST_F(SettingsStoreTest, WritesArePrivateAtomicAndMerged)
{
    SettingsStore a(m_file), b(m_file);
    a.writeString(kKey, "One", "1");
    EXPECT_EQ(b.readString(kKey, "One"), "1");
    // b caches what it read; a's next change must still be seen and kept.
    a.writeString(kKey, "Two", "2");
    b.writeString(kKey, "Three", "3");
    EXPECT_EQ(a.readString(kKey, "Two"), "2");
    EXPECT_EQ(a.readString(kKey, "Three"), "3");

    struct stat st {
    };
    ASSERT_EQ(::stat(m_file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(m_file.parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A failing change writes nothing.
    const std::string before = fileText(m_file);
    // A change that throws inside update leaves the file byte for byte as before, and later reads
    // do not see its value.
    EXPECT_THROW(a.update([](SettingsData& d) {
        d.writeString(kKey, "Half", "done");
        throw std::runtime_error("stop");
    }),
        std::runtime_error);
    EXPECT_EQ(fileText(m_file), before);
    EXPECT_FALSE(a.readString(kKey, "Half"));
    // Only the settings file and its lock are in the folder: no temporary left.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(m_file.parent_path()))
        ++entries;
    // Two entries are settings.ini and settings.ini.lock; a temporary file left behind would make
    // a third.
    EXPECT_EQ(entries, 2);
}

// A write waits for another run's write for a bounded time, then fails
// naming the lock, and the settings stay as they were.
TEST_F(SettingsStoreTest, AWaitForAnotherWriterIsBounded)
{
    SettingsStore store(m_file);
    store.writeString(kKey, "One", "1");
    // Another run is played by an exclusive flock on the lock file beside the settings; the wait
    // is cut to 200 ms so the write gives up quickly.
    const int other = ::open((m_file.string() + ".lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    setFileLockWait(std::chrono::milliseconds(200));
    const auto started = std::chrono::steady_clock::now();
    try {
        store.writeString(kKey, "Two", "2");
        ADD_FAILURE() << "wrote under another writer's lock";
    } catch (const SettingsError& e) {
        // The error names the lock file, not the settings file.
        EXPECT_NE(std::string(e.what()).find("settings.ini.lock"), std::string::npos) << e.what();
    }
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(200));
    // Set back to 30 seconds so later tests get a long wait again.
    setFileLockWait(std::chrono::seconds(30));
    ::close(other);
    SettingsStore again(m_file);
    EXPECT_EQ(again.readString(kKey, "One"), "1");
    EXPECT_FALSE(again.readString(kKey, "Two"));
}

TEST_F(SettingsStoreTest, ConcurrentProcessesLoseNoWrite)
{
    // Four children each write 25 differently named integers through a store of their own; _exit
    // leaves each child without running the test framework's exit work.
    constexpr int kChildren = 4, kWrites = 25;
    std::vector<pid_t> pids;
    for (int c = 0; c < kChildren; ++c) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            SettingsStore s(m_file);
            for (int i = 0; i < kWrites; ++i)
                s.writeInteger(kKey, "c" + std::to_string(c) + "_" + std::to_string(i), i);
            ::_exit(0);
        }
        pids.push_back(pid);
    }
    for (pid_t pid : pids) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // 100 names means every write of every child was merged, none lost to another's rewrite.
    EXPECT_EQ(SettingsStore(m_file).valueNames(kKey).size(), std::size_t(kChildren * kWrites));
}

TEST_F(SettingsStoreTest, UnreadableLinesAreSkipped)
{
    std::filesystem::create_directories(m_file.parent_path());
    // The text has a line before any section, a line without '=', CRLF endings, an unclosed
    // "[broken" header and a ';' comment.
    std::ofstream(m_file) << "stray=before any section\n[A\\B]\r\nno equals "
                             "sign\nx=1\r\n[broken\n; comment\ny=%zz%4\n";
    SettingsStore store(m_file);
    EXPECT_EQ(store.readString("A\\B", "x"), "1");
    // y still lands in A\B because the broken header starts no section, and "%zz%4" is kept as
    // written.
    EXPECT_EQ(store.readString("A\\B", "y"), "%zz%4");
    // A value before any section belongs to no key, not even the empty one.
    EXPECT_FALSE(store.readString("", "stray"));
}

TEST(SettingsFolder, EnvironmentChoosesTheFolder)
{
    auto restore = [](const char* name, const char* value) {
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    };
    // The environment is shared by the whole process, so the three variables are saved here and
    // restored at the end.
    const char* vars[] = { "OMBREXA_CONFIG_DIR", "XDG_CONFIG_HOME", "HOME" };
    std::vector<std::optional<std::string>> saved;
    for (const char* v : vars) {
        const char* s = std::getenv(v);
        saved.push_back(s ? std::optional<std::string>(s) : std::nullopt);
    }
    ::setenv("HOME", "/home/u", 1);
    ::unsetenv("OMBREXA_CONFIG_DIR");
    ::unsetenv("XDG_CONFIG_HOME");
    // The order is OMBREXA_CONFIG_DIR, then XDG_CONFIG_HOME with "Ombrexa", then HOME's
    // .config/Ombrexa. An empty OMBREXA_CONFIG_DIR counts as unset.
    EXPECT_EQ(SettingsStore::defaultFolder(), "/home/u/.config/Ombrexa");
    ::setenv("XDG_CONFIG_HOME", "/x/cfg", 1);
    EXPECT_EQ(SettingsStore::defaultFolder(), "/x/cfg/Ombrexa");
    ::setenv("OMBREXA_CONFIG_DIR", "/t/omx", 1);
    EXPECT_EQ(SettingsStore::defaultFile(), "/t/omx/settings.ini");
    ::setenv("OMBREXA_CONFIG_DIR", "", 1);
    EXPECT_EQ(SettingsStore::defaultFolder(), "/x/cfg/Ombrexa");
    for (std::size_t i = 0; i < std::size(vars); ++i)
        restore(vars[i], saved[i] ? saved[i]->c_str() : nullptr);
}

} // namespace
} // namespace omx
