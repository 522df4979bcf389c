#include "db/dataset_cursor_p.h"

#include "base/text.h"
#include "db/connection_backend_p.h"
#include "db/database_error.h"
#include "db/field_convert_p.h"
#include "db/sql_scan_p.h"

#include <algorithm>
#include <numeric>
#include <set>
#include <unordered_set>

namespace omx::db
{

namespace
{

constexpr int kBatch = 64; // keys per IN list when a page is read by keys
constexpr std::size_t kFirstKeys = 1024; // rowids read by the first chunk of a table
// A page this far past the keys read so far has its keys read from the end.
constexpr std::size_t kTailGap = 8192;

const char* const kNotLocatedUpdate
    = "Row cannot be located for updating. Some values may have been changed since it was "
      "last read.";
const char* const kNotLocatedDelete
    = "Row cannot be located for deleting. Some values may have been changed since it was "
      "last read.";

[[noreturn]] void fail(const std::string& text)
{
    throw DatabaseError("Dataset", text);
}

std::string placeholders(int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += i ? ",?" : "?";
    return s;
}

// The table of that name; one whose name differs only in case when there is
// no exact match.
std::optional<TableInfo> findTable(ConnectionBackend& backend, std::string_view name)
{
    std::optional<TableInfo> caseless;
    for (TableInfo& t : backend.tables()) {
        if (t.name == name)
            return t;
        if (!caseless && sameText(t.name, name))
            caseless = t;
    }
    return caseless;
}

std::string commaList(const std::vector<std::string>& items)
{
    std::string list;
    for (const std::string& item : items)
        list += (list.empty() ? "" : ", ") + item;
    return list;
}

} // namespace

bool ConnectionBackend::isBaseTable(std::string_view table, std::string_view)
{
    const std::optional<TableInfo> info = findTable(*this, table);
    return info && !info->isView;
}

std::vector<std::int64_t> ConnectionBackend::integerColumn(
    std::string_view sql, const std::vector<Value>& params, int column)
{
    std::vector<std::int64_t> out;
    auto r = execute(sql, params);
    while (r->next())
        out.push_back(r->value(column).asInteger());
    return out;
}

bool ValueRowLess::operator()(const std::vector<Value>& a, const std::vector<Value>& b) const
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i)
        if (const int c = Value::compare(a[i], b[i]); c != 0)
            return c < 0;
    return a.size() < b.size();
}

DatasetCursor::DatasetCursor(Connection& connection)
    : m_connection(connection)
    , m_backend(connection.backendImpl())
    , m_pageSize(connection.backend() == Backend::Odbc ? kServerPageSize : kPageSize)
{
}

// --- construction ----------------------------------------------------------------

std::unique_ptr<DatasetCursor> DatasetCursor::forTable(
    Connection& connection, const std::string& given)
{
    std::unique_ptr<DatasetCursor> c(new DatasetCursor(connection));
    ConnectionBackend& b = c->m_backend;
    // A name in another case opens the table it names without case, as
    // the schema lists find it, also where the server tells case apart.
    const std::optional<TableInfo> info = findTable(b, given);
    const std::string table = info ? info->name : given;
    const std::string quoted = b.quoteIdentifier(table);
    {
        auto probe = b.execute("SELECT * FROM " + quoted + " WHERE 1=0", {});
        c->m_fields = probe->columns();
    }
    const bool view = info && info->isView;
    if (!view)
        c->setTarget(table, {});
    for (FieldDescription& f : c->m_fields) {
        c->m_baseColumns.push_back(view ? std::string() : f.name);
        if (!view) {
            f.baseTable = c->m_table;
            f.baseColumn = f.name;
        }
    }
    // Every row, when no key is in hand: by name where a column is read as text.
    std::string allRows = "SELECT * FROM " + quoted;
    if (std::any_of(c->m_fields.begin(), c->m_fields.end(),
            [&](const FieldDescription& f) { return b.readsAsText(f.type); })) {
        c->m_textSource = table;
        std::string list;
        for (std::size_t i = 0; i < c->m_fields.size(); ++i) {
            c->m_asText.push_back(b.readsAsText(c->m_fields[i].type));
            list += (i ? ", " : "") + c->columnAsRead(i, b.quoteIdentifier(c->m_fields[i].name));
        }
        allRows = "SELECT " + list + " FROM " + quoted;
    }
    if (view) {
        auto all = b.execute(allRows, {});
        c->loadRows(*all);
        c->setIdentityOrder();
        return c;
    }
    c->m_rowId = b.rowIdName(table);
    std::string keyList;
    if (!c->m_rowId.empty()) {
        c->m_intKeyed = true;
        keyList = c->m_rowId;
    } else {
        for (const std::string& k : b.primaryKey(table)) {
            const auto it = std::find_if(c->m_fields.begin(), c->m_fields.end(),
                [&](const FieldDescription& f) { return sameText(f.name, k); });
            if (it == c->m_fields.end()) {
                c->m_keyFields.clear();
                break;
            }
            c->m_keyFields.push_back(static_cast<int>(it - c->m_fields.begin()));
            keyList += (keyList.empty() ? "" : ", ") + b.quoteIdentifier(it->name);
        }
        c->m_intKeyed = c->m_keyFields.size() == 1
            && isIntegerType(c->m_fields[std::size_t(c->m_keyFields[0])].type)
            && !c->m_fields[std::size_t(c->m_keyFields[0])].unsigned64;
    }
    if (keyList.empty()) {
        // No key: every row is held and changes are located by their values.
        auto all = b.execute(allRows, {});
        c->loadRows(*all);
    } else {
        c->m_keyset = true;
        c->findGuardFields();
        if (!c->m_rowId.empty())
            c->openRowidTable();
        else if (!c->m_intKeyed || !c->loadKeyRun(keyList))
            c->loadKeys(
                "SELECT " + c->keyReadList() + " FROM " + quoted + " ORDER BY " + keyList, {});
    }
    c->setIdentityOrder();
    return c;
}

std::unique_ptr<DatasetCursor> DatasetCursor::forQuery(
    Connection& connection, const std::string& sql, const std::vector<Value>& params)
{
    if (connection.backend() == Backend::Sqlite)
        if (auto keyset = keysetForQuery(connection, sql, params))
            return keyset;
    auto result = connection.backendImpl().execute(sql, params);
    if (!result->hasRows())
        return nullptr;
    return forResult(connection, *result, sql);
}

// A statement whose columns are all plain columns of the one rowid table it
// names keeps only the rowids, read in one pass of the statement itself with
// the rowid added as a last column: the rows and their order are the
// statement's, and the values (read by rowid from that table) are too.
std::unique_ptr<DatasetCursor> DatasetCursor::keysetForQuery(
    Connection& connection, const std::string& sql, const std::vector<Value>& params)
{
    ConnectionBackend& b = connection.backendImpl();
    std::vector<FieldDescription> cols = b.describe(sql);
    const std::optional<SingleTable> from = cols.empty() ? std::nullopt : singleTableOf(sql);
    if (!from || !from->plainColumns)
        return nullptr;
    const std::string table = cols.front().baseTable;
    const std::string schema = cols.front().baseSchema;
    const bool oneTable = std::all_of(cols.begin(), cols.end(), [&](const FieldDescription& f) {
        return !f.baseColumn.empty() && sameText(f.baseTable, table)
            && sameText(f.baseSchema, schema);
    });
    // A view or another table named after FROM reports the columns of the
    // tables beneath it: only the table itself is read by key.
    if (!oneTable || !sameText(from->table, table)
        || !(from->schema.empty() || sameText(from->schema, schema)))
        return nullptr;
    const std::string rowId = b.rowIdName(table, schema);
    if (rowId.empty())
        return nullptr;
    std::unique_ptr<DatasetCursor> c(new DatasetCursor(connection));
    c->m_fields = std::move(cols);
    c->setTarget(table, schema);
    c->m_rowId = rowId;
    c->m_intKeyed = true;
    c->m_keyset = true;
    for (const FieldDescription& f : c->m_fields)
        c->m_baseColumns.push_back(f.baseColumn);
    const std::string keySql = sql.substr(0, from->fromOffset) + ", " + from->qualifier + "."
        + rowId + " " + sql.substr(from->fromOffset);
    try {
        c->m_intKeys.assign(b.integerColumn(keySql, params, int(c->m_fields.size())));
    } catch (const DatabaseError&) {
        return nullptr; // the statement runs as written and its rows are held
    }
    c->m_slotCount = static_cast<std::uint32_t>(c->m_intKeys.size());
    c->findGuardFields();
    c->setIdentityOrder();
    return c;
}

