#pragma once

#include "db/connection.h"
#include "db/dataset.h"
#include "db/field.h"
#include "db/value.h"

#include <array>
#include <cassert>
#include <cstdint>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace omx::db
{

class ConnectionBackend;

// A read-only view of one record's values.
using RowRef = RecordView;

// The records' slots by position. The order of a table as opened, every
// slot in turn, is kept as a count until something changes it, so that
// opening a large table writes no slot number per record.
class RecordOrder
{
public:
    void setIdentity(std::size_t count)
    {
        m_identity = true;
        m_count = count;
        m_slots = {};
    }
    bool isIdentity() const { return m_identity; }
    std::size_t size() const { return m_identity ? m_count : m_slots.size(); }
    std::uint32_t operator[](std::size_t pos) const
    {
        assert(pos < size() && "a record position past the order");
        return m_identity ? static_cast<std::uint32_t>(pos) : m_slots[pos];
    }
    std::uint32_t at(std::size_t pos) const
    {
        if (pos >= size())
            throw std::out_of_range("record position out of range");
        return (*this)[pos];
    }
    void insert(std::size_t pos, std::uint32_t slot)
    {
        if (m_identity && pos == m_count && slot == m_count) {
            ++m_count;
            return;
        }
        std::vector<std::uint32_t>& all = slots();
        all.insert(all.begin() + std::ptrdiff_t(pos), slot);
    }
    void erase(std::size_t pos)
    {
        if (m_identity && pos + 1 == m_count) {
            --m_count;
            return;
        }
        std::vector<std::uint32_t>& all = slots();
        all.erase(all.begin() + std::ptrdiff_t(pos));
    }
    // The slots written out, to be reordered or walked.
    std::vector<std::uint32_t>& slots()
    {
        if (m_identity) {
            m_slots.resize(m_count);
            std::iota(m_slots.begin(), m_slots.end(), 0u);
            m_identity = false;
        }
        return m_slots;
    }
    void assign(std::vector<std::uint32_t> slots)
    {
        m_slots = std::move(slots);
        m_identity = false;
    }

private:
    bool m_identity = true;
    std::size_t m_count = 0;
    std::vector<std::uint32_t> m_slots;
};

// The integer keys of the records by slot: keys written out, possibly a
// run of keys that follow each other without a gap (the rowids of a table
// that never lost a row, or of the part of one between the rows known to
// have lost some) kept as its first value and a count, and the keys written
// out after the run. The run stays until a key inside it changes.
class IntKeys
{
public:
    // Slots 0..count-1 hold first, first + 1, ...; the caller checked that
    // the last of them fits.
    void setRun(std::int64_t first, std::size_t count)
    {
        m_keys = {};
        m_after = {};
        appendRun(first, count);
    }
    // The next `count` slots hold first, first + 1, ... (checked as above).
    void appendRun(std::int64_t first, std::size_t count)
    {
        keys(); // one run at most
        m_first = first;
        m_count = count;
    }
    std::size_t size() const { return m_keys.size() + m_count + m_after.size(); }
    bool empty() const { return size() == 0; }
    // Whether every key is in the run: they follow each other without a gap.
    bool isOneRun() const { return m_count > 0 && m_keys.empty() && m_after.empty(); }
    std::int64_t operator[](std::size_t slot) const
    {
        assert(slot < size() && "a slot past the keys");
        const std::size_t before = m_keys.size();
        if (slot < before)
            return m_keys[slot];
        if (slot - before < m_count)
            return m_first + static_cast<std::int64_t>(slot - before);
        return m_after[slot - before - m_count];
    }
    std::int64_t back() const { return (*this)[size() - 1]; }
    void set(std::size_t slot, std::int64_t key)
    {
        if (key != (*this)[slot])
            keys()[slot] = key;
    }
    void push_back(std::int64_t key)
    {
        // The next key of the run (a row added with the next rowid) extends it.
        if (m_count > 0 && m_after.empty() && back() != INT64_MAX && key == back() + 1)
            ++m_count;
        else
            tail().push_back(key);
    }
    template <typename It> void append(It first, It last)
    {
        std::vector<std::int64_t>& end = tail();
        end.insert(end.end(), first, last);
    }
    void resize(std::size_t n, std::int64_t fill) { keys().resize(n, fill); }
    void reserve(std::size_t n) { keys().reserve(n); }
    void assign(std::vector<std::int64_t> keys)
    {
        m_keys = std::move(keys);
        m_count = 0;
        m_after = {};
    }

private:
    // Where keys are added: after the run when there is one.
    std::vector<std::int64_t>& tail() { return m_count > 0 ? m_after : m_keys; }
    // Every key written out in one array, to be changed one by one.
    std::vector<std::int64_t>& keys()
    {
        if (m_count > 0) {
            // Not std::iota: it would step past a run that ends at the
            // highest integer.
            m_keys.reserve(m_keys.size() + m_count + m_after.size());
            for (std::size_t i = 0; i < m_count; ++i)
                m_keys.push_back(m_first + static_cast<std::int64_t>(i));
            m_keys.insert(m_keys.end(), m_after.begin(), m_after.end());
            m_count = 0;
            m_after = {};
        }
        return m_keys;
    }

    std::vector<std::int64_t> m_keys;
    std::int64_t m_first = 0; // the run after them
    std::size_t m_count = 0;
    std::vector<std::int64_t> m_after; // the keys after the run
};

// Compares key tuples for maps.
struct ValueRowLess {
    bool operator()(const std::vector<Value>& a, const std::vector<Value>& b) const;
};

// The rows of an open dataset in their current order, and the means to
// write changes back. Two ways of holding rows:
//  - keyset: only each record's key is kept (an integer rowid or key, or a
//    key tuple); rows are read by key in pages of kPageSize (kServerPageSize
//    through ODBC, where every page is a round trip to the server) into a
//    small cache of a few pages. A table with a rowid notes its highest rowid
//    when it opens and is counted when something first needs more than
//    its first record (see resolveCount); when its rowids run without a
//    gap they are known from the count, else they are read in rising
//    chunks as the records are reached (a walk in key order reads them
//    along with its pages' rows);
//  - memory: every row of a result is held (results without a usable key,
//    and every result through ODBC).
// Records are "slots" (stable ids, never reused while the cursor lives);
// the order is a permutation of the live slots. Values are kept as the
// database gave them; Dataset converts them for its fields.
class DatasetCursor
{
public:
    static constexpr int kPageSize = 256;
    static constexpr int kServerPageSize = 1024;

    // All records of a table or view.
    static std::unique_ptr<DatasetCursor> forTable(
        Connection& connection, const std::string& table);
    // The rows of a query, run as written and taken in its order: a keyset
    // of rowids when every column is a plain column of one SQLite rowid
    // table named after FROM (read in one pass of the statement with the
    // rowid added), else in memory. Editable only when every column comes
    // from one base table of one schema whose key is in hand.
    static std::unique_ptr<DatasetCursor> forQuery(
        Connection& connection, const std::string& sql, const std::vector<Value>& params);
    // The rows of an executed statement, in memory. `sql`, when known, is
    // the statement's text (a result is editable only when it reads one table).
    static std::unique_ptr<DatasetCursor> forResult(
        Connection& connection, Result& result, const std::string& sql = {});

    const std::vector<FieldDescription>& fields() const { return m_fields; }
    // The number of records (counting a table whose count is pending).
    int count()
    {
        resolveCount();
        return static_cast<int>(m_order.size());
    }
    // Whether there is no record, without counting a table.
    bool empty() const { return !m_countPending && m_order.size() == 0; }
    // The values of the record at `pos` (0-based), in the fields' own form
    // (dates as date-times, see normalizeFromDatabase). The view stays valid
    // until the next call of any member.
    RowRef row(int pos)
    {
        // A record read field by field asks for the same view once per field.
        if (pos == m_lastRowPos)
            return m_lastRow;
        return readRow(pos);
    }

    std::uint32_t slotAt(int pos)
    {
        if (m_countPending && pos == 0)
            return 0;
        resolveCount();
        return m_order.at(static_cast<std::size_t>(pos));
    }
    // Position of a slot; -1 when the record is gone.
    int positionOf(std::uint32_t slot);

    // Raises the error for a value the database holds that a field cannot:
    // a date read as the server's text (see ConnectionBackend::readsAsText)
    // that is no date of the years 1 to 9999. Other values pass.
    void checkReadable(int field, const Value& value) const;

    const std::string& updateTable() const { return m_table; }
    bool canModify() const { return !m_table.empty() && m_writable; }

    // Writes changed fields of the record at `pos`. `values` holds the new
    // values (in the fields' own form), `assigned` which fields were set,
    // `read` the record as it was read when the edit began (in the same
    // form). The row is found by its key and those read values of the
    // changed fields (and of every field, or the declared key, when the key
    // is a bare rowid that the database may give again); a row changed or
    // deleted since raises "Row cannot be located for updating..." and
    // nothing is written. The row as the cache holds it now is never taken
    // in place of `read`: the cache may have read the row again since.
    void update(int pos, const std::vector<Value>& values, const std::vector<bool>& assigned,
        const std::vector<Value>& read);
    // Inserts a record; it takes position `pos` (0..count()). Answers its slot.
    std::uint32_t insert(
        int pos, const std::vector<Value>& values, const std::vector<bool>& assigned);
    void remove(int pos);
    // Deletes the rows of every record with one statement (over
    // recordsCondition()); false, with nothing done, when the records
    // cannot be said so. The records are gone from the database only: the
    // caller reads the cursor again.
    bool removeAll();

    // Orders by (field index, descending) pairs; empty: the source order.
    void sort(const std::vector<std::pair<int, bool>>& keys);

    // Reads up to `atMost` more of the keys still pending (see
    // Dataset::readMoreKeys); answers whether some are still pending.
    bool readMoreKeys(std::size_t atMost);

    // The positions, from `from` on, of the records whose rows `condition`
    // selects (see Dataset::recordsWhere); nullopt when the records are not
    // all placed by keys in hand.
    std::optional<std::vector<int>> positionsWhere(
        const std::string& condition, const std::vector<Value>& params, int from);
    // The condition that selects the rows of every record and no other
    // (see Dataset::recordsCondition); nullopt when the keys are not a few
    // runs.
    std::optional<std::string> recordsCondition(std::vector<Value>& params);
    // The records' rows as one span of the key (see Dataset::recordsSpan).
    std::optional<RecordsSpan> recordsSpan();
    // Drops the rows read so far (see Dataset::rereadRecords).
    void forgetReadRows() { invalidatePages(); }

private:
    // Rows of one page, fieldCount values each; `present` is 0 for a record
    // the database no longer holds.
    struct Page {
        int index = -1;
        int span = 1; // pages of m_pageSize records it holds from `index` on
        std::vector<Value> cells;
        std::vector<std::uint8_t> present;
        bool holds(int i) const { return index >= 0 && i >= index && i < index + span; }
    };
    // The pages a miss of page `index` reads at once: on a database server,
    // several when a walk goes on from the page read last (one statement
    // rather than one per page); else one.
    int readAheadSpan(int index) const;

    explicit DatasetCursor(Connection& connection);
    RowRef readRow(int pos);
    // Whatever may change a record's values or where they are held drops
    // the view row() answered last: every member that writes, sorts, counts
    // or reads keys (on entry and on exit, by a RowForgetter), and every
    // page dropped.
    void forgetRow() { m_lastRowPos = -1; }
    struct RowForgetter {
        explicit RowForgetter(DatasetCursor& c)
            : cursor(c)
        {
            cursor.forgetRow();
        }
        ~RowForgetter() { cursor.forgetRow(); }
        RowForgetter(const RowForgetter&) = delete;
        RowForgetter& operator=(const RowForgetter&) = delete;
        DatasetCursor& cursor;
    };
    static std::unique_ptr<DatasetCursor> keysetForQuery(
        Connection& connection, const std::string& sql, const std::vector<Value>& params);
    void loadKeys(const std::string& sql, const std::vector<Value>& params);
    // Takes the keys of a table whose integer key `key` runs without a gap
    // as a run; false when it has gaps (they must be read).
    bool loadKeyRun(const std::string& key);
    // Notes the highest rowid of a rowid table being opened; the count
    // follows when something needs it (resolveCount).
    void openRowidTable();
    // Counts a rowid table's records when its count is pending; nothing
    // otherwise.
    void resolveCount()
    {
        if (m_countPending) {
            forgetRow();
            countKeys();
        }
    }
    void countKeys();
    // The runs of keys (lowest, highest) whose rows are the records' rows
    // (counting a pending count); nullopt when they are not a few runs.
    std::optional<std::vector<std::pair<std::int64_t, std::int64_t>>> recordRuns();
    std::string intKeyColumn() const;
    // Takes `count` records whose rowids lie from `lowest` to `highest`:
    // their keys follow from the count when the rowids run without a gap;
    // else they are read later, as needed.
    void setCountedKeys(std::uint32_t count, std::int64_t lowest, std::int64_t highest);
    // The first record while the count is pending, read on its own.
    RowRef headRow();
    // Reads the rowids of the slots below `slots` (and some beyond, in
    // chunks that grow as the records are walked).
    void loadKeysUpTo(std::size_t slots);
    void loadAllKeys() { loadKeysUpTo(m_countedKeys); }
    // Reads the rowids of the front part up to slot `want` (excluded) with
    // one statement; the caller checked that some are left before the back part.
    void readFrontKeys(std::size_t want);
    // Reads the rowids of the last slots back from the end down to `slot`,
    // so a jump to the end of a table does not read every key before it.
    void loadKeysDownTo(std::uint32_t slot);
    // Gives the front part the rowids up to the back part (or the end)
    // without reading them when they can only be a run; false when they may not.
    bool frontRunToTail();
    // After rowids were added to the front part: marks the slots a short
    // read left without a row, and joins the back part when they meet.
    void frontKeysRead(std::size_t want);
    // The first slot of the back part (m_countedKeys when there is none).
    std::uint32_t tailFrom() const
    {
        return m_countedKeys - static_cast<std::uint32_t>(m_tailKeys.size());
    }
    // The highest rowid the front part may still read.
    std::int64_t frontKeyBound() const
    {
        return m_tailKeys.empty() ? m_lastKeyAtOpen : m_tailKeys.front() - 1;
    }
    bool keyLoaded(std::uint32_t slot) const
    {
        return slot < m_intKeys.size() || (slot >= tailFrom() && slot < m_countedKeys);
    }
    std::int64_t intKey(std::uint32_t slot) const
    {
        return slot < m_intKeys.size() ? m_intKeys[slot] : m_tailKeys[slot - tailFrom()];
    }
    void setIntKey(std::uint32_t slot, std::int64_t key)
    {
        if (slot < m_intKeys.size())
            m_intKeys.set(slot, key);
        else
            m_tailKeys[slot - tailFrom()] = key;
    }
    // Records counted at open whose row was deleted before its key was read.
    bool vanished(std::uint32_t slot) const
    {
        return slot >= m_vanishedFrom && slot < std::min(m_vanishedTo, m_countedKeys);
    }
    // Records whose row is not read by key: pinned or vanished.
    bool unkeyed(std::uint32_t slot) const { return vanished(slot) || m_pinned.count(slot); }
    void loadRows(Result& result);
    void resolveUpdateTarget(const std::string& sql);
    void setTarget(const std::string& table, const std::string& schema);
    void findGuardFields();
    // The condition that finds the record of `slot` as it was read, checking
    // the fields marked in `checked` against their read values.
    std::string locateCondition(std::uint32_t slot, const std::vector<Value>& current,
        std::vector<bool> checked, std::vector<Value>& params, const char* notLocated);
    void setIdentityOrder();
    bool hasKey() const { return m_intKeyed || !m_keyFields.empty() || !m_rowId.empty(); }

    RowRef keysetRow(int pos);
    RowRef normalized(std::uint32_t slot, const std::vector<Value>& raw);
    // The values that locate the record: as read (memory), as written (pinned).
    std::vector<Value> identityValues(std::uint32_t slot, const std::vector<Value>& current) const;
    void storeRow(Page& page, int offset, Result& result, int skip);
    void fetchPage(int pageIndex, Page& page, int span = 1);
    // Reads a page whose records come next in key order and whose keys are
    // still unread: rows and keys with one statement. False when the page
    // is not such a page.
    bool fetchPageWithKeys(int first, int last, Page& page);
    // Reads a run of records whose integer keys rise (or fall) with one range query.
    void fetchIntRange(int first, int last, Page& page, bool descending);
    void fetchByKeys(int first, int last, Page& page);
    std::vector<Value> keyOfSlot(std::uint32_t slot);
    std::vector<Value> keyOfRow(const std::vector<Value>& row) const;
    void setKeyOfSlot(std::uint32_t slot, const std::vector<Value>& key);
    std::string keyCondition(const std::vector<Value>& key, std::vector<Value>& params) const;
    std::string originalCondition(const std::vector<Value>& row, std::vector<Value>& params) const;
    std::string identityCondition(
        std::uint32_t slot, const std::vector<Value>& original, std::vector<Value>& params);
    // The row a key finds, in the fields' form, or (`asHeld`) with the
    // columns read as the server's text left as that text.
    std::optional<std::vector<Value>> refetch(const std::vector<Value>& key, bool asHeld = false);
    std::vector<std::string> keyColumnNames() const;
    // The key columns as the statements read keys: a column read as the
    // server's text (see m_asText) is read as that text, the form in which
    // a key is held and bound, so that every value the server holds (one
    // outside the years a date-time holds, a time with its zone's offset)
    // finds its own row.
    std::string keyReadList() const;
    // A column as a condition compares it with a value read from it (see
    // ConnectionBackend::comparableOf).
    std::string comparedColumn(std::size_t field) const;
    std::string selectList() const;
    // A column as the statements read it (see m_asText).
    std::string columnAsRead(std::size_t field, const std::string& quoted) const;
    void invalidatePages();
    // Drops the cached pages from the one holding position `pos` on.
    void invalidatePagesFrom(int pos);
    void invalidatePositions() { m_positionsKnownBelow = -1; }
    void positionInserted(std::uint32_t slot, int pos);
    void positionRemoved(std::uint32_t slot, int pos);
    Value storage(int field, const Value& v) const;
    RowRef rowOfSlot(std::uint32_t slot, int pos);

    Connection& m_connection;
    ConnectionBackend& m_backend;
    int m_pageSize; // records a page holds
    std::vector<FieldDescription> m_fields;

    // Where changes go.
    std::string m_table; // empty: read-only
    std::string m_schema; // its schema or attached database; empty: the default
    std::string m_tableSql; // the table's name as the statements write it
    // Fields checked against their read values on every update and delete
    // because the key is a bare rowid (which a deleted row may hand on).
    std::vector<int> m_guardFields;
    int m_rowIdField = -1; // the field that is the rowid under its own name
    bool m_writable = true;
    std::vector<std::string> m_baseColumns; // per field; empty for expressions
    // Per field of a table: read as the server's text (see
    // ConnectionBackend::readsAsText); empty when none is.
    std::vector<std::uint8_t> m_asText;
    std::string m_textSource; // the table or view those fields are of
    std::string m_rowId; // hidden integer key ("rowid"); empty when none
    std::vector<int> m_keyFields; // fields forming the key when no rowid
    bool m_intKeyed = false; // keys are single integers in m_intKeys

    // Keyset storage.
    bool m_keyset = false;
    IntKeys m_intKeys; // per slot (the front part while keys are pending)
    // While keys are pending: the rowids of the last slots, read from the end
    // (ascending; they belong to the slots from tailFrom() on).
    std::vector<std::int64_t> m_tailKeys;
    // The count of a rowid table not taken yet (see openRowidTable): the
    // order is empty and the table had rows at open, up to m_lastKeyAtOpen;
    // only record 0 can be read (into m_headPage), its rowid noted.
    bool m_countPending = false;
    bool m_headRead = false;
    std::optional<std::int64_t> m_headKey; // the rowid of record 0 read; none when it had none
    Page m_headPage;
    // Keys still to read (see countKeys): the slots below m_countedKeys are
    // the records counted, read up to the highest rowid then.
    bool m_keysPending = false;
    std::uint32_t m_countedKeys = 0;
    std::int64_t m_firstKeyAtOpen = 0;
    std::int64_t m_lastKeyAtOpen = 0;
    std::int64_t m_keysReadTo = 0; // the highest rowid read so far
    std::string m_keyChunkSql; // the chunk after a known key
    std::string m_firstKeysSql; // the first chunk
    std::uint32_t m_vanishedFrom = UINT32_MAX; // vanished slots: [from, to)
    std::uint32_t m_vanishedTo = UINT32_MAX;
    std::vector<std::vector<Value>> m_tupleKeys; // per slot
    std::unordered_map<std::uint32_t, std::vector<Value>> m_pinned; // rows whose key is unknown
    std::array<Page, 4> m_pages;
    std::size_t m_nextPage = 0;
    std::size_t m_lastPage = 0; // the page read last
    int m_lastRowPos = -1; // see row(); -1: none
    RowRef m_lastRow;
    // Per field: whether a text read for it is normalized (see storeRow).
    std::vector<std::uint8_t> m_textNormalized;
    std::vector<Value> m_missingRow;
    std::vector<Value> m_scratch; // normalized copy of a memory or pinned row
    std::uint32_t m_scratchSlot = UINT32_MAX;

    // Memory storage.
    std::vector<std::vector<Value>> m_rows; // per slot

    RecordOrder m_order;
    // Per slot, the record's position when last known; -1 gone. Positions
    // below m_positionsKnownBelow are right; the entries of records after an
    // insert or delete point may be stale and are checked against m_order
    // before use. -1: not built.
    std::vector<std::int32_t> m_positions;
    int m_positionsKnownBelow = -1;
    std::uint32_t m_slotCount = 0;
};

} // namespace omx::db
