/*
 * Implements the test helpers: a self-deleting temporary folder, small whole-file read, write and
 * list wrappers over std::filesystem and streams, and BackendSetup factories for SQLite native,
 * SQLite through ODBC, PostgreSQL and MariaDB. Each factory's create callback fills a TestDatabase
 * with a connection string for a fresh empty database and answers an empty string, or a skip
 * reason when the server's DSN variable is unset. The server back ends give each test a schema or
 * database named from the test name and process id, and set TestDatabase::cleanup to drop it,
 * ignoring any error.
 */
#include "db_test_support.h"

#include "db/connection_string.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <unistd.h>

namespace fs = std::filesystem;

namespace omx::db::test
{

TempDir::TempDir()
{
    // mkdtemp replaces the trailing XXXXXX in the buffer with a unique suffix and creates the
    // folder with owner-only access, so the buffer itself becomes the path.
    std::string pattern = (fs::temp_directory_path() / "omx-db-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir()
{
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing; a failed removal is ignored.
    fs::remove_all(m_path, ec);
}

void copyFile(const std::string& from, const std::string& to)
{
    // Replaces an existing target; other failures throw filesystem_error.
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    // A path that cannot be opened writes nothing and reports no error.
    out << bytes;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file byte for byte; a missing file yields an empty string rather than an
    // error.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool fileExists(const std::string& path)
{
    return fs::exists(path);
}

std::vector<std::string> listFolder(const std::string& path)
{
    std::vector<std::string> names;
    // Collects bare names without the folder part; throws if the folder cannot be opened.
    for (const auto& e : fs::directory_iterator(path))
        names.push_back(e.path().filename().string());
    return names;
}

std::string copyChinook(const TempDir& dir)
{
    const std::string target = dir.file("chinook.sqlite");
    // Tests change the copy in dir, so the sample under OMBREXA_DATA_DIR stays untouched.
    copyFile(std::string(OMBREXA_DATA_DIR) + "/chinook/Chinook_Sqlite.sqlite", target);
    return target;
}

namespace
{

std::string emptySqliteFile(const TempDir& dir)
{
    const std::string path = dir.file("test.db");
    // Both SQLite back ends use the name test.db, so one TempDir holds one such database.
    createDatabaseFile(path);
    return path;
}

std::string lowerIdentifier(const std::string& name)
{
    // Lowercases letters and digits and turns everything else into '_', so the test name
    // "Suite/Case.1" becomes "omx_suite_case_1".
    std::string out = "omx_";
    for (char c : name)
        out += std::isalnum(static_cast<unsigned char>(c))
            ? char(std::tolower(static_cast<unsigned char>(c)))
            : '_';
    // Keeps the first 40 characters, prefix included, and appends the process id so concurrent
    // runs of one test get different names, e.g. "omx_suite_case_1_4242" for pid 4242.
    return out.substr(0, 40) + "_" + std::to_string(::getpid());
}

} // namespace

BackendSetup sqliteNativeBackend()
{
    BackendSetup b;
    b.name = "SqliteNative";
    // SQLite needs no server, so this create never answers a skip reason; the connection text is
    // the bare file path.
    b.create = [](TestDatabase& db, const TempDir& dir, const std::string&) {
        db.connectionText = emptySqliteFile(dir);
        return std::string();
    };
    b.autoIncKey = "INTEGER PRIMARY KEY";
    b.blobType = "BLOB";
    b.dateTimeType = "DATETIME";
    b.rowIds = true;
    b.errorSource = "SQLite";
    return b;
}

BackendSetup sqliteOdbcBackend()
{
    BackendSetup b;
    b.name = "SqliteOdbc";
    b.create = [](TestDatabase& db, const TempDir& dir, const std::string&) {
        const std::string path = emptySqliteFile(dir);
        db.connectionText = "DRIVER={SQLite3};Database=" + quoteConnectionValue(path);
        return std::string();
    };
    b.autoIncKey = "INTEGER PRIMARY KEY";
    b.blobType = "BLOB";
    b.dateTimeType = "DATETIME";
    b.rowIds = true;
    b.errorSource = "ODBC";
    return b;
}

// Each test gets its own schema in the server's test database, so tests can
// run side by side; the schema is dropped afterwards.
BackendSetup postgresOdbcBackend()
{
    BackendSetup b;
    b.name = "PostgresOdbc";
    b.create = [](TestDatabase& db, const TempDir&, const std::string& testName) {
        const char* dsn = std::getenv("OMBREXA_PG_DSN");
        // An unset or empty DSN becomes a skip reason rather than a failure.
        if (!dsn || !*dsn)
            return std::string("OMBREXA_PG_DSN is not set (run under scripts/with-postgres)");
        const std::string schema = lowerIdentifier(testName);
        {
            // The admin connection closes at the end of its scope before the test connects;
            // dropping first clears a schema of the same name left by an earlier run.
            Connection admin(dsn);
            admin.executeScript(
                "DROP SCHEMA IF EXISTS " + schema + " CASCADE; CREATE SCHEMA " + schema);
        }
        // Each test connection passes SET search_path as its ConnSettings value, so the test's
        // unqualified table names land in its own schema.
        db.connectionText = std::string(dsn)
            + ";ConnSettings=" + quoteConnectionValue("SET search_path TO " + schema);
        const std::string base = dsn;
        // Captured by value because the lambda runs later, from TestDatabase's destructor, where
        // an exception must not escape, so any error is swallowed.
        db.cleanup = [base, schema] {
            try {
                Connection admin(base);
                admin.executeScript("DROP SCHEMA IF EXISTS " + schema + " CASCADE");
            } catch (...) {
            }
        };
        return std::string();
    };
    b.autoIncKey = "SERIAL PRIMARY KEY";
    b.blobType = "BYTEA";
    b.dateTimeType = "TIMESTAMP";
    b.microDateTimeType = "TIMESTAMP";
    b.microTimeType = "TIME(6)";
    b.exactDecimals = true;
    b.supportsProcedures = true;
    // The four procedures BackendSetup describes, written as PostgreSQL SQL functions using OUT
    // parameters and RETURNS TABLE.
    b.procedureSql = {
        "CREATE FUNCTION add_two(a integer, b integer, OUT total integer, OUT label text) AS "
        "$$ SELECT a + b, 'sum:' || (a + b) $$ LANGUAGE sql",
        "CREATE FUNCTION twice(x integer) RETURNS integer AS $$ SELECT x * 2 $$ LANGUAGE sql",
        "CREATE FUNCTION nothing_back(x integer) RETURNS integer AS $$ SELECT NULL::integer $$ "
        "LANGUAGE sql",
        "CREATE FUNCTION numbers(n integer) RETURNS TABLE(i integer, sq integer) AS "
        "$$ SELECT g, g * g FROM generate_series(1, n) g $$ LANGUAGE sql",
    };
    b.errorSource = "ODBC";
    return b;
}

std::string createMariaDbDatabase(TestDatabase& db, const std::string& testName)
{
    const char* dsn = std::getenv("OMBREXA_MY_DSN");
    if (!dsn || !*dsn)
        return "OMBREXA_MY_DSN is not set (run under scripts/with-mariadb)";
    const std::string name = lowerIdentifier(testName);
    {
        Connection admin(dsn);
        admin.executeCommand("DROP DATABASE IF EXISTS " + name);
        admin.executeCommand("CREATE DATABASE " + name + " CHARACTER SET utf8mb4");
    }
    // A pair whose key equals "DATABASE" is pointed at the new database; if none matches, the
    // string is rebuilt with the DSN's own database.
    std::vector<ConnectionPair> pairs = parseConnectionString(dsn);
    for (auto& [key, value] : pairs)
        if (key == "DATABASE")
            value = name;
    db.connectionText = buildConnectionString(pairs);
    const std::string base = dsn;
    db.cleanup = [base, name] {
        try {
            Connection admin(base);
            admin.executeScript("DROP DATABASE IF EXISTS " + name);
        } catch (...) {
        }
    };
    return {};
}

// Each test gets its own database on the server, dropped afterwards.
BackendSetup mariadbOdbcBackend()
{
    BackendSetup b;
    b.name = "MariaDbOdbc";
    b.create = [](TestDatabase& db, const TempDir&, const std::string& testName) {
        return createMariaDbDatabase(db, testName);
    };
    b.autoIncKey = "INTEGER AUTO_INCREMENT PRIMARY KEY";
    b.blobType = "LONGBLOB";
    b.dateTimeType = "DATETIME(3)";
    b.microDateTimeType = "DATETIME(6)";
    b.microTimeType = "TIME(6)";
    b.exactDecimals = true;
    b.booleanType = "BIT(1)";
    b.supportsProcedures = true;
    // On MariaDB add_two is a real procedure with OUT parameters, and numbers returns its rows
    // from a recursive CTE counting 1 to n.
    b.procedureSql = {
        "CREATE PROCEDURE add_two(IN a INT, IN b INT, OUT total INT, OUT label TEXT) "
        "BEGIN SET total = a + b; SET label = CONCAT('sum:', a + b); END",
        "CREATE FUNCTION twice(x INT) RETURNS INT DETERMINISTIC RETURN x * 2",
        "CREATE FUNCTION nothing_back(x INT) RETURNS INT DETERMINISTIC RETURN NULL",
        "CREATE PROCEDURE numbers(IN n INT) WITH RECURSIVE g(i) AS (SELECT 1 UNION ALL "
        "SELECT i + 1 FROM g WHERE i < n) SELECT i, i * i AS sq FROM g",
    };
    b.errorSource = "ODBC";
    return b;
}

} // namespace omx::db::test
