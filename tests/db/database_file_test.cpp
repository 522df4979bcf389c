#include "db_test_support.h"

#include "db/connection.h"
#include "db/database_error.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace omx::db::test
{
namespace
{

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

    EXPECT_NE(errorOf([&] { createDatabaseFile(path); }).find("File exists"), std::string::npos);
    EXPECT_TRUE(Connection(path).tableExists("t")); // untouched
    EXPECT_NE(errorOf([&] {
        createDatabaseFile(dir.file("a.accdb"));
    }).find("Creating Access databases is not supported"),
        std::string::npos);
    EXPECT_FALSE(fileExists(dir.file("a.accdb")));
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
        for (int i = 0; i < 2000; ++i)
            c.executeCommand(
                "INSERT INTO t (pad) VALUES (?)", { Value::text(std::string(500, 'x')) });
        c.commit();
        c.executeCommand("DELETE FROM t WHERE id > 10");
    }
    ::chmod(path.c_str(), 0640);
    const auto before = readFile(path).size();
    compactDatabaseFile(path);
    const auto after = readFile(path).size();
    EXPECT_LT(after, before / 10);
    struct stat st {
    };
    ::stat(path.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(Connection(path).scalar("SELECT count(*) FROM t").asInteger(), 10);
    EXPECT_EQ(listFolder(dir.path()), std::vector<std::string> { "big.sqlite" });
}

TEST(DatabaseFile, FailedCompactionLeavesTheOriginalAlone)
{
    TempDir dir;
    const std::string text = dir.file("notes.db");
    writeFile(text, "plain text, not a database");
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
    if (::access(dir.file("sub/probe").c_str(), F_OK) != 0 && ::geteuid() != 0) {
        EXPECT_NE(errorOf([&] { compactDatabaseFile(path); }), "");
        EXPECT_EQ(readFile(path), original);
    }
    ::chmod(dir.file("sub").c_str(), 0755);
    EXPECT_EQ(listFolder(dir.file("sub")), std::vector<std::string> { "kept.db" });
}

} // namespace
} // namespace omx::db::test
