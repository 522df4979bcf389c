#pragma once

#include "controls/table_column.h"
#include "db/connection_string.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace omx::controls
{
class TableGridView;
struct TFieldPropsRec;
} // namespace omx::controls

namespace omx::db
{
class Dataset;
class Field;
struct ColumnInfo;
class Result;
} // namespace omx::db

namespace omx::report
{
class TfrDBDataSet;
} // namespace omx::report

namespace omx::plugin
{

class TADOForm;

// Search options of omxFind.
struct FindOptions {
    bool exactMatch = false;
    bool caseSensitive = false;
};

// Aggregate kinds of omxSum, omxMin, omxMax and omxAvg.
enum class AggregateKind { Sum = 1, Min = 2, Max = 3, Avg = 4 };

// The "$State" word of a dataset state index (0 "Inactive" ... 12
// "Opening"); empty out of range.
const std::string& DatasetStateWord(int state);

// One open table or query result of a database (a "table window"): its
// keyset dataset, the host variables that mirror the current record
// ("<Database ID>.<Table ID>.<field>", "$RecNum", "$RecCount", "$State"),
// the read-back of edits made in those variables (auto-edit), queries,
// sorting, searching, master-detail links and the data operations.
//
// The object holds all state and commands and needs no display. A grid
// (TableGridView) may be attached to show it; the object then asks the grid
// for its columns and editor state and forwards the dataset's notifications.
// Owned by its TADOForm; single-threaded (the host's user-interface thread).
//
// What shows or draws the table (its grid in a host object, grid and column
// settings, list printing, the HTML and XML exports, the value-list popup,
// reports) is the user-interface module's, as functions over this object:
// plugin/ui/database/table_grid_actions.h, plugin/ui/popups.h and
// plugin/ui/database/report_runner.h.
class TADOTableForm
{
public:
    TADOTableForm(TADOForm& owner, db::DatabaseKind databaseKind);
    ~TADOTableForm();
    TADOTableForm(const TADOTableForm&) = delete;
    TADOTableForm& operator=(const TADOTableForm&) = delete;

    TADOForm& owner() const { return m_owner; }
    db::DatabaseKind databaseKind() const { return m_databaseKind; }
    const std::string& tableId() const { return m_tableId; }
    void setTableId(const std::string& id) { m_tableId = id; }
    // The table in this database's SQL: the name the database stores for the
    // Table ID (as opening finds it: the same name, else one that differs
    // only in case), quoted; every statement built over the table uses it.
    std::string QuotedTableName() const;
    const std::string& databaseId() const { return m_databaseId; }
    void setDatabaseId(const std::string& id) { m_databaseId = id; }
    // The component name ("Table" + the database's table counter).
    const std::string& name() const { return m_name; }
    void setName(const std::string& name) { m_name = name; }

    // Subroutine names run as GoSub "<name>". A name holding a double quote,
    // CR or LF would change that script line: the setters raise
    // std::invalid_argument with SubroutineNameError's text for it.
    const std::string& recordChangeSubroutine() const { return m_subroutine; }
    void setRecordChangeSubroutine(const std::string& s);
    const std::string& doubleClickSubroutine() const { return m_doubleClickSub; }
    void setDoubleClickSubroutine(const std::string& s);
    const std::string& rightClickSubroutine() const { return m_rightClickSub; }
    void setRightClickSubroutine(const std::string& s);
    // True when `name` can be put into a GoSub line unchanged.
    static bool IsValidSubroutineName(const std::string& name);
    static std::string SubroutineNameError(const std::string& name);

    // Name of the host object the grid is shown in; empty when hidden.
    const std::string& hostObjectName() const { return m_hostObject; }
    void setHostObjectName(const std::string& name) { m_hostObject = name; }

    void setGetDefaultValues(bool on);
    // Set while a report runs (DetachGrid .. ReattachGrid): events publish
    // nothing and SaveEdits does nothing.
    bool suspended() const;

    // ---- navigation and editing of the current record --------------------------
    void Next();
    void Prior();
    void First();
    void Last();
    // Record number := the integer of the text (0 when unreadable), limited
    // to 1 .. record count; nothing moves on an empty table.
    void GotoRecord(const std::string& recordNumber);
    void Append();
    void SetAutoEdit(bool on);
    // Saves a changed record: forced (omxSaveEdits) also after a failure and
    // with auto-edit off; otherwise the save-before step of an action that
    // goes on to walk, change or re-read the records, which must stop when
    // it answers false (the change was refused and reported, and stays).
    bool SaveEdits(bool force);
    void CancelEdits();
    // Cancels the pending record when its last post failed (see
    // CancelEdits); nothing otherwise.
    void DropFailedEdit();
    // Drops every change of the record (the grid's editor, the dataset's
    // edit, the record variables' changes) before the table closes without
    // saving: its table is gone.
    void DiscardEdits();
    // Before the owner frees the window: read-back, hide, empty the record
    // variables, delete blob files, end the links this table is master of.
    void PrepareClose();

