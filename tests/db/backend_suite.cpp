#include "backend_suite.h"

#include "base/text.h"
#include "db/database_error.h"
#include "db/prepared_command.h"
#include "db/transaction.h"

#include <algorithm>
#include <optional>
#include <set>

namespace omx::db::test
{

void BackendTest::SetUp()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string skip = GetParam().create(m_db, m_dir, info->name());
    if (!skip.empty())
        GTEST_SKIP() << skip;
    m_conn = std::make_unique<Connection>(m_db.connectionText);
}

std::string backendName(const ::testing::TestParamInfo<BackendSetup>& info)
{
    return info.param.name;
}

namespace
{

std::vector<std::string> names(const std::vector<TableInfo>& tables, bool views)
{
    std::vector<std::string> out;
    for (const TableInfo& t : tables)
        if (t.isView == views)
            out.push_back(t.name);
    return out;
}

bool contains(const std::vector<std::string>& list, const std::string& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Values of one column of a query, as text.
std::vector<std::string> column(Connection& c, const std::string& sql)
{
    std::vector<std::string> out;
    auto r = c.execute(sql);
    while (r->next())
        out.push_back(r->value(0).asText());
    return out;
}

std::vector<std::string> fieldTexts(Dataset& ds, const std::string& field)
{
    std::vector<std::string> out;
    ds.first();
    while (!ds.eof()) {
        out.push_back(ds.fieldByName(field).asString());
        ds.next();
    }
    return out;
}

} // namespace

TEST_P(BackendTest, SchemaListsTablesViewsColumnsIndexesAndKeys)
{
    exec("CREATE TABLE customer (id INTEGER NOT NULL PRIMARY KEY, name VARCHAR(40) NOT NULL, "
         "city VARCHAR(30) DEFAULT 'Oslo', score INTEGER)");
    exec("CREATE INDEX ix_name_city ON customer (name, city)");
    exec("CREATE UNIQUE INDEX ix_score ON customer (score)");
    exec("CREATE VIEW oslo AS SELECT * FROM customer WHERE city = 'Oslo'");

    const auto tables = conn().tables();
    EXPECT_TRUE(contains(names(tables, false), "customer"));
    EXPECT_TRUE(contains(names(tables, true), "oslo"));
    EXPECT_FALSE(contains(names(tables, false), "oslo"));
    EXPECT_TRUE(conn().tableExists("CUSTOMER"));
    EXPECT_TRUE(conn().tableExists("Oslo"));
    EXPECT_FALSE(conn().tableExists("nope"));

    const auto cols = conn().columns("customer");
    ASSERT_EQ(cols.size(), 4u);
    const char* expected[] = { "id", "name", "city", "score" };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(cols[std::size_t(i)].name, expected[i]);
        EXPECT_EQ(cols[std::size_t(i)].ordinal, i + 1);
    }
    EXPECT_FALSE(cols[1].nullable);
    EXPECT_EQ(cols[1].size, 40);
    EXPECT_TRUE(isTextType(cols[1].type)) << fieldTypeName(cols[1].type);
    EXPECT_TRUE(cols[2].hasDefault);
    EXPECT_NE(cols[2].defaultValue.find("Oslo"), std::string::npos) << cols[2].defaultValue;
    EXPECT_FALSE(cols[3].hasDefault);
    EXPECT_TRUE(cols[3].nullable);
    EXPECT_TRUE(isIntegerType(cols[3].type));
    EXPECT_TRUE(cols[0].primaryKey);
    EXPECT_TRUE(conn().columns("nope").empty());

    const auto indexes = conn().indexes("customer");
    const auto find = [&](const std::string& n) {
        return std::find_if(
            indexes.begin(), indexes.end(), [&](const IndexInfo& i) { return i.name == n; });
    };
    ASSERT_NE(find("ix_name_city"), indexes.end());
    EXPECT_EQ(find("ix_name_city")->columns, (std::vector<std::string> { "name", "city" }));
    EXPECT_FALSE(find("ix_name_city")->unique);
    ASSERT_NE(find("ix_score"), indexes.end());
    EXPECT_TRUE(find("ix_score")->unique);
    EXPECT_EQ(std::count_if(indexes.begin(), indexes.end(),
                  [](const IndexInfo& i) { return i.name == "ix_name_city"; }),
        1);
    EXPECT_EQ(conn().primaryKey("customer"), std::vector<std::string> { "id" });
}

TEST_P(BackendTest, ExecuteBindsValuesAndReportsRowsAffected)
{
    exec("CREATE TABLE item (id " + backend().autoIncKey
        + ", label VARCHAR(50), qty INTEGER, price FLOAT, made " + backend().dateTimeType
        + ", data " + backend().blobType + ")");
    const double made = *encodeDateTime(2024, 5, 1, 13, 45, 10);
    const Blob bytes { 0, 1, 2, 255, 0, 7 };
    // One-, two-, three- and four-byte characters (the last one a surrogate
    // pair where the driver works in UTF-16).
    const std::string tricky = "O'Brien; \"x\" Zürich ✓ 𝄞');DROP TABLE item;--";
    EXPECT_EQ(conn().executeCommand(
                  "INSERT INTO item (label, qty, price, made, data) VALUES (?, ?, ?, ?, ?)",
                  { Value::text(tricky), Value::integer(3), Value::real(2.5), Value::dateTime(made),
                      Value::blob(bytes) }),
        1);
    const Value id = conn().lastInsertId();
    ASSERT_FALSE(id.isNull());
    EXPECT_EQ(conn().scalar("SELECT max(id) FROM item").asInteger(), id.asInteger());
    EXPECT_EQ(
        conn().executeCommand("INSERT INTO item (label, qty) VALUES (?, ?)", { Value(), Value() }),
        1);
    EXPECT_EQ(conn().executeCommand(
                  "UPDATE item SET qty = 4 WHERE qty = ? OR qty IS NULL", { Value::integer(3) }),
        2);

    auto r = conn().execute("SELECT label, qty, price, made, data FROM item WHERE id = ?", { id });
    ASSERT_EQ(r->columns().size(), 5u);
    ASSERT_TRUE(r->next());
    EXPECT_EQ(r->value(0).asText(), tricky);
    EXPECT_EQ(r->value(1).asInteger(), 4);
    EXPECT_DOUBLE_EQ(r->value(2).asFloat(), 2.5);
    ASSERT_TRUE(r->value(3).toDateTime());
    EXPECT_NEAR(*r->value(3).toDateTime(), made, 1e-6);
    EXPECT_EQ(r->value(4).asBlob(), bytes);
    EXPECT_FALSE(r->next());
    r.reset();
    EXPECT_TRUE(conn().tableExists("item"));
    EXPECT_EQ(conn().scalar("SELECT count(*) FROM item WHERE label IS NULL").asInteger(), 1);
}

// A prepared command runs again and again with new values: texts bound
// without a copy are read at run() (the buffer is reused between rows), an
// empty text stays a text, bindings do not carry over to the next run, and
// a failed run leaves the command usable.
TEST_P(BackendTest, PreparedCommandRunsWithNewValuesEachTime)
{
    exec("CREATE TABLE item (id INTEGER PRIMARY KEY, label VARCHAR(50) UNIQUE, qty INTEGER,"
         " price FLOAT, made "
        + backend().dateTimeType + ")");
    const double made = *encodeDateTime(2024, 5, 1, 13, 45, 10);
    auto insert = conn().prepareCommand(
        "INSERT INTO item (id, label, qty, price, made) VALUES (?, ?, ?, ?, ?)");
    ASSERT_EQ(insert->parameterCount(), 5);
    std::string buffer;
    const char* labels[] = { "first", "", "Zürich ✓" };
    for (int i = 0; i < 3; ++i) {
        buffer = labels[i];
        insert->bindInteger(0, i + 1);
        insert->bindText(1, i == 1 ? std::string_view() : std::string_view(buffer));
        insert->bindInteger(2, 10 * i);
        if (i == 1)
            insert->bindNull(3);
        else
            insert->bindFloat(3, 0.5 + i);
        insert->bind(
            4, i == 2 ? conn().storageValue(FieldType::DateTime, Value::dateTime(made)) : Value());
        EXPECT_EQ(insert->run(), 1);
        buffer.assign(20, 'x');
    }
    std::vector<std::string> rows;
    for (auto r = conn().execute("SELECT id, label, qty, price FROM item ORDER BY id"); r->next();)
        rows.push_back(r->value(0).asText() + ":"
            + (r->value(1).isNull() ? "null" : r->value(1).asText()) + ":" + r->value(2).asText()
            + ":" + (r->value(3).isNull() ? "null" : r->value(3).asText()));
    EXPECT_EQ(
        rows, (std::vector<std::string> { "1:first:0:0.5", "2::10:null", "3:Zürich ✓:20:2.5" }));
    auto r = conn().execute("SELECT made FROM item WHERE id = 3");
    ASSERT_TRUE(r->next());
    ASSERT_TRUE(r->value(0).toDateTime());
    EXPECT_NEAR(*r->value(0).toDateTime(), made, 1e-6);
    r.reset();

    insert->bindInteger(0, 4);
    insert->bindText(1, "first");
    try {
        insert->run();
        FAIL() << "a duplicate label was inserted";
    } catch (const DatabaseError& e) {
        const std::string text = lowerCase(e.text());
        EXPECT_TRUE(
            text.find("unique") != std::string::npos || text.find("duplicate") != std::string::npos)
            << e.what();
    }
    insert->bindInteger(0, 5);
    insert->bindText(1, "fifth");
    EXPECT_EQ(insert->run(), 1) << "unbound parameters are null after a run";
    EXPECT_EQ(conn()
                  .scalar("SELECT count(*) FROM item WHERE id = 5 AND qty IS NULL AND price IS"
                          " NULL AND made IS NULL")
                  .asInteger(),
        1);
    EXPECT_EQ(conn().scalar("SELECT count(*) FROM item").asInteger(), 4);
}

// One parameter given, run after run, values whose length, kind and
// characters change: each run writes its own value whole, never a part or
// the rest of the one before.
TEST_P(BackendTest, PreparedCommandWritesEachValueWholeWhateverCameBefore)
{
    exec("CREATE TABLE seq (id INTEGER PRIMARY KEY, v TEXT)");
    const std::string longText = std::string(5000, 'L') + "end";
    const std::vector<std::optional<std::string>> values = {
        "b",
        "a longer second value",
        "",
        std::nullopt,
        std::string(300, 'x'),
        "y",
        "Zürich ✓ 𝄞",
        longText,
        "short after long",
        std::nullopt,
        "after null",
    };
    auto insert = conn().prepareCommand("INSERT INTO seq (id, v) VALUES (?, ?)");
    for (std::size_t i = 0; i < values.size(); ++i) {
        insert->bindInteger(0, static_cast<std::int64_t>(i));
        if (values[i])
            insert->bindText(1, *values[i]);
        else
            insert->bindNull(1);
        insert->run();
    }
    auto r = conn().execute("SELECT id, v FROM seq ORDER BY id");
    for (std::size_t i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(r->next());
        if (!values[i]) {
            EXPECT_TRUE(r->value(1).isNull());
            continue;
        }
        EXPECT_EQ(r->value(1).asText(), *values[i]);
    }
    EXPECT_FALSE(r->next());
}

