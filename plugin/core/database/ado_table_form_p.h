#pragma once

// The table object's private state, shared by its role files:
// ado_table_form.cpp (life cycle, dataset events, navigation, editing,
// subroutines, new-record defaults), table_record_vars.cpp (record
// variables, read-back, blob files), table_query.cpp (queries, sorting,
// searching, master-detail links, bookmarks), table_data.cpp (field lists,
// record texts, aggregates) and table_csv_transfer.cpp (CSV files).

#include "controls/table_field_props.h"
#include "controls/table_grid_view.h"
#include "plugin/core/database/ado_table_form.h"

#include "base/temp_files.h"
#include "db/dataset.h"
#include "db/schema.h"

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace omx::report
{
class TfrDBDataSet;
} // namespace omx::report

namespace omx::plugin
{

// One blob column of the table: the temporary file its current picture was
// written to ("" when none) and the record that file belongs to.
struct TBlobRec {
    std::string fieldName;
    std::string fileName;
    int recNo = -1;
};

// One link in which this table is the master.
struct TMasterDetailRec {
    TADOTableForm* detail = nullptr; // not owned
    std::vector<std::string> fieldPairs; // "<master field>=<detail field>"
    std::string fieldMask;
    std::string sqlTemplate;
};

struct TADOTableForm::Private {
    std::unique_ptr<db::Dataset> dataset;

    bool autoEdit = true;
    bool getDefaultValues = true;
    bool notATable = false;
    bool suspended = false;
    // The table's name as the database stores it, once looked up.
    std::optional<std::string> storedName;

    // Blob columns and the private folder of their picture files.
    std::vector<TBlobRec> blobs;
    bool blobListBuilt = false;
    std::optional<TempDir> blobDir;
    unsigned blobCounter = 0;

    std::vector<TMasterDetailRec> links;
    bool refreshingDetails = false;

    std::vector<controls::TFieldPropsRec> fieldProps;
    std::vector<SortField> sortList;

    // Search state of omxFind / omxFindNext.
    std::uint8_t searchFlags = 0; // bit 0 ignore case, bit 1 partial match
    std::vector<std::string> searchFields;
    std::string searchValue;
    std::string foundField;
    int foundColumn = -1;

    db::Bookmark savedBookmark;
    // Made on a report's first request, by the user-interface module (which
    // holds the report engine); freed through the deleter it was made with.
    std::shared_ptr<report::TfrDBDataSet> reportDataSource;

    // Re-entry guards of the click subroutines.
    bool inDoubleClick = false;
    bool inRightClick = false;

    controls::TableGridView* view = nullptr;
    // The grid side made by the grid actions (attached as `view`).
    std::unique_ptr<controls::TableGridView> ownedView;

    // The read-back already ran for the move in progress.
    bool readBackDone = false;
    // The data-change handler ignores notifications (read-back step 5).
    bool dataChangeDetached = false;
    // Scroll events of a bookmark return are handled by the caller.
    bool scrollEventsHandled = false;
    // The post-error handler already asked for one retry of this post.
    bool postRetried = false;
    // The pending record's last post failed and was reported (by the action
    // that saved it, or by the grid that posted it), and the record has not
    // changed since: closing the table, which posts it once more, does not
    // report that failure again. Cleared when the record is
    // changed in the grid or stops being edited.
    bool postFailureReported = false;
    // The pending record's last post failed (refused because its row
    // changed or went since it was read, or failed otherwise): the error.
    // Until the script posts the record on purpose (omxSaveEdits) or
    // changes it again (a record variable read back into it), or the
    // person changes it again in the grid, every other post of it (an
    // action's save, a move, a walk, a close) fails with this error and
    // writes nothing, so that no later action writes a change the script
    // was told did not go in. Forgotten when a post succeeds, the record is
    // cancelled or another edit begins.
    std::exception_ptr refusal;
    // The record variable whose text the field could not take (field name,
    // text), reported when met: until the variable changes or the record
    // is shown again, closing the table does not report it again and
    // omxRefresh drops it without a report, as a refused row.
    std::optional<std::pair<std::string, std::string>> refusedText;
    // omxSaveEdits is posting the record: a refusal does not stop it.
    bool postOnPurpose = false;
    // The table is closing (PrepareClose has made its own save).
    bool closing = false;
    // The new record got a value from its defaults.
    bool newRecordHasValues = false;
    // A walk over the records is under way: the record variables belong to
    // the record it started from, not to the ones it visits.
    bool walking = false;

