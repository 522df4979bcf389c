// Every statement the plug-in builds over a table writes the table by the
// name the database stores for it, as opening a table finds it (the same
// name, else one that differs only in case): through
// TADOTableForm::QuotedTableName for an open table, TADOForm::QuoteTableName
// for a table the script names. The plug-in's sources are searched for every
// place a text is joined after FROM, TABLE, INTO, UPDATE, JOIN or ON of a
// statement; each must go through one of the two, or be listed here with
// what it writes. A name the script wrote put there as it stands fails on a
// server that tells case apart ("relation "T" does not exist").

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <utility>

namespace
{

namespace fs = std::filesystem;

struct Door {
    const char* file;
    const char* callee; // what follows the keyword
    int count;
    const char* writes; // why it is not the script's name of a table
};

const Door kDoors[] = {
    { "plugin/core/database/ado_form_sql.cpp", "QuoteName(", 1,
        "CREATE TABLE: the new table, named as the script writes it" },
    { "plugin/core/database/ado_form_sql_text.cpp", "dialect.quote(", 1,
        "the key indexes of the table CREATE TABLE has just made by that name" },
    { "plugin/core/database/table_csv_transfer.cpp", "m_table", 2,
        "the dataset's updateTable(), the name the database stores, quoted" },
    { "plugin/core/database/table_data.cpp", "conn.quoteIdentifier(", 1,
        "the dataset's updateTable() on a server; on SQLite, which matches "
        "names without case, the name the dataset was opened by" },
};

bool routed(const std::string& callee)
{
    return callee.find("QuotedTableName()") != std::string::npos || callee == "QuoteTableName(";
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// (file, callee) -> how many times a text is joined after a table keyword.
std::map<std::pair<std::string, std::string>, int> tableDoors(const fs::path& root)
{
    static const std::regex joined(
        R"re(\b(FROM|TABLE|INTO|UPDATE|JOIN|ON)\s*"\s*\+\s*([\w.:>\-]+(\(\)|\()?))re");
    std::map<std::pair<std::string, std::string>, int> found;
    for (const auto& entry : fs::recursive_directory_iterator(root / "plugin")) {
        const auto ext = entry.path().extension();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h"))
            continue;
        const std::string text = readFile(entry.path());
        const std::string file = fs::relative(entry.path(), root).generic_string();
        for (auto it = std::sregex_iterator(text.begin(), text.end(), joined);
             it != std::sregex_iterator(); ++it)
            ++found[{ file, (*it)[2].str() }];
    }
    return found;
}

TEST(TableNameDoors, EveryStatementWritesTheStoredName)
{
    const fs::path root = OMBREXA_SOURCE_DIR;
    auto found = tableDoors(root);
    ASSERT_FALSE(found.empty()) << "no statement found under " << root;
    for (const Door& d : kDoors) {
        auto it = found.find({ d.file, d.callee });
        EXPECT_TRUE(it != found.end() && it->second == d.count)
            << d.file << ": " << d.callee << " listed " << d.count << " times (" << d.writes
            << "), found " << (it == found.end() ? 0 : it->second);
        if (it != found.end())
            found.erase(it);
    }
    for (const auto& [where, count] : found)
        EXPECT_TRUE(routed(where.second))
            << where.first << ": " << count << " statement(s) write " << where.second
            << " as the table; use QuotedTableName() of the open table or "
               "QuoteTableName() of the name the script gave";
}

} // namespace