TEST_P(BackendTest, TransactionsCommitAndRollBack)
{
    exec("CREATE TABLE t (n INTEGER)");
    conn().beginTransaction();
    EXPECT_TRUE(conn().inTransaction());
    exec("INSERT INTO t VALUES (1)");
    conn().rollback();
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_EQ(conn().scalar("SELECT count(*) FROM t").asInteger(), 0);
    conn().beginTransaction();
    exec("INSERT INTO t VALUES (2)");
    conn().commit();
    EXPECT_EQ(conn().scalar("SELECT count(*) FROM t").asInteger(), 1);
}

// A transaction a statement began (a script's BEGIN) is known to be open,
// and work of the program's own joins it with a savepoint: undoing the work
// keeps the statement's rows, keeping it ends nothing, and the script's
// ROLLBACK takes both back. Outside, the work is a transaction of its own.
TEST_P(BackendTest, WorkJoinsATransactionAStatementBegan)
{
    exec("CREATE TABLE t (n INTEGER PRIMARY KEY)");
    EXPECT_FALSE(conn().inTransaction());
    conn().executeScript("BEGIN");
    EXPECT_TRUE(conn().inTransaction());
    exec("INSERT INTO t VALUES (1)");
    {
        Transaction work(conn());
        EXPECT_TRUE(work.joined());
        exec("INSERT INTO t VALUES (2)");
        // A statement the database refuses inside the work (which ends
        // PostgreSQL's transaction until the savepoint is rolled back to).
        EXPECT_THROW(exec("INSERT INTO t VALUES (1)"), DatabaseError);
        EXPECT_TRUE(work.rollback());
    }
    EXPECT_TRUE(conn().inTransaction());
    EXPECT_EQ(conn().scalar("SELECT count(*) FROM t").asInteger(), 1);
    {
        Transaction work(conn());
        exec("INSERT INTO t VALUES (4)");
        work.commit();
    }
    EXPECT_TRUE(conn().inTransaction());
    EXPECT_EQ(conn().scalar("SELECT sum(n) FROM t").asInteger(), 5);
    conn().executeScript("ROLLBACK");
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_EQ(conn().scalar("SELECT count(*) FROM t").asInteger(), 0);
    {
        Transaction work(conn());
        EXPECT_FALSE(work.joined());
        EXPECT_TRUE(conn().inTransaction());
        exec("INSERT INTO t VALUES (8)");
        // Work left without a commit is undone.
    }
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_EQ(conn().scalar("SELECT count(*) FROM t").asInteger(), 0);
}

TEST_P(BackendTest, ErrorsNameTheirSourceAndCarryTheState)
{
    try {
        conn().execute("SELECT * FROM no_such_table");
        FAIL() << "no error";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.source(), backend().errorSource);
        EXPECT_EQ(std::string(e.what()), e.source() + ": " + e.text());
        EXPECT_NE(e.text().find("no_such_table"), std::string::npos) << e.what();
        EXPECT_EQ(e.sqlState().size(), 5u) << e.what();
    }
}

TEST_P(BackendTest, NavigatesATable)
{
    exec("CREATE TABLE t (id " + backend().autoIncKey + ", n INTEGER)");
    conn().beginTransaction();
    for (int i = 1; i <= 10; ++i)
        conn().executeCommand("INSERT INTO t (n) VALUES (?)", { Value::integer(i) });
    conn().commit();

    Dataset ds(conn());
    ds.openTable("t");
    Field& n = ds.fieldByName("N");
    EXPECT_EQ(ds.recordCount(), 10);
    EXPECT_TRUE(ds.bof());
    EXPECT_FALSE(ds.eof());
    EXPECT_EQ(n.asInteger(), 1);
    ds.next();
    EXPECT_EQ(n.asInteger(), 2);
    EXPECT_FALSE(ds.bof());
    ds.last();
    EXPECT_EQ(n.asInteger(), 10);
    EXPECT_TRUE(ds.eof());
    EXPECT_EQ(ds.moveBy(1), 0);
    EXPECT_EQ(ds.recNo(), 10);
    ds.prior();
    EXPECT_EQ(n.asInteger(), 9);
    EXPECT_FALSE(ds.eof());
    EXPECT_EQ(ds.moveBy(-100), -8);
    EXPECT_TRUE(ds.bof());
    EXPECT_EQ(n.asInteger(), 1);
    ds.setRecNo(5);
    EXPECT_EQ(n.asInteger(), 5);
    EXPECT_EQ(ds.recNo(), 5);
    ds.setRecNo(99);
    EXPECT_EQ(ds.recNo(), 10);
    EXPECT_EQ(ds.recordValues(3).at(1).asInteger(), 3);
    EXPECT_EQ(ds.recNo(), 10);

    exec("DELETE FROM t");
    ds.requery();
    EXPECT_TRUE(ds.isEmpty());
    EXPECT_TRUE(ds.bof());
    EXPECT_TRUE(ds.eof());
    EXPECT_EQ(ds.recNo(), 0);
    EXPECT_TRUE(n.isNull());
    ds.next();
    EXPECT_TRUE(ds.eof());
}

// A table whose integer key runs without a gap is taken from its count,
// lowest and highest key; one with a gap has its keys read. Either way the
// records are the rows in key order, and rows added since the open stay
// out until the table is read again.
TEST_P(BackendTest, IntegerKeysWithAndWithoutGapsGiveTheRowsInKeyOrder)
{
    exec("CREATE TABLE k (id INTEGER PRIMARY KEY, n INTEGER)");
    for (const bool gap : { false, true }) {
        exec("DELETE FROM k");
        conn().beginTransaction();
        for (int i = 1; i <= 600; ++i)
            conn().executeCommand("INSERT INTO k (id, n) VALUES (?, ?)",
                { Value::integer(gap && i > 300 ? i + 5 : i), Value::integer(i) });
        conn().commit();
        Dataset ds(conn());
        ds.openTable("k");
        Field& id = ds.fieldByName("id");
        Field& n = ds.fieldByName("n");
        exec("INSERT INTO k (id, n) VALUES (2000, 2000)");
        EXPECT_EQ(ds.recordCount(), 600) << gap;
        ds.setRecNo(450);
        EXPECT_EQ(n.asInteger(), 450) << gap;
        EXPECT_EQ(id.asInteger(), gap ? 455 : 450);
        std::int64_t sum = 0;
        for (ds.first(); !ds.eof(); ds.next())
            sum += n.asInteger();
        EXPECT_EQ(sum, 600 * 601 / 2) << gap;
        ds.last();
        EXPECT_EQ(n.asInteger(), 600) << gap;
        ds.requery();
        EXPECT_EQ(ds.recordCount(), 601) << gap;
        ds.last();
        EXPECT_EQ(n.asInteger(), 2000) << gap;
    }
}

// A walk over many pages (on a server, a walk reads several pages ahead
// with one statement) meets every record once with its own values, forward
// and backward, after a jump and after a change in the middle.
TEST_P(BackendTest, AWalkOverManyPagesMeetsEveryRecordOnce)
{
    exec("CREATE TABLE many (id INTEGER PRIMARY KEY, n INTEGER, t VARCHAR(20))");
    const int rows = 12000;
    conn().beginTransaction();
    auto insert = conn().prepareCommand("INSERT INTO many (id, n, t) VALUES (?, ?, ?)");
    for (int i = 1; i <= rows; ++i) {
        const std::string text = "r" + std::to_string(i);
        insert->bindInteger(0, i % 7 ? i : i + rows); // gaps, and keys out of walk order
        insert->bindInteger(1, i);
        insert->bindText(2, text);
        insert->run();
    }
    conn().commit();
    Dataset ds(conn());
    ds.openTable("many");
    ds.sort("n");
    Field& n = ds.fieldByName("n");
    Field& t = ds.fieldByName("t");
    int expected = 0;
    for (ds.first(); !ds.eof(); ds.next()) {
        ++expected;
        ASSERT_EQ(n.asInteger(), expected);
        ASSERT_EQ(t.asString(), "r" + std::to_string(expected));
    }
    EXPECT_EQ(expected, rows);
    for (ds.last(); !ds.bof(); ds.prior()) {
        ASSERT_EQ(n.asInteger(), expected);
        --expected;
    }
    EXPECT_EQ(expected, 0);
    ds.sort(std::vector<SortItem> {});
    ds.setRecNo(5000);
    const std::int64_t at5000 = n.asInteger();
    ds.edit();
    t.setValue(Value::text("changed"));
    ds.post();
    std::set<std::int64_t> seen;
    int changed = 0;
    for (ds.first(); !ds.eof(); ds.next()) {
        seen.insert(n.asInteger());
        changed += t.asString() == "changed" ? 1 : 0;
    }
    EXPECT_EQ(seen.size(), std::size_t(rows));
    EXPECT_EQ(changed, 1);
    ds.setRecNo(5000);
    EXPECT_EQ(n.asInteger(), at5000);
    EXPECT_EQ(t.asString(), "changed");
}

// A walk on a server reads several pages ahead with one statement, and
// keeps them as one span. A record inserted or deleted inside the span, past
// its first page, drops the span: the walk that follows meets every record
// as the table now holds it, none of the rows read before the change.
TEST_P(BackendTest, AChangeInsideAReadAheadSpanIsSeenByTheNextWalk)
{
    exec("CREATE TABLE span (id INTEGER PRIMARY KEY, n INTEGER)");
    // (id, n) in key order; ids leave room for records inserted between.
    std::vector<std::pair<std::int64_t, std::int64_t>> rows;
    conn().beginTransaction();
    auto insert = conn().prepareCommand("INSERT INTO span (id, n) VALUES (?, ?)");
    for (int i = 1; i <= 5000; ++i) {
        rows.emplace_back(std::int64_t(i) * 4, i);
        insert->bindInteger(0, rows.back().first);
        insert->bindInteger(1, i);
        insert->run();
    }
    conn().commit();
    struct Change {
        bool inserts;
        int recNo; // the record changed: past the span's first page (records 1025 to 2048)
    };
    const Change changes[] = { { true, 2600 }, { false, 2600 }, { true, 4100 }, { false, 4101 } };
    for (const Change& change : changes) {
        SCOPED_TRACE(std::string(change.inserts ? "insert at " : "delete at ")
            + std::to_string(change.recNo));
        Dataset ds(conn());
        ds.openTable("span");
        Field& id = ds.fieldByName("id");
        Field& n = ds.fieldByName("n");
        // A walk from the first page on: the next pages are read as a span.
        for (ds.first(); ds.recNo() < 1100; ds.next())
            ASSERT_EQ(n.asInteger(), rows[std::size_t(ds.recNo() - 1)].second);
        ds.setRecNo(change.recNo);
        const std::size_t at = std::size_t(change.recNo - 1);
        ASSERT_EQ(n.asInteger(), rows[at].second);
        if (change.inserts) {
            const std::pair<std::int64_t, std::int64_t> added {
                (rows[at - 1].first + rows[at].first) / 2, -change.recNo
            };
            ds.insert();
            id.setValue(Value::integer(added.first));
            n.setValue(Value::integer(added.second));
            ds.post();
            rows.insert(rows.begin() + std::ptrdiff_t(at), added);
        } else {
            ds.deleteRecord();
            rows.erase(rows.begin() + std::ptrdiff_t(at));
        }
        ASSERT_EQ(ds.recordCount(), int(rows.size()));
        ds.setRecNo(1100);
        for (; !ds.eof(); ds.next())
            ASSERT_EQ(n.asInteger(), rows[std::size_t(ds.recNo() - 1)].second)
                << "record " << ds.recNo();
    }
}

