// The routes of the actions that show or draw: grids and table windows,
// popups, list printing, the HTML and XML exports (they write what the grid
// shows), reports and their preview. They run in the user-interface module;
// the core's routes (action_routes.cpp) lead here.

#include "plugin/ui/ui_action_routes.h"

#include "base/text.h"

#include "plugin/core/database/ado_form.h"
#include "plugin/core/database/ado_table_form.h"
#include "plugin/core/database/database_list.h"
#include "plugin/core/host_helpers.h"
#include "plugin/ui/database/report_runner.h"
#include "plugin/ui/database/table_grid_actions.h"
#include "plugin/ui/popups.h"

#include <cstdlib>

namespace omx::plugin
{
namespace
{

// The background picture's name is used as written (SetGridBackground
// trims it): a bare name is not looked up in the publication folder.
void setGridBackground(TADOForm& db, const ActionCall& c)
{
    // When RouteTable gives null the action does nothing further here, as in the other table
    // routes below.
    if (auto* t = RouteTable(db, c))
        SetGridBackground(*t, c.param(2));
}

// Param 0 carries the options and param 1 the variable to write.
bool popupDateSelector(const ActionCall& c)
{
    PopupDateSelector(c.param(0), c.param(1));
    return true;
}

bool setPreviewHints(const ActionCall& c)
{
    SetPreviewTexts(c.param(0));
    return true;
}

bool reportWithoutDatabase(const ActionCall& c)
{
    // Param 1 is the report file resolved by ActionFilePath; one handler serves both report
    // actions and previews only for aidPreviewReport.
    RunReportWithoutDatabase(ActionFilePath(c.param(1)), c.param(2), c.id == aidPreviewReport);
    return true;
}
void showGrid(TADOForm& db, const ActionCall& c)
{
    auto* t = RouteTable(db, c);
    if (!t)
        return;
    // A different table found under the name in param 2 is hidden before the routed table is shown
    // under it; the routed table itself is not hidden.
    if (auto* other = db.FindTableInObject(c.param(2)); other && other != t)
        HideGrid(*other);
    ShowGrid(*t, c.param(2));
}

void setGridProperties(TADOForm& db, const ActionCall& c)
{
    if (auto* t = RouteTable(db, c))
        SetGridProperties(*t, c.param(2));
}

void setFieldProperties(TADOForm& db, const ActionCall& c)
{
    if (auto* t = RouteTable(db, c))
        SetFieldProperties(*t, c.param(2), c.param(3));
}

// Getters whose variable is always written: empty when the table is not open.
template <std::string (*Function)(TADOTableForm&)>
void tableGetter(TADOForm& db, const ActionCall& c)
{
    std::string result;
    if (auto* t = RouteTable(db, c))
        result = Function(*t);
    SetHostVariable(c.param(2), result);
}

void listAddHeaderFooter(TADOForm& db, const ActionCall& c)
{
    auto* t = RouteTable(db, c);
    if (!t)
        return;
    char* end = nullptr;
    const std::string& p = c.param(2);
    // The line number is read as a base-10 integer; an empty or non-numeric param gives 1, so "3x"
    // gives 3 and "x" gives 1.
    long line = std::strtol(p.c_str(), &end, 10);
    if (p.empty() || end == p.c_str())
        line = 1;
    // One handler serves both actions; only aidListAddHeader adds a header, otherwise a footer.
    ListAddHeaderFooter(
        *t, c.id == aidListAddHeader, static_cast<int>(line), c.param(3), c.param(4));
}

void defineValueList(TADOForm& db, const ActionCall& c)
{
    // Works on the database itself, not a routed table, passing params 1 to 5 as given.
    DefineValueList(db, c.param(1), c.param(2), c.param(3), c.param(4), c.param(5));
}
void popupValueList(TADOForm& db, const ActionCall& c)
{
    // Params 2 to 5 become the key field, display field, options and variable of the popup.
    if (auto* t = RouteTable(db, c))
        PopupValueList(*t, c.param(2), c.param(3), c.param(4), c.param(5));
}

void gridClientInfo(TADOForm& db, const ActionCall& c)
{
    if (auto* t = RouteTable(db, c))
        GetGridClientInfo(*t, c.param(2), c.param(3));
}

void runReport(TADOForm& db, const ActionCall& c)
{
    // With a database, the resolved report path and param 2 go to RunReport, preview chosen by
    // action id as without one.
    RunReport(db, ActionFilePath(c.param(1)), c.param(2), c.id == aidPreviewReport, true);
}

void listPrint(TADOForm& db, const ActionCall& c)
{
    if (auto* t = RouteTable(db, c))
        ListPrint(*t, c.param(2));
}

// Each entry pairs an action id with a handler that runs without a database and one that takes the
// opened database; a null slot means the action is not served that way. The two report actions
// fill both slots, so the caller's path decides which runs.
constexpr ActionRoute kUiRoutes[] = {
    { aidShowGrid, nullptr, showGrid },
    { aidHideGrid, nullptr, OnTable<&HideGrid> },
    { aidSetGridProperties, nullptr, setGridProperties },
    { aidExportToHTML, nullptr, OnTableFile<&ExportHTML> },
    { aidExportToXML, nullptr, OnTableFile<&ExportXML> },
    { aidSetFieldProperties, nullptr, setFieldProperties },
    { aidGetActiveField, nullptr, tableGetter<&GetActiveField> },
    { aidSetColumnTitles, nullptr, OnTableText<&SetColumnTitles> },
    { aidSetColumnOrder, nullptr, OnTableText<&SetColumnOrder> },
    { aidSetColumnWidths, nullptr, OnTableText<&SetColumnWidths> },
    { aidGetColumnWidths, nullptr, tableGetter<&GetColumnWidths> },
    { aidSetRowHeight, nullptr, OnTableText<&SetRowHeight> },
    { aidGetRowHeight, nullptr, tableGetter<&GetRowHeight> },
    { aidListPrint, nullptr, listPrint },
    { aidListAddHeader, nullptr, listAddHeaderFooter },
    { aidListAddFooter, nullptr, listAddHeaderFooter },
    { aidListClearHeadersAndFooters, nullptr, OnTable<&ListClearHeadersAndFooters> },
    { aidDefineValueList, nullptr, defineValueList },
    { aidPopupValueList, nullptr, popupValueList },
    { aidSetGridBackground, nullptr, setGridBackground },
    { aidGetGridClientInfo, nullptr, gridClientInfo },
    { aidPreviewReport, reportWithoutDatabase, runReport },
    { aidPrintReport, reportWithoutDatabase, runReport },
    { aidSetPreviewHints, setPreviewHints, nullptr },
    { aidPopupDateSelector, popupDateSelector, nullptr },
};

} // namespace

// A linear search over the short table; the first matching entry is returned, null for an id not
// listed.
const ActionRoute* FindUiRoute(int id)
{
    for (const auto& r : kUiRoutes)
        if (r.id == id)
            return &r;
    return nullptr;
}

} // namespace omx::plugin
