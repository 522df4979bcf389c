// Our SQLite files shared with other connections and processes: opening one
// more connection keeps the locks of those open, and the read-ahead never
// serves a byte the file no longer holds, whoever changed it, and reads like
// the default VFS.
#include "db_test_support.h"

#include "db/connection.h"
#include "db/connection_string.h"
#include "db/database_error.h"
#include "db/sqlite_readahead_p.h"
#include "db/value.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

extern char** environ;

namespace omx::db::test
{
namespace
{

using detail::readAheadCounters;

// Runs `sql` on `path` in another process, through SQLite's default VFS.
void runPeer(const std::string& path, const std::string& sql)
{
    const std::string peer = OMX_SQLITE_PEER;
    std::vector<char*> argv { const_cast<char*>(peer.c_str()), const_cast<char*>(path.c_str()),
        const_cast<char*>(sql.c_str()), nullptr };
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, peer.c_str(), nullptr, nullptr, argv.data(), environ), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << sql;
}

// A WAL database stays in use by this process while another connection to it
// is opened here and closed: the other process, closing last as far as its
// locks tell it, would otherwise checkpoint and delete the WAL and its index
// under our open connection.
TEST(SqliteLocks, OpeningAnotherConnectionKeepsThoseOpenLocked)
{
    TempDir dir;
    const std::string path = dir.file("w.db");
    createDatabaseFile(path);
    Connection first(path);
    first.executeScript("PRAGMA journal_mode = wal; CREATE TABLE t (n); INSERT INTO t VALUES (1)");
    EXPECT_TRUE(hasSqliteHeader(path));
    Connection(path).executeScript("INSERT INTO t VALUES (2)");
    runPeer(path, "INSERT INTO t VALUES (3)");
    EXPECT_TRUE(fileExists(path + "-wal"));
    EXPECT_TRUE(fileExists(path + "-shm"));
    EXPECT_EQ(first.scalar("SELECT group_concat(n) FROM t").asText(), "1,2,3");
    EXPECT_EQ(first.scalar("PRAGMA quick_check").asText(), "ok");
}

// A database file reached through a symbolic link (relative or absolute) is
// recognised and opens on the file the link names, as SQLite's own open does.
TEST(SqliteFiles, ASymbolicLinkToADatabaseOpensTheFileItNames)
{
    TempDir dir;
    const std::string path = dir.file("real.sqlite");
    createDatabaseFile(path);
    Connection(path).executeScript("CREATE TABLE t (n); INSERT INTO t VALUES (7)");
    const std::string relative = dir.file("relative.sqlite");
    const std::string absolute = dir.file("absolute.sqlite");
    ASSERT_EQ(::symlink("real.sqlite", relative.c_str()), 0);
    ASSERT_EQ(::symlink(path.c_str(), absolute.c_str()), 0);
    for (const std::string& link : { relative, absolute }) {
        EXPECT_TRUE(hasSqliteHeader(link)) << link;
        Connection viaLink(link);
        viaLink.executeScript("INSERT INTO t VALUES (8)");
    }
    EXPECT_EQ(Connection(path).scalar("SELECT group_concat(n) FROM t").asText(), "7,8,8");
}

// `count` rows for t from id `first` on, about 300 bytes each.
std::string rows(int first, int count)
{
    return "WITH RECURSIVE n(i) AS (SELECT " + std::to_string(first)
        + " UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(first + count - 1)
        + ") SELECT i, i * 3, printf('%0300d', i) FROM n";
}

struct StaleCase {
    const char* name;
    const char* journalMode;
    bool otherProcess; // else a second connection in this process
};

void PrintTo(const StaleCase& c, std::ostream* os)
{
    *os << c.name;
}

// A big table `t` spanning many read-ahead chunks and, after it at the end of
// the file, a small table `u`: a scan of `t` leaves `u`'s pages in the
// reader's buffer, and the reader's next statement reads `u` first.
class ReadAheadStaleness : public ::testing::TestWithParam<StaleCase>
{
protected:
    void SetUp() override
    {
        m_path = m_dir.file("r.db");
        createDatabaseFile(m_path);
        Connection setup(m_path);
        setup.executeScript(std::string("PRAGMA journal_mode = ") + GetParam().journalMode);
        setup.executeScript("CREATE TABLE t (id INTEGER PRIMARY KEY, x INTEGER, pad TEXT)");
        setup.executeScript("INSERT INTO t " + rows(1, 3000));
        setup.executeScript("CREATE TABLE u (v TEXT); INSERT INTO u VALUES ('first'), ('second')");
        setup.close();
        m_reader = std::make_unique<Connection>(m_path);
    }