    // ---- queries, sorting and searching ------------------------------------------
    void Sort(const std::string& sortText);
    void Find(const std::string& fields, const std::string& text, const FindOptions& options);
    void FindNext();

    // ---- data operations -----------------------------------------------------------
    void GetFieldNamesToVariable(
        const std::string& delimiter, const std::string& variable, bool withDefinitions);
    std::string GetFieldListText(bool withTypes, bool quoteEach, bool skipHidden, bool useTitles,
        bool skipNonData, const std::string& delimiter);
    std::string Aggregate(const std::string& field, AggregateKind kind);
    // Whether the field's column is what a Currency field is made as.
    bool madeAsCurrency(const db::Field& f) const;
    void ReplaceInField(
        const std::string& field, const std::string& find, const std::string& replacement);
    void ExportBlob(const std::string& field, const std::string& fileName);
    // Nothing when the values could not be listed (the error was reported).
    std::optional<std::string> FieldValuesText(
        const std::string& field, const std::string& options);
    // The fields a record text or an exported row holds, in the grid's
    // column order: the data fields (IsDataField) of the visible columns,
    // or of every column with `includeHidden`. Every writer of record
    // texts and rows and every reader that maps values by place takes this
    // list, so that a value read back lands in the field it was written from.
    std::vector<db::Field*> RecordTextFields(bool includeHidden) const;
    std::string RecordToText(const std::string& delimiter, bool includeHidden, bool forceQuotes);
    void TextToRecord(const std::string& text, const std::string& delimiter, bool includeHidden);
    void ExportCSV(const std::string& fileName, const std::string& options);
    void ImportCSV(const std::string& fileName, const std::string& options);

    // ---- called by the database object (TADOForm) ----------------------------
    // The window's keyset dataset, bound to the owner's connection.
    db::Dataset& dataset();
    // Makes the dataset read the table named `tableName` (the Table ID); with
    // `open` the dataset is opened (its events publish the record). Raises
    // the database's error when the table cannot be opened.
    void BindTable(const std::string& tableName, bool open);
    // A query-result window whose Table ID is no table of the database.
    bool notATable() const;
    void setNotATable(bool value);
    void SetupCellEditors();
    void ClearCellEditors();
    // Reopens the dataset on `sql` (";" appended when missing); a statement
    // that returns no rows runs and leaves the window's rows as they were.
    // Errors are reported, not raised.
    void OpenQuery(const std::string& sql);
    // Field variables emptied, then all records of the table again.
    void Requery();
    // The dataset takes over the rows a stored procedure returned.
    void AdoptResult(std::unique_ptr<db::Result> rows);
    // Ends, without a report, the master-detail link between this window
    // and `other` (either side), if there is one.
    void EndRelationshipWith(TADOTableForm& other);
    // The navigator's ten comma-separated button hints.
    void SetNavigatorHints(const std::string& commaText);
    const std::string& navigatorHints() const { return m_navigatorHints; }
    // The grid row of the current record counted with the title row (1 when
    // no grid is shown).
    int CurrentGridRow() const;
    // Scrolls a shown grid so that the current record is on grid row `row`.
    void ShowCurrentOnGridRow(int row);
    // Around a report run: save the position (with the flag), suspend
    // publishing and unbind grid and navigator; then bind again, return to
    // the saved position (with the flag), publish record and position,
    // refresh the details and resume.
    void DetachGrid(bool keepPosition);
    void ReattachGrid(bool returnToPosition);

    // ---- master-detail links (this table is the master) --------------------------
    // Adds the pair (master field, detail field) to the link with `detail`
    // (created when missing) and queries the detail at once. `fieldMask` is
    // the detail query's select list, empty for all fields.
    void DefineRelationship(TADOTableForm& detail, const std::string& masterField,
        const std::string& fieldMask, const std::string& detailField);
    // Removes the link to `detail`; with `report`, string 124 when there is none.
    // Answers whether there was one.
    bool EndRelationship(TADOTableForm& detail, bool report);
    void EndAllRelationships();
    void RefreshDetails();
    // The SQL template of the link to `detail` ("SELECT ... WHERE f=%0%");
    // empty when there is none. The detail query itself binds the values.
    std::string DetailTemplate(const TADOTableForm& detail) const;

    // ---- record deletion (serving TADOForm's delete actions) -----------------------
    void DeleteCurrentRecord();
    void DeleteAllRecords();