std::unique_ptr<DatasetCursor> DatasetCursor::forResult(
    Connection& connection, Result& result, const std::string& sql)
{
    std::unique_ptr<DatasetCursor> c(new DatasetCursor(connection));
    c->m_fields = result.columns();
    c->loadRows(result);
    c->resolveUpdateTarget(sql);
    c->setIdentityOrder();
    return c;
}

void DatasetCursor::loadKeys(const std::string& sql, const std::vector<Value>& params)
{
    if (m_intKeyed) {
        m_intKeys.assign(m_backend.integerColumn(sql, params, 0));
        m_slotCount = static_cast<std::uint32_t>(m_intKeys.size());
        return;
    }
    auto r = m_backend.execute(sql, params);
    const int n = static_cast<int>(m_keyFields.size());
    while (r->next()) {
        std::vector<Value> key;
        key.reserve(std::size_t(n));
        for (int i = 0; i < n; ++i)
            key.push_back(r->value(i));
        m_tupleKeys.push_back(std::move(key));
    }
    m_slotCount = static_cast<std::uint32_t>(m_tupleKeys.size());
}

// A table whose integer key runs without a gap, its count filling the span
// from its lowest to its highest key, has its keys known from those three
// numbers, read by one statement (one snapshot): a million keys are not
// read to be counted up one by one. Answers false when the keys have gaps.
// The count stands alone, so that the server counts as it counts a table
// (from its smallest index, in parallel), and the lowest and highest key
// are looked up in the key's index, not carried through the count.
bool DatasetCursor::loadKeyRun(const std::string& key)
{
    auto r = m_backend.execute("SELECT (SELECT COUNT(*) FROM " + m_tableSql + "), (SELECT MIN("
            + key + ") FROM " + m_tableSql + "), (SELECT MAX(" + key + ") FROM " + m_tableSql + ")",
        {});
    if (!r->next())
        return false;
    const std::optional<std::int64_t> count = r->value(0).toInteger();
    if (count && *count == 0) {
        m_slotCount = 0;
        return true;
    }
    const std::optional<std::int64_t> lowest = r->value(1).toInteger();
    const std::optional<std::int64_t> highest = r->value(2).toInteger();
    if (!count || !lowest || !highest || *highest < *lowest || *count > INT32_MAX
        || static_cast<std::uint64_t>(*highest) - static_cast<std::uint64_t>(*lowest)
            != static_cast<std::uint64_t>(*count - 1))
        return false;
    m_intKeys.setRun(*lowest, static_cast<std::size_t>(*count));
    m_slotCount = static_cast<std::uint32_t>(*count);
    return true;
}

// Opening a rowid table reads its highest rowid only (a look-up, where a
// count reads the whole table): the keyset holds the rows up to it, rows
// added later stay out. An empty table is done; otherwise the count waits
// until something needs more than the first record (the record count, a
// move past the first record, a change), so that opening a table and
// reading its first record, or running one statement over it, reads the
// table once at most.
void DatasetCursor::openRowidTable()
{
    auto r = m_backend.execute("SELECT MAX(" + m_rowId + ") FROM " + m_tableSql, {});
    if (!r->next() || r->value(0).isNull())
        return; // no records
    m_lastKeyAtOpen = r->value(0).asInteger();
    m_countPending = true;
}

// While the count is pending the first record is read on its own: the
// lowest rowid up to the highest at open. Its rowid stays the first
// record's when the table is counted.
RowRef DatasetCursor::headRow()
{
    const std::size_t n = m_fields.size();
    if (!m_headRead) {
        m_headPage.cells.assign(n, Value());
        m_headPage.present.assign(1, 0);
        auto r = m_backend.execute("SELECT " + m_rowId + ", " + selectList() + " FROM " + m_tableSql
                + " WHERE " + m_rowId + " <= ? ORDER BY " + m_rowId + " LIMIT 1",
            { Value::integer(m_lastKeyAtOpen) });
        if (r->next()) {
            m_headKey = r->value(0).asInteger();
            storeRow(m_headPage, 0, *r, 1);
        }
        m_headRead = true;
    }
    if (!m_headPage.present[0]) {
        // Deleted by someone else since the open: shown as nulls.
        m_missingRow.assign(n, Value());
        return { m_missingRow.data(), m_missingRow.size() };
    }
    return { m_headPage.cells.data(), n };
}

// The table is counted, and its lowest and highest rowids noted, by one
// statement (one snapshot); reading a million rowids would cost as much
// again as the count. The records are those of the table now up to the
// highest rowid at open, beginning with the first record when it was read
// already: that record stays first, and reads as a deleted record when
// its row is gone. The count is at least one (the table had rows at open
// and its first record may be current): a table emptied since reads as
// one deleted record.
void DatasetCursor::countKeys()
{
    m_countPending = false;
    Page head = std::move(m_headPage);
    m_headPage = {};
    invalidatePages();
    const bool headGone = m_headRead && !m_headKey;
    if (!headGone) {
        auto r = m_backend.execute("SELECT (SELECT COUNT(*) FROM " + m_tableSql + "), (SELECT MIN("
                + m_rowId + ") FROM " + m_tableSql + "), (SELECT MAX(" + m_rowId + ") FROM "
                + m_tableSql + ")",
            {});
        r->next();
        std::int64_t count = r->value(0).asInteger();
        std::int64_t lowest = r->value(1).asInteger();
        std::int64_t highest = r->value(2).asInteger();
        const auto fits = [&] {
            return count > 0 && highest <= m_lastKeyAtOpen && (!m_headKey || lowest == *m_headKey);
        };
        if (!fits() && count > 0) {
            // Rows changed at either end since the open: counted between
            // the first record read (if any) and the highest rowid at open.
            std::vector<Value> params;
            if (m_headKey)
                params.push_back(Value::integer(*m_headKey));
            params.push_back(Value::integer(m_lastKeyAtOpen));
            auto within = m_backend.execute("SELECT COUNT(*), MIN(" + m_rowId + "), MAX(" + m_rowId
                    + ") FROM " + m_tableSql + " WHERE "
                    + (m_headKey ? m_rowId + " >= ? AND " : std::string()) + m_rowId + " <= ?",
                params);
            within->next();
            count = within->value(0).asInteger();
            lowest = within->value(1).asInteger();
            highest = within->value(2).asInteger();
        }
        if (fits()) {
            setCountedKeys(static_cast<std::uint32_t>(count), lowest, highest);
            m_slotCount = m_countedKeys;
            m_order.setIdentity(m_slotCount);
            if (m_headKey) {
                // The first record keeps the values it was read with, as
                // when it stays in the cache, so that a change made
                // elsewhere since is still seen when it is posted.
                Page& page = m_pages[m_nextPage];
                m_nextPage = (m_nextPage + 1) % m_pages.size();
                fetchPage(0, page);
                page.index = 0;
                std::move(head.cells.begin(), head.cells.end(), page.cells.begin());
                page.present[0] = 1;
            }
            return;
        }
    }
    // The first record's row is gone (or every row is): it stays as a
    // deleted record, followed by the rows after it up to the highest
    // rowid at open, read now.
    std::vector<Value> params;
    if (m_headKey)
        params.push_back(Value::integer(*m_headKey));
    params.push_back(Value::integer(m_lastKeyAtOpen));
    std::vector<std::int64_t> keys { m_headKey.value_or(0) };
    const std::vector<std::int64_t> rest = headGone
        ? std::vector<std::int64_t>()
        : m_backend.integerColumn("SELECT " + m_rowId + " FROM " + m_tableSql + " WHERE "
                + (m_headKey ? m_rowId + " > ? AND " : std::string()) + m_rowId + " <= ? ORDER BY "
                + m_rowId,
            params, 0);
    keys.insert(keys.end(), rest.begin(), rest.end());
    m_intKeys.assign(std::move(keys));
    m_countedKeys = static_cast<std::uint32_t>(m_intKeys.size());
    m_keysReadTo = m_intKeys.back();
    m_vanishedFrom = 0;
    m_vanishedTo = 1;
    m_slotCount = m_countedKeys;
    m_order.setIdentity(m_slotCount);
}

