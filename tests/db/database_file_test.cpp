/*
 * Exercises createDatabaseFile and compactDatabaseFile against real files in a private TempDir.
 * Creation must make an empty SQLite file and refuse existing paths, Access extensions and missing
 * folders. Compaction must shrink a file, keep its rows and permission bits, and leave the
 * original whole when it fails, is refused or is killed mid-run. Each failing call goes through
 * errorOf, and the test looks for a phrase in the message it answers. Several tests end by listing
 * the folder to show no temporary copy was left behind.
 */
#include "db_test_support.h"

#include "db/connection.h"
#include "db/database_error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace omx::db::test
{
namespace
{

// Runs f and answers the message of a DatabaseError it throws, or an empty string when it returns
// normally; any other exception type passes through to the test.
std::string errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const DatabaseError& e) {
        return e.what();
    }
    return {};
}

TEST(DatabaseFile, CreatesAnEmptySqliteFileButNeverOverwrites)
{
    TempDir dir;
    const std::string path = dir.file("new.db");
    createDatabaseFile(path);
    EXPECT_TRUE(hasSqliteHeader(path));
    Connection c(path);
    EXPECT_TRUE(c.tables().empty());
    c.executeCommand("CREATE TABLE t (x INTEGER)");
    c.close();

    // A second create on the same path must fail with "File exists" and keep table t, so creation
    // never truncates an existing database.
    EXPECT_NE(errorOf([&] { createDatabaseFile(path); }).find("File exists"), std::string::npos);
    EXPECT_TRUE(Connection(path).tableExists("t")); // untouched
    EXPECT_NE(errorOf([&] {
        createDatabaseFile(dir.file("a.accdb"));
    }).find("Creating Access databases is not supported"),
        std::string::npos);
    EXPECT_FALSE(fileExists(dir.file("a.accdb")));
    // Any message counts for a missing parent folder; its wording is not checked.
    EXPECT_NE(errorOf([&] { createDatabaseFile(dir.file("no/such/folder.db")); }), "");
    // Opening never creates a file.
    EXPECT_NE(errorOf([&] { Connection(dir.file("missing.sqlite")); }).find("does not exist"),
        std::string::npos);
    EXPECT_FALSE(fileExists(dir.file("missing.sqlite")));
}