    // ---- record variables and the after-move work ------------------------------------
    // "<Database ID>.<Table ID>."
    std::string VariablePrefix() const;
    void PublishPosition();
    void PublishRecord();
    void PublishField(db::Field& field);
    void PublishAutoFields();
    void ClearFieldVariables();
    void ClearPublishedRecord();
    // Copies changed host variables into the record and posts it. False when
    // the post failed: the edit is then still pending and was reported.
    bool ReadBackRecord(bool republishBlobs);
    // The record variables whose text differs from the current record's
    // (field name, variable text), none while the table is empty.
    std::vector<std::pair<std::string, std::string>> ChangedVariables();
    void RunRecordChangeSub();
    // What follows every move: position, record-change subroutine (not while
    // the grid's scroll bar is dragged), detail refresh. Nothing while the
    // dataset's controls are disabled.
    void AfterScrollWork();
    // Runs AfterScrollWork when the current record is not the one it last
    // ran for: after a new record was dropped (a cancel, a delete, a save of
    // an untouched new record, the grid's Escape) or the records were read
    // again, moves the dataset makes without a scroll event or while its
    // controls are disabled. Nothing while they are disabled or the table
    // is closing. A new record that was saved stays the record followed.
    void FollowCurrentRecord();
    // Returns to the bookmark kept by SaveBookmark (or DetachGrid), with the
    // read-back before and the after-move work after; forgets it.
    void SaveBookmark();
    void GotoSavedBookmark();

    // ---- field properties (kept across re-queries) -------------------------------------
    // The record of `fieldName` (without case), created when `create`.
    controls::TFieldPropsRec* FieldProps(const std::string& fieldName, bool create);
    void ApplyFieldProperties();

    // ---- grid attachment ----------------------------------------------------------------
    // The view is not owned; detach (nullptr) before it is destroyed.
    void AttachView(controls::TableGridView* view);
    controls::TableGridView* view() const;
    // Attaches `view` and keeps it until the window is freed: the grid side
    // that the user-interface module makes on the first grid action
    // (plugin/ui/database/table_grid_window.h).
    void AdoptView(std::unique_ptr<controls::TableGridView> view);
    // The grid's columns, or one per dataset field when no grid is attached.
    std::vector<controls::TableColumn> Columns() const;
    // The table's current sort (field name, ascending), empty when unsorted.
    struct SortField {
        std::string name;
        bool ascending = true;
    };
    const std::vector<SortField>& SortList() const;

    // ---- reports --------------------------------------------------------------------------
    // The report data source over this window's dataset, kept with the
    // window once a report asked for it; null before. The user-interface
    // module, which holds the report engine, makes it (report_runner.h), so
    // it is freed through the deleter it was made with.
    report::TfrDBDataSet* reportDataSource() const;
    void setReportDataSource(std::shared_ptr<report::TfrDBDataSet> source);

    // ---- the window's closing and its click subroutines -------------------------------------
    // `onClose` runs once when the window is being closed, before it is
    // freed: whoever shows the table's data outside the window (a popup
    // list) lets go of it then. The token ends the watch (UnwatchClose);
    // a watch that ran has ended.
    int WatchClose(std::function<void()> onClose);
    void UnwatchClose(int token);

    // Runs `line` through the host; the library-wide record-change flag and
    // the per-table click flags use it.
    void RunDoubleClickSub();
    void RunRightClickSub();

    // The object's state, defined in ado_table_form_p.h for its own files.
    struct Private;

private:
    friend struct TableFormAccess;

    TADOForm& m_owner;
    db::DatabaseKind m_databaseKind;
    std::string m_tableId;
    std::string m_databaseId;
    std::string m_name;
    std::string m_subroutine;
    std::string m_doubleClickSub;
    std::string m_rightClickSub;
    std::string m_hostObject;
    std::string m_navigatorHints;
    std::unique_ptr<Private> d;
};

// A walk over all records: the dataset's controls are disabled, the
// current record remembered and the rows read before dropped, so that
// each record is read as the database holds it then; at the end the
// dataset returns to the record (GotoSavedBookmark) and the controls are
// enabled again. Meanwhile the record variables belong to the record the
// walk started from.
// With auto-edit off, the record variables the script changed and has not
// saved stay as the script left them when an action that walks or searches
// the records comes back to the same record (omxSaveEdits saves them then).
class KeptVariables
{
public:
    explicit KeptVariables(TADOTableForm& t);
    ~KeptVariables();
    KeptVariables(const KeptVariables&) = delete;
    KeptVariables& operator=(const KeptVariables&) = delete;

private:
    TADOTableForm& m_t;
    int m_recNo = 0;
    std::vector<std::pair<std::string, std::string>> m_changed;
};

class RecordWalk
{
public:
    explicit RecordWalk(TADOTableForm& t);
    ~RecordWalk();
    RecordWalk(const RecordWalk&) = delete;
    RecordWalk& operator=(const RecordWalk&) = delete;

private:
    KeptVariables m_kept; // restored after the return to the record
    TADOTableForm& m_t;
    db::Dataset& m_ds;
    bool m_walking;
};

// One entry of a field list with definitions (GetFieldListText with types):
// the name, in double quotes when it holds a blank, then the type word with
// its size and the options that `schema` (the table's columns) gives.
std::string FieldListEntry(const db::Field& field, const std::vector<db::ColumnInfo>& schema);

} // namespace omx::plugin