// When the count fills the span between the lowest and the highest rowid,
// the rowids are exactly that span and the key of every record is known
// without reading it. Otherwise the rowids are read later in key order up
// to the highest one, so rows added since are left out as they would be
// from a keyset read at once (and rows added below the lowest one too).
// Rows deleted before their key is read leave the last slots without a
// row: those records read as deleted ones do.
void DatasetCursor::setCountedKeys(std::uint32_t count, std::int64_t lowest, std::int64_t highest)
{
    m_countedKeys = count;
    std::int64_t span = 0;
    if (!__builtin_sub_overflow(highest, lowest, &span) && span == std::int64_t(count) - 1) {
        m_intKeys.setRun(lowest, count);
        return;
    }
    m_keysPending = true;
    m_firstKeyAtOpen = lowest;
    m_lastKeyAtOpen = highest;
    m_firstKeysSql = "SELECT " + m_rowId + " FROM " + m_tableSql + " WHERE " + m_rowId
        + " >= ? AND " + m_rowId + " <= ? ORDER BY " + m_rowId + " LIMIT ?";
    m_keyChunkSql = "SELECT " + m_rowId + " FROM " + m_tableSql + " WHERE " + m_rowId + " > ? AND "
        + m_rowId + " <= ? ORDER BY " + m_rowId + " LIMIT ?";
}

void DatasetCursor::loadKeysUpTo(std::size_t slots)
{
    const std::size_t loaded = m_intKeys.size();
    const std::size_t front = tailFrom();
    if (!m_keysPending || slots <= loaded || loaded >= front || frontRunToTail())
        return;
    // Chunks double as the records are walked, so a walk reads each key once
    // in a few statements; they stop where the part read from the end starts.
    readFrontKeys(std::min<std::size_t>(front, std::max({ slots, 2 * loaded, kFirstKeys })));
}

void DatasetCursor::readFrontKeys(std::size_t want)
{
    const std::size_t loaded = m_intKeys.size();
    std::vector<Value> params;
    params.push_back(Value::integer(loaded > 0 ? m_keysReadTo : m_firstKeyAtOpen));
    params.push_back(Value::integer(frontKeyBound()));
    params.push_back(Value::integer(static_cast<std::int64_t>(want - loaded)));
    // Room for every key counted at once: growing the array step by step
    // would copy (and touch) what was read again at each step; the room
    // not yet filled is not touched.
    m_intKeys.reserve(m_countedKeys);
    const std::vector<std::int64_t> keys
        = m_backend.integerColumn(loaded > 0 ? m_keyChunkSql : m_firstKeysSql, params, 0);
    m_intKeys.append(keys.begin(), keys.end());
    frontKeysRead(want);
}

// A step of an idle read: the front part grows towards the back part by
// the same reads a walk makes, so the keyset ends as a read at once would
// give it, and the two parts join when they meet.
bool DatasetCursor::readMoreKeys(std::size_t atMost)
{
    const RowForgetter forget(*this);
    if (m_countPending && atMost == 0)
        return true;
    resolveCount();
    if (!m_keysPending || atMost == 0)
        return m_keysPending;
    const std::size_t loaded = m_intKeys.size();
    const std::size_t front = tailFrom();
    if (loaded < front && !frontRunToTail())
        readFrontKeys(std::min(front, loaded + atMost));
    return m_keysPending;
}

// The rowids still to read lie above the last one the front part read (or
// from the lowest at open) and up to the one before the back part (or the
// highest at open). When there are exactly as many integers in that span
// as slots between the two parts, the slots' rowids are those integers:
// the gaps of the table all lie in the parts read. Rows deleted elsewhere
// since then read as deleted records where they stand, as with a table
// whose rowids ran without a gap at open.
bool DatasetCursor::frontRunToTail()
{
    const std::size_t loaded = m_intKeys.size();
    const std::size_t slots = tailFrom() - loaded;
    const std::int64_t below = loaded > 0 ? m_keysReadTo : m_firstKeyAtOpen;
    std::int64_t span = 0;
    if (__builtin_sub_overflow(frontKeyBound(), below, &span)
        || span != std::int64_t(slots) - (loaded > 0 ? 0 : 1))
        return false;
    m_intKeys.appendRun(loaded > 0 ? below + 1 : below, slots);
    frontKeysRead(std::size_t(tailFrom()));
    return true;
}

void DatasetCursor::frontKeysRead(std::size_t want)
{
    const std::size_t front = tailFrom();
    if (!m_intKeys.empty())
        m_keysReadTo = m_intKeys.back();
    if (m_intKeys.size() < want) {
        // Rows deleted since the count: the slots up to the back part have none.
        m_vanishedFrom = static_cast<std::uint32_t>(m_intKeys.size());
        m_vanishedTo = static_cast<std::uint32_t>(front);
        m_intKeys.resize(front, 0);
    }
    if (m_intKeys.size() == front && !m_tailKeys.empty()) {
        m_intKeys.append(m_tailKeys.begin(), m_tailKeys.end());
        m_keysReadTo = m_tailKeys.back();
        m_tailKeys.clear();
        m_tailKeys.shrink_to_fit();
    }
    m_keysPending = m_intKeys.size() < m_countedKeys;
    if (!m_keysPending) {
        m_firstKeysSql.clear();
        m_keyChunkSql.clear();
    }
}

// The rowids of the slots from `slot` to the back part are read with one
// statement in descending order, above the last rowid the front part read.
// When fewer rows are left than slots (rows deleted since the count), the
// rows read take the last slots and the slots between have no row.
void DatasetCursor::loadKeysDownTo(std::uint32_t slot)
{
    const std::uint32_t from = tailFrom();
    const std::size_t loaded = m_intKeys.size();
    if (!m_keysPending || slot >= from || slot < loaded || frontRunToTail())
        return;
    const std::size_t want = std::min<std::size_t>(
        from - loaded, std::max<std::size_t>({ from - slot, m_tailKeys.size(), kFirstKeys }));
    std::vector<Value> params;
    params.push_back(Value::integer(loaded > 0 ? m_keysReadTo : m_firstKeyAtOpen));
    params.push_back(Value::integer(frontKeyBound()));
    params.push_back(Value::integer(static_cast<std::int64_t>(want)));
    const std::string sql = "SELECT " + m_rowId + " FROM " + m_tableSql + " WHERE " + m_rowId
        + (loaded > 0 ? " > ?" : " >= ?") + " AND " + m_rowId + " <= ? ORDER BY " + m_rowId
        + " DESC LIMIT ?";
    std::vector<std::int64_t> keys = m_backend.integerColumn(sql, params, 0);
    std::reverse(keys.begin(), keys.end());
    m_tailKeys.insert(m_tailKeys.begin(), keys.begin(), keys.end());
    if (keys.size() < want)
        frontKeysRead(std::size_t(tailFrom())); // nothing is left for the slots before
}

void DatasetCursor::loadRows(Result& result)
{
    if (auto* memory = dynamic_cast<MemoryResult*>(&result))
        m_rows = memory->takeRemainingRows();
    else
        while (result.next())
            m_rows.push_back(result.takeRow());
    m_slotCount = static_cast<std::uint32_t>(m_rows.size());
}

void DatasetCursor::setTarget(const std::string& table, const std::string& schema)
{
    m_table = table;
    m_schema = schema;
    m_tableSql = (schema.empty() ? std::string() : m_backend.quoteIdentifier(schema) + ".")
        + m_backend.quoteIdentifier(table);
}

// A bare rowid may be handed to a new row once its row is deleted: besides
// the key, the table's declared key (or, without one, every comparable
// field) must still hold what was read.
void DatasetCursor::findGuardFields()
{
    m_guardFields.clear();
    m_rowIdField = -1;
    if (m_rowId.empty())
        return;
    const std::vector<std::string> declared = m_backend.primaryKeyIn(m_table, m_schema);
    const auto fieldOf = [&](const std::string& column) {
        for (std::size_t i = 0; i < m_baseColumns.size(); ++i)
            if (sameText(m_baseColumns[i], column))
                return int(i);
        return -1;
    };
    if (m_backend.rowIdIsDeclaredKey(m_table, m_schema)) {
        m_rowIdField = fieldOf(declared.front());
        return;
    }
    for (const std::string& k : declared)
        if (const int f = fieldOf(k); f >= 0)
            m_guardFields.push_back(f);
    if (!declared.empty() && m_guardFields.size() == declared.size())
        return;
    m_guardFields.clear();
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        if (!m_baseColumns[i].empty() && !isBlobType(m_fields[i].type))
            m_guardFields.push_back(int(i));
}