// Values are read into storage kept from row to row and page to page: each
// record must still show its own values, whatever the one before held
// (longer or shorter text, null, a number), and the record's new values once
// it is changed.
TEST_P(BackendTest, AWalkReadsEachRecordsOwnValues)
{
    exec("CREATE TABLE w (id " + backend().autoIncKey + ", t VARCHAR(60), n INTEGER)");
    const auto text = [](int i) -> std::optional<std::string> {
        switch (i % 4) {
        case 0:
            return std::nullopt;
        case 1:
            return "a text long enough to live outside the string " + std::to_string(i);
        case 2:
            return std::to_string(i);
        default:
            return std::string();
        }
    };
    const int rows = 700; // a few pages of records
    conn().beginTransaction();
    for (int i = 1; i <= rows; ++i)
        conn().executeCommand("INSERT INTO w (t, n) VALUES (?, ?)",
            { text(i) ? Value::text(*text(i)) : Value(), i % 3 ? Value::integer(i) : Value() });
    conn().commit();

    auto r = conn().execute("SELECT n, t FROM w ORDER BY id");
    for (int i = 1; i <= rows; ++i) {
        ASSERT_TRUE(r->next());
        // The second column first, and each twice.
        EXPECT_EQ(r->value(1).isNull(), !text(i)) << i;
        EXPECT_EQ(r->value(1).asText(), text(i).value_or("")) << i;
        EXPECT_EQ(r->value(0).isNull(), i % 3 == 0) << i;
        EXPECT_EQ(r->value(1).asText(), text(i).value_or("")) << i;
    }
    EXPECT_FALSE(r->next());

    Dataset ds(conn());
    ds.openTable("w");
    Field& t = ds.fieldByName("t");
    Field& n = ds.fieldByName("n");
    int i = 0;
    for (ds.first(); !ds.eof(); ds.next()) {
        ++i;
        ASSERT_EQ(t.isNull(), !text(i)) << i;
        ASSERT_EQ(t.asString(), text(i).value_or("")) << i;
        ASSERT_EQ(n.isNull(), i % 3 == 0) << i;
        if (i % 3) {
            ASSERT_EQ(n.asInteger(), i);
        }
    }
    EXPECT_EQ(i, rows);

    ds.setRecNo(301);
    EXPECT_EQ(t.asString(), *text(301));
    ds.edit();
    t.setValue(Value::text("x"));
    ds.post();
    EXPECT_EQ(t.asString(), "x");
    ds.prior();
    ds.next();
    EXPECT_EQ(t.asString(), "x");
    exec("UPDATE w SET t = 'y' WHERE n = 302");
    ds.requery();
    ds.setRecNo(302);
    EXPECT_EQ(t.asString(), "y");
}

// Rows are read in blocks through ODBC (arrays of rows bound to every
// column): each value and each null of every kind reads as it does a row at
// a time, whether the rows end inside a block, at its end or just past it,
// and a text whose characters take four bytes each fills its column.
TEST_P(BackendTest, RowsReadInBlocksGiveEveryValueAndNull)
{
    const bool mariaDb = backend().name == "MariaDbOdbc";
    exec("CREATE TABLE k (id INTEGER NOT NULL PRIMARY KEY, i INTEGER, f FLOAT, d DECIMAL(12,3), "
         "t VARCHAR(12), w "
        + backend().dateTimeType + ", u " + (mariaDb ? "BIGINT UNSIGNED" : "BIGINT") + ")");
    constexpr int kColumns = 6; // besides the key: row n has column n % 7 null (0: none)
    const std::string emoji = "\xF0\x9F\x98\x80";
    const auto text = [&](int n) {
        if (n == 3) {
            std::string full;
            for (int i = 0; i < 12; ++i)
                full += emoji;
            return full;
        }
        return "über " + std::to_string(n);
    };
    const auto when = [](int n) { return *encodeDateTime(2024, 1, n % 28 + 1, 10, 30, n % 60); };
    const auto unsignedText = [&](int n) {
        return mariaDb ? std::to_string(18446744073709551615ULL - std::uint64_t(n))
                       : std::to_string(9223372036854775807LL - n);
    };
    for (const int rows : { 0, 1, 15, 16, 17, 33 }) {
        SCOPED_TRACE(rows);
        exec("DELETE FROM k");
        for (int n = 1; n <= rows; ++n) {
            const int nulled = n % (kColumns + 1);
            const auto value = [&](int column, Value v) { return nulled == column ? Value() : v; };
            conn().executeCommand("INSERT INTO k VALUES (?, ?, ?, ?, ?, ?, "
                    + std::string(nulled == 6 ? "NULL" : unsignedText(n)) + ")",
                { Value::integer(n), value(1, Value::integer(-1000LL * n)),
                    value(2, Value::real(n + 0.25)),
                    value(3, *Value::decimal(std::to_string(n) + ".125")),
                    value(4, Value::text(text(n))), value(5, Value::dateTime(when(n))) });
        }
        auto r = conn().execute("SELECT id, i, f, d, t, w, u FROM k ORDER BY id");
        int n = 0;
        while (r->next()) {
            ++n;
            SCOPED_TRACE(n);
            const int nulled = n % (kColumns + 1);
            ASSERT_EQ(r->value(0).asInteger(), n);
            for (int c = 1; c <= kColumns; ++c)
                EXPECT_EQ(r->value(c).isNull(), c == nulled) << "column " << c;
            if (nulled != 1) {
                EXPECT_EQ(r->value(1).asInteger(), -1000LL * n);
            }
            if (nulled != 2) {
                EXPECT_DOUBLE_EQ(r->value(2).asFloat(), n + 0.25);
            }
            if (nulled != 3) {
                EXPECT_DOUBLE_EQ(r->value(3).asFloat(), n + 0.125);
                if (backend().exactDecimals) {
                    EXPECT_EQ(r->value(3).kind(), Value::Kind::Decimal);
                }
            }
            if (nulled != 4) {
                EXPECT_EQ(r->value(4).asText(), text(n));
            }
            if (nulled != 5) {
                EXPECT_NEAR(r->value(5).toDateTime().value_or(0), when(n), 1e-6);
            }
            if (nulled != 6) {
                EXPECT_EQ(r->value(6).asText(), unsignedText(n));
            }
        }
        EXPECT_EQ(n, rows);
    }
}

TEST_P(BackendTest, EditsAreWrittenBackByKey)
{
    exec("CREATE TABLE person (id " + backend().autoIncKey
        + ", name VARCHAR(40), age INTEGER DEFAULT 7)");
    for (const char* row : { "('Ann', 30)", "('Bob', 40)", "('Cid', 50)" })
        exec(std::string("INSERT INTO person (name, age) VALUES ") + row);

    Dataset ds(conn());
    ds.openTable("person");
    ASSERT_TRUE(ds.canModify());
    ASSERT_TRUE(ds.locate({ "name" }, { Value::text("Bob") }));
    ds.edit();
    EXPECT_EQ(ds.state(), DatasetState::Edit);
    ds.fieldByName("age").setValue(Value::integer(41));
    ds.post();
    EXPECT_EQ(ds.state(), DatasetState::Browse);
    EXPECT_EQ(conn().scalar("SELECT age FROM person WHERE name = 'Bob'").asInteger(), 41);

    ds.edit();
    ds.fieldByName("age").setAsString("99");
    EXPECT_EQ(ds.fieldByName("age").asInteger(), 99);
    ds.cancel();
    EXPECT_EQ(ds.fieldByName("age").asInteger(), 41);
    EXPECT_EQ(conn().scalar("SELECT age FROM person WHERE name = 'Bob'").asInteger(), 41);

    // Insert before Bob: database defaults and the new key come back after the post.
    ds.insert();
    EXPECT_EQ(ds.recNo(), 2);
    ds.fieldByName("name").setValue(Value::text("Dan"));
    ds.post();
    EXPECT_EQ(ds.recordCount(), 4);
    EXPECT_EQ(ds.recNo(), 2);
    EXPECT_EQ(ds.fieldByName("name").asString(), "Dan");
    EXPECT_EQ(ds.fieldByName("age").asInteger(), 7);
    EXPECT_FALSE(ds.fieldByName("id").isNull());

    ds.append();
    ds.fieldByName("name").setValue(Value::text("Eve"));
    ds.post();
    EXPECT_EQ(ds.recNo(), 5);
    EXPECT_EQ(
        fieldTexts(ds, "name"), (std::vector<std::string> { "Ann", "Dan", "Bob", "Cid", "Eve" }));

    ds.last();
    ds.deleteRecord();
    EXPECT_EQ(ds.recordCount(), 4);
    EXPECT_EQ(ds.fieldByName("name").asString(), "Cid");
    EXPECT_EQ(conn().scalar("SELECT count(*) FROM person").asInteger(), 4);

    // Moving with a changed record posts it; with an unchanged one drops the edit.
    ds.first();
    ds.edit();
    ds.fieldByName("age").setValue(Value::integer(31));
    ds.next();
    EXPECT_EQ(ds.state(), DatasetState::Browse);
    EXPECT_EQ(conn().scalar("SELECT age FROM person WHERE name = 'Ann'").asInteger(), 31);

    Dataset other(conn());
    other.openTable("person");
    EXPECT_EQ(other.recordCount(), 4);
}

TEST_P(BackendTest, ValuesOfEveryKindSurviveAnEditRoundTrip)
{
    exec("CREATE TABLE v (id " + backend().autoIncKey + ", t VARCHAR(20), i INTEGER, f FLOAT, d "
        + backend().dateTimeType + ", b " + backend().blobType + ", ok " + backend().booleanType
        + ")");
    Dataset ds(conn());
    ds.openTable("v");
    EXPECT_EQ(ds.fieldByName("ok").type(), FieldType::Boolean);
    ds.append();
    const double when = *encodeDateTime(2023, 12, 31, 23, 59, 58);
    const Blob bytes { 'D', 'A', 0, 'Z', 0xFF };
    ds.fieldByName("t").setValue(Value::text("über"));
    ds.fieldByName("i").setAsString("-12");
    ds.fieldByName("f").setAsString("3,25", ',');
    ds.fieldByName("d").setValue(Value::dateTime(when));
    ds.fieldByName("b").setValue(Value::blob(bytes));
    ds.fieldByName("ok").setAsString("True");
    ds.post();

    Dataset again(conn());
    again.openTable("v");
    ASSERT_EQ(again.recordCount(), 1);
    EXPECT_EQ(again.fieldByName("t").asString(), "über");
    EXPECT_EQ(again.fieldByName("i").asInteger(), -12);
    EXPECT_DOUBLE_EQ(again.fieldByName("f").asFloat(), 3.25);
    EXPECT_NEAR(again.fieldByName("d").asDateTime(), when, 1e-6);
    EXPECT_EQ(again.fieldByName("d").asString(), "2023-12-31 23:59:58");
    EXPECT_EQ(again.fieldByName("b").asBlob(), bytes);
    EXPECT_EQ(again.fieldByName("ok").asString(), "True");
    EXPECT_TRUE(again.fieldByName("ok").asBoolean());

    again.edit();
    EXPECT_THROW(again.fieldByName("i").setAsString("abc"), DatabaseError);
    again.fieldByName("t").setValue(Value());
    again.post();
    EXPECT_TRUE(conn().scalar("SELECT t FROM v").isNull());
}