    void write(const std::string& sql)
    {
        if (GetParam().otherProcess) {
            runPeer(m_path, sql);
            return;
        }
        if (!m_writer)
            m_writer = std::make_unique<Connection>(m_path);
        m_writer->executeScript(sql);
    }

    // Statement by statement, in this order: `u` first.
    static std::string snapshot(Connection& c)
    {
        std::string out = c.scalar("SELECT group_concat(v, ',') FROM u").asText();
        out += " | " + c.scalar("SELECT x FROM t WHERE id = (SELECT max(id) FROM t)").asText();
        out += " | "
            + c.scalar("SELECT count(*) || ' ' || total(x) || ' ' || total(length(pad)) FROM t")
                  .asText();
        return out;
    }

    // The reader answers what a connection opened afresh answers, and
    // something changed since `before`.
    void expectFresh(std::string& before, const char* step)
    {
        Connection fresh(m_path);
        const std::string expected = snapshot(fresh);
        EXPECT_NE(expected, before) << step << ": the step changed nothing";
        EXPECT_EQ(snapshot(*m_reader), expected) << step;
        before = expected;
    }

    TempDir m_dir;
    std::string m_path;
    std::unique_ptr<Connection> m_reader, m_writer;
};

TEST_P(ReadAheadStaleness, TheReaderSeesEveryChangeOfTheOtherSide)
{
    const auto start = readAheadCounters();
    std::string seen = snapshot(*m_reader);
    EXPECT_GT(readAheadCounters().bufferedReads, start.bufferedReads + 100)
        << "the scan did not go through the read-ahead";

    write("UPDATE u SET v = v || '+'; UPDATE t SET x = x + 1");
    expectFresh(seen, "update");
    if (std::string(GetParam().journalMode) == "wal") {
        write("UPDATE u SET v = 'checkpointed'; PRAGMA wal_checkpoint(TRUNCATE)");
        expectFresh(seen, "checkpoint");
    }
    write("INSERT INTO t " + rows(3001, 2000) + "; UPDATE u SET v = 'grown'");
    expectFresh(seen, "grown");
    write("DELETE FROM t WHERE id % 4 <> 0; UPDATE u SET v = 'shrunk'; VACUUM");
    expectFresh(seen, "shrunk");
    EXPECT_EQ(m_reader->scalar("PRAGMA quick_check").asText(), "ok");
    write("INSERT INTO t " + rows(6001, 500) + "; UPDATE u SET v = 'again'");
    expectFresh(seen, "grown after shrinking");
}

INSTANTIATE_TEST_SUITE_P(Modes, ReadAheadStaleness,
    ::testing::Values(StaleCase { "RollbackConnection", "delete", false },
        StaleCase { "RollbackProcess", "delete", true },
        StaleCase { "WalConnection", "wal", false }, StaleCase { "WalProcess", "wal", true }),
    [](const ::testing::TestParamInfo<StaleCase>& info) { return std::string(info.param.name); });

// One file opened through both VFSes, read alike.
class ReadAheadFile : public ::testing::Test
{
protected:
    static constexpr int kPage = 4096;

    static char byteAt(std::size_t i) { return char(i * 7 + i / kPage); }

    void SetUp() override
    {
        m_path = m_dir.file("bytes.bin");
        std::string bytes(kPage * 40 + 1000, '\0');
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = byteAt(i);
        writeFile(m_path, bytes);
        m_ours = open(sqlite3_vfs_find(detail::readAheadVfsName()));
        m_plain = open(sqlite3_vfs_find(nullptr));
    }

    void TearDown() override
    {
        for (sqlite3_file* f : { m_ours, m_plain })
            if (f) {
                f->pMethods->xClose(f);
                sqlite3_free(f);
            }
        sqlite3_free_filename(m_name);
    }

    sqlite3_file* open(sqlite3_vfs* vfs)
    {
        if (!m_name)
            m_name = sqlite3_create_filename(m_path.c_str(), "", "", 0, nullptr);
        auto* f = static_cast<sqlite3_file*>(sqlite3_malloc(vfs->szOsFile));
        int flags = 0;
        const int rc
            = vfs->xOpen(vfs, m_name, f, SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_READWRITE, &flags);
        EXPECT_EQ(rc, SQLITE_OK);
        return f;
    }

