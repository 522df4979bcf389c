#pragma once

#include "db/connection.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace omx::db::test
{

// A private temporary folder, removed with everything in it.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

void copyFile(const std::string& from, const std::string& to);
void writeFile(const std::string& path, const std::string& bytes);
std::string readFile(const std::string& path);
bool fileExists(const std::string& path);
std::vector<std::string> listFolder(const std::string& path);

// A copy of the Chinook sample database in `dir`; answers its path.
std::string copyChinook(const TempDir& dir);

// One empty database of one back end, made for one test and cleaned up after.
struct TestDatabase {
    std::string connectionText;
    std::function<void()> cleanup;
    ~TestDatabase()
    {
        if (cleanup)
            cleanup();
    }
};

// A back end the shared database tests run against, with the few SQL words
// that differ between them.
struct BackendSetup {
    std::string name;
    // Fills `db` with a fresh, empty database; answers a reason to skip when
    // the back end is not available here (empty when it is).
    std::function<std::string(TestDatabase& db, const TempDir& dir, const std::string& testName)>
        create;
    std::string autoIncKey; // an integer key the database numbers
    std::string blobType;
    std::string dateTimeType;
    std::string booleanType = "BOOLEAN"; // MariaDB's BOOLEAN is a TINYINT
    // A date-time column and a time column that keep microseconds.
    std::string microDateTimeType = "DATETIME";
    std::string microTimeType = "TIME";
    // Exact decimals keep every digit (the servers; SQLite holds doubles).
    bool exactDecimals = false;
    bool supportsProcedures = false;
    // Statements that make the procedures of the procedure test: add_two
    // (inputs a, b; outputs total, label), the functions twice and
    // nothing_back, and numbers(n), which returns the rows i, sq.
    std::vector<std::string> procedureSql;
    bool rowIds = false; // every table row has a hidden key (SQLite)
    std::string errorSource; // "SQLite" or "ODBC"
};

// Names the back end in test output.
inline void PrintTo(const BackendSetup& b, std::ostream* os)
{
    *os << b.name;
}

BackendSetup sqliteNativeBackend();
BackendSetup sqliteOdbcBackend();
BackendSetup postgresOdbcBackend();
BackendSetup mariadbOdbcBackend();

// The MariaDB server of scripts/with-mariadb (OMBREXA_MY_DSN) with its own
// fresh database for one test, dropped with `db`; answers a reason to skip
// when there is no server.
std::string createMariaDbDatabase(TestDatabase& db, const std::string& testName);

} // namespace omx::db::test
