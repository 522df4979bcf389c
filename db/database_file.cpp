#include "base/byte_stream.h"
#include "base/text.h"
#include "db/connection.h"
#include "db/connection_string.h"
#include "db/database_error.h"
#include "db/sqlite_readahead_p.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace omx::db
{

namespace
{

// The extensions by which opening a file takes it for an SQLite database.
constexpr const char* kCreatableExtensions = ".db, .sqlite, .sqlite3 or .db3";

[[noreturn]] void fail(const std::string& text)
{
    throw DatabaseError("SQLite", text);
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
    detail::refuseIrregularCompanions(path);
    sqlite3* db = nullptr;
    // Through our layer, as every file the engine opens: its rules hold
    // (links planted in shared folders, journals of databases in use).
    const int rc = sqlite3_open_v2(path.c_str(), &db, flags, detail::readAheadVfsName());
    if (rc != SQLITE_OK) {
        std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        const std::string refusal = detail::takeOpenRefusal();
        if (!refusal.empty())
            text += " (" + refusal + ")";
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

// Older builds compacted into "<file>.compact-XXXXXXXX.tmp" beside the
// database; a copy left there by an interrupted run is removed.
void removeLeftCopies(const std::string& path)
{
    const std::string folder = folderOf(path);
    const auto slash = path.find_last_of('/');
    const std::string prefix
        = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".compact-";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() != prefix.size() + 12 || name.compare(0, prefix.size(), prefix) != 0
            || name.compare(name.size() - 4, 4, ".tmp") != 0)
            continue;
        const std::string hex = name.substr(prefix.size(), 8);
        // Only a file of ours: in a shared folder another user's file of
        // that name is theirs, whoever runs this.
        struct stat st {
        };
        const std::string left = folder + "/" + name;
        if (hex.find_first_not_of("0123456789abcdef") == std::string::npos
            && ::lstat(left.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
            ::unlink(left.c_str());
    }
    ::closedir(dir);
}

bool isBusy(int code)
{
    return (code & 0xFF) == SQLITE_BUSY || (code & 0xFF) == SQLITE_LOCKED;
}

} // namespace

void createDatabaseFile(const std::string& path)
{
    if (isAccessFileName(path))
        throw DatabaseError("Connection",
            "Creating Access databases is not supported on this platform; use a "
            "file name ending in "
                + std::string(kCreatableExtensions));
    // A file that opening would not take for a database is not made.
    const std::string ext = fileExtension(path);
    if (ext != ".db" && ext != ".sqlite" && ext != ".sqlite3" && ext != ".db3")
        throw DatabaseError("Connection",
            "Cannot create " + path + ": a database file name ends in "
                + std::string(kCreatableExtensions));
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
    if (isAccessFileName(path))
        throw DatabaseError(
            "Connection", "Compacting Access databases is not supported on this platform");
    const FileKind kind = fileKind(path);
    if (kind == FileKind::Missing)
        fail("Database file does not exist: " + path);
    if (kind != FileKind::Regular)
        fail("Cannot open database file " + path + ": " + fileKindReason(kind));
    // Compaction rewrites the file: a read-only one stays as it is, whatever
    // the rights of the process (root included).
    struct stat st {
    };
    if (::stat(path.c_str(), &st) == 0
        && ((st.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0))
        fail("Cannot compact " + path + ": The file is read-only");
    if (!hasSqliteHeader(path))
        fail("file is not a database: " + path);
    removeLeftCopies(path);
    // VACUUM rebuilds the file in place as one transaction under SQLite's own
    // locks: no other writer can commit while it runs, one that holds the
    // database makes it fail at once, connections of other programs stay
    // valid, and a run cut short is rolled back from the journal.
    sqlite3* db = openDatabase(path, SQLITE_OPEN_READWRITE);
    sqlite3_busy_timeout(db, 1000);
    try {
        exec(db, "VACUUM");
    } catch (const DatabaseError& e) {
        sqlite3_close(db);
        if (isBusy(e.nativeCode()))
            fail("the database is in use; it was left as it was: " + path);
        // A rebuild cut short (a full disk, a file size limit) is rolled
        // back: say which file, and that it is as it was.
        throw DatabaseError(e.source(),
            "Cannot compact " + path + ": " + e.text() + "; it was left as it was", e.sqlState(),
            e.nativeCode());
    }
    // In write-ahead mode the rebuilt pages sit in the log until a checkpoint
    // moves them into the file; a reader that holds the log back only delays it.
    sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

} // namespace omx::db
