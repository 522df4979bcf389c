#include "db/connection_string.h"

#include "base/byte_stream.h"
#include "base/text.h"
#include "db/database_error.h"
#include "db/odbc_registry_p.h"
#include "db/sqlite_readahead_p.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>
#include <sys/stat.h>

namespace omx::db
{

namespace
{

// One key=value item of a connection string: the key from `key` to `eq`,
// the value as written from eq + 1 to `end` (the ";" or line break that
// ends the item, or the end of the text), and the value as read.
struct ConnectionItem {
    std::size_t key;
    std::size_t eq;
    std::size_t end;
    std::string value;
};

// The one reading of a connection string's items, which the translation and
// the dialogs' password masks share, so a dialog masks and gives back
// exactly what a connection takes as a password. Blanks around a value are
// not part of it; a value that starts with "{", a double quote or a single
// quote runs to its closing one (doubled inside it, it stands for itself and
// a ";" inside belongs to it), and whatever follows it up to the item's end
// is dropped (`PWD={a} ;` and `PWD={a}b;` both read "a"). Pieces without
// "=" are no items. `lineBreaks`: a line break ends an item too, as in the
// dialogs' memos, which show one item a line.
std::vector<ConnectionItem> scanConnectionItems(std::string_view text, bool lineBreaks)
{
    const std::string_view separators = lineBreaks ? std::string_view(";\r\n") : ";";
    std::vector<ConnectionItem> items;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t eq = text.find('=', pos);
        const std::size_t sep = text.find_first_of(separators, pos);
        if (eq == std::string_view::npos || (sep != std::string_view::npos && sep < eq)) {
            if (sep == std::string_view::npos)
                break;
            pos = sep + 1; // a piece without "=" is dropped
            continue;
        }
        std::size_t i = eq + 1;
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        std::string value;
        std::size_t end = text.size();
        if (i < text.size() && (text[i] == '{' || text[i] == '"' || text[i] == '\'')) {
            const char close = text[i] == '{' ? '}' : text[i];
            ++i;
            while (i < text.size()) {
                if (text[i] == close) {
                    if (i + 1 < text.size() && text[i + 1] == close) {
                        value += close;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += text[i++];
            }
            end = std::min(text.find_first_of(separators, i), text.size());
        } else {
            end = std::min(text.find_first_of(separators, i), text.size());
            value = std::string(trimView(text.substr(i, end - i)));
        }
        items.push_back({ pos, eq, end, std::move(value) });
        pos = end + 1;
    }
    return items;
}

// --- the translation tables ------------------------------------------------

enum class FileRoute { Sqlite, Access, DsnFile, UdlFile, Unsupported };

struct FileRule {
    std::string_view extension;
    FileRoute route;
    std::string_view what; // for Unsupported: what the file is
};

// By extension. A file with the SQLite header opens natively whatever its
// extension; a ".db" without it is taken for a Paradox table.
constexpr FileRule kFileRules[] = {
    { ".db", FileRoute::Sqlite, {} },
    { ".sqlite", FileRoute::Sqlite, {} },
    { ".sqlite3", FileRoute::Sqlite, {} },
    { ".db3", FileRoute::Sqlite, {} },
    { ".mdb", FileRoute::Access, {} },
    { ".accdb", FileRoute::Access, {} },
    { ".dsn", FileRoute::DsnFile, {} },
    { ".udl", FileRoute::UdlFile, {} },
    { ".xls", FileRoute::Unsupported, "Excel workbooks" },
    { ".xlsx", FileRoute::Unsupported, "Excel workbooks" },
    { ".xlsm", FileRoute::Unsupported, "Excel workbooks" },
    { ".xlsb", FileRoute::Unsupported, "Excel workbooks" },
    { ".xlr", FileRoute::Unsupported, "Excel workbooks" },
    { ".dbf", FileRoute::Unsupported, "dBase tables" },
    { ".csv", FileRoute::Unsupported, "Text file databases" },
    { ".txt", FileRoute::Unsupported, "Text file databases" },
    { ".tab", FileRoute::Unsupported, "Text file databases" },
    { ".asc", FileRoute::Unsupported, "Text file databases" },
};

// Words in a Jet/ACE "Extended Properties" value that name an ISAM we lack.
struct IsamRule {
    std::string_view word;
    std::string_view what;
};
constexpr IsamRule kIsamRules[] = {
    { "EXCEL", "Excel workbooks" },
    { "DBASE", "dBase tables" },
    { "PARADOX", "Paradox tables" },
    { "TEXT", "Text file databases" },
    { "HTML", "HTML table databases" },
};

// OLE DB providers and where they lead.
enum class ProviderRoute { Odbc, Jet, Unsupported };
struct ProviderRule {
    std::string_view prefix; // compared without case
    ProviderRoute route;
};
constexpr ProviderRule kProviderRules[] = {
    { "MSDASQL", ProviderRoute::Odbc },
    { "Microsoft.Jet.OLEDB", ProviderRoute::Jet },
    { "Microsoft.ACE.OLEDB", ProviderRoute::Jet },
};

// Driver names of other platforms and the unixODBC driver that serves them
// (by name prefix, compared without case). Used only when the name given
// is not registered itself.
struct DriverAlias {
    std::string_view prefix;
    std::string_view driver;
};
constexpr DriverAlias kDriverAliases[] = {
    { "SQLite3 ODBC Driver", "SQLite3" },
    { "SQLite ODBC Driver", "SQLite" },
    { "Microsoft Access Driver", "MDBTools" },
    { "Driver do Microsoft Access", "MDBTools" },
    { "PostgreSQL Unicode", "PostgreSQL Unicode" },
    { "PostgreSQL ANSI", "PostgreSQL ANSI" },
    { "PostgreSQL ODBC Driver", "PostgreSQL Unicode" },
    { "MySQL ODBC", "MariaDB Unicode" },
    { "MariaDB ODBC", "MariaDB Unicode" },
};

// OLE DB names of the ODBC provider's properties and their ODBC keys.
struct KeyAlias {
    std::string_view oleDb;
    std::string_view odbc;
};
constexpr KeyAlias kMsdasqlKeys[] = {
    { "Data Source", "DSN" },
    { "User ID", "UID" },
    { "Password", "PWD" },
    { "Initial Catalog", "DATABASE" },
};

// Options added for a driver when the connection text does not set them,
// so that its columns arrive with their proper types.
struct DriverDefault {
    std::string_view driverPrefix;
    std::string_view key;
    std::string_view value;
};
constexpr DriverDefault kDriverDefaults[] = {
    { "PostgreSQL", "BoolsAsChar", "0" }, // booleans as Boolean fields, not "1"/"0" text
};

// MariaDB's (and MySQL's) driver: its text goes through the narrow calls as
// UTF-8, which the connection's character set must then be, a command text
// may hold several statements, and a command counts the rows it found, not
// only those whose stored values it changed, as on the other databases (a
// save that stores what was there is no lost row).
constexpr std::string_view kMariaDbCharset = "utf8mb4";
constexpr std::uint64_t kMariaDbMultiStatements = 67108864; // OPTION bit
constexpr std::uint64_t kMariaDbFoundRows = 2; // OPTION bit
constexpr std::uint64_t kMariaDbOptions = kMariaDbMultiStatements | kMariaDbFoundRows;

bool isMariaDbDriver(std::string_view driver)
{
    return containsText(driver, "MariaDB") || containsText(driver, "MySQL")
        || containsText(driver, "maodbc") || containsText(driver, "myodbc");
}

void applyMariaDbOptions(std::vector<ConnectionPair>& pairs)
{
    bool charset = false, option = false;
    for (auto& [key, value] : pairs)
        if (sameText(key, "CHARSET")) {
            value = kMariaDbCharset;
            charset = true;
        } else if (sameText(key, "OPTION")) {
            std::uint64_t bits = 0;
            const std::string given = trim(value);
            const auto [end, ec] = std::from_chars(given.data(), given.data() + given.size(), bits);
            if (ec != std::errc() || end != given.data() + given.size())
                bits = 0;
            value = std::to_string(bits | kMariaDbOptions);
            option = true;
        }
    if (!charset)
        pairs.emplace_back("CHARSET", std::string(kMariaDbCharset));
    if (!option)
        pairs.emplace_back("OPTION", std::to_string(kMariaDbOptions));
}

// Connection keys that would let a connection text make a driver load code
// or write files, which a script must not be able to do.
constexpr std::string_view kForbiddenKeys[] = { "LoadExt", "PLUGIN_DIR", "SAVEFILE" };

// Keys of OLE DB strings that mean nothing to an ODBC driver.
constexpr std::string_view kOleDbOnlyKeys[] = { "Provider", "Persist Security Info",
    "Extended Properties", "Mode", "Jet OLEDB:Database Password", "Jet OLEDB:Engine Type" };

// --- helpers -----------------------------------------------------------------

[[noreturn]] void fail(const std::string& text)
{
    throw DatabaseError("Connection", text);
}

[[noreturn]] void unsupported(std::string_view what)
{
    fail(std::string(what) + " are not supported on this platform");
}

// A database reached through a link that another user planted in a shared
// folder is not opened (base's file rule for readers).
void refusePlantedLinks(const std::string& path)
{
    try {
        resolveLinks(path);
    } catch (const FileError& e) {
        fail("Cannot open database file " + path + ": " + e.reason());
    }
}

bool fileExists(const std::string& path)
{
    return fileKind(path) == FileKind::Regular;
}

// Fails unless `path` names a regular file: a pipe, a device or a folder is
// never handed to a driver, which could wait on it for ever.
void requireDatabaseFile(const std::string& path)
{
    refusePlantedLinks(path);
    const FileKind kind = fileKind(path);
    if (kind == FileKind::Missing)
        fail("Database file " + path + " does not exist");
    if (kind != FileKind::Regular)
        fail("Cannot open database file " + path + ": " + fileKindReason(kind));
}

bool fileIsEmpty(const std::string& path)
{
    struct stat st {
    };
    return ::stat(path.c_str(), &st) == 0 && st.st_size == 0;
}

const FileRule* findFileRule(const std::string& path)
{
    const std::string ext = fileExtension(path);
    for (const FileRule& r : kFileRules)
        if (r.extension == ext)
            return &r;
    return nullptr;
}

std::string baseName(std::string_view path)
{
    const auto slash = path.find_last_of('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool looksLikeLibraryPath(std::string_view driver)
{
    return driver.find('/') != std::string_view::npos || driver.find('\\') != std::string_view::npos
        || endsWithText(driver, ".so") || containsText(driver, ".so.")
        || endsWithText(driver, ".dll");
}

std::string stripBraces(std::string_view v)
{
    v = trimView(v);
    if (v.size() >= 2 && v.front() == '{' && v.back() == '}')
        v = v.substr(1, v.size() - 2);
    return std::string(v);
}

// A registered driver name for what the connection text names.
std::string resolveDriver(const std::string& given)
{
    const std::string name = stripBraces(given);
    if (looksLikeLibraryPath(name))
        fail("ODBC drivers are used by their registered name; \"" + name + "\" is a library path");
    const std::vector<std::string> drivers = odbcRegisteredDrivers();
    for (const std::string& d : drivers)
        if (sameText(d, name))
            return d;
    for (const DriverAlias& a : kDriverAliases)
        if (startsWithText(name, a.prefix))
            for (const std::string& d : drivers)
                if (sameText(d, a.driver))
                    return d;
    fail("The ODBC driver \"" + name + "\" is not installed");
}

// `key` with blanks and the quote characters a reader might leave on it
// removed, so " Load Ext" and "{LoadExt" compare like "LoadExt".
std::string bareKey(std::string_view key)
{
    std::string out;
    for (char c : key)
        if (c != ' ' && c != '\t' && c != '{' && c != '}' && c != '"' && c != '\'')
            out += c;
    return out;
}

void checkForbiddenKey(std::string_view key)
{
    const std::string bare = bareKey(key);
    for (std::string_view bad : kForbiddenKeys)
        if (sameText(bare, bad))
            fail("The connection option " + std::string(bad) + " is not allowed");
}

void checkForbiddenKeys(const std::vector<ConnectionPair>& pairs)
{
    for (const auto& [key, value] : pairs)
        checkForbiddenKey(key);
}

// Not every driver honours braces or quotes: the SQLite drivers, for one,
// cut the string at every ";" and take the text before the first "=" of
// each piece as a key. Reading the final string that way as well finds a
// key hidden in a quoted value, whatever a driver makes of the quoting.
void checkForbiddenKeysAsSplit(std::string_view text)
{
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t end = text.find(';', pos);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view piece = text.substr(pos, end - pos);
        const std::size_t eq = piece.find('=');
        if (eq != std::string_view::npos)
            checkForbiddenKey(piece.substr(0, eq));
        pos = end + 1;
    }
}

bool isOleDbOnlyKey(std::string_view key)
{
    return std::any_of(std::begin(kOleDbOnlyKeys), std::end(kOleDbOnlyKeys),
        [&](std::string_view k) { return sameText(k, key); });
}

void removeKey(std::vector<ConnectionPair>& pairs, std::string_view key)
{
    std::erase_if(pairs, [&](const ConnectionPair& p) { return sameText(p.first, key); });
}

ConnectionTarget sqliteTarget(const std::string& path)
{
    ConnectionTarget t;
    t.backend = Backend::Sqlite;
    t.kind = DatabaseKind::Sqlite;
    t.sqlitePath = path;
    return t;
}

ConnectionTarget accessTarget(const std::string& path)
{
    const std::string driver = resolveDriver("MDBTools");
    ConnectionTarget t;
    t.backend = Backend::Odbc;
    t.kind = DatabaseKind::Access;
    t.readOnly = true;
    t.odbcConnection = buildConnectionString({ { "DRIVER", driver }, { "DBQ", path } });
    return t;
}

// The file drivers open the database file their connection string names
// (SQLite's Database, may create it; the Access driver's DBQ): one that
// exists but is no regular file (a pipe, a device, a folder) is never
// handed to them, which could wait on it for ever or write into a device.
void refuseIrregularFile(const std::vector<ConnectionPair>& pairs, std::string_view key)
{
    const std::string file = connectionValue(pairs, key);
    if (file.empty())
        return;
    refusePlantedLinks(file);
    const FileKind kind = fileKind(file);
    if (kind != FileKind::Missing && kind != FileKind::Regular)
        fail("Cannot open database file " + file + ": " + fileKindReason(kind));
}

// An ODBC connection string whose keys have been checked.
ConnectionTarget odbcTarget(std::vector<ConnectionPair> pairs)
{
    checkForbiddenKeys(pairs);
    std::erase_if(pairs, [](const ConnectionPair& p) { return isOleDbOnlyKey(p.first); });
    std::string driver;
    for (auto& [key, value] : pairs)
        if (sameText(key, "DRIVER"))
            driver = value = resolveDriver(value);
    std::string dsnDriver;
    const std::string dsn = connectionValue(pairs, "DSN");
    if (driver.empty() && !dsn.empty())
        dsnDriver = odbcDataSourceDriver(dsn).value_or("");
    if (driver.empty() && dsn.empty())
        fail("The connection string names no ODBC driver or data source");
    const std::string named = driver.empty() ? dsnDriver : driver;
    for (const DriverDefault& d : kDriverDefaults)
        if (startsWithText(named, d.driverPrefix) && connectionValue(pairs, d.key).empty())
            pairs.emplace_back(std::string(d.key), std::string(d.value));
    ConnectionTarget t;
    if (isMariaDbDriver(named)) {
        applyMariaDbOptions(pairs);
        t.utf8Text = true;
    }
    t.backend = Backend::Odbc;
    t.odbcConnection = buildConnectionString(pairs);
    checkForbiddenKeysAsSplit(t.odbcConnection);
    if (sameText(named, "MDBTools")) {
        refuseIrregularFile(pairs, "DBQ");
        t.odbcFile = connectionValue(pairs, "DBQ");
        t.kind = DatabaseKind::Access;
        t.readOnly = true;
    } else if (containsText(named, "SQLITE") || containsText(t.odbcConnection, "SQLITE")) {
        t.kind = DatabaseKind::Sqlite;
        // A data source names its file in odbc.ini unless the string does.
        if (!dsn.empty() && connectionValue(pairs, "Database").empty()) {
            const std::string file = odbcDataSourceSetting(dsn, "Database");
            if (!file.empty())
                pairs.emplace_back("Database", file);
        }
        refuseIrregularFile(pairs, "Database");
        t.odbcFile = connectionValue(pairs, "Database");
        if (!t.odbcFile.empty())
            detail::refuseIrregularCompanions(t.odbcFile);
        // SQLite keeps UTF-8; its driver's wide calls write the text of a
        // statement as single bytes when every character fits one.
        t.utf8Text = true;
    } else {
        t.kind = DatabaseKind::Odbc;
    }
    return t;
}

std::string readWholeFile(const std::string& path)
{
    try {
        const auto bytes = readFile(path);
        return std::string(bytes.begin(), bytes.end());
    } catch (const FileError& e) {
        fail("Cannot read " + baseName(path) + ": " + e.reason());
    }
}

// UTF-16LE (with byte order mark) to UTF-8; ASCII files pass through.
std::string decodeUdlText(const std::string& bytes)
{
    if (bytes.size() < 2 || static_cast<unsigned char>(bytes[0]) != 0xFF
        || static_cast<unsigned char>(bytes[1]) != 0xFE)
        return bytes;
    std::string out;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
        unsigned c = static_cast<unsigned char>(bytes[i])
            | (static_cast<unsigned>(static_cast<unsigned char>(bytes[i + 1])) << 8);
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

ConnectionTarget translateText(std::string_view text, int depth);

// The line of `text` that starts at `pos`, trimmed; `pos` moves past its end.
std::string_view takeTrimmedLine(std::string_view text, std::size_t& pos)
{
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos)
        end = text.size();
    const std::string_view line = trimView(text.substr(pos, end - pos));
    pos = end + 1;
    return line;
}

// A data-link file: "[oledb]", a comment line, then one OLE DB string.
ConnectionTarget translateUdlFile(const std::string& path, int depth)
{
    const std::string text = decodeUdlText(readWholeFile(path));
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::string_view line = takeTrimmedLine(text, pos);
        if (line.empty() || line.front() == '[' || line.front() == ';')
            continue;
        return translateText(line, depth + 1);
    }
    fail("The data link file " + baseName(path) + " holds no connection string");
}

// A file data source: the [ODBC] section's keys are the connection string.
ConnectionTarget translateDsnFile(const std::string& path)
{
    const std::string text = readWholeFile(path);
    std::vector<ConnectionPair> pairs;
    bool inOdbc = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::string_view line = takeTrimmedLine(text, pos);
        if (line.empty() || line.front() == ';' || line.front() == '#')
            continue;
        if (line.front() == '[') {
            inOdbc = sameText(line, "[ODBC]");
            continue;
        }
        const auto eq = line.find('=');
        if (inOdbc && eq != std::string_view::npos)
            pairs.emplace_back(std::string(trimView(line.substr(0, eq))),
                std::string(trimView(line.substr(eq + 1))));
    }
    if (connectionValue(pairs, "DRIVER").empty())
        fail("The file data source " + baseName(path) + " names no driver");
    removeKey(pairs, "DSN");
    return odbcTarget(std::move(pairs));
}

ConnectionTarget translateFile(const std::string& path, int depth)
{
    requireDatabaseFile(path);
    const FileRule* rule = findFileRule(path);
    if (hasSqliteHeader(path) || (rule && rule->route == FileRoute::Sqlite && fileIsEmpty(path)))
        return sqliteTarget(path);
    if (!rule)
        fail("Unknown database file type: " + baseName(path));
    switch (rule->route) {
    case FileRoute::Sqlite:
        if (fileExtension(path) == ".db")
            unsupported("Paradox tables");
        fail(baseName(path) + " is not an SQLite database");
    case FileRoute::Access:
        return accessTarget(path);
    case FileRoute::DsnFile:
        return translateDsnFile(path);
    case FileRoute::UdlFile:
        if (depth > 0)
            fail("A data link file may not name another file");
        return translateUdlFile(path, depth);
    case FileRoute::Unsupported:
        unsupported(rule->what);
    }
    fail("Unknown database file type: " + baseName(path));
}

ConnectionTarget translateJet(const std::vector<ConnectionPair>& pairs)
{
    const std::string ext = upperCase(connectionValue(pairs, "Extended Properties"));
    for (const IsamRule& r : kIsamRules)
        if (ext.find(r.word) != std::string::npos)
            unsupported(r.what);
    const std::string source = connectionValue(pairs, "Data Source");
    if (source.empty())
        fail("The connection string names no database file");
    if (fileExists(source) && hasSqliteHeader(source))
        return sqliteTarget(source);
    const FileRule* rule = findFileRule(source);
    if (!rule || rule->route != FileRoute::Access)
        fail("Unknown database file type: " + baseName(source));
    requireDatabaseFile(source);
    return accessTarget(source);
}

const ProviderRule* findProvider(const std::string& provider)
{
    for (const ProviderRule& r : kProviderRules)
        if (startsWithText(provider, r.prefix))
            return &r;
    return nullptr;
}

ConnectionTarget translateConnectionPairs(std::vector<ConnectionPair> pairs, int depth)
{
    const std::string fileName = connectionValue(pairs, "FILE NAME");
    if (!fileName.empty()) {
        if (depth > 0)
            fail("A data link file may not name another file");
        return translateFile(fileName, depth);
    }
    const std::string fileDsn = connectionValue(pairs, "FILEDSN");
    if (!fileDsn.empty()) {
        ConnectionTarget t = translateDsnFile(fileDsn);
        // Keys given beside FILEDSN (a password, say) are added to the file's.
        removeKey(pairs, "FILEDSN");
        if (!pairs.empty()) {
            auto filePairs = parseConnectionString(t.odbcConnection);
            for (auto& p : pairs)
                if (!isOleDbOnlyKey(p.first)) {
                    removeKey(filePairs, p.first);
                    filePairs.push_back(p);
                }
            t = odbcTarget(std::move(filePairs));
        }
        return t;
    }
    const std::string provider = connectionValue(pairs, "Provider");
    if (!provider.empty()) {
        const ProviderRule* rule = findProvider(provider);
        if (!rule)
            fail("The OLE DB provider " + provider
                + " is not available on this platform; use an ODBC connection string "
                  "(DRIVER=... or DSN=...)");
        if (rule->route == ProviderRoute::Jet)
            return translateJet(pairs);
        for (auto& [key, value] : pairs)
            for (const KeyAlias& a : kMsdasqlKeys)
                if (sameText(key, a.oleDb) && connectionValue(pairs, a.odbc).empty())
                    key = std::string(a.odbc);
        // MSDASQL may carry the ODBC string in its extended properties.
        const std::string inner = connectionValue(pairs, "Extended Properties");
        if (!inner.empty() && containsText(inner, "=")) {
            auto innerPairs = parseConnectionString(inner);
            for (auto& p : pairs)
                if (!isOleDbOnlyKey(p.first) && connectionValue(innerPairs, p.first).empty())
                    innerPairs.push_back(p);
            pairs = std::move(innerPairs);
        }
        return odbcTarget(std::move(pairs));
    }
    if (!connectionValue(pairs, "DRIVER").empty() || !connectionValue(pairs, "DSN").empty())
        return odbcTarget(std::move(pairs));
    const std::string source = connectionValue(pairs, "Data Source");
    if (!source.empty())
        return translateFile(source, depth);
    fail("The connection string names no database, driver or data source");
}

ConnectionTarget translateText(std::string_view text, int depth)
{
    const std::string_view t = trimView(text);
    if (t.empty())
        fail("No database file or connection string was given");
    if (t.find('=') == std::string_view::npos)
        return translateFile(std::string(t), depth);
    return translateConnectionPairs(parseConnectionString(t), depth);
}

} // namespace

ConnectionTarget translateConnection(std::string_view fileOrConnectionString)
{
    return translateText(fileOrConnectionString, 0);
}

std::vector<ConnectionPair> parseConnectionString(std::string_view text)
{
    std::vector<ConnectionPair> pairs;
    for (ConnectionItem& item : scanConnectionItems(text, false)) {
        std::string key(trimView(text.substr(item.key, item.eq - item.key)));
        if (!key.empty())
            pairs.emplace_back(std::move(key), std::move(item.value));
    }
    return pairs;
}

std::string connectionValue(const std::vector<ConnectionPair>& pairs, std::string_view key)
{
    for (const auto& [k, v] : pairs)
        if (sameText(k, key))
            return sameText(key, "DRIVER") ? stripBraces(v) : v;
    return {};
}

std::string quoteConnectionValue(std::string_view value)
{
    const bool plain = value.find_first_of(";{}=\"'") == std::string_view::npos
        && trimView(value).size() == value.size();
    if (plain)
        return std::string(value);
    std::string out = "{";
    for (char c : value) {
        out += c;
        if (c == '}')
            out += '}';
    }
    out += '}';
    return out;
}

std::string buildConnectionString(const std::vector<ConnectionPair>& pairs)
{
    std::string out;
    for (const auto& [key, value] : pairs) {
        if (!out.empty())
            out += ';';
        out += key;
        out += '=';
        out += quoteConnectionValue(sameText(key, "DRIVER") ? stripBraces(value) : value);
    }
    return out;
}

std::string databaseFilePatterns()
{
    std::string patterns;
    for (const FileRule& r : kFileRules)
        if (r.route == FileRoute::Sqlite || r.route == FileRoute::Access) {
            if (!patterns.empty())
                patterns += ';';
            patterns += '*';
            patterns += r.extension;
        }
    return patterns;
}

bool isAccessFileName(std::string_view path)
{
    const FileRule* rule = findFileRule(std::string(path));
    return rule && rule->route == FileRoute::Access;
}

bool hasSqliteHeader(const std::string& path)
{
    // Read through SQLite's own file layer, never through a descriptor of our
    // own: closing any descriptor of a file drops every POSIX lock the process
    // holds on it, so connections already open on the database here would lose
    // their locks and another process could write under them or delete their
    // WAL. SQLite's layer keeps such a descriptor open until those locks go.
    if (sqlite3_initialize() != SQLITE_OK)
        return false;
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    if (!vfs)
        return false;
    // The file layer opens no symbolic link: the full path name resolves it,
    // as opening the database does.
    std::string full(static_cast<std::size_t>(vfs->mxPathname) + 1, '\0');
    // SQLITE_OK_SYMLINK says that a link was resolved.
    if ((vfs->xFullPathname(vfs, path.c_str(), vfs->mxPathname + 1, full.data()) & 0xFF)
        != SQLITE_OK)
        return false;
    full.resize(std::strlen(full.c_str()));
    sqlite3_filename name = sqlite3_create_filename(full.c_str(), "", "", 0, nullptr);
    auto* file = static_cast<sqlite3_file*>(sqlite3_malloc(vfs->szOsFile));
    bool matches = false;
    if (name && file) {
        file->pMethods = nullptr;
        int flags = 0;
        char header[16] = {};
        if (vfs->xOpen(vfs, name, file, SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_READONLY, &flags)
                == SQLITE_OK
            && file->pMethods->xRead(file, header, sizeof header, 0) == SQLITE_OK)
            matches = std::memcmp(header, "SQLite format 3", 16) == 0;
        if (file->pMethods)
            file->pMethods->xClose(file);
    }
    sqlite3_free(file);
    sqlite3_free_filename(name);
    return matches;
}

namespace
{

std::string normalKey(std::string_view key)
{
    return upperCase(trim(key));
}

} // namespace

bool isPasswordKey(std::string_view key)
{
    const std::string k = normalKey(key);
    const auto endsWith = [&k](std::string_view tail) {
        return k.size() > tail.size() && k.compare(k.size() - tail.size(), tail.size(), tail) == 0;
    };
    return k == "PWD" || k == "PASSWORD" || endsWith(" PASSWORD") || endsWith(":PASSWORD");
}

std::string HidePasswords(const std::string& text, std::vector<std::string>& hidden,
    std::vector<std::size_t>* maskOffsets)
{
    hidden.clear();
    if (maskOffsets)
        maskOffsets->clear();
    std::string out;
    std::size_t pos = 0;
    // The whole value as written goes (blanks and whatever follows a closing
    // brace included), so the mask stands for all the connection reads.
    for (const ConnectionItem& item : scanConnectionItems(text, true)) {
        const std::string_view key = std::string_view(text).substr(item.key, item.eq - item.key);
        if (item.value.empty() || !isPasswordKey(key))
            continue;
        out += text.substr(pos, item.eq + 1 - pos);
        if (maskOffsets)
            maskOffsets->push_back(out.size());
        out += kPasswordMask;
        hidden.push_back(text.substr(item.key, item.end - item.key));
        pos = item.end;
    }
    return out + text.substr(pos);
}

std::string RevealPasswords(const std::string& text, const std::vector<std::string>& hidden,
    const std::vector<std::pair<std::size_t, std::size_t>>& placed)
{
    // Each hidden pair goes back once, under its own key: a masked line takes
    // the pair whose key is written exactly as the line's (so that of
    // "Pwd=a;PWD=b" the line left after deleting either is the one kept),
    // and only a line whose key the author retyped takes the first pair left
    // of the same key in another letter case or spacing.
    struct Entry {
        std::string written;
        std::string key;
        std::string value;
        bool used = false;
    };
    std::vector<Entry> entries;
    for (const std::string& pair : hidden) {
        const std::size_t eq = pair.find('=');
        if (eq != std::string::npos)
            entries.push_back({ pair.substr(0, eq), normalKey(std::string_view(pair).substr(0, eq)),
                pair.substr(eq + 1) });
    }
    const std::vector<ConnectionItem> items = scanConnectionItems(text, true);
    std::vector<const Entry*> given(items.size(), nullptr);
    // A mask known to stand where it was shown keeps the value it stood for.
    for (const auto& [offset, index] : placed)
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i].eq + 1 == offset && index < entries.size() && !entries[index].used
                && std::string_view(text).substr(offset, items[i].end - offset) == kPasswordMask) {
                entries[index].used = true;
                given[i] = &entries[index];
            }
    for (const bool exact : { true, false })
        for (std::size_t i = 0; i < items.size(); ++i) {
            const ConnectionItem& item = items[i];
            // A value reads as the mask however it is written: blanks
            // around it, braces.
            if (given[i] || item.value != kPasswordMask)
                continue;
            const std::string_view written
                = std::string_view(text).substr(item.key, item.eq - item.key);
            const std::string key = normalKey(written);
            for (Entry& e : entries)
                if (!e.used && (exact ? e.written == written : e.key == key)) {
                    e.used = true;
                    given[i] = &e;
                    break;
                }
        }
    std::string out;
    std::size_t pos = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!given[i])
            continue;
        out += text.substr(pos, items[i].eq + 1 - pos) + given[i]->value;
        pos = items[i].end;
    }
    return out + text.substr(pos);
}

} // namespace omx::db
