// Texts the table object writes for data (record texts, CSV files) read
// back to the values they were made from, whatever the locale's formats;
// record variables, which people read, never write their shorter texts back.

#include "table_fixture.h"

#include "db/connection.h"
#include "db/dataset.h"
#include "plugin/core/database/table_field_text.h"

#include <fstream>
#include <sstream>

using namespace omx::plugin;

namespace omx
{
namespace
{

class TableRoundTrip : public test::TableTest
{
protected:
    static constexpr const char* kValues
        = "CREATE TABLE T (id INTEGER PRIMARY KEY, d DATE, dt DATETIME, f FLOAT, c CURRENCY,"
          " s VARCHAR(20));"
          "CREATE TABLE U (id INTEGER PRIMARY KEY, d DATE, dt DATETIME, f FLOAT, c CURRENCY,"
          " s VARCHAR(20));"
          "INSERT INTO T (d, dt, f, c, s) VALUES"
          " ('1921-03-04', '1921-03-04 05:06:07.890', 0.1 + 0.2, 0.005, '  padded '),"
          " ('2049-12-31', '1999-01-01 00:00:00', 1.0 / 3, 12345.6789, 'x'),"
          " (NULL, '2000-02-29 23:59:59.001', 1e300, -0.0001, '');";

    void SetUp() override
    {
        TableTest::SetUp();
        // The C locale's formats: two-digit years and no fraction of a second.
        FormatSettings fs = FormatSettings::fixed();
        fs.ShortDateFormat = "mm/dd/yy";
        fs.LongTimeFormat = "hh:nn:ss";
        SetDefaultFormatSettings(fs);
    }

    std::string rows(TADOForm& db, const std::string& table)
    {
        auto r
            = db.connection().execute("SELECT group_concat(quote(d) || ':' || quote(dt) || ':'"
                                      " || quote(f) || ':' || quote(c) || ':' || quote(s), ' | ')"
                                      " FROM (SELECT * FROM "
                + table + " ORDER BY id)");
        r->next();
        return r->value(0).asText();
    }

    std::string path(const std::string& name) const { return (m_dir / name).string(); }
};

TEST_F(TableRoundTrip, RecordVariablesAndTextsKeepEveryValue)
{
    auto& db = openNew("Shop", kValues);
    auto& t = openTable(db, "T");
    EXPECT_EQ(var("Shop.T.d"), "03/04/1921");
    EXPECT_EQ(var("Shop.T.dt"), "03/04/1921 05:06:07.890");
    EXPECT_EQ(var("Shop.T.f"), "0.3") << "the float text people read";
    EXPECT_EQ(var("Shop.T.c"), "$0.005");
    EXPECT_EQ(t.RecordToText(",", false, false),
        "1,03/04/1921,03/04/1921 05:06:07.890,0.30000000000000004,0.005,\"  padded \"");
    // Each published text reads back to the field's own value.
    auto& ds = t.dataset();
    for (int row = 0; row < 3; ++row) {
        for (int i = 0; i < ds.fieldCount(); ++i) {
            const db::Field& f = ds.field(i);
            const std::string text = FieldAsString(f);
            EXPECT_EQ(FieldAsString(f),
                FieldValueText(f, FieldValueFromText(f, text), FieldTextKind::Data, nullptr))
                << f.name() << " " << text;
            if (f.value().kind() == db::Value::Kind::Float) {
                EXPECT_EQ(FieldValueFromText(f, text).asFloat(), f.value().asFloat()) << text;
            }
        }
        t.Next();
    }
    // Moving over every record with the published variables writes nothing,
    // though 0.3 is not the value it stands for.
    const std::string before = rows(db, "T");
    t.First();
    t.Next();
    t.Next();
    t.First();
    EXPECT_EQ(rows(db, "T"), before);
}

// An exact decimal with more digits than a double holds keeps them from the
// text it is given to the text it gives, in the locale's decimal separator.
TEST_F(TableRoundTrip, ExactDecimalsKeepEveryDigitOfTheirText)
{
    auto& db = openNew("Shop",
        "CREATE TABLE P (id INTEGER PRIMARY KEY, n NUMERIC(30,10), c CURRENCY);"
        "INSERT INTO P (n, c) VALUES (0.1, 0.99);");
    auto& t = openTable(db, "P");
    auto& ds = t.dataset();
    FormatSettings comma = FormatSettings::fixed();
    comma.DecimalSeparator = ',';
    ds.edit();
    db::Field& n = ds.fieldByName("n");
    db::Field& c = ds.fieldByName("c");
    SetFieldText(n, "-12345678901234567890.0123456789");
    EXPECT_EQ(FieldAsString(n), "-12345678901234567890.0123456789");
    SetFieldText(n, "12345678901234567890,5", comma);
    EXPECT_EQ(FieldAsString(n, comma), "12345678901234567890,5");
    EXPECT_EQ(FieldAsString(n), "12345678901234567890.5");
    SetFieldText(c, "1234567890123456.7");
    EXPECT_EQ(FieldAsString(c), "1234567890123456.70");
    SetFieldText(c, "0.5");
    EXPECT_EQ(FieldAsString(c), "0.50") << "a value a double holds reads as before";
    ds.cancel();
}

TEST_F(TableRoundTrip, CsvExportReadsBackIntoTheSameValues)
{
    auto& db = openNew("Shop", kValues);
    auto& t = openTable(db, "T");
    t.ExportCSV(path("all.csv"), "IncludeFieldNames=Yes");
    auto& u = openTable(db, "U");
    u.ImportCSV(path("all.csv"), "ContainsFieldNames=Yes;MatchFieldNames=Yes");
    EXPECT_EQ(lastError(), "");
    EXPECT_EQ(rows(db, "U"), rows(db, "T"));
}

TEST_F(TableRoundTrip, ByteOrderMarkAndHeaderNamesHoldingTheDelimiter)
{
    auto& db = openNew("Shop",
        "CREATE TABLE P (id INTEGER PRIMARY KEY, [a,b] VARCHAR(9), c INT);"
        "INSERT INTO P ([a,b], c) VALUES ('one', 1);"
        "CREATE TABLE Q (id INTEGER PRIMARY KEY, [a,b] VARCHAR(9), c INT);");
    auto& p = openTable(db, "P");
    p.ExportCSV(path("h.csv"), "IncludeFieldNames=Yes");
    std::ifstream in(path("h.csv"), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "id,\"a,b\",c\r\n1,one,1\r\n");
    // The same file behind a byte-order mark, as other programs write it.
    std::ofstream(path("bom.csv"), std::ios::binary) << "\xEF\xBB\xBF" << text.str();
    auto& q = openTable(db, "Q");
    q.ImportCSV(path("bom.csv"), "ContainsFieldNames=Yes;MatchFieldNames=Yes");
    EXPECT_EQ(lastError(), "");
    std::ofstream(path("bom2.csv"), std::ios::binary) << "\xEF\xBB\xBF,two,2\r\n";
    q.ImportCSV(path("bom2.csv"), "");
    EXPECT_EQ(lastError(), "");
    EXPECT_EQ(db.connection().scalar("SELECT group_concat([a,b] || c, ' ') FROM Q").asText(),
        "one1 two2");
}

} // namespace
} // namespace omx
