/*
 * Holds the fixed table of registered actions and turns it into the calls the host's registration
 * callback expects. RegisterActions walks kActions in order and sends each category's header just
 * before that category's first action, so the table must stay sorted by category. Hints sit in one
 * lazily built array with a slot for every id from kFirstActionId to kLastActionId. Only
 * LoadActionHints fills the slots and only ClearActionHints empties them; ActionHint reads them,
 * so hints registered before LoadActionHints are empty. Name lookups go through FindAction, plus
 * one special case for the id that has a name but is not registered.
 */
#include "plugin/core/action_table.h"

#include "base/string_table.h"
#include "plugin/core/string_ids.h"

#include <array>
#include <iterator>

namespace omx::plugin
{
namespace
{

// Registration order. Categories: 0 Database, 1 Tables, 2 Grids,
// 3 Navigation, 4 Add/Modify, 5 Advanced Add/Modify, 6 Search/Query,
// 7 Advanced SQL, 8 Sort/Index, 9 Simple Reporting, 10 Advanced Reporting,
// 11 Import/Export, 12 Stored Procedures, 13 Math, 14 Misc.
constexpr ActionInfo kActions[] = {
    { 0, aidOpenDatabase, "omxOpenDatabase", "tt", "Database ID; file name or connection string" },
    { 0, aidOpenAccessDatabase, "omxOpenAccessDatabase", "ttt",
        "Database ID; file name; options or password" },
    { 0, aidCreateAccessDatabase, "omxCreateAccessDatabase", "tt", "file name; options" },
    { 0, aidCompactAccessDatabase, "omxCompactAccessDatabase", "tt", "file name; options" },
    { 0, aidCloseDatabase, "omxCloseDatabase", "t", "Database ID" },
    { 1, aidOpenTable, "omxOpenTable", "ttt", "Database ID; Table ID; record-change subroutine" },
    { 1, aidCreateTable, "omxCreateTable", "ttt", "Database ID; table name; field definitions" },
    { 1, aidCreateView, "omxCreateView", "ttt", "Database ID; table name; view name" },
    { 1, aidDropTable, "omxDropTable", "tt", "Database ID; table name" },
    { 1, aidCloseTable, "omxCloseTable", "tt", "Database ID; Table ID" },
    { 1, aidGetTableNames, "omxGetTableNames", "ttv", "Database ID; delimiter; result variable" },
    { 1, aidGetFieldNames, "omxGetFieldNames", "tttv",
        "Database ID; Table ID; delimiter; result variable" },
    { 1, aidGetFieldDefs, "omxGetFieldDefs", "tttv",
        "Database ID; Table ID; delimiter; result variable" },
    { 1, aidAddField, "omxAddField", "tttt",
        "Database ID; table name; field name; field definition" },
    { 1, aidDropField, "omxDropField", "ttt", "Database ID; table name; field name" },
    { 1, aidTableExists, "omxTableExists", "ttv", "Database ID; table name; result variable" },
    { 1, aidFieldExists, "omxFieldExists", "tttv",
        "Database ID; table name; field name; result variable" },
    { 1, aidDefineRelationship, "omxDefineRelationship", "tttttt",
        "Database ID; master Table ID; master field; detail Table ID; detail field; field mask" },
    { 1, aidEndRelationship, "omxEndRelationship", "ttt",
        "Database ID; master Table ID; detail Table ID" },
    { 2, aidShowGrid, "omxShowGrid", "tto", "Database ID; Table ID; host object name" },
    { 2, aidHideGrid, "omxHideGrid", "tt", "Database ID; Table ID" },
    { 2, aidSetGridProperties, "omxSetGridProperties", "ttt", "Database ID; Table ID; options" },
    { 2, aidSetGridBackground, "omxSetGridBackground", "ttf",
        "Database ID; Table ID; picture file" },
    { 2, aidSetFieldProperties, "omxSetFieldProperties", "tttt",
        "Database ID; Table ID; field name; options" },
    { 2, aidSetColumnTitles, "omxSetColumnTitles", "ttt", "Database ID; Table ID; titles" },
    { 2, aidSetColumnOrder, "omxSetColumnOrder", "ttt", "Database ID; Table ID; field list" },
    { 2, aidSetColumnWidths, "omxSetColumnWidths", "ttt", "Database ID; Table ID; widths" },
    { 2, aidGetColumnWidths, "omxGetColumnWidths", "ttv",
        "Database ID; Table ID; result variable" },
    { 2, aidSetRowHeight, "omxSetRowHeight", "ttt", "Database ID; Table ID; row height" },
    { 2, aidGetRowHeight, "omxGetRowHeight", "ttv", "Database ID; Table ID; result variable" },
    { 2, aidGetGridClientInfo, "omxGetGridClientInfo", "ttvv",
        "Database ID; Table ID; width variable; height variable" },
    { 2, aidGetActiveField, "omxGetActiveField", "ttv", "Database ID; Table ID; result variable" },
    { 2, aidDefineValueList, "omxDefineValueList", "tttttt",
        "Database ID; Table ID; field name; lookup Table ID; lookup key field; lookup display "
        "field" },
    { 2, aidPopupValueList, "omxPopupValueList", "tttttv",
        "Database ID; Table ID; key field; display field; options; result variable" },
    { 3, aidNext, "omxNext", "tt", "Database ID; Table ID" },
    { 3, aidPrev, "omxPrev", "tt", "Database ID; Table ID" },
    { 3, aidFirst, "omxFirst", "tt", "Database ID; Table ID" },
    { 3, aidLast, "omxLast", "tt", "Database ID; Table ID" },
    { 3, aidGotoRecord, "omxGotoRecord", "ttn", "Database ID; Table ID; record number" },
    { 4, aidAddRecord, "omxAddRecord", "tt", "Database ID; Table ID" },
    { 4, aidDeleteRecord, "omxDeleteRecord", "tt", "Database ID; Table ID" },
    { 4, aidDeleteAll, "omxDeleteAll", "tt", "Database ID; Table ID" },
    { 4, aidEmptyTable, "omxEmptyTable", "tt", "Database ID; Table ID" },
    { 4, aidStrReplace, "omxStrReplace", "ttttt",
        "Database ID; Table ID; field name; text to find; replacement" },
    { 4, aidRefresh, "omxRefresh", "tt", "Database ID; Table ID" },
    { 5, aidSetAutoEdit, "omxSetAutoEdit", "ttt", "Database ID; Table ID; yes/no word" },
    { 5, aidSaveEdits, "omxSaveEdits", "tt", "Database ID; Table ID" },
    { 5, aidCancelEdits, "omxCancelEdits", "tt", "Database ID; Table ID" },
    { 6, aidQuery, "omxQuery", "ttt", "Database ID; Table ID; query text" },
    { 6, aidShowAll, "omxShowAll", "tt", "Database ID; Table ID" },
    { 6, aidFind, "omxFind", "ttttt", "Database ID; Table ID; field names; text to find; options" },
    { 6, aidFindNext, "omxFindNext", "tt", "Database ID; Table ID" },
    { 7, aidExecSQL, "omxExecSQL", "ttt",
        "Database ID; SQL text (\"|\" as line break); results Table ID" },
    { 8, aidSort, "omxSort", "ttt", "Database ID; Table ID; sort fields" },
    { 8, aidUnSort, "omxUnSort", "tt", "Database ID; Table ID" },
    { 8, aidGetIndexNames, "omxGetIndexNames", "tttv",
        "Database ID; table name; delimiter; result variable" },
    { 8, aidCreateIndex, "omxCreateIndex", "ttttt",
        "Database ID; table name; field names; index name; options" },
    { 8, aidDropIndex, "omxDropIndex", "ttt", "Database ID; table name; index name" },
    { 9, aidListPrint, "omxListPrint", "ttt", "Database ID; Table ID; options" },
    { 9, aidListAddHeader, "omxListAddHeader", "ttttt",
        "Database ID; Table ID; line number; text; options" },
    { 9, aidListAddFooter, "omxListAddFooter", "ttttt",
        "Database ID; Table ID; line number; text; options" },
    { 9, aidListClearHeadersAndFooters, "omxListClearHeadersAndFooters", "tt",
        "Database ID; Table ID" },
    { 10, aidPrintReport, "omxPrintReport", "tft",
        "Database ID (may be empty); report file; options" },
    { 10, aidPreviewReport, "omxPreviewReport", "tft",
        "Database ID (may be empty); report file; options" },
    { 10, aidSetPreviewHints, "omxSetPreviewHints", "t", "options" },
    { 11, aidImportFromCSV, "omxImportFromCSV", "tttt",
        "Database ID; Table ID; file name; options" },
    { 11, aidExportToCSV, "omxExportToCSV", "tttt", "Database ID; Table ID; file name; options" },
    { 11, aidExportToHTML, "omxExportToHTML", "tttt", "Database ID; Table ID; file name; options" },
    { 11, aidExportToXML, "omxExportToXML", "tttt", "Database ID; Table ID; file name; options" },
    { 11, aidExportBlob, "omxExportBlob", "tttt", "Database ID; Table ID; field name; file name" },
    { 11, aidFieldToVar, "omxFieldToVar", "tttvt",
        "Database ID; Table ID; field name; result variable; options" },
    { 11, aidRecordToVar, "omxRecordToVar", "ttvt",
        "Database ID; Table ID; result variable; options" },
    { 11, aidVarToRecord, "omxVarToRecord", "tttt",
        "Database ID; Table ID; formatted text; options" },
    { 12, aidGetProcedureNames, "omxGetProcedureNames", "ttv",
        "Database ID; delimiter; result variable" },
    { 12, aidGetProcedureParameters, "omxGetProcedureParameters", "tttv",
        "Database ID; procedure name; delimiter; result variable" },
    { 12, aidSetParameter, "omxSetParameter", "ttt", "Database ID; parameter name; value" },
    { 12, aidAddParameter, "omxAddParameter", "tttttt",
        "Database ID; parameter name; type; direction; size; value" },
    { 12, aidClearParameters, "omxClearParameters", "tt", "Database ID; yes/no word" },
    { 12, aidExecProc, "omxExecProc", "ttt", "Database ID; procedure name; results Table ID" },
    { 13, aidSum, "omxSum", "tttv", "Database ID; Table ID; field name; result variable" },
    { 13, aidMin, "omxMin", "tttv", "Database ID; Table ID; field name; result variable" },
    { 13, aidMax, "omxMax", "tttv", "Database ID; Table ID; field name; result variable" },
    { 13, aidAvg, "omxAvg", "tttv", "Database ID; Table ID; field name; result variable" },
    { 14, aidShowErrors, "omxShowErrors", "t", "yes/no word" },
    { 14, aidTranslateHints, "omxTranslateHints", "t", "options" },
    { 14, aidPopupDateSelector, "omxPopupDateSelector", "tv", "options; result variable" },
};
// Keeps the table and the header's count in step: 86 entries, one for every id from 200 to 286
// except 230.
static_assert(std::size(kActions) == kRegisteredActionCount);

// Named, with a hint, but neither registered nor run.
constexpr ActionInfo kImportFromXml = { 11, aidImportFromXML, "omxImportFromXML", "tttt",
    "Database ID; Table ID; file name; options" };

// A function-local static, so the array exists on first use whatever order static objects are
// built in.
std::array<std::string, kActionCount>& hints()
{
    // kActionCount slots (87), one per id. The unregistered id 230 also has a slot, so
    // LoadActionHints fills a hint for it too.
    static std::array<std::string, kActionCount> table;
    return table;
}

// Accepts 200 to 286 inclusive, including 230, which FindAction does not know.
bool validId(int id)
{
    return id >= kFirstActionId && id <= kLastActionId;
}

std::uint8_t kindByte(char letter)
{
    // Any letter not listed here, 't' included, maps to apkText.
    switch (letter) {
    case 'n':
        return apkNumber;
    case 'f':
        return apkFile;
    case 'v':
        return apkVariable;
    case 'o':
        return apkHostObject;
    default:
        return apkText;
    }
}

void registerAction(TqRegisterActionFn callback, const ActionInfo& action)
{
    // Each byte is the kind of one parameter; for "tttv" this gives {1, 1, 1, 6}.
    const auto kinds = ActionParamKinds(action);
    // Copied into a std::string, because a string_view does not promise the terminating null that
    // c_str gives.
    const std::string name(ActionName(action.id));
    // The pointers passed in point at `name` and `kinds`, which live only until this function
    // returns. The hint is a reference into the static hint array. The parameter count is passed
    // twice.
    callback(action.id, name.c_str(), ActionHint(action.id).c_str(), kinds.data(),
        static_cast<int>(kinds.size()), static_cast<int>(kinds.size()));
}

void registerCategory(TqRegisterActionFn callback, int category)
{
    // A single zero byte, passed as an array of length 1 with a declared count of 0, as the header
    // entry.
    static constexpr unsigned char kNoKinds[1] = { 0 };
    // Category headers always use id 0 and an empty hint.
    callback(0, ActionCategoryName(category).c_str(), "", kNoKinds, 1, 0);
}

} // namespace

std::string_view ActionName(int id)
{
    // Checked first because kImportFromXml is not in kActions, so FindAction would return null for
    // 230.
    if (id == kImportFromXml.id)
        return kImportFromXml.name;
    const ActionInfo* action = FindAction(id);
    // The view points at a string literal, so it never dangles. Unknown ids give an empty view.
    return action ? std::string_view(action->name) : std::string_view();
}

const std::string& ActionHint(int id)
{
    // The static empty string gives invalid ids a reference that stays valid.
    static const std::string empty;
    // The slot is the id minus 200, so id 245 reads slot 45. The reference stays valid, but its
    // text changes on the next load or clear.
    return validId(id) ? hints()[static_cast<std::size_t>(id - kFirstActionId)] : empty;
}

void LoadActionHints()
{
    // String number sidFirstActionHint + (id - 200) is loaded into slot (id - 200). For example,
    // id 286 loads sidFirstActionHint + 86 into the last slot, 86.
    for (int id = kFirstActionId; id <= kLastActionId; ++id)
        hints()[static_cast<std::size_t>(id - kFirstActionId)]
            = LoadStr(sidFirstActionHint + id - kFirstActionId);
}

void ClearActionHints()
{
    // Only the strings are emptied; the array keeps all 87 slots.
    for (auto& hint : hints())
        hint.clear();
}

const ActionInfo* FindAction(int id)
{
    // A linear search over 86 entries. The result points into the static table, so it stays valid
    // for the whole run.
    for (const auto& action : kActions)
        if (action.id == id)
            return &action;
    // This is the result for 230 and for any id outside the table.
    return nullptr;
}

std::span<const ActionInfo> RegisteredActions()
{
    // A view over the whole constexpr table, in registration order.
    return kActions;
}

std::string ActionCategoryName(int category)
{
    // There is no range check; `category` is added straight to sidFirstCategory, so only 0 to 14
    // map to the 15 category names.
    return LoadStr(sidFirstCategory + category);
}

std::vector<std::uint8_t> ActionParamKinds(const ActionInfo& action)
{
    std::vector<std::uint8_t> kinds;
    // Reads the null-terminated kinds string one letter per parameter; an empty string gives no
    // bytes.
    for (const char* k = action.kinds; *k; ++k)
        kinds.push_back(kindByte(*k));
    return kinds;
}

void RegisterActions(TqRegisterActionFn callback)
{
    // A null callback means no registration calls at all.
    if (!callback)
        return;
    // Starts below 0 so that the first action, in category 0, first sends header 0.
    int category = -1;
    for (const auto& action : kActions) {
        // The loop catches up one category at a time. A category with no actions would still get
        // its header, just before the next non-empty one. With categories 0 to 14 all in use, this
        // makes 15 headers plus 86 actions, which is 101 calls.
        while (category < action.category)
            registerCategory(callback, ++category);
        // Each action follows its category's header. The registration order is the table order,
        // not the order of the ids.
        registerAction(callback, action);
    }
}

} // namespace omx::plugin