// A result's rows can be written back when every column comes from one base
// table of one schema whose key is among the columns (and, when the text is
// known, the statement reads that table alone).
void DatasetCursor::resolveUpdateTarget(const std::string& sql)
{
    if (m_fields.empty())
        return;
    const std::string table = m_fields.front().baseTable;
    const std::string schema = m_fields.front().baseSchema;
    for (const FieldDescription& f : m_fields)
        if (f.baseTable.empty() || f.baseColumn.empty() || !sameText(table, f.baseTable)
            || !sameText(schema, f.baseSchema))
            return;
    if (!sql.empty()) {
        const std::optional<SingleTable> from = singleTableOf(sql);
        if (!from || !from->plainColumns || !sameText(from->table, table)
            || !(from->schema.empty() || schema.empty() || sameText(from->schema, schema)))
            return;
    }
    if (!m_backend.isBaseTable(table, schema))
        return;
    std::vector<std::string> columns;
    for (const FieldDescription& f : m_fields)
        columns.push_back(f.baseColumn);
    std::vector<int> keyFields;
    for (const std::string& k : m_backend.primaryKeyIn(table, schema)) {
        const auto it = std::find_if(
            columns.begin(), columns.end(), [&](const std::string& c) { return sameText(c, k); });
        if (it == columns.end())
            return;
        keyFields.push_back(static_cast<int>(it - columns.begin()));
    }
    if (keyFields.empty())
        return;
    setTarget(table, schema);
    m_baseColumns = std::move(columns);
    m_keyFields = std::move(keyFields);
}

void DatasetCursor::setIdentityOrder()
{
    m_order.setIdentity(m_slotCount);
    invalidatePositions();
    invalidatePages();
}

// --- reading --------------------------------------------------------------------------

int DatasetCursor::positionOf(std::uint32_t slot)
{
    if (m_countPending && slot == 0)
        return 0;
    resolveCount();
    // A record still at its own number, as every record of a table just
    // opened is, needs no map: the order holds each live slot once.
    if (slot < m_order.size() && m_order[slot] == slot)
        return static_cast<int>(slot);
    if (m_positionsKnownBelow < 0) {
        m_positions.assign(m_slotCount, -1);
        m_positionsKnownBelow = 0;
    } else if (slot >= m_positions.size()) {
        return -1;
    } else if (const std::int32_t known = m_positions[slot]; known < m_positionsKnownBelow
               || (known < count() && m_order[std::size_t(known)] == slot)) {
        return known; // -1 for a deleted record
    }
    for (std::size_t i = std::size_t(m_positionsKnownBelow); i < m_order.size(); ++i)
        m_positions[m_order[i]] = static_cast<std::int32_t>(i);
    m_positionsKnownBelow = count();
    return slot < m_positions.size() ? m_positions[slot] : -1;
}

// Called after `slot` went into m_order at `pos`. Records before `pos` keep
// their positions; those after it moved by one and are renumbered when one
// of them is asked for, so a run of appends costs nothing here.
void DatasetCursor::positionInserted(std::uint32_t slot, int pos)
{
    if (m_positionsKnownBelow < 0)
        return;
    m_positions.resize(std::max<std::size_t>(m_positions.size(), std::size_t(slot) + 1), -1);
    m_positions[slot] = pos;
    const int before = count() - 1;
    if (pos == before && m_positionsKnownBelow == before)
        m_positionsKnownBelow = count();
    else
        m_positionsKnownBelow = std::min(m_positionsKnownBelow, pos);
}

// Called after the record of `slot` left m_order from `pos`.
void DatasetCursor::positionRemoved(std::uint32_t slot, int pos)
{
    if (m_positionsKnownBelow < 0)
        return;
    if (slot < m_positions.size())
        m_positions[slot] = -1;
    m_positionsKnownBelow = std::min(m_positionsKnownBelow, pos);
}

RowRef DatasetCursor::readRow(int pos)
{
    if (m_countPending) {
        if (pos == 0)
            return headRow();
        resolveCount();
    }
    const std::uint32_t slot = m_order.at(static_cast<std::size_t>(pos));
    const RowRef r = rowOfSlot(slot, pos);
    m_lastRowPos = pos;
    m_lastRow = r;
    return r;
}

RowRef DatasetCursor::rowOfSlot(std::uint32_t slot, int pos)
{
    if (!m_keyset)
        return normalized(slot, m_rows[slot]);
    if (!m_pinned.empty())
        if (auto it = m_pinned.find(slot); it != m_pinned.end())
            return normalized(slot, it->second);
    return keysetRow(pos);
}

RowRef DatasetCursor::normalized(std::uint32_t slot, const std::vector<Value>& raw)
{
    // Most rows are in the fields' form already and are answered in place.
    bool changes = false;
    for (std::size_t i = 0; i < raw.size() && !changes; ++i)
        changes = raw[i].kind() == Value::Kind::Text && normalizesText(m_fields[i].type);
    if (!changes)
        return { raw.data(), raw.size() };
    if (m_scratchSlot != slot) {
        m_scratch.clear();
        for (std::size_t i = 0; i < raw.size(); ++i)
            m_scratch.push_back(normalizeFromDatabase(m_fields[i].type, raw[i]));
        m_scratchSlot = slot;
    }
    return { m_scratch.data(), m_scratch.size() };
}

std::vector<Value> DatasetCursor::identityValues(
    std::uint32_t slot, const std::vector<Value>& current) const
{
    if (!m_keyset)
        return m_rows[slot];
    if (auto it = m_pinned.find(slot); it != m_pinned.end())
        return it->second;
    return current;
}

void DatasetCursor::storeRow(Page& page, int offset, Result& result, int skip)
{
    // Value by value, each into the cell's own storage.
    const std::size_t n = m_fields.size();
    if (m_textNormalized.size() != n) {
        m_textNormalized.clear();
        for (const FieldDescription& f : m_fields)
            m_textNormalized.push_back(normalizesText(f.type));
    }
    const std::size_t base = std::size_t(offset) * n;
    for (std::size_t i = 0; i < n; ++i) {
        Value& cell = page.cells[base + i];
        result.readValueInto(int(i) + skip, cell);
        if (m_textNormalized[i] && cell.kind() == Value::Kind::Text)
            cell = normalizeFromDatabase(m_fields[i].type, std::move(cell));
    }
    page.present[std::size_t(offset)] = 1;
}

RowRef DatasetCursor::keysetRow(int pos)
{
    const int index = pos / m_pageSize;
    // A record read field by field asks for its page again and again.
    Page* page = m_pages[m_lastPage].holds(index) ? &m_pages[m_lastPage] : nullptr;
    for (std::size_t i = 0; !page && i < m_pages.size(); ++i)
        if (m_pages[i].holds(index))
            page = &m_pages[i];
    if (!page) {
        const int span = readAheadSpan(index);
        page = &m_pages[m_nextPage];
        m_nextPage = (m_nextPage + 1) % m_pages.size();
        page->index = -1;
        fetchPage(index, *page, span);
        page->index = index;
    }
    m_lastPage = std::size_t(page - m_pages.data());
    const auto offset = static_cast<std::size_t>(pos - page->index * m_pageSize);
    if (!page->present[offset]) {
        // The record was deleted by someone else: shown as nulls.
        m_missingRow.assign(m_fields.size(), Value());
        return { m_missingRow.data(), m_missingRow.size() };
    }
    return { page->cells.data() + offset * m_fields.size(), m_fields.size() };
}

// A walk over a table on a server reads up to eight pages ahead, fewer for
// a table of many fields (about 64 fields' worth of pages), so that the
// pages in the cache stay small.
int DatasetCursor::readAheadSpan(int index) const
{
    if (m_pageSize != kServerPageSize || index == 0)
        return 1;
    const Page& last = m_pages[m_lastPage];
    if (last.index < 0 || last.index + last.span != index)
        return 1;
    return std::clamp(64 / std::max<int>(1, int(m_fields.size())), 1, 8);
}

