// The database object: its connection, "$Status", and the table windows it
// owns.

#include "plugin/core/database/ado_form.h"

#include "base/string_table.h"
#include "base/text.h"
#include "db/connection.h"
#include "db/database_error.h"
#include "db/dataset.h"
#include "plugin/core/database/ado_table_form.h"
#include "plugin/core/database/database_list.h"
#include "plugin/core/host_helpers.h"
#include "plugin/core/string_ids.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace omx::plugin
{

TADOForm::TADOForm()
    : m_connection(std::make_unique<db::Connection>())
{
}

TADOForm::~TADOForm()
{
    // A destructor must not let an exception escape, so every failure here is reported instead.
    // takeTableForm throws while a running report holds a suspended window; that ends the closing
    // loop, and the windows not yet taken are left to the vector's own destruction.
    try {
        CloseAllTables();
    } catch (const std::exception& e) {
        ReportException(e);
    } catch (...) {
        ReportUnknownException();
    }
}

bool TADOForm::connected() const
{
    return m_connection->isOpen();
}

void TADOForm::writeStatus(const std::string& value)
{
    SetHostVariable(m_databaseId + ".$Status", value);
}

void TADOForm::Connect()
{
    std::string cleaned;
    // The connection string as stored is split first. The cursor location and lock type are taken
    // from it, and only the cleaned remainder reaches the connection.
    SplitConnectionOptions(m_connectionString, m_cursorLocation, m_lockType, cleaned);
    m_connection->open(cleaned);
    // open raises on failure, so "$Status" changes only after a successful open.
    writeStatus(LoadStr(sidConnected));
    // The kind is kept after Disconnect, so QuoteName's bracket rule still knows an Excel
    // workbook.
    m_databaseKind = m_connection->kind();
}

void TADOForm::Disconnect()
{
    // Closing a closed connection does nothing and leaves "$Status" as it was.
    if (!m_connection->isOpen())
        return;
    m_connection->close();
    writeStatus("");
}

std::string TADOForm::QuoteName(const std::string& name) const
{
    // A name the author already put in brackets is quoted once, not twice.
    std::string_view bare = name;
    // Only one outer pair of brackets is stripped: "[Orders]" becomes "Orders", while "[" alone
    // (size 1) stays as it is.
    if (bare.size() >= 2 && bare.front() == '[' && bare.back() == ']')
        bare = bare.substr(1, bare.size() - 2);
    if (m_connection->isOpen())
        return m_connection->quoteIdentifier(bare);
    // Before connecting, "My Table" becomes "[My Table]" and "Orders" stays bare, except for
    // Excel, where every name is bracketed.
    if (bare.find(' ') != std::string_view::npos || m_databaseKind == db::DatabaseKind::Excel)
        return "[" + std::string(bare) + "]";
    return std::string(bare);
}

std::string TADOForm::StoredTableName(const std::string& name) const
{
    // Without a connection the name comes back unchanged, brackets included.
    if (!m_connection->isOpen())
        return name;
    std::string_view bare = name;
    if (bare.size() >= 2 && bare.front() == '[' && bare.back() == ']')
        bare = bare.substr(1, bare.size() - 2);
    try {
        std::optional<std::string> caseless;
        // An exact match returns at once; otherwise the first caseless match is remembered. With
        // tables "orders" and "Orders", asking for "ORDERS" gives "orders".
        for (const db::TableInfo& t : m_connection->tables()) {
            if (t.name == bare)
                return t.name;
            if (!caseless && sameText(t.name, bare))
                caseless = t.name;
        }
        // With no match the caller's own text, brackets and all, is returned, not the stripped
        // form.
        return caseless.value_or(name);
    } catch (const db::DatabaseError&) {
        return name;
    }
}

std::string TADOForm::QuoteTableName(const std::string& name) const
{
    return QuoteName(StoredTableName(name));
}

// ---- table windows --------------------------------------------------------

TADOTableForm* TADOForm::FindTable(const std::string& tableId) const
{
    // The first window whose Table ID matches without regard to case.
    for (const auto& t : m_tables)
        if (ansiSameText(t->tableId(), tableId))
            return t.get();
    return nullptr;
}

TADOTableForm* TADOForm::FindTableInObject(const std::string& objectName) const
{
    // Windows with no host object are skipped, so an empty objectName never matches them.
    for (const auto& t : m_tables)
        if (!t->hostObjectName().empty() && ansiSameText(t->hostObjectName(), objectName))
            return t.get();
    return nullptr;
}

TADOTableForm* TADOForm::GetTable(const std::string& tableId, bool report) const
{
    TADOTableForm* t = FindTable(tableId);
    if (!t && report)
        ReportTableNotOpen(tableId);
    return t;
}

TADOTableForm* TADOForm::OpenTable(
    const std::string& tableId, const std::string& subroutine, bool queryFlag, bool openFlag)
{
    // An open window is reused as it is: queryFlag and openFlag are ignored, and the subroutine is
    // replaced only when one is given.
    if (TADOTableForm* t = FindTable(tableId)) {
        if (!subroutine.empty())
            t->setRecordChangeSubroutine(subroutine);
        return t;
    }
    return createTableForm(tableId, subroutine, queryFlag, openFlag);
}

TADOTableForm* TADOForm::createTableForm(
    const std::string& tableId, const std::string& subroutine, bool queryFlag, bool openFlag)
{
    // The counter rises before anything can fail, so a name is never reused; the third call names
    // its window "Table3" even if the second failed.
    ++m_tableCounter;
    try {
        auto form = std::make_unique<TADOTableForm>(*this, m_databaseKind);
        form->setName("Table" + std::to_string(m_tableCounter));
        form->setTableId(tableId);
        form->setDatabaseId(m_databaseId);
        form->setRecordChangeSubroutine(subroutine);
        form->SetNavigatorHints(NavigatorHintText());
        // A query window whose Table ID is no existing table is marked as not a table, which
        // PruneTableForms and DeleteAll rely on.
        if (!queryFlag)
            form->BindTable(tableId, openFlag);
        else if (!TableExists(tableId))
            form->setNotATable(true);
        form->SetupCellEditors();
        // The window joins the list only once fully set up; on an exception the unique_ptr frees
        // it.
        m_tables.push_back(std::move(form));
        return m_tables.back().get();
    } catch (const std::exception& e) {
        // Which table failed, and the database's reason.
        ReportError(FormatText(LoadStr(sidTableNotOpened), { FormatArg(tableId) }) + " "
            + ExceptionText(e));
        return nullptr;
    }
}

std::unique_ptr<TADOTableForm> TADOForm::takeTableForm(TADOTableForm* form)
{
    auto it = std::find_if(
        m_tables.begin(), m_tables.end(), [form](const auto& t) { return t.get() == form; });
    if (it == m_tables.end())
        return nullptr;
    // A window suspended by the running report stays open, and the caller gets the exception.
    if (m_report && form->suspended())
        throw std::runtime_error(
            "Table " + form->tableId() + " is in use by a running report and cannot be closed.");
    std::unique_ptr<TADOTableForm> taken = std::move(*it);
    m_tables.erase(it);
    return taken;
}

void TADOForm::FreeTableForm(std::unique_ptr<TADOTableForm> form)
{
    if (!form)
        return;
    // Every remaining window drops its links to this one before it is prepared; the form is
    // destroyed when the parameter goes out of scope.
    for (const auto& t : m_tables)
        t->EndRelationshipWith(*form);
    form->PrepareClose();
}

void TADOForm::CloseTable(const std::string& tableId)
{
    if (TADOTableForm* t = GetTable(tableId, true))
        FreeTableForm(takeTableForm(t));
}

// Closes the tables whose table was dropped: a table by its name, the
// result of a statement by the tables its records and fields come from (a
// result that names none stays). A change pending in one is dropped with
// it, never saved.
void TADOForm::PruneTableForms()
{
    try {
        const auto names = m_connection->tableNames();
        // Iterating from the end keeps the earlier indices valid while windows are erased; with no
        // windows the loop body never runs.
        for (auto i = m_tables.size(); i-- > 0;) {
            TADOTableForm& t = *m_tables[i];
            // The tables the form reads: its own, or those its result's
            // records and fields come from.
            std::vector<std::string> sources;
            if (!t.notATable()) {
                sources.push_back(t.tableId());
            } else if (const db::Dataset& ds = t.dataset(); ds.active()) {
                sources.push_back(ds.updateTable());
                for (int f = 0; f < ds.fieldCount(); ++f)
                    sources.push_back(ds.field(f).description().baseTable);
            }
            // An empty source name counts as present, and an empty source list makes all_of true.
            const bool isTable = std::all_of(sources.begin(), sources.end(), [&](const auto& s) {
                return s.empty() || std::any_of(names.begin(), names.end(), [&](const auto& n) {
                    return ansiSameText(n, s);
                });
            });
            if (!isTable) {
                t.DiscardEdits();
                FreeTableForm(takeTableForm(&t));
            }
        }
    } catch (const std::exception& e) {
        ReportException(e);
    }
}

void TADOForm::CloseAllTables()
{
    // Taking the front each time needs no iterator across erasures.
    while (!m_tables.empty())
        FreeTableForm(takeTableForm(m_tables.front().get()));
}

bool TADOForm::SaveAllEdits()
{
    bool saved = true;
    for (const auto& t : m_tables)
        saved = t->SaveEdits(false) && saved;
    return saved;
}

void TADOForm::DetachGrids(bool keepPosition)
{
    for (const auto& t : m_tables)
        t->DetachGrid(keepPosition);
}

void TADOForm::ReattachGrids(bool returnToPosition)
{
    for (const auto& t : m_tables)
        t->ReattachGrid(returnToPosition);
}

void TADOForm::ApplyNavigatorHints()
{
    for (const auto& t : m_tables)
        t->SetNavigatorHints(NavigatorHintText());
}

void ReportTableNotOpen(const std::string& tableId)
{
    ReportErrorFmt(LoadStr(sidTableNotOpen), tableId);
}

void ReportInvalidFieldName(const std::string& fieldName)
{
    ReportErrorFmt(LoadStr(sidInvalidFieldNameFmt), fieldName);
}

report::TfrReport* TADOForm::runningReport() const
{
    return m_report.get();
}

void TADOForm::setRunningReport(std::shared_ptr<report::TfrReport> report)
{
    m_report = std::move(report);
}

bool TADOForm::reportRunning() const
{
    return m_report != nullptr;
}

} // namespace omx::plugin
