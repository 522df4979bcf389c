#pragma once

#include "db/connection.h"
#include "tests/db/db_test_support.h"

#include <gtest/gtest.h>

#include <memory>

namespace omx::report
{
class TfrDesignConnection;
} // namespace omx::report

namespace omx::designer::test
{

// The field chooser's tests over one database back end: two tables made
// fresh for each test, the designer's connection open on them.
class FieldChooserSuite : public ::testing::TestWithParam<db::test::BackendSetup>
{
protected:
    void SetUp() override;
    void TearDown() override;

    db::test::TempDir m_dir;
    db::test::TestDatabase m_database;
    db::Connection m_raw;
    std::unique_ptr<report::TfrDesignConnection> m_connection;
};

} // namespace omx::designer::test