void DatasetCursor::fetchPage(int pageIndex, Page& page, int span)
{
    page.span = span;
    const int first = pageIndex * m_pageSize;
    const int last = std::min(count(), first + span * m_pageSize) - 1;
    const auto rows = static_cast<std::size_t>(last - first + 1);
    // The cells of a record not marked present are never read: the page's
    // values are overwritten in place rather than cleared first.
    page.cells.resize(rows * m_fields.size());
    page.present.assign(rows, 0);
    if (fetchPageWithKeys(first, last, page))
        return;
    if (m_keysPending) {
        std::uint32_t lowest = UINT32_MAX, highest = 0;
        for (int pos = first; pos <= last; ++pos)
            if (const std::uint32_t slot = m_order[std::size_t(pos)]; slot < m_countedKeys) {
                lowest = std::min(lowest, slot);
                highest = std::max(highest, slot);
            }
        // Records far past the keys read so far (a jump towards the end) have
        // their keys read from the end; others continue the walk from the front.
        const std::size_t loaded = m_intKeys.size();
        if (lowest != UINT32_MAX && lowest >= loaded + kTailGap
            && tailFrom() - lowest < lowest - loaded)
            loadKeysDownTo(lowest);
        for (int pos = first; pos <= last; ++pos)
            if (const std::uint32_t slot = m_order[std::size_t(pos)];
                slot < m_countedKeys && !keyLoaded(slot))
                loadKeysUpTo(std::size_t(highest) + 1);
    }
    // A page whose integer keys run up or down, close together, is read
    // with one range query; any other by its keys.
    bool ascending = m_intKeyed, descending = m_intKeyed;
    std::int64_t previous = 0, low = 0, high = 0;
    int held = 0;
    for (int pos = first; (ascending || descending) && pos <= last; ++pos) {
        const std::uint32_t slot = m_order[std::size_t(pos)];
        if (unkeyed(slot))
            continue;
        const std::int64_t k = intKey(slot);
        if (held > 0) {
            ascending = ascending && k > previous;
            descending = descending && k < previous;
        }
        low = held ? std::min(low, k) : k;
        high = held ? std::max(high, k) : k;
        previous = k;
        ++held;
    }
    const bool dense = held > 0 && double(high) - double(low) < 4.0 * held + 64;
    if ((ascending || descending) && dense)
        fetchIntRange(first, last, page, descending && held > 1);
    else
        fetchByKeys(first, last, page);
}

// A walk in key order over a table counted at open reaches records whose
// rowids are unread: the rows bring their rowids along, so the table is
// read once rather than once for the keys and once for the rows. The
// statement takes the rowids the next key chunk would (above the last one
// read, up to the highest at open), so the keyset is the same either way.
bool DatasetCursor::fetchPageWithKeys(int first, int last, Page& page)
{
    if (!m_keysPending || m_rowId.empty() || std::size_t(first) != m_intKeys.size()
        || std::uint32_t(last) >= tailFrom())
        return false;
    for (int pos = first; pos <= last; ++pos)
        if (m_order[std::size_t(pos)] != std::uint32_t(pos) || m_pinned.count(std::uint32_t(pos)))
            return false;
    const bool firstChunk = m_intKeys.empty();
    m_intKeys.reserve(m_countedKeys);
    const std::string sql = "SELECT " + m_rowId + ", " + selectList() + " FROM " + m_tableSql
        + " WHERE " + m_rowId + (firstChunk ? " >= ?" : " > ?") + " AND " + m_rowId
        + " <= ? ORDER BY " + m_rowId + " LIMIT ?";
    std::vector<Value> params;
    params.push_back(Value::integer(firstChunk ? m_firstKeyAtOpen : m_keysReadTo));
    params.push_back(Value::integer(frontKeyBound()));
    const int wanted = last - first + 1;
    params.push_back(Value::integer(wanted));
    auto r = m_backend.execute(sql, params);
    int offset = 0;
    while (offset < wanted && r->next()) {
        m_intKeys.push_back(r->value(0).asInteger());
        storeRow(page, offset++, *r, 1);
    }
    frontKeysRead(std::size_t(first) + std::size_t(wanted));
    return true;
}

// The database reads the keys of the rows the condition selects; the
// records are placed by walking the order once over the keys in memory.
std::optional<std::vector<int>> DatasetCursor::positionsWhere(
    const std::string& condition, const std::vector<Value>& params, int from)
{
    if (!m_keyset || m_countPending || m_keysPending || !m_pinned.empty())
        return std::nullopt;
    const RowForgetter forget(*this);
    const int keyWidth = m_intKeyed ? 1 : static_cast<int>(m_keyFields.size());
    auto r = m_backend.execute(
        "SELECT " + keyReadList() + " FROM " + m_tableSql + " WHERE " + condition, params);
    std::unordered_set<std::int64_t> intKeys;
    std::set<std::vector<Value>, ValueRowLess> tupleKeys;
    while (r->next()) {
        if (m_intKeyed) {
            if (const auto k = r->value(0).toInteger())
                intKeys.insert(*k);
            continue;
        }
        std::vector<Value> key;
        for (int k = 0; k < keyWidth; ++k)
            key.push_back(r->value(k));
        tupleKeys.insert(std::move(key));
    }
    std::vector<int> positions;
    if (intKeys.empty() && tupleKeys.empty())
        return positions;
    const int n = static_cast<int>(m_order.size());
    for (int pos = std::max(from, 0); pos < n; ++pos) {
        const std::uint32_t slot = m_order[std::size_t(pos)];
        if (m_intKeyed ? intKeys.count(intKey(slot)) > 0 : tupleKeys.count(m_tupleKeys[slot]) > 0)
            positions.push_back(pos);
    }
    return positions;
}

// Integer keys are the rows between the lowest and the highest key of each
// run of keys that follow each other without a gap: no other row can have
// a key inside a run. A few runs are said in a few words; a table whose
// keys have many gaps is not. The keys of an SQLite table still to be
// read are the rows between the lowest and the highest rowid counted,
// which is where they will be read from. Every record must still hold its
// slot (a record deleted here leaves its key behind, one added here
// another key), and no record may be held by its values.
// The column of the records' single integer key, as the queries name it.
std::string DatasetCursor::intKeyColumn() const
{
    return m_rowId.empty() ? m_backend.quoteIdentifier(m_baseColumns[std::size_t(m_keyFields[0])])
                           : m_rowId;
}

std::optional<std::vector<std::pair<std::int64_t, std::int64_t>>> DatasetCursor::recordRuns()
{
    constexpr std::size_t kMostRuns = 32;
    const RowForgetter forget(*this);
    resolveCount();
    if (!m_keyset || !m_intKeyed || !m_pinned.empty() || m_vanishedFrom < m_countedKeys
        || m_order.size() != m_slotCount)
        return std::nullopt;
    std::vector<std::pair<std::int64_t, std::int64_t>> runs;
    if (m_keysPending) {
        if (m_slotCount != m_countedKeys)
            return std::nullopt;
        runs.emplace_back(m_firstKeyAtOpen, m_lastKeyAtOpen);
    } else if (m_intKeys.isOneRun()) {
        runs.emplace_back(m_intKeys[0], m_intKeys.back());
    } else if (m_intKeys.size() == m_slotCount) {
        // Keys in rising order (a table as its keys were read), in runs.
        for (std::size_t slot = 0; slot < m_intKeys.size(); ++slot) {
            const std::int64_t k = m_intKeys[slot];
            if (!runs.empty() && runs.back().second != INT64_MAX && k == runs.back().second + 1) {
                runs.back().second = k;
                continue;
            }
            if ((!runs.empty() && k <= runs.back().second) || runs.size() == kMostRuns)
                return std::nullopt;
            runs.emplace_back(k, k);
        }
    }
    if (runs.empty())
        return std::nullopt;
    return runs;
}

std::optional<std::string> DatasetCursor::recordsCondition(std::vector<Value>& params)
{
    const auto runs = recordRuns();
    if (!runs)
        return std::nullopt;
    const std::string key = intKeyColumn();
    std::string condition;
    for (const auto& [lowest, highest] : *runs) {
        condition += condition.empty() ? "(" : " OR ";
        condition += key + " BETWEEN ? AND ?";
        params.push_back(Value::integer(lowest));
        params.push_back(Value::integer(highest));
    }
    return condition + ")";
}

