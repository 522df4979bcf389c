/*
 * Implements a dataset over a DatasetCursor. openTable, openQuery and adopt build a cursor, and
 * openCursor then makes one Field per column description and positions on the first record.
 * m_current holds a 0-based position in the cursor's order (-1 for none), alongside m_bof and
 * m_eof, while the state moves between Inactive, Browse, Edit and Insert. Edits go into
 * m_editBuffer, with m_assigned marking the fields that were set, and post() hands them to the
 * cursor's insert or update. Moves, requery, sort and locate first call checkBrowseMode, which
 * runs onUpdateRecord and then posts or cancels a pending edit.
 */
#include "db/dataset.h"

#include "base/text.h"
#include "db/connection.h"
#include "db/database_error.h"
#include "db/dataset_cursor_p.h"
#include "db/field_convert_p.h"

#include <algorithm>
#include <atomic>
#include <random>
#include <stdexcept>

namespace omx::db
{

namespace
{

// A dataset's generation changes with every new set of records, so that a
// bookmark of an earlier one is refused. The count is the process's one
// (the data layer lives once, in the plug-in's core library); it starts at a
// random point below the top half, far from wrapping to the "no bookmark" 0.
std::uint64_t firstGeneration()
{
    std::random_device random;
    // random_device answers an unsigned int per call; shifting the first draw up 32 bits and
    // XOR-ing in the second fills both halves of the 64-bit value when that type is 32 bits wide.
    const std::uint64_t r = (std::uint64_t(random()) << 32) ^ random();
    // Shifting right by one leaves the top bit clear. Every generation is taken with ++ before
    // use, so even a start of 0 hands out 1, never the unset 0.
    return r >> 1;
}

// Atomic, so datasets opening on different threads each take a distinct value.
std::atomic<std::uint64_t> g_generation { firstGeneration() };

[[noreturn]] void fail(const std::string& text)
{
    throw DatabaseError("Dataset", text);
}

bool isEditing(DatasetState s)
{
    return s == DatasetState::Edit || s == DatasetState::Insert;
}

bool isLongType(FieldType t)
{
    return isBlobType(t);
}

// One item of "Name ASC, [Unit Price] DESC".
SortItem parseSortItem(std::string_view text)
{
    std::string_view t = trimView(text);
    SortItem item;
    // The direction is the last blank-separated word, and only when it is ASC or DESC. "[Unit
    // Price] DESC" is descending and leaves "[Unit Price]". "Unit Price" ends in "Price", so its
    // whole text stays the name.
    const auto blank = t.find_last_of(" \t");
    if (blank != std::string_view::npos) {
        const std::string_view word = t.substr(blank + 1);
        if (sameText(word, "DESC") || sameText(word, "ASC")) {
            item.descending = sameText(word, "DESC");
            t = trimView(t.substr(0, blank));
        }
    }
    // Removed only when both ends match: "[Unit Price]" becomes "Unit Price", while a lone "["
    // stays as it is.
    if (t.size() >= 2
        && ((t.front() == '[' && t.back() == ']') || (t.front() == '"' && t.back() == '"')))
        t = t.substr(1, t.size() - 2);
    item.field = std::string(t);
    return item;
}

} // namespace

Dataset::Dataset(Connection& connection)
    : m_connection(connection)
{
    m_connection.attach(this);
}

Dataset::~Dataset()
{
    // Torn down without events: handlers may refer to objects already gone.
    m_cursor.reset();
    m_fields.clear();
    // After forgetConnection the connection is being destroyed, so no detach is made on it.
    if (!m_connectionGone)
        m_connection.detach(this);
}

// --- events -------------------------------------------------------------------------

void Dataset::fire(const DatasetEvents::Handler& handler)
{
    if (handler)
        handler(*this);
}

// An unchanged state sends nothing. While controls are disabled, enableControls later compares
// against the state saved at the first disable.
void Dataset::setState(DatasetState state)
{
    if (m_state == state)
        return;
    m_state = state;
    if (m_disableCount == 0 && m_events.onStateChange)
        m_events.onStateChange(*this);
}

void Dataset::notifyDataChange(Field* field)
{
    if (m_disableCount == 0 && m_events.onDataChange)
        m_events.onDataChange(*this, field);
}

void Dataset::disableControls()
{
    // Only the outermost disable saves the state, so nested pairs report against the state before
    // all of them.
    if (m_disableCount == 0)
        m_disableState = m_state;
    ++m_disableCount;
}

void Dataset::enableControls()
{
    if (m_disableCount == 0)
        return;
    if (--m_disableCount != 0)
        return;
    // Example: disabled in Browse, then edit() and post() leave the state Browse again. No
    // onStateChange goes out, but one onDataChange(nullptr) does.
    if (m_disableState != m_state && m_events.onStateChange)
        m_events.onStateChange(*this);
    if (m_disableState != DatasetState::Inactive && m_state != DatasetState::Inactive)
        notifyDataChange(nullptr);
}

// --- opening and closing ---------------------------------------------------------------

void Dataset::openCursor(std::unique_ptr<DatasetCursor> cursor)
{
    // The cursor must not be null; its field descriptions are read at once.
    m_cursor = std::move(cursor);
    m_fields.clear();
    const auto& descriptions = m_cursor->fields();
    for (std::size_t i = 0; i < descriptions.size(); ++i)
        m_fields.push_back(std::make_unique<Field>(*this, static_cast<int>(i), descriptions[i]));
    // A fresh generation makes bookmarks of any earlier set of records fail bookmarkValid.
    m_generation = ++g_generation;
    discardEdits();
    m_current = m_cursor->empty() ? -1 : 0;
    // bof is true even with records, since the first one is current; eof is true only when there
    // is none.
    m_bof = true;
    m_eof = m_cursor->empty();
    setState(DatasetState::Browse);
    notifyDataChange(nullptr);
    fire(m_events.afterOpen);
    if (!isEmpty())
        fire(m_events.afterScroll);
}

void Dataset::openTable(std::string_view tableName)
{
    close();
    fire(m_events.beforeOpen);
    auto cursor = DatasetCursor::forTable(m_connection, std::string(tableName));
    // The names are set only after the cursor exists, so a cursor that cannot be built leaves
    // tableName and commandText as they were.
    m_tableName = std::string(tableName);
    m_commandText.clear();
    m_commandParams.clear();
    m_sort.clear();
    openCursor(std::move(cursor));
}

bool Dataset::openQuery(std::string_view sql, const std::vector<Value>& params)
{
    // Built before close(), so a statement without rows (a null cursor), or one that throws,
    // leaves the open dataset untouched.
    auto cursor = DatasetCursor::forQuery(m_connection, std::string(sql), params);
    if (!cursor)
        return false;
    close();
    fire(m_events.beforeOpen);
    m_tableName.clear();
    m_commandText = std::string(sql);
    m_commandParams = params;
    m_sort.clear();
    openCursor(std::move(cursor));
    return true;
}

void Dataset::adopt(std::unique_ptr<Result> result)
{
    // Checked before close(), so a result without rows raises while the dataset is still on its
    // old records.
    if (!result || !result->hasRows())
        fail("The statement returned no rows");
    auto cursor = DatasetCursor::forResult(m_connection, *result);
    close();
    fire(m_events.beforeOpen);
    m_tableName.clear();
    m_commandText.clear();
    m_commandParams.clear();
    m_sort.clear();
    openCursor(std::move(cursor));
}

void Dataset::close()
{
    if (!active())
        return;
    fire(m_events.beforeClose);
    // The edit is dropped without the cancel events. onStateChange(Inactive) goes out while the
    // fields and cursor still exist.
    discardEdits();
    setState(DatasetState::Inactive);
    m_fields.clear();
    m_cursor.reset();
    m_current = -1;
    m_bof = m_eof = true;
    m_sort.clear();
    fire(m_events.afterClose);
}

void Dataset::requery()
{
    checkBrowseMode();
    std::unique_ptr<DatasetCursor> cursor;
    // A dataset opened by adopt has neither a table name nor SQL, so no cursor is made and only
    // the position returns to the first record. A null from forQuery keeps the old records the
    // same way.
    if (!m_tableName.empty())
        cursor = DatasetCursor::forTable(m_connection, m_tableName);
    else if (!m_commandText.empty())
        cursor = DatasetCursor::forQuery(m_connection, m_commandText, m_commandParams);
    fire(m_events.beforeScroll);
    if (cursor) {
        // The fields stay the same, so the saved sort maps to the same indices and is applied
        // before the records are shown.
        const std::vector<std::pair<int, bool>> keys = sortKeys(m_sort);
        if (!keys.empty())
            cursor->sort(keys);
        // The fields stay; the records are new.
        m_cursor = std::move(cursor);
        // Only new records get a new generation; when the cursor was kept, its bookmarks stay
        // valid.
        m_generation = ++g_generation;
    }
    m_current = m_cursor->empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_cursor->empty();
    notifyDataChange(nullptr);
    fire(m_events.afterScroll);
}

std::string Dataset::updateTable() const
{
    return m_cursor ? m_cursor->updateTable() : std::string();
}

bool Dataset::canModify() const
{
    return m_cursor && !m_readOnly && !m_connection.readOnly() && m_cursor->canModify();
}

void Dataset::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
}

