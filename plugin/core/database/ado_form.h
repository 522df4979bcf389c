#pragma once

#include "plugin/core/prop_utils.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace omx::db
{
class Connection;
struct ProcedureParameter;
} // namespace omx::db

namespace omx::report
{
class TfrReport;
} // namespace omx::report

namespace omx::plugin
{

class TADOTableForm;

// One open database: its connection, its open tables and query results
// (table windows) and the state the database-level actions share.
// Owned by the open-database list; owns its table windows and frees them
// before itself. A database object made for a report without a database is
// never connected.
class TADOForm
{
public:
    TADOForm();
    ~TADOForm();
    TADOForm(const TADOForm&) = delete;
    TADOForm& operator=(const TADOForm&) = delete;

    const std::string& databaseId() const { return m_databaseId; }
    void setDatabaseId(const std::string& id) { m_databaseId = id; }
    // As the open action built it, pseudo-options included.
    const std::string& connectionString() const { return m_connectionString; }
    void setConnectionString(const std::string& s) { m_connectionString = s; }
    db::DatabaseKind databaseKind() const { return m_databaseKind; }
    CursorLocation cursorLocation() const { return m_cursorLocation; }
    void setCursorLocation(CursorLocation v) { m_cursorLocation = v; }
    LockType lockType() const { return m_lockType; }
    void setLockType(LockType v) { m_lockType = v; }

    // The database connection; closed until Connect succeeded. Table windows
    // bind their datasets to it.
    db::Connection& connection() const { return *m_connection; }
    bool connected() const;

    // Connecting. Connect raises the database's error; "<ID>.$Status" becomes
    // "Connected" on success and empty when Disconnect closes the connection.
    void Connect();
    void Disconnect();

    // The name as the SQL of this database writes an identifier (see
    // db::Connection::quoteIdentifier); before connecting, "[" name "]" when
    // the name holds a blank or the database is an Excel workbook.
    std::string QuoteName(const std::string& name) const;
    // The name the database stores for a table named `name` (in brackets or
    // not): the same name, else the first that differs only in case (as
    // opening a table finds it); `name` itself when none does or the schema
    // cannot be read.
    std::string StoredTableName(const std::string& name) const;
    // That name quoted: how every statement built over a table the script
    // names writes the table.
    std::string QuoteTableName(const std::string& name) const;

    // ---- table windows ------------------------------------------------------
    TADOTableForm* FindTable(const std::string& tableId) const;
    TADOTableForm* FindTableInObject(const std::string& objectName) const;
    // Null when the Table ID is not open; with `report`, string 108 is reported.
    TADOTableForm* GetTable(const std::string& tableId, bool report) const;
    // The open window of the Table ID, or a new one (null when it could not
    // be opened; string 110 is then reported). `queryFlag`: a window the
    // caller fills with a query's rows; `openFlag`: open the table at once.
    TADOTableForm* OpenTable(
        const std::string& tableId, const std::string& subroutine, bool queryFlag, bool openFlag);
    void CloseTable(const std::string& tableId);
    void PruneTableForms();
    void CloseAllTables();
    [[nodiscard]] bool SaveAllEdits();
    void DetachGrids(bool keepPosition);
    void ReattachGrids(bool returnToPosition);
    void ApplyNavigatorHints();
    const std::vector<std::unique_ptr<TADOTableForm>>& tableForms() const { return m_tables; }
    // Components are named "Table" + this counter; it never decreases.
    int tableCounter() const { return m_tableCounter; }

    // ---- schema lists and existence tests ------------------------------------
    void GetTableNames(const std::string& delimiter, const std::string& variable);
    void GetIndexNames(
        const std::string& table, const std::string& delimiter, const std::string& variable);
    void GetProcedureNames(const std::string& delimiter, const std::string& variable);
    void GetProcedureParameters(
        const std::string& procedure, const std::string& delimiter, const std::string& variable);
    // With `useCache`, the table-name cache answers when there is one and is
    // kept for later calls; `includeQueryResults` counts the Table IDs of
    // windows that are no table. Errors are reported and answer false.
    bool TableExists(
        const std::string& table, bool useCache = false, bool includeQueryResults = false);
    void FreeTableNameCache();
    bool FieldExists(const std::string& table, const std::string& field);

