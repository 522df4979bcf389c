// The table object: life cycle, dataset events, navigation, editing,
// subroutine calls, defaults of new records and the retry of failed posts.
#include "plugin/core/database/ado_table_form.h"

#include "controls/table_grid_view.h"
#include "plugin/core/database/ado_form.h"
#include "plugin/core/database/ado_table_form_p.h"
#include "plugin/core/database/table_field_text.h"
#include "plugin/core/host_helpers.h"
#include "plugin/core/process_state.h"
#include "plugin/core/prop_utils.h"
#include "plugin/core/ui.h"
#include "plugin/core/ui_module.h"

#include "base/date_format.h"
#include "base/date_time.h"
#include "base/number_format.h"
#include "base/text.h"
#include "db/connection.h"
#include "db/database_error.h"
#include "db/result.h"
#include "db/sql_scan.h"
#include "gui/guard.h"

#include <array>
#include <cstdlib>
#include <optional>
#include <stdexcept>

using namespace omx::controls;
using namespace omx::gui;
using namespace omx::report;

namespace omx::plugin
{

namespace
{

constexpr std::array<const char*, 13> kStateWords = {
    "Inactive",
    "Browse",
    "Edit",
    "Insert",
    "SetKey",
    "CalcFields",
    "Filter",
    "NewValue",
    "OldValue",
    "CurValue",
    "BlockRead",
    "InternalCalc",
    "Opening",
};

void runSubroutine(const std::string& name)
{
    RunHostScript("GoSub \"" + name + "\"");
}

void checkSubroutineName(const std::string& name)
{
    if (!TADOTableForm::IsValidSubroutineName(name))
        throw std::invalid_argument(TADOTableForm::SubroutineNameError(name));
}

// The flag of a click subroutine: run it unless it runs already or the
// dataset's controls are disabled.
void runClickSubroutine(const std::string& name, bool& guard, const db::Dataset* ds)
{
    if (name.empty() || guard || (ds && ds->controlsDisabled()))
        return;
    if (!TADOTableForm::IsValidSubroutineName(name)) {
        ReportError(TADOTableForm::SubroutineNameError(name));
        return;
    }
    FlagGuard inside(guard);
    runSubroutine(name);
}

// A ";" outside quotes and comments: the text would hold more than one
// statement.
bool holdsStatementSeparator(std::string_view sql)
{
    db::SqlLexer lexer(sql);
    for (db::SqlToken t = lexer.next(); t.kind != db::SqlTokenKind::End; t = lexer.next())
        if (t.isSymbol(';'))
            return true;
    return false;
}

} // namespace

const std::string& DatasetStateWord(int state)
{
    static const auto words = [] {
        std::array<std::string, kStateWords.size()> w;
        for (std::size_t i = 0; i < w.size(); ++i)
            w[i] = kStateWords[i];
        return w;
    }();
    static const std::string empty;
    return state >= 0 && static_cast<std::size_t>(state) < words.size()
        ? words[static_cast<std::size_t>(state)]
        : empty;
}

bool TryGetHostVariable(const std::string& name, std::string& value)
{
    auto get = hostCallbacks().HostGetVariable;
    if (!get)
        return false;
    char* slot = nullptr;
    get(name.c_str(), &slot);
    if (!slot)
        return false;
    value.assign(slot);
    FreeHostString(&slot);
    return true;
}

std::string ExpandDefaultExpression(const std::string& expression)
{
    const auto& fs = DefaultFormatSettings();
    const DateTime now = Now();
    std::string text = trim(expression);
    text = replaceAll(text, "%DATE%", FormatDateTime(fs.ShortDateFormat, now, fs));
    return replaceAll(text, "%TIME%", FormatDateTime(fs.LongTimeFormat, now, fs));
}

bool IsEditing(const db::Dataset& ds)
{
    return ds.state() == db::DatasetState::Edit || ds.state() == db::DatasetState::Insert;
}

void ReportPostFailure(TADOTableForm::Private& d, const std::exception& e, bool reportedBefore)
{
    if (!(d.closing && reportedBefore))
        ReportException(e);
    d.postFailureReported = true;
}

void CheckBrowseMode(db::Dataset& ds)
{
    if (!IsEditing(ds))
        return;
    if (ds.modified())
        ds.post();
    else
        ds.cancel();
}

// ---- the dataset's event handlers ----------------------------------------------

struct TableEvents {
    static void onStateChange(TADOTableForm& t)
    {
        auto& d = TableFormAccess::d(t);
        if (!IsEditing(*d.dataset))
            d.postFailureReported = false;
        if (!d.suspended)
            SetHostVariable(t.VariablePrefix() + "$State",
                DatasetStateWord(static_cast<int>(d.dataset->state())));
        if (d.view)
            d.view->datasetStateChanged();
    }