    // The record the after-move work last ran for: every change of the
    // current record runs that work once (FollowCurrentRecord), also one
    // the dataset makes without a scroll event (a new record dropped) or
    // while its controls are disabled. At first no record: a table opened
    // empty has none to follow.
    struct FollowedRecord {
        db::Bookmark record; // unset: no record
        bool inserting = false;
        friend bool operator==(const FollowedRecord&, const FollowedRecord&) = default;
    };
    FollowedRecord followed;
    FollowedRecord currentRecord() const
    {
        if (!dataset || !dataset->active())
            return {};
        return { dataset->bookmark(), dataset->state() == db::DatasetState::Insert };
    }

    // The text each field variable was last given (by PublishField, or by a
    // read-back that wrote it into its field), by field name. A variable that
    // still holds it was not changed by the script: its text may be shorter
    // than the value (12.78 for 12.780000000000001) and is never written back.
    std::unordered_map<std::string, std::string> published;
    bool unchangedVariable(const std::string& field, const std::string& var) const
    {
        const auto it = published.find(field);
        return it != published.end() && it->second == var;
    }

    // The columns schema of the Table ID, read once per open.
    std::optional<std::vector<db::ColumnInfo>> columnsSchema;

    // Told once when the window closes (WatchClose).
    std::vector<std::pair<int, std::function<void()>>> closeWatchers;
    int closeWatchCounter = 0;
};

// Access to the state for the table object's own files.
struct TableFormAccess {
    static TADOTableForm::Private& d(TADOTableForm& t) { return *t.d; }
    static const TADOTableForm::Private& d(const TADOTableForm& t) { return *t.d; }
};

// Reads a host variable; false when the host has no such variable (or no
// get-variable callback was handed over).
bool TryGetHostVariable(const std::string& name, std::string& value);

// Disables the dataset's controls for its lifetime.
class ControlsDisabled
{
public:
    explicit ControlsDisabled(db::Dataset& ds)
        : m_ds(ds)
    {
        m_ds.disableControls();
    }
    ~ControlsDisabled() { m_ds.enableControls(); }
    ControlsDisabled(const ControlsDisabled&) = delete;
    ControlsDisabled& operator=(const ControlsDisabled&) = delete;

private:
    db::Dataset& m_ds;
};

// Sets a flag for its lifetime.
class FlagGuard
{
public:
    explicit FlagGuard(bool& flag)
        : m_flag(flag)
        , m_old(flag)
    {
        m_flag = true;
    }
    ~FlagGuard() { m_flag = m_old; }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

private:
    bool& m_flag;
    bool m_old;
};

// Opens the table object on the rows of `sql` with `params` bound, as
// TADOTableForm::OpenQuery does with its text.
void OpenQueryWithParams(
    TADOTableForm& t, const std::string& sql, const std::vector<db::Value>& params);

// A default expression as a new record takes it: trimmed, "%DATE%" and
// "%TIME%" replaced by the current short date and long time texts.
std::string ExpandDefaultExpression(const std::string& expression);

// Posts when the record was modified, else cancels (the dataset's browse mode).
void CheckBrowseMode(db::Dataset& ds);
// Reports the failure of a post of the pending record once: every path
// that posts it (an action's save, the read-back of the record variables,
// the table's close and the saves that hiding its grid makes) reports
// through it. While the table closes, a failure reported already for the
// same record (`reportedBefore`: postFailureReported, read before the post,
// and the record not changed since) is not reported again.
void ReportPostFailure(TADOTableForm::Private& d, const std::exception& e, bool reportedBefore);

// Edit or Insert.
bool IsEditing(const db::Dataset& ds);

// PostgreSQL or MariaDB (MySQL) behind an ODBC connection: a server that
// can be given a search or an aggregate to run over its rows.
bool OnDatabaseServer(const db::Connection& connection);

// Runs `scanRow` over every record from `startRecNo` on, without moving
// and without events; `scanRow` answers true to stop and must not keep the
// view past its call. Answers the record number it stopped at, or 0.
int ScanRecords(const db::Dataset& ds, int startRecNo,
    const std::function<bool(int recNo, const db::RecordView&)>& scanRow);

// Writes a blob's picture (or file) to a new file in `folder`, named
// "blob<n>" with the extension its trailer or content gives ("$$$" when
// unknown); answers the file's path.
std::string WriteBlobTempFile(
    const std::filesystem::path& folder, unsigned& counter, const db::Blob& data);
// The file's contents followed by its extension text and trailer.
// Whether a blob field's variable names a file to load: any text but an
// empty one (which clears the field); a missing file, or a path that names
// no regular file, is refused by BlobFromFile and the field kept.
bool BlobVariableNamesFile(const std::string& var);
// The file a blob variable names (a name without a folder is in [PubDir]).
db::Blob BlobFromFile(const std::string& name);

} // namespace omx::plugin
