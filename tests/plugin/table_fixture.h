#pragma once

// A fake host for tests that call the table object directly: the database
// test host (variables, errors) plus a record of every script line run
// through the host, with an optional action per line (a subroutine that
// itself moves tables, for instance).

#include "database_fake_host.h"

#include "base/format_settings.h"
#include "plugin/core/database/ado_form.h"
#include "plugin/core/database/ado_table_form.h"
#include "plugin/core/database/database_list.h"

#include <functional>
#include <map>

namespace omx::test
{

struct ScriptRecorder {
    std::vector<std::string> lines;
    std::map<std::string, std::function<void()>> actions;
};

inline ScriptRecorder& scripts()
{
    static ScriptRecorder r;
    return r;
}

inline void recordScript(const char* line)
{
    scripts().lines.emplace_back(line);
    auto it = scripts().actions.find(line);
    if (it != scripts().actions.end())
        it->second();
}

// A copy of a sample database in a private folder, opened as "Music".
class TableTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        scripts() = {};
        plugin::hostCallbacks().HostRunScript = recordScript;
        SetDefaultFormatSettings(FormatSettings::fixed());
    }

    void TearDown() override
    {
        DatabaseTest::TearDown();
        scripts() = {};
    }

    // Opens the Chinook sample (copied) as "Music".
    plugin::TADOForm& openChinook()
    {
        std::filesystem::copy_file(
            OMBREXA_DATA_DIR "/chinook/Chinook_Sqlite.sqlite", m_dir / "Chinook_Sqlite.sqlite");
        return openDb("Music", "Chinook_Sqlite.sqlite");
    }

    // Opens a new database made by `sql` as `id`.
    plugin::TADOForm& openNew(const std::string& id, const std::string& sql)
    {
        makeDatabase(id + ".sqlite", sql);
        return openDb(id, id + ".sqlite");
    }

    plugin::TADOForm& openDb(const std::string& id, const std::string& file)
    {
        plugin::OpenDatabase(id, file);
        plugin::TADOForm* db = plugin::FindDatabase(id);
        if (!db)
            throw std::runtime_error("cannot open " + file + ": " + error());
        return *db;
    }

    plugin::TADOTableForm& openTable(
        plugin::TADOForm& db, const std::string& table, const std::string& subroutine = {})
    {
        plugin::TADOTableForm* t = db.OpenTable(table, subroutine, false, true);
        if (!t)
            throw std::runtime_error("cannot open table " + table + ": " + error());
        return *t;
    }

    // "[omxError]", empty when no action reported anything.
    std::string lastError() const
    {
        const std::string e = error();
        return e == "<unset>" ? std::string() : e;
    }

    void setVar(const std::string& name, const std::string& value)
    {
        fakeHost().variables[variableKey(name)] = value;
    }
};

} // namespace omx::test
