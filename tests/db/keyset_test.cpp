#include "db_test_support.h"

#include "db/connection.h"
#include "db/database_error.h"
#include "db/dataset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <numeric>
#include <optional>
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
    // Leaves one rowid out (the last record's id becomes kRows + 1), so that
    // the rowids no longer run from the first to the last without a gap.
    void makeGap()
    {
        m_conn->executeCommand("UPDATE big SET id = id + 1 WHERE id = " + std::to_string(kRows));
    }
    // The table made again, with or without a gap in its rowids.
    void remakeTable(bool gap)
    {
        m_conn->executeCommand("DROP TABLE big");
        makeTable();
        if (gap)
            makeGap();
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

// What a grid reads row by row: any record, in place, while the current
// record, the pending edit and the event stream stay as they were.
TEST_F(Keyset, RecordAtReadsAnyRecordWithoutMovingTheCurrentOne)
{
    Dataset ds(*m_conn);
    ds.openTable("big");
    ds.sort("n DESC");
    ds.setRecNo(100);
    int events = 0;
    ds.events().beforeScroll = [&](Dataset&) { ++events; };
    ds.events().afterScroll = [&](Dataset&) { ++events; };
    ds.events().onDataChange = [&](Dataset&, Field*) { ++events; };
    ds.edit();
    ds.fieldByName("n").setValue(Value::integer(-5));
    events = 0;
    for (const int r : { 1, kRows, 1500, 99, 100, 101, 2 * 256 + 1 }) {
        const RecordView row = ds.recordAt(r);
        ASSERT_EQ(row.size, std::size_t(3));
        EXPECT_EQ(row[1].asInteger(), 3 * (kRows + 1 - r)) << r;
        EXPECT_EQ(row[2].asText(), "row " + std::to_string(kRows + 1 - r)) << r;
    }
    EXPECT_EQ(events, 0);
    EXPECT_EQ(ds.recNo(), 100);
    EXPECT_EQ(ds.state(), DatasetState::Edit);
    EXPECT_EQ(ds.fieldByName("n").asInteger(), -5);
    ds.cancel();
    EXPECT_EQ(ds.fieldByName("n").asInteger(), 3 * (kRows + 1 - 100));
    EXPECT_THROW(ds.recordAt(0), std::out_of_range);
    EXPECT_THROW(ds.recordAt(kRows + 1), std::out_of_range);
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
        // An expression or a second table makes a result read-only.
        { "SELECT n, n * 2 AS twice FROM big", kRows, 3, false },
        { "SELECT DISTINCT n % 3 FROM big", 1, 0, false },
        { "SELECT n % 2 AS odd, count(*) FROM big GROUP BY n % 2", 2, 0, false },
        { "SELECT a.n FROM big a JOIN big b ON b.id = a.id + 1 ORDER BY a.n", kRows - 1, 3, false },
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
    // The first record read its page; the jump read the keys on the way to
    // record 1000. The row deleted lies on a page not read yet.
    ASSERT_EQ(ds.fieldByName("n").asInteger(), 3);
    ds.setRecNo(1000);
    ASSERT_EQ(ds.fieldByName("n").asInteger(), 3000);
    Connection other(m_path);
    other.executeCommand("DELETE FROM big WHERE id = 300");
    ds.setRecNo(300);
    EXPECT_TRUE(ds.fieldByName("n").isNull());
    EXPECT_EQ(ds.recordCount(), kRows);
    ds.edit();
    ds.fieldByName("n").setValue(Value::integer(1));
    EXPECT_THROW(ds.post(), DatabaseError); // the row is gone: nothing is written
    ds.cancel();
    ds.requery();
    EXPECT_EQ(ds.recordCount(), kRows - 1);
    ds.setRecNo(300);
    EXPECT_EQ(ds.fieldByName("n").asInteger(), 3 * 301);
}

// The condition a computation over the records runs under selects the rows
// of the records and none other: rows added elsewhere stay out, a record
// appended here is in. Where a few words cannot say it (keys with many
// gaps, a record deleted here, a query's rows), there is none and the
// records are walked.
TEST_F(Keyset, RecordsConditionSelectsTheRowsOfTheRecords)
{
    const auto rowsSelected = [&](const Dataset& ds) -> std::optional<std::int64_t> {
        std::vector<Value> params;
        const auto condition = ds.recordsCondition(params);
        if (!condition)
            return std::nullopt;
        return m_conn->scalar("SELECT COUNT(*) FROM big WHERE " + *condition, params).asInteger();
    };
    Dataset ds(*m_conn);
    ds.openTable("big"); // its count still pending
    Connection other(m_path);
    other.executeCommand("INSERT INTO big (n, label) VALUES (1, 'elsewhere')");
    EXPECT_EQ(rowsSelected(ds), kRows);
    EXPECT_EQ(ds.recordCount(), kRows);
    ds.requery(); // the row added elsewhere is a record now
    ds.append();
    ds.fieldByName("n").setValue(Value::integer(2));
    ds.post();
    EXPECT_EQ(rowsSelected(ds), kRows + 2);
    ds.edit();
    EXPECT_EQ(rowsSelected(ds), std::nullopt) << "a pending edit";
    ds.cancel();
    ds.deleteRecord();
    EXPECT_EQ(rowsSelected(ds), std::nullopt) << "a record deleted here";

    // Keys with a gap: the rowids counted while they are still to be read,
    // then the runs between the gaps, which a row added in a gap is not in.
    remakeTable(true);
    ds.openTable("big");
    other.executeCommand("INSERT INTO big (id, n) VALUES (" + std::to_string(kRows + 5) + ", 1)");
    EXPECT_EQ(rowsSelected(ds), kRows);
    while (ds.readMoreKeys(1000)) { }
    other.executeCommand("INSERT INTO big (id, n) VALUES (" + std::to_string(kRows) + ", 1)");
    EXPECT_EQ(rowsSelected(ds), kRows);
    m_conn->executeCommand("DELETE FROM big WHERE id % 2 = 0");
    ds.openTable("big");
    while (ds.readMoreKeys(1000)) { }
    EXPECT_EQ(rowsSelected(ds), std::nullopt) << "keys with many gaps";
    ds.openQuery("SELECT * FROM big WHERE id < 10");
    EXPECT_EQ(rowsSelected(ds), std::nullopt) << "the rows of a query";
}

// The span of keys says the rows the condition says, and counts nothing:
// taken while the count is pending, the count that follows still sees the
// rows as they are then (a row deleted elsewhere afterwards is no record).
// Rows added elsewhere above the span, or below the first record read,
// lie outside it. Where the records are several runs there is no span.
TEST_F(Keyset, RecordsSpanSaysTheRowsOfTheRecordsWithoutCounting)
{
    const auto rowsIn = [&](const RecordsSpan& span) {
        std::vector<Value> params { Value::integer(span.highest) };
        std::string where = span.key + " <= ?";
        if (span.lowest) {
            where += " AND " + span.key + " >= ?";
            params.push_back(Value::integer(*span.lowest));
        }
        return m_conn->scalar("SELECT COUNT(*) FROM big WHERE " + where, params).asInteger();
    };
    const auto rowsSelected = [&](const Dataset& ds) {
        std::vector<Value> params;
        const auto condition = ds.recordsCondition(params);
        return condition
            ? m_conn->scalar("SELECT COUNT(*) FROM big WHERE " + *condition, params).asInteger()
            : -1;
    };
    Connection other(m_path);
    for (const bool firstRead : { false, true }) {
        SCOPED_TRACE(firstRead ? "first record read" : "nothing read");
        remakeTable(false);
        Dataset ds(*m_conn);
        ds.openTable("big"); // its count still pending
        if (firstRead) {
            ASSERT_EQ(ds.recordAt(1)[1].asInteger(), 3);
        }
        other.executeCommand("INSERT INTO big (n) VALUES (1)");
        other.executeCommand("INSERT INTO big (id, n) VALUES (-5, 1)");
        const auto span = ds.recordsSpan();
        ASSERT_TRUE(span);
        other.executeCommand("DELETE FROM big WHERE id = 7");
        const std::int64_t rows = rowsIn(*span);
        EXPECT_EQ(ds.recordCount(), rows) << "the count is taken after the span";
        EXPECT_EQ(rows, firstRead ? kRows - 1 : kRows) << "the row below the first one read";
        EXPECT_EQ(rowsSelected(ds), rows);
        const auto counted = ds.recordsSpan();
        ASSERT_TRUE(counted);
        EXPECT_EQ(rowsIn(*counted), rows);
    }
    remakeTable(false);
    m_conn->executeCommand("DELETE FROM big WHERE id IN (100, 200)");
    Dataset ds(*m_conn);
    ds.openTable("big");
    while (ds.readMoreKeys(1000)) { }
    EXPECT_FALSE(ds.recordsSpan()) << "several runs";
    EXPECT_EQ(rowsSelected(ds), kRows - 2);
    ds.openQuery("SELECT * FROM big WHERE id < 10");
    EXPECT_FALSE(ds.recordsSpan()) << "the rows of a query";
}

// A table is counted when something first needs the count (here at once).
// When its rowids run without a gap, the key of every record is known from
// the count: rows deleted elsewhere read as deleted records where they stand. Otherwise the keys
// are read as the records are reached, and rows deleted elsewhere before their key was read leave
// the last records without a row. Either way such records read as deleted ones do, nothing is
// written through them, and rows added elsewhere after the count stay out.
TEST_F(Keyset, RowsChangedElsewhereBeforeTheirKeysAreRead)
{
    for (const bool gap : { false, true }) {
        SCOPED_TRACE(gap ? "with a gap" : "without a gap");
        remakeTable(gap);
        Dataset ds(*m_conn);
        ds.openTable("big");
        ASSERT_EQ(ds.recordCount(), kRows);
        Connection other(m_path);
        other.executeCommand("DELETE FROM big WHERE id IN (2, 2999)");
        other.executeCommand("INSERT INTO big (n, label) VALUES (-1, 'added')");
        ASSERT_EQ(ds.recordCount(), kRows);
        Field& n = ds.fieldByName("n");
        std::vector<std::int64_t> seen;
        for (ds.first(); !ds.eof(); ds.next())
            seen.push_back(n.isNull() ? 0 : n.asInteger());
        std::vector<std::int64_t> expected;
        for (int id = 1; id <= kRows; ++id)
            expected.push_back(id == 2 || id == 2999 ? 0 : 3 * id);
        if (gap) {
            std::erase(expected, 0);
            expected.insert(expected.end(), { 0, 0 });
        }
        EXPECT_EQ(seen, expected);

        const int lastEmpty = gap ? kRows : 2999;
        ds.setRecNo(lastEmpty);
        ASSERT_TRUE(n.isNull());
        ds.edit();
        n.setValue(Value::integer(1));
        EXPECT_THROW(ds.post(), DatabaseError);
        ds.cancel();
        EXPECT_THROW(ds.deleteRecord(), DatabaseError);
        EXPECT_EQ(
            other.scalar("SELECT COUNT(*) FROM big WHERE n IN (1, 0) OR n IS NULL").asInteger(), 0);

        ds.sort({ SortItem { "n", true } });
        ds.first();
        EXPECT_EQ(n.asInteger(), 3 * kRows);
        ds.last();
        EXPECT_TRUE(n.isNull()) << "records without a row go last";
        ds.requery();
        EXPECT_EQ(ds.recordCount(), kRows - 1);
    }
}

// A walk in key order reads each page's rows and rowids together; a jump
// ahead reads the rowids on the way in a chunk (or needs none when the
// rowids run without a gap). Either way the records are those counted at
// open, in order, whatever is changed elsewhere between the reads, and a
// record whose row is gone is never written through.
TEST_F(Keyset, WalksAndJumpsMixedWithChangesElsewhere)
{
    for (const bool gap : { false, true }) {
        SCOPED_TRACE(gap ? "with a gap" : "without a gap");
        remakeTable(gap);
        Dataset ds(*m_conn);
        ds.openTable("big");
        Field& n = ds.fieldByName("n");
        Connection other(m_path);
        std::vector<std::int64_t> seen;
        auto readTo = [&](int last) {
            for (; !ds.eof() && ds.recNo() <= last; ds.next())
                seen.push_back(n.isNull() ? 0 : n.asInteger());
        };
        ds.first();
        readTo(300);
        // Read already: stays as read. Not read yet: left out, or shown
        // empty in place when the keys were known at open.
        other.executeCommand("DELETE FROM big WHERE id IN (5, 1000, 2000)");
        other.executeCommand("INSERT INTO big (n, label) VALUES (-1, 'added')");
        ds.setRecNo(2400);
        readTo(2600);
        other.executeCommand("DELETE FROM big WHERE id = 2900"); // beyond the rows read
        readTo(kRows);
        std::vector<std::int64_t> expected;
        for (int id = 1; id <= kRows; ++id)
            expected.push_back(id == 1000 || id == 2000 || id == 2900 ? 0 : 3 * id);
        if (gap) {
            std::erase(expected, 0);
            expected.insert(expected.end(), { 0, 0, 0 });
        }
        expected.erase(expected.begin() + 300, expected.begin() + 2399); // jumped over
        ASSERT_EQ(seen.size(), expected.size());
        EXPECT_EQ(seen, expected);
        EXPECT_EQ(ds.recordValues(999).at(1).asInteger(), 3 * 999);
        if (gap)
            EXPECT_EQ(ds.recordValues(1000).at(1).asInteger(), 3 * 1001);
        else
            EXPECT_TRUE(ds.recordValues(1000).at(1).isNull());

        ds.setRecNo(gap ? kRows : 2900);
        ASSERT_TRUE(n.isNull());
        ds.edit();
        n.setValue(Value::integer(1));
        EXPECT_THROW(ds.post(), DatabaseError);
        ds.cancel();
        EXPECT_EQ(other.scalar("SELECT COUNT(*) FROM big WHERE n = 1").asInteger(), 0);
    }
}

// Appends, inserts and deletes against a plain model of the record order:
// after every post the new record is current at its number, and every
// bookmark taken along the way still leads to its own record (or is no
// longer valid once that record is deleted).
// A table long enough that a jump to its end reads the keys back from the
// end rather than every key before them: ids 1..kLong with gaps.
class KeysetFromTheEnd : public Keyset
{
protected:
    static constexpr int kLong = 30000;
    void SetUp() override
    {
        m_path = m_dir.file("long.db");
        createDatabaseFile(m_path);
        m_conn = std::make_unique<Connection>(m_path);
        m_conn->executeCommand("CREATE TABLE big (id INTEGER PRIMARY KEY, n INTEGER)");
        m_conn->beginTransaction();
        for (int i = 1; i <= kLong; ++i)
            if (i % 7 != 0)
                m_conn->executeCommand("INSERT INTO big (id, n) VALUES (?, ?)",
                    { Value::integer(i), Value::integer(3 * i) });
        m_conn->commit();
        for (int i = 1; i <= kLong; ++i)
            if (i % 7 != 0)
                m_ids.push_back(i);
    }
    // The n of every record, walking from `from` to the end.
    static std::vector<std::int64_t> walk(Dataset& ds, int from)
    {
        std::vector<std::int64_t> seen;
        Field& n = ds.fieldByName("n");
        for (ds.setRecNo(from); !ds.eof(); ds.next())
            seen.push_back(n.isNull() ? 0 : n.asInteger());
        return seen;
    }
    std::vector<std::int64_t> m_ids;
};

TEST_F(KeysetFromTheEnd, JumpsToTheEndAndWalksEveryRecordOnceInOrder)
{
    const int count = static_cast<int>(m_ids.size());
    for (int jumpTo : { count, count - 20000, count / 2 }) {
        SCOPED_TRACE(jumpTo);
        Dataset ds(*m_conn);
        ds.openTable("big");
        ds.setRecNo(10); // a few keys from the front
        ds.setRecNo(jumpTo);
        EXPECT_EQ(ds.fieldByName("n").asInteger(), 3 * m_ids[std::size_t(jumpTo - 1)]);
        ds.last();
        EXPECT_EQ(ds.fieldByName("n").asInteger(), 3 * m_ids.back());
        EXPECT_EQ(ds.recordValues(count - 1).at(0).asInteger(), m_ids[std::size_t(count - 2)]);
        std::vector<std::int64_t> expected;
        for (int id : m_ids)
            expected.push_back(3 * id);
        EXPECT_EQ(walk(ds, 1), expected); // the front meets the end without gaps or repeats
        // Sorting and editing need every key: they read the rest first.
        ds.setRecNo(count - 3);
        ds.edit();
        ds.fieldByName("n").setValue(Value::integer(-5));
        ds.post();
        EXPECT_EQ(m_conn->scalar("SELECT id FROM big WHERE n = -5").asInteger(),
            m_ids[std::size_t(count - 4)]);
        m_conn->executeCommand("UPDATE big SET n = 3 * id");
    }
}

// Rows deleted elsewhere after the count and before their keys are read:
// the records keep their number, every remaining row shows once and in
// order, and the records left without a row form one run just before the
// part read from the end, which stays as read.
TEST_F(KeysetFromTheEnd, RowsDeletedOrAddedElsewhereAfterAJumpToTheEnd)
{
    const int count = static_cast<int>(m_ids.size());
    for (const char* change : { "DELETE FROM big WHERE id IN (100, 200)",
             "DELETE FROM big WHERE id < 20000", "DELETE FROM big WHERE id > 20 AND id < 29000" }) {
        SCOPED_TRACE(change);
        Dataset ds(*m_conn);
        ds.openTable("big");
        ds.last();
        ASSERT_EQ(ds.fieldByName("n").asInteger(), 3 * m_ids.back()); // read from the end
        Connection other(m_path);
        other.executeCommand(change);
        other.executeCommand("INSERT INTO big (id, n) VALUES (7, 21)"); // into a gap at the front
        const std::vector<std::int64_t> seen = walk(ds, 1);
        ASSERT_EQ(static_cast<int>(seen.size()), count);
        EXPECT_EQ(seen.back(), 3 * m_ids.back());
        const auto firstEmpty = std::find(seen.begin(), seen.end(), 0);
        const auto afterEmpty = std::find_if(firstEmpty, seen.end(), [](auto v) { return v != 0; });
        EXPECT_EQ(std::find(afterEmpty, seen.end(), 0), seen.end()) << "one run of empty records";
        std::vector<std::int64_t> shown(seen.begin(), firstEmpty);
        shown.insert(shown.end(), afterEmpty, seen.end());
        EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
        EXPECT_EQ(std::adjacent_find(shown.begin(), shown.end()), shown.end()) << "no row twice";
        EXPECT_EQ(std::count(shown.begin(), shown.end(), 21), 1);
        const std::int64_t rows = other.scalar("SELECT COUNT(*) FROM big").asInteger();
        EXPECT_EQ(static_cast<std::int64_t>(seen.end() - afterEmpty + (firstEmpty - seen.begin())),
            std::min<std::int64_t>(rows, count));
        if (firstEmpty != seen.end()) {
            ds.setRecNo(static_cast<int>(firstEmpty - seen.begin()) + 1);
            ds.edit();
            ds.fieldByName("n").setValue(Value::integer(1));
            EXPECT_THROW(ds.post(), DatabaseError); // the row is gone: nothing is written
            ds.cancel();
        }
        EXPECT_EQ(other.scalar("SELECT COUNT(*) FROM big WHERE n = 1").asInteger(), 0);
        m_conn->executeCommand("DELETE FROM big");
        m_conn->beginTransaction();
        for (int id : m_ids)
            m_conn->executeCommand("INSERT INTO big (id, n) VALUES (?, ?)",
                { Value::integer(id), Value::integer(3 * id) });
        m_conn->commit();
    }
}

// Keys read a step at a time while nothing else happens (what a grid does
// when idle): each step reads at most the keys asked for, a pending edit
// stays as it was, and the steps end with the keyset a walk reads, whether
// the front was read a little, the end first, or nothing at all.
TEST_F(KeysetFromTheEnd, IdleStepsReadEveryKeyInBoundedSteps)
{
    const int count = static_cast<int>(m_ids.size());
    std::vector<std::int64_t> expected;
    for (int id : m_ids)
        expected.push_back(3 * id);
    const std::pair<const char*, std::function<void(Dataset&)>> starts[] = {
        { "nothing read", [](Dataset&) {} },
        { "a few from the front", [](Dataset& ds) { ds.recordValues(10); } },
        { "the end first", [](Dataset& ds) { ds.recordValues(ds.recordCount()); } },
    };
    constexpr std::size_t kStep = 1000;
    for (const auto& [name, start] : starts) {
        SCOPED_TRACE(name);
        Dataset ds(*m_conn);
        ds.openTable("big");
        start(ds);
        ds.setRecNo(3);
        ds.edit();
        ds.fieldByName("n").setValue(Value::integer(-5));
        ASSERT_TRUE(ds.readMoreKeys(0));
        int steps = 0;
        while (ds.readMoreKeys(kStep) && steps < 1000)
            ++steps;
        // Whatever was read before, most keys are left, read at most kStep a step.
        EXPECT_GE(steps + 1, (count - 2100) / int(kStep));
        EXPECT_FALSE(ds.readMoreKeys(kStep));
        EXPECT_EQ(ds.state(), DatasetState::Edit);
        EXPECT_EQ(ds.recNo(), 3);
        ds.post();
        EXPECT_EQ(m_conn->scalar("SELECT n FROM big WHERE id = 3").asInteger(), -5);
        EXPECT_EQ(
            ds.recordValues(count / 2).at(1).asInteger(), 3 * m_ids[std::size_t(count / 2 - 1)]);
        std::vector<std::int64_t> edited = expected;
        edited[2] = -5;
        EXPECT_EQ(walk(ds, 1), edited);
        ds.close();
        EXPECT_FALSE(ds.readMoreKeys(kStep));
        m_conn->executeCommand("UPDATE big SET n = 3 * id");
    }
}

// Rows deleted elsewhere between the steps, before their keys were read,
// leave records without a row, in one run at the end of the front part
// (before the part read from the end); rows added elsewhere meanwhile stay
// out; every other record keeps its row, in order.
TEST_F(KeysetFromTheEnd, IdleStepsWithRowsChangedElsewhereBetweenThem)
{
    const int count = static_cast<int>(m_ids.size());
    for (const bool endFirst : { false, true }) {
        SCOPED_TRACE(endFirst ? "the end first" : "from the front");
        Dataset ds(*m_conn);
        ds.openTable("big");
        if (endFirst) {
            ASSERT_EQ(ds.recordValues(count).at(1).asInteger(), 3 * m_ids.back());
        }
        Connection other(m_path);
        ASSERT_TRUE(ds.readMoreKeys(1000)); // ids up to about 1167
        other.executeCommand("DELETE FROM big WHERE id BETWEEN 5000 AND 5999");
        other.executeCommand("INSERT INTO big (id, n) VALUES (7, 21)"); // behind the keys read
        other.executeCommand("INSERT INTO big (id, n) VALUES (40000, 1)"); // after the last at open
        ASSERT_TRUE(ds.readMoreKeys(8000));
        other.executeCommand("DELETE FROM big WHERE id BETWEEN 20000 AND 20099");
        while (ds.readMoreKeys(3000)) { }
        ASSERT_EQ(ds.recordCount(), count);
        std::vector<std::int64_t> seen;
        for (int r = 1; r <= count; ++r) {
            const Value v = ds.recordValues(r).at(1);
            seen.push_back(v.isNull() ? 0 : v.asInteger());
        }
        std::vector<std::int64_t> kept;
        for (int id : m_ids)
            if ((id < 5000 || id > 5999) && (id < 20000 || id > 20099))
                kept.push_back(3 * id);
        const auto firstEmpty = std::find(seen.begin(), seen.end(), 0);
        const auto afterEmpty = std::find_if(firstEmpty, seen.end(), [](auto v) { return v != 0; });
        EXPECT_EQ(std::find(afterEmpty, seen.end(), 0), seen.end()) << "one run of empty records";
        EXPECT_EQ(afterEmpty - firstEmpty, count - std::ptrdiff_t(kept.size()));
        EXPECT_EQ(afterEmpty == seen.end(), !endFirst);
        std::vector<std::int64_t> shown(seen.begin(), firstEmpty);
        shown.insert(shown.end(), afterEmpty, seen.end());
        EXPECT_EQ(shown, kept);
        ds.close();
        m_conn->executeCommand("DELETE FROM big WHERE id IN (7, 40000)");
        m_conn->beginTransaction();
        for (int id : m_ids)
            if ((id >= 5000 && id <= 5999) || (id >= 20000 && id <= 20099))
                m_conn->executeCommand("INSERT INTO big (id, n) VALUES (?, ?)",
                    { Value::integer(id), Value::integer(3 * id) });
        m_conn->commit();
    }
}

// Nothing is left to read for a table whose rowids run without a gap, nor
// for a query's result.
TEST_F(Keyset, IdleStepsFindNothingToReadWhenTheKeysAreKnown)
{
    Dataset ds(*m_conn);
    ds.openTable("big");
    EXPECT_FALSE(ds.readMoreKeys(100));
    ds.openQuery("SELECT * FROM big WHERE id > 10");
    EXPECT_FALSE(ds.readMoreKeys(100));
    makeGap();
    ds.openTable("big");
    EXPECT_TRUE(ds.readMoreKeys(100));
    EXPECT_EQ(ds.recordValues(kRows).at(0).asInteger(), kRows + 1);
}

// A table is counted only when something needs more than its first record:
// opening it and reading that record reads no more of it. Changes made
// elsewhere before the count are seen as if made before the open, except
// that rows added with a rowid above the highest at open stay out, and the
// first record, once read, stays first: when its row is gone it reads as a
// deleted record (once no longer cached) and nothing is written through it.
TEST_F(Keyset, ChangesElsewhereBeforeTheCount)
{
    struct Case {
        const char* name;
        bool readFirst; // the first record read before the change
        const char* change;
        std::vector<int> ids; // the records' ids afterwards; 0: a deleted record
    };
    std::vector<int> all(kRows);
    std::iota(all.begin(), all.end(), 1);
    std::vector<int> withoutSome = all;
    std::erase_if(withoutSome, [](int id) { return id == 2 || id == 1000; });
    std::vector<int> firstGone = all;
    firstGone.front() = 0;
    const Case cases[] = {
        { "rows deleted and added", true,
            "DELETE FROM big WHERE id IN (2, 1000);"
            "INSERT INTO big (id, n) VALUES (5000, 15000)",
            withoutSome },
        { "rows deleted, nothing read", false, "DELETE FROM big WHERE id IN (2, 1000)",
            withoutSome },
        { "a row added below the first one read", true, "INSERT INTO big (id, n) VALUES (-7, -21)",
            all },
        { "the first row read deleted", true, "DELETE FROM big WHERE id = 1", firstGone },
        { "every row deleted", true, "DELETE FROM big", { 0 } },
        { "every row deleted, nothing read", false, "DELETE FROM big", { 0 } },
    };
    for (const bool gap : { false, true })
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (gap ? ", with a gap" : ""));
            remakeTable(gap);
            Dataset ds(*m_conn);
            ds.openTable("big");
            EXPECT_FALSE(ds.isEmpty());
            EXPECT_TRUE(ds.bof());
            EXPECT_FALSE(ds.eof());
            Field& id = ds.fieldByName("id");
            if (c.readFirst) {
                ASSERT_EQ(id.asInteger(), 1);
            }
            const Bookmark first = ds.bookmark();
            Connection other(m_path);
            other.executeScript(c.change);
            std::vector<int> expected = c.ids;
            if (gap && expected.size() > 1)
                expected.back() = kRows + 1;
            if (c.readFirst)
                expected.front() = 1; // as read
            std::vector<int> seen;
            for (ds.first(); !ds.eof(); ds.next())
                seen.push_back(id.isNull() ? 0 : int(id.asInteger()));
            EXPECT_EQ(seen, expected);
            EXPECT_EQ(ds.recordCount(), int(expected.size()));
            ASSERT_TRUE(ds.bookmarkValid(first));
            ds.gotoBookmark(first);
            EXPECT_EQ(ds.recNo(), 1);
            if (c.ids.front() == 0) {
                EXPECT_TRUE(id.isNull());
                ds.edit();
                ds.fieldByName("n").setValue(Value::integer(1));
                EXPECT_THROW(ds.post(), DatabaseError);
                ds.cancel();
                EXPECT_THROW(ds.deleteRecord(), DatabaseError);
                EXPECT_EQ(other.scalar("SELECT COUNT(*) FROM big WHERE n = 1").asInteger(), 0);
            }
        }
}

