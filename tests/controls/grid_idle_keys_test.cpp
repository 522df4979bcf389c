// A grid over tables whose rowids have gaps reads the keys its dataset has
// still to read while the event loop is idle, and only for the dataset it
// shows.

#include "base/temp_files.h"
#include "controls/vel_db_grid.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "tests/gui/widgets_application.h"

#include <QApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace omx::controls
{
namespace
{

// Tables A and B of 100,000 rows each, every tenth rowid missing: more keys
// than one idle step reads.
class GridIdleKeys : public ::testing::Test
{
protected:
    static constexpr int kRows = 100000;
    static void SetUpTestSuite() { omx::test::ensureWidgetsApplication(); }

    void SetUp() override
    {
        const std::string path = (m_dir.path() / "gaps.sqlite").string();
        db::createDatabaseFile(path);
        m_conn = std::make_unique<db::Connection>(path);
        for (const char* table : { "A", "B" })
            m_conn->executeScript(std::string("CREATE TABLE ") + table
                + " (id INTEGER PRIMARY KEY, n INTEGER);"
                  "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < "
                + std::to_string(kRows * 10 / 9) + ") INSERT INTO " + table
                + " SELECT i, 3 * i FROM s WHERE i % 10 <> 0;");
        m_a = std::make_unique<db::Dataset>(*m_conn);
        m_a->openTable("A");
        m_b = std::make_unique<db::Dataset>(*m_conn);
        m_b->openTable("B");
        m_grid = std::make_unique<TVelDBGrid>(m_model);
        m_grid->resize(300, 200);
    }

    void TearDown() override
    {
        m_grid.reset();
        m_a.reset();
        m_b.reset();
        m_conn.reset();
    }

    // Runs the event loop until the grid stops reading keys (at most 10 s).
    void runIdle()
    {
        QElapsedTimer clock;
        clock.start();
        while (m_grid->readingKeys() && clock.elapsed() < 10000)
            QApplication::processEvents();
    }

    TempDir m_dir = TempDir::create("idlekeys");
    std::unique_ptr<db::Connection> m_conn;
    std::unique_ptr<db::Dataset> m_a;
    std::unique_ptr<db::Dataset> m_b;
    TVelGridModel m_model;
    std::unique_ptr<TVelDBGrid> m_grid;
};

TEST_F(GridIdleKeys, ReadsEveryPendingKeyWhenIdle)
{
    ASSERT_TRUE(m_a->readMoreKeys(0));
    m_grid->setDataset(m_a.get());
    EXPECT_TRUE(m_grid->readingKeys());
    runIdle();
    EXPECT_FALSE(m_grid->readingKeys());
    EXPECT_FALSE(m_a->readMoreKeys(0));
    EXPECT_TRUE(m_b->readMoreKeys(0)) << "a dataset the grid never showed";
    ASSERT_EQ(m_a->recordCount(), kRows);
    // The keyset is the table's: the n-th record is the n-th rowid without a multiple of 10.
    for (const int r : { 1, 9, 10, kRows / 2, kRows }) {
        const std::int64_t id = (r - 1) / 9 * 10 + (r - 1) % 9 + 1;
        EXPECT_EQ(m_a->recordValues(r).at(0).asInteger(), id) << r;
        EXPECT_EQ(m_a->recordValues(r).at(1).asInteger(), 3 * id) << r;
    }
    m_a->setRecNo(kRows / 2);
    m_grid->refresh();
    EXPECT_FALSE(m_grid->readingKeys()) << "nothing left to read";
}

// Closing the dataset or showing another stops the reading of its keys;
// reopening it (with a refresh, as its owner does) starts it again.
TEST_F(GridIdleKeys, StopsForADatasetClosedOrNoLongerShown)
{
    m_grid->setDataset(m_a.get());
    ASSERT_TRUE(m_grid->readingKeys());
    m_a->close();
    runIdle();
    EXPECT_FALSE(m_grid->readingKeys());

    m_a->openTable("A");
    m_grid->refresh();
    ASSERT_TRUE(m_grid->readingKeys());
    m_grid->setDataset(m_b.get());
    runIdle();
    EXPECT_FALSE(m_b->readMoreKeys(0));
    EXPECT_TRUE(m_a->readMoreKeys(0)) << "the keys of a dataset no longer shown stay unread";

    m_a->close();
    m_a->openTable("A");
    m_grid->setDataset(m_a.get());
    ASSERT_TRUE(m_grid->readingKeys());
    m_grid->setDataset(nullptr);
    EXPECT_FALSE(m_grid->readingKeys());
    QApplication::processEvents();
    EXPECT_TRUE(m_a->readMoreKeys(0));
}

} // namespace
} // namespace omx::controls