// While the count is pending the records are the rows up to the highest
// rowid at open, from the first record's on once it was read (see
// countKeys): said without counting them. Otherwise the one run of keys
// recordRuns finds.
std::optional<RecordsSpan> DatasetCursor::recordsSpan()
{
    if (m_countPending) {
        if (!m_keyset || !m_intKeyed || !m_pinned.empty() || m_order.size() != m_slotCount
            || (m_headRead && !m_headKey))
            return std::nullopt;
        return RecordsSpan { intKeyColumn(), m_headKey, m_lastKeyAtOpen };
    }
    const auto runs = recordRuns();
    if (!runs || runs->size() != 1)
        return std::nullopt;
    return RecordsSpan { intKeyColumn(), runs->front().first, runs->front().second };
}

// The columns that identify a record, as the queries name them: the row id,
// else the quoted key fields.
std::vector<std::string> DatasetCursor::keyColumnNames() const
{
    std::vector<std::string> names;
    if (!m_rowId.empty())
        names.push_back(m_rowId);
    else
        for (int f : m_keyFields)
            names.push_back(m_backend.quoteIdentifier(m_baseColumns[std::size_t(f)]));
    return names;
}

std::string DatasetCursor::comparedColumn(std::size_t field) const
{
    return m_backend.comparableOf(
        m_backend.quoteIdentifier(m_baseColumns[field]), m_fields[field].type);
}

std::string DatasetCursor::keyReadList() const
{
    if (!m_rowId.empty())
        return m_rowId;
    std::string list;
    for (int f : m_keyFields)
        list += (list.empty() ? "" : ", ")
            + columnAsRead(
                std::size_t(f), m_backend.quoteIdentifier(m_baseColumns[std::size_t(f)]));
    return list;
}

std::string DatasetCursor::selectList() const
{
    std::string list;
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        if (i)
            list += ", ";
        list += m_baseColumns[i].empty()
            ? "NULL"
            : columnAsRead(i, m_backend.quoteIdentifier(m_baseColumns[i]));
    }
    return list;
}

std::string DatasetCursor::columnAsRead(std::size_t field, const std::string& quoted) const
{
    return field < m_asText.size() && m_asText[field] ? m_backend.textOf(quoted) : quoted;
}

void DatasetCursor::checkReadable(int field, const Value& value) const
{
    // The server's text of a date reads as a date-time (storeRow) unless it
    // lies outside the years a date-time holds: before the year 1 (" BC"),
    // after 9999, or PostgreSQL's infinity.
    const auto i = static_cast<std::size_t>(field);
    if (value.kind() != Value::Kind::Text || i >= m_asText.size() || !m_asText[i])
        return;
    fail("The date " + value.textRef() + " in " + m_textSource + "." + m_fields[i].name
        + " is outside the years 1 to 9999 this program holds.");
}

// Reads a run of records whose integer keys ascend with one range query.
void DatasetCursor::fetchIntRange(int first, int last, Page& page, bool descending)
{
    int lo = first, hi = last;
    while (lo <= last && unkeyed(m_order[std::size_t(lo)]))
        ++lo;
    while (hi >= lo && unkeyed(m_order[std::size_t(hi)]))
        --hi;
    if (lo > hi)
        return;
    const std::string key = m_rowId.empty()
        ? m_backend.quoteIdentifier(m_baseColumns[std::size_t(m_keyFields[0])])
        : m_rowId;
    const std::string sql = "SELECT " + key + ", " + selectList() + " FROM " + m_tableSql
        + " WHERE " + key + " BETWEEN ? AND ? ORDER BY " + key + (descending ? " DESC" : "");
    const std::int64_t a = intKey(m_order[std::size_t(lo)]);
    const std::int64_t b = intKey(m_order[std::size_t(hi)]);
    auto r = m_backend.execute(
        sql, { Value::integer(std::min(a, b)), Value::integer(std::max(a, b)) });
    const auto before
        = [descending](std::int64_t x, std::int64_t y) { return descending ? x > y : x < y; };
    int pos = lo;
    while (r->next()) {
        const std::int64_t k = r->value(0).asInteger();
        while (pos <= hi
            && (unkeyed(m_order[std::size_t(pos)]) || before(intKey(m_order[std::size_t(pos)]), k)))
            ++pos;
        if (pos > hi)
            break;
        if (unkeyed(m_order[std::size_t(pos)]) || intKey(m_order[std::size_t(pos)]) != k)
            continue; // a row this keyset does not hold
        storeRow(page, pos - first, *r, 1);
    }
}

// Reads records by their keys in batches of IN lists (or OR'ed key tuples).
void DatasetCursor::fetchByKeys(int first, int last, Page& page)
{
    const int keyWidth = m_intKeyed ? 1 : static_cast<int>(m_keyFields.size());
    const std::vector<std::string> keyColumns = keyColumnNames();
    const std::string head
        = "SELECT " + keyReadList() + ", " + selectList() + " FROM " + m_tableSql + " WHERE ";

    std::vector<int> positions;
    for (int pos = first; pos <= last; ++pos)
        if (!unkeyed(m_order[std::size_t(pos)]))
            positions.push_back(pos);
    for (std::size_t start = 0; start < positions.size(); start += kBatch) {
        const std::size_t end = std::min(positions.size(), start + kBatch);
        std::map<std::vector<Value>, int, ValueRowLess> wanted;
        std::vector<Value> params;
        for (std::size_t i = start; i < end; ++i) {
            std::vector<Value> key = keyOfSlot(m_order[std::size_t(positions[i])]);
            // Bound in the form the database stores them, as every key is.
            if (m_intKeyed)
                params.push_back(key.front());
            else
                for (std::size_t k = 0; k < key.size(); ++k)
                    params.push_back(storage(m_keyFields[k], key[k]));
            wanted.emplace(std::move(key), positions[i]);
        }
        std::string where;
        if (keyWidth == 1) {
            // Padding to a fixed count lets the prepared statement be reused.
            while (params.size() < std::size_t(kBatch))
                params.push_back(params.back());
            where = keyColumns[0] + " IN (" + placeholders(kBatch) + ")";
        } else {
            for (std::size_t i = start; i < end; ++i) {
                where += i == start ? "(" : " OR (";
                for (int k = 0; k < keyWidth; ++k)
                    where += (k ? " AND " : "") + keyColumns[std::size_t(k)] + " = ?";
                where += ")";
            }
        }
        auto r = m_backend.execute(head + where, params);
        while (r->next()) {
            std::vector<Value> key;
            for (int k = 0; k < keyWidth; ++k)
                key.push_back(r->value(k));
            const auto it = wanted.find(key);
            if (it == wanted.end())
                continue;
            storeRow(page, it->second - first, *r, keyWidth);
        }
    }
}

void DatasetCursor::invalidatePages()
{
    invalidatePagesFrom(0);
}

void DatasetCursor::invalidatePagesFrom(int pos)
{
    forgetRow();
    m_scratchSlot = UINT32_MAX;
    const int firstStale = pos / m_pageSize;
    for (Page& p : m_pages) {
        if (p.index >= 0 && p.index + p.span <= firstStale)
            continue;
        p.index = -1;
        p.span = 1;
        p.present.clear();
        p.cells.clear();
    }
}

// --- keys -----------------------------------------------------------------------------

std::vector<Value> DatasetCursor::keyOfSlot(std::uint32_t slot)
{
    if (m_keyset && slot < m_countedKeys && !keyLoaded(slot))
        loadKeysUpTo(std::size_t(slot) + 1);
    if (m_keyset)
        return m_intKeyed ? std::vector<Value> { Value::integer(intKey(slot)) } : m_tupleKeys[slot];
    return keyOfRow(m_rows[slot]);
}

std::vector<Value> DatasetCursor::keyOfRow(const std::vector<Value>& row) const
{
    std::vector<Value> key;
    for (int f : m_keyFields)
        key.push_back(row[std::size_t(f)]);
    return key;
}

void DatasetCursor::setKeyOfSlot(std::uint32_t slot, const std::vector<Value>& key)
{
    if (!m_keyset)
        return;
    if (m_intKeyed)
        setIntKey(slot, key.at(0).asInteger());
    else
        m_tupleKeys[slot] = key;
}