// A table empty at open stays empty: rows added elsewhere stay out.
TEST_F(Keyset, AnEmptyTableStaysEmpty)
{
    m_conn->executeCommand("DELETE FROM big");
    Dataset ds(*m_conn);
    ds.openTable("big");
    Connection(m_path).executeCommand("INSERT INTO big (n) VALUES (1)");
    EXPECT_TRUE(ds.isEmpty());
    EXPECT_TRUE(ds.bof());
    EXPECT_TRUE(ds.eof());
    EXPECT_EQ(ds.recordCount(), 0);
    EXPECT_EQ(ds.recNo(), 0);
    EXPECT_TRUE(ds.fieldByName("n").isNull());
    ds.next();
    EXPECT_TRUE(ds.eof());
    EXPECT_FALSE(ds.readMoreKeys(0));
    ds.requery();
    EXPECT_EQ(ds.recordCount(), 1);
}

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
        // Rows taken over from a statement are held, and written back by
        // the table's key.
        { "in memory",
            [](Dataset& ds) {
                ds.adopt(ds.connection().execute("SELECT id, n, label FROM big"));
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

// A table whose rowids run without a gap has every record's key from the
// count: a jump reads no key, so rows deleted elsewhere after the count
// (here all before the record jumped to) shift nothing.
TEST_F(Keyset, JumpsIntoATableWhoseRowidsRunReadNoKeys)
{
    Dataset ds(*m_conn);
    ds.openTable("big");
    ASSERT_EQ(ds.recordCount(), kRows);
    Connection other(m_path);
    other.executeCommand("DELETE FROM big WHERE id <= 10");
    other.executeCommand("UPDATE big SET label = 'changed' WHERE id = 1501");
    Field& n = ds.fieldByName("n");
    ds.setRecNo(1500);
    EXPECT_EQ(n.asInteger(), 3 * 1500);
    EXPECT_EQ(ds.recordValues(1501).at(2).asText(), "changed");
    ds.setRecNo(10);
    EXPECT_TRUE(n.isNull());
    ds.setRecNo(11);
    EXPECT_EQ(n.asInteger(), 3 * 11);
    ds.last();
    EXPECT_EQ(n.asInteger(), 3 * kRows);
}

// A table whose gaps all lie among the records read so far (near its start,
// or near its end once a jump there read the last keys back from the end):
// the rowids between the parts read can only run without a gap, and are
// not read either. Rows deleted elsewhere afterwards read as deleted records
// where they stand.
TEST_F(Keyset, GapsOnlyAmongTheKeysReadLeaveARunBetween)
{
    constexpr int kLong = 20000; // long enough for a jump to the end to read from the end
    struct Case {
        const char* name;
        const char* gaps; // made before the open
        bool first, last; // records read before the change elsewhere
    };
    const Case cases[] = {
        { "near the start",
            "DELETE FROM big WHERE id IN (3, 4);"
            "INSERT INTO big (id, n) VALUES (20001, 60003), (20002, 60006);",
            true, false },
        { "near the end", "DELETE FROM big WHERE id IN (19990, 19995);", true, true },
        { "near the end, nothing read from the start",
            "DELETE FROM big WHERE id IN (19990, 19995);", false, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_conn->executeScript("DROP TABLE big;"
                              "CREATE TABLE big (id INTEGER PRIMARY KEY, n INTEGER, label TEXT);"
                              "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k"
                              " WHERE i < "
            + std::to_string(kLong) + ") INSERT INTO big (id, n) SELECT i, 3 * i FROM k;" + c.gaps);
        std::vector<std::int64_t> ids;
        for (const auto r = m_conn->execute("SELECT id FROM big ORDER BY id"); r->next();)
            ids.push_back(r->value(0).asInteger());
        Dataset ds(*m_conn);
        ds.openTable("big");
        Field& n = ds.fieldByName("n");
        if (c.first) {
            ASSERT_EQ(n.asInteger(), 3);
        }
        if (c.last) {
            ds.last();
            ASSERT_EQ(n.asInteger(), 3 * ids.back());
        }
        ASSERT_EQ(ds.recordCount(), int(ids.size()));
        Connection other(m_path);
        other.executeCommand("DELETE FROM big WHERE id BETWEEN 10000 AND 10009");
        const auto at = [&](std::int64_t id) {
            return 1 + int(std::find(ids.begin(), ids.end(), id) - ids.begin());
        };
        ds.setRecNo(at(10005));
        EXPECT_TRUE(n.isNull());
        ds.setRecNo(at(10010));
        EXPECT_EQ(n.asInteger(), 3 * 10010);

        std::vector<std::int64_t> expected, seen;
        for (const std::int64_t id : ids)
            expected.push_back(id >= 10000 && id <= 10009 ? 0 : 3 * id);
        for (ds.first(); !ds.eof(); ds.next())
            seen.push_back(n.isNull() ? 0 : n.asInteger());
        EXPECT_EQ(seen, expected);

        ds.setRecNo(at(10000));
        ds.edit();
        n.setValue(Value::integer(1));
        EXPECT_THROW(ds.post(), DatabaseError);
        ds.cancel();
        ds.append();
        n.setValue(Value::integer(-1));
        ds.post();
        EXPECT_EQ(ds.recNo(), int(ids.size()) + 1);
        EXPECT_EQ(m_conn->scalar("SELECT COUNT(*) FROM big WHERE n IN (1, -1)").asInteger(), 1);
        // A key changed inside the run: every record still reads its own row.
        ds.setRecNo(at(10010));
        ds.edit();
        ds.fieldByName("id").setValue(Value::integer(900000));
        ds.post();
        EXPECT_EQ(m_conn->scalar("SELECT n FROM big WHERE id = 900000").asInteger(), 3 * 10010);
        EXPECT_EQ(ds.recordValues(at(10010)).at(0).asInteger(), 900000);
        EXPECT_EQ(ds.recordValues(at(10011)).at(1).asInteger(), 3 * 10011);
        EXPECT_EQ(ds.recordValues(int(ids.size())).at(1).asInteger(), 3 * ids.back());
        EXPECT_EQ(ds.recordValues(int(ids.size()) + 1).at(1).asInteger(), -1);
    }
}

// Keys at the edges of the integer range, runs and gaps: every record reads
// its own row wherever the first read lands, and appends, key changes and
// deletes made through the dataset keep it in step with the table.
TEST(KeysetRowids, RunsAndGapsAnywhereInTheIntegerRange)
{
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    struct Case {
        const char* name;
        std::vector<std::int64_t> ids; // ascending
    };
    std::vector<std::int64_t> run(600); // more than two pages of the row cache
    std::iota(run.begin(), run.end(), -300);
    std::vector<std::int64_t> gapped = run;
    gapped.erase(gapped.begin() + 450);
    const Case cases[] = {
        { "empty", {} },
        { "one row", { 42 } },
        { "run through zero", run },
        { "one gap", gapped },
        { "run at the top", { kMax - 2, kMax - 1, kMax } },
        { "run at the bottom", { kMin, kMin + 1, kMin + 2 } },
        { "both ends", { kMin, kMax } },
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(std::string(c.name) + ".db");
        createDatabaseFile(path);
        Connection conn(path);
        conn.executeCommand("CREATE TABLE t (id INTEGER PRIMARY KEY, label TEXT)");
        conn.beginTransaction();
        for (const std::int64_t id : c.ids)
            conn.executeCommand("INSERT INTO t VALUES (?, ?)",
                { Value::integer(id), Value::text("r" + std::to_string(id)) });
        conn.commit();
        const auto expectTable = [&](Dataset& ds) {
            const auto r = conn.execute("SELECT id, label FROM t ORDER BY id");
            std::vector<std::pair<std::int64_t, std::string>> rows, read;
            while (r->next())
                rows.emplace_back(r->value(0).asInteger(), r->value(1).asText());
            ASSERT_EQ(ds.recordCount(), int(rows.size()));
            for (ds.first(); !ds.eof(); ds.next())
                read.emplace_back(
                    ds.fieldByName("id").asInteger(), ds.fieldByName("label").asString());
            EXPECT_EQ(read, rows);
        };

        Dataset ds(conn);
        ds.openTable("t");
        const int count = int(c.ids.size());
        ASSERT_EQ(ds.recordCount(), count);
        for (const int r : { count / 2 + 1, count, 1 }) {
            if (r < 1 || r > count)
                continue;
            ds.setRecNo(r);
            EXPECT_EQ(ds.fieldByName("id").asInteger(), c.ids[std::size_t(r - 1)]) << r;
        }
        expectTable(ds);

        ds.append();
        ds.fieldByName("label").setValue(Value::text("added"));
        ds.post();
        EXPECT_EQ(ds.recNo(), count + 1);
        EXPECT_EQ(ds.fieldByName("label").asString(), "added");
        const std::int64_t added
            = conn.scalar("SELECT id FROM t WHERE label = 'added'").asInteger();
        EXPECT_EQ(ds.fieldByName("id").asInteger(), added);
        if (count > 1) {
            ds.setRecNo(count / 2 + 1);
            ds.edit();
            ds.fieldByName("id").setValue(Value::integer(7'000'001));
            ds.post();
            ds.setRecNo(1);
            ds.setRecNo(count / 2 + 1);
            EXPECT_EQ(ds.fieldByName("id").asInteger(), 7'000'001);
            ds.edit();
            ds.fieldByName("label").setValue(Value::text("moved"));
            ds.post();
            EXPECT_EQ(conn.scalar("SELECT label FROM t WHERE id = 7000001").asText(), "moved");
            ds.setRecNo(count / 2);
            ds.deleteRecord();
        }
        ds.requery();
        expectTable(ds);
    }
}

// locate() and findRecord() read each record where the dataset holds it:
// keyset pages, rows held in memory as read, and rows held in memory that
// need dates and booleans brought into the fields' form. The answers must
// be the same in all of them.
TEST(KeysetFind, LocateAndFindRecordAgreeInEveryStorage)
{
    TempDir dir;
    const std::string path = dir.file("find.db");
    createDatabaseFile(path);
    Connection c(path);
    // `note` has no declared type: SQLite keeps integers there as integers.
    c.executeCommand("CREATE TABLE things (id INTEGER PRIMARY KEY, label TEXT, note, "
                     "created DATETIME, flag BOOLEAN)");
    constexpr int kRows = 700; // more than two pages of the row cache
    c.beginTransaction();
    for (int i = 1; i <= kRows; ++i) {
        const Value label = i == 400 ? Value()
            : i == 650               ? Value::text("Ärger Über Ölfeld")
                                     : Value::text("item " + std::to_string(i));
        const Value note = i % 2 ? Value::text("t " + std::to_string(i)) : Value::integer(i);
        c.executeCommand("INSERT INTO things VALUES (?, ?, ?, ?, ?)",
            { Value::integer(i), label, note,
                Value::text(formatIsoDateTime(*encodeDateTime(2024, 1, 1) + i)),
                Value::text(i % 2 ? "false" : "true") });
    }
    c.commit();

    struct Storage {
        const char* name;
        std::function<void(Dataset&)> open;
        bool datesAndFlags; // has the created and flag fields
    };
    const Storage storages[] = {
        { "keyset", [](Dataset& ds) { ds.openTable("things"); }, true },
        { "sorted keyset",
            [](Dataset& ds) {
                ds.openTable("things");
                ds.sort("created DESC");
            },
            true },
        { "memory, converted",
            [](Dataset& ds) {
                ASSERT_TRUE(ds.openQuery("SELECT a.* FROM things a JOIN things b ON b.id = a.id"));
            },
            true },
        { "memory, as read",
            [](Dataset& ds) {
                ASSERT_TRUE(ds.openQuery(
                    "SELECT a.id, a.label, a.note FROM things a JOIN things b ON b.id = a.id"));
            },
            false },
    };
    struct Search {
        std::vector<std::string> fields;
        std::vector<Value> values;
        unsigned options;
        std::int64_t id; // of the record found; 0: none
        bool datesAndFlags = false;
    };
    const unsigned noCase = LocateCaseInsensitive, partial = LocatePartialKey;
    const Search searches[] = {
        { { "label" }, { Value::text("item 500") }, 0, 500 },
        { { "label" }, { Value::text("ITEM 500") }, 0, 0 },
        { { "label" }, { Value::text("ITEM 500") }, noCase, 500 },
        { { "label" }, { Value::text("item 5000") }, 0, 0 },
        { { "label" }, { Value::text("Ärger Über Ölfeld") }, 0, 650 },
        { { "label" }, { Value::text("ärger über ölfeld") }, 0, 0 },
        { { "label" }, { Value::text("ärger über ölfeld") }, noCase, 650 },
        { { "label" }, { Value::text("ÄRGER ÜB") }, noCase | partial, 650 },
        { { "label" }, { Value::text("Ärger Üb") }, partial, 650 },
        { { "label" }, { Value::text("ärger üb") }, partial, 0 },
        { { "label" }, { Value::text("Ärger Über Ölfeld!") }, partial, 0 },
        { { "label" }, { Value() }, 0, 400 },
        { { "note" }, { Value::text("42") }, 0, 42 },
        { { "note" }, { Value::text("t 43") }, 0, 43 },
        { { "note" }, { Value::text("T 43") }, 0, 0 },
        { { "note" }, { Value::text("T 43") }, noCase, 43 },
        { { "id" }, { Value::text("321") }, 0, 321 },
        { { "id" }, { Value::text("x") }, 0, 0 },
        { { "label", "note" }, { Value::text("item 10"), Value::integer(10) }, 0, 10 },
        { { "label", "note" }, { Value::text("item 10"), Value::integer(11) }, 0, 0 },
        { { "created" }, { Value::dateTime(*encodeDateTime(2024, 1, 1) + 321) }, 0, 321, true },
        { { "label", "flag" }, { Value::text("item 12"), Value::boolean(true) }, 0, 12, true },
        { { "label", "flag" }, { Value::text("item 13"), Value::boolean(true) }, 0, 0, true },
    };
    for (const Storage& storage : storages) {
        SCOPED_TRACE(storage.name);
        Dataset ds(c);
        storage.open(ds);
        ASSERT_EQ(ds.recordCount(), kRows);
        Field& id = ds.fieldByName("id");
        for (const Search& search : searches) {
            if (search.datesAndFlags && !storage.datesAndFlags)
                continue;
            const std::string what = search.fields[0] + " " + search.values[0].asText();
            ds.setRecNo(kRows / 2);
            const std::int64_t before = id.asInteger();
            const bool found = ds.locate(search.fields, search.values, search.options);
            EXPECT_EQ(found, search.id != 0) << what;
            EXPECT_EQ(id.asInteger(), found ? search.id : before) << what;
        }

        // findRecord: the values seen in place are those recordValues() copies.
        const auto wanted = [&](const Value& created, const Value& note) {
            return note.kind() == Value::Kind::Integer && note.asInteger() % 7 == 0
                && (!storage.datesAndFlags || created.kind() == Value::Kind::DateTime);
        };
        const std::size_t createdAt = storage.datesAndFlags ? 3 : 2;
        for (const int start : { 1, 300, kRows })
            for (const bool forward : { true, false }) {
                int expected = 0;
                for (int r = start; r >= 1 && r <= kRows && !expected; r += forward ? 1 : -1) {
                    const std::vector<Value> row = ds.recordValues(r);
                    if (wanted(row[createdAt], row[2]))
                        expected = r;
                }
                const int inPlace = ds.findRecord(
                    [&](const RecordView& row) {
                        EXPECT_EQ(row.size, std::size_t(ds.fieldCount()));
                        return wanted(row[createdAt], row[2]);
                    },
                    start, forward);
                const int copied = ds.findRecord(
                    [&](const std::vector<Value>& row) { return wanted(row[createdAt], row[2]); },
                    start, forward);
                EXPECT_EQ(inPlace, expected) << start << (forward ? " forward" : " backward");
                EXPECT_EQ(copied, expected) << start << (forward ? " forward" : " backward");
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