void Dataset::checkActive() const
{
    if (!active())
        fail("Cannot perform this operation on a closed dataset");
}

void Dataset::checkCanModify() const
{
    if (!canModify())
        fail("Cannot modify a read-only dataset");
}

void Dataset::updateRecord()
{
    // The flag keeps a handler that moves or posts from re-entering onUpdateRecord.
    if (m_updatingRecord || !m_events.onUpdateRecord)
        return;
    m_updatingRecord = true;
    try {
        m_events.onUpdateRecord(*this);
    } catch (...) {
        // Reset before rethrowing, so a handler that threw still runs on the next call.
        m_updatingRecord = false;
        throw;
    }
    m_updatingRecord = false;
}

// What the controls hold goes into the record first; then a pending edit
// is posted when something was changed, else dropped.
void Dataset::checkBrowseMode()
{
    checkActive();
    updateRecord();
    if (!isEditing(m_state))
        return;
    // m_modified stays false for values set only in onNewRecord. An append whose handler filled
    // defaults and nothing else is therefore cancelled on the next move, not inserted.
    if (m_modified)
        post();
    else
        cancel();
}

// --- fields ---------------------------------------------------------------------------

Field* Dataset::findField(std::string_view name) const
{
    // Linear and case-insensitive: of two names equal but for case, the first field wins.
    for (const auto& f : m_fields)
        if (sameText(f->name(), name))
            return f.get();
    return nullptr;
}