std::string DatasetCursor::keyCondition(
    const std::vector<Value>& key, std::vector<Value>& params) const
{
    if (!m_rowId.empty()) {
        params.push_back(key.at(0));
        return m_rowId + " = ?";
    }
    std::string where;
    for (std::size_t k = 0; k < m_keyFields.size(); ++k) {
        const std::string col
            = m_backend.quoteIdentifier(m_baseColumns[std::size_t(m_keyFields[k])]);
        where += (k ? " AND " : "") + col;
        if (key[k].isNull()) {
            where += " IS NULL";
        } else {
            where += " = ?";
            params.push_back(storage(m_keyFields[k], key[k]));
        }
    }
    return where;
}

// Without a key a row is found by all its values (long columns left out).
std::string DatasetCursor::originalCondition(
    const std::vector<Value>& row, std::vector<Value>& params) const
{
    std::string where;
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        if (m_baseColumns[i].empty() || isBlobType(m_fields[i].type))
            continue;
        where += (where.empty() ? "" : " AND ") + comparedColumn(i);
        if (row[i].isNull()) {
            where += " IS NULL";
        } else {
            where += " = ?";
            params.push_back(storage(int(i), row[i]));
        }
    }
    if (where.empty())
        fail("The record cannot be located: the result has no comparable columns");
    return where;
}

std::string DatasetCursor::identityCondition(
    std::uint32_t slot, const std::vector<Value>& original, std::vector<Value>& params)
{
    if (m_keyset && m_pinned.count(slot))
        return originalCondition(original, params);
    if (hasKey())
        return keyCondition(m_keyset ? keyOfSlot(slot) : keyOfRow(original), params);
    return originalCondition(original, params);
}

// By key, and for each checked field the value read, in the form the
// database holds it (read again by key for a keyset, whose pages hold the
// fields' form): a row changed since it was read no longer matches.
std::string DatasetCursor::locateCondition(std::uint32_t slot, const std::vector<Value>& current,
    std::vector<bool> checked, std::vector<Value>& params, const char* notLocated)
{
    if (m_keyset && vanished(slot))
        fail(notLocated);
    for (int f : m_guardFields)
        checked[std::size_t(f)] = true;
    for (std::size_t i = 0; i < checked.size(); ++i)
        checked[i] = checked[i] && !m_baseColumns[i].empty();
    std::string where = keyCondition(keyOfSlot(slot), params);
    if (std::none_of(checked.begin(), checked.end(), [](bool b) { return b; }))
        return where;
    // A value read as the server's text is bound as that text, as keys are.
    std::vector<Value> stored;
    if (m_keyset) {
        std::optional<std::vector<Value>> fresh = refetch(keyOfSlot(slot), true);
        if (!fresh)
            fail(notLocated);
        stored = std::move(*fresh);
    } else {
        stored = m_rows[slot];
    }
    for (std::size_t i = 0; i < checked.size(); ++i) {
        if (!checked[i])
            continue;
        if (!(normalizeFromDatabase(m_fields[i].type, stored[i]) == current[i]))
            fail(notLocated);
        where += " AND " + comparedColumn(i);
        if (stored[i].isNull()) {
            where += " IS NULL";
        } else {
            where += " = ?";
            params.push_back(storage(int(i), stored[i]));
        }
    }
    return where;
}

std::optional<std::vector<Value>> DatasetCursor::refetch(const std::vector<Value>& key, bool asHeld)
{
    if (std::any_of(m_baseColumns.begin(), m_baseColumns.end(),
            [](const std::string& c) { return c.empty(); }))
        return std::nullopt;
    std::vector<Value> params;
    const std::string where = keyCondition(key, params);
    auto r = m_backend.execute(
        "SELECT " + selectList() + " FROM " + m_tableSql + " WHERE " + where, params);
    if (!r->next())
        return std::nullopt;
    // A date read as text is compared as the date it is.
    std::vector<Value> row = r->row();
    if (asHeld)
        return row;
    for (std::size_t i = 0; i < m_asText.size(); ++i)
        if (m_asText[i])
            row[i] = normalizeFromDatabase(m_fields[i].type, std::move(row[i]));
    return row;
}

Value DatasetCursor::storage(int field, const Value& v) const
{
    return m_backend.toStorage(m_fields[std::size_t(field)].type, v);
}

// --- writing --------------------------------------------------------------------------

void DatasetCursor::update(int pos, const std::vector<Value>& values,
    const std::vector<bool>& assigned, const std::vector<Value>& read)
{
    const RowForgetter forget(*this);
    resolveCount();
    if (!canModify())
        fail("Cannot modify a read-only dataset");
    const std::uint32_t slot = m_order.at(std::size_t(pos));
    if (read.size() != m_fields.size())
        throw std::invalid_argument("update: the record as read has the wrong field count");
    const std::vector<Value>& current = read;
    const std::vector<Value> original = identityValues(slot, current);
    std::string set;
    std::vector<Value> params;
    std::vector<Value> merged = original;
    std::vector<Value> given = original; // in the fields' form, as keys are read
    std::vector<bool> changed(m_fields.size(), false);
    bool keyChanged = false;
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        if (!assigned[i] || m_baseColumns[i].empty())
            continue;
        if (values[i] == current[i])
            continue;
        changed[i] = true;
        set += (set.empty() ? "" : ", ") + m_backend.quoteIdentifier(m_baseColumns[i]) + " = ?";
        merged[i] = storage(int(i), values[i]);
        given[i] = values[i];
        params.push_back(merged[i]);
        keyChanged = keyChanged || int(i) == m_rowIdField
            || std::find(m_keyFields.begin(), m_keyFields.end(), int(i)) != m_keyFields.end();
    }
    if (set.empty())
        return;
    if (keyChanged)
        loadAllKeys(); // the chunks still to read follow the keys as they were
    std::vector<Value> whereParams;
    const bool byValues = !hasKey() || (m_keyset && m_pinned.count(slot));
    const std::string where = byValues
        ? identityCondition(slot, original, whereParams)
        : locateCondition(slot, current, changed, whereParams, kNotLocatedUpdate);
    const std::string table = m_tableSql;
    if (byValues) {
        const Value matches
            = m_connection.scalar("SELECT COUNT(*) FROM " + table + " WHERE " + where, whereParams);
        if (matches.asInteger() != 1)
            fail(kNotLocatedUpdate);
    }
    params.insert(params.end(), whereParams.begin(), whereParams.end());
    const std::string sql = "UPDATE " + table + " SET " + set + " WHERE " + where;
    // The key as the server holds it after the change, where it answers an
    // update with its row: a key the server rounds, or a trigger changes,
    // still finds the row.
    std::int64_t affected = 0;
    std::optional<std::vector<Value>> held;
    if (m_keyset && m_rowId.empty() && !m_keyFields.empty() && m_backend.updateReturnsRows()) {
        // As a query, which answers a change of no row with no rows.
        for (auto r = m_connection.execute("WITH changed AS (" + sql + " RETURNING " + keyReadList()
                     + ") SELECT * FROM changed",
                 params);
             r->next(); ++affected)
            held = r->row();
    } else {
        affected = m_connection.executeCommand(sql, params);
    }
    if (affected == 0)
        fail(kNotLocatedUpdate);
    if (m_keyset) {
        if (auto it = m_pinned.find(slot); it != m_pinned.end())
            it->second = merged;
        else if (held)
            setKeyOfSlot(slot, *held);
        else if (keyChanged && m_rowId.empty())
            setKeyOfSlot(slot, keyOfRow(given));
        else if (keyChanged && m_rowIdField >= 0)
            m_intKeys.set(slot, merged[std::size_t(m_rowIdField)].asInteger());
        invalidatePages();
        return;
    }
    m_scratchSlot = UINT32_MAX;
    if (hasKey())
        if (auto fresh = refetch(keyOfRow(merged))) {
            m_rows[slot] = std::move(*fresh);
            return;
        }
    m_rows[slot] = std::move(merged);
}