// A whole number past the signed 64-bit range, set as text with or without
// its plus sign, is written as it is given where the column holds it (an
// unsigned BIGINT, a NUMERIC(20,0)) and refused where it would be stored as
// another number (SQLite's INTEGER holds doubles past that range); a
// refused record is not written at all.
TEST_P(BackendTest, WholeNumbersPastTheSignedRangeAreWrittenAsGivenOrRefused)
{
    const bool sqlite = backend().rowIds;
    const bool mariaDb = backend().name == "MariaDbOdbc";
    exec(std::string("CREATE TABLE big (id INTEGER NOT NULL PRIMARY KEY, n ")
        + (sqlite         ? "INTEGER"
                : mariaDb ? "BIGINT UNSIGNED"
                          : "NUMERIC(20,0)")
        + ")");
    const struct {
        int id;
        const char* text;
        const char* held; // nullptr: refused on SQLite
    } cases[] = {
        { 1, "+18446744073709551615", nullptr },
        { 2, "18446744073709551615", nullptr },
        { 3, "9223372036854775808", nullptr },
        { 4, "+9223372036854775807", "9223372036854775807" },
    };
    Dataset ds(conn());
    ds.openTable("big");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ds.append();
        ds.fieldByName("id").setValue(Value::integer(c.id));
        ds.fieldByName("n").setAsString(c.text);
        const std::string digits = c.text[0] == '+' ? c.text + 1 : c.text;
        if (sqlite && !c.held) {
            try {
                ds.post();
                ADD_FAILURE() << "stored as " << conn().scalar("SELECT n FROM big").asText();
            } catch (const DatabaseError& e) {
                EXPECT_NE(e.text().find("out of the range"), std::string::npos) << e.text();
            }
            ds.cancel();
            EXPECT_EQ(conn()
                          .scalar("SELECT COUNT(*) FROM big WHERE id = " + std::to_string(c.id))
                          .asInteger(),
                0);
            continue;
        }
        ds.post();
        const std::string where = " FROM big WHERE id = " + std::to_string(c.id);
        EXPECT_EQ(
            conn()
                .scalar("SELECT CAST(n AS " + std::string(mariaDb ? "CHAR" : "TEXT") + ")" + where)
                .asText(),
            digits);
        Dataset again(conn());
        again.openQuery("SELECT n" + where);
        EXPECT_EQ(again.fieldByName("n").asString(), digits);
    }
}

TEST_P(BackendTest, JoinsAndAggregatesAreReadOnly)
{
    exec("CREATE TABLE a (id INTEGER NOT NULL PRIMARY KEY, x VARCHAR(5))");
    exec("CREATE TABLE b (id INTEGER NOT NULL PRIMARY KEY, a_id INTEGER, y VARCHAR(5))");
    exec("INSERT INTO a VALUES (1, 'one')");
    exec("INSERT INTO b VALUES (1, 1, 'uno')");
    Dataset ds(conn());
    ASSERT_TRUE(ds.openQuery("SELECT a.x, b.y FROM a JOIN b ON b.a_id = a.id"));
    EXPECT_EQ(ds.recordCount(), 1);
    EXPECT_EQ(ds.field(1).asString(), "uno");
    EXPECT_FALSE(ds.canModify());
    EXPECT_TRUE(ds.updateTable().empty());
    try {
        ds.edit();
        FAIL() << "edit allowed";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.source(), "Dataset");
    }
    ASSERT_TRUE(ds.openQuery("SELECT count(*) AS c FROM a"));
    EXPECT_FALSE(ds.canModify());
    EXPECT_EQ(ds.field(0).asInteger(), 1);
}

TEST_P(BackendTest, QueryResultsWithTheirKeyCanBeEdited)
{
    exec("CREATE TABLE person (id INTEGER NOT NULL PRIMARY KEY, name VARCHAR(40), age INTEGER)");
    exec("INSERT INTO person VALUES (1, 'Ann', 30)");
    exec("INSERT INTO person VALUES (2, 'Bob', 40)");
    exec("INSERT INTO person VALUES (3, 'Cid', 50)");
    Dataset ds(conn());
    ASSERT_TRUE(ds.openQuery(
        "SELECT * FROM person WHERE age > ? ORDER BY age DESC", { Value::integer(35) }));
    EXPECT_EQ(ds.recordCount(), 2);
    EXPECT_EQ(ds.fieldByName("name").asString(), "Cid");
    ASSERT_TRUE(ds.canModify());
    ds.edit();
    ds.fieldByName("age").setValue(Value::integer(51));
    ds.post();
    EXPECT_EQ(conn().scalar("SELECT age FROM person WHERE id = 3").asInteger(), 51);
    EXPECT_EQ(ds.fieldByName("age").asInteger(), 51);
    ds.next();
    ds.deleteRecord();
    EXPECT_EQ(conn().scalar("SELECT count(*) FROM person").asInteger(), 2);
}

// Two users of one table: an edit finds its row by the key and the values
// read of the fields it changes; a row changed or deleted meanwhile fails
// the post, nothing is written and the edit stays pending.
TEST_P(BackendTest, EditsNeverOverwriteWhatSomeoneElseChanged)
{
    exec("CREATE TABLE stock (id INTEGER NOT NULL PRIMARY KEY, name VARCHAR(20), qty INTEGER, "
         "made "
        + backend().dateTimeType + ")");
    for (int i = 1; i <= 4; ++i)
        exec("INSERT INTO stock (id, name, qty, made) VALUES (" + std::to_string(i) + ", 'item "
            + std::to_string(i) + "', " + std::to_string(10 * i) + ", NULL)");
    exec("UPDATE stock SET made = '2021-03-04 05:06:07' WHERE id = 4");
    Connection other(m_db.connectionText);
    const std::string located = "Row cannot be located for updating. Some values may have been "
                                "changed since it was last read.";
    for (const bool query : { false, true }) {
        SCOPED_TRACE(query ? "query" : "table");
        Dataset ds(conn());
        if (query)
            ASSERT_TRUE(ds.openQuery("SELECT id, name, qty, made FROM stock ORDER BY id"));
        else
            ds.openTable("stock");
        ASSERT_TRUE(ds.canModify());
        Field& qty = ds.fieldByName("qty");
        const std::int64_t q1 = qty.asInteger();
        // Someone else changes the field this edit changes: refused.
        other.executeCommand("UPDATE stock SET qty = qty + 1 WHERE id = 1");
        ds.edit();
        qty.setValue(Value::integer(500));
        try {
            ds.post();
            FAIL() << "overwrote another user's change";
        } catch (const DatabaseError& e) {
            EXPECT_EQ(e.text(), located);
        }
        EXPECT_EQ(ds.state(), DatasetState::Edit);
        EXPECT_EQ(qty.asInteger(), 500);
        EXPECT_EQ(conn().scalar("SELECT qty FROM stock WHERE id = 1").asInteger(), q1 + 1);
        ds.cancel();
        // ... another field of the row: written, and the other change kept.
        ds.next();
        other.executeCommand("UPDATE stock SET qty = qty + 1 WHERE id = 2");
        ds.edit();
        ds.fieldByName("name").setValue(Value::text(query ? "q" : "t"));
        ds.post();
        EXPECT_EQ(conn().scalar("SELECT name FROM stock WHERE id = 2").asText(), query ? "q" : "t");
        EXPECT_EQ(ds.fieldByName("qty").asInteger(),
            conn().scalar("SELECT qty FROM stock WHERE id = 2").asInteger());
        // A row deleted meanwhile can be neither edited nor deleted.
        ds.next();
        ASSERT_EQ(ds.fieldByName("id").asInteger(), 3);
        other.executeCommand(
            query ? "UPDATE stock SET id = 30 WHERE id = 3" : "DELETE FROM stock WHERE id = 3");
        ds.edit();
        qty.setValue(Value::integer(7));
        EXPECT_THROW(ds.post(), DatabaseError);
        EXPECT_EQ(ds.state(), DatasetState::Edit);
        ds.cancel();
        EXPECT_THROW(ds.deleteRecord(), DatabaseError);
        EXPECT_EQ(conn().scalar("SELECT count(*) FROM stock WHERE qty = 7").asInteger(), 0);
        if (query)
            other.executeCommand("UPDATE stock SET id = 3 WHERE id = 30");
        else
            other.executeCommand("INSERT INTO stock (id, name, qty) VALUES (3, 'item 3', 30)");
        // A date read as it is stored is found again, and a changed one is not.
        ds.next();
        ASSERT_EQ(ds.fieldByName("id").asInteger(), 4);
        ds.edit();
        ds.fieldByName("made").setValue(Value::dateTime(*encodeDateTime(2022, 1, 2, 3, 4, 5)));
        ds.post();
        EXPECT_FALSE(ds.fieldByName("made").isNull()); // what this user now sees
        other.executeCommand("UPDATE stock SET made = NULL WHERE id = 4");
        ds.edit();
        ds.fieldByName("made").setValue(Value::dateTime(*encodeDateTime(2023, 1, 2, 3, 4, 5)));
        EXPECT_THROW(ds.post(), DatabaseError);
        ds.cancel();
        EXPECT_TRUE(conn().scalar("SELECT made FROM stock WHERE id = 4").isNull());
        other.executeCommand("UPDATE stock SET made = '2021-03-04 05:06:07' WHERE id = 4");
    }
}

// An edit is checked against the record as it was read when the edit
// began: rows read again while it is pending (a walk dropping the rows
// read, a page read anew) never stand in for it, so a row someone else
// changed meanwhile is refused, however often it is posted, and keeps what
// the other user wrote.
TEST_P(BackendTest, AnEditIsCheckedAgainstTheRowAsReadWhenItBegan)
{
    exec("CREATE TABLE stock (id INTEGER NOT NULL PRIMARY KEY, name VARCHAR(20), qty INTEGER)");
    exec("INSERT INTO stock (id, name, qty) VALUES (1, 'pen', 10), (2, 'ink', 20)");
    Connection other(m_db.connectionText);
    for (const bool query : { false, true }) {
        SCOPED_TRACE(query ? "query" : "table");
        exec("UPDATE stock SET name = 'pen', qty = 10 WHERE id = 1");
        Dataset ds(conn());
        if (query)
            ASSERT_TRUE(ds.openQuery("SELECT id, name, qty FROM stock ORDER BY id"));
        else
            ds.openTable("stock");
        ds.edit();
        ds.fieldByName("name").setValue(Value::text("mine"));
        other.executeCommand("UPDATE stock SET name = 'theirs', qty = 11 WHERE id = 1");
        for (int attempt = 0; attempt < 2; ++attempt) {
            // What a walk or a grid does while the edit is pending.
            ds.rereadRecords();
            ASSERT_EQ(ds.recordAt(2).at(0).asInteger(), 2);
            (void)ds.recordAt(1);
            EXPECT_THROW(ds.post(), DatabaseError) << "attempt " << attempt;
            EXPECT_EQ(ds.state(), DatasetState::Edit);
        }
        EXPECT_EQ(conn().scalar("SELECT name FROM stock WHERE id = 1").asText(), "theirs");
        ds.cancel();
        // Begun on the row read again, the edit is written.
        ds.requery();
        ASSERT_EQ(ds.fieldByName("name").asString(), "theirs");
        ds.edit();
        ds.fieldByName("name").setValue(Value::text("mine"));
        ds.rereadRecords();
        ds.post();
        EXPECT_EQ(conn().scalar("SELECT name FROM stock WHERE id = 1").asText(), "mine");
        EXPECT_EQ(conn().scalar("SELECT qty FROM stock WHERE id = 1").asInteger(), 11);
    }
}

