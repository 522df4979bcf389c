// The parts of the PostgreSQL bulk copy that need no server: which ODBC
// connection strings carry over to a libpq session, and how values are
// written in COPY's text form.

#include "db/postgres_copy_p.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <regex>
#include <sstream>
#include <string>

namespace omx::db
{
namespace
{

std::string params(const PostgresSettings& s)
{
    std::string out;
    for (const auto& [k, v] : s.params)
        out += k + "=" + v + ";";
    return out;
}

TEST(PostgresSettings, CarriesTheLoginAndRefusesWhatItCannotCarry)
{
    struct Case {
        const char* odbc;
        const char* libpq; // nullptr: not carried, the import uses INSERTs
    };
    const Case cases[] = {
        { "DRIVER={PostgreSQL Unicode};SERVER=db.local;PORT=6543;DATABASE=shop;UID=ann;PWD={a;b}",
            "host=db.local;port=6543;dbname=shop;user=ann;password=a;b;client_encoding=UTF8;" },
        // The driver's own defaults where the string is silent; its other
        // names of the same keys.
        { "Driver=PostgreSQL Unicode;Servername=h;Username=u;Password=p;SSLmode=verify-full",
            "host=h;user=u;password=p;sslmode=verify-full;port=5432;client_encoding=UTF8;" },
        // Keys that change only what the driver does with answers.
        { "Driver=x;Server=h;BoolsAsChar=0;UseDeclareFetch=1;KeepaliveTime=30",
            "host=h;keepalives_idle=30;port=5432;client_encoding=UTF8;" },
        { "DSN=shop;UID=ann", nullptr },
        { "FILEDSN=/etc/shop.dsn", nullptr },
        { "Driver=x;Server=h;ReadOnly=1", nullptr },
        { "Driver=x;Server=h;pqopt={sslrootcert=/x}", nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.odbc);
        const auto s = postgresSettings(c.odbc);
        ASSERT_EQ(s.has_value(), c.libpq != nullptr);
        if (s) {
            EXPECT_EQ(params(*s), c.libpq);
        }
    }
    const auto s = postgresSettings("Driver=x;ConnSettings={SET search_path TO a; SET x = 1}");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->connSettings, "SET search_path TO a; SET x = 1");
}

TEST(PostgresCopyText, EveryKindIsWrittenAsTheServerReadsIt)
{
    struct Case {
        const char* what;
        Value value;
        const char* text;
    };
    const Case cases[] = {
        { "null", Value(), "\\N" },
        { "text with the format's specials", Value::text("a\\b\tc\nd\re"), "a\\\\b\\tc\\nd\\re" },
        { "text that reads as the null marker", Value::text("\\N"), "\\\\N" },
        { "empty text", Value::text(""), "" },
        { "integer", Value::integer(std::numeric_limits<std::int64_t>::min()),
            "-9223372036854775808" },
        { "float", Value::real(0.1), "0.1" },
        { "float past the digits of %g", Value::real(1.0 / 3), "0.3333333333333333" },
        { "infinity", Value::real(-std::numeric_limits<double>::infinity()), "-Infinity" },
        { "not a number", Value::real(std::nan("")), "NaN" },
        { "decimal", *Value::decimal("-12345678901234567890.0123"), "-12345678901234567890.0123" },
        { "bytes", Value::blob({ 0x00, 0x5c, 0xff }), "\\\\x005cff" },
        { "date and time", Value::dateTime(*encodeDateTime(2024, 2, 29, 13, 5, 9)),
            "2024-02-29 13:05:09" },
        { "milliseconds and below", Value::dateTime(*encodeDateTime(2024, 1, 2, 3, 4, 5, 6), 789),
            "2024-01-02 03:04:05.006000789" },
        { "a year before 1", Value::dateTime(*encodeDateTime(0, 3, 1)), "0001-03-01 00:00:00 BC" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string row = "x\t";
        appendCopyValue(row, c.value);
        EXPECT_EQ(row, std::string("x\t") + c.text);
    }
}

} // namespace

namespace
{

std::string readSource(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

// libpq brings its TLS, Kerberos and LDAP libraries into any process that
// links it, a large part of a short run that never copies into
// PostgreSQL: the data layer loads it when a copy begins. This process
// links the data layer and has begun no copy, so libpq is not loaded. The
// doors to it are found in the sources: only the copy names its header,
// every call of the library there goes through the table it loaded, and
// no build file links it.
TEST(PostgresCopyLibrary, LoadedOnlyWhenACopyBegins)
{
    void* loaded = dlopen("libpq.so.5", RTLD_NOW | RTLD_NOLOAD);
    EXPECT_EQ(loaded, nullptr) << "libpq is loaded at start";
    if (loaded)
        dlclose(loaded);

    namespace fs = std::filesystem;
    const fs::path source(OMBREXA_SOURCE_DIR);
    const std::regex header(R"(#\s*include\s*[<"]libpq-fe\.h[>"])");
    const std::regex linked(R"(PkgConfig::PQ|\bpq\b\s*\)|-lpq\b|\bPQ_LIBRARIES\b)");
    std::vector<std::string> naming;
    for (const auto& e : fs::recursive_directory_iterator(source)) {
        const fs::path rel = fs::relative(e.path(), source);
        const std::string top = rel.begin()->string();
        if (top == "build" || top.rfind('.', 0) == 0 || !e.is_regular_file())
            continue;
        const auto ext = e.path().extension();
        if (ext == ".cpp" || ext == ".h" || ext == ".c") {
            if (std::regex_search(readSource(e.path()), header))
                naming.push_back(rel.string());
        } else if (e.path().filename() == "CMakeLists.txt" || ext == ".cmake") {
            EXPECT_FALSE(std::regex_search(readSource(e.path()), linked))
                << rel.string() << " links libpq";
        }
    }
    EXPECT_EQ(naming, std::vector<std::string> { "db/postgres_copy.cpp" });
    const std::string copy = readSource(source / "db/postgres_copy.cpp");
    const std::regex call(R"(([\w.()]*)\b(PQ[a-zA-Z]+)\s*\()");
    int calls = 0;
    for (auto it = std::sregex_iterator(copy.begin(), copy.end(), call);
         it != std::sregex_iterator(); ++it) {
        const std::string through = (*it)[1];
        const std::string name = (*it)[2];
        const auto at = static_cast<std::size_t>(it->position());
        const std::size_t lineStart = copy.rfind('\n', at) + 1;
        const std::string line = copy.substr(lineStart, copy.find('\n', at) - lineStart);
        if (line.find("decltype(&::") != std::string::npos)
            continue; // the table's own members
        ++calls;
        const std::string table = "pq().";
        EXPECT_TRUE(through.size() >= table.size()
            && through.compare(through.size() - table.size(), table.size(), table) == 0)
            << name << " is called without the loaded table: " << line;
    }
    EXPECT_GT(calls, 10);
}

} // namespace omx::db