Field& Dataset::fieldByName(std::string_view name) const
{
    if (Field* f = findField(name))
        return *f;
    fail("Field '" + std::string(name) + "' not found");
}

Value Dataset::fieldValue(int index) const
{
    const auto i = static_cast<std::size_t>(index);
    // While the record is edited a value its field cannot hold stays the
    // server's text, which the edit may replace (and a grid shows).
    if (isEditing(m_state))
        return m_editBuffer.at(i);
    // Without a cursor or a current record, this reads as a null Value.
    if (!m_cursor || m_current < 0)
        return Value();
    // Read, such a value is an error for that value alone.
    const Value& v = m_cursor->row(m_current).at(i);
    m_cursor->checkReadable(index, v);
    return v;
}

void Dataset::setFieldValue(int index, const Value& value)
{
    if (!isEditing(m_state))
        fail("Dataset not in edit or insert mode");
    const auto i = static_cast<std::size_t>(index);
    m_editBuffer.at(i) = value;
    // m_assigned goes to the cursor's insert and update with the buffer, marking which fields were
    // set.
    m_assigned.at(i) = true;
    // Assignments made inside onNewRecord leave m_modified alone; see checkBrowseMode.
    if (!m_inNewRecord)
        m_modified = true;
    notifyDataChange(m_fields.at(i).get());
}

std::vector<Value> Dataset::normalizedRow(int position) const
{
    return m_cursor->row(position).toVector();
}

std::vector<Value> Dataset::recordValues(int recNo) const
{
    if (!hasRecord(recNo))
        throw std::out_of_range("record number out of range");
    // Record numbers are 1-based and cursor positions 0-based: record 1 is position 0.
    return normalizedRow(recNo - 1);
}

RecordView Dataset::recordAt(int recNo) const
{
    if (!hasRecord(recNo))
        throw std::out_of_range("record number out of range");
    return m_cursor->row(recNo - 1);
}

// --- navigation -------------------------------------------------------------------------