// A statement's rows come in its own order, whatever the keys' order.
TEST_P(BackendTest, QueriesKeepTheirStatementsOrder)
{
    exec("CREATE TABLE word (id INTEGER NOT NULL PRIMARY KEY, w VARCHAR(10), n INTEGER)");
    exec("INSERT INTO word VALUES (1, 'pear', 3), (2, 'apple', 1), (3, 'fig', 2), (4, 'kiwi', 5)");
    exec("CREATE VIEW word_view AS SELECT id, w FROM word WHERE n > 1");
    Dataset ds(conn());
    ASSERT_TRUE(ds.openQuery("SELECT w, id FROM word ORDER BY 1"));
    EXPECT_EQ(fieldTexts(ds, "w"), (std::vector<std::string> { "apple", "fig", "kiwi", "pear" }));
    EXPECT_TRUE(ds.canModify());
    ASSERT_TRUE(ds.openQuery("SELECT id, w FROM word ORDER BY n DESC LIMIT 2"));
    EXPECT_EQ(fieldTexts(ds, "w"), (std::vector<std::string> { "kiwi", "pear" }));
    ASSERT_TRUE(ds.openQuery("SELECT id, (SELECT w FROM word x WHERE x.id = word.id + 1) AS nxt "
                             "FROM word ORDER BY id"));
    EXPECT_EQ(fieldTexts(ds, "nxt"), (std::vector<std::string> { "apple", "fig", "kiwi", "" }));
    EXPECT_FALSE(ds.canModify());
    ASSERT_TRUE(ds.openQuery("SELECT * FROM word_view ORDER BY w DESC"));
    EXPECT_EQ(fieldTexts(ds, "w"), (std::vector<std::string> { "pear", "kiwi", "fig" }));
}

TEST_P(BackendTest, TablesWithoutKeyAreWrittenByTheirValues)
{
    exec("CREATE TABLE plain (name VARCHAR(10), n INTEGER)");
    exec("INSERT INTO plain VALUES ('one', 1)");
    exec("INSERT INTO plain VALUES ('dup', 2)");
    exec("INSERT INTO plain VALUES ('dup', 2)");
    Dataset ds(conn());
    ds.openTable("plain");
    ASSERT_TRUE(ds.canModify());
    ds.edit();
    ds.fieldByName("n").setValue(Value::integer(10));
    ds.post();
    EXPECT_EQ(conn().scalar("SELECT n FROM plain WHERE name = 'one'").asInteger(), 10);
    EXPECT_EQ(ds.fieldByName("n").asInteger(), 10) << "the posted record shows its new value";

    ds.next();
    ds.edit();
    ds.fieldByName("n").setValue(Value::integer(3));
    if (backend().rowIds) {
        ds.post(); // the hidden row key tells the twins apart
        EXPECT_EQ(conn().scalar("SELECT count(*) FROM plain WHERE n = 3").asInteger(), 1);
    } else {
        // Two rows hold the same values: neither is changed.
        try {
            ds.post();
            FAIL() << "an ambiguous row was written";
        } catch (const DatabaseError& e) {
            EXPECT_NE(e.text().find("Row cannot be located"), std::string::npos) << e.what();
        }
        EXPECT_EQ(conn().scalar("SELECT count(*) FROM plain WHERE n = 2").asInteger(), 2);
        ds.cancel();
    }
}

TEST_P(BackendTest, SortsByFieldsAndKeepsTheCurrentRecord)
{
    exec("CREATE TABLE s (id " + backend().autoIncKey + ", grp VARCHAR(5), v INTEGER)");
    for (const char* row : { "('b', 2)", "('a', 3)", "('b', 1)", "(NULL, 5)", "('a', 1)" })
        exec(std::string("INSERT INTO s (grp, v) VALUES ") + row);
    const auto pairs = [](Dataset& ds) {
        std::vector<std::string> out;
        for (int r = 1; r <= ds.recordCount(); ++r) {
            const auto row = ds.recordValues(r);
            out.push_back(row[std::size_t(ds.fieldByName("grp").index())].asText()
                + row[std::size_t(ds.fieldByName("v").index())].asText());
        }
        return out;
    };
    const std::vector<std::string> sorted { "5", "a3", "a1", "b2", "b1" };

    Dataset table(conn());
    table.openTable("s");
    ASSERT_TRUE(table.locate({ "grp", "v" }, { Value::text("b"), Value::integer(1) }));
    table.sort("grp ASC, [v] DESC");
    EXPECT_EQ(pairs(table), sorted);
    EXPECT_EQ(table.recNo(), 5);
    EXPECT_EQ(table.fieldByName("v").asInteger(), 1);
    EXPECT_EQ(table.sortOrder().size(), 2u);
    table.sort(std::vector<SortItem> {});
    EXPECT_EQ(pairs(table), (std::vector<std::string> { "b2", "a3", "b1", "5", "a1" }));
    EXPECT_THROW(table.sort("nope"), DatabaseError);

    Dataset query(conn());
    ASSERT_TRUE(query.openQuery("SELECT grp, v FROM s WHERE v > 0"));
    query.sort({ { "grp", false }, { "v", true } });
    EXPECT_EQ(pairs(query), sorted);
}

TEST_P(BackendTest, LocateHonoursCaseAndPartialOptions)
{
    exec("CREATE TABLE p (id " + backend().autoIncKey + ", name VARCHAR(20), n INTEGER)");
    for (const char* row : { "('Anna', 1)", "('anders', 2)", "('Bert', 3)" })
        exec(std::string("INSERT INTO p (name, n) VALUES ") + row);
    Dataset ds(conn());
    ds.openTable("p");
    ds.last();
    EXPECT_TRUE(ds.locate({ "name" }, { Value::text("anders") }));
    EXPECT_EQ(ds.recNo(), 2);
    EXPECT_FALSE(ds.locate({ "name" }, { Value::text("ANNA") }));
    EXPECT_EQ(ds.recNo(), 2);
    EXPECT_TRUE(ds.locate({ "name" }, { Value::text("ANNA") }, LocateCaseInsensitive));
    EXPECT_EQ(ds.recNo(), 1);
    EXPECT_TRUE(
        ds.locate({ "name" }, { Value::text("AND") }, LocateCaseInsensitive | LocatePartialKey));
    EXPECT_EQ(ds.recNo(), 2);
    EXPECT_FALSE(ds.locate({ "name" }, { Value::text("Ber") }));
    EXPECT_TRUE(ds.locate({ "name" }, { Value::text("Ber") }, LocatePartialKey));
    EXPECT_EQ(ds.recNo(), 3);
    EXPECT_TRUE(ds.locate({ "n" }, { Value::text("1") }));
    EXPECT_EQ(ds.recNo(), 1);
    EXPECT_FALSE(ds.locate({ "n" }, { Value::text("x") }));
}

TEST_P(BackendTest, BookmarksReturnToTheirRecordUntilItIsDeleted)
{
    exec("CREATE TABLE t (id " + backend().autoIncKey + ", n INTEGER)");
    for (int i = 1; i <= 5; ++i)
        conn().executeCommand("INSERT INTO t (n) VALUES (?)", { Value::integer(i) });
    Dataset ds(conn());
    ds.openTable("t");
    ds.setRecNo(3);
    const Bookmark mark = ds.bookmark();
    ASSERT_TRUE(mark.isSet());
    const Bookmark fifth = ds.bookmarkAt(5);
    EXPECT_EQ(ds.recNo(), 3) << "taking a row's bookmark does not move";
    EXPECT_EQ(ds.recNoOf(mark), 3);
    EXPECT_THROW(ds.bookmarkAt(6), std::out_of_range);
    ds.sort("n DESC");
    ds.first();
    EXPECT_TRUE(ds.bookmarkValid(mark));
    EXPECT_EQ(ds.recNoOf(fifth), 1) << "a bookmark follows its record through a sort";
    EXPECT_EQ(ds.bookmarkAt(1), fifth);
    ds.gotoBookmark(mark);
    EXPECT_EQ(ds.fieldByName("n").asInteger(), 3);
    ds.deleteRecord();
    EXPECT_FALSE(ds.bookmarkValid(mark));
    EXPECT_EQ(ds.recNoOf(mark), 0);
    EXPECT_THROW(ds.gotoBookmark(mark), DatabaseError);
    const Bookmark other = ds.bookmark();
    ds.requery();
    EXPECT_FALSE(ds.bookmarkValid(other));
}

TEST_P(BackendTest, EventsComeInTheClassLibraryOrder)
{
    exec("CREATE TABLE t (id " + backend().autoIncKey + ", n INTEGER)");
    for (int i = 1; i <= 3; ++i)
        conn().executeCommand("INSERT INTO t (n) VALUES (?)", { Value::integer(i) });
    Dataset ds(conn());
    std::vector<std::string> log;
    const auto record
        = [&](const char* name) { return [&log, name](Dataset&) { log.push_back(name); }; };
    DatasetEvents& e = ds.events();
    e.beforeOpen = record("beforeOpen");
    e.afterOpen = record("afterOpen");
    e.beforeClose = record("beforeClose");
    e.afterClose = record("afterClose");
    e.beforeScroll = record("beforeScroll");
    e.afterScroll = record("afterScroll");
    e.beforeEdit = record("beforeEdit");
    e.afterEdit = record("afterEdit");
    e.beforeInsert = record("beforeInsert");
    e.afterInsert = record("afterInsert");
    e.beforePost = record("beforePost");
    e.afterPost = record("afterPost");
    e.beforeCancel = record("beforeCancel");
    e.afterCancel = record("afterCancel");
    e.beforeDelete = record("beforeDelete");
    e.afterDelete = record("afterDelete");
    e.onNewRecord = record("newRecord");
    e.onStateChange = [&](Dataset& d) { log.push_back("state" + std::to_string(int(d.state()))); };
    e.onDataChange
        = [&](Dataset&, Field* f) { log.push_back(f ? "change:" + f->name() : "change"); };
    using Log = std::vector<std::string>;
    const auto take = [&] {
        Log out;
        out.swap(log);
        return out;
    };

    ds.openTable("t");
    EXPECT_EQ(take(), (Log { "beforeOpen", "state1", "change", "afterOpen", "afterScroll" }));
    ds.next();
    EXPECT_EQ(take(), (Log { "beforeScroll", "change", "afterScroll" }));
    ds.edit();
    ds.fieldByName("n").setValue(Value::integer(20));
    ds.post();
    EXPECT_EQ(take(),
        (Log { "beforeEdit", "state2", "change", "afterEdit", "change:n", "beforePost", "state1",
            "change", "afterPost" }));
    ds.append();
    ds.cancel();
    EXPECT_EQ(take(),
        (Log { "beforeInsert", "beforeScroll", "state3", "newRecord", "change", "afterInsert",
            "afterScroll", "beforeCancel", "state1", "change", "afterCancel" }));
    ds.deleteRecord();
    EXPECT_EQ(
        take(), (Log { "beforeDelete", "beforeScroll", "change", "afterDelete", "afterScroll" }));

    // Disabled controls hold the notifications; the last enable sends them once.
    ds.disableControls();
    ds.disableControls();
    ds.first();
    ds.edit();
    ds.enableControls();
    EXPECT_EQ(take(), (Log { "beforeScroll", "afterScroll", "beforeEdit", "afterEdit" }));
    ds.enableControls();
    EXPECT_EQ(take(), (Log { "state2", "change" }));
    ds.cancel();
    take();

    // A before-handler that throws stops the operation.
    e.beforeEdit = [](Dataset&) { throw std::runtime_error("no"); };
    EXPECT_THROW(ds.edit(), std::runtime_error);
    EXPECT_EQ(ds.state(), DatasetState::Browse);
    e.beforeEdit = nullptr;

    // Values set by the new-record handler do not make the record modified.
    e.onNewRecord = [](Dataset& d) { d.fieldByName("n").setValue(Value::integer(77)); };
    ds.append();
    EXPECT_FALSE(ds.modified());
    EXPECT_EQ(ds.fieldByName("n").asInteger(), 77);
    ds.first(); // unmodified: dropped
    EXPECT_EQ(ds.recordCount(), 2);
    ds.append();
    ds.fieldByName("n").setValue(Value::integer(78));
    ds.post();
    EXPECT_EQ(ds.recordCount(), 3);
    take();

    ds.close();
    EXPECT_EQ(take(), (Log { "beforeClose", "state0", "afterClose" }));
}