TEST(DatabaseFile, CompactingShrinksTheFileAndKeepsItsData)
{
    TempDir dir;
    const std::string path = dir.file("big.sqlite");
    createDatabaseFile(path);
    {
        Connection c(path);
        c.executeCommand("CREATE TABLE t (id INTEGER PRIMARY KEY, pad TEXT)");
        c.beginTransaction();
        // 2000 rows of 500 bytes make roughly 1 MB, and deleting all but ids 1 to 10 frees nearly
        // every page, so the compacted file should fall under a tenth of its old size.
        for (int i = 0; i < 2000; ++i)
            c.executeCommand(
                "INSERT INTO t (pad) VALUES (?)", { Value::text(std::string(500, 'x')) });
        c.commit();
        c.executeCommand("DELETE FROM t WHERE id > 10");
    }
    ::chmod(path.c_str(), 0640);
    // The mode was set to 0640 just before, so the check below shows the compacted file keeps the
    // original's permission bits.
    const auto before = readFile(path).size();
    compactDatabaseFile(path);
    const auto after = readFile(path).size();
    EXPECT_LT(after, before / 10);
    struct stat st {
    };
    ::stat(path.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(Connection(path).scalar("SELECT count(*) FROM t").asInteger(), 10);
    // Only big.sqlite may remain, so compaction left no copy or side file in the folder.
    EXPECT_EQ(listFolder(dir.path()), std::vector<std::string> { "big.sqlite" });
}

TEST(DatabaseFile, FailedCompactionLeavesTheOriginalAlone)
{
    TempDir dir;
    const std::string text = dir.file("notes.db");
    writeFile(text, "plain text, not a database");
    // Text that is not a database must make compaction fail and keep its bytes unchanged.
    EXPECT_NE(errorOf([&] { compactDatabaseFile(text); }), "");
    EXPECT_EQ(readFile(text), "plain text, not a database");
    EXPECT_NE(errorOf([&] { compactDatabaseFile(dir.file("gone.db")); }).find("does not exist"),
        std::string::npos);
    EXPECT_NE(errorOf([&] { compactDatabaseFile(dir.file("x.mdb")); }).find("not supported"),
        std::string::npos);

    // A folder that cannot take the copy: the copy fails, the original stays.
    const std::string path = dir.file("sub/kept.db");
    ::mkdir(dir.file("sub").c_str(), 0755);
    createDatabaseFile(path);
    Connection(path).executeCommand("CREATE TABLE t (x)");
    const std::string original = readFile(path);
    ::chmod(dir.file("sub").c_str(), 0555);
    // Skipped when running as root, because a 0555 mode does not stop root's writes and the copy
    // would succeed.
    if (::access(dir.file("sub/probe").c_str(), F_OK) != 0 && ::geteuid() != 0) {
        EXPECT_NE(errorOf([&] { compactDatabaseFile(path); }), "");
        EXPECT_EQ(readFile(path), original);
    }
    ::chmod(dir.file("sub").c_str(), 0755);
    // With write access back, the folder must still hold only kept.db, with no partial copy.
    EXPECT_EQ(listFolder(dir.file("sub")), std::vector<std::string> { "kept.db" });
}

// Answers listFolder's names sorted, because directory_iterator gives no fixed order and the tests
// compare against a fixed vector.
std::vector<std::string> sortedFolder(const std::string& path)
{
    std::vector<std::string> names = listFolder(path);
    std::sort(names.begin(), names.end());
    return names;
}

// A database of `rows` padded rows with every second row deleted, so that
// compacting it has work to do.
void fillWithGaps(const std::string& path, int rows)
{
    createDatabaseFile(path);
    Connection c(path);
    c.executeCommand("CREATE TABLE t (id INTEGER PRIMARY KEY, pad TEXT)");
    c.beginTransaction();
    for (int i = 0; i < rows; ++i)
        c.executeCommand("INSERT INTO t (pad) VALUES (?)", { Value::text(std::string(300, 'p')) });
    c.commit();
    // Deleting even ids removes half the rows: 200 rows leave 100 and 20000 leave 10000, the count
    // the kill test expects.
    c.executeCommand("DELETE FROM t WHERE id % 2 = 0");
}

TEST(DatabaseFile, CompactionLosesNoCommitOfAnotherConnection)
{
    TempDir dir;
    // A connection in write-ahead mode that stays open across the compaction
    // and commits afterwards: its rows land in the compacted file.
    const std::string wal = dir.file("wal.db");
    fillWithGaps(wal, 200);
    {
        Connection other(wal);
        // Puts the database in write-ahead mode, so this still-open connection commits through
        // SQLite's separate log both before and after the compaction, and both rows must survive.
        other.scalar("PRAGMA journal_mode=WAL");
        other.executeCommand("INSERT INTO t (pad) VALUES ('before')");
        compactDatabaseFile(wal);
        other.executeCommand("INSERT INTO t (pad) VALUES ('after')");
    }
    EXPECT_EQ(Connection(wal)
                  .scalar("SELECT count(*) FROM t WHERE pad IN ('before', 'after')")
                  .asInteger(),
        2);

    // A writer in the middle of a transaction: the compaction is refused and
    // the writer's commit is kept.
    const std::string busy = dir.file("busy.db");
    fillWithGaps(busy, 200);
    Connection writer(busy);
    writer.beginTransaction();
    writer.executeCommand("INSERT INTO t (pad) VALUES ('pending')");
    // The open transaction of writer makes compaction refuse with "in use" instead of replacing
    // the file under it.
    EXPECT_NE(errorOf([&] { compactDatabaseFile(busy); }).find("in use"), std::string::npos);
    writer.commit();
    writer.close();
    EXPECT_EQ(
        Connection(busy).scalar("SELECT count(*) FROM t WHERE pad = 'pending'").asInteger(), 1);
    // Only the two databases remain, so neither compaction left a copy behind.
    EXPECT_EQ(sortedFolder(dir.path()), (std::vector<std::string> { "busy.db", "wal.db" }));
}

TEST(DatabaseFile, KilledCompactionLeavesTheDatabaseWhole)
{
    TempDir dir;
    const std::string path = dir.file("killed.db");
    fillWithGaps(path, 20000);
    // Delays run from 0 to 80 ms, so the kill lands at different stages of compacting 10000 padded
    // rows; after each one the database must pass integrity_check and still hold 10000 rows.
    for (int delayUs : { 0, 2000, 10000, 30000, 80000 }) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child leaves with _exit, which skips atexit handlers and static destructors, so it
        // never runs the test framework's shutdown in place of the parent.
        if (child == 0) {
            try {
                compactDatabaseFile(path);
            } catch (...) {
                ::_exit(1);
            }
            ::_exit(0);
        }
        ::usleep(delayUs);
        ::kill(child, SIGKILL);
        // Waiting reaps the killed child before the parent opens the file, so no writer is still
        // running during the checks.
        int status = 0;
        ::waitpid(child, &status, 0);
        Connection c(path);
        EXPECT_EQ(c.scalar("PRAGMA integrity_check").asText(), "ok") << delayUs;
        EXPECT_EQ(c.scalar("SELECT count(*) FROM t").asInteger(), 10000) << delayUs;
    }
}

TEST(DatabaseFile, ACopyLeftByAnInterruptedRunIsRemoved)
{
    TempDir dir;
    const std::string path = dir.file("a.db");
    fillWithGaps(path, 10);
    // Only the first of these three files matches this database's leftover pattern; the second
    // differs only in its suffix and the third belongs to b.db, so only the first must be removed.
    writeFile(dir.file("a.db.compact-0badf00d.tmp"), "half a copy");
    writeFile(dir.file("a.db.compact-notes.tmp"), "not ours");
    writeFile(dir.file("b.db.compact-0badf00d.tmp"), "another database's");
    compactDatabaseFile(path);
    EXPECT_EQ(sortedFolder(dir.path()),
        (std::vector<std::string> {
            "a.db", "a.db.compact-notes.tmp", "b.db.compact-0badf00d.tmp" }));
}

} // namespace
} // namespace omx::db::test
