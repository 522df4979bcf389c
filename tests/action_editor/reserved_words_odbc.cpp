// The reserved words beside the plug-in against the databases themselves:
// SQLite, and the PostgreSQL and MariaDB servers of scripts/with-postgres
// and scripts/with-mariadb (OMBREXA_PG_DSN, OMBREXA_MY_DSN). Everyday
// names every database takes as bare table and column names are free; every
// word the list holds is refused bare by at least one of them.

#include "db/connection.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace omx::editor
{
namespace
{

namespace fs = std::filesystem;

std::vector<std::string> ShippedWords()
{
    std::vector<std::string> words;
    std::ifstream in(fs::path(OMBREXA_BIN_DIR) / "ReservedWords.txt");
    std::string line;
    while (std::getline(in, line))
        if (!line.empty())
            words.push_back(line);
    return words;
}

// Whether the database takes `word` bare as a table name and as a column name.
bool TakesBareName(db::Connection& c, const std::string& word)
{
    const std::pair<std::string, std::string> tries[] = {
        { "CREATE TABLE " + word + " (x INTEGER)", "DROP TABLE " + word },
        { "CREATE TABLE omx_probe (" + word + " INTEGER)", "DROP TABLE omx_probe" },
    };
    for (const auto& [create, drop] : tries) {
        try {
            c.executeCommand(create);
        } catch (const std::exception&) {
            return false;
        }
        c.executeCommand(drop);
    }
    return true;
}

TEST(ReservedWords, AreTheNamesTheDatabasesRefuseBare)
{
    const std::vector<std::string> words = ShippedWords();
    ASSERT_GT(words.size(), 100u);
    const fs::path file
        = fs::temp_directory_path() / ("omx_reserved_" + std::to_string(::getpid()) + ".sqlite");
    db::createDatabaseFile(file.string());
    std::vector<std::pair<std::string, std::unique_ptr<db::Connection>>> databases;
    databases.emplace_back("SQLite", std::make_unique<db::Connection>(file.string()));
    bool servers = true;
    for (const char* variable : { "OMBREXA_PG_DSN", "OMBREXA_MY_DSN" }) {
        const char* dsn = std::getenv(variable);
        if (dsn && *dsn)
            databases.emplace_back(variable, std::make_unique<db::Connection>(dsn));
        else
            servers = false;
    }
    for (const char* name : { "Name", "Description", "Date", "Time", "Value", "Type", "Count",
             "Number", "Text", "Year", "Level", "Position", "Note" })
        for (auto& [database, connection] : databases)
            EXPECT_TRUE(TakesBareName(*connection, name)) << name << " on " << database;
    if (servers) {
        for (const std::string& word : words) {
            bool refused = false;
            for (auto& [database, connection] : databases)
                refused = refused || !TakesBareName(*connection, word);
            EXPECT_TRUE(refused) << word << " is a name every database takes";
        }
    }
    databases.clear();
    fs::remove(file);
    if (!servers)
        GTEST_SKIP() << "the listed words need both servers (scripts/with-postgres "
                        "scripts/with-mariadb)";
}

} // namespace
} // namespace omx::editor