std::uint32_t DatasetCursor::insert(
    int pos, const std::vector<Value>& values, const std::vector<bool>& assigned)
{
    const RowForgetter forget(*this);
    resolveCount();
    if (!canModify())
        fail("Cannot modify a read-only dataset");
    loadAllKeys();
    std::string columns, marks;
    std::vector<Value> params;
    std::vector<Value> written(m_fields.size());
    std::vector<Value> given(m_fields.size()); // in the fields' form, as keys are read
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        if (!assigned[i] || m_baseColumns[i].empty() || values[i].isNull())
            continue;
        given[i] = values[i];
        written[i] = storage(int(i), values[i]);
        columns += (columns.empty() ? "" : ", ") + m_backend.quoteIdentifier(m_baseColumns[i]);
        marks += marks.empty() ? "?" : ", ?";
        params.push_back(written[i]);
    }
    const std::string table = m_tableSql;
    const std::string sql = columns.empty()
        ? "INSERT INTO " + table + " DEFAULT VALUES"
        : "INSERT INTO " + table + " (" + columns + ") VALUES (" + marks + ")";
    // The key as the server holds it, where it answers an insert with its
    // row: a value it rounds to its column (a decimal of fewer places, a
    // timestamp of whole seconds) then still finds the new row.
    std::optional<std::vector<Value>> held;
    if (m_rowId.empty() && !m_keyFields.empty() && m_backend.insertReturnsRows()) {
        auto r = m_connection.execute(sql + " RETURNING " + keyReadList(), params);
        if (r->next())
            held = r->row();
        while (r->next()) { }
    } else {
        m_connection.executeCommand(sql, params);
    }

    // The new record's key: the rowid, the key as the server holds it or as
    // given, or the value the database assigned to a single auto-increment key.
    std::optional<std::vector<Value>> key;
    if (!m_rowId.empty()) {
        key = std::vector<Value> { m_connection.lastInsertId() };
    } else if (held
        && std::none_of(held->begin(), held->end(), [](const Value& v) { return v.isNull(); })) {
        key = std::move(held);
    } else if (!m_keyFields.empty()) {
        std::vector<Value> k = keyOfRow(given);
        if (std::none_of(k.begin(), k.end(), [](const Value& v) { return v.isNull(); }))
            key = std::move(k);
        else if (m_keyFields.size() == 1
            && (m_fields[std::size_t(m_keyFields[0])].autoIncrement
                || m_fields[std::size_t(m_keyFields[0])].numberedWhenEmpty))
            if (Value id = m_connection.lastInsertId(); !id.isNull())
                key = std::vector<Value> { id };
    }
    if (key && key->front().isNull())
        key.reset();

    const std::uint32_t slot = m_slotCount++;
    if (m_keyset) {
        if (m_intKeyed)
            m_intKeys.push_back(key ? key->front().asInteger() : 0);
        else
            m_tupleKeys.push_back(key ? *key : std::vector<Value>());
        if (!key)
            m_pinned.emplace(slot, written);
    } else {
        std::optional<std::vector<Value>> fresh;
        if (key && !m_keyFields.empty())
            fresh = refetch(*key);
        m_rows.push_back(fresh ? std::move(*fresh) : written);
    }
    m_order.insert(std::size_t(pos), slot);
    positionInserted(slot, pos);
    invalidatePagesFrom(pos);
    return slot;
}

void DatasetCursor::remove(int pos)
{
    const RowForgetter forget(*this);
    resolveCount();
    if (!canModify())
        fail("Cannot modify a read-only dataset");
    const std::uint32_t slot = m_order.at(std::size_t(pos));
    const std::vector<Value> current = row(pos).toVector();
    const std::vector<Value> original = identityValues(slot, current);
    std::vector<Value> params;
    const bool byValues = !hasKey() || (m_keyset && m_pinned.count(slot));
    const std::string where = byValues
        ? identityCondition(slot, original, params)
        : locateCondition(
            slot, current, std::vector<bool>(m_fields.size(), false), params, kNotLocatedDelete);
    const std::string table = m_tableSql;
    if (byValues) {
        const Value matches
            = m_connection.scalar("SELECT COUNT(*) FROM " + table + " WHERE " + where, params);
        if (matches.asInteger() != 1)
            fail(kNotLocatedDelete);
    }
    if (m_connection.executeCommand("DELETE FROM " + table + " WHERE " + where, params) == 0)
        fail(kNotLocatedDelete);
    m_order.erase(std::size_t(pos));
    m_pinned.erase(slot);
    positionRemoved(slot, pos);
    invalidatePagesFrom(pos);
}

bool DatasetCursor::removeAll()
{
    if (!canModify())
        return false;
    std::vector<Value> params;
    const std::optional<std::string> records = recordsCondition(params);
    if (!records)
        return false;
    // SQLite empties a table a page at a time, not a row at a time, for a
    // DELETE without a condition. Where the records are every row of the
    // table, that says the same; inside a transaction the two counts and
    // the delete see one state of the file (a writer that came between
    // makes the delete fail). On a server a row added meanwhile would go
    // with them, so there the condition stays.
    if (m_connection.backend() == Backend::Sqlite && m_connection.inTransaction()) {
        const std::string count = "SELECT COUNT(*) FROM " + m_tableSql;
        if (m_connection.scalar(count).asInteger()
            == m_connection.scalar(count + " WHERE " + *records, params).asInteger()) {
            m_connection.executeCommand("DELETE FROM " + m_tableSql);
            return true;
        }
    }
    m_connection.executeCommand("DELETE FROM " + m_tableSql + " WHERE " + *records, params);
    return true;
}

// --- sorting --------------------------------------------------------------------------

void DatasetCursor::sort(const std::vector<std::pair<int, bool>>& keys)
{
    const RowForgetter forget(*this);
    resolveCount();
    loadAllKeys();
    invalidatePages();
    invalidatePositions();
    if (keys.empty()) {
        if (!m_order.isIdentity())
            std::sort(m_order.slots().begin(), m_order.slots().end());
        return;
    }
    if (!m_keyset) {
        std::vector<std::vector<Value>> sortValues(m_slotCount);
        for (std::uint32_t slot : m_order.slots())
            for (const auto& [field, desc] : keys)
                sortValues[slot].push_back(normalizeFromDatabase(
                    m_fields[std::size_t(field)].type, m_rows[slot][std::size_t(field)]));
        std::vector<std::uint32_t>& order = m_order.slots();
        std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
            for (std::size_t k = 0; k < keys.size(); ++k) {
                const int c = Value::compare(sortValues[a][k], sortValues[b][k]);
                if (c != 0)
                    return keys[k].second ? c > 0 : c < 0;
            }
            return false;
        });
        return;
    }
    // A keyset is ordered by the database (nulls first when ascending) and the
    // keys read back are matched to the records.
    std::string orderBy;
    for (const auto& [field, desc] : keys) {
        const std::string col = m_backend.quoteIdentifier(m_baseColumns[std::size_t(field)]);
        orderBy += (orderBy.empty() ? "" : ", ") + std::string("CASE WHEN ") + col
            + " IS NULL THEN 0 ELSE 1 END" + (desc ? " DESC, " : ", ") + col
            + (desc ? " DESC" : "");
    }
    const std::string keyList = commaList(keyColumnNames());
    auto r = m_backend.execute(
        "SELECT " + keyReadList() + " FROM " + m_tableSql + " ORDER BY " + orderBy + ", " + keyList,
        {});
    std::vector<std::uint32_t> order;
    order.reserve(m_order.size());
    std::vector<bool> placed(m_slotCount, false);
    if (m_intKeyed) {
        std::vector<std::pair<std::int64_t, std::uint32_t>> index;
        index.reserve(m_order.size());
        for (std::uint32_t slot : m_order.slots())
            if (!unkeyed(slot))
                index.emplace_back(m_intKeys[slot], slot);
        std::sort(index.begin(), index.end());
        while (r->next()) {
            const std::int64_t k = r->value(0).asInteger();
            auto it
                = std::lower_bound(index.begin(), index.end(), std::make_pair(k, std::uint32_t(0)));
            if (it != index.end() && it->first == k && !placed[it->second]) {
                placed[it->second] = true;
                order.push_back(it->second);
            }
        }
    } else {
        std::map<std::vector<Value>, std::uint32_t, ValueRowLess> index;
        for (std::uint32_t slot : m_order.slots())
            if (!m_pinned.count(slot))
                index.emplace(m_tupleKeys[slot], slot);
        while (r->next()) {
            std::vector<Value> key = r->row();
            const auto it = index.find(key);
            if (it != index.end() && !placed[it->second]) {
                placed[it->second] = true;
                order.push_back(it->second);
            }
        }
    }
    // Records the database no longer lists, and those whose key is unknown, go last.
    for (std::uint32_t slot : m_order.slots())
        if (!placed[slot])
            order.push_back(slot);
    m_order.assign(std::move(order));
}

} // namespace omx::db