    // Reads the same bytes through both handles: same code, same bytes.
    void expectSameRead(sqlite3_int64 offset, int amount)
    {
        std::vector<char> ours(std::size_t(amount), 'x'), plain(std::size_t(amount), 'y');
        const int rcOurs = m_ours->pMethods->xRead(m_ours, ours.data(), amount, offset);
        const int rcPlain = m_plain->pMethods->xRead(m_plain, plain.data(), amount, offset);
        EXPECT_EQ(rcOurs, rcPlain) << "at " << offset;
        EXPECT_TRUE(ours == plain) << "at " << offset;
    }

    void readPagesFrom(int firstPage, int pages)
    {
        for (int p = firstPage; p < firstPage + pages; ++p)
            expectSameRead(sqlite3_int64(p) * kPage, kPage);
    }

    TempDir m_dir;
    std::string m_path;
    sqlite3_filename m_name = nullptr;
    sqlite3_file* m_ours = nullptr;
    sqlite3_file* m_plain = nullptr;
};

TEST_F(ReadAheadFile, SequentialReadsPastTheEndReadAsTheDefaultVfsReads)
{
    const auto start = readAheadCounters();
    readPagesFrom(0, 43); // pages 40 (partly) and 41, 42 (wholly) lie past the end
    EXPECT_GT(readAheadCounters().bufferedReads, start.bufferedReads + 30);
    std::vector<char> page(kPage, 'x');
    EXPECT_EQ(
        m_ours->pMethods->xRead(m_ours, page.data(), kPage, 40 * kPage), SQLITE_IOERR_SHORT_READ);
    EXPECT_EQ(page[999], byteAt(40 * kPage + 999));
    EXPECT_EQ(page[1000], 0);
    EXPECT_EQ(page[kPage - 1], 0);
    // Odd sizes and offsets, forwards and back, inside and across chunks.
    for (auto [offset, amount] : std::vector<std::pair<sqlite3_int64, int>> { { 24, 16 },
             { 100, 4000 }, { 4100, 9000 }, { 13100, 200000 }, { 163000, 4000 }, { 164830, 10 },
             { 164840, 10 }, { 4096, 4096 }, { 8192, 4096 } })
        expectSameRead(offset, amount);
}

// Each step first reads the whole file, which leaves its tail in the buffer,
// then changes that tail.
TEST_F(ReadAheadFile, WritesAndLockChangesDropTheBuffer)
{
    // Written through the handle: read back at once.
    readPagesFrom(0, 41);
    const std::string mark(kPage, 'W');
    ASSERT_EQ(m_ours->pMethods->xWrite(m_ours, mark.data(), kPage, 38 * kPage), SQLITE_OK);
    readPagesFrom(36, 5);
    // Changed and grown by someone else while no lock was held: read afresh
    // from the next lock on.
    readPagesFrom(0, 41);
    const std::string other(kPage * 3, 'O');
    ASSERT_EQ(m_plain->pMethods->xWrite(m_plain, other.data(), kPage * 3, 39 * kPage), SQLITE_OK);
    ASSERT_EQ(m_plain->pMethods->xWrite(m_plain, other.data(), kPage, 36 * kPage), SQLITE_OK);
    ASSERT_EQ(m_ours->pMethods->xLock(m_ours, SQLITE_LOCK_SHARED), SQLITE_OK);
    readPagesFrom(36, 8);
    ASSERT_EQ(m_ours->pMethods->xUnlock(m_ours, SQLITE_LOCK_NONE), SQLITE_OK);
    // Cut short by someone else: the bytes past the new end are gone.
    readPagesFrom(0, 43);
    ASSERT_EQ(m_plain->pMethods->xTruncate(m_plain, 30 * kPage + 5), SQLITE_OK);
    ASSERT_EQ(m_ours->pMethods->xLock(m_ours, SQLITE_LOCK_SHARED), SQLITE_OK);
    readPagesFrom(28, 4);
    ASSERT_EQ(m_ours->pMethods->xUnlock(m_ours, SQLITE_LOCK_NONE), SQLITE_OK);
    // Cut short through the handle.
    readPagesFrom(0, 31);
    ASSERT_EQ(m_ours->pMethods->xTruncate(m_ours, 20 * kPage + 7), SQLITE_OK);
    readPagesFrom(18, 4);
}

TEST_F(ReadAheadFile, MemoryMappingStaysOff)
{
    EXPECT_LT(m_ours->pMethods->iVersion, 3); // no xFetch
    sqlite3_int64 limit = 1 << 20;
    EXPECT_EQ(m_ours->pMethods->xFileControl(m_ours, SQLITE_FCNTL_MMAP_SIZE, &limit), SQLITE_OK);
    EXPECT_EQ(limit, 0);

    createDatabaseFile(m_dir.file("m.db"));
    Connection c(m_dir.file("m.db"));
    EXPECT_EQ(c.scalar("PRAGMA mmap_size = 1048576").asInteger(), 0);
}

// The error of a writer refused a file in use: it names the file written
// and the database it belongs to.
std::string refusal(const std::function<void()>& write)
{
    try {
        write();
    } catch (const FileError& e) {
        return e.what();
    }
    return "written";
}

// The files in use are the ones the engine opens, however the database was
// named: the file a link or a linked folder leads to, with the journal and
// write-ahead names beside that file (whether they exist or not), and the
// file an ODBC data source (odbc.ini) or a driver setting names. Every
// writer refuses each of them, naming both files; none is written.
TEST(SqliteFiles, TheFilesTheEngineOpensAreInUseWhateverNamedTheDatabase)
{
    TempDir dir;
    const std::string realDir = dir.file("real");
    ASSERT_EQ(::mkdir(realDir.c_str(), 0700), 0);
    const std::string real = realDir + "/shop.sqlite";
    createDatabaseFile(real);
    Connection(real).executeScript("CREATE TABLE t (n); INSERT INTO t VALUES (1)");
    ASSERT_EQ(::symlink(real.c_str(), dir.file("link.sqlite").c_str()), 0);
    ASSERT_EQ(::symlink(realDir.c_str(), dir.file("folder").c_str()), 0);
    writeFile(dir.file("odbc.ini"), "[omx_shop]\nDriver=SQLite3\nDatabase=" + real + "\n");
    ::setenv("ODBCINI", dir.file("odbc.ini").c_str(), 1);
    const bool odbcSqlite = std::system("odbcinst -q -d -n SQLite3 >/dev/null 2>&1") == 0;
    struct Naming {
        std::string what;
        std::string text;
        bool odbc;
    };
    const std::vector<Naming> namings = {
        { "path", real, false },
        { "link", dir.file("link.sqlite"), false },
        { "linked folder", dir.file("folder") + "/shop.sqlite", false },
        { "driver setting through a link", "DRIVER={SQLite3};Database=" + dir.file("link.sqlite"),
            true },
        { "data source", "DSN=omx_shop", true },
    };
    for (const auto& naming : namings) {
        if (naming.odbc && !odbcSqlite)
            continue;
        for (const bool wal : { false, true }) {
            Connection c(naming.text);
            c.executeScript(wal ? "PRAGMA journal_mode = wal" : "PRAGMA journal_mode = delete");
            c.executeScript("INSERT INTO t VALUES (2)");
            for (const std::string suffix : { "", "-journal", "-wal", "-shm" }) {
                const std::string target = real + suffix;
                const bool existed = fileExists(target);
                const std::string before = existed ? readFile(target) : "";
                const std::string what = naming.what + (wal ? ", WAL" : "") + ": " + target;
                for (const auto& write : std::vector<std::function<void()>> {
                         [&] { writeFileAtomic(target, std::string_view("export")); },
                         [&] {
                             AppendFile f(target);
                             f.write(std::span<const std::uint8_t>(
                                 reinterpret_cast<const std::uint8_t*>("rows"), 4));
                             f.commit();
                         } }) {
                    const std::string error = refusal(write);
                    EXPECT_NE(error.find("'" + target + "'"), std::string::npos)
                        << what << ": " << error;
                    EXPECT_NE(error.find(real + "'"), std::string::npos) << what << ": " << error;
                }
                EXPECT_EQ(fileExists(target), existed) << what;
                if (existed && suffix != "-shm" && suffix != "-wal") {
                    EXPECT_EQ(readFile(target), before) << what;
                }
            }
            EXPECT_EQ(c.scalar("PRAGMA quick_check").asText(), "ok") << naming.what;
            c.executeScript("PRAGMA journal_mode = delete");
        }
    }
    ::unsetenv("ODBCINI");
}

// SQL that makes the engine open a file of its own (ATTACH, VACUUM INTO)
// keeps to the file rule: a file no one may write stays read-only even for
// root, a journal or write-ahead file of a database in use is never opened
// as a database, and a link another user planted in a shared folder is
// refused.
TEST(SqliteFiles, AttachAndVacuumIntoKeepToTheFileRule)
{
    TempDir dir;
    const std::string main = dir.file("main.sqlite");
    const std::string ro = dir.file("ro.sqlite");
    createDatabaseFile(main);
    createDatabaseFile(ro);
    Connection(ro).executeScript("CREATE TABLE t (n); INSERT INTO t VALUES (1)");
    ASSERT_EQ(::chmod(ro.c_str(), 0444), 0);
    const std::string roBytes = readFile(ro);
    Connection c(main);
    c.executeScript("CREATE TABLE m (n); INSERT INTO m VALUES (1)");
    c.executeCommand("ATTACH DATABASE ? AS ro", { Value::text(ro) });
    EXPECT_EQ(c.scalar("SELECT n FROM ro.t").asInteger(), 1);
    EXPECT_THROW(c.executeScript("INSERT INTO ro.t VALUES (2)"), DatabaseError);
    EXPECT_THROW(c.executeScript("CREATE TABLE ro.x (y)"), DatabaseError);
    c.executeScript("DETACH DATABASE ro");
    EXPECT_EQ(readFile(ro), roBytes);

    for (const std::string suffix : { "-journal", "-wal", "-shm" }) {
        const std::string side = main + suffix;
        try {
            c.executeCommand("ATTACH DATABASE ? AS side", { Value::text(side) });
            c.executeScript("CREATE TABLE side.x (y)");
            ADD_FAILURE() << "attached " << side;
        } catch (const DatabaseError& e) {
            EXPECT_NE(std::string(e.what()).find(side), std::string::npos) << e.what();
        }
        try {
            c.executeCommand("VACUUM INTO ?", { Value::text(side) });
            ADD_FAILURE() << "vacuumed into " << side;
        } catch (const DatabaseError& e) {
            EXPECT_NE(std::string(e.what()).find(main), std::string::npos) << e.what();
        }
        EXPECT_FALSE(fileExists(side)) << side;
    }

    if (::geteuid() == 0) {
        const std::string shared = dir.file("shared");
        ASSERT_EQ(::mkdir(shared.c_str(), 0777), 0);
        ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
        const std::string planted = shared + "/copy.sqlite";
        ASSERT_EQ(::symlink(dir.file("private.sqlite").c_str(), planted.c_str()), 0);
        ASSERT_EQ(::lchown(planted.c_str(), 65534, 65534), 0);
        for (const std::string sql : { "VACUUM INTO ?", "ATTACH DATABASE ? AS p" }) {
            try {
                c.executeCommand(sql, { Value::text(planted) });
                c.executeScript("CREATE TABLE IF NOT EXISTS p.x (y)");
                ADD_FAILURE() << sql << " followed a planted link";
            } catch (const DatabaseError& e) {
                EXPECT_NE(std::string(e.what()).find("another user"), std::string::npos)
                    << e.what();
            }
            EXPECT_FALSE(fileExists(dir.file("private.sqlite"))) << sql;
        }
    }
}

// A database open in another process is held against this one's writers:
// each refuses it at once, naming it; once the other lets it go, it is
// written.
TEST(SqliteFiles, ADatabaseOpenInAnotherProcessIsRefusedToEveryWriter)
{
    TempDir dir;
    const std::string path = dir.file("shop.sqlite");
    createDatabaseFile(path);
    int ready[2];
    int done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        ::close(done[1]);
        {
            Connection c(path);
            c.executeScript("CREATE TABLE IF NOT EXISTS t (n)");
            char go = 'r';
            if (::write(ready[1], &go, 1) != 1)
                ::_exit(2);
            if (::read(done[0], &go, 1) < 0)
                ::_exit(3);
        }
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(done[0]);
    char go = 0;
    ASSERT_EQ(::read(ready[0], &go, 1), 1);
    const std::string before = readFile(path);
    const auto started = std::chrono::steady_clock::now();
    for (const auto& write : std::vector<std::function<void()>> {
             [&] { writeFileAtomic(path, std::string_view("export")); },
             [&] {
                 AppendFile f(path);
                 f.commit();
             } }) {
        const std::string error = refusal(write);
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_NE(error.find("in use by another program"), std::string::npos) << error;
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_EQ(readFile(path), before);
    ASSERT_EQ(::write(done[1], &go, 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    writeFileAtomic(path, std::string_view("export"));
    EXPECT_EQ(readFile(path), "export");
}

} // namespace
} // namespace omx::db::test
