#include "db_test_support.h"

#include "db/connection.h"
#include "db/database_error.h"
#include "db/dataset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

namespace omx::db::test
{
namespace
{

// A table bigger than a few pages of the row cache: n = 3 * id.
class Keyset : public ::testing::Test
{
protected:
    static constexpr int kRows = 3000;
    void SetUp() override
    {
        m_path = m_dir.file("big.db");
        createDatabaseFile(m_path);
        m_conn = std::make_unique<Connection>(m_path);
        makeTable();
    }
    void makeTable()
    {
        m_conn->executeCommand("CREATE TABLE big (id INTEGER PRIMARY KEY, n INTEGER, label TEXT)");
        m_conn->beginTransaction();
        for (int i = 1; i <= kRows; ++i)
            m_conn->executeCommand("INSERT INTO big (n, label) VALUES (?, ?)",
                { Value::integer(3 * i), Value::text("row " + std::to_string(i)) });
        m_conn->commit();
    }
    TempDir m_dir;
    std::string m_path;
    std::unique_ptr<Connection> m_conn;
};

TEST_F(Keyset, WalksAndJumpsAcrossPagesBothWays)
{
    Dataset ds(*m_conn);
    ds.openTable("big");
    ASSERT_EQ(ds.recordCount(), kRows);
    Field& n = ds.fieldByName("n");
    int expected = 1;
    for (ds.first(); !ds.eof(); ds.next())
        ASSERT_EQ(n.asInteger(), 3 * expected++);
    EXPECT_EQ(expected, kRows + 1);
    for (ds.last(); !ds.bof(); ds.prior())
        ASSERT_EQ(n.asInteger(), 3 * --expected);
    EXPECT_EQ(expected, 1);
    std::mt19937 random(7);
    for (int i = 0; i < 200; ++i) {
        const int r = 1 + int(random() % kRows);
        ds.setRecNo(r);
        ASSERT_EQ(n.asInteger(), 3 * r);
        ASSERT_EQ(ds.recordValues(kRows + 1 - r).at(1).asInteger(), 3 * (kRows + 1 - r));
    }
}

TEST_F(Keyset, SortedKeysetsReadByKeyAndStayConsistentAfterChanges)
{
    Dataset ds(*m_conn);
    ds.openTable("big");
    ds.sort("n DESC");
    Field& n = ds.fieldByName("n");
    int expected = kRows;
    for (ds.first(); !ds.eof(); ds.next())
        ASSERT_EQ(n.asInteger(), 3 * expected--);

    ds.setRecNo(600);
    ds.insert();
    n.setValue(Value::integer(-1));
    ds.post();
    EXPECT_EQ(ds.recNo(), 600);
    EXPECT_EQ(ds.recordValues(599).at(1).asInteger(), 3 * (kRows - 598));
    EXPECT_EQ(ds.recordValues(600).at(1).asInteger(), -1);
    EXPECT_EQ(ds.recordValues(601).at(1).asInteger(), 3 * (kRows - 599));
    ds.setRecNo(10);
    ds.deleteRecord();
    EXPECT_EQ(ds.recordCount(), kRows);
    EXPECT_EQ(ds.recordValues(10).at(1).asInteger(), 3 * (kRows - 10));
    EXPECT_EQ(m_conn->scalar("SELECT count(*) FROM big").asInteger(), kRows);
}

TEST_F(Keyset, PlainQueriesAndTheirFallbacksGiveTheSameRows)
{
    struct Case {
        const char* sql;
        int count;
        std::int64_t first; // value of the first column in the first row
        bool editable;
    };
    const Case cases[] = {
        { "SELECT n, label FROM big WHERE n % 2 = 0 ORDER BY n DESC", kRows / 2, 3 * kRows, true },
        { "SELECT * FROM big ORDER BY n LIMIT 10 OFFSET 5", 10, 6, true },
        { "SELECT n AS z FROM big ORDER BY z DESC", kRows, 3 * kRows, true },
        { "SELECT n, n * 2 AS twice FROM big", kRows, 3, true },
        { "SELECT DISTINCT n % 3 FROM big", 1, 0, false },
        { "SELECT n % 2 AS odd, count(*) FROM big GROUP BY n % 2", 2, 0, false },
        { "SELECT a.n FROM big a JOIN big b ON b.id = a.id + 1 ORDER BY a.n", kRows - 1, 3, true },
        { "SELECT n FROM big WHERE id IN (SELECT id FROM big WHERE n < 10)", 3, 3, true },
    };
    for (const Case& c : cases) {
        Dataset ds(*m_conn);
        ASSERT_TRUE(ds.openQuery(c.sql)) << c.sql;
        EXPECT_EQ(ds.recordCount(), c.count) << c.sql;
        EXPECT_EQ(ds.field(0).asInteger(), c.first) << c.sql;
        EXPECT_EQ(ds.canModify(), c.editable) << c.sql;
        int rows = 0;
        for (ds.first(); !ds.eof(); ds.next())
            ++rows;
        EXPECT_EQ(rows, c.count) << c.sql;
    }
    Dataset ds(*m_conn);
    ASSERT_TRUE(
        ds.openQuery("SELECT label, n FROM big WHERE n > ? ORDER BY n", { Value::integer(8997) }));
    EXPECT_EQ(ds.recordCount(), 1);
    ds.edit();
    ds.fieldByName("label").setValue(Value::text("last"));
    ds.post();
    EXPECT_EQ(m_conn->scalar("SELECT label FROM big WHERE n = 9000").asText(), "last");
}

TEST_F(Keyset, RowsDeletedElsewhereShowAsEmptyUntilRequery)
{
    Dataset ds(*m_conn);
    ds.openTable("big");
    Connection other(m_path);
    other.executeCommand("DELETE FROM big WHERE id = 2");
    ds.next();
    EXPECT_TRUE(ds.fieldByName("n").isNull());
    EXPECT_EQ(ds.recordCount(), kRows);
    ds.edit();
    ds.fieldByName("n").setValue(Value::integer(1));
    EXPECT_THROW(ds.post(), DatabaseError); // the row is gone: nothing is written
    ds.cancel();
    ds.requery();
    EXPECT_EQ(ds.recordCount(), kRows - 1);
    ds.next();
    EXPECT_EQ(ds.fieldByName("n").asInteger(), 9);
}

// Appends, inserts and deletes against a plain model of the record order:
// after every post the new record is current at its number, and every
// bookmark taken along the way still leads to its own record (or is no
// longer valid once that record is deleted).
TEST_F(Keyset, ManyPostsKeepRecordNumbersAndBookmarks)
{
    struct Case {
        const char* name;
        std::function<void(Dataset&)> open;
    };
    const Case cases[] = {
        { "keyset", [](Dataset& ds) { ds.openTable("big"); } },
        { "sorted keyset",
            [](Dataset& ds) {
                ds.openTable("big");
                ds.sort("n DESC");
            } },
        { "in memory",
            [](Dataset& ds) {
                ASSERT_TRUE(ds.openQuery(
                    "SELECT a.id, a.n, a.label FROM big a JOIN big b ON b.id = a.id"));
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_conn->executeCommand("DROP TABLE big"); // a fresh table for each case
        makeTable();
        Dataset ds(*m_conn);
        c.open(ds);
        ASSERT_EQ(ds.recordCount(), kRows);
        Field& n = ds.fieldByName("n");
        std::vector<std::int64_t> model; // n of each record in order
        for (int r = 1; r <= kRows; ++r)
            model.push_back(ds.recordValues(r).at(1).asInteger());
        std::vector<std::pair<Bookmark, std::int64_t>> marks;
        for (int r : { 1, 700, kRows }) {
            ds.setRecNo(r);
            marks.emplace_back(ds.bookmark(), n.asInteger());
        }

        std::mt19937 random(11);
        std::int64_t next = -1;
        for (int step = 0; step < 900; ++step) {
            const int kind = int(random() % 10);
            const int count = ds.recordCount();
            if (kind < 6 || kind == 9) { // append, or insert before a record
                const int at = kind == 9 ? 1 + int(random() % std::uint32_t(count)) : count + 1;
                if (kind == 9) {
                    ds.setRecNo(at);
                    ds.insert();
                } else {
                    ds.append();
                }
                n.setValue(Value::integer(next));
                ds.post();
                ASSERT_EQ(ds.recNo(), at) << "step " << step;
                ASSERT_EQ(n.asInteger(), next);
                model.insert(model.begin() + (at - 1), next);
                marks.emplace_back(ds.bookmark(), next--);
            } else if (kind < 8) { // go to a bookmark
                const auto& [mark, value] = marks[random() % marks.size()];
                const auto it = std::find(model.begin(), model.end(), value);
                if (it == model.end()) {
                    ASSERT_FALSE(ds.bookmarkValid(mark)) << value;
                    continue;
                }
                ds.gotoBookmark(mark);
                ASSERT_EQ(n.asInteger(), value) << "step " << step;
                ASSERT_EQ(ds.recNo(), 1 + int(it - model.begin())) << "step " << step;
            } else { // delete
                const int at = 1 + int(random() % std::uint32_t(count));
                ds.setRecNo(at);
                const Bookmark gone = ds.bookmark();
                ds.deleteRecord();
                model.erase(model.begin() + (at - 1));
                ASSERT_FALSE(ds.bookmarkValid(gone));
                ASSERT_EQ(ds.recNo(), std::min(at, int(model.size())));
            }
        }
        ASSERT_EQ(ds.recordCount(), int(model.size()));
        EXPECT_EQ(m_conn->scalar("SELECT count(*) FROM big").asInteger(), int(model.size()));
        int r = 0;
        for (ds.first(); !ds.eof(); ds.next())
            ASSERT_EQ(n.asInteger(), model[std::size_t(r++)]) << "record " << r;
        for (const auto& [mark, value] : marks) {
            const auto it = std::find(model.begin(), model.end(), value);
            ASSERT_EQ(ds.bookmarkValid(mark), it != model.end()) << value;
            if (it != model.end()) {
                ds.gotoBookmark(mark);
                ASSERT_EQ(ds.recNo(), 1 + int(it - model.begin()));
            }
        }
    }
}

TEST(KeysetTuples, CompositeKeysWithoutRowid)
{
    TempDir dir;
    const std::string path = dir.file("t.db");
    createDatabaseFile(path);
    Connection c(path);
    c.executeCommand(
        "CREATE TABLE pair (a TEXT, b INTEGER, v TEXT, PRIMARY KEY (a, b)) WITHOUT ROWID");
    c.beginTransaction();
    for (int i = 0; i < 700; ++i)
        c.executeCommand("INSERT INTO pair VALUES (?, ?, ?)",
            { Value::text(i % 2 ? "odd" : "even"), Value::integer(i),
                Value::text("v" + std::to_string(i)) });
    c.commit();
    Dataset ds(c);
    ds.openTable("pair");
    EXPECT_EQ(ds.recordCount(), 700);
    EXPECT_EQ(ds.fieldByName("a").asString(), "even");
    ds.last();
    EXPECT_EQ(ds.fieldByName("v").asString(), "v699");
    ds.sort("b DESC");
    ds.first();
    EXPECT_EQ(ds.fieldByName("b").asInteger(), 699);
    ds.setRecNo(500);
    EXPECT_EQ(ds.fieldByName("b").asInteger(), 200);
    ds.edit();
    ds.fieldByName("b").setValue(Value::integer(5000)); // a key column changes
    ds.post();
    EXPECT_EQ(ds.fieldByName("b").asInteger(), 5000);
    ds.edit();
    ds.fieldByName("v").setValue(Value::text("moved"));
    ds.post();
    EXPECT_EQ(c.scalar("SELECT v FROM pair WHERE b = 5000").asText(), "moved");
}

} // namespace
} // namespace omx::db::test
