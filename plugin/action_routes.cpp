// Routing of every action id to its handler. The dispatcher (tqExecAction)
// clears the error variable, tries the pre-lookup handlers, looks up the
// database and calls the database handler; these tables say which handler
// serves which id.

#include "plugin/action_routes.h"

#include "plugin/ado_form.h"
#include "plugin/ado_table_form.h"
#include "plugin/database_list.h"
#include "plugin/host_helpers.h"
#include "plugin/popups.h"
#include "plugin/prop_utils.h"

#include <cstdlib>

namespace omx {

// Every instance carries the same fixed message, so the error path shows one text whichever
// unbuilt action raised it.
ActionNotAvailable::ActionNotAvailable()
    : std::runtime_error("This action is not available in this build.")
{
}

namespace {

bool isBlank(const std::string& text)
{
    // An empty string also counts as blank, because find_first_not_of returns npos when there is
    // nothing to search; " \t" is blank, " x" is not.
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

// ---- actions served without a database lookup ------------------------------

bool openDatabase(const ActionCall& c)
{
    // A database already known under the ID in parameter 0 is left as it is, so repeating the
    // action neither reopens nor replaces it; the handler returns true either way, which ends
    // dispatch.
    if (!FindDatabase(c.param(0)))
        OpenDatabase(c.param(0), c.param(1));
    return true;
}

bool openAccessDatabase(const ActionCall& c)
{
    // Same guard as openDatabase, with a third parameter passed on to OpenAccessDatabase.
    if (!FindDatabase(c.param(0)))
        OpenAccessDatabase(c.param(0), c.param(1), c.param(2));
    return true;
}

bool createAccessDatabase(const ActionCall& c)
{
    // Unlike the open actions, there is no existence check; each call goes straight to
    // CreateAccessDatabase.
    CreateAccessDatabase(c.param(0), c.param(1));
    return true;
}

bool compactAccessDatabase(const ActionCall& c)
{
    CompactAccessDatabase(c.param(0), c.param(1));
    return true;
}

bool popupDateSelector(const ActionCall& c)
{
    PopupDateSelector(c.param(0), c.param(1));
    return true;
}

bool showErrors(const ActionCall& c)
{
    // A counter rather than a flag: a call whose parameter IsTrueText accepts adds one and any
    // other call subtracts one, so two "on" calls need two "off" calls before the counter is back
    // where it started.
    ShowErrorsCounter() += IsTrueText(c.param(0)) ? 1 : -1;
    return true;
}

bool translateHints(const ActionCall& c)
{
    TranslateNavigatorHints(c.param(0));
    return true;
}

bool setPreviewHints(const ActionCall& c)
{
    SetPreviewTexts(c.param(0));
    return true;
}

bool reportWithoutDatabase(const ActionCall& c)
{
    // Returning false hands the call back to the dispatcher when parameter 0 names a database, so
    // 282 and 283 then reach runReport; only an empty or whitespace-only parameter 0 is served
    // here.
    if (!isBlank(c.param(0)))
        return false;
    // The flag is true for 282 (omxPreviewReport) and false for 283 (omxPrintReport).
    RunReportWithoutDatabase(c.param(1), c.param(2), c.id == 282);
    return true;
}

struct PreLookupRoute {
    int id;
    PreLookupHandler handler;
};

// Searched linearly by findPreLookupHandler, so order does not matter; each id appears once here,
// and 282 and 283 also appear in kDatabaseRoutes for when this handler declines.
constexpr PreLookupRoute kPreLookupRoutes[] = {
    {200, openDatabase},        {270, openAccessDatabase}, {269, createAccessDatabase},
    {285, compactAccessDatabase}, {286, popupDateSelector}, {211, showErrors},
    {272, translateHints},      {284, setPreviewHints},    {282, reportWithoutDatabase},
    {283, reportWithoutDatabase},
};

// ---- actions on an open database -------------------------------------------

// The table window named by parameter 1; reports string 108 when not open.
TADOTableForm* table(TADOForm& db, const ActionCall& c)
{
    return db.GetTable(c.param(1), true);
}

// Instantiated once per parameterless TADOTableForm method in kDatabaseRoutes, so navigation and
// similar actions share one body; nothing runs when the table named by parameter 1 is not open.
template <void (TADOTableForm::*Method)()>
void onTable(TADOForm& db, const ActionCall& c)
{
    if (auto* t = table(db, c))
        (t->*Method)();
}

// The looked-up database is ignored; closing goes by the ID in parameter 0 through CloseDatabase.
void closeDatabase(TADOForm&, const ActionCall& c) { CloseDatabase(c.param(0)); }
// A subroutine name that would change the GoSub line is refused before the
// table is opened.
void openTable(TADOForm& db, const ActionCall& c)
{
    if (!TADOTableForm::IsValidSubroutineName(c.param(2))) {
        ReportError(TADOTableForm::SubroutineNameError(c.param(2)));
        return;
    }
    db.OpenTable(c.param(1), c.param(2), false, true);
}
void closeTable(TADOForm& db, const ActionCall& c) { db.CloseTable(c.param(1)); }
// The SQL text comes from parameter 1 through SqlTextFromParameter, and parameter 2 goes where
// query and showAll pass the table name.
void execSql(TADOForm& db, const ActionCall& c) { db.ExecSQL(SqlTextFromParameter(c.param(1)), c.param(2)); }

void query(TADOForm& db, const ActionCall& c)
{
    if (!table(db, c))
        return;
    // The table must already be open; for table Orders and condition "Qty > 5" the statement is
    // SELECT * FROM, the quoted Orders, WHERE Qty > 5 and a closing semicolon. The condition is
    // inserted as given, and an empty one leaves out WHERE.
    std::string sql = "SELECT * FROM " + db.QuoteName(c.param(1));
    if (!c.param(2).empty())
        sql += " WHERE " + c.param(2);
    db.ExecSQL(sql + ";", c.param(1));
}

void showAll(TADOForm& db, const ActionCall& c)
{
    // Same statement as query, but without a condition or trailing semicolon; it runs only when
    // the table is open.
    if (table(db, c))
        db.ExecSQL("SELECT * FROM " + db.QuoteName(c.param(1)), c.param(1));
}

void execProc(TADOForm& db, const ActionCall& c) { db.ExecProc(c.param(1), c.param(2)); }
void addParameter(TADOForm& db, const ActionCall& c)
{
    db.AddParameter(c.param(1), c.param(2), c.param(3), c.param(4), c.param(5));
}
void clearParameters(TADOForm& db, const ActionCall& c) { db.ClearParameters(IsTrueText(c.param(1))); }
// Reuses AddParameter with the three middle arguments empty, so only parameters 1 and 2 are
// supplied, in the first and last positions.
void setParameter(TADOForm& db, const ActionCall& c) { db.AddParameter(c.param(1), "", "", "", c.param(2)); }

void showGrid(TADOForm& db, const ActionCall& c)
{
    auto* t = table(db, c);
    if (!t)
        return;
    // If another open table already shows its grid in the host object named by parameter 2, that
    // grid is hidden first; when it is this same table, hiding is skipped and ShowGrid runs
    // directly.
    if (auto* other = db.FindTableInObject(c.param(2)); other && other != t)
        other->HideGrid();
    t->ShowGrid(c.param(2));
}

void setGridProperties(TADOForm& db, const ActionCall& c)
{
    if (auto* t = table(db, c))
        t->SetGridProperties(c.param(2));
}

void getTableNames(TADOForm& db, const ActionCall& c) { db.GetTableNames(c.param(1), c.param(2)); }
void getIndexNames(TADOForm& db, const ActionCall& c) { db.GetIndexNames(c.param(1), c.param(2), c.param(3)); }
void createIndex(TADOForm& db, const ActionCall& c)
{
    db.CreateIndex(c.param(1), c.param(2), c.param(3), c.param(4));
}

void sort(TADOForm& db, const ActionCall& c)
{
    // 223 (omxUnSort) passes an empty string, so unsorting is a sort with no field text; 222
    // passes parameter 2.
    if (auto* t = table(db, c))
        t->Sort(c.id == 223 ? std::string() : c.param(2));
}

void getFieldNames(TADOForm& db, const ActionCall& c)
{
    // Shared by 224 and 231; the final flag is true only for 231 (omxGetFieldDefs).
    if (auto* t = table(db, c))
        t->GetFieldNamesToVariable(c.param(2), c.param(3), c.id == 231);
}

void gotoRecord(TADOForm& db, const ActionCall& c)
{
    if (auto* t = table(db, c))
        t->GotoRecord(c.param(2));
}

// Serves the file actions 226 to 229 by passing parameters 2 and 3 to the chosen export or import
// method.
template <void (TADOTableForm::*Method)(const std::string&, const std::string&)>
void fileAndOptions(TADOForm& db, const ActionCall& c)
{
    if (auto* t = table(db, c))
        (t->*Method)(c.param(2), c.param(3));
}

void deleteRecord(TADOForm& db, const ActionCall& c) { db.DeleteRecord(c.param(1)); }
void deleteAll(TADOForm& db, const ActionCall& c) { db.DeleteAll(c.param(1)); }
void emptyTable(TADOForm& db, const ActionCall& c) { db.EmptyTable(c.param(1)); }

// Aggregates always write their variable: "0" when the table could not answer.
void aggregate(TADOForm& db, const ActionCall& c)
{
    std::string result = "0";
    if (auto* t = table(db, c))
        result = t->Aggregate(c.param(2), static_cast<AggregateKind>(c.id - 235));
    SetHostVariable(c.param(3), result);
}

void setAutoEdit(TADOForm& db, const ActionCall& c)
{
    if (auto* t = table(db, c))
        t->SetAutoEdit(IsTrueText(c.param(2)));
}

void saveEdits(TADOForm& db, const ActionCall& c)
{
    if (auto* t = table(db, c))
        t->SaveEdits(true);
}

void replaceInField(TADOForm& db, const ActionCall& c)
{
    if (auto* t = table(db, c))
        t->ReplaceInField(c.param(2), c.param(3), c.param(4));
}

void exportBlob(TADOForm& db, const ActionCall& c)
{
    if (auto* t = table(db, c))
        t->ExportBlob(c.param(2), c.param(3));
}

void find(TADOForm& db, const ActionCall& c)
{
    auto* t = table(db, c);
    if (!t)
        return;
    // IsOptionTrue reads the state ParseOptions leaves behind, so ClearOptions runs on both paths
    // before Find; when parameter 4 does not parse, Find gets a default-constructed FindOptions.
    FindOptions options;
    if (ParseOptions(c.param(4))) {
        options.exactMatch = IsOptionTrue("ExactMatch");
        options.caseSensitive = IsOptionTrue("CaseSensitive");
    }
    ClearOptions();
    t->Find(c.param(2), c.param(3), options);
}

void fieldToVar(TADOForm& db, const ActionCall& c)
{
    // Unlike aggregate and tableGetter, this writes the variable in parameter 3 only when
    // FieldValuesText returns a value; otherwise the variable keeps its old content.
    if (auto* t = table(db, c))
        if (auto values = t->FieldValuesText(c.param(2), c.param(4)))
            SetHostVariable(c.param(3), *values);
}

// These defaults are what recordToVar and varToRecord get when the option text does not parse: a
// comma delimiter, with both flags false.
struct DelimitedOptions {
    std::string delimiter = ",";
    bool includeHidden = false;
    bool forceQuotes = false;
};

DelimitedOptions delimitedOptions(const std::string& text)
{
    DelimitedOptions o;
    if (ParseOptions(text)) {
        std::string value;
        // The delimiter is replaced only when the key is present, and its raw value is used;
        // ClearOptions runs on both paths so these options never carry into the next parse.
        if (GetOptionRaw("Delimiter", value))
            o.delimiter = value;
        o.includeHidden = IsOptionTrue("IncludeHidden");
        o.forceQuotes = IsOptionTrue("ForceQuotes");
    }
    ClearOptions();
    return o;
}

void recordToVar(TADOForm& db, const ActionCall& c)
{
    auto* t = table(db, c);
    if (!t)
        return;
    const auto o = delimitedOptions(c.param(3));
    SetHostVariable(c.param(2), t->RecordToText(o.delimiter, o.includeHidden, o.forceQuotes));
}

void varToRecord(TADOForm& db, const ActionCall& c)
{
    auto* t = table(db, c);
    if (!t)
        return;
    // Reads the text in parameter 2 back into the current record under the same option rules as
    // recordToVar.
    const auto o = delimitedOptions(c.param(3));
    t->TextToRecord(c.param(2), o.delimiter, o.includeHidden);
}

void addField(TADOForm& db, const ActionCall& c) { db.AddField(c.param(1), c.param(2), c.param(3)); }
void createTable(TADOForm& db, const ActionCall& c) { db.CreateTable(c.param(1), c.param(2)); }
void dropTable(TADOForm& db, const ActionCall& c) { db.DropTable(c.param(1)); }
void dropField(TADOForm& db, const ActionCall& c) { db.DropField(c.param(1), c.param(2)); }

template <void (TADOTableForm::*Method)(const std::string&)>
void tableText(TADOForm& db, const ActionCall& c)
{
    if (auto* t = table(db, c))
        (t->*Method)(c.param(2));
}

void setFieldProperties(TADOForm& db, const ActionCall& c)
{
    if (auto* t = table(db, c))
        t->SetFieldProperties(c.param(2), c.param(3));
}

// Getters whose variable is always written: empty when the table is not open.
template <std::string (TADOTableForm::*Method)()>
void tableGetter(TADOForm& db, const ActionCall& c)
{
    std::string result;
    if (auto* t = table(db, c))
        result = (t->*Method)();
    SetHostVariable(c.param(2), result);
}

void listAddHeaderFooter(TADOForm& db, const ActionCall& c)
{
    auto* t = table(db, c);
    if (!t)
        return;
    char* end = nullptr;
    const std::string& p = c.param(2);
    // Parameter 2 gives the line number, and strtol reads only leading digits: "3" gives 3 and
    // "2x" gives 2, while "", "abc" or any text with no leading number gives 1.
    long line = std::strtol(p.c_str(), &end, 10);
    if (p.empty() || end == p.c_str())
        line = 1;
    // True for 263 (omxListAddHeader), false for 264 (omxListAddFooter).
    t->ListAddHeaderFooter(c.id == 263, static_cast<int>(line), c.param(3), c.param(4));
}

void defineRelationship(TADOForm& db, const ActionCall& c)
{
    db.DefineRelationship(c.param(1), c.param(2), c.param(3), c.param(4), c.param(5));
}
void endRelationship(TADOForm& db, const ActionCall& c) { db.EndRelationship(c.param(1), c.param(2)); }
void defineValueList(TADOForm& db, const ActionCall& c)
{
    db.DefineValueList(c.param(1), c.param(2), c.param(3), c.param(4), c.param(5));
}
void dropIndex(TADOForm& db, const ActionCall& c) { db.DropIndex(c.param(1), c.param(2)); }
void refresh(TADOForm& db, const ActionCall& c) { db.RefreshTable(c.param(1)); }

void tableExists(TADOForm& db, const ActionCall& c)
{
    bool found = false;
    try {
        // If TableExists throws, the variable in parameter 2 is set to "False" before the
        // exception is rethrown, so it does not keep an earlier "True"; the error still
        // propagates.
        found = db.TableExists(c.param(1));
    } catch (...) {
        SetHostVariable(c.param(2), "False");
        throw;
    }
    SetHostVariable(c.param(2), found ? "True" : "False");
}

void fieldExists(TADOForm& db, const ActionCall& c)
{
    bool found = false;
    try {
        // Same pattern as tableExists, with the result variable in parameter 3.
        found = db.FieldExists(c.param(1), c.param(2));
    } catch (...) {
        SetHostVariable(c.param(3), "False");
        throw;
    }
    SetHostVariable(c.param(3), found ? "True" : "False");
}

void createView(TADOForm& db, const ActionCall& c) { db.CreateView(c.param(1), c.param(2)); }
void getProcedureNames(TADOForm& db, const ActionCall& c) { db.GetProcedureNames(c.param(1), c.param(2)); }
void getProcedureParameters(TADOForm& db, const ActionCall& c)
{
    db.GetProcedureParameters(c.param(1), c.param(2), c.param(3));
}

void popupValueList(TADOForm& db, const ActionCall& c)
{
    if (auto* t = table(db, c))
        t->PopupValueList(c.param(2), c.param(3), c.param(4), c.param(5));
}

void gridClientInfo(TADOForm& db, const ActionCall& c)
{
    if (auto* t = table(db, c))
        t->GetGridClientInfo(c.param(2), c.param(3));
}

// Reached only for a non-blank parameter 0, after reportWithoutDatabase declined; the flag is true
// for 282, as in the pre-lookup path.
void runReport(TADOForm& db, const ActionCall& c) { db.RunReport(c.param(1), c.param(2), c.id == 282, true); }

void listPrint(TADOForm& db, const ActionCall& c)
{
    if (auto* t = table(db, c))
        t->ListPrint(c.param(2));
}

struct DatabaseRoute {
    int id;
    DatabaseHandler handler;
};

// Each id appears once. The pre-lookup ids (200, 211, 269, 270, 272, 284 to 286) and the
// unregistered 230 have no entry here, while 282 and 283 appear in both tables.
constexpr DatabaseRoute kDatabaseRoutes[] = {
    {201, closeDatabase},
    {202, openTable},
    {203, closeTable},
    {204, execSql},
    {205, query},
    {206, showAll},
    {207, onTable<&TADOTableForm::Next>},
    {208, onTable<&TADOTableForm::Prior>},
    {209, onTable<&TADOTableForm::First>},
    {210, onTable<&TADOTableForm::Last>},
    {212, execProc},
    {213, addParameter},
    {214, clearParameters},
    {215, setParameter},
    {216, showGrid},
    {217, onTable<&TADOTableForm::HideGrid>},
    {218, setGridProperties},
    {219, getTableNames},
    {220, getIndexNames},
    {221, createIndex},
    {222, sort},
    {223, sort},
    {224, getFieldNames},
    {225, gotoRecord},
    {226, fileAndOptions<&TADOTableForm::ExportHTML>},
    {227, fileAndOptions<&TADOTableForm::ExportXML>},
    {228, fileAndOptions<&TADOTableForm::ExportCSV>},
    {229, fileAndOptions<&TADOTableForm::ImportCSV>},
    {231, getFieldNames},
    {232, onTable<&TADOTableForm::Append>},
    {233, deleteRecord},
    {234, deleteAll},
    {235, emptyTable},
    {236, aggregate},
    {237, aggregate},
    {238, aggregate},
    {239, aggregate},
    {240, setAutoEdit},
    {241, saveEdits},
    {242, onTable<&TADOTableForm::CancelEdits>},
    {243, replaceInField},
    {244, exportBlob},
    {245, find},
    {246, onTable<&TADOTableForm::FindNext>},
    {247, fieldToVar},
    {248, recordToVar},
    {249, varToRecord},
    {250, addField},
    {251, createTable},
    {252, dropTable},
    {253, dropField},
    {254, setFieldProperties},
    {255, tableGetter<&TADOTableForm::GetActiveField>},
    {256, tableText<&TADOTableForm::SetColumnTitles>},
    {257, tableText<&TADOTableForm::SetColumnOrder>},
    {258, tableText<&TADOTableForm::SetColumnWidths>},
    {259, tableGetter<&TADOTableForm::GetColumnWidths>},
    {260, tableText<&TADOTableForm::SetRowHeight>},
    {261, tableGetter<&TADOTableForm::GetRowHeight>},
    {262, listPrint},
    {263, listAddHeaderFooter},
    {264, listAddHeaderFooter},
    {265, onTable<&TADOTableForm::ListClearHeadersAndFooters>},
    {266, defineRelationship},
    {267, endRelationship},
    {268, defineValueList},
    {271, dropIndex},
    {273, refresh},
    {274, tableExists},
    {275, fieldExists},
    {276, createView},
    {277, getProcedureNames},
    {278, getProcedureParameters},
    {279, popupValueList},
    {280, tableText<&TADOTableForm::SetGridBackground>},
    {281, gridClientInfo},
    {282, runReport},
    {283, runReport},
};

} // namespace

PreLookupHandler findPreLookupHandler(int id)
{
    // Linear scan over the ten entries; returns null for any id not listed, which includes every
    // id served only on an open database.
    for (const auto& r : kPreLookupRoutes)
        if (r.id == id)
            return r.handler;
    return nullptr;
}

DatabaseHandler findDatabaseHandler(int id)
{
    // Linear scan; returns null for ids absent from the table, such as 230 or an id outside 200 to
    // 286.
    for (const auto& r : kDatabaseRoutes)
        if (r.id == id)
            return r.handler;
    return nullptr;
}

} // namespace omx
