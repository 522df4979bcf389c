#pragma once

#include "db_test_support.h"

#include "db/connection.h"
#include "db/dataset.h"

#include <gtest/gtest.h>

#include <memory>

namespace omx::db::test
{

// The database tests shared by every back end; each test program
// instantiates the suite with the back ends it covers.
class BackendTest : public ::testing::TestWithParam<BackendSetup>
{
protected:
    void SetUp() override;
    Connection& conn() { return *m_conn; }
    const BackendSetup& backend() const { return GetParam(); }
    // Runs one statement.
    void exec(const std::string& sql) { conn().executeCommand(sql); }

    TempDir m_dir;
    TestDatabase m_db;
    std::unique_ptr<Connection> m_conn;
};

std::string backendName(const ::testing::TestParamInfo<BackendSetup>& info);

} // namespace omx::db::test
