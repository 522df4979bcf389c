// Routing of every action id to its handler. The dispatcher (tqExecAction)
// clears the error variable, tries the pre-lookup handlers, looks up the
// database and calls the database handler; these tables say which handler
// serves which id.

#include "plugin/core/action_routes.h"

#include "plugin/core/database/ado_form.h"
#include "plugin/core/database/ado_table_form.h"
#include "plugin/core/database/database_list.h"
#include "plugin/core/database/table_csv.h"
#include "plugin/core/host_helpers.h"
#include "plugin/core/prop_utils.h"
#include "plugin/core/ui_module.h"

#include <cstdlib>

namespace omx::plugin
{

namespace
{

// Blank means empty or made only of spaces, tabs, carriage returns and line feeds; an empty
// parameter counts as blank.
bool isBlank(const std::string& text)
{
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

// ---- actions served without a database lookup ------------------------------

bool openDatabase(const ActionCall& c)
{
    // Opens only when no database is found under the id in param 0, so repeating the action for an
    // open id keeps the existing database and ignores param 1. Answering true marks the action as
    // served.
    if (!FindDatabase(c.param(0)))
        OpenDatabase(c.param(0), c.param(1));
    return true;
}

bool openAccessDatabase(const ActionCall& c)
{
    // Same rule as openDatabase, with a third parameter passed through.
    if (!FindDatabase(c.param(0)))
        OpenAccessDatabase(c.param(0), c.param(1), c.param(2));
    return true;
}

bool createAccessDatabase(const ActionCall& c)
{
    CreateAccessDatabase(ActionFilePath(c.param(0)), c.param(1));
    return true;
}

bool compactAccessDatabase(const ActionCall& c)
{
    CompactAccessDatabase(c.param(0), c.param(1));
    return true;
}

bool showErrors(const ActionCall& c)
{
    // A counter rather than a flag: each yes adds one and anything else takes one away, so two yes
    // actions followed by one no leave it one above where it started.
    ShowErrorsCounter() += IsTrueText(c.param(0)) ? 1 : -1;
    return true;
}

bool translateHints(const ActionCall& c)
{
    TranslateNavigatorHints(c.param(0));
    return true;
}

// The report actions run without a database when parameter 0 is blank.
bool reportWithoutDatabase(const ActionCall& c)
{
    // A false answer leaves the action unserved before the lookup, so a report naming a database
    // goes on to uiOnDatabase, its database handler in the table.
    if (!isBlank(c.param(0)))
        return false;
    return RequireUiModule().runAction(c);
}

// Actions served by the user-interface module (ui_action_routes.cpp).
bool uiPreLookup(const ActionCall& c)
{
    // Answers with the module's own result, so the user-interface module decides whether the
    // action counts as served.
    return RequireUiModule().runAction(c);
}
// Hands the looked-up form over with the call, so the module acts on the same database the
// dispatcher found.
void uiOnDatabase(TADOForm& db, const ActionCall& c)
{
    RequireUiModule().runAction(db, c);
}

// ---- actions on an open database -------------------------------------------

void closeDatabase(TADOForm&, const ActionCall& c)
{
    // The database to close is named by param 0, not taken from the form the lookup found.
    CloseDatabase(c.param(0));
}
// A subroutine name that would change the GoSub line is refused before the
// table is opened.
void openTable(TADOForm& db, const ActionCall& c)
{
    if (!TADOTableForm::IsValidSubroutineName(c.param(2))) {
        ReportError(TADOTableForm::SubroutineNameError(c.param(2)));
        return;
    }
    // Param 1 is the Table ID; queryFlag is false and openFlag is true.
    db.OpenTable(c.param(1), c.param(2), false, true);
}
void closeTable(TADOForm& db, const ActionCall& c)
{
    db.CloseTable(c.param(1));
}
void execSql(TADOForm& db, const ActionCall& c)
{
    // Param 1 holds the SQL as the action passes it, turned into statement text by
    // SqlTextFromParameter; param 2 names the Table ID that receives the results.
    db.ExecSQL(SqlTextFromParameter(c.param(1)), c.param(2));
}

void query(TADOForm& db, const ActionCall& c)
{
    // Stops quietly when the Table ID is not open; RouteTable has already reported it.
    TADOTableForm* t = RouteTable(db, c);
    if (!t)
        return;
    // For a quoted name N and param 2 Qty > 5 the text is SELECT * FROM N WHERE Qty > 5 with a
    // trailing semicolon; an empty param 2 drops the WHERE clause. The result goes to param 1, the
    // same Table ID the source table was found by.
    std::string sql = "SELECT * FROM " + t->QuotedTableName();
    if (!c.param(2).empty())
        sql += " WHERE " + c.param(2);
    db.ExecSQL(sql + ";", c.param(1));
}

void showAll(TADOForm& db, const ActionCall& c)
{
    // Like query without a condition or semicolon; the results again go to the Table ID in param
    // 1.
    if (auto* t = RouteTable(db, c))
        db.ExecSQL("SELECT * FROM " + t->QuotedTableName(), c.param(1));
}

void execProc(TADOForm& db, const ActionCall& c)
{
    db.ExecProc(c.param(1), c.param(2));
}
void addParameter(TADOForm& db, const ActionCall& c)
{
    db.AddParameter(c.param(1), c.param(2), c.param(3), c.param(4), c.param(5));
}
// A yes word, or the option text the action editor writes
// ("ClearVariables=Yes").
bool clearVariablesWanted(const std::string& text)
{
    // IsTrueText is tried first, so a plain yes word needs no parsing; IsOptionTrue is consulted
    // only when ParseOptions succeeds, and the guard spans both calls.
    if (IsTrueText(text))
        return true;
    OptionListGuard guard;
    return ParseOptions(text) && IsOptionTrue("ClearVariables");
}
void clearParameters(TADOForm& db, const ActionCall& c)
{
    db.ClearParameters(clearVariablesWanted(c.param(1)));
}
void setParameter(TADOForm& db, const ActionCall& c)
{
    // Only a name and a value; type, direction and size go across empty.
    db.AddParameter(c.param(1), "", "", "", c.param(2));
}

void getTableNames(TADOForm& db, const ActionCall& c)
{
    db.GetTableNames(c.param(1), c.param(2));
}
void getIndexNames(TADOForm& db, const ActionCall& c)
{
    db.GetIndexNames(c.param(1), c.param(2), c.param(3));
}
void createIndex(TADOForm& db, const ActionCall& c)
{
    db.CreateIndex(c.param(1), c.param(2), c.param(3), c.param(4));
}

void sort(TADOForm& db, const ActionCall& c)
{
    // UnSort shares this handler and passes empty sort text, ignoring param 2.
    if (auto* t = RouteTable(db, c))
        t->Sort(c.id == aidUnSort ? std::string() : c.param(2));
}

void getFieldNames(TADOForm& db, const ActionCall& c)
{
    // GetFieldDefs shares this handler and differs only in asking for definitions.
    if (auto* t = RouteTable(db, c))
        t->GetFieldNamesToVariable(c.param(2), c.param(3), c.id == aidGetFieldDefs);
}

void deleteRecord(TADOForm& db, const ActionCall& c)
{
    db.DeleteRecord(c.param(1));
}
void deleteAll(TADOForm& db, const ActionCall& c)
{
    db.DeleteAll(c.param(1));
}
void emptyTable(TADOForm& db, const ActionCall& c)
{
    db.EmptyTable(c.param(1));
}

// Aggregates always write their variable: "0" when the table could not answer.
void aggregate(TADOForm& db, const ActionCall& c)
{
    // The kind is the id's offset from aidSum plus one, so aidSum gives 1 (Sum); Min, Max and Avg
    // map to 2, 3 and 4 only while their ids follow aidSum in that order.
    std::string result = "0";
    if (auto* t = RouteTable(db, c))
        result = t->Aggregate(c.param(2), static_cast<AggregateKind>(c.id - aidSum + 1));
    SetHostVariable(c.param(3), result);
}

void setAutoEdit(TADOForm& db, const ActionCall& c)
{
    if (auto* t = RouteTable(db, c))
        t->SetAutoEdit(IsTrueText(c.param(2)));
}

void saveEdits(TADOForm& db, const ActionCall& c)
{
    if (auto* t = RouteTable(db, c))
        static_cast<void>(t->SaveEdits(true)); // a refusal is reported
}

void replaceInField(TADOForm& db, const ActionCall& c)
{
    if (auto* t = RouteTable(db, c))
        t->ReplaceInField(c.param(2), c.param(3), c.param(4));
}

void exportBlob(TADOForm& db, const ActionCall& c)
{
    // The file name in param 3 goes through ActionFilePath, so an empty name stays empty.
    if (auto* t = RouteTable(db, c))
        t->ExportBlob(c.param(2), ActionFilePath(c.param(3)));
}

void find(TADOForm& db, const ActionCall& c)
{
    auto* t = RouteTable(db, c);
    if (!t)
        return;
    // Both search options default to false and stay so when param 4 does not parse.
    FindOptions options;
    {
        // The inner block ends the guard's lifetime before Find runs, so it covers only the
        // parsing and the two option reads.
        OptionListGuard guard;
        if (ParseOptions(c.param(4))) {
            options.exactMatch = IsOptionTrue("ExactMatch");
            options.caseSensitive = IsOptionTrue("CaseSensitive");
        }
    }
    t->Find(c.param(2), c.param(3), options);
}

void fieldToVar(TADOForm& db, const ActionCall& c)
{
    if (auto* t = RouteTable(db, c))
        if (auto values = t->FieldValuesText(c.param(2), c.param(4)))
            SetHostVariable(c.param(3), *values);
}

CsvTextOptions delimitedOptions(const std::string& text)
{
    OptionListGuard guard;
    // Options that fail to parse give a default-constructed CsvTextOptions.
    return ParseOptions(text) ? ReadCsvTextOptions() : CsvTextOptions();
}

void recordToVar(TADOForm& db, const ActionCall& c)
{
    auto* t = RouteTable(db, c);
    if (!t)
        return;
    const auto o = delimitedOptions(c.param(3));
    SetHostVariable(c.param(2), t->RecordToText(o.delimiter, o.includeHidden, o.forceQuotes));
}

void varToRecord(TADOForm& db, const ActionCall& c)
{
    auto* t = RouteTable(db, c);
    if (!t)
        return;
    const auto o = delimitedOptions(c.param(3));
    // Here param 2 is the text to read into the current record; forceQuotes has no part in reading
    // and is not passed.
    t->TextToRecord(c.param(2), o.delimiter, o.includeHidden);
}

void addField(TADOForm& db, const ActionCall& c)
{
    db.AddField(c.param(1), c.param(2), c.param(3));
}
void createTable(TADOForm& db, const ActionCall& c)
{
    db.CreateTable(c.param(1), c.param(2));
}
void dropTable(TADOForm& db, const ActionCall& c)
{
    db.DropTable(c.param(1));
}
void dropField(TADOForm& db, const ActionCall& c)
{
    db.DropField(c.param(1), c.param(2));
}

void defineRelationship(TADOForm& db, const ActionCall& c)
{
    db.DefineRelationship(c.param(1), c.param(2), c.param(3), c.param(4), c.param(5));
}
void endRelationship(TADOForm& db, const ActionCall& c)
{
    db.EndRelationship(c.param(1), c.param(2));
}
void dropIndex(TADOForm& db, const ActionCall& c)
{
    db.DropIndex(c.param(1), c.param(2));
}
void refresh(TADOForm& db, const ActionCall& c)
{
    db.RefreshTable(c.param(1));
}

void tableExists(TADOForm& db, const ActionCall& c)
{
    // The variable in param 2 gets False before the exception moves on, so the script never keeps
    // a stale answer; True and False are the only values written.
    bool found = false;
    try {
        found = db.TableExists(c.param(1));
    } catch (...) {
        SetHostVariable(c.param(2), "False");
        throw;
    }
    SetHostVariable(c.param(2), found ? "True" : "False");
}

void fieldExists(TADOForm& db, const ActionCall& c)
{
    // Same pattern as tableExists, with the variable in param 3.
    bool found = false;
    try {
        found = db.FieldExists(c.param(1), c.param(2));
    } catch (...) {
        SetHostVariable(c.param(3), "False");
        throw;
    }
    SetHostVariable(c.param(3), found ? "True" : "False");
}

void createView(TADOForm& db, const ActionCall& c)
{
    db.CreateView(c.param(1), c.param(2));
}
void getProcedureNames(TADOForm& db, const ActionCall& c)
{
    db.GetProcedureNames(c.param(1), c.param(2));
}
void getProcedureParameters(TADOForm& db, const ActionCall& c)
{
    db.GetProcedureParameters(c.param(1), c.param(2), c.param(3));
}

// One entry per action id: the id, then a handler tried before the database lookup, then one that
// receives the looked-up form; null means that stage does not serve the id. Pre-lookup handlers
// read the database id from param 0, and most database handlers read from param 1 on,
// closeDatabase being the exception. Both report actions fill both stages.
constexpr ActionRoute kRoutes[] = {
    { aidOpenDatabase, openDatabase, nullptr },
    { aidCloseDatabase, nullptr, closeDatabase },
    { aidOpenTable, nullptr, openTable },
    { aidCloseTable, nullptr, closeTable },
    { aidExecSQL, nullptr, execSql },
    { aidQuery, nullptr, query },
    { aidShowAll, nullptr, showAll },
    { aidNext, nullptr, OnTable<&TADOTableForm::Next> },
    { aidPrev, nullptr, OnTable<&TADOTableForm::Prior> },
    { aidFirst, nullptr, OnTable<&TADOTableForm::First> },
    { aidLast, nullptr, OnTable<&TADOTableForm::Last> },
    { aidShowErrors, showErrors, nullptr },
    { aidExecProc, nullptr, execProc },
    { aidAddParameter, nullptr, addParameter },
    { aidClearParameters, nullptr, clearParameters },
    { aidSetParameter, nullptr, setParameter },
    { aidShowGrid, nullptr, uiOnDatabase },
    { aidHideGrid, nullptr, uiOnDatabase },
    { aidSetGridProperties, nullptr, uiOnDatabase },
    { aidGetTableNames, nullptr, getTableNames },
    { aidGetIndexNames, nullptr, getIndexNames },
    { aidCreateIndex, nullptr, createIndex },
    { aidSort, nullptr, sort },
    { aidUnSort, nullptr, sort },
    { aidGetFieldNames, nullptr, getFieldNames },
    { aidGotoRecord, nullptr, OnTableText<&TADOTableForm::GotoRecord> },
    { aidExportToHTML, nullptr, uiOnDatabase },
    { aidExportToXML, nullptr, uiOnDatabase },
    { aidExportToCSV, nullptr, OnTableFile<&TADOTableForm::ExportCSV> },
    { aidImportFromCSV, nullptr, OnTableFile<&TADOTableForm::ImportCSV> },
    { aidGetFieldDefs, nullptr, getFieldNames },
    { aidAddRecord, nullptr, OnTable<&TADOTableForm::Append> },
    { aidDeleteRecord, nullptr, deleteRecord },
    { aidDeleteAll, nullptr, deleteAll },
    { aidEmptyTable, nullptr, emptyTable },
    { aidSum, nullptr, aggregate },
    { aidMin, nullptr, aggregate },
    { aidMax, nullptr, aggregate },
    { aidAvg, nullptr, aggregate },
    { aidSetAutoEdit, nullptr, setAutoEdit },
    { aidSaveEdits, nullptr, saveEdits },
    { aidCancelEdits, nullptr, OnTable<&TADOTableForm::CancelEdits> },
    { aidStrReplace, nullptr, replaceInField },
    { aidExportBlob, nullptr, exportBlob },
    { aidFind, nullptr, find },
    { aidFindNext, nullptr, OnTable<&TADOTableForm::FindNext> },
    { aidFieldToVar, nullptr, fieldToVar },
    { aidRecordToVar, nullptr, recordToVar },
    { aidVarToRecord, nullptr, varToRecord },
    { aidAddField, nullptr, addField },
    { aidCreateTable, nullptr, createTable },
    { aidDropTable, nullptr, dropTable },
    { aidDropField, nullptr, dropField },
    { aidSetFieldProperties, nullptr, uiOnDatabase },
    { aidGetActiveField, nullptr, uiOnDatabase },
    { aidSetColumnTitles, nullptr, uiOnDatabase },
    { aidSetColumnOrder, nullptr, uiOnDatabase },
    { aidSetColumnWidths, nullptr, uiOnDatabase },
    { aidGetColumnWidths, nullptr, uiOnDatabase },
    { aidSetRowHeight, nullptr, uiOnDatabase },
    { aidGetRowHeight, nullptr, uiOnDatabase },
    { aidListPrint, nullptr, uiOnDatabase },
    { aidListAddHeader, nullptr, uiOnDatabase },
    { aidListAddFooter, nullptr, uiOnDatabase },
    { aidListClearHeadersAndFooters, nullptr, uiOnDatabase },
    { aidDefineRelationship, nullptr, defineRelationship },
    { aidEndRelationship, nullptr, endRelationship },
    { aidDefineValueList, nullptr, uiOnDatabase },
    { aidCreateAccessDatabase, createAccessDatabase, nullptr },
    { aidOpenAccessDatabase, openAccessDatabase, nullptr },
    { aidDropIndex, nullptr, dropIndex },
    { aidTranslateHints, translateHints, nullptr },
    { aidRefresh, nullptr, refresh },
    { aidTableExists, nullptr, tableExists },
    { aidFieldExists, nullptr, fieldExists },
    { aidCreateView, nullptr, createView },
    { aidGetProcedureNames, nullptr, getProcedureNames },
    { aidGetProcedureParameters, nullptr, getProcedureParameters },
    { aidPopupValueList, nullptr, uiOnDatabase },
    { aidSetGridBackground, nullptr, uiOnDatabase },
    { aidGetGridClientInfo, nullptr, uiOnDatabase },
    { aidPreviewReport, reportWithoutDatabase, uiOnDatabase },
    { aidPrintReport, reportWithoutDatabase, uiOnDatabase },
    { aidSetPreviewHints, uiPreLookup, nullptr },
    { aidCompactAccessDatabase, compactAccessDatabase, nullptr },
    { aidPopupDateSelector, uiPreLookup, nullptr },
};

} // namespace

std::string ActionFilePath(const std::string& name)
{
    // An empty name is returned unchanged rather than passed to ResolvePubPath.
    return name.empty() ? name : ResolvePubPath(name);
}

TADOTableForm* RouteTable(TADOForm& database, const ActionCall& call)
{
    // Each caller names its Table ID in param 1; passing true reports a Table ID that is not open
    // before the null is returned.
    return database.GetTable(call.param(1), true);
}

std::span<const ActionRoute> ActionRoutes()
{
    // The span views the static table, so it stays valid for the program's whole run.
    return kRoutes;
}

const ActionRoute* FindRoute(int id)
{
    // A linear scan in table order; the first entry with the id wins and an unknown id gives null.
    for (const auto& r : kRoutes)
        if (r.id == id)
            return &r;
    return nullptr;
}

UiForwarding ForwardsToUiModule(const ActionRoute& route)
{
    // The first flag is set when the pre-lookup handler forwards to the user-interface module,
    // which holds for uiPreLookup and reportWithoutDatabase; the second when the database handler
    // is uiOnDatabase. Handlers are compared by address, so any new forwarding handler must be
    // added here as well.
    return { route.preLookup == uiPreLookup || route.preLookup == reportWithoutDatabase,
        route.database == uiOnDatabase };
}

} // namespace omx::plugin
