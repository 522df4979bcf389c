// One rule for every path by which a text becomes a field's value: the
// whole text is read as exactly one value of the field's kind, or it is
// refused with an error and the field keeps what it held (a new record that
// is refused is not written). Each case of the table runs through the record
// variables (SetVar, then omxSaveEdits), a delimited text (omxVarToRecord),
// a CSV file (omxImportFromCSV), a field's default value (omxSetFieldProperties
// DefaultValue) and Field::setAsString, on SQLite, PostgreSQL
// (OMBREXA_PG_DSN) and MariaDB (OMBREXA_MY_DSN). Then every text the program
// shows or writes for the values held (the record variables, the record
// text, CSV and XML) is read back and gives the same values.

#include "db/connection.h"
#include "db/database_error.h"
#include "db/dataset.h"
#include "tests/base/test_locales.h"
#include "tests/db/db_test_support.h"
#include "tests/host/host_test_support.h"
#include "tests/plugin/engine_script_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace omx
{
namespace
{

enum Path { Variable, RecordText, Csv, Default, AsString, kPathCount };
constexpr const char* kPathNames[kPathCount]
    = { "record variable", "omxVarToRecord", "CSV import", "default value", "setAsString" };
constexpr unsigned kEvery = (1u << kPathCount) - 1;
// Texts in the locale's own form, which the class library's AsString (ISO
// and C forms only) does not read.
constexpr unsigned kLocale = kEvery & ~(1u << AsString);

// The table's columns in field order; `u` holds whole numbers past the
// signed 64-bit range where the database has such a column.
const std::vector<std::string> kColumns { "id", "f", "i", "u", "d", "dt", "b", "n" };

struct Case {
    const char* column;
    const char* text;
    const char* held; // in C or ISO form; nullptr: refused
    unsigned paths = kEvery;
    bool sqliteRefuses = false; // held on the servers, refused by SQLite
};

// Each row must hold as written on every path it names: a reader that
// stopped part-way (a year after four digits, a number before its exponent
// or before a stray word) holds another value or takes a text it must refuse.
const Case kCases[] = {
    { "f", "1E20", "1e20" },
    { "f", "6.02214076E23", "6.02214076e23" },
    { "f", "1e5", "100000" },
    { "f", "-2.5E-7", "-2.5e-7" },
    { "f", "0.1", "0.1" },
    { "f", "12abc", nullptr },
    { "f", "1e5x", nullptr },
    { "f", "12 kg", nullptr },
    { "f", "1.2.3", nullptr },
    { "f", "1,234.5", "1234.5", 1u << Variable | 1u << Csv },
    { "f", "$ -1,234.50", "-1234.5", 1u << Variable },
    { "f", "(1,234.5)", "-1234.5", 1u << Csv },
    { "i", "42", "42" },
    { "i", "-9223372036854775808", "-9223372036854775808" },
    { "i", "12abc", nullptr },
    { "i", "1e5", nullptr },
    { "i", "12.5", nullptr },
    { "u", "+18446744073709551615", "18446744073709551615", kEvery, true },
    { "u", "9223372036854775808", "9223372036854775808", kEvery, true },
    { "u", "9223372036854775807", "9223372036854775807" },
    { "d", "2024-03-04", "2024-03-04" },
    { "d", "03/04/2024", "2024-03-04", kLocale },
    { "d", "1/1/10000", nullptr },
    { "d", "12/31/20245", nullptr },
    { "d", "2024-03-045", nullptr },
    { "dt", "2024-03-04", "2024-03-04 00:00:00" },
    { "dt", "2024-03-04 10:20:30", "2024-03-04 10:20:30" },
    { "dt", "12/31/2024 05:00", "2024-12-31 05:00:00", kLocale },
    { "dt", "12/31/2024", "2024-12-31 00:00:00", kLocale },
    { "dt", "12/31/20245", nullptr },
    { "dt", "1/1/10000", nullptr },
    { "dt", "12/31/2024 5:00x", nullptr },
    // No hexadecimal: no form of a whole number has it.
    { "i", "x10", nullptr },
    { "i", "0x10", nullptr },
    { "i", "X1f", nullptr },
    { "u", "0x8000000000000000", nullptr },
    { "u", "0xFFFFFFFFFFFFFFFF", nullptr },
    // A kind takes its own parts: nothing invented, nothing dropped.
    { "d", "10:00", nullptr },
    { "d", "2024-03-04 10:00", nullptr },
    { "d", "03/04/2024 10:00", nullptr },
    { "dt", "10:00", nullptr },
    // A zone offset names an instant the value cannot hold: refused.
    { "dt", "2024-03-04 10:00:00+05:00", nullptr },
    { "dt", "2024-03-04T10:00:00-08:00", nullptr },
    { "dt", "2024-03-04 10:00:00Z", nullptr },
    { "dt", "2024-03-04 10:20:30xyz", nullptr },
    // One reader of Booleans.
    { "b", "True", "1" },
    { "b", "No", "0" },
    { "b", "0", "0" },
    { "b", "-1", "1" },
    { "b", "on", "1" },
    { "b", "maybe", nullptr },
    { "b", "Tru", nullptr },
    // A NUMERIC wider than 18 digits takes a number's forms.
    { "n", "12.5", "12.5" },
    { "n", "1,234.50", "1234.5", 1u << Variable | 1u << Csv },
    { "n", "$ 5", "5", 1u << Variable },
    { "n", "0x10", nullptr },
};

// A value of a column in one form for every back end: doubles by their
// shortest text, dates and date-times in ISO form, whole numbers by their
// digits; "null" for null.
std::string canonical(const std::string& column, const db::Value& v)
{
    if (v.isNull())
        return "null";
    if (column == "f") {
        const auto d = v.toFloat();
        if (!d)
            return "unreadable " + v.asText();
        char buf[32];
        const auto r = std::to_chars(buf, buf + sizeof buf, *d);
        return std::string(buf, r.ptr);
    }
    if (column == "b") {
        if (v.kind() == db::Value::Kind::Text) {
            const std::string t = v.asText();
            return t == "1" || t == "t" || t == "true" || t == "True" ? "1" : "0";
        }
        return v.asFloat() != 0 ? "1" : "0";
    }
    if (column == "n")
        return canonical("f", v);
    if (column == "d" || column == "dt") {
        const auto d = v.toDateTime();
        if (!d)
            return "unreadable " + v.asText();
        return db::formatIsoDateTime(
            *d, column == "d" ? db::DateTimePart::Date : db::DateTimePart::DateTime);
    }
    return v.asText();
}

class ValueTexts : public test::EngineScriptTest
{
protected:
    bool sqlite() const { return !mariaDb() && !postgres(); }

    void createTables(const std::vector<std::string>& names)
    {
        const std::string f = postgres() ? "DOUBLE PRECISION" : mariaDb() ? "DOUBLE" : "FLOAT";
        // MariaDB's BOOLEAN is a TINYINT, a whole number; BIT(1) is its truth.
        const std::string b = mariaDb() ? "BIT(1)" : "BOOLEAN";
        const std::string u = postgres() ? "NUMERIC(20,0)"
            : mariaDb()                  ? "BIGINT UNSIGNED"
                                         : "INTEGER";
        const std::string dt = postgres() ? "TIMESTAMP(3)" : mariaDb() ? "DATETIME(3)" : "DATETIME";
        db::Connection c(m_db.connectionText);
        for (const auto& name : names)
            c.executeCommand("DROP TABLE IF EXISTS " + name);
        for (const auto& name : names)
            c.executeCommand("CREATE TABLE " + name + " (id INTEGER NOT NULL PRIMARY KEY, f " + f
                + ", i BIGINT, u " + u + ", d DATE, dt " + dt + ", b " + b + ", n NUMERIC(40,2))");
    }

    // id -> canonical values of the columns after the key, of every record.
    std::map<long long, std::vector<std::string>> rows(const std::string& table)
    {
        db::Connection c(m_db.connectionText);
        std::map<long long, std::vector<std::string>> out;
        for (auto r = c.execute("SELECT id, f, i, u, d, dt, b, n FROM " + table); r->next();) {
            auto& values = out[r->value(0).asInteger()];
            for (std::size_t col = 1; col < kColumns.size(); ++col)
                values.push_back(canonical(kColumns[col], r->value(int(col))));
        }
        return out;
    }

    void checkCases(const std::vector<Case>& cases);

    // Runs a script in this process, or with `m_ownProcess` in a tqhost of
    // its own, which reads the locale of the environment as it starts (the
    // plug-in's settings are read once in a process).
    std::string runCases(const std::string& script)
    {
        if (!m_ownProcess)
            return run(script);
        const std::string file = m_dir.file("own.tqs");
        db::test::writeFile(file, script);
        const std::string command = std::string("'") + OMBREXA_BIN_DIR + "/tqhost' --var 'Conn="
            + m_db.connectionText + "' --var 'Dir=" + m_dir.path() + "' '" + file + "' 2>&1";
        std::string out;
        if (FILE* p = popen(command.c_str(), "r")) {
            char buf[4096];
            for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;)
                out.append(buf, n);
            EXPECT_EQ(pclose(p), 0) << out;
        }
        return out;
    }

    bool m_ownProcess = false;

    // Sets the text through the data layer alone; the error, or "".
    std::string setAsString(int id, const Case& c)
    {
        db::Connection conn(m_db.connectionText);
        db::Dataset ds(conn);
        ds.openTable("vals");
        ds.append();
        try {
            ds.fieldByName("id").setValue(db::Value::integer(id));
            ds.fieldByName(c.column).setAsString(c.text);
            ds.post();
        } catch (const db::DatabaseError& e) {
            ds.cancel();
            return e.text().empty() ? "refused" : e.text();
        }
        return {};
    }
};

// The delimited text of one record: the key, and the text in its column.
std::string recordText(int id, const Case& c)
{
    std::string out = std::to_string(id);
    for (std::size_t col = 1; col < kColumns.size(); ++col)
        out += "|" + std::string(kColumns[col] == c.column ? c.text : "");
    return out;
}

std::string pathScript(Path path, int id, const Case& c)
{
    const std::string n = std::to_string(id);
    const std::string echo = "Echo \"" + n + ": [[omxError]]\"\n";
    switch (path) {
    case Variable:
        return "omxAddRecord \"Db\" \"vals\"\nSetVar \"[Db.vals.id]\" \"" + n
            + "\"\nSetVar \"[Db.vals." + c.column + "]\" \"" + c.text
            + "\"\nomxSaveEdits \"Db\" \"vals\"\n" + echo + "omxCancelEdits \"Db\" \"vals\"\n";
    case RecordText:
        return "omxAddRecord \"Db\" \"vals\"\nomxVarToRecord \"Db\" \"vals\" \"" + recordText(id, c)
            + "\" \"Delimiter=|\"\n" + echo + "omxSaveEdits \"Db\" \"vals\"\n" + echo
            + "omxCancelEdits \"Db\" \"vals\"\n";
    case Csv:
        return "omxImportFromCSV \"Db\" \"vals\" \"[Dir]/c" + n + ".csv\" \"Delimiter=|\"\n" + echo;
    case Default:
        return "omxSetFieldProperties \"Db\" \"vals\" \"" + std::string(c.column)
            + "\" \"DefaultValue=" + c.text + "\"\nomxAddRecord \"Db\" \"vals\"\n" + echo
            + "SetVar \"[Db.vals.id]\" \"" + n + "\"\nomxSaveEdits \"Db\" \"vals\"\n" + echo
            + "omxCancelEdits \"Db\" \"vals\"\nomxSetFieldProperties \"Db\" \"vals\" \"" + c.column
            + "\" \"DefaultValue=\"\n";
    default:
        return {};
    }
}

// An XML or HTML text with its character references undone ("&#x905;",
// "&#2309;", "&amp;"), as a reader of the file sees it.
std::string decodeEntities(const std::string& in)
{
    std::string out;
    for (std::size_t i = 0; i < in.size();) {
        const std::size_t semi = in[i] == '&' ? in.find(';', i) : std::string::npos;
        if (semi == std::string::npos) {
            out += in[i++];
            continue;
        }
        const std::string name = in.substr(i + 1, semi - i - 1);
        unsigned long code = 0;
        if (name.size() > 2 && name[0] == '#' && (name[1] == 'x' || name[1] == 'X'))
            code = std::stoul(name.substr(2), nullptr, 16);
        else if (name.size() > 1 && name[0] == '#')
            code = std::stoul(name.substr(1));
        else
            code = name == "amp" ? '&'
                : name == "lt"   ? '<'
                : name == "gt"   ? '>'
                : name == "quot" ? '"'
                : name == "apos" ? '\''
                                 : 0;
        if (code == 0) {
            out += in[i++];
            continue;
        }
        if (code < 0x80) {
            out += char(code);
        } else if (code < 0x800) {
            out += char(0xC0 | (code >> 6));
            out += char(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += char(0xE0 | (code >> 12));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        } else {
            out += char(0xF0 | (code >> 18));
            out += char(0x80 | ((code >> 12) & 0x3F));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        }
        i = semi + 1;
    }
    return out;
}

// The errors each record's key was echoed with, joined.
std::map<int, std::string> echoedErrors(const std::string& out)
{
    std::map<int, std::string> errors;
    static const std::regex line(R"((\d+): \[(.*)\])");
    std::smatch m;
    for (std::size_t start = 0; start < out.size();) {
        std::size_t end = out.find('\n', start);
        if (end == std::string::npos)
            end = out.size();
        const std::string text = out.substr(start, end - start);
        if (std::regex_match(text, m, line))
            errors[std::stoi(m[1])] += m[2];
        start = end + 1;
    }
    return errors;
}

// Runs every case on every path it names, then copies the values held
// through every text the program shows or writes for them.
void ValueTexts::checkCases(const std::vector<Case>& cases)
{
    const Case* table = cases.data();
    createTables({ "vals", "copyvar", "copyrec", "copycsv", "copyxml", "copyhtml" });
    const int caseCount = int(cases.size());
    const auto idOf = [&](int path, int i) { return 1000 * (path + 1) + i; };

    std::map<int, std::string> errors;
    for (int i = 0; i < caseCount; ++i)
        if (table[i].paths & (1u << AsString))
            errors[idOf(AsString, i)] = setAsString(idOf(AsString, i), table[i]);
    std::string script = "omxOpenDatabase \"Db\" \"[Conn]\"\nomxOpenTable \"Db\" \"vals\" \"\"\n";
    for (int path = 0; path < AsString; ++path)
        for (int i = 0; i < caseCount; ++i) {
            if (!(table[i].paths & (1u << path)))
                continue;
            const int id = idOf(path, i);
            if (path == Csv)
                db::test::writeFile(m_dir.file("c" + std::to_string(id) + ".csv"),
                    recordText(id, table[i]) + "\r\n");
            script += pathScript(Path(path), id, table[i]);
        }
    const std::string out = runCases(script);
    for (const auto& [id, error] : echoedErrors(out))
        errors[id] += error;

    const auto held = rows("vals");
    for (int path = 0; path < kPathCount; ++path)
        for (int i = 0; i < caseCount; ++i) {
            const Case& c = table[i];
            if (!(c.paths & (1u << path)))
                continue;
            const int id = idOf(path, i);
            SCOPED_TRACE(std::string(kPathNames[path]) + ": " + c.column + " \"" + c.text + "\"");
            if (!errors.count(id)) {
                ADD_FAILURE() << "the case did not run\n" << out;
                continue;
            }
            const auto row = held.find(id);
            const std::size_t col = std::size_t(
                std::find(kColumns.begin(), kColumns.end(), c.column) - kColumns.begin() - 1);
            if (c.held && !(c.sqliteRefuses && sqlite())) {
                EXPECT_EQ(errors[id], "");
                if (row == held.end()) {
                    ADD_FAILURE() << "no record written";
                    continue;
                }
                EXPECT_EQ(row->second[col], canonical(c.column, db::Value::text(c.held)));
            } else {
                EXPECT_NE(errors[id], "") << "no error";
                if (row != held.end()) {
                    EXPECT_EQ(row->second[col], "null") << "the field took a part of the text";
                }
            }
        }

    // Everything the program shows or writes for the values held reads back
    // as the same values: the record variables and the record text copied
    // record by record, a CSV export imported, the texts of an XML export
    // (written for programs) and of an HTML export (the texts people read)
    // set as record variables.
    std::string copy = "omxOpenDatabase \"Db\" \"[Conn]\"\n"
                       "omxOpenTable \"Db\" \"vals\" \"\"\n"
                       "omxOpenTable \"Db\" \"copyvar\" \"\"\n"
                       "omxOpenTable \"Db\" \"copyrec\" \"\"\n"
                       "omxOpenTable \"Db\" \"copycsv\" \"\"\n";
    for (std::size_t r = 0; r < held.size(); ++r) {
        copy += "omxAddRecord \"Db\" \"copyvar\"\n";
        for (const auto& column : kColumns)
            copy += "SetVar \"[Db.copyvar." + column + "]\" \"[Db.vals." + column + "]\"\n";
        copy += "omxSaveEdits \"Db\" \"copyvar\"\nEcho \"var: [[omxError]]\"\n"
                "omxRecordToVar \"Db\" \"vals\" \"[rec]\" \"Delimiter=|\"\n"
                "omxAddRecord \"Db\" \"copyrec\"\n"
                "omxVarToRecord \"Db\" \"copyrec\" \"[rec]\" \"Delimiter=|\"\n"
                "omxSaveEdits \"Db\" \"copyrec\"\nEcho \"rec: [[omxError]]\"\n"
                "omxNext \"Db\" \"vals\"\n";
    }
    copy += "omxExportToCSV \"Db\" \"vals\" \"[Dir]/out.csv\" \"IncludeFieldNames=Yes\"\n"
            "omxImportFromCSV \"Db\" \"copycsv\" \"[Dir]/out.csv\" "
            "\"ContainsFieldNames=Yes;MatchFieldNames=Yes\"\n"
            "Echo \"csv: [[omxError]]\"\n"
            "omxExportToXML \"Db\" \"vals\" \"[Dir]/out.xml\" \"\"\n"
            "Echo \"xml: [[omxError]]\"\n"
            "omxExportToHTML \"Db\" \"vals\" \"[Dir]/out.html\" \"\"\n"
            "Echo \"html: [[omxError]]\"\n";
    const std::string copied = runCases(copy);
    for (std::size_t at = copied.find(": ["); at != std::string::npos;
         at = copied.find(": [", at + 1))
        EXPECT_EQ(copied.substr(at, 4), ": []") << copied;

    // Each exported record as (column, text) pairs, set into `table`'s variables.
    using Exported = std::vector<std::vector<std::pair<std::string, std::string>>>;
    const auto setAsVariables = [&](const std::string& table, const Exported& records) {
        std::string script
            = "omxOpenDatabase \"Db\" \"[Conn]\"\nomxOpenTable \"Db\" \"" + table + "\" \"\"\n";
        for (const auto& record : records) {
            script += "omxAddRecord \"Db\" \"" + table + "\"\n";
            for (const auto& [column, text] : record)
                script += "SetVar \"[Db." + table + "." + column + "]\" \"" + text + "\"\n";
            script
                += "omxSaveEdits \"Db\" \"" + table + "\"\nEcho \"" + table + ": [[omxError]]\"\n";
        }
        const std::string result = runCases(script);
        for (std::size_t at = result.find(": ["); at != std::string::npos;
             at = result.find(": [", at + 1))
            EXPECT_EQ(result.substr(at, 4), ": []") << result;
    };

    Exported fromXml;
    const std::string xml = db::test::readFile(m_dir.file("out.xml"));
    static const std::regex attribute(R"re( (\w+)="([^"]*)")re");
    for (std::size_t at = xml.find("<ROW "); at != std::string::npos;
         at = xml.find("<ROW ", at + 1)) {
        const std::string row = xml.substr(at, xml.find("/>", at) - at);
        auto& record = fromXml.emplace_back();
        for (std::sregex_iterator it(row.begin(), row.end(), attribute), end; it != end; ++it)
            record.emplace_back((*it)[1].str(), decodeEntities((*it)[2].str()));
    }
    EXPECT_EQ(fromXml.size(), held.size()) << xml;
    setAsVariables("copyxml", fromXml);

    Exported fromHtml;
    const std::string html = db::test::readFile(m_dir.file("out.html"));
    static const std::regex cell(R"re(<td class="column(\d+)">([^<]*)</td>)re");
    for (std::size_t at = html.find("<tr class="); at != std::string::npos;
         at = html.find("<tr class=", at + 1)) {
        const std::string row = html.substr(at, html.find("</tr>", at) - at);
        auto& record = fromHtml.emplace_back();
        for (std::sregex_iterator it(row.begin(), row.end(), cell), end; it != end; ++it) {
            const std::string text = decodeEntities((*it)[2].str());
            record.emplace_back(
                kColumns.at(std::stoul((*it)[1].str())), text == "&nbsp;" ? std::string() : text);
        }
    }
    EXPECT_EQ(fromHtml.size(), held.size()) << html;
    setAsVariables("copyhtml", fromHtml);

    for (const char* table : { "copyvar", "copyrec", "copycsv", "copyxml", "copyhtml" })
        EXPECT_EQ(rows(table), held) << table;
}

TEST_P(ValueTexts, EveryPathReadsTheWholeTextOrRefusesIt)
{
    checkCases(std::vector<Case>(std::begin(kCases), std::end(kCases)));
}

// Each locale's own forms (built with localedef): separators of more than
// one byte, every date order and separator of the locales, and the round
// trip of every text shown or written there. Texts in a locale's form are
// not read by the data layer's AsString (ISO and C forms only).
TEST_P(ValueTexts, EachLocaleReadsItsOwnFormsAndWhatItShows)
{
    constexpr unsigned kGrouped = 1u << Variable | 1u << Csv;
    const std::vector<std::pair<std::string, std::vector<Case>>> locales = {
        { "de_DE",
            {
                { "f", "1,5", "1.5", kLocale },
                { "f", "1.234,5", "1234.5", kGrouped },
                { "f", "1.5e3x", nullptr },
                { "n", "1.234,50", "1234.5", kGrouped },
                { "i", "$10", nullptr, kLocale },
                { "i", "0x10", nullptr },
                { "d", "04.03.2024", "2024-03-04", kLocale },
                { "d", "2024-03-04", "2024-03-04" },
                { "dt", "04.03.2024 10:20:30", "2024-03-04 10:20:30", kLocale },
                { "dt", "04.03.2024 10:20:30xyz", nullptr },
                { "dt", "10:20", nullptr },
                { "b", "Ja", nullptr },
            } },
        { "fr_FR",
            {
                { "f",
                    "1\xE2\x80\xAF"
                    "234,5",
                    "1234.5", kGrouped },
                { "f", "1 234,5", "1234.5", 1u << Variable },
                { "f", "1.5", nullptr, kLocale },
                { "f", "0.001", nullptr, kLocale },
                { "n",
                    "1\xE2\x80\xAF"
                    "234,50",
                    "1234.5", kGrouped },
                { "d", "04/03/2024", "2024-03-04", kLocale },
                { "dt", "04/03/2024 10:20", "2024-03-04 10:20:00", kLocale },
            } },
        { "de_CH",
            {
                { "f",
                    "1\xE2\x80\x99"
                    "234.5",
                    "1234.5", kGrouped },
                { "f", "1,5", nullptr, kLocale },
                { "d", "04.03.2024", "2024-03-04", kLocale },
            } },
        { "hi_IN",
            {
                { "d", "4/3/2024", "2024-03-04", kLocale },
                { "dt", "4/3/2024 10:20 PM", "2024-03-04 22:20:00", kLocale },
                { "f", "1,234.5", "1234.5", kGrouped },
            } },
        { "fa_IR",
            {
                { "d", "2024/03/04", "2024-03-04", kLocale },
            } },
        { "ar_EG",
            {
                { "d", "5/3/2024", "2024-03-05", kLocale },
                { "d", "2024-03-05", "2024-03-05" },
                { "dt", "5/3/2024 10:20", "2024-03-05 10:20:00", kLocale },
            } },
        { "tr_TR",
            {
                { "d", "04-03-2024", "2024-03-04", kLocale },
                { "f", "1,5", "1.5", kLocale },
                { "f", "1.234,5", "1234.5", kGrouped },
            } },
    };
    int ran = 0;
    for (const auto& [name, cases] : locales) {
        test::LocaleEnvironment env(name);
        if (!env.ok())
            continue;
        ++ran;
        SCOPED_TRACE(name);
        m_ownProcess = true;
        checkCases(cases);
        m_ownProcess = false;
    }
    if (ran == 0)
        GTEST_SKIP() << "localedef or the locale sources are missing";
}

INSTANTIATE_TEST_SUITE_P(Servers, ValueTexts,
    ::testing::Values(db::test::sqliteNativeBackend(), db::test::postgresOdbcBackend(),
        db::test::mariadbOdbcBackend()),
    [](const ::testing::TestParamInfo<db::test::BackendSetup>& info) { return info.param.name; });

} // namespace
} // namespace omx