TEST_P(BackendTest, PostErrorHandlerCanRetry)
{
    exec("CREATE TABLE r (id INTEGER NOT NULL PRIMARY KEY, name VARCHAR(10) NOT NULL)");
    Dataset ds(conn());
    ds.openTable("r");
    int calls = 0;
    ds.events().onPostError = [&](Dataset& d, const DatabaseError&) {
        ++calls;
        d.fieldByName("name").setValue(Value::text("fixed"));
        return PostErrorAction::Retry;
    };
    ds.append();
    ds.fieldByName("id").setValue(Value::integer(1));
    ds.post(); // NOT NULL refused, the handler fills the name, the retry succeeds
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(conn().scalar("SELECT name FROM r").asText(), "fixed");

    ds.events().onPostError = nullptr;
    ds.append();
    ds.fieldByName("id").setValue(Value::integer(2));
    EXPECT_THROW(ds.post(), DatabaseError);
    EXPECT_EQ(ds.state(), DatasetState::Insert);
    ds.cancel();
    EXPECT_EQ(ds.recordCount(), 1);
}

TEST_P(BackendTest, RequerySeesChangesAndCommandsLeaveTheDatasetAlone)
{
    exec("CREATE TABLE t (id " + backend().autoIncKey + ", n INTEGER)");
    exec("INSERT INTO t (n) VALUES (1)");
    Dataset ds(conn());
    ds.openTable("t");
    exec("INSERT INTO t (n) VALUES (2)");
    EXPECT_EQ(ds.recordCount(), 1);
    ds.requery();
    EXPECT_EQ(ds.recordCount(), 2);
    EXPECT_FALSE(ds.openQuery("UPDATE t SET n = n + 10"));
    EXPECT_TRUE(ds.active());
    EXPECT_EQ(ds.tableName(), "t");
    EXPECT_EQ(conn().scalar("SELECT sum(n) FROM t").asInteger(), 23);
}

TEST_P(BackendTest, QuotedNamesWithBlanksAndQuoteCharacters)
{
    const std::string table = "my ]odd\" table";
    const std::string q = conn().quoteIdentifier(table);
    exec("CREATE TABLE " + q + " (" + conn().quoteIdentifier("first name")
        + " VARCHAR(20), k INTEGER NOT NULL PRIMARY KEY)");
    EXPECT_TRUE(conn().tableExists(table));
    Dataset ds(conn());
    ds.openTable(table);
    ds.append();
    ds.fieldByName("first name").setValue(Value::text("Zoë"));
    ds.fieldByName("k").setValue(Value::integer(1));
    ds.post();
    ds.requery();
    EXPECT_EQ(ds.fieldByName("first name").asString(), "Zoë");
    ds.edit();
    ds.fieldByName("first name").setValue(Value::text("Zoe"));
    ds.post();
    EXPECT_EQ(column(conn(), "SELECT " + conn().quoteIdentifier("first name") + " FROM " + q),
        std::vector<std::string> { "Zoe" });
}

TEST_P(BackendTest, ClosingTheConnectionClosesItsDatasets)
{
    exec("CREATE TABLE t (n INTEGER)");
    Dataset ds(conn());
    ds.openTable("t");
    conn().close();
    EXPECT_FALSE(ds.active());
    EXPECT_FALSE(conn().isOpen());
    EXPECT_THROW(conn().execute("SELECT 1"), DatabaseError);

    // A connection destroyed before its dataset leaves it closed and harmless.
    auto early = std::make_unique<Connection>(m_db.connectionText);
    auto late = std::make_unique<Dataset>(*early);
    late->openTable("t");
    early.reset();
    EXPECT_FALSE(late->active());
    late.reset();
}

} // namespace omx::db::test

namespace omx::db::test
{

TEST_P(BackendTest, StoredProceduresGiveBackOutputValuesAndRows)
{
    std::vector<ProcedureParameter> none;
    if (!backend().supportsProcedures) {
        EXPECT_TRUE(conn().procedures().empty());
        try {
            conn().executeProcedure("nothing", none);
            FAIL() << "a procedure ran";
        } catch (const DatabaseError& e) {
            if (conn().backend() == Backend::Sqlite) {
                EXPECT_STREQ(e.what(), "SQLite: stored procedures are not supported");
            }
        }
        return;
    }
    for (const std::string& sql : backend().procedureSql)
        exec(sql);

    std::vector<std::string> procs;
    for (const ProcedureInfo& p : conn().procedures())
        procs.push_back(p.name);
    EXPECT_TRUE(contains(procs, "add_two"));
    EXPECT_TRUE(contains(procs, "numbers"));

    const auto declared = conn().procedureParameters("add_two");
    ASSERT_EQ(declared.size(), 4u);
    EXPECT_EQ(declared[0].name, "a");
    EXPECT_EQ(declared[0].direction, ParameterDirection::Input);
    EXPECT_EQ(declared[2].name, "total");
    EXPECT_EQ(declared[2].direction, ParameterDirection::Output);
    EXPECT_TRUE(isIntegerType(declared[2].type));

    std::vector<ProcedureParameter> params;
    for (const ProcedureParameterInfo& d : declared)
        params.push_back({ d.name, d.type, d.direction, d.size, Value() });
    params[0].value = Value::integer(2);
    params[1].value = Value::integer(300);
    conn().executeProcedure("add_two", params);
    EXPECT_EQ(params[2].value.asInteger(), 302);
    EXPECT_EQ(params[3].value.asText(), "sum:302");

    std::vector<ProcedureParameter> withReturn { { "ret", FieldType::Integer,
                                                     ParameterDirection::ReturnValue, 0, Value() },
        { "x", FieldType::Integer, ParameterDirection::Input, 0, Value::integer(21) } };
    conn().executeProcedure("twice", withReturn);
    EXPECT_EQ(withReturn[0].value.asInteger(), 42);
    withReturn[0].value = Value::integer(5);
    conn().executeProcedure("nothing_back", withReturn);
    EXPECT_TRUE(withReturn[0].value.isNull());

    std::vector<ProcedureParameter> count { { "n", FieldType::Integer, ParameterDirection::Input, 0,
        Value::integer(4) } };
    Dataset ds(conn());
    ds.adopt(conn().executeProcedure("numbers", count));
    EXPECT_EQ(ds.recordCount(), 4);
    ds.last();
    EXPECT_EQ(ds.fieldByName("sq").asInteger(), 16);
    EXPECT_FALSE(ds.canModify());
}

} // namespace omx::db::test

namespace omx::db::test
{

// Text of every script reads back as written: bound as a parameter, written
// as SQL text, through a dataset, and after edits that find each row by its
// read text. UTF-16 units whose low byte is D8 to DB ("Ø", "Ú", "付",
// Georgian "ი") are those a driver's wide path cut short and corrupted.
TEST_P(BackendTest, TextOfEveryScriptReadsBackAsWritten)
{
    const std::vector<std::string> texts = {
        "Último Pau-De-Arar",
        "Øresund ÚÛÜÝ ØØ",
        "Съешь же ещё этих булок",
        "ქართული ენა ი",
        "付款 中文 日本語",
        "emoji 😀 🎉 𝄞",
    };
    exec("CREATE TABLE script (id INTEGER NOT NULL PRIMARY KEY, t VARCHAR(60))");
    for (std::size_t i = 0; i < texts.size(); ++i)
        conn().executeCommand("INSERT INTO script (id, t) VALUES (?, ?)",
            { Value::integer(std::int64_t(i)), Value::text(texts[i]) });
    exec("INSERT INTO script (id, t) VALUES (100, '" + texts[1] + "')");
    std::vector<std::string> expected = texts;
    expected.push_back(texts[1]);

    EXPECT_EQ(column(conn(), "SELECT t FROM script ORDER BY id"), expected);
    EXPECT_EQ(conn()
                  .scalar("SELECT count(*) FROM script WHERE t = ?", { Value::text(texts[3]) })
                  .asInteger(),
        1);
    Dataset ds(conn());
    ds.openTable("script");
    EXPECT_EQ(fieldTexts(ds, "t"), expected);

    for (ds.first(); !ds.eof(); ds.next()) {
        ds.edit();
        ds.fieldByName("t").setValue(Value::text(ds.fieldByName("t").asString() + " ✓"));
        ds.post();
    }
    for (std::string& t : expected)
        t += " ✓";
    EXPECT_EQ(column(conn(), "SELECT t FROM script ORDER BY id"), expected);

    // The database's own messages keep such characters too.
    try {
        conn().execute("SELECT * FROM " + conn().quoteIdentifier("Øre付ი"));
        FAIL() << "a missing table was read";
    } catch (const DatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find("Øre付ი"), std::string::npos) << e.what();
    }
}

// Only the opened database's tables, views and procedures are listed, tested
// and opened: a table named like a view of the server's own ("user") is an
// ordinary, editable table here.
TEST_P(BackendTest, OnlyTheOpenedDatabasesTablesAreListed)
{
    const std::string user = conn().quoteIdentifier("user");
    exec("CREATE TABLE " + user + " (id INTEGER NOT NULL PRIMARY KEY, name VARCHAR(20))");
    exec("INSERT INTO " + user + " (id, name) VALUES (1, 'ann')");
    exec("CREATE VIEW user_view AS SELECT * FROM " + user);

    EXPECT_EQ(conn().tableNames(), (std::vector<std::string> { "user", "user_view" }));
    EXPECT_TRUE(conn().procedures().empty());
    for (const char* other : { "db", "proc", "pg_class", "sqlite_master", "tables" })
        EXPECT_FALSE(conn().tableExists(other)) << other;

    Dataset ds(conn());
    ds.openTable("user");
    ASSERT_TRUE(ds.canModify());
    ds.edit();
    ds.fieldByName("name").setValue(Value::text("bob"));
    ds.post();
    EXPECT_EQ(column(conn(), "SELECT name FROM " + user), (std::vector<std::string> { "bob" }));
}

