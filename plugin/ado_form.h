/*
 * Declares TADOForm, which stands for one open database: a few settings read and set through
 * inline accessors, and one member per database-level action, each taking the action's text
 * parameters as action_routes.cpp passes them. The form owns its table windows through a vector of
 * std::unique_ptr, and each TADOTableForm is built with a reference back to its form, so the form
 * must outlive every window and cannot be copied. Table-level actions reach a window by its Table
 * ID through GetTable, which the route table calls with reporting on.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace omx {

class TADOTableForm;

// One open database: its connection, its open tables and query results
// (table windows) and the state the database-level actions share.
// Owned by the open-database list; owns its table windows.
class TADOForm {
public:
    TADOForm();
    ~TADOForm();
    // Copying is refused because the form owns its windows uniquely and each window holds a
    // TADOForm reference that a copy would not update.
    TADOForm(const TADOForm&) = delete;
    TADOForm& operator=(const TADOForm&) = delete;

    const std::string& databaseId() const { return m_databaseId; }
    void setDatabaseId(const std::string& id) { m_databaseId = id; }
    const std::string& connectionString() const { return m_connectionString; }
    void setConnectionString(const std::string& s) { m_connectionString = s; }
    // The database kind has a getter but no public setter; only the class itself and its friend
    // TADOFormAccess can change it from its starting value of 0.
    std::uint8_t databaseKind() const { return m_databaseKind; }
    std::uint8_t cursorLocation() const { return m_cursorLocation; }
    // Cursor location starts at 1 and lock type at 3; these two setters are the only public way to
    // change them.
    void setCursorLocation(std::uint8_t v) { m_cursorLocation = v; }
    std::uint8_t lockType() const { return m_lockType; }
    void setLockType(std::uint8_t v) { m_lockType = v; }

    // Connecting.
    void Connect();
    void Disconnect();

    // Table windows.
    std::string QuoteName(const std::string& name) const;
    TADOTableForm* FindTable(const std::string& tableId) const;
    TADOTableForm* FindTableInObject(const std::string& objectName) const;
    // Null when the Table ID is not open; with `report`, string 108 is reported.
    TADOTableForm* GetTable(const std::string& tableId, bool report) const;
    // The openTable action calls this with queryFlag false and openFlag true, after checking
    // subroutine with TADOTableForm::IsValidSubroutineName.
    TADOTableForm* OpenTable(const std::string& tableId, const std::string& subroutine,
                             bool queryFlag, bool openFlag);
    void CloseTable(const std::string& tableId);
    void PruneTableForms();
    void CloseAllTables();
    void SaveAllEdits();
    void DetachGrids(bool keepPosition);
    void ReattachGrids(bool returnToPosition);
    void ApplyNavigatorHints();
    // Gives read access to the owning vector; the pointers inside stay owned by the form, so
    // callers must not delete them or keep them after the window is removed.
    const std::vector<std::unique_ptr<TADOTableForm>>& tableForms() const { return m_tables; }

    // Schema lists and existence tests.
    void GetTableNames(const std::string& delimiter, const std::string& variable);
    void GetIndexNames(const std::string& table, const std::string& delimiter,
                       const std::string& variable);
    void GetProcedureNames(const std::string& delimiter, const std::string& variable);
    void GetProcedureParameters(const std::string& procedure, const std::string& delimiter,
                                const std::string& variable);
    bool TableExists(const std::string& table);
    bool FieldExists(const std::string& table, const std::string& field);

    // SQL execution and schema changes.
    void ExecSQL(const std::string& sql, const std::string& resultsTableId);
    void CreateIndex(const std::string& table, const std::string& fields,
                     const std::string& indexName, const std::string& options);
    void DropIndex(const std::string& table, const std::string& indexName);
    void AddField(const std::string& table, const std::string& field,
                  const std::string& definition);
    void CreateTable(const std::string& table, const std::string& definitions);
    void DropTable(const std::string& table);
    void DropField(const std::string& table, const std::string& field);
    void CreateView(const std::string& table, const std::string& view);
    void RefreshTable(const std::string& tableId);

    // Stored procedures.
    void ExecProc(const std::string& procedure, const std::string& resultsTableId);
    // The setParameter action also comes through here, passing a name and a value with type,
    // direction and size empty.
    void AddParameter(const std::string& name, const std::string& type,
                      const std::string& direction, const std::string& size,
                      const std::string& value);
    // The flag comes from clearVariablesWanted in action_routes.cpp: true for a yes word or for
    // option text whose ClearVariables option is true.
    void ClearParameters(bool all);

    // Relationships, value lists and record deletion.
    void DefineRelationship(const std::string& masterTableId, const std::string& masterField,
                            const std::string& detailTableId, const std::string& detailField,
                            const std::string& fieldMask);
    void EndRelationship(const std::string& masterTableId, const std::string& detailTableId);
    void DefineValueList(const std::string& tableId, const std::string& field,
                         const std::string& lookupTableId, const std::string& keyField,
                         const std::string& displayField);
    void DeleteRecord(const std::string& tableId);
    void DeleteAll(const std::string& tableId);
    void EmptyTable(const std::string& tableId);

    // Reports.
    void RunReport(const std::string& reportFile, const std::string& options, bool preview,
                   bool withDatabase);

private:
    void FreeTableForm(TADOTableForm* form);

    int m_tableCounter = 0;
    // Owning storage for the table windows; destroying the form destroys every window in it.
    std::vector<std::unique_ptr<TADOTableForm>> m_tables;
    std::vector<std::string> m_parameterLines;
    std::string m_databaseId;
    std::string m_connectionString;
    std::uint8_t m_databaseKind = 0;
    std::uint8_t m_cursorLocation = 1;
    std::uint8_t m_lockType = 3;
    // The connection and the rest of the database state live in the
    // implementation; see ado_form_p.h.
    struct Private;
    std::unique_ptr<Private> d;

    friend struct TADOFormAccess;
};

// Free reporting helpers, one for a Table ID that is not open and one for a field name that is not
// valid; each takes the offending text.
void ReportTableNotOpen(const std::string& tableId);
void ReportInvalidFieldName(const std::string& fieldName);

} // namespace omx