    static void onDataChange(TADOTableForm& t, db::Field* field)
    {
        auto& d = TableFormAccess::d(t);
        if (d.dataChangeDetached || d.dataset->controlsDisabled() || d.suspended)
            return;
        d.postFailureReported = false;
        // The person changes the record again: leaving it saves it on purpose.
        if (field && d.view && d.view->hasFocusInside())
            d.refusal = nullptr;
        if (!d.blobListBuilt)
            buildBlobList(t);
        if (field)
            t.PublishField(*field);
        else
            t.PublishRecord();
        if (d.view)
            d.view->datasetDataChanged(field);
    }

    static void beforeScroll(TADOTableForm& t)
    {
        auto& d = TableFormAccess::d(t);
        if (d.scrollEventsHandled || d.readBackDone)
            return;
        if (d.autoEdit && !d.dataset->controlsDisabled() && !d.suspended && d.dataset->active())
            t.ReadBackRecord(false);
    }

    static void afterScroll(TADOTableForm& t)
    {
        if (!TableFormAccess::d(t).scrollEventsHandled)
            t.AfterScrollWork();
    }

    static void afterOpen(TADOTableForm& t)
    {
        auto& d = TableFormAccess::d(t);
        d.columnsSchema.reset();
        if (!d.suspended) {
            t.ApplyFieldProperties();
            t.PublishPosition();
        }
        if (d.view)
            d.view->datasetReopened();
    }

    static void onNewRecord(TADOTableForm& t) { newRecordDefaults(t); }

    static db::PostErrorAction onPostError(TADOTableForm& t);

