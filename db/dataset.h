#pragma once

#include "db/field.h"
#include "db/result.h"
#include "db/value.h"

#include <cassert>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace omx::db
{

class Connection;
class DatabaseError;
class Dataset;
class DatasetCursor;

// The class library's first four dataset states, in its order.
enum class DatasetState : std::uint8_t { Inactive, Browse, Edit, Insert };

// What a post-error handler wants done with a failed post.
enum class PostErrorAction : std::uint8_t { Fail, Retry };

// A remembered record. Valid for the dataset that gave it until the dataset
// closes or re-queries; a deleted record's bookmark is no longer valid.
struct Bookmark {
    std::uint64_t generation = 0; // 0: no bookmark
    std::uint32_t slot = 0;
    bool isSet() const { return generation != 0; }
    friend bool operator==(const Bookmark&, const Bookmark&) = default;
};

// The values of one record, read where the dataset holds them (no copy).
// Valid only until the next call of any member of the dataset; a handler
// that receives one must not keep it.
struct RecordView {
    const Value* data = nullptr;
    std::size_t size = 0;
    const Value& operator[](std::size_t i) const
    {
        assert(i < size && "a field index past the record");
        return data[i];
    }
    const Value& at(std::size_t i) const
    {
        if (i >= size)
            throw std::out_of_range("field index");
        return data[i];
    }
    const Value* begin() const { return data; }
    const Value* end() const { return data + size; }
    std::vector<Value> toVector() const { return std::vector<Value>(data, data + size); }
};

// See Dataset::recordsSpan.
struct RecordsSpan {
    std::string key;
    std::optional<std::int64_t> lowest;
    std::int64_t highest = 0;
};

struct SortItem {
    std::string field;
    bool descending = false;
};

// Options of locate(), combined with |.
enum LocateOption : unsigned { LocateCaseInsensitive = 1, LocatePartialKey = 2 };

// Event handlers, called in the class library's order (see Dataset). Before-
// handlers may throw to abort the operation; the exception reaches the caller
// and the dataset stays as it was. onDataChange (field: the one field that
// changed; nullptr: the record or the whole set) and onStateChange notify
// controls: while controls are disabled they are held, and the final
// enableControls() sends one onStateChange (when the state differs from the
// state at the first disable) and one onDataChange(nullptr) (when the dataset
// was and is active). Every other event is sent regardless of the counter.
struct DatasetEvents {
    using Handler = std::function<void(Dataset&)>;
    Handler beforeOpen, afterOpen, beforeClose, afterClose;
    Handler beforeScroll, afterScroll;
    Handler beforeEdit, afterEdit, beforeInsert, afterInsert;
    Handler beforePost, afterPost, beforeCancel, afterCancel, beforeDelete, afterDelete;
    Handler onNewRecord;
    // Controls write what they hold into the current record: sent before
    // the record is saved (post) or left (every move, insert, append,
    // requery, sort and locate), whatever the state, so that an edit still
    // in a control goes into the record it was made on and into no other.
    // It may throw to keep the dataset where it is. Not sent again while it
    // runs.
    Handler onUpdateRecord;
    std::function<void(Dataset&, Field*)> onDataChange;
    Handler onStateChange;
    // A failed post (the database refused the INSERT or UPDATE). Retry posts
    // again (after the handler changed fields); Fail, or no handler, lets the
    // error reach the caller with the dataset still in Edit or Insert state.
    std::function<PostErrorAction(Dataset&, const DatabaseError&)> onPostError;
};

// A keyset cursor over a table or the rows of a query, bound to one
// Connection (which must outlive it).
//
// Tables keep only the keys (SQLite rowid or primary key; the primary key
// through ODBC) and fetch rows in pages into a small cache. An SQLite table
// with a rowid notes its highest rowid when it opens and is counted when
// something first needs more than its first record (recordCount(), a move
// past the first record, a bookmark of another one, a change, a sort); its
// keys are read in chunks as the records are reached. Opening a table of a
// million rows and reading its first record reads that record only;
// counting reads the table once (its last record, the key read). The
// records are the table's rows when it is counted, up to the highest rowid
// at open (rows added since stay out); a first record already read stays
// first, reading as a deleted record when its row is gone. isEmpty(),
// bof(), eof() and the first record need no count.
// Query results are keyed the same way when every column comes from one
// table whose key can be found, and otherwise held in memory. Changes are
// written back by key (or, when a table has no key, by the record's
// original values, refusing to touch more than one row); a result without a
// base table is read-only.
//
// Record numbers are 1-based; 0 means no record. Events follow the class
// library's order:
//  open:   beforeOpen, onStateChange (Browse), onDataChange, afterOpen, afterScroll (when not
//  empty) close:  beforeClose, onStateChange (Inactive), afterClose move:   (pending edit posted or
//  cancelled), beforeScroll, onDataChange (when moved), afterScroll edit:   beforeEdit,
//  onStateChange, onDataChange, afterEdit insert/append: (pending edit posted), beforeInsert,
//  beforeScroll, onStateChange, onNewRecord,
//          onDataChange, afterInsert, afterScroll
//  post:   beforePost, (write), onStateChange (Browse), onDataChange, afterPost
//  cancel: beforeCancel, onStateChange (Browse), onDataChange, afterCancel
//  delete: beforeDelete, beforeScroll, (delete), onStateChange, onDataChange, afterDelete,
//  afterScroll field change: onDataChange(field)
class Dataset
{
public:
    explicit Dataset(Connection& connection);
    // Frees the records without events (handlers may refer to objects already gone).
    ~Dataset();
    Dataset(const Dataset&) = delete;
    Dataset& operator=(const Dataset&) = delete;

    Connection& connection() const { return m_connection; }
    DatasetEvents& events() { return m_events; }

    // --- opening -----------------------------------------------------------
    // Opens all records of a table or view (closing first when open).
    void openTable(std::string_view tableName);
    // Runs SQL with bound parameters. A statement that returns rows opens the
    // dataset on them (closing first when open) and answers true; a statement
    // without rows has run, leaves the dataset as it was and answers false.
    bool openQuery(std::string_view sql, const std::vector<Value>& params = {});
    // Takes over the rows of an executed statement (for example a procedure's
    // rows) and opens on them; a Result without columns raises DatabaseError.
    void adopt(std::unique_ptr<Result> result);
    // Discards a pending edit and closes; nothing when inactive.
    void close();
    // Reads the records again (the table or the same SQL with the same
    // parameters); a pending edit is posted first. Positions on the first record.
    void requery();

    bool active() const { return m_state != DatasetState::Inactive; }
    DatasetState state() const { return m_state; }
    // The table opened with openTable(), else empty.
    const std::string& tableName() const { return m_tableName; }
    // The SQL of openQuery(), else empty.
    const std::string& commandText() const { return m_commandText; }
    // The values bound to its placeholders.
    const std::vector<Value>& commandParams() const { return m_commandParams; }
    // The table changes are written to; empty for a read-only result.
    std::string updateTable() const;
    // Whether records can be edited, inserted and deleted.
    bool canModify() const;
    // Makes the dataset read-only (true) or as writable as its source allows.
    void setReadOnly(bool readOnly);

    // --- fields ------------------------------------------------------------
    int fieldCount() const { return static_cast<int>(m_fields.size()); }
    Field& field(int index) const { return *m_fields.at(static_cast<std::size_t>(index)); }
    // By name without case; nullptr when none.
    Field* findField(std::string_view name) const;
    // By name without case; DatabaseError "Dataset: Field 'x' not found" when none.
    Field& fieldByName(std::string_view name) const;

    // --- navigation ----------------------------------------------------------
    void first();
    void last();
    void next();
    void prior();
    // Moves by `distance` records, stopping at either end; answers the
    // distance moved. Sets eof() or bof() when it ran into the end.
    int moveBy(int distance);
    bool bof() const { return m_bof; }
    bool eof() const { return m_eof; }
    bool isEmpty() const;
    // 1-based number of the current record; 0 when there is none. In Insert
    // state the number the new record will have.
    int recNo() const;
    // Moves to record `recNo` (clamped to 1..recordCount()), with scroll events.
    void setRecNo(int recNo);
    int recordCount() const;
    // Reads up to `atMost` more of the keys a table opened by name still has
    // to read (see the class comment), so that later jumps need not read
    // them; what a grid calls while the event loop is idle, in small steps.
    // Answers whether keys are still pending: false when all are read, for
    // a result whose keys were read at open, and when inactive; true for a
    // table not counted yet. `atMost` 0 reads nothing and only answers
    // (any other value counts a table first). Moves nothing, sends no event and
    // leaves a pending edit alone; the records and their order stay as they
    // are (rows deleted elsewhere since the open read as deleted records, as
    // when the keys are read on a walk).
    bool readMoreKeys(std::size_t atMost);

    Bookmark bookmark() const; // unset when there is no current record
    bool bookmarkValid(const Bookmark& bookmark) const;
    // Moves to the bookmarked record with scroll events; DatabaseError
    // "Dataset: Record not found" when the bookmark is no longer valid.
    void gotoBookmark(const Bookmark& bookmark);
    // The bookmark of record `recNo` (1-based) without moving; what a grid
    // keeps for each row of its multi-selection. Throws std::out_of_range
    // outside 1..recordCount().
    Bookmark bookmarkAt(int recNo) const;
    // The record number of a bookmarked record in the current order; 0
    // when the bookmark is no longer valid.
    int recNoOf(const Bookmark& bookmark) const;

    // The values of record `recNo` (1-based) without moving and without
    // events, in field order; what grids use to draw rows. Throws
    // std::out_of_range outside 1..recordCount().
    std::vector<Value> recordValues(int recNo) const;
    // The same values read in place, over the dataset's page cache (no copy
    // and no query when record `recNo` is in a cached page): what a grid's
    // model and the list printer read row by row. Never moves the current
    // record, sends no event and leaves a pending edit alone; the values are
    // those stored, not the pending edit's (which fieldValue() gives). A
    // record someone else deleted reads as nulls. The view is valid until
    // the next call of any member of the dataset. Throws std::out_of_range
    // outside 1..recordCount().
    RecordView recordAt(int recNo) const;

    // --- editing -------------------------------------------------------------
    // Edit state on the current record (an empty dataset appends instead).
    void edit();
    // A new record before the current one (insert) or after the last (append).
    void insert();
    void append();
    // Writes the pending record to the database, then reads it back (database
    // defaults and auto-increment values become visible). An edited record
    // is written only when its row still holds what was read when edit()
    // began; the rows read again meanwhile (rereadRecords, a page read
    // anew) never stand in for that.
    void post();
    void cancel();
    // Deletes the current record in the database; the next record becomes
    // current (the previous one at the end). In Insert state: cancel().
    void deleteRecord();
    // Deletes every record in the database with one statement and reads
    // the dataset again (requery()); a pending edit is dropped. False, with
    // nothing more done, when the
    // records cannot be told apart from other rows in a few words (see
    // recordsCondition): the caller then deletes them one by one.
    bool deleteAllRecords();
    // A field was set since edit/insert began (values set by onNewRecord do not count).
    bool modified() const { return m_modified; }

    // --- sorting and searching ------------------------------------------------
    // Orders the records by the fields (nulls first ascending); an empty list
    // restores the source order. The current record stays current. Unknown
    // fields raise DatabaseError "Dataset: Field 'x' not found"; Blob/Memo
    // fields "Dataset: Cannot sort on field 'x'". Text compares by code point.
    void sort(const std::vector<SortItem>& items);
    const std::vector<SortItem>& sortOrder() const { return m_sort; }
    // "Name ASC, Total DESC" (the form ADO's Sort property takes): parses and sorts.
    void sort(std::string_view sortText);

    // Searches from the first record for the first whose fields equal the
    // values (text compared by the options; partial: the field begins with the
    // value); moves there with scroll events and answers true, or answers
    // false without moving.
    bool locate(const std::vector<std::string>& fields, const std::vector<Value>& values,
        unsigned options = 0);
    // Scans records from `startRecNo` (inclusive) forward or backward for the
    // first whose values satisfy `match`, without moving or events; answers
    // its record number or 0. Reads through the row cache; `match` sees each
    // record's values in place.
    int findRecord(const std::function<bool(const RecordView&)>& match, int startRecNo,
        bool forward = true) const;
    // The record numbers, from `startRecNo` on in the current order, of the
    // records whose rows `condition` selects: SQL over the columns of the
    // table opened by name (Field::description().baseColumn), "?" bound to
    // `params`. The database picks the rows and the keys in hand place
    // them, so a search over a large table reads only the rows it finds;
    // rows added since the open are not records and stay out. Nullopt
    // when the records cannot be told so (a result held in memory, a table
    // without a key, a record whose key is unknown, keys still to be read,
    // a pending edit): the caller then scans them with findRecord.
    std::optional<std::vector<int>> recordsWhere(
        std::string_view condition, const std::vector<Value>& params, int startRecNo) const;
    // An SQL condition over the columns of the table opened by name that
    // selects the rows of the records and no other (rows added elsewhere
    // since the open stay out; a record whose row was deleted elsewhere has
    // none), its "?" values added to `params`: what a computation the
    // database makes over the records runs over. Counts a table whose count
    // is pending. Nullopt when it cannot be said in a few words (integer
    // keys with many gaps, keys that are no integers, a record deleted here,
    // a result held in memory, a pending edit): the caller then walks the
    // records.
    std::optional<std::string> recordsCondition(std::vector<Value>& params) const;
    // The records' rows as one span of the table's integer key: every row
    // whose key (`key`, as SQL names it) lies from `lowest` (no bound when
    // none) to `highest`, and no other, as recordsCondition says them. Counts
    // nothing: a table whose count is pending stays so. A computation over
    // the records may run over the whole table when the same statement finds
    // no key outside the span. Nullopt where recordsCondition needs more than
    // one range, or none can be said.
    std::optional<RecordsSpan> recordsSpan() const;
    // Forgets the rows read so far, so that each record is read again, as
    // the database holds it then, when it is next read; the records stay
    // the same. What a walk that must see the rows as they stand calls
    // first. Rows held in memory (a result without a key in hand) stay as
    // read. Leaves a pending edit alone.
    void rereadRecords() const;
    // The same for handlers that want the values as a vector: each record is
    // copied into one vector that is reused for the whole scan.
    int findRecord(const std::function<bool(const std::vector<Value>&)>& match, int startRecNo,
        bool forward = true) const;

    // --- controls ------------------------------------------------------------
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disableCount > 0; }

    // For Field.
    Value fieldValue(int index) const;
    void setFieldValue(int index, const Value& value);
    // For Connection: the connection is being destroyed before this dataset.
    void forgetConnection() { m_connectionGone = true; }

private:
    friend class DatasetCursor;
    Connection& m_connection;
    DatasetEvents m_events;
    std::unique_ptr<DatasetCursor> m_cursor;
    std::vector<std::unique_ptr<Field>> m_fields;
    std::vector<SortItem> m_sort;
    std::string m_tableName;
    std::string m_commandText;
    std::vector<Value> m_commandParams;
    std::vector<Value> m_editBuffer;
    // The record as it was read when the edit began: what its post checks
    // the row against, whatever the cache reads in the meantime.
    std::vector<Value> m_editRead;
    std::vector<bool> m_assigned;
    DatasetState m_state = DatasetState::Inactive;
    DatasetState m_disableState = DatasetState::Inactive;
    int m_disableCount = 0;
    int m_current = -1; // 0-based position in the cursor's order; -1 none
    int m_insertAt = -1; // position of a record being inserted
    bool m_bof = true;
    bool m_eof = true;
    bool m_modified = false;
    bool m_readOnly = false;
    bool m_inNewRecord = false;
    bool m_updatingRecord = false; // onUpdateRecord is running
    bool m_connectionGone = false;
    std::uint64_t m_generation = 0;

    void openCursor(std::unique_ptr<DatasetCursor> cursor);
    // Whether record `recNo` (1-based) exists; the first one's without
    // counting the records.
    bool hasRecord(int recNo) const;
    void moveTo(int position, bool bof, bool eof);
    // Reads the record at `position` before the dataset goes there, so that
    // a record that cannot be read (a lost connection) leaves the dataset,
    // and whoever shows its current record, where it was.
    void readBeforeMove(int position);
    void checkActive() const;
    void checkBrowseMode();
    // Sends onUpdateRecord (once: not while it runs).
    void updateRecord();
    void checkCanModify() const;
    void beginInsert(bool append);
    void setState(DatasetState state);
    void discardEdits();
    void notifyDataChange(Field* field);
    void fire(const DatasetEvents::Handler& handler);
    std::vector<std::pair<int, bool>> sortKeys(const std::vector<SortItem>& items) const;
    std::vector<Value> normalizedRow(int position) const;
};

} // namespace omx::db
