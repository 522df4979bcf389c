// Every place in the code that begins, commits or rolls back a transaction
// goes through db::Transaction, which joins a transaction the script began
// (a savepoint) instead of ending it. The search below finds the doors in
// the source tree: a call of the connection's own transaction, SQL text
// that begins or ends one, the engines' own switches. A door outside the
// files that make up the contract fails the test, and each kind of door is
// planted once to show the search finds it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace omx::db
{
namespace
{

namespace fs = std::filesystem;

// The text of a source file without its comments (strings kept, raw
// strings included), so that a comment naming a door is none.
std::string withoutComments(const std::string& s)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        if (s.compare(i, 2, "//") == 0) {
            while (i < s.size() && s[i] != '\n')
                ++i;
        } else if (s.compare(i, 2, "/*") == 0) {
            const std::size_t end = s.find("*/", i + 2);
            i = end == std::string::npos ? s.size() : end + 2;
        } else if (s.compare(i, 2, "R\"") == 0) {
            const std::size_t open = s.find('(', i + 2);
            const std::string close = ")" + s.substr(i + 2, open - i - 2) + "\"";
            const std::size_t end = s.find(close, open);
            const std::size_t stop = end == std::string::npos ? s.size() : end + close.size();
            out.append(s, i, stop - i);
            i = stop;
        } else if (s[i] == '"' || s[i] == '\'') {
            const char quote = s[i];
            std::size_t j = i + 1;
            while (j < s.size() && s[j] != quote && s[j] != '\n')
                j += s[j] == '\\' ? 2 : 1;
            j = std::min(j + 1, s.size());
            out.append(s, i, j - i);
            i = j;
        } else {
            out += s[i++];
        }
    }
    return out;
}

struct Door {
    const char* what;
    std::regex pattern;
};

const std::vector<Door>& doors()
{
    static const std::vector<Door> list = {
        { "the connection's own transaction",
            std::regex(
                R"((\.|->)\s*beginTransaction\s*\(|\b(\w*[cC]onn\w*|connection\(\)|m_c|c|db))"
                R"(\s*(\.|->)\s*(commit|rollback)\s*\()") },
        { "SQL that begins or ends a transaction",
            std::regex(R"("\s*(BEGIN|COMMIT|ROLLBACK|SAVEPOINT|RELEASE|START\s+TRANSACTION|)"
                       R"(END\s+TRANSACTION|SET\s+(AUTOCOMMIT|autocommit))\b|)"
                       R"("(begin|commit|rollback);?")",
                std::regex::ECMAScript) },
        { "an engine's own transaction switch",
            std::regex(R"(\bSQLEndTran\b|\bSQL_ATTR_AUTOCOMMIT\b|\bsqlite3_get_autocommit\b|)"
                       R"(\bPQtransactionStatus\b)") },
    };
    return list;
}

// The doors `text` holds, by kind.
std::set<std::string> doorsIn(const std::string& text)
{
    std::set<std::string> found;
    const std::string code = withoutComments(text);
    for (const Door& d : doors())
        if (std::regex_search(code, d.pattern))
            found.insert(d.what);
    return found;
}

std::string readText(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(TransactionDoors, EveryDoorInTheCodeGoesThroughTheContract)
{
    // The files that make the contract, and why each may open a door.
    const std::map<std::string, std::string> contract = {
        { "db/transaction.cpp", "the contract: a savepoint inside, a transaction outside" },
        { "db/connection.cpp", "the connection's own transaction, handed to its back end" },
        { "db/sqlite_backend.cpp", "SQLite's own transaction, and the engine asked" },
        { "db/odbc_backend.cpp", "ODBC's own transaction, and the statements followed" },
        { "db/odbc_library.cpp",
            "the driver manager's functions forwarded to the library as it loads, called "
            "by the back end alone" },
        { "db/postgres_copy.cpp",
            "the bulk copy's own session, never the script's: not opened inside a "
            "transaction" },
    };
    std::set<std::string> withDoors;
    const fs::path source(OMBREXA_SOURCE_DIR);
    for (const char* dir : { "base", "db", "plugin", "report", "gui", "controls", "host",
             "designer", "action_editor", "imaging", "runtime_patches" })
        for (const auto& e : fs::recursive_directory_iterator(source / dir)) {
            const auto ext = e.path().extension();
            if (ext != ".cpp" && ext != ".h")
                continue;
            const std::string file = fs::relative(e.path(), source).string();
            const auto found = doorsIn(readText(e.path()));
            if (found.empty())
                continue;
            withDoors.insert(file);
            if (!contract.count(file))
                for (const auto& what : found)
                    ADD_FAILURE() << file << " opens a door (" << what
                                  << ") outside db::Transaction";
        }
    for (const auto& [file, why] : contract)
        EXPECT_TRUE(withDoors.count(file)) << file << " is listed (" << why << ") but has no door";
}

// Each kind of door, planted in code, is found; the same words in a comment
// or in a text that sends nothing are not.
TEST(TransactionDoors, APlantedDoorIsFound)
{
    const std::vector<std::pair<std::string, bool>> planted = {
        { "void f(db::Connection& conn) { conn.beginTransaction(); }", true },
        { "ds.connection().commit();", true },
        { "m_conn.rollback();", true },
        { "conn->commit();", true },
        { "conn.executeCommand(\"BEGIN\");", true },
        { "c.execute(\"COMMIT\", {});", true },
        { "c.executeScript(\"rollback\");", true },
        { "m_conn.executeCommand(std::string(\"SAVEPOINT \") + name);", true },
        { "run(\"START TRANSACTION\");", true },
        { "run(\"SET autocommit=0\");", true },
        { "SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT);", true },
        { "if (sqlite3_get_autocommit(db)) {}", true },
        { "// conn.beginTransaction() and \"BEGIN\" in a comment", false },
        { "/* SQLEndTran */ int x = 0;", false },
        { "file.commit(); pdf->commit();", false },
        { "Echo(\"begins\");", false },
        { "calls.push_back(\"begin \" + title);", false },
        { "virtual void beginTransaction() = 0;", false },
    };
    for (const auto& [code, door] : planted)
        EXPECT_EQ(!doorsIn(code).empty(), door) << code;
}

} // namespace
} // namespace omx::db