// A table name in another case: the existence test and the opening agree,
// and the table opens editable under its own name.
TEST_P(BackendTest, ATableNamedInAnotherCaseOpensThatTable)
{
    const std::string album = conn().quoteIdentifier("Album");
    exec("CREATE TABLE " + album + " (id INTEGER NOT NULL PRIMARY KEY, title VARCHAR(20))");
    exec("INSERT INTO " + album + " (id, title) VALUES (1, 'one')");
    ASSERT_TRUE(conn().tableExists("album"));
    Dataset ds(conn());
    ds.openTable("album");
    EXPECT_EQ(ds.recordCount(), 1);
    ASSERT_TRUE(ds.canModify());
    ds.edit();
    ds.fieldByName("title").setValue(Value::text("two"));
    ds.post();
    EXPECT_EQ(column(conn(), "SELECT title FROM " + album), (std::vector<std::string> { "two" }));

    Dataset missing(conn());
    EXPECT_THROW(missing.openTable("no_such_album"), DatabaseError);
}

TEST_P(BackendTest, AScriptRunsEachOfItsStatements)
{
    conn().executeScript("CREATE TABLE s (n INTEGER); INSERT INTO s (n) VALUES (1);\n"
                         "INSERT INTO s (n) VALUES (2); UPDATE s SET n = n * 10");
    EXPECT_EQ(
        column(conn(), "SELECT n FROM s ORDER BY n"), (std::vector<std::string> { "10", "20" }));
}

// An exact decimal read and not changed finds its row again, whatever its
// digits (0.99 is no double), on tables with and without a key; on the
// servers it keeps every digit its column holds, both ways.
TEST_P(BackendTest, ExactDecimalsFindTheirRowAndKeepTheirDigits)
{
    exec("CREATE TABLE price (id INTEGER NOT NULL PRIMARY KEY, amount NUMERIC(10,2), "
         "cur NUMERIC(19,4), wide NUMERIC(30,10))");
    exec("INSERT INTO price VALUES (1, 0.99, 0, 0), (2, 0.10, 0, 0), (3, 1234.56, 0, 0), "
         "(4, 1.98, 0, 0)");
    Dataset ds(conn());
    ds.openTable("price");
    for (const char* text : { "0.99", "0.1", "1234.56", "1.98" }) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ds.fieldByName("amount").asString(), text);
        ds.edit();
        ds.fieldByName("amount").setAsString("7.25");
        ds.post();
        EXPECT_EQ(ds.state(), DatasetState::Browse);
        ds.next();
    }
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM price WHERE amount = 7.25").asInteger(), 4);

    ds.first();
    ds.edit();
    ds.fieldByName("cur").setAsString("1234567890123.4567");
    ds.fieldByName("wide").setAsString("-12345678901234567890.0123456789");
    ds.post();
    if (backend().exactDecimals) {
        Dataset again(conn());
        again.openTable("price");
        EXPECT_EQ(again.fieldByName("cur").asString(), "1234567890123.4567");
        EXPECT_EQ(again.fieldByName("wide").asString(), "-12345678901234567890.0123456789");
        again.edit();
        again.fieldByName("cur").setAsString("1234567890123.4566");
        again.fieldByName("wide").setAsString("0.0000000001");
        again.post();
        EXPECT_EQ(
            conn().scalar("SELECT cur FROM price WHERE id = 1").asText(), "1234567890123.4566");
        EXPECT_EQ(conn().scalar("SELECT wide FROM price WHERE id = 1").asText(), "0.0000000001");
    }

    exec("CREATE TABLE loose_price (amount NUMERIC(10,2), note VARCHAR(5))");
    exec("INSERT INTO loose_price VALUES (0.99, 'a'), (0.10, 'b')");
    Dataset loose(conn());
    loose.openTable("loose_price");
    loose.edit();
    loose.fieldByName("note").setValue(Value::text("c"));
    loose.post();
    loose.next();
    loose.deleteRecord();
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM loose_price WHERE note = 'c'").asInteger(), 1);
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM loose_price").asInteger(), 1);
}

// A date-time read to the millisecond from a column that holds
// microseconds still finds its row: it can be changed, and a row of a
// table without a key changed and deleted.
TEST_P(BackendTest, DateTimesWithMicrosecondsFindTheirRow)
{
    const std::string type = backend().microDateTimeType;
    exec("CREATE TABLE stamp (id INTEGER NOT NULL PRIMARY KEY, at " + type + ", note VARCHAR(5))");
    exec("CREATE TABLE loose_stamp (at " + type + ", note VARCHAR(5))");
    for (const char* table : { "stamp (id, at, note) VALUES (1, ", "loose_stamp VALUES (" })
        exec(std::string("INSERT INTO ") + table + "'2024-05-01 12:34:56.123456', 'a')");

    Dataset ds(conn());
    ds.openTable("stamp");
    EXPECT_EQ(ds.fieldByName("at").asString(), "2024-05-01 12:34:56.123");
    ds.edit();
    ds.fieldByName("note").setValue(Value::text("b"));
    ds.post();
    ds.edit();
    ds.fieldByName("at").setAsString("2024-06-01 10:00:00");
    ds.post();
    EXPECT_EQ(ds.fieldByName("at").asString(), "2024-06-01 10:00:00");
    EXPECT_EQ(
        conn().scalar("SELECT note FROM stamp WHERE at = '2024-06-01 10:00:00'").asText(), "b");

    Dataset loose(conn());
    loose.openTable("loose_stamp");
    loose.edit();
    loose.fieldByName("note").setValue(Value::text("b"));
    loose.post();
    EXPECT_EQ(conn().scalar("SELECT note FROM loose_stamp").asText(), "b");
    loose.deleteRecord();
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM loose_stamp").asInteger(), 0);
}

// A TIME read, with or without a fraction of a second, or just written by
// the dataset, finds its row again.
TEST_P(BackendTest, TimesFindTheirRow)
{
    exec("CREATE TABLE shift (id INTEGER NOT NULL PRIMARY KEY, starts TIME, note VARCHAR(5))");
    exec("CREATE TABLE loose_shift (starts " + backend().microTimeType + ", note VARCHAR(5))");
    exec("INSERT INTO shift VALUES (1, '08:30:00', 'a')");
    // SQLite's ODBC driver reads times to the millisecond, and SQLite
    // compares them as text, in the form written here.
    const std::string starts = backend().rowIds ? "08:30:00.250" : "08:30:00.250001";
    exec("INSERT INTO loose_shift VALUES ('" + starts + "', 'a')");

    Dataset ds(conn());
    ds.openTable("shift");
    EXPECT_EQ(ds.fieldByName("starts").type(), FieldType::Time);
    EXPECT_EQ(ds.fieldByName("starts").asString(), "08:30:00");
    ds.edit();
    ds.fieldByName("starts").setAsString("09:15:00");
    ds.post();
    ds.append();
    ds.fieldByName("id").setValue(Value::integer(2));
    ds.fieldByName("starts").setAsString("10:00:00");
    ds.post();
    ds.edit();
    ds.fieldByName("starts").setAsString("11:00:00");
    ds.post();
    EXPECT_EQ(fieldTexts(ds, "starts"), (std::vector<std::string> { "09:15:00", "11:00:00" }));

    Dataset loose(conn());
    loose.openTable("loose_shift");
    loose.edit();
    loose.fieldByName("note").setValue(Value::text("b"));
    loose.post();
    loose.edit();
    loose.fieldByName("starts").setAsString("12:00:00");
    loose.post();
    loose.deleteRecord();
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM loose_shift").asInteger(), 0);
}

// A save whose values the server keeps as they were (a decimal rounded to
// what is stored, a CHAR's trailing blank) is no one else's change.
TEST_P(BackendTest, ASaveThatChangesNothingStoredIsNoConflict)
{
    exec("CREATE TABLE kept (id INTEGER NOT NULL PRIMARY KEY, amount NUMERIC(10,2), code CHAR(4))");
    exec("INSERT INTO kept VALUES (1, 1.25, 'ab')");
    Dataset ds(conn());
    ds.openTable("kept");
    ds.edit();
    ds.fieldByName("amount").setAsString("1.2501");
    ds.post();
    EXPECT_EQ(ds.state(), DatasetState::Browse);
    ds.edit();
    ds.fieldByName("code").setValue(Value::text("ab "));
    ds.post();
    EXPECT_EQ(ds.state(), DatasetState::Browse);
    if (backend().exactDecimals) { // SQLite keeps what it is given
        EXPECT_EQ(conn().scalar("SELECT amount FROM kept").asText(), "1.25");
    }
}

// Every kind of key finds its row on every back end, bound in the form the
// database stores it: a record read is changed and saved, its key changed,
// and a new record added, changed and deleted.
TEST_P(BackendTest, EveryKindOfKeyFindsItsRow)
{
    const bool sqlite = backend().rowIds;
    const bool mariaDb = backend().name == "MariaDbOdbc";
    struct KeyKind {
        std::string name, type, stored; // the column's type and a key it holds
        Value changed, added; // a key it is changed to, the key of a new record
    };
    const double day = *encodeDateTime(2024, 5, 1);
    const double noon = *encodeDateTime(1899, 12, 30, 12, 0, 0, 250);
    std::vector<KeyKind> kinds {
        { "whole", "INTEGER", "7", Value::integer(8), Value::integer(-9) },
        { "decimal", "NUMERIC(10,2)", "1.25", *Value::decimal("2.5"), *Value::decimal("-0.01") },
        { "date", "DATE", "'2024-05-01'", Value::dateTime(day + 31), Value::dateTime(day - 366) },
        { "time", backend().microTimeType, sqlite ? "'08:30:00.250'" : "'08:30:00.123456'",
            Value::dateTime(noon), Value::dateTime(noon + 0.25, sqlite ? 0 : 456000) },
        { "stamp", backend().microDateTimeType,
            sqlite ? "'2024-05-01 12:34:56.250'" : "'2024-05-01 12:34:56.000456'",
            Value::dateTime(day + 1.5, sqlite ? 0 : 7000), Value::dateTime(day + 2.75, 0) },
        { "padded", "VARCHAR(10)", "'ab  '", Value::text("cd "), Value::text("e   ") },
    };
    if (!sqlite)
        kinds.push_back(
            { "unsigned", mariaDb ? "BIGINT UNSIGNED" : "NUMERIC(20,0)", "18446744073709551615",
                *Value::decimal("9223372036854775808"), *Value::decimal("18446744073709551614") });
    for (const KeyKind& k : kinds) {
        SCOPED_TRACE(k.name);
        const std::string table = "key_" + k.name;
        exec("CREATE TABLE " + table + " (k " + k.type
            + " NOT NULL PRIMARY KEY, note VARCHAR(5), n INTEGER)");
        exec("INSERT INTO " + table + " (k, note, n) VALUES (" + k.stored + ", 'a', 1)");
        Dataset ds(conn());
        ds.openTable(table);
        ASSERT_EQ(ds.recordCount(), 1);
        EXPECT_EQ(ds.fieldByName("note").asString(), "a");
        ds.edit();
        ds.fieldByName("note").setValue(Value::text("b"));
        ds.post();
        ds.edit();
        ds.fieldByName("k").setValue(k.changed);
        ds.post();
        EXPECT_EQ(ds.fieldByName("note").asString(), "b");
        ds.edit();
        ds.fieldByName("n").setValue(Value::integer(2));
        ds.post();
        EXPECT_EQ(conn()
                      .scalar("SELECT COUNT(*) FROM " + table + " WHERE note = 'b' AND n = 2")
                      .asInteger(),
            1);

        ds.append();
        ds.fieldByName("k").setValue(k.added);
        ds.fieldByName("note").setValue(Value::text("c"));
        ds.post();
        EXPECT_EQ(ds.fieldByName("note").asString(), "c");
        ds.edit();
        ds.fieldByName("n").setValue(Value::integer(3));
        ds.post();
        EXPECT_EQ(ds.fieldByName("n").asInteger(), 3);
        EXPECT_EQ(conn()
                      .scalar("SELECT COUNT(*) FROM " + table + " WHERE note = 'c' AND n = 3")
                      .asInteger(),
            1);
        ds.deleteRecord();
        EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM " + table).asInteger(), 1);

        Dataset again(conn());
        again.openTable(table);
        EXPECT_EQ(again.fieldByName("note").asString(), "b");
        again.deleteRecord();
        EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM " + table).asInteger(), 0);
    }
}