    // ---- SQL execution and schema changes --------------------------------------
    void ExecSQL(const std::string& sql, const std::string& resultsTableId);
    void CreateIndex(const std::string& table, const std::string& fields,
        const std::string& indexName, const std::string& options);
    void DropIndex(const std::string& table, const std::string& indexName);
    void AddField(
        const std::string& table, const std::string& field, const std::string& definition);
    void CreateTable(const std::string& table, const std::string& definitions);
    void DropTable(const std::string& table);
    void DropField(const std::string& table, const std::string& field);
    void CreateView(const std::string& table, const std::string& view);
    void RefreshTable(const std::string& tableId, bool keepPosition = true);

    // ---- stored procedures ---------------------------------------------------------
    void ExecProc(const std::string& procedure, const std::string& resultsTableId);
    void AddParameter(const std::string& name, const std::string& type,
        const std::string& direction, const std::string& size, const std::string& value);
    void ClearParameters(bool clearVariables);
    // "name" TAB "type" TAB "direction" TAB "size" TAB "value", in the order added.
    const std::vector<std::string>& parameterLines() const { return m_parameterLines; }

    // ---- relationships and record deletion ----------------------------
    void DefineRelationship(const std::string& masterTableId, const std::string& masterField,
        const std::string& detailTableId, const std::string& detailField,
        const std::string& fieldMask);
    void EndRelationship(const std::string& masterTableId, const std::string& detailTableId);
    void DeleteRecord(const std::string& tableId);
    void DeleteAll(const std::string& tableId);
    void EmptyTable(const std::string& tableId);

    // ---- reports -------------------------------------------------------------------
    // The report being run on this database (the user-interface module's
    // report runner sets it for the run, report_runner.h), else null. While
    // one is set, the database and its table windows cannot be closed and no
    // second report can start on this object.
    report::TfrReport* runningReport() const;
    void setRunningReport(std::shared_ptr<report::TfrReport> report);
    bool reportRunning() const;

private:
    // Takes `form` out of the list (the caller then frees it).
    std::unique_ptr<TADOTableForm> takeTableForm(TADOTableForm* form);
    // Ends every link to the window, prepares it for closing and frees it.
    void FreeTableForm(std::unique_ptr<TADOTableForm> form);
    TADOTableForm* createTableForm(
        const std::string& tableId, const std::string& subroutine, bool queryFlag, bool openFlag);
    std::vector<std::string> tableNameList(bool includeQueryResults);
    void writeStatus(const std::string& value);
    void runCommand(const std::string& sql);
    void runBuiltStatement(const std::string& sql);
    // The save-before step of the tables of that name (see SaveEdits).
    [[nodiscard]] bool saveEditsOf(const std::string& table);
    void reopenAllRecords(const std::string& table);
    void applyParameterLine(const std::string& line);
    void writeOutputParameters();

    int m_tableCounter = 0;
    // The report being run, else null (made and freed by the user-interface
    // module, which holds the report engine).
    std::shared_ptr<report::TfrReport> m_report;
    std::vector<std::unique_ptr<TADOTableForm>> m_tables;
    std::vector<std::string> m_parameterLines;
    std::optional<std::vector<std::string>> m_tableNameCache;
    std::string m_databaseId;
    std::string m_connectionString;
    db::DatabaseKind m_databaseKind = db::DatabaseKind::Other;
    CursorLocation m_cursorLocation = clUseClient;
    LockType m_lockType = ltOptimistic;
    std::unique_ptr<db::Connection> m_connection;
    // The stored procedure of the last omxExecProc with its parameters as
    // the database declared them (plus those the parameter lines added).
    std::string m_procedureName;
    std::vector<db::ProcedureParameter> m_procedureParams;
};

void ReportTableNotOpen(const std::string& tableId);
void ReportInvalidFieldName(const std::string& fieldName);

} // namespace omx::plugin
