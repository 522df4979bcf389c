// SQL execution and schema changes of the database object.

#include "plugin/core/database/ado_form.h"

#include "base/string_table.h"
#include "base/text.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "db/sql_scan.h"
#include "plugin/core/database/ado_form_sql.h"
#include "plugin/core/database/ado_table_form.h"
#include "plugin/core/database/field_definition_text.h"
#include "plugin/core/host_helpers.h"
#include "plugin/core/string_ids.h"

namespace omx::plugin
{
namespace
{

SqlDialect dialectOf(const TADOForm& form)
{
    SqlDialect d;
    d.kind = form.databaseKind();
    if (d.kind == db::DatabaseKind::Odbc && form.connected())
        d.server = sqlServerFromDbmsName(form.connection().dbmsName());
    d.quote = [&form](std::string_view name) { return form.QuoteName(std::string(name)); };
    return d;
}

// Whether the text holds a DROP TABLE statement (the words, not a text or
// a comment that holds them).
bool dropsTable(const std::string& sql)
{
    db::SqlLexer lexer(sql);
    bool drop = false;
    for (db::SqlToken t = lexer.next(); t.kind != db::SqlTokenKind::End; t = lexer.next()) {
        if (drop && t.isWord("TABLE"))
            return true;
        drop = t.isWord("DROP");
    }
    return false;
}

// A field name that holds a blank, a quote or ";" is put in double quotes,
// so that it stays one token of the field definition.
std::string definitionName(const std::string& field)
{
    if (field.find_first_of(" '\";") == std::string::npos
        || (!field.empty() && field.front() == '"'))
        return field;
    return "\"" + replaceAll(field, "\"", "\"\"") + "\"";
}

} // namespace

void TADOForm::ExecSQL(const std::string& sql, const std::string& resultsTableId)
{
    try {
        std::string text = trim(sql);
        if (!text.empty() && text.back() != ';')
            text += ';';
        const bool byResultsId = !resultsTableId.empty();
        const std::string target = byResultsId ? resultsTableId : GetTableNameFromSQL(text);
        if (!byResultsId && !(IsRowQuery(text) && !target.empty())) {
            runCommand(text);
            return;
        }
        const bool existed = FindTable(target) != nullptr;
        TADOTableForm* t = OpenTable(target, "", byResultsId, false);
        if (!t)
            return;
        if (!t->SaveEdits(false))
            return;
        t->OpenQuery(text);
        // A window made here for a statement that gave no rows (it failed,
        // or merely mentioned a SELECT) would stand in the way of opening
        // that table later: it goes again.
        if (!existed && !byResultsId && !t->dataset().active())
            FreeTableForm(takeTableForm(t));
    } catch (const std::exception& e) {
        ReportException(e);
    }
}

void TADOForm::runCommand(const std::string& sql)
{
    if (m_databaseKind == db::DatabaseKind::Access || m_databaseKind == db::DatabaseKind::Excel) {
        // Jet runs one statement at a time; a failure ends the batch.
        std::size_t pos = 0;
        std::string statement;
        while (NextQuotedToken(sql, pos, ';', statement)) {
            statement = trim(statement);
            if (!statement.empty())
                m_connection->executeCommand(statement);
        }
    } else {
        m_connection->executeScript(trim(sql));
    }
    if (dropsTable(sql))
        PruneTableForms();
}

// Runs one statement the object built (never more than that statement),
// reporting its errors.
void TADOForm::runBuiltStatement(const std::string& sql)
{
    try {
        m_connection->executeCommand(sql);
        if (dropsTable(sql))
            PruneTableForms();
    } catch (const std::exception& e) {
        ReportException(e);
    }
}

bool TADOForm::saveEditsOf(const std::string& table)
{
    TADOTableForm* t = FindTable(table);
    return !t || t->SaveEdits(false);
}

void TADOForm::reopenAllRecords(const std::string& table)
{
    if (TADOTableForm* t = FindTable(table))
        t->Requery();
}

void TADOForm::CreateIndex(const std::string& table, const std::string& fields,
    const std::string& indexName, const std::string& options)
{
    try {
        if (!saveEditsOf(table))
            return;
        bool primary = false, unique = false;
        {
            OptionListGuard guard;
            if (ParseOptions(options)) {
                primary = IsOptionTrue("PrimaryIndex");
                unique = IsOptionTrue("Unique");
            }
        }
        std::string columns;
        std::size_t pos = 0;
        std::string field;
        // A name holding ";" or a double quote comes in double quotes.
        while (NextToken(fields, pos, ';', false, field)) {
            const std::string name = trim(field);
            columns += (columns.empty() ? "" : ",")
                + QuoteName(!name.empty() && name.front() == '"' ? UnquoteText(name, '"') : name);
        }
        const SqlDialect d = dialectOf(*this);
        const std::string index = QuoteName(indexName);
        const std::string on = " ON " + QuoteTableName(table) + " (" + columns + ")";
        std::string sql;
        if (primary && d.isJet())
            sql = std::string(unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") + index + on
                + " WITH PRIMARY";
        else if (primary && d.kind != db::DatabaseKind::Sqlite) {
            sql = "ALTER TABLE " + QuoteTableName(table) + " ADD CONSTRAINT " + index
                + " PRIMARY KEY (" + columns + ")";
            // MariaDB calls every primary key PRIMARY: the comment keeps the
            // name it is listed and dropped by.
            if (d.server == SqlServer::MySql)
                sql += " COMMENT " + DefaultValueText(indexName, true);
        } else if (primary)
            // SQLite adds no primary key to an existing table; a unique
            // index gives the same guarantee.
            sql = "CREATE UNIQUE INDEX " + index + on;
        else
            sql = std::string(unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") + index + on;
        runBuiltStatement(sql + ";");
    } catch (const std::exception& e) {
        ReportException(e);
    }
}

void TADOForm::DropIndex(const std::string& table, const std::string& indexName)
{
    try {
        if (!saveEditsOf(table))
            return;
        const SqlDialect d = dialectOf(*this);
        if (d.kind == db::DatabaseKind::Odbc) {
            // A primary key, added as a constraint, goes as one, by the name
            // it was made with (MariaDB keeps that name as a comment).
            for (const db::IndexInfo& i : m_connection->indexes(table))
                if (i.primary && i.name == indexName) {
                    runBuiltStatement("ALTER TABLE " + QuoteTableName(table)
                        + (d.server == SqlServer::MySql
                                ? std::string(" DROP PRIMARY KEY;")
                                : " DROP CONSTRAINT " + QuoteName(indexName) + ";"));
                    return;
                }
        }
        std::string sql = "DROP INDEX " + QuoteName(indexName);
        if (d.dropIndexNamesTable())
            sql += " ON " + QuoteTableName(table);
        runBuiltStatement(sql + ";");
    } catch (const std::exception& e) {
        ReportException(e);
    }
}

void TADOForm::CreateView(const std::string& table, const std::string& view)
{
    if (TableExists(view)) {
        ReportErrorFmt(LoadStr(sidTableExists), view);
        return;
    }
    runBuiltStatement(
        "CREATE VIEW " + QuoteName(view) + " AS SELECT * FROM " + QuoteTableName(table));
}

void TADOForm::CreateTable(const std::string& table, const std::string& definitions)
{
    try {
        const SqlDialect d = dialectOf(*this);
        TableConstraints constraints;
        std::string columns;
        for (const std::string& piece : FieldDefinitionList(definitions)) {
            const std::string column = BuildColumnDefinition(piece, constraints, d);
            if (!column.empty())
                columns += (columns.empty() ? "" : ",\r") + column;
        }
        if (columns.empty())
            return;
        std::string sql = "CREATE TABLE " + QuoteName(table) + " (\r" + columns;
        if (const std::string c = TableConstraintText(constraints); !c.empty())
            sql += ",\r" + c;
        m_connection->executeCommand(sql + "\r );");
        for (const auto& statement : KeyIndexStatements(table, constraints, d))
            m_connection->executeCommand(statement);
    } catch (const std::exception& e) {
        ReportException(e);
    }
}

void TADOForm::DropTable(const std::string& table)
{
    const TADOTableForm* t = FindTable(table);
    if (t && t->notATable() && !TableExists(table)) {
        CloseTable(table);
        return;
    }
    runBuiltStatement("DROP TABLE " + QuoteTableName(table) + ";");
}

void TADOForm::AddField(
    const std::string& table, const std::string& field, const std::string& definition)
{
    try {
        TableConstraints dropped;
        const std::string column = BuildColumnDefinition(
            definitionName(field) + " " + definition, dropped, dialectOf(*this));
        if (column.empty())
            return;
        if (!saveEditsOf(table))
            return;
        runBuiltStatement("ALTER TABLE " + QuoteTableName(table) + " ADD " + column + ";");
        reopenAllRecords(table);
    } catch (const std::exception& e) {
        ReportException(e);
    }
}

void TADOForm::DropField(const std::string& table, const std::string& field)
{
    try {
        if (!saveEditsOf(table))
            return;
        runBuiltStatement(
            "ALTER TABLE " + QuoteTableName(table) + " DROP " + QuoteName(field) + ";");
        reopenAllRecords(table);
    } catch (const std::exception& e) {
        ReportException(e);
    }
}

void TADOForm::RefreshTable(const std::string& tableId, bool keepPosition)
{
    TADOTableForm* t = GetTable(tableId, true);
    if (!t)
        return;
    // Refreshing is best effort: a table that cannot be read again keeps
    // what it shows, and the script goes on.
    try {
        db::Dataset& ds = t->dataset();
        // A change whose save failed is dropped: the record shows what the
        // database holds, and the script may make its change again.
        t->DropFailedEdit();
        if (!keepPosition) {
            ds.requery();
            return;
        }
        if (!t->SaveEdits(false))
            return;
        const int row = t->CurrentGridRow();
        const int recNo = ds.recNo();
        ds.disableControls();
        try {
            ds.requery();
            if (ds.recordCount() > 0)
                ds.setRecNo(recNo);
        } catch (...) {
            ds.enableControls();
            throw;
        }
        ds.enableControls();
        // The record stays on the grid row it was on, and the count the
        // script reads is the one read again.
        t->ShowCurrentOnGridRow(row);
        t->PublishPosition();
        // The record now at that number may be another one.
        t->FollowCurrentRecord();
    } catch (...) {
    }
}

} // namespace omx::plugin