bool Dataset::hasRecord(int recNo) const
{
    if (!m_cursor || recNo < 1)
        return false;
    // Record 1 is checked with empty() so that no count is needed; any other number compares
    // against count().
    return recNo == 1 ? !m_cursor->empty() : recNo <= m_cursor->count();
}

bool Dataset::isEmpty() const
{
    return !m_cursor || m_cursor->empty();
}

int Dataset::recordCount() const
{
    return m_cursor ? m_cursor->count() : 0;
}

bool Dataset::readMoreKeys(std::size_t atMost)
{
    return active() && m_cursor && m_cursor->readMoreKeys(atMost);
}

int Dataset::recNo() const
{
    // Outside Insert, a -1 position gives 0, the number meaning no record.
    if (m_state == DatasetState::Insert)
        return m_insertAt + 1;
    return m_current + 1;
}

void Dataset::readBeforeMove(int position)
{
    // Reads only a real, different position. If the read raises, m_current has not changed yet.
    if (m_cursor && position >= 0 && position != m_current)
        m_cursor->row(position);
}

void Dataset::moveTo(int position, bool bof, bool eof)
{
    fire(m_events.beforeScroll);
    // Compared before m_current changes, so onDataChange goes out only for a real move.
    const bool moved = position != m_current;
    readBeforeMove(position);
    m_current = position;
    m_bof = bof;
    m_eof = eof;
    if (moved)
        notifyDataChange(nullptr);
    fire(m_events.afterScroll);
}

void Dataset::first()
{
    checkBrowseMode();
    fire(m_events.beforeScroll);
    const int position = isEmpty() ? -1 : 0;
    readBeforeMove(position);
    m_current = position;
    m_bof = true;
    m_eof = isEmpty();
    notifyDataChange(nullptr);
    fire(m_events.afterScroll);
}

void Dataset::last()
{
    checkBrowseMode();
    fire(m_events.beforeScroll);
    // Empty gives -1, the no-record position; otherwise recordCount() needs every record counted.
    const int position = recordCount() - 1;
    readBeforeMove(position);
    m_current = position;
    m_eof = true;
    m_bof = isEmpty();
    notifyDataChange(nullptr);
    fire(m_events.afterScroll);
}

void Dataset::next()
{
    moveBy(1);
}
void Dataset::prior()
{
    moveBy(-1);
}

int Dataset::moveBy(int distance)
{
    checkBrowseMode();
    fire(m_events.beforeScroll);
    int moved = 0;
    // Nothing moves when already at the end in that direction. At eof, next() answers 0 but still
    // sends both scroll events; a distance of 0 does the same.
    if ((distance > 0 && !m_eof) || (distance < 0 && !m_bof)) {
        if (isEmpty()) {
            m_bof = m_eof = true;
        } else {
            // Widened so that m_current plus a distance near INT_MAX cannot overflow before
            // clamping.
            long long target = static_cast<long long>(m_current) + distance;
            bool bof = false, eof = false;
            // Example with 10 records: from position 8, moveBy(5) clamps 13 to 9, sets eof and
            // answers 1. From position 2, moveBy(-5) clamps to 0, sets bof and answers -2.
            if (target >= recordCount()) {
                target = recordCount() - 1;
                eof = true;
            }
            if (target < 0) {
                target = 0;
                bof = true;
            }
            readBeforeMove(static_cast<int>(target));
            m_bof = bof;
            m_eof = eof;
            moved = static_cast<int>(target) - m_current;
            m_current = static_cast<int>(target);
            if (moved != 0)
                notifyDataChange(nullptr);
        }
    }
    fire(m_events.afterScroll);
    return moved;
}

void Dataset::setRecNo(int recNo)
{
    checkBrowseMode();
    // Returning early also keeps std::clamp's bounds in order, since recordCount() is at least 1
    // below.
    if (isEmpty())
        return;
    // With 10 records, recNo 0 goes to position 0 and recNo 50 to position 9.
    const int position = std::clamp(recNo, 1, recordCount()) - 1;
    if (position != m_current)
        moveTo(position, false, false);
}

Bookmark Dataset::bookmark() const
{
    if (!m_cursor || m_current < 0)
        return {};
    // The slot, not the position, names the record, so a bookmark still finds it after sorting;
    // the generation ties it to this set of records.
    return { m_generation, m_cursor->slotAt(m_current) };
}

