// A test run once for every back end (SQLite, and PostgreSQL and MariaDB
// when their servers are there), each with a database of its own, driving
// tqhost scripts against it.
#pragma once

#include "tests/db/db_test_support.h"
#include "tests/host/host_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace omx::test
{

class EngineScriptTest : public ::testing::TestWithParam<db::test::BackendSetup>
{
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string skip = GetParam().create(m_db, m_dir, info->name());
        if (!skip.empty())
            GTEST_SKIP() << skip;
    }

    bool mariaDb() const { return GetParam().name == "MariaDbOdbc"; }
    bool postgres() const { return GetParam().name == "PostgresOdbc"; }

    // Runs the script with [Conn] naming the test's database and [Dir] its
    // folder; the run must end normally.
    ScriptResult runResult(const std::string& script)
    {
        ScriptRunOptions options;
        options.scriptPath = m_dir.file("script.tqs");
        options.variables = { { "Conn", m_db.connectionText }, { "Dir", m_dir.path() } };
        auto r = runScript(script, options);
        EXPECT_EQ(r.status, 0) << r.err;
        return r;
    }

    // The same, answering what the script printed.
    std::string run(const std::string& script) { return runResult(script).out; }

    db::test::TempDir m_dir;
    db::test::TestDatabase m_db;
};

} // namespace omx::test

// Instantiates `suite` for the engines of the target it is built into: a
// file of these tests is built twice, with OMX_ENGINES_SQLITE into a target
// that runs without servers (label unit) and with OMX_ENGINES_SERVERS into
// the odbc target, so that SQLite's cases run on every machine.
#if defined(OMX_ENGINES_SQLITE)
#define OMX_INSTANTIATE_FOR_ENGINES(suite)                                                         \
    INSTANTIATE_TEST_SUITE_P(Engines, suite,                                                       \
        ::testing::Values(::omx::db::test::sqliteNativeBackend()),                                 \
        [](const ::testing::TestParamInfo<::omx::db::test::BackendSetup>& info) {                  \
            return info.param.name;                                                                \
        })
#elif defined(OMX_ENGINES_SERVERS)
#define OMX_INSTANTIATE_FOR_ENGINES(suite)                                                         \
    INSTANTIATE_TEST_SUITE_P(Engines, suite,                                                       \
        ::testing::Values(                                                                         \
            ::omx::db::test::postgresOdbcBackend(), ::omx::db::test::mariadbOdbcBackend()),        \
        [](const ::testing::TestParamInfo<::omx::db::test::BackendSetup>& info) {                  \
            return info.param.name;                                                                \
        })
#endif
