// The reading of SQL text into tokens, and what the data layer reads with
// it: the one table a plain SELECT reads, which decides whether a query's
// rows are kept by key and written back.

#include "db/sql_scan.h"
#include "db/sql_scan_p.h"

#include <gtest/gtest.h>

namespace omx::db
{
namespace
{

// The tokens as "<kind>:<text>": w word, n number, s symbol, q and the
// opening quote for quoted tokens (their text unquoted), "!" after the
// quote when it was left open.
std::string render(std::string_view sql, SqlLexOptions options = {})
{
    std::string out;
    for (const SqlToken& t : sqlTokens(sql, options)) {
        if (!out.empty())
            out += ' ';
        switch (t.kind) {
        case SqlTokenKind::Word:
            out += "w:";
            break;
        case SqlTokenKind::Number:
            out += "n:";
            break;
        case SqlTokenKind::Symbol:
            out += "s:";
            break;
        case SqlTokenKind::Quoted:
            out += std::string("q") + t.quote + (t.closed ? ":" : "!:");
            break;
        case SqlTokenKind::End:
            ADD_FAILURE() << "End among the tokens of " << sql;
            break;
        }
        out += t.text();
    }
    return out;
}

TEST(SqlLexer, ReadsTokensByTheRulesOfSql)
{
    const struct {
        const char* sql;
        const char* tokens;
    } cases[] = {
        { "SELECT a, b FROM t;", "w:SELECT w:a s:, w:b w:FROM w:t s:;" },
        { "", "" },
        { " \t\r\n\v\f", "" },
        // Doubled quotes stand for one, except in brackets.
        { "'it''s' \"a\"\"b\" `c``d` [e]]", "q':it's q\":a\"b q`:c`d q[:e s:]" },
        { "'' \"\"", "q': q\":" },
        // Other quotes and comment marks inside a quote are text.
        { "\"it's\" '[x]' [a\"b] 'x\"'", "q\":it's q':[x] q[:a\"b q':x\"" },
        { "'--x' \"/*y*/\" [a--b]", "q':--x q\":/*y*/ q[:a--b" },
        // Quotes inside comments are comment.
        { "a -- it's\nb /* \"c */ d", "w:a w:b w:d" },
        { "a--b\nc", "w:a w:c" },
        { "a-b /* x /* y */ c", "w:a s:- w:b w:c" },
        // Left open at the end.
        { "a 'b c", "w:a q'!:b c" },
        { "a [b", "w:a q[!:b" },
        { "'it''", "q'!:it'" },
        { "a -- comment", "w:a" },
        { "a /* comment", "w:a" },
        { "a /", "w:a s:/" },
        // Words and numbers.
        { "12 1.5 2e-3 3E4 7. 2nd 0x1F 1e", "n:12 n:1.5 n:2e-3 n:3E4 n:7. w:2nd w:0x1F w:1e" },
        { "t$x #tmp @p $1 _a \xC3\x84pfel", "w:t$x w:#tmp w:@p w:$1 w:_a w:\xC3\x84pfel" },
        { "a = ? AND b = :name", "w:a s:= s:? w:AND w:b s:= s:: w:name" },
        { "dbo.[Order Details].x", "w:dbo s:. q[:Order Details s:. w:x" },
        { "count(*)<>1", "w:count s:( s:* s:) s:< s:> n:1" },
        // "//" is no comment unless asked for.
        { "a // b", "w:a s:/ s:/ w:b" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(render(c.sql), c.tokens) << c.sql;
    EXPECT_EQ(render("a // b\nc // d", { .slashLineComments = true }), "w:a w:c");
    EXPECT_EQ(render("'//' [//]", { .slashLineComments = true }), "q':// q[://");
}

TEST(SqlLexer, TokensKnowWhereTheyAreWritten)
{
    const std::string sql = "SELECT [a b] -- c\nFROM t";
    SqlLexer lexer(sql);
    const SqlToken select = lexer.next();
    const SqlToken name = lexer.next();
    const SqlToken from = lexer.next();
    const SqlToken t = lexer.next();
    EXPECT_EQ(select.offset, 0u);
    EXPECT_TRUE(select.isWord("select"));
    EXPECT_FALSE(name.isWord("a b"));
    EXPECT_EQ(name.offset, 7u);
    EXPECT_EQ(name.written, "[a b]");
    EXPECT_EQ(name.end(), 12u);
    EXPECT_EQ(from.offset, sql.find("FROM"));
    EXPECT_EQ(t.written, "t");
    for (int i = 0; i < 2; ++i) {
        const SqlToken end = lexer.next();
        EXPECT_EQ(end.kind, SqlTokenKind::End);
        EXPECT_EQ(end.offset, sql.size());
    }
}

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
        { "SELECT a FROM t$x", true, "", "t$x", "t$x", true },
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