bool Dataset::bookmarkValid(const Bookmark& bookmark) const
{
    // positionOf is negative for a slot no longer among the records, such as a deleted one.
    return m_cursor && bookmark.isSet() && bookmark.generation == m_generation
        && m_cursor->positionOf(bookmark.slot) >= 0;
}

void Dataset::gotoBookmark(const Bookmark& bookmark)
{
    checkBrowseMode();
    if (!bookmarkValid(bookmark))
        fail("Record not found");
    moveTo(m_cursor->positionOf(bookmark.slot), false, false);
}

Bookmark Dataset::bookmarkAt(int recNo) const
{
    if (!hasRecord(recNo))
        throw std::out_of_range("record number out of range");
    return { m_generation, m_cursor->slotAt(recNo - 1) };
}

int Dataset::recNoOf(const Bookmark& bookmark) const
{
    if (!bookmarkValid(bookmark))
        return 0;
    return m_cursor->positionOf(bookmark.slot) + 1;
}

// --- editing ----------------------------------------------------------------------------

void Dataset::edit()
{
    checkActive();
    if (isEditing(m_state))
        return;
    // An empty dataset has no record to edit, so edit() becomes append().
    if (isEmpty()) {
        append();
        return;
    }
    checkCanModify();
    fire(m_events.beforeEdit);
    m_editBuffer = normalizedRow(m_current);
    m_editRead = m_editBuffer;
    // Restarts all false; setFieldValue marks fields as they are set.
    m_assigned.assign(m_fields.size(), false);
    m_modified = false;
    setState(DatasetState::Edit);
    notifyDataChange(nullptr);
    fire(m_events.afterEdit);
}

void Dataset::insert()
{
    beginInsert(false);
}
void Dataset::append()
{
    beginInsert(true);
}

void Dataset::beginInsert(bool append)
{
    checkBrowseMode();
    checkCanModify();
    fire(m_events.beforeInsert);
    fire(m_events.beforeScroll);
    // Insert goes at the current position, or 0 when there is none. Append goes past the last
    // record: position 10 with 10 records.
    m_insertAt = append ? recordCount() : std::max(m_current, 0);
    m_editBuffer.assign(m_fields.size(), Value());
    m_assigned.assign(m_fields.size(), false);
    setState(DatasetState::Insert);
    m_inNewRecord = true;
    try {
        fire(m_events.onNewRecord);
    } catch (...) {
        m_inNewRecord = false;
        m_editBuffer.clear();
        setState(DatasetState::Browse);
        throw;
    }
    m_inNewRecord = false;
    m_modified = false;
    m_bof = m_eof = false;
    notifyDataChange(nullptr);
    fire(m_events.afterInsert);
    fire(m_events.afterScroll);
}

void Dataset::post()
{
    checkActive();
    // Runs before the state check, while setFieldValue still accepts what the controls hold.
    updateRecord();
    if (!isEditing(m_state))
        return;
    fire(m_events.beforePost);
    for (int attempt = 0;; ++attempt) {
        try {
            if (m_state == DatasetState::Insert) {
                const std::uint32_t slot = m_cursor->insert(m_insertAt, m_editBuffer, m_assigned);
                // The cursor answers the new record's slot, and the current position becomes
                // wherever the cursor now holds it.
                m_current = m_cursor->positionOf(slot);
            } else {
                // m_editRead goes along so the cursor can compare the row against what was read
                // when edit() began.
                m_cursor->update(m_current, m_editBuffer, m_assigned, m_editRead);
            }
            break;
        } catch (const DatabaseError& e) {
            // A handler that keeps asking for retries without changing
            // anything would loop for ever; a hundred attempts end it.
            if (attempt < 100 && m_events.onPostError
                && m_events.onPostError(*this, e) == PostErrorAction::Retry)
                continue;
            // State, buffer and m_assigned stay as they were, so the edit can be corrected and
            // posted again.
            throw;
        }
    }
    discardEdits();
    m_bof = m_eof = false;
    setState(DatasetState::Browse);
    notifyDataChange(nullptr);
    fire(m_events.afterPost);
}

