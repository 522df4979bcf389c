// The ODBC driver manager is loaded at the first ODBC call
// (db/odbc_library.cpp), so that a run that works on SQLite files alone
// never maps it and the libraries it brings.

#include "db_test_support.h"

#include "db/connection.h"
#include "db/dataset.h"
#include "db/odbc_library_p.h"
#include "db/odbc_sources.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using omx::db::detail::OdbcLibrary;
using omx::db::detail::odbcLibraryName;

bool loaded(OdbcLibrary which)
{
    void* handle = dlopen(odbcLibraryName(which), RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

// Taken before main, before any test (this process links the data layer):
// whatever later tests of this process do with ODBC, this is the start.
const bool managerAtStart = loaded(OdbcLibrary::DriverManager);
const bool installerAtStart = loaded(OdbcLibrary::Installer);

std::string readSource(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST(OdbcLibrary, NotLoadedAtStartLoadedAtTheFirstCall)
{
    EXPECT_FALSE(managerAtStart) << "the driver manager is loaded at start";
    EXPECT_FALSE(installerAtStart) << "the ODBC installer library is loaded at start";
    // An SQLite file goes through SQLite alone (when no test before this
    // one in the process called ODBC).
    const bool before = loaded(OdbcLibrary::DriverManager);
    omx::db::test::TempDir dir;
    const std::string chinook = omx::db::test::copyChinook(dir);
    {
        omx::db::Connection sqlite(chinook);
        omx::db::Dataset ds(sqlite);
        ds.openTable("Album");
        EXPECT_GT(ds.recordCount(), 0);
    }
    if (!before) {
        EXPECT_FALSE(loaded(OdbcLibrary::DriverManager))
            << "an SQLite connection loaded the driver manager";
    }
    // The first ODBC call loads it, and the call is answered.
    (void)omx::db::odbcDrivers();
    EXPECT_TRUE(loaded(OdbcLibrary::DriverManager));
}

// The doors to the driver manager are found in the sources: every ODBC
// function a source calls is one odbc_library.cpp defines (a call of
// another would reach no library, or one a build file links again), and
// no build file links the driver manager or its installer library.
TEST(OdbcLibrary, EveryCallGoesThroughTheLoader)
{
    namespace fs = std::filesystem;
    const fs::path source(OMBREXA_SOURCE_DIR);
    const std::string loader = readSource(source / "db/odbc_library.cpp");
    std::set<std::string> defined;
    const std::regex definition(R"((?:SQLRETURN|int)\s+(?:SQL_API|INSTAPI)\s+(SQL\w+)\s*\()");
    for (std::sregex_iterator m(loader.begin(), loader.end(), definition), end; m != end; ++m)
        defined.insert((*m)[1].str());
    ASSERT_FALSE(defined.empty());

    // A function's name has small letters (SQLFetch); a type's has none
    // (SQLLEN(n) is a cast).
    const std::regex call(R"(\b(SQL[A-Z][a-z]\w*)\s*\()");
    const std::regex linked(R"(ODBC::ODBC|\bodbcinst\b\s*\)|-lodbc|\bODBC_LIBRARIES\b)");
    std::vector<std::string> missing;
    for (const auto& e : fs::recursive_directory_iterator(source)) {
        const fs::path rel = fs::relative(e.path(), source);
        const std::string top = rel.begin()->string();
        if (top == "build" || top.rfind('.', 0) == 0 || !e.is_regular_file())
            continue;
        const auto ext = e.path().extension();
        if (ext == ".cpp" || ext == ".h" || ext == ".c") {
            // The loader itself; the fetch doors' self-test plants calls
            // in texts it searches.
            if (rel == "db/odbc_library.cpp" || rel == "tests/db/fetch_doors_test.cpp")
                continue;
            const std::string text = readSource(e.path());
            for (std::sregex_iterator m(text.begin(), text.end(), call), end; m != end; ++m)
                if (!defined.count((*m)[1].str()))
                    missing.push_back(rel.string() + ": " + (*m)[1].str());
        } else if (e.path().filename() == "CMakeLists.txt" || ext == ".cmake") {
            EXPECT_FALSE(std::regex_search(readSource(e.path()), linked))
                << rel.string() << " links the ODBC driver manager";
        }
    }
    EXPECT_EQ(missing, std::vector<std::string>());
}
