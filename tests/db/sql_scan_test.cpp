// The reading of a statement that decides whether a query's rows are kept by
// key and written back: the one table a plain SELECT reads.

#include "db/sql_scan_p.h"

#include <gtest/gtest.h>

namespace omx::db
{
namespace
{

struct TableCase {
    const char* sql;
    bool single; // a plain SELECT of one table
    const char* schema;
    const char* table;
    const char* qualifier;
    bool plainColumns;
};

TEST(SingleTableOf, ReadsTheOneTableOfAPlainSelect)
{
    const TableCase cases[] = {
        { "SELECT a, b FROM t WHERE a > 1", true, "", "t", "t", true },
        { "select a from T order by a", true, "", "T", "T", true },
        { "SELECT * FROM main.[My T] AS x ORDER BY 1", true, "main", "My T", "x", true },
        { "SELECT a FROM \"we\"\"ird\" w", true, "", "we\"ird", "w", true },
        { "SELECT a FROM `t` WHERE a = 1", true, "", "t", "`t`", true },
        { "SELECT a FROM [a.b]", true, "", "a.b", "[a.b]", true },
        { "SELECT a FROM t;", true, "", "t", "t", true },
        { "SELECT f(a) FROM t", true, "", "t", "t", false },
        { "SELECT a FROM t WHERE x IN (SELECT y FROM u JOIN v)", true, "", "t", "t", true },
        { "SELECT \xC3\xA4 FROM t\xC3\xA4", true, "", "t\xC3\xA4", "t\xC3\xA4", true },
        { "SELECT a FROM t$x", true, "", "t", "t", true },
        // Quotes, brackets and comments hide what they hold.
        { "SELECT a FROM t WHERE b = 'it''s JOIN'", true, "", "t", "t", true },
        { "SELECT '[', \"it's\" FROM t", true, "", "t", "t", true },
        { "SELECT \"FROM\" FROM t", true, "", "t", "t", true },
        { "SELECT a -- FROM x, y\nFROM t", true, "", "t", "t", true },
        { "SELECT a /* FROM x, y */ FROM t", true, "", "t", "t", true },
        { "SELECT a FROM t -- it's\nWHERE b = 1", true, "", "t", "t", true },
        { "SELECT a FROM t -- comment at the end", true, "", "t", "t", true },
        { "SELECT a FROM t /* left open", true, "", "t", "t", true },
        { "SELECT a FROM t WHERE b = 'left open", true, "", "t", "t", true },
        // Not one plain table.
        { "SELECT a FROM t1, t2", false, "", "", "", false },
        { "SELECT a FROM t JOIN u ON u.id = t.id", false, "", "", "", false },
        { "SELECT DISTINCT a FROM t", false, "", "", "", false },
        { "SELECT a FROM t GROUP BY a", false, "", "", "", false },
        { "SELECT a FROM t UNION SELECT a FROM u", false, "", "", "", false },
        { "SELECT a FROM t; SELECT b FROM u", false, "", "", "", false },
        { "SELECT a FROM f(1)", false, "", "", "", false },
        { "SELECT a FROM 'x'", false, "", "", "", false },
        { "SELECT a FROM [t", false, "", "", "", false },
        { "SELECT a FROM t AS", false, "", "", "", false },
        { "SELECT a FROM s. t", false, "", "", "", false },
        { "SELECT 1", false, "", "", "", false },
        { "UPDATE t SET a = 1", false, "", "", "", false },
        { "", false, "", "", "", false },
    };
    for (const TableCase& c : cases) {
        const auto got = singleTableOf(c.sql);
        ASSERT_EQ(got.has_value(), c.single) << c.sql;
        if (!got)
            continue;
        EXPECT_EQ(got->schema, c.schema) << c.sql;
        EXPECT_EQ(got->table, c.table) << c.sql;
        EXPECT_EQ(got->qualifier, c.qualifier) << c.sql;
        EXPECT_EQ(got->plainColumns, c.plainColumns) << c.sql;
    }
}

// The offset is where the keyset statement is cut to add the key column.
TEST(SingleTableOf, FromOffsetIsTheTopLevelFrom)
{
    const struct {
        const char* sql;
        std::size_t offset;
    } cases[] = {
        { "SELECT a FROM t", 9 },
        { "SELECT \"FROM\" FROM t", 14 },
        { "SELECT a -- FROM x\nFROM t", 19 },
        { "SELECT (SELECT 1 FROM u) FROM t", 25 },
    };
    for (const auto& c : cases) {
        const auto got = singleTableOf(c.sql);
        ASSERT_TRUE(got) << c.sql;
        EXPECT_EQ(got->fromOffset, c.offset) << c.sql;
    }
}

} // namespace
} // namespace omx::db