// Drops the edit buffer and what it marked as assigned or modified.
void Dataset::discardEdits()
{
    m_editBuffer.clear();
    m_editRead.clear();
    m_assigned.clear();
    m_modified = false;
}

void Dataset::cancel()
{
    if (!isEditing(m_state))
        return;
    fire(m_events.beforeCancel);
    discardEdits();
    setState(DatasetState::Browse);
    // An insert cancelled on an empty dataset leaves no record to be on; otherwise m_current stays
    // where it was.
    if (isEmpty()) {
        m_current = -1;
        m_bof = m_eof = true;
    }
    notifyDataChange(nullptr);
    fire(m_events.afterCancel);
}

void Dataset::deleteRecord()
{
    checkActive();
    // A record not yet written has nothing to delete in the database, so it is cancelled instead.
    if (m_state == DatasetState::Insert) {
        cancel();
        return;
    }
    if (isEmpty())
        fail("Cannot perform this operation on an empty dataset");
    checkCanModify();
    fire(m_events.beforeDelete);
    fire(m_events.beforeScroll);
    m_cursor->remove(m_current);
    discardEdits();
    setState(DatasetState::Browse);
    if (isEmpty()) {
        m_current = -1;
        m_bof = m_eof = true;
    } else {
        // Example with 5 records: deleting position 2 keeps position 2, now the next record.
        // Deleting position 4 leaves 4 records, so position 3, the previous one.
        m_current = std::min(m_current, recordCount() - 1);
        m_bof = m_eof = false;
    }
    notifyDataChange(nullptr);
    fire(m_events.afterDelete);
    fire(m_events.afterScroll);
}

bool Dataset::deleteAllRecords()
{
    checkActive();
    checkCanModify();
    // A pending edit goes with its record, as deleteRecord() drops it.
    if (isEditing(m_state))
        cancel();
    // False leaves the records and the position as they were.
    if (!m_cursor->removeAll())
        return false;
    requery();
    return true;
}

// --- sorting and searching --------------------------------------------------------------

std::vector<std::pair<int, bool>> Dataset::sortKeys(const std::vector<SortItem>& items) const
{
    std::vector<std::pair<int, bool>> keys;
    for (const SortItem& item : items) {
        // An unknown or long field raises before the cursor is touched, so a bad list changes
        // nothing.
        const Field& f = fieldByName(item.field);
        if (isLongType(f.type()))
            fail("Cannot sort on field '" + f.name() + "'");
        keys.emplace_back(f.index(), item.descending);
    }
    return keys;
}

void Dataset::sort(const std::vector<SortItem>& items)
{
    checkBrowseMode();
    const std::vector<std::pair<int, bool>> keys = sortKeys(items);
    const bool hadRecord = m_current >= 0;
    // The current record's slot is kept so it can be found again after the cursor reorders.
    const std::uint32_t slot = hadRecord ? m_cursor->slotAt(m_current) : 0;
    m_cursor->sort(keys);
    // Stored so that requery sorts its new records the same way.
    m_sort = items;
    if (hadRecord)
        m_current = std::max(0, m_cursor->positionOf(slot));
    // With records, both flags end false; sorting sends no scroll events.
    m_bof = m_eof = isEmpty();
    notifyDataChange(nullptr);
}

void Dataset::sort(std::string_view sortText)
{
    std::vector<SortItem> items;
    std::size_t pos = 0;
    // Runs while pos <= size so the text after the last comma is handled. Empty pieces, as in
    // "Name,,Total", are skipped.
    while (pos <= sortText.size()) {
        const std::size_t comma = std::min(sortText.find(',', pos), sortText.size());
        const std::string_view piece = trimView(sortText.substr(pos, comma - pos));
        if (!piece.empty())
            items.push_back(parseSortItem(piece));
        pos = comma + 1;
    }
    sort(items);
}

