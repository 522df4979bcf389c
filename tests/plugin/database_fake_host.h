#pragma once

// A minimal host for tests that call the database object directly: it keeps
// variables (names without brackets, without regard to case), answers the
// version query and records the errors the plug-in shows.

#include "base/text.h"
#include "db/connection.h"
#include "plugin/core/database/database_list.h"
#include "plugin/core/host_helpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace omx::test
{

// Reset by assignment in SetUp. version is the text answered to the host-version query; a test may
// lower it to make the plug-in refuse the host.
struct FakeHostState {
    std::map<std::string, std::string> variables;
    std::vector<std::string> shownErrors;
    std::string version = "552";
};

inline FakeHostState& fakeHost()
{
    static FakeHostState state;
    return state;
}

inline std::string variableKey(std::string name)
{
    // Only a matching pair of brackets is stripped: "[PubDir]" and "pubdir" both become "PUBDIR",
    // while "[x" keeps its bracket.
    if (name.size() >= 2 && name.front() == '[' && name.back() == ']')
        name = name.substr(1, name.size() - 2);
    return upperCase(name);
}

inline char* newBlock(const std::string& text)
{
    char* block = static_cast<char*>(std::malloc(text.size() + 1));
    std::memcpy(block, text.c_str(), text.size() + 1);
    return block;
}

inline void fakeGetVariable(const char* name, char** slot)
{
    const auto& vars = fakeHost().variables;
    auto it = vars.find(variableKey(name));
    *slot = it == vars.end() ? nullptr : newBlock(it->second);
}

inline void fakeSetVariable(const char* name, const char* value)
{
    fakeHost().variables[variableKey(name)] = value ? value : "";
}

inline bool fakeQuery(int code, char** slot)
{
    // The input is copied before its buffer is freed. The slot is always cleared first, so an
    // unknown code returns false with a null slot.
    const std::string input = *slot ? *slot : "";
    std::free(*slot);
    *slot = nullptr;
    if (code == plugin::hqHostVersion) {
        *slot = newBlock(fakeHost().version);
        return true;
    }
    if (code == plugin::hqShowError) {
        fakeHost().shownErrors.push_back(input);
        return true;
    }
    if (code == plugin::hqSubroutineNames) {
        *slot = newBlock("");
        return true;
    }
    return false;
}

// Installs the fake host and a private folder as "[PubDir]"; closes every
// database and drops the host afterwards.
class DatabaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        plugin::ResetHostHelpers();
        fakeHost() = {};
        auto& cb = plugin::hostCallbacks();
        cb.HostGetVariable = fakeGetVariable;
        cb.HostSetVariable = fakeSetVariable;
        cb.HostQuery = fakeQuery;
        // The process id and the test name keep concurrent runs and separate tests out of each
        // other's folder.
        m_dir = std::filesystem::temp_directory_path()
            / ("omx_dbtest_" + std::to_string(::getpid()) + "_"
                + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        fakeHost().variables["PUBDIR"] = m_dir.string() + "/";
    }

    void TearDown() override
    {
        // Databases are closed while the fake callbacks are still installed, because closing
        // writes their $Status variables.
        plugin::CloseAllDatabases();
        plugin::ResetHostHelpers();
        std::filesystem::remove_all(m_dir);
    }

    std::string var(const std::string& name) const
    {
        const auto& vars = fakeHost().variables;
        auto it = vars.find(variableKey(name));
        // "<unset>" tells a missing variable apart from one set to empty text.
        return it == vars.end() ? std::string("<unset>") : it->second;
    }
    std::string error() const { return var("omxError"); }
    void clearError() { fakeHost().variables.erase("OMXERROR"); }

    // A new SQLite file in the publication folder, made by `sql`.
    std::string makeDatabase(const std::string& name, const std::string& sql)
    {
        const std::string path = (m_dir / name).string();
        db::createDatabaseFile(path);
        db::Connection c(path);
        if (!sql.empty())
            c.executeScript(sql);
        return path;
    }

    std::filesystem::path m_dir;
};

} // namespace omx::test
