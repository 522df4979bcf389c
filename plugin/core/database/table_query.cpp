// Queries, sorting, searching, master-detail links and the return to a
// bookmark that ends every record walk.
#include "plugin/core/database/ado_table_form.h"

#include "controls/table_grid_view.h"
#include "plugin/core/database/ado_form.h"
#include "plugin/core/database/ado_form_sql.h"
#include "plugin/core/database/ado_table_form_p.h"
#include "plugin/core/database/table_field_text.h"
#include "plugin/core/host_helpers.h"
#include "plugin/core/prop_utils.h"
#include "plugin/core/string_ids.h"

#include "base/string_table.h"
#include "base/text.h"
#include "db/connection.h"
#include "db/database_error.h"
#include "db/result.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

using namespace omx::controls;

namespace omx::plugin
{

namespace
{

// The search flags of the table object.
constexpr std::uint8_t kIgnoreCase = 1;
constexpr std::uint8_t kPartialMatch = 2;

std::vector<std::string> splitNames(const std::string& text, bool quotesProtect)
{
    std::vector<std::string> names;
    std::size_t pos = 0;
    std::string token;
    while (NextToken(text, pos, ';', !quotesProtect, token))
        names.push_back(token);
    return names;
}

// A name as written in a list: trimmed, and unquoted when in double quotes.
std::string listName(const std::string& item)
{
    const std::string t = trim(item);
    return !t.empty() && t.front() == '"' ? UnquoteText(t, '"') : t;
}

void rebuildTemplate(TMasterDetailRec& link)
{
    std::string sql = "SELECT " + (link.fieldMask.empty() ? std::string("*") : link.fieldMask)
        + " FROM " + link.detail->QuotedTableName() + " WHERE ";
    for (std::size_t i = 0; i < link.fieldPairs.size(); ++i) {
        const std::string& pair = link.fieldPairs[i];
        if (i)
            sql += " AND ";
        sql += pair.substr(pair.find('=') + 1) + "=%" + std::to_string(i) + "%";
    }
    link.sqlTemplate = sql;
}

bool isQuotedKind(db::FieldType t)
{
    return IsTextField(t) || t == db::FieldType::Memo || t == db::FieldType::ADT;
}

// The type of a detail table's column: a date key is bound in the form the
// detail column stores (SQLite keeps a DATE as "2009-01-01", a DATETIME with
// its time).
db::FieldType detailColumnType(TADOTableForm& detail, const std::string& column)
{
    const db::Dataset& ds = detail.dataset();
    if (ds.active())
        if (const db::Field* f = ds.findField(listName(column)))
            return f->type();
    for (const db::ColumnInfo& c : detail.owner().connection().columns(detail.tableId()))
        if (sameText(c.name, listName(column)))
            return c.type;
    return db::FieldType::DateTime;
}

// The detail query of a link with the master's current values bound as
// parameters: what the template says, without building SQL from data.
void refreshDetail(TADOTableForm& master, const TMasterDetailRec& link)
{
    db::Dataset& ms = master.dataset();
    TADOForm& owner = master.owner();
    std::string sql = "SELECT " + (link.fieldMask.empty() ? std::string("*") : link.fieldMask)
        + " FROM " + link.detail->QuotedTableName() + " WHERE ";
    std::vector<db::Value> params;
    for (std::size_t i = 0; i < link.fieldPairs.size(); ++i) {
        const std::string& pair = link.fieldPairs[i];
        const auto eq = pair.find('=');
        if (i)
            sql += " AND ";
        sql += owner.QuoteName(pair.substr(eq + 1)) + " = ?";
        const db::Field* f = ms.active() ? ms.findField(pair.substr(0, eq)) : nullptr;
        // A null key binds null, which "=" matches with nothing.
        if (!f || (ms.isEmpty() && !IsEditing(ms)) || f->isNull())
            params.emplace_back();
        else if (isQuotedKind(f->type()))
            params.push_back(db::Value::text(FieldAsString(*f)));
        else if (db::isDateTimeType(f->type()))
            params.push_back(owner.connection().storageValue(
                detailColumnType(*link.detail, pair.substr(eq + 1)), f->value()));
        else
            params.push_back(f->value());
    }
    if (!link.detail->SaveEdits(false))
        return;
    OpenQueryWithParams(*link.detail, sql, params);
}

} // namespace

int ScanRecords(const db::Dataset& ds, int startRecNo,
    const std::function<bool(int, const db::RecordView&)>& scanRow)
{
    if (!ds.active() || ds.isEmpty() || startRecNo > ds.recordCount())
        return 0;
    int rec = std::max(startRecNo, 1) - 1;
    return ds.findRecord(
        [&](const db::RecordView& row) {
            ++rec;
            return scanRow(rec, row);
        },
        std::max(startRecNo, 1), true);
}

bool OnDatabaseServer(const db::Connection& connection)
{
    if (connection.kind() != db::DatabaseKind::Odbc)
        return false;
    const SqlServer server = sqlServerFromDbmsName(connection.dbmsName());
    return server == SqlServer::PostgreSql || server == SqlServer::MySql;
}

// ---- queries -----------------------------------------------------------------------------

void OpenQueryWithParams(
    TADOTableForm& t, const std::string& sql, const std::vector<db::Value>& params)
{
    auto& d = TableFormAccess::d(t);
    auto& ds = t.dataset();
    t.ClearFieldVariables();
    t.ClearCellEditors();
    // The first record is the first of the kept sort: the scroll work of
    // the opening (the position, the record-change subroutine, the details)
    // waits until the rows are in their order.
    bool opened = false;
    try {
        FlagGuard handled(d.scrollEventsHandled);
        opened = ds.openQuery(sql, params);
        if (opened) {
            // A sort whose fields the new rows still have is kept.
            const bool keep = std::all_of(d.sortList.begin(), d.sortList.end(),
                [&](const TADOTableForm::SortField& s) { return ds.findField(s.name); });
            if (!keep) {
                d.sortList.clear();
                if (d.view)
                    d.view->sortChanged();
            } else if (!d.sortList.empty()) {
                std::vector<db::SortItem> items;
                for (const auto& s : d.sortList)
                    items.push_back(db::SortItem { s.name, !s.ascending });
                ControlsDisabled off(ds);
                ds.sort(items);
                ds.first();
            }
        } else {
            t.PublishRecord();
        }
    } catch (const std::exception& e) {
        t.PublishRecord();
        ReportException(e);
    }
    if (opened || !ds.active() || ds.isEmpty())
        t.AfterScrollWork();
    t.SetupCellEditors();
}

void TADOTableForm::OpenQuery(const std::string& sql)
{
    std::string text = sql;
    if (!text.empty() && text.back() != ';')
        text += ';';
    OpenQueryWithParams(*this, text, {});
}

void TADOTableForm::Requery()
{
    ClearFieldVariables();
    OpenQuery("SELECT * FROM " + QuotedTableName());
}

void TADOTableForm::AdoptResult(std::unique_ptr<db::Result> rows)
{
    auto& ds = dataset();
    ClearFieldVariables();
    ClearCellEditors();
    try {
        ds.adopt(std::move(rows));
    } catch (const std::exception& e) {
        PublishRecord();
        ReportException(e);
    }
    if (!ds.active() || ds.isEmpty())
        AfterScrollWork();
    SetupCellEditors();
}

// ---- sorting ---------------------------------------------------------------------------------

namespace
{

// Orders the rows by the list, as the grid does with its sort list: the
// record leaves Edit or Insert state, blob and bytes fields are refused.
void applySortList(TADOTableForm& t, const std::vector<TADOTableForm::SortField>& list)
{
    auto& d = TableFormAccess::d(t);
    auto& ds = t.dataset();
    if (!ds.active() || list.empty())
        return;
    CheckBrowseMode(ds);
    ControlsDisabled off(ds);
    std::vector<db::SortItem> items;
    for (const auto& s : list) {
        db::Field& f = ds.fieldByName(trim(s.name));
        if (db::isBlobType(f.type()) || !IsDataField(f.type()))
            throw std::runtime_error("Cannot sort a binary or special field");
        items.push_back(db::SortItem { f.name(), !s.ascending });
    }
    ds.sort(items);
    d.sortList = list;
    if (d.view)
        d.view->sortChanged();
}

} // namespace

void TADOTableForm::Sort(const std::string& sortText)
{
    if (!SaveEdits(false))
        return;
    auto& ds = dataset();
    if (!trim(sortText).empty()) {
        std::vector<SortField> list;
        for (const std::string& item : splitNames(sortText, true)) {
            const auto eq = item.find('=');
            const std::string name = listName(item.substr(0, eq));
            const std::string dir
                = eq == std::string::npos ? std::string() : trim(item.substr(eq + 1));
            list.push_back(SortField { name, sameText(dir, "ASC") });
        }
        applySortList(*this, list);
    } else {
        d->sortList.clear();
        if (ds.active()) {
            ControlsDisabled off(ds);
            ds.sort(std::vector<db::SortItem> {});
        }
        if (d->view)
            d->view->sortChanged();
    }
    AfterScrollWork();
}

// ---- searching --------------------------------------------------------------------------------

namespace
{

// A LIKE pattern that finds `text` as it stands ("!" escapes).
std::string likePattern(const std::string& text, bool partial)
{
    std::string p = partial ? "%" : "";
    for (const char c : text) {
        if (c == '!' || c == '%' || c == '_')
            p += '!';
        p += c;
    }
    return partial ? p + "%" : p;
}

// On a database server the search of text fields over a table asks the
// server for the records that can match: every record the walk below would
// find is among them (the server's comparison takes at least what the
// walk's takes: "=" for a whole value and LIKE for a part, over LOWER for
// a search without case, whose value must then be ASCII, so that both
// lower it alike), and the walk's own test then decides among them, in the
// records' order. Nullopt when
// the records must be walked: another database, a query, a searched field
// that is no text (its text is formatted here), or a transaction (a
// statement the server refused would end it).
std::optional<std::vector<int>> serverCandidates(TADOTableForm& t,
    const std::vector<TableColumn>& cols, int startRec, bool ignoreCase, bool partial)
{
    auto& d = TableFormAccess::d(t);
    auto& ds = t.dataset();
    db::Connection& conn = ds.connection();
    if (ds.tableName().empty() || !OnDatabaseServer(conn) || conn.inTransaction())
        return std::nullopt;
    const std::string& value = d.searchValue;
    if (ignoreCase && std::any_of(value.begin(), value.end(), [](char c) {
            return static_cast<unsigned char>(c) >= 0x80;
        }))
        return std::nullopt;
    std::string condition;
    std::vector<db::Value> params;
    std::vector<const db::Field*> fields;
    for (const auto& col : cols) {
        const db::Field* f = col.field;
        if (!f || std::find(fields.begin(), fields.end(), f) != fields.end()
            || std::none_of(d.searchFields.begin(), d.searchFields.end(),
                [&](const std::string& name) { return sameText(name, f->name()); }))
            continue;
        // Fixed-width text is left to the walk: the server may compare it
        // without its padding, which the text searched here keeps.
        if (f->type() == db::FieldType::FixedChar
            || (!IsTextField(f->type()) && f->type() != db::FieldType::Memo))
            return std::nullopt;
        fields.push_back(f);
        const std::string& base = f->description().baseColumn;
        std::string column = conn.quoteIdentifier(base.empty() ? f->name() : base);
        if (ignoreCase)
            column = "LOWER(" + column + ")";
        condition += condition.empty() ? "" : " OR ";
        // A whole value is compared with "=", which takes at least what
        // LIKE without marks takes and costs the server less per row.
        if (partial) {
            condition += column + " LIKE ? ESCAPE '!'";
            params.push_back(
                db::Value::text(likePattern(ignoreCase ? lowerCase(value) : value, partial)));
        } else {
            condition += column + " = ?";
            params.push_back(db::Value::text(ignoreCase ? lowerCase(value) : value));
        }
    }
    if (fields.empty())
        return std::nullopt;
    try {
        return ds.recordsWhere(condition, params, startRec);
    } catch (const db::DatabaseError&) {
        return std::nullopt;
    }
}

// The grid's search over its columns: from the first record and column 0 (a
// new search) or from the column after the current one on the current
// record (from the next record when whole rows are selected); the first column whose field is in
// the search list and whose text matches. Moves there (controls disabled) and answers true.
bool searchRecords(TADOTableForm& t, bool newSearch)
{
    auto& d = TableFormAccess::d(t);
    auto& ds = t.dataset();
    if (d.searchFields.empty() || d.searchValue.empty() || !ds.active() || ds.isEmpty())
        return false;
    const auto cols = t.Columns();
    const bool ignoreCase = d.searchFlags & kIgnoreCase;
    const bool partial = d.searchFlags & kPartialMatch;
    const std::string wanted = ignoreCase ? ansiLowerCase(d.searchValue) : d.searchValue;
    int startRec = 1;
    int startCol = 0;
    if (!newSearch && d.view && d.view->rowSelect()) {
        // Whole rows are selected: the search goes on at the next record.
        startRec = ds.recNo() + 1;
    } else if (!newSearch) {
        startRec = ds.recNo();
        const int current = d.view ? d.view->selectedColumn() : d.foundColumn;
        startCol = current + 1;
    }
    int foundCol = -1;
    std::string foundName;
    const auto matches = [&](int rec, const db::RecordView& row) {
        for (int c = rec == startRec ? startCol : 0; c < static_cast<int>(cols.size()); ++c) {
            const db::Field* f = cols[static_cast<std::size_t>(c)].field;
            if (!f)
                continue;
            for (const auto& name : d.searchFields) {
                if (!sameText(name, f->name()))
                    continue;
                const TFieldPropsRec* props = t.FieldProps(f->name(), false);
                std::string text = FieldValueText(
                    *f, row[static_cast<std::size_t>(f->index())], FieldTextKind::Edit, props);
                if (text.empty())
                    continue;
                if (ignoreCase)
                    text = ansiLowerCase(text);
                if (partial ? text.find(wanted) != std::string::npos : text == wanted) {
                    foundCol = c;
                    foundName = name;
                    return true;
                }
            }
        }
        return false;
    };
    int foundRec = 0;
    if (const auto candidates = serverCandidates(t, cols, startRec, ignoreCase, partial)) {
        for (const int rec : *candidates)
            if (matches(rec, ds.recordAt(rec))) {
                foundRec = rec;
                break;
            }
    } else {
        foundRec = ScanRecords(ds, startRec, matches);
    }
    if (!foundRec)
        return false;
    ds.setRecNo(foundRec);
    d.foundColumn = foundCol;
    d.foundField = foundName;
    if (d.view)
        d.view->selectColumn(foundCol, d.view->shown());
    return true;
}

void find(TADOTableForm& t, bool newSearch, const std::string& fields, const std::string& value,
    std::uint8_t flags)
{
    auto& d = TableFormAccess::d(t);
    if (!t.SaveEdits(false))
        return;
    const KeptVariables kept(t);
    auto& ds = t.dataset();
    bool found = false;
    {
        ds.disableControls();
        t.SaveBookmark();
        try {
            if (newSearch) {
                d.searchFlags = flags;
                // A name holding ";" or a double quote comes in double quotes.
                d.searchFields.clear();
                for (const std::string& item : splitNames(fields, true))
                    d.searchFields.push_back(listName(item));
                d.searchValue = value;
            }
            // The records are searched as the database holds them now,
            // on every engine alike (the server's candidates and the walk
            // read the same), and the record found shows what matched.
            ds.rereadRecords();
            found = searchRecords(t, newSearch);
        } catch (const std::exception& e) {
            // The failure first: what the return to the record meets
            // after it (a connection gone) is that failure again.
            ReportException(e);
            t.GotoSavedBookmark();
            ds.enableControls();
            return;
        }
        if (found)
            d.savedBookmark = {};
        else
            t.GotoSavedBookmark();
        ds.enableControls();
    }
    if (found)
        t.AfterScrollWork();
    else
        ReportError(LoadStr(sidNoMatchingRecords));
}

} // namespace

void TADOTableForm::Find(
    const std::string& fields, const std::string& text, const FindOptions& options)
{
    std::uint8_t flags = 0;
    if (!options.caseSensitive)
        flags |= kIgnoreCase;
    if (!options.exactMatch)
        flags |= kPartialMatch;
    find(*this, true, fields, text, flags);
}

void TADOTableForm::FindNext()
{
    find(*this, false, {}, {}, d->searchFlags);
}

// ---- bookmarks ---------------------------------------------------------------------------------

void TADOTableForm::SaveBookmark()
{
    d->savedBookmark
        = d->dataset && d->dataset->active() ? d->dataset->bookmark() : db::Bookmark {};
}

void TADOTableForm::GotoSavedBookmark()
{
    const db::Bookmark bm = d->savedBookmark;
    d->savedBookmark = {};
    if (!bm.isSet() || !d->dataset)
        return;
    auto& ds = *d->dataset;
    try {
        if (!ds.bookmarkValid(bm))
            return;
        CheckBrowseMode(ds);
        if (d->autoEdit && !ds.controlsDisabled() && !d->suspended && !ReadBackRecord(false))
            return;
        {
            FlagGuard handled(d->scrollEventsHandled);
            ds.gotoBookmark(bm);
        }
        AfterScrollWork();
    } catch (const std::exception& e) {
        ReportException(e);
    }
}

KeptVariables::KeptVariables(TADOTableForm& t)
    : m_t(t)
{
    if (TableFormAccess::d(t).autoEdit || !t.dataset().active())
        return;
    m_recNo = t.dataset().recNo();
    m_changed = t.ChangedVariables();
}

KeptVariables::~KeptVariables()
{
    try {
        if (m_changed.empty() || !m_t.dataset().active() || m_t.dataset().recNo() != m_recNo)
            return;
        const std::string prefix = m_t.VariablePrefix();
        for (const auto& [field, text] : m_changed)
            SetHostVariable(prefix + field, text);
    } catch (...) {
        // What the action met is reported by it; the variables stay as it
        // left them.
    }
}

RecordWalk::RecordWalk(TADOTableForm& t)
    : m_kept(t)
    , m_t(t)
    , m_ds(t.dataset())
    , m_walking(TableFormAccess::d(t).walking)
{
    m_ds.disableControls();
    m_t.SaveBookmark();
    TableFormAccess::d(t).walking = true;
    // Every record is read as the database holds it now, the one returned
    // to as well: what the walk reads, a computation the database makes
    // over the records and the record variables afterwards agree.
    m_ds.rereadRecords();
}

RecordWalk::~RecordWalk()
{
    m_t.GotoSavedBookmark();
    TableFormAccess::d(m_t).walking = m_walking;
    m_ds.enableControls();
}

// ---- master-detail links -----------------------------------------------------------------------

void TADOTableForm::DefineRelationship(TADOTableForm& detail, const std::string& masterField,
    const std::string& fieldMask, const std::string& detailField)
{
    const std::string pair = masterField + "=" + detailField;
    auto it = std::find_if(d->links.begin(), d->links.end(),
        [&](const TMasterDetailRec& l) { return l.detail == &detail; });
    if (it != d->links.end()
        && std::any_of(it->fieldPairs.begin(), it->fieldPairs.end(),
            [&](const std::string& p) { return sameText(p, pair); }))
        return;
    if (it == d->links.end()) {
        d->links.push_back(TMasterDetailRec { &detail, {}, {}, {} });
        it = d->links.end() - 1;
    }
    it->fieldPairs.push_back(pair);
    it->fieldMask = fieldMask;
    rebuildTemplate(*it);
    refreshDetail(*this, *it);
}

bool TADOTableForm::EndRelationship(TADOTableForm& detail, bool report)
{
    auto it = std::find_if(d->links.begin(), d->links.end(),
        [&](const TMasterDetailRec& l) { return l.detail == &detail; });
    if (it == d->links.end()) {
        if (report)
            ReportError(LoadStr(sidNoRelationship));
        return false;
    }
    d->links.erase(it);
    return true;
}

void TADOTableForm::EndRelationshipWith(TADOTableForm& other)
{
    EndRelationship(other, false);
    other.EndRelationship(*this, false);
}

void TADOTableForm::EndAllRelationships()
{
    d->links.clear();
}

void TADOTableForm::RefreshDetails()
{
    // A detail that is also (through other links) this table's master would
    // otherwise refresh the two tables in turn without end.
    if (d->links.empty() || d->refreshingDetails)
        return;
    FlagGuard refreshing(d->refreshingDetails);
    const auto links = d->links;
    for (const auto& link : links)
        refreshDetail(*this, link);
}

std::string TADOTableForm::DetailTemplate(const TADOTableForm& detail) const
{
    for (const auto& l : d->links)
        if (l.detail == &detail)
            return l.sqlTemplate;
    return {};
}

} // namespace omx::plugin
