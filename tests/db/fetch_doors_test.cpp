// Every read of rows in the ODBC back end (a fetch, or the move to a row of
// a block that a value is read again from) can wait for the server, so it
// runs under a ServerWait, which bounds the wait (odbc_watch_p.h). The
// search below finds each such call in db/odbc_*.cpp and the function it is
// in, and fails on one whose function holds no ServerWait before the call,
// unless the function is listed here with the wait it runs under. Each
// kind of door is planted once in a made-up source to show the search
// finds it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace omx::db
{
namespace
{

namespace fs = std::filesystem;

struct Door {
    std::string function; // the line that opens the function's name
    int line = 0;
    std::string call;
};

// The calls of `text` (C++ in this tree's format: a function's body opens
// with a brace alone on its line, at most one level in) that read rows,
// each with no ServerWait between its function's opening brace and itself.
std::vector<Door> unwaitedFetches(const std::string& text)
{
    static const std::regex call(R"(\b(SQLFetch|SQLFetchScroll|SQLExtendedFetch|SQLSetPos)\s*\()");
    static const std::regex bodyOpen(R"(^( {0,4})\{\s*$)");
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    std::vector<Door> doors;
    int bodyStart = -1;
    bool waited = false;
    for (int i = 0; i < int(lines.size()); ++i) {
        const std::string& l = lines[std::size_t(i)];
        if (std::regex_search(l, bodyOpen)) {
            bodyStart = i;
            waited = false;
            continue;
        }
        const std::string code = l.substr(0, l.find("//"));
        if (code.find("ServerWait ") != std::string::npos)
            waited = true;
        std::smatch m;
        if (std::regex_search(code, m, call) && !waited)
            doors.push_back({ bodyStart > 0 ? lines[std::size_t(bodyStart - 1)] : std::string(),
                i + 1, m[1].str() });
    }
    return doors;
}

std::string readText(const fs::path& p)
{
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(FetchDoors, FindsAFetchOrMoveOutsideAWait)
{
    const std::string source = R"(
bool Reader::next()
{
    const ServerWait wait(m_watch);
    return SQLFetch(h()) == SQL_SUCCESS;
}

bool Reader::nextUnbounded()
{
    return SQLFetch(h()) == SQL_SUCCESS;
}

Value Reader::again(SQLULEN row)
{
    check(SQLSetPos(h(), row, SQL_POSITION, SQL_LOCK_NO_CHANGE));
    const ServerWait late(m_watch);
    return read();
}

    void inner()
    {
        if (more) {
            const ServerWait wait(m_watch);
            SQLFetchScroll(h(), SQL_FETCH_NEXT, 0);
        }
        // SQLFetch( in a comment is no door
    }
)";
    const std::vector<Door> doors = unwaitedFetches(source);
    ASSERT_EQ(doors.size(), 2u);
    EXPECT_EQ(doors[0].call, "SQLFetch");
    EXPECT_EQ(doors[0].function, "bool Reader::nextUnbounded()");
    EXPECT_EQ(doors[1].call, "SQLSetPos");
    EXPECT_EQ(doors[1].function, "Value Reader::again(SQLULEN row)");
}

TEST(FetchDoors, EveryReadOfRowsInTheOdbcBackEndWaitsBounded)
{
    // Functions that read rows under the wait of the call that made them.
    const std::map<std::string, std::string> underCallersWait = {
        { "std::vector<std::vector<Value>> readAll(Statement& stmt, bool release)",
            "catalog rows, read inside the ServerWait of the catalog call (odbc_backend)" },
    };
    int found = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(OMBREXA_SOURCE_DIR) / "db")) {
        const std::string name = entry.path().filename().string();
        // The loader forwards every call to the driver manager: it reads
        // no rows of its own.
        if (name.rfind("odbc_", 0) != 0 || entry.path().extension() != ".cpp"
            || name == "odbc_library.cpp")
            continue;
        ++found;
        for (const Door& d : unwaitedFetches(readText(entry.path()))) {
            if (underCallersWait.count(d.function))
                continue;
            ADD_FAILURE() << name << ":" << d.line << ": " << d.call << " in \"" << d.function
                          << "\" runs under no ServerWait";
        }
    }
    EXPECT_GE(found, 5);
}

} // namespace
} // namespace omx::db
