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
    std::string pattern = (fs::temp_directory_path() / "omx-db-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir()
{
    std::error_code ec;
    fs::remove_all(m_path, ec);
}

void copyFile(const std::string& from, const std::string& to)
{
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool fileExists(const std::string& path)
{
    return fs::exists(path);
}

std::vector<std::string> listFolder(const std::string& path)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(path))
        names.push_back(e.path().filename().string());
    return names;
}

std::string copyChinook(const TempDir& dir)
{
    const std::string target = dir.file("chinook.sqlite");
    copyFile(std::string(OMBREXA_DATA_DIR) + "/chinook/Chinook_Sqlite.sqlite", target);
    return target;
}

namespace
{

std::string emptySqliteFile(const TempDir& dir)
{
    const std::string path = dir.file("test.db");
    createDatabaseFile(path);
    return path;
}

std::string lowerIdentifier(const std::string& name)
{
    std::string out = "omx_";
    for (char c : name)
        out += std::isalnum(static_cast<unsigned char>(c))
            ? char(std::tolower(static_cast<unsigned char>(c)))
            : '_';
    return out.substr(0, 40) + "_" + std::to_string(::getpid());
}

} // namespace

BackendSetup sqliteNativeBackend()
{
    BackendSetup b;
    b.name = "SqliteNative";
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
        if (!dsn || !*dsn)
            return std::string("OMBREXA_PG_DSN is not set (run under scripts/with-postgres)");
        const std::string schema = lowerIdentifier(testName);
        {
            Connection admin(dsn);
            admin.executeScript(
                "DROP SCHEMA IF EXISTS " + schema + " CASCADE; CREATE SCHEMA " + schema);
        }
        db.connectionText = std::string(dsn)
            + ";ConnSettings=" + quoteConnectionValue("SET search_path TO " + schema);
        const std::string base = dsn;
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
    b.supportsProcedures = true;
    b.errorSource = "ODBC";
    return b;
}

} // namespace omx::db::test