    static void buildBlobList(TADOTableForm& t);
    static void newRecordDefaults(TADOTableForm& t);
    static void applySchemaDefault(
        TADOTableForm& t, db::Field& field, const db::ColumnInfo& column);
    static void applyDefaultExpression(db::Field& field, const std::string& expression);
};

void TableEvents::buildBlobList(TADOTableForm& t)
{
    auto& d = TableFormAccess::d(t);
    try {
        std::vector<TBlobRec> list = std::move(d.blobs);
        for (const auto& col : t.Columns())
            if (col.field && IsBlobColumn(col.field->type())) {
                const bool known = std::any_of(list.begin(), list.end(),
                    [&](const TBlobRec& r) { return sameText(r.fieldName, col.field->name()); });
                if (!known)
                    list.push_back(TBlobRec { col.field->name(), {}, -1 });
            }
        d.blobs = std::move(list);
        d.blobListBuilt = true;
    } catch (...) {
        // The list stays unbuilt and is tried again at the next change.
    }
}

void TableEvents::applyDefaultExpression(db::Field& field, const std::string& expression)
{
    if (expression == "\"\"")
        return;
    try {
        SetFieldText(field, ExpandDefaultExpression(expression));
    } catch (const std::exception& e) {
        ReportException(e);
    }
}

// The schema's default: a yes or no word for a Boolean field, otherwise the
// value of a one-statement query "SELECT <default> AS answer".
void TableEvents::applySchemaDefault(
    TADOTableForm& t, db::Field& field, const db::ColumnInfo& column)
{
    auto& d = TableFormAccess::d(t);
    try {
        const std::string& text = column.defaultValue;
        if (field.type() == db::FieldType::Boolean) {
            // A yes or no word is the value; any other text an expression.
            std::optional<db::Value> word;
            try {
                word = FieldValueFromText(field, text);
            } catch (const db::DatabaseError&) {
            }
            if (word && !word->isNull()) {
                field.setValue(*word);
                d.newRecordHasValues = true;
                return;
            }
        }
        if (trim(text).empty() || holdsStatementSeparator(text))
            return;
        auto result = d.dataset->connection().execute("SELECT " + text + " AS answer");
        if (!result->hasRows() || !result->next())
            return;
        const auto& cols = result->columns();
        for (std::size_t i = 0; i < cols.size(); ++i)
            if (sameText(cols[i].name, "answer")) {
                const db::Value v = result->value(static_cast<int>(i));
                if (!v.asText().empty()) {
                    field.setValue(v);
                    d.newRecordHasValues = true;
                }
                break;
            }
    } catch (...) {
        // A default the database cannot evaluate leaves the field empty.
    }
}

void TableEvents::newRecordDefaults(TADOTableForm& t)
{
    auto& d = TableFormAccess::d(t);
    d.newRecordHasValues = false;
    try {
        const bool anyExpression = std::any_of(d.fieldProps.begin(), d.fieldProps.end(),
            [](const TFieldPropsRec& p) { return !p.defaultExpression.empty(); });
        if (!anyExpression && !d.getDefaultValues)
            return;
        if (!d.columnsSchema)
            d.columnsSchema = d.dataset->connection().columns(t.tableId());
        for (const auto& column : *d.columnsSchema) {
            db::Field* field = d.dataset->findField(column.name);
            if (!field || !IsDataField(field->type()) || field->isAutoIncrement())
                continue;
            const TFieldPropsRec* props = t.FieldProps(field->name(), false);
            if (props && !props->defaultExpression.empty()) {
                applyDefaultExpression(*field, props->defaultExpression);
                d.newRecordHasValues = true;
            } else if (d.getDefaultValues && column.hasDefault) {
                applySchemaDefault(t, *field, column);
            }
        }
    } catch (...) {
        // Defaults are a convenience: a failing schema query gives none.
    }
}

// After a failed post made outside the grid: write the host variables that
// differ from the fields and ask for one retry. A post that fails again is
// not retried.
db::PostErrorAction TableEvents::onPostError(TADOTableForm& t)
{
    auto& d = TableFormAccess::d(t);
    // The variables hold the record the walk started from: copying them into
    // a walked record would overwrite it.
    if (d.walking)
        return db::PostErrorAction::Fail;
    // An edit made in the grid fails as it is: the variables hold what was
    // there before it. The grid reports the failure where its post was made.
    if (d.view && d.view->hasFocusInside()) {
        d.postFailureReported = true;
        return db::PostErrorAction::Fail;
    }
    if (d.postRetried) {
        d.postRetried = false;
        return db::PostErrorAction::Fail;
    }
    bool written = false;
    const auto& fs = DefaultFormatSettings();
    const std::string prefix = t.VariablePrefix();
    for (const auto& col : t.Columns()) {
        db::Field* f = col.field;
        std::string var;
        if (!f || !TryGetHostVariable(prefix + f->name(), var))
            continue;
        try {
            const auto type = f->type();
            const TFieldPropsRec* props = t.FieldProps(f->name(), false);
            if (f->isAutoIncrement() || d.unchangedVariable(f->name(), var))
                continue;
            if (IsNumberVariableField(type) || db::isDateTimeType(type)) {
                if (var != FieldText(*f, FieldTextKind::Display, props, fs)) {
                    f->setValue(VariableValue(*f, var, props, fs));
                    written = true;
                }
            } else if (type == db::FieldType::Boolean) {
                const db::Value v = VariableValue(*f, var, props, fs);
                if (v.isNull() != f->isNull()
                    || (!v.isNull() && (v.asInteger() != 0) != f->asBoolean())) {
                    f->setValue(v);
                    written = true;
                }
            } else if (IsBlobColumn(type)) {
                auto it = std::find_if(d.blobs.begin(), d.blobs.end(),
                    [&](const TBlobRec& r) { return sameText(r.fieldName, f->name()); });
                if (it == d.blobs.end() || sameText(var, it->fileName))
                    continue;
                if (BlobVariableNamesFile(var))
                    f->setValue(db::Value::blob(BlobFromFile(var)));
                else
                    f->clear();
                written = true;
            } else {
                // A variable holds a text up to its first NUL byte.
                const std::string text = FieldAsString(*f, fs);
                if (var != text.substr(0, text.find('\0'))) {
                    f->setValue(VariableValue(*f, var, props, fs));
                    written = true;
                }
            }
        } catch (...) {
            // A field that cannot take its variable keeps its value.
        }
    }
    d.postRetried = written;
    return written ? db::PostErrorAction::Retry : db::PostErrorAction::Fail;
}

// ---- life cycle --------------------------------------------------------------------

TADOTableForm::TADOTableForm(TADOForm& owner, db::DatabaseKind databaseKind)
    : m_owner(owner)
    , m_databaseKind(databaseKind)
    , d(std::make_unique<Private>())
{
}

namespace
{

// Runs every close watch once; a watch may end others meanwhile.
void notifyClosing(TADOTableForm::Private& p) noexcept
{
    while (!p.closeWatchers.empty()) {
        const auto watch = std::move(p.closeWatchers.front());
        p.closeWatchers.erase(p.closeWatchers.begin());
        guarded(watch.second);
    }
}

} // namespace

int TADOTableForm::WatchClose(std::function<void()> onClose)
{
    const int token = ++d->closeWatchCounter;
    d->closeWatchers.emplace_back(token, std::move(onClose));
    return token;
}

void TADOTableForm::UnwatchClose(int token)
{
    std::erase_if(d->closeWatchers, [token](const auto& w) { return w.first == token; });
}

TADOTableForm::~TADOTableForm()
{
    notifyClosing(*d);
    if (d->dataset) {
        d->dataset->events() = db::DatasetEvents();
        d->dataset.reset();
    }
}

db::Dataset& TADOTableForm::dataset()
{
    if (!d->dataset) {
        d->dataset = std::make_unique<db::Dataset>(m_owner.connection());
        auto& ev = d->dataset->events();
        ev.onStateChange = [this](db::Dataset&) { TableEvents::onStateChange(*this); };
        ev.onDataChange
            = [this](db::Dataset&, db::Field* f) { TableEvents::onDataChange(*this, f); };
        ev.beforeScroll = [this](db::Dataset&) { TableEvents::beforeScroll(*this); };
        ev.afterScroll = [this](db::Dataset&) { TableEvents::afterScroll(*this); };
        ev.afterOpen = [this](db::Dataset&) { TableEvents::afterOpen(*this); };
        ev.onNewRecord = [this](db::Dataset&) { TableEvents::onNewRecord(*this); };
        // One rule for every path that posts the pending record: a record
        // whose post failed is posted again only on purpose.
        ev.beforePost = [this](db::Dataset&) {
            if (d->refusal && !d->postOnPurpose)
                std::rethrow_exception(d->refusal);
        };
        ev.beforeEdit = [this](db::Dataset&) { d->refusal = nullptr; };
        ev.beforeInsert = [this](db::Dataset&) { d->refusal = nullptr; };
        ev.beforeCancel = [this](db::Dataset&) { d->refusal = nullptr; };
        // Whoever saves or leaves the record (a script action, the
        // navigator, a subroutine run from a grid event, the grid itself),
        // the grid's editor first writes what it holds into it.
        ev.onUpdateRecord = [this](db::Dataset&) {
            if (d->view && d->view->editorActive())
                d->view->leaveEditorMode();
        };
        ev.afterPost = [this](db::Dataset&) {
            d->refusal = nullptr;
            d->postRetried = false;
            // A new record that was saved is the record it was: its details
            // and subroutine ran when it was added.
            if (d->followed.inserting)
                d->followed = d->currentRecord();
        };
        // A dropped new record leaves the dataset on the record the insert
        // began on, without a scroll event.
        ev.afterCancel = [this](db::Dataset&) { FollowCurrentRecord(); };
        ev.onPostError = [this](db::Dataset&, const db::DatabaseError& e) {
            const db::PostErrorAction action = TableEvents::onPostError(*this);
            if (action == db::PostErrorAction::Fail)
                d->refusal = std::make_exception_ptr(e);
            return action;
        };
    }
    return *d->dataset;
}

void TADOTableForm::BindTable(const std::string& tableName, bool open)
{
    auto& ds = dataset();
    if (open)
        ds.openTable(tableName);
}

std::string TADOTableForm::QuotedTableName() const
{
    if (!d->storedName)
        d->storedName = m_owner.StoredTableName(m_tableId);
    return m_owner.QuoteName(*d->storedName);
}

bool TADOTableForm::notATable() const
{
    return d->notATable;
}
void TADOTableForm::setNotATable(bool value)
{
    d->notATable = value;
}

bool TADOTableForm::IsValidSubroutineName(const std::string& name)
{
    return name.find_first_of("\"\r\n") == std::string::npos;
}

std::string TADOTableForm::SubroutineNameError(const std::string& name)
{
    return "Invalid subroutine name: " + name
        + " (a subroutine name cannot hold a double quote or a line break).";
}

void TADOTableForm::setRecordChangeSubroutine(const std::string& s)
{
    checkSubroutineName(s);
    m_subroutine = s;
}

void TADOTableForm::setDoubleClickSubroutine(const std::string& s)
{
    checkSubroutineName(s);
    m_doubleClickSub = s;
}

void TADOTableForm::setRightClickSubroutine(const std::string& s)
{
    checkSubroutineName(s);
    m_rightClickSub = s;
}

void TADOTableForm::setGetDefaultValues(bool on)
{
    d->getDefaultValues = on;
}
bool TADOTableForm::suspended() const
{
    return d->suspended;
}

void TADOTableForm::SetNavigatorHints(const std::string& commaText)
{
    m_navigatorHints = commaText;
    if (d->view)
        d->view->navigatorHintsChanged();
}

int TADOTableForm::CurrentGridRow() const
{
    const int row = d->view ? d->view->currentRow() : 0;
    return row > 0 ? row : 1;
}

void TADOTableForm::ShowCurrentOnGridRow(int row)
{
    if (d->view)
        d->view->showCurrentOnRow(row);
}

void TADOTableForm::PrepareClose()
{
    notifyClosing(*d);
    // A record whose post failed before was reported by whoever met the
    // failure: the posts the close makes drop it without a second report.
    if (d->refusal)
        d->postFailureReported = true;
    // What was typed in the grid is saved with the table: the editor's text
    // goes into the record and a changed record is posted.
    if (d->dataset && d->dataset->active() && !d->suspended) {
        // A failure reported when the record was saved is not reported again
        // for the same record (one report per failure): whether it was is
        // read before this post, which may mark its own failure.
        bool reportedBefore = false;
        d->closing = true;
        try {
            if (d->view && d->view->editorActive())
                d->view->leaveEditorMode();
            reportedBefore = d->postFailureReported;
            if (IsEditing(*d->dataset) && d->dataset->modified())
                d->dataset->post();
        } catch (const std::exception& e) {
            ReportPostFailure(*d, e, reportedBefore);
        }
    }
    // The read-back below and the saves that hiding the grid makes while the
    // table closes post the same record again: a failure reported for it is
    // not reported again.
    d->closing = true;
    if (d->autoEdit && d->dataset) {
        try {
            ReadBackRecord(false);
        } catch (const std::exception& e) {
            ReportException(e);
        }
    }
    // A grid on screen was made by the user-interface module.
    if (d->view && d->view->shown())
        RequireUiModule().hideGrid(*this);
    if (d->dataset)
        ClearPublishedRecord();
    for (const auto& rec : d->blobs)
        if (!rec.fileName.empty()) {
            std::error_code ec;
            std::filesystem::remove(rec.fileName, ec);
        }
    d->blobs.clear();
    d->blobListBuilt = false;
    d->blobDir.reset();
    EndAllRelationships();
    d->fieldProps.clear();
}

// ---- navigation and editing ----------------------------------------------------------

namespace
{

// A move made by a script action: the edits in the host variables are read
// back before the dataset leaves the record (also a record being inserted,
// which the dataset itself would otherwise drop), then the dataset moves.
template <class Move> void scriptMove(TADOTableForm& t, TADOTableForm::Private& d, Move move)
{
    auto& ds = t.dataset();
    if (d.autoEdit && !ds.controlsDisabled() && !d.suspended && ds.active()
        && !t.ReadBackRecord(false))
        return;
    FlagGuard done(d.readBackDone);
    move(ds);
}

} // namespace

void TADOTableForm::Next()
{
    scriptMove(*this, *d, [](db::Dataset& ds) { ds.next(); });
}

void TADOTableForm::Prior()
{
    scriptMove(*this, *d, [](db::Dataset& ds) { ds.prior(); });
}

void TADOTableForm::First()
{
    scriptMove(*this, *d, [](db::Dataset& ds) { ds.first(); });
}

void TADOTableForm::Last()
{
    scriptMove(*this, *d, [](db::Dataset& ds) { ds.last(); });
}

void TADOTableForm::GotoRecord(const std::string& recordNumber)
{
    int n = 0;
    if (!TryStrToInt(recordNumber, n))
        n = 0;
    auto& ds = dataset();
    const int count = ds.recordCount();
    if (ds.isEmpty() || count <= 0)
        return;
    n = std::clamp(n, 1, count);
    scriptMove(*this, *d, [n](db::Dataset& s) { s.setRecNo(n); });
}

void TADOTableForm::Append()
{
    scriptMove(*this, *d, [](db::Dataset& ds) { ds.append(); });
}

void TADOTableForm::SetAutoEdit(bool on)
{
    d->autoEdit = on;
}

bool TADOTableForm::SaveEdits(bool force)
{
    if (!d->dataset || !d->dataset->active() || d->suspended)
        return true;
    auto& ds = *d->dataset;
    // With auto-edit off the record variables are not read back; a change
    // made in the record itself (omxVarToRecord, the grid) is saved as any
    // move of the records would save it, never dropped without a word.
    if (!force && !d->autoEdit && !(IsEditing(ds) && ds.modified()))
        return true;
    // Forced, the record is posted on purpose, also after a failure.
    FlagGuard onPurpose(d->postOnPurpose);
    d->postOnPurpose = force;
    const bool editorActive = d->view && d->view->editorActive();
    bool saved = true;
    if (IsEditing(ds) && (ds.modified() || editorActive)) {
        bool reportedBefore = false;
        try {
            if (editorActive)
                d->view->leaveEditorMode();
            reportedBefore = d->postFailureReported;
            ds.post();
        } catch (const std::exception& e) {
            // As the grid's own post would, the record stays in Edit state.
            ReportPostFailure(*d, e, reportedBefore);
            saved = false;
        }
    } else {
        saved = ReadBackRecord(force);
    }
    if (force) {
        AfterScrollWork();
    } else {
        PublishPosition();
        // The read-back drops a new record that got no value.
        FollowCurrentRecord();
    }
    PublishAutoFields();
    return saved;
}

void TADOTableForm::CancelEdits()
{
    if (!d->dataset || !d->dataset->active())
        return;
    // What the grid's editor holds is dropped with the record's changes,
    // never written first.
    if (d->view)
        d->view->cancelEditorMode();
    // A record whose save failed (its row changed or went meanwhile) shows,
    // once cancelled, what the database holds now: a change made on it
    // again is checked against that.
    const bool failed = d->refusal != nullptr;
    {
        ControlsDisabled off(*d->dataset);
        d->dataset->cancel();
        if (failed)
            d->dataset->rereadRecords();
    }
    // A cancelled insert goes back to the record it began on.
    PublishRecord();
    PublishPosition();
    FollowCurrentRecord();
}

void TADOTableForm::DiscardEdits()
{
    if (d->view)
        d->view->cancelEditorMode();
    d->autoEdit = false;
    if (d->dataset && d->dataset->active() && IsEditing(*d->dataset)) {
        ControlsDisabled off(*d->dataset);
        d->dataset->cancel();
    }
}

void TADOTableForm::DropFailedEdit()
{
    if (d->refusal && d->dataset && IsEditing(*d->dataset))
        CancelEdits();
    else if (d->refusedText && d->dataset && d->dataset->active())
        PublishRecord(); // the variables show the record again
}

// ---- subroutines --------------------------------------------------------------------------

void TADOTableForm::RunRecordChangeSub()
{
    if (m_subroutine.empty() || processState().inRecordChange)
        return;
    if (d->dataset && d->dataset->controlsDisabled())
        return;
    if (!IsValidSubroutineName(m_subroutine)) {
        ReportError(SubroutineNameError(m_subroutine));
        return;
    }
    FlagGuard inside(processState().inRecordChange);
    runSubroutine(m_subroutine);
}

void TADOTableForm::RunDoubleClickSub()
{
    runClickSubroutine(m_doubleClickSub, d->inDoubleClick, d->dataset.get());
}

void TADOTableForm::RunRightClickSub()
{
    runClickSubroutine(m_rightClickSub, d->inRightClick, d->dataset.get());
}

void TADOTableForm::AfterScrollWork()
{
    if (!d->dataset || d->dataset->controlsDisabled())
        return;
    d->followed = d->currentRecord();
    if (!d->suspended) {
        PublishPosition();
        if (!d->view || !d->view->scrolling())
            RunRecordChangeSub();
    }
    RefreshDetails();
}

void TADOTableForm::FollowCurrentRecord()
{
    if (!d->dataset || d->dataset->controlsDisabled() || d->closing)
        return;
    if (d->currentRecord() != d->followed)
        AfterScrollWork();
}

// ---- report runs ----------------------------------------------------------------------------

void TADOTableForm::DetachGrid(bool keepPosition)
{
    if (keepPosition && d->dataset && d->dataset->active())
        d->savedBookmark = d->dataset->bookmark();
    d->suspended = true;
    if (d->view)
        d->view->setBound(false);
}

void TADOTableForm::ReattachGrid(bool returnToPosition)
{
    if (!d->dataset) {
        d->suspended = false;
        return;
    }
    auto& ds = *d->dataset;
    ds.disableControls();
    struct Resume {
        TADOTableForm::Private& d;
        ~Resume()
        {
            d.suspended = false;
            d.dataset->enableControls();
        }
    } resume { *d };
    if (d->view)
        d->view->setBound(true);
    if (returnToPosition)
        GotoSavedBookmark();
    d->savedBookmark = {};
    PublishRecord();
    PublishPosition();
    RefreshDetails();
    // The records a report walked were no moves of the table's own: the
    // record it is back on is the one followed.
    d->followed = d->currentRecord();
}

// ---- grid attachment ----------------------------------------------------------------------

void TADOTableForm::AttachView(TableGridView* view)
{
    d->view = view;
}

TableGridView* TADOTableForm::view() const
{
    return d->view;
}

void TADOTableForm::AdoptView(std::unique_ptr<TableGridView> view)
{
    d->view = view.get();
    d->ownedView = std::move(view);
}

report::TfrDBDataSet* TADOTableForm::reportDataSource() const
{
    return d->reportDataSource.get();
}

void TADOTableForm::setReportDataSource(std::shared_ptr<report::TfrDBDataSet> source)
{
    d->reportDataSource = std::move(source);
}

std::vector<TableColumn> TADOTableForm::Columns() const
{
    if (d->view)
        return d->view->columns();
    std::vector<TableColumn> cols;
    if (!d->dataset)
        return cols;
    const int n = d->dataset->fieldCount();
    cols.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        db::Field& f = d->dataset->field(i);
        cols.push_back(TableColumn { &f, f.name(), f.visible() });
    }
    return cols;
}

const std::vector<TADOTableForm::SortField>& TADOTableForm::SortList() const
{
    return d->sortList;
}

void TADOTableForm::SetupCellEditors()
{
    if (d->view)
        d->view->setupCellEditors();
}

void TADOTableForm::ClearCellEditors()
{
    if (d->view)
        d->view->clearCellEditors();
}

// ---- field properties ----------------------------------------------------------------------

TFieldPropsRec* TADOTableForm::FieldProps(const std::string& fieldName, bool create)
{
    for (auto& p : d->fieldProps)
        if (sameText(p.fieldName, fieldName))
            return &p;
    if (!create)
        return nullptr;
    d->fieldProps.push_back(TFieldPropsRec {});
    d->fieldProps.back().fieldName = fieldName;
    return &d->fieldProps.back();
}

void TADOTableForm::ApplyFieldProperties()
{
    if (!d->dataset)
        return;
    for (const auto& p : d->fieldProps)
        if (db::Field* f = d->dataset->findField(p.fieldName)) {
            f->setReadOnly(p.readOnly || f->description().readOnly);
            f->setVisible(p.visible);
        }
    if (d->view)
        d->view->applyColumnProps(d->fieldProps);
}

} // namespace omx::plugin