bool Dataset::locate(
    const std::vector<std::string>& fields, const std::vector<Value>& values, unsigned options)
{
    checkBrowseMode();
    if (fields.size() != values.size())
        throw std::invalid_argument("locate: as many values as fields are needed");
    const bool noCase = options & LocateCaseInsensitive;
    const bool partial = options & LocatePartialKey;
    struct Criterion {
        int index;
        bool textual;
        Value wanted;
        bool convertible;
    };
    std::vector<Criterion> criteria;
    for (std::size_t k = 0; k < fields.size(); ++k) {
        const Field& f = fieldByName(fields[k]);
        const bool textual = isTextType(f.type()) || f.type() == FieldType::Memo
            || f.type() == FieldType::FmtMemo || f.type() == FieldType::Unknown;
        Criterion c { f.index(), textual, values[k], true };
        if (textual) {
            // The wanted text is folded once here, not once per record; a null stays null.
            c.wanted = values[k].isNull()
                ? Value()
                : Value::text(noCase ? foldCase(values[k].asText()) : values[k].asText());
        } else {
            try {
                c.wanted = convertForField(f.type(), values[k]);
            } catch (const DatabaseError&) {
                // A value the field cannot hold makes match fail on every record, so locate
                // answers false.
                c.convertible = false;
            }
        }
        criteria.push_back(std::move(c));
    }
    // Compares each record where the cursor holds it; only a textual field
    // holding something other than text is turned into text to compare.
    const auto textMatches = [&](std::string_view have, const std::string& want) {
        if (noCase)
            return foldedEquals(have, want, partial);
        // substr clips to the field's length. Wanting "Sm", the value "Smith" matches but "S" does
        // not.
        return partial ? have.substr(0, want.size()) == want : have == want;
    };
    const auto match = [&](const RecordView& row) {
        for (const Criterion& c : criteria) {
            const Value& v = row[std::size_t(c.index)];
            if (!c.convertible)
                return false;
            // A null matches only a null.
            if (c.wanted.isNull() || v.isNull()) {
                if (c.wanted.isNull() != v.isNull())
                    return false;
                continue;
            }
            if (c.textual) {
                const bool same = v.kind() == Value::Kind::Text
                    ? textMatches(v.textRef(), c.wanted.textRef())
                    : textMatches(v.asText(), c.wanted.textRef());
                if (!same)
                    return false;
            } else if (Value::compare(v, c.wanted) != 0) {
                return false;
            }
        }
        return true;
    };
    // Always starts from record 1, whatever the current record.
    const int found = findRecord(match, 1, true);
    if (found == 0)
        return false;
    moveTo(found - 1, false, false);
    return true;
}

int Dataset::findRecord(
    const std::function<bool(const RecordView&)>& match, int startRecNo, bool forward) const
{
    if (!m_cursor)
        return 0;
    const int n = m_cursor->count();
    // A start outside 1..n ends the loop at once and answers 0.
    for (int recNo = startRecNo; recNo >= 1 && recNo <= n; recNo += forward ? 1 : -1)
        if (match(m_cursor->row(recNo - 1)))
            return recNo;
    return 0;
}

std::optional<std::vector<int>> Dataset::recordsWhere(
    std::string_view condition, const std::vector<Value>& params, int startRecNo) const
{
    // A pending edit, a closed dataset or a missing cursor answers nullopt, as the cursor does for
    // cases it cannot handle.
    if (!m_cursor || m_state != DatasetState::Browse)
        return std::nullopt;
    auto positions
        = m_cursor->positionsWhere(std::string(condition), params, std::max(startRecNo, 1) - 1);
    if (positions)
        for (int& p : *positions)
            ++p;
    return positions;
}

std::optional<std::string> Dataset::recordsCondition(std::vector<Value>& params) const
{
    if (!m_cursor || m_state != DatasetState::Browse || m_tableName.empty())
        return std::nullopt;
    return m_cursor->recordsCondition(params);
}

std::optional<RecordsSpan> Dataset::recordsSpan() const
{
    if (!m_cursor || m_state != DatasetState::Browse || m_tableName.empty())
        return std::nullopt;
    return m_cursor->recordsSpan();
}

void Dataset::rereadRecords() const
{
    if (m_cursor)
        m_cursor->forgetReadRows();
}

int Dataset::findRecord(
    const std::function<bool(const std::vector<Value>&)>& match, int startRecNo, bool forward) const
{
    // One vector is reused for every record: match sees a copy of that record, overwritten by the
    // next.
    std::vector<Value> values;
    return findRecord(
        [&](const RecordView& row) {
            values.assign(row.begin(), row.end());
            return match(values);
        },
        startRecNo, forward);
}

} // namespace omx::db