// A key is bound in the server's own form, whatever value it holds: each
// row keyed by a value at the edge of what the column holds (PostgreSQL's
// infinities, years before 1 and past 9999, two times an hour apart that
// read the same in a zone with daylight saving) reads its own record, can
// be changed, and can be deleted. Each kind is a column type and the keys
// its rows hold, as the database's own literals.
TEST_P(BackendTest, KeysAtTheEdgesOfTheirKindFindTheirOwnRows)
{
    const bool postgres = backend().name == "PostgresOdbc";
    struct KeyKind {
        std::string name, type;
        std::vector<std::string> keys;
    };
    std::vector<KeyKind> kinds {
        { "date", "DATE", { "'0001-01-01'", "'9999-12-31'", "'2024-05-01'" } },
        { "stamp", backend().microDateTimeType,
            { "'0001-01-01 00:00:00'", "'9999-12-31 23:59:59'", "'2024-05-01 10:00:00'" } },
    };
    if (postgres) {
        exec("SET TIME ZONE 'America/New_York'");
        kinds.push_back({ "pgdate", "DATE",
            { "'infinity'", "'-infinity'", "'10000-01-01'", "'0044-03-15 BC'", "'2024-05-01'" } });
        kinds.push_back({ "pgstamp", "TIMESTAMP(6)",
            { "'infinity'", "'-infinity'", "'12345-06-07 08:09:10.5'",
                "'0001-12-31 23:59:59.000001 BC'", "'2024-05-01 10:00:00'" } });
        // 01:30 twice on the night the clocks go back, then an hour later.
        kinds.push_back({ "pgzoned", "TIMESTAMPTZ",
            { "'2026-11-01 01:30:00-04'", "'2026-11-01 01:30:00-05'", "'2026-11-01 02:30:00-05'",
                "'infinity'" } });
    }
    for (const KeyKind& k : kinds) {
        SCOPED_TRACE(k.name);
        const std::string table = "edge_" + k.name;
        exec("CREATE TABLE " + table + " (k " + k.type + " NOT NULL PRIMARY KEY, n INTEGER)");
        for (std::size_t i = 0; i < k.keys.size(); ++i)
            exec("INSERT INTO " + table + " (k, n) VALUES (" + k.keys[i] + ", "
                + std::to_string(i + 1) + ")");
        Dataset ds(conn());
        ds.openTable(table);
        ASSERT_EQ(ds.recordCount(), int(k.keys.size()));
        // Every record reads its own row, and a change reaches that row alone.
        std::set<std::int64_t> seen;
        for (ds.first(); !ds.eof(); ds.next()) {
            const std::int64_t n = ds.fieldByName("n").asInteger();
            seen.insert(n);
            ds.edit();
            ds.fieldByName("n").setValue(Value::integer(n * 10));
            ds.post();
            EXPECT_EQ(ds.fieldByName("n").asInteger(), n * 10);
        }
        EXPECT_EQ(seen.size(), k.keys.size());
        EXPECT_EQ(*seen.begin(), 1);
        EXPECT_EQ(conn().scalar("SELECT SUM(n) FROM " + table).asInteger(),
            std::int64_t(5 * k.keys.size() * (k.keys.size() + 1)));
        for (std::size_t i = 0; i < k.keys.size(); ++i)
            EXPECT_EQ(
                conn().scalar("SELECT n FROM " + table + " WHERE k = " + k.keys[i]).asInteger(),
                std::int64_t(10 * (i + 1)))
                << k.keys[i];
        // Each one is deleted, from a table opened again.
        Dataset again(conn());
        again.openTable(table);
        while (!again.isEmpty())
            again.deleteRecord();
        EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM " + table).asInteger(), 0);
    }
}

// A key the server changes as it saves a record (an update trigger) is
// read back as the server holds it: the record still shows its row and can
// be saved again. PostgreSQL answers an update with the row as stored; the
// other back ends give no such answer.
TEST_P(BackendTest, AKeyATriggerChangesIsReadBackAfterASave)
{
    if (backend().name != "PostgresOdbc")
        GTEST_SKIP() << "an update is answered with its row on PostgreSQL alone";
    exec("CREATE TABLE moved (k INTEGER NOT NULL PRIMARY KEY, n INTEGER)");
    exec("INSERT INTO moved VALUES (1, 1), (2, 2)");
    exec("CREATE FUNCTION move_key() RETURNS trigger AS $$ BEGIN NEW.k := NEW.k + 100; "
         "RETURN NEW; END $$ LANGUAGE plpgsql");
    exec("CREATE TRIGGER moving BEFORE UPDATE ON moved FOR EACH ROW EXECUTE FUNCTION move_key()");
    Dataset ds(conn());
    ds.openTable("moved");
    ds.edit();
    ds.fieldByName("n").setValue(Value::integer(10));
    ds.post();
    EXPECT_EQ(ds.fieldByName("k").asInteger(), 101);
    EXPECT_EQ(ds.fieldByName("n").asInteger(), 10);
    ds.edit();
    ds.fieldByName("n").setValue(Value::integer(20));
    ds.post();
    EXPECT_EQ(ds.fieldByName("n").asInteger(), 20);
    EXPECT_EQ(column(conn(), "SELECT k FROM moved ORDER BY k"),
        (std::vector<std::string> { "2", "201" }));
}

// A column whose type has no equality (PostgreSQL's json and xml) does not
// stop a change: a keyed table changes and deletes its records, and so does
// a table without a key, which finds a row by all its values.
TEST_P(BackendTest, ColumnsWithoutEqualityAreChangedAndTheirRowsDeleted)
{
    const bool postgres = backend().name == "PostgresOdbc";
    const std::string json = postgres ? "JSON" : "VARCHAR(40)";
    const std::string xml = postgres ? "XML" : "VARCHAR(40)";
    const bool mariaDb = backend().name == "MariaDbOdbc";
    const std::string bits = mariaDb ? "BIT(5)" : "INTEGER";
    for (const std::string key : { "id INTEGER NOT NULL PRIMARY KEY", "id INTEGER" }) {
        SCOPED_TRACE(key);
        exec("DROP TABLE IF EXISTS doc");
        exec("CREATE TABLE doc (" + key + ", j " + json + ", x " + xml + ", n INTEGER, b " + bits
            + ")");
        exec("INSERT INTO doc VALUES (1, '{\"a\": 1}', '<a>1</a>', 1, 21), "
             "(2, '{\"a\": 2}', '<a>2</a>', 2, 22)");
        Dataset ds(conn());
        ds.openTable("doc");
        ASSERT_EQ(ds.recordCount(), 2);
        ds.first();
        ds.edit();
        ds.fieldByName("j").setValue(Value::text("{\"b\": 1}"));
        ds.post();
        ds.edit();
        ds.fieldByName("x").setValue(Value::text("<b>1</b>"));
        ds.fieldByName("n").setValue(Value::integer(10));
        ds.post();
        EXPECT_EQ(column(conn(), "SELECT n FROM doc ORDER BY id"),
            (std::vector<std::string> { "10", "2" }));
        // A MariaDB BIT reads as its bytes, and is changed by them.
        ds.edit();
        ds.fieldByName("b").setValue(mariaDb ? Value::blob(Blob { 0x0b }) : Value::integer(11));
        ds.post();
        EXPECT_EQ(column(conn(),
                      std::string("SELECT ") + (mariaDb ? "CAST(b AS UNSIGNED)" : "b")
                          + " FROM doc ORDER BY id"),
            (std::vector<std::string> { "11", "22" }));
        EXPECT_EQ(conn()
                      .scalar("SELECT COUNT(*) FROM doc WHERE id = 1 AND "
                          + std::string(postgres ? "j::text" : "j") + " = '{\"b\": 1}'")
                      .asInteger(),
            1);
        ds.last();
        ds.deleteRecord();
        EXPECT_EQ(column(conn(), "SELECT id FROM doc"), (std::vector<std::string> { "1" }));
    }
}

// A new record whose key the server rounds to its column stays in view with
// the key the server holds, and a value the server rounds shows as held.
TEST_P(BackendTest, ANewRecordShowsTheKeyTheServerHolds)
{
    const std::string stamp = backend().name == "PostgresOdbc" ? "TIMESTAMP(0)"
        : backend().name == "MariaDbOdbc"                      ? "DATETIME"
                                                               : backend().dateTimeType;
    struct Case {
        std::string name, type, typed, held; // held: what the server keeps
    };
    const std::vector<Case> cases {
        { "decimal", "NUMERIC(10,2)", "1.005", "1.01" },
        { "stamp", stamp, "2024-05-01 10:00:00.600",
            // PostgreSQL rounds a fraction of a second, MariaDB cuts it.
            backend().name == "MariaDbOdbc" ? "2024-05-01 10:00:00" : "2024-05-01 10:00:01" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string table = "rounded_" + c.name;
        exec("CREATE TABLE " + table + " (k " + c.type
            + " NOT NULL PRIMARY KEY, note VARCHAR(5), amount NUMERIC(10,2))");
        Dataset ds(conn());
        ds.openTable(table);
        ds.append();
        ds.fieldByName("k").setAsString(c.typed);
        ds.fieldByName("note").setValue(Value::text("a"));
        ds.fieldByName("amount").setAsString("12.345");
        ds.post();
        EXPECT_EQ(ds.fieldByName("note").asString(), "a");
        if (backend().exactDecimals) { // SQLite keeps what it is given
            EXPECT_EQ(ds.fieldByName("k").asString(), c.held);
            EXPECT_EQ(ds.fieldByName("amount").asString(), "12.35");
        }
        ds.edit();
        ds.fieldByName("note").setValue(Value::text("b"));
        ds.fieldByName("amount").setAsString("0.125");
        ds.post();
        EXPECT_EQ(ds.fieldByName("note").asString(), "b");
        if (backend().exactDecimals) {
            EXPECT_EQ(ds.fieldByName("amount").asString(), "0.13");
        }
        EXPECT_EQ(conn().scalar("SELECT note FROM " + table).asText(), "b");
    }
}

} // namespace omx::db::test
