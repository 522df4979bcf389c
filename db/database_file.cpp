#include "db/connection.h"
#include "db/database_error.h"
#include "db/text_util_p.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace omx::db
{

namespace
{

[[noreturn]] void fail(const std::string& text)
{
    throw DatabaseError("SQLite", text);
}

bool isAccessName(const std::string& path)
{
    const std::string ext = fileExtension(path);
    return ext == ".mdb" || ext == ".accdb";
}

std::string folderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Opens `path` with the given flags; closes and raises on failure.
sqlite3* openDatabase(const std::string& path, int flags)
{
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        fail(text + ": " + path);
    }
    sqlite3_extended_result_codes(db, 1);
    return db;
}

void exec(sqlite3* db, const std::string& sql, const std::string& bind = {})
{
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
    if (rc == SQLITE_OK && !bind.empty())
        rc = sqlite3_bind_text(stmt, 1, bind.c_str(), -1, SQLITE_TRANSIENT);
    if (rc == SQLITE_OK) {
        do
            rc = sqlite3_step(stmt);
        while (rc == SQLITE_ROW);
    }
    const std::string text = sqlite3_errmsg(db);
    const int code = sqlite3_extended_errcode(db);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE && rc != SQLITE_OK)
        throw DatabaseError("SQLite", text, "HY000", code);
}

std::string uniqueSibling(const std::string& path)
{
    std::random_device rd;
    char suffix[32];
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::snprintf(suffix, sizeof suffix, ".compact-%08x.tmp", unsigned(rd()));
        const std::string candidate = path + suffix;
        struct stat st {
        };
        if (::lstat(candidate.c_str(), &st) != 0 && errno == ENOENT)
            return candidate;
    }
    fail("cannot find a name for the temporary copy of " + path);
}

void checkpointLog(sqlite3* db, const std::string& path)
{
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA wal_checkpoint(TRUNCATE)", -1, &stmt, nullptr);
    const bool busy = stmt && sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_int(stmt, 0) != 0;
    sqlite3_finalize(stmt);
    struct stat wal {
    };
    if (busy || (::stat((path + "-wal").c_str(), &wal) == 0 && wal.st_size > 0))
        fail("the database is in use; close it before compacting: " + path);
}

} // namespace

void createDatabaseFile(const std::string& path)
{
    if (isAccessName(path))
        throw DatabaseError("Connection",
            "Creating Access databases is not supported on this platform; use a "
            "file name ending in .db or .sqlite");
    // O_EXCL: an existing file is never taken over or emptied.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        fail(std::string(std::strerror(errno)) + ": " + path);
    ::close(fd);
    try {
        sqlite3* db = openDatabase(path, SQLITE_OPEN_READWRITE);
        // Writing the header now makes the file recognisable as SQLite at once.
        try {
            exec(db, "PRAGMA user_version = 0");
            // exec() runs one statement at a time.
            exec(db, "CREATE TABLE omx_init(x)");
            exec(db, "DROP TABLE omx_init");
        } catch (...) {
            sqlite3_close(db);
            throw;
        }
        sqlite3_close(db);
    } catch (...) {
        ::unlink(path.c_str());
        throw;
    }
}

void compactDatabaseFile(const std::string& path)
{
    if (isAccessName(path))
        throw DatabaseError(
            "Connection", "Compacting Access databases is not supported on this platform");
    struct stat st {
    };
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        fail("Database file does not exist: " + path);
    if (!hasSqliteHeader(path))
        fail("file is not a database: " + path);
    const std::string temp = uniqueSibling(path);
    sqlite3* db = openDatabase(path, SQLITE_OPEN_READWRITE);
    struct stat before {
    };
    try {
        // A write-ahead log left beside the file would be replayed into the
        // new file after the swap: fold it into the database first.
        checkpointLog(db, path);
        ::stat(path.c_str(), &before);
        exec(db, "VACUUM INTO ?", temp);
    } catch (...) {
        sqlite3_close(db);
        ::unlink(temp.c_str());
        throw;
    }
    sqlite3_close(db);
    try {
        struct stat after {
        };
        if (::stat(path.c_str(), &after) != 0 || after.st_size != before.st_size
            || after.st_mtim.tv_sec != before.st_mtim.tv_sec
            || after.st_mtim.tv_nsec != before.st_mtim.tv_nsec)
            fail("the database changed while it was being compacted; " + path
                + " was left as it was");
        sqlite3* copy = openDatabase(temp, SQLITE_OPEN_READONLY);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(copy, "PRAGMA integrity_check", -1, &stmt, nullptr);
        const bool ok = stmt && sqlite3_step(stmt) == SQLITE_ROW
            && std::strcmp(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "ok") == 0;
        sqlite3_finalize(stmt);
        sqlite3_close(copy);
        if (!ok)
            fail("the compacted copy failed its integrity check; " + path + " was left as it was");
        ::chmod(temp.c_str(), st.st_mode & 07777);
        const int fd = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
        if (::rename(temp.c_str(), path.c_str()) != 0)
            fail(std::string(std::strerror(errno)) + ": cannot replace " + path);
        const int dirFd = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirFd >= 0) {
            ::fsync(dirFd);
            ::close(dirFd);
        }
    } catch (...) {
        ::unlink(temp.c_str());
        throw;
    }
}

} // namespace omx::db
