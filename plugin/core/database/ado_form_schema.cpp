// Schema lists and existence tests of the database object.

#include "plugin/core/database/ado_form.h"

#include "base/text.h"
#include "db/connection.h"
#include "plugin/core/database/ado_table_form.h"
#include "plugin/core/host_helpers.h"

#include <algorithm>

namespace omx::plugin
{
namespace
{

// Every name followed by the delimiter (the last one too).
std::string eachFollowedBy(const std::vector<std::string>& names, const std::string& delimiter)
{
    std::string text;
    // Names are first joined with "\r\n" and then swapped for the delimiter. For example, {a, b}
    // with "," becomes "a\r\nb\r\n" and then "a,b,". An empty list gives an empty text.
    for (const auto& n : names)
        text += n + "\r\n";
    return delimiter == "\r\n" ? text : replaceAll(text, "\r\n", delimiter);
}

// The names joined by the delimiter, none after the last.
std::string joined(const std::vector<std::string>& names, const std::string& delimiter)
{
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i ? delimiter : std::string()) + names[i];
    return text;
}

bool containsName(const std::vector<std::string>& names, const std::string& name)
{
    // Names are compared with ansiSameText, so the first equal name ends the search.
    return std::any_of(
        names.begin(), names.end(), [&](const std::string& n) { return ansiSameText(n, name); });
}

} // namespace

// Tables and procedures get the delimiter after every name, while indexes and procedure parameters
// use joined and have none after the last. Any connection error is reported and the host variable
// is left unset.
void TADOForm::GetTableNames(const std::string& delimiter, const std::string& variable)
{
    try {
        SetHostVariable(variable, eachFollowedBy(m_connection->tableNames(), delimiter));
    } catch (const std::exception& e) {
        ReportException(e);
    }
}

void TADOForm::GetProcedureNames(const std::string& delimiter, const std::string& variable)
{
    try {
        std::vector<std::string> names;
        // Only the name of each procedure is kept.
        for (const auto& p : m_connection->procedures())
            names.push_back(p.name);
        SetHostVariable(variable, eachFollowedBy(names, delimiter));
    } catch (const std::exception& e) {
        ReportException(e);
    }
}

void TADOForm::GetIndexNames(
    const std::string& table, const std::string& delimiter, const std::string& variable)
{
    try {
        std::vector<std::string> names;
        for (const auto& index : m_connection->indexes(table))
            names.push_back(index.name);
        SetHostVariable(variable, joined(names, delimiter));
    } catch (const std::exception& e) {
        ReportException(e);
    }
}

void TADOForm::GetProcedureParameters(
    const std::string& procedure, const std::string& delimiter, const std::string& variable)
{
    try {
        std::vector<std::string> names;
        for (const auto& p : m_connection->procedureParameters(procedure))
            names.push_back(p.name);
        SetHostVariable(variable, joined(names, delimiter));
    } catch (const std::exception& e) {
        ReportException(e);
    }
}

std::vector<std::string> TADOForm::tableNameList(bool includeQueryResults)
{
    std::vector<std::string> names = m_connection->tableNames();
    // Tables marked notATable, such as the results of a query, are not in the database's own list.
    // Their table ids are added after its names.
    if (includeQueryResults)
        for (const auto& t : m_tables)
            if (t->notATable())
                names.push_back(t->tableId());
    return names;
}

bool TADOForm::TableExists(const std::string& table, bool useCache, bool includeQueryResults)
{
    try {
        // A filled cache answers without asking the connection. It holds the list built by the
        // call that filled it, whatever includeQueryResults this call passes.
        if (useCache && m_tableNameCache)
            return containsName(*m_tableNameCache, table);
        std::vector<std::string> names = tableNameList(includeQueryResults);
        const bool found = containsName(names, table);
        // The fresh list is stored only when caching is asked for. A call with useCache false
        // leaves an existing cache as it is.
        if (useCache)
            m_tableNameCache = std::move(names);
        return found;
    } catch (const std::exception& e) {
        ReportException(e);
        // A connection error is reported and counts as not found.
        return false;
    }
}

void TADOForm::FreeTableNameCache()
{
    // After the reset, the next cached TableExists builds the list again.
    m_tableNameCache.reset();
}

bool TADOForm::FieldExists(const std::string& table, const std::string& field)
{
    try {
        // The columns are read from the connection on every call, with no cache.
        const auto columns = m_connection->columns(table);
        return std::any_of(columns.begin(), columns.end(),
            [&](const db::ColumnInfo& c) { return ansiSameText(c.name, field); });
    } catch (const std::exception& e) {
        ReportException(e);
        return false;
    }
}

} // namespace omx::plugin
