/*
 * Holds the fixed action vocabulary and turns it into host registration calls. kActions gives each
 * registered action a category, id, name and a kind string with one letter per parameter.
 * FindAction and ActionName search it, ActionParamKinds turns the letters into kind bytes, and
 * RegisterActions walks it in order, sending a category header whenever the category advances.
 * Hints sit in a separate static array indexed by id minus 200 and stay empty until
 * LoadActionHints fills them from the string table, so registration passes whatever hints are
 * loaded at that moment. Id 230 has a name and a hint slot but no kActions entry.
 */
#include "plugin/action_table.h"

#include "base/string_table.h"

#include <array>
#include <iterator>

namespace omx
{
namespace
{

// Registration order. Categories: 0 Database, 1 Tables, 2 Grids,
// 3 Navigation, 4 Add/Modify, 5 Advanced Add/Modify, 6 Search/Query,
// 7 Advanced SQL, 8 Sort/Index, 9 Simple Reporting, 10 Advanced Reporting,
// 11 Import/Export, 12 Stored Procedures, 13 Math, 14 Misc.
constexpr ActionInfo kActions[] = {
    { 0, 200, "omxOpenDatabase", "tt" },
    { 0, 270, "omxOpenAccessDatabase", "ttt" },
    { 0, 269, "omxCreateAccessDatabase", "tt" },
    { 0, 285, "omxCompactAccessDatabase", "tt" },
    { 0, 201, "omxCloseDatabase", "t" },
    { 1, 202, "omxOpenTable", "ttt" },
    { 1, 251, "omxCreateTable", "ttt" },
    { 1, 276, "omxCreateView", "ttt" },
    { 1, 252, "omxDropTable", "tt" },
    { 1, 203, "omxCloseTable", "tt" },
    { 1, 219, "omxGetTableNames", "ttv" },
    { 1, 224, "omxGetFieldNames", "tttv" },
    { 1, 231, "omxGetFieldDefs", "tttv" },
    { 1, 250, "omxAddField", "tttt" },
    { 1, 253, "omxDropField", "ttt" },
    { 1, 274, "omxTableExists", "ttv" },
    { 1, 275, "omxFieldExists", "tttv" },
    { 1, 266, "omxDefineRelationship", "tttttt" },
    { 1, 267, "omxEndRelationship", "ttt" },
    { 2, 216, "omxShowGrid", "tto" },
    { 2, 217, "omxHideGrid", "tt" },
    { 2, 218, "omxSetGridProperties", "ttt" },
    { 2, 280, "omxSetGridBackground", "ttf" },
    { 2, 254, "omxSetFieldProperties", "tttt" },
    { 2, 256, "omxSetColumnTitles", "ttt" },
    { 2, 257, "omxSetColumnOrder", "ttt" },
    { 2, 258, "omxSetColumnWidths", "ttt" },
    { 2, 259, "omxGetColumnWidths", "ttv" },
    { 2, 260, "omxSetRowHeight", "ttt" },
    { 2, 261, "omxGetRowHeight", "ttv" },
    { 2, 281, "omxGetGridClientInfo", "ttvv" },
    { 2, 255, "omxGetActiveField", "ttv" },
    { 2, 268, "omxDefineValueList", "tttttt" },
    { 2, 279, "omxPopupValueList", "tttttv" },
    { 3, 207, "omxNext", "tt" },
    { 3, 208, "omxPrev", "tt" },
    { 3, 209, "omxFirst", "tt" },
    { 3, 210, "omxLast", "tt" },
    { 3, 225, "omxGotoRecord", "ttn" },
    { 4, 232, "omxAddRecord", "tt" },
    { 4, 233, "omxDeleteRecord", "tt" },
    { 4, 234, "omxDeleteAll", "tt" },
    { 4, 235, "omxEmptyTable", "tt" },
    { 4, 243, "omxStrReplace", "ttttt" },
    { 4, 273, "omxRefresh", "tt" },
    { 5, 240, "omxSetAutoEdit", "ttt" },
    { 5, 241, "omxSaveEdits", "tt" },
    { 5, 242, "omxCancelEdits", "tt" },
    { 6, 205, "omxQuery", "ttt" },
    { 6, 206, "omxShowAll", "tt" },
    { 6, 245, "omxFind", "ttttt" },
    { 6, 246, "omxFindNext", "tt" },
    { 7, 204, "omxExecSQL", "ttt" },
    { 8, 222, "omxSort", "ttt" },
    { 8, 223, "omxUnSort", "tt" },
    { 8, 220, "omxGetIndexNames", "tttv" },
    { 8, 221, "omxCreateIndex", "ttttt" },
    { 8, 271, "omxDropIndex", "ttt" },
    { 9, 262, "omxListPrint", "ttt" },
    { 9, 263, "omxListAddHeader", "ttttt" },
    { 9, 264, "omxListAddFooter", "ttttt" },
    { 9, 265, "omxListClearHeadersAndFooters", "tt" },
    { 10, 283, "omxPrintReport", "tft" },
    { 10, 282, "omxPreviewReport", "tft" },
    { 10, 284, "omxSetPreviewHints", "t" },
    { 11, 229, "omxImportFromCSV", "tttt" },
    { 11, 228, "omxExportToCSV", "tttt" },
    { 11, 226, "omxExportToHTML", "tttt" },
    { 11, 227, "omxExportToXML", "tttt" },
    { 11, 244, "omxExportBlob", "tttt" },
    { 11, 247, "omxFieldToVar", "tttvt" },
    { 11, 248, "omxRecordToVar", "ttvt" },
    { 11, 249, "omxVarToRecord", "tttt" },
    { 12, 277, "omxGetProcedureNames", "ttv" },
    { 12, 278, "omxGetProcedureParameters", "tttv" },
    { 12, 215, "omxSetParameter", "ttt" },
    { 12, 213, "omxAddParameter", "tttttt" },
    { 12, 214, "omxClearParameters", "tt" },
    { 12, 212, "omxExecProc", "ttt" },
    { 13, 236, "omxSum", "tttv" },
    { 13, 237, "omxMin", "tttv" },
    { 13, 238, "omxMax", "tttv" },
    { 13, 239, "omxAvg", "tttv" },
    { 14, 211, "omxShowErrors", "t" },
    { 14, 272, "omxTranslateHints", "t" },
    { 14, 286, "omxPopupDateSelector", "tv" },
};
// Compilation fails if an action is added to or removed from kActions without updating
// kRegisteredActionCount.
static_assert(std::size(kActions) == kRegisteredActionCount);

// Named, with a hint, but neither registered nor run.
constexpr ActionInfo kImportFromXml = { 11, 230, "omxImportFromXML", "tttt" };

// Category c uses string 2213 + c, so Database (0) is 2213 and Misc (14) is 2227.
constexpr int kFirstCategoryString = 2213;
// The hint of an id is string 1000 + id - 200: id 207 reads string 1007, and id 286 reads 1086.
constexpr int kFirstHintString = 1000;

std::array<std::string, kActionCount>& hints()
{
    // One function-local array for the whole process, created on first use; the slot is id - 200,
    // giving 87 slots, one of them for 230.
    static std::array<std::string, kActionCount> table;
    return table;
}

bool validId(int id)
{
    // The bounds are inclusive: 200 and 286 pass, and so does the unregistered 230.
    return id >= kFirstActionId && id <= kLastActionId;
}

std::uint8_t kindByte(char letter)
{
    switch (letter) {
    case 'n':
        return apkNumber;
    case 'f':
        return apkFile;
    case 'v':
        return apkVariable;
    case 'o':
        return apkHostObject;
    // Any letter not listed, 't' included, maps to apkText; "ttv" becomes the bytes 1, 1, 6.
    default:
        return apkText;
    }
}

void registerAction(TqRegisterActionFn callback, const ActionInfo& action)
{
    const auto kinds = ActionParamKinds(action);
    // std::string_view promises no terminator, so the name is copied for c_str; the kind count
    // goes into both of the last two arguments.
    const std::string name(ActionName(action.id));
    callback(action.id, name.c_str(), ActionHint(action.id).c_str(), kinds.data(),
        static_cast<int>(kinds.size()), static_cast<int>(kinds.size()));
}

void registerCategory(TqRegisterActionFn callback, int category)
{
    static constexpr unsigned char kNoKinds[1] = { 0 };
    callback(0, LoadStr(kFirstCategoryString + category).c_str(), "", kNoKinds, 1, 0);
}

} // namespace

std::string_view ActionName(int id)
{
    // 230 is checked first because it has no kActions entry; other unknown ids give an empty view,
    // and every non-empty view points at a string literal.
    if (id == kImportFromXml.id)
        return kImportFromXml.name;
    const ActionInfo* action = FindAction(id);
    return action ? std::string_view(action->name) : std::string_view();
}

const std::string& ActionHint(int id)
{
    static const std::string empty;
    // Out-of-range ids get a reference to one shared static empty string; the references stay
    // valid, but their text changes with LoadActionHints and ClearActionHints.
    return validId(id) ? hints()[static_cast<std::size_t>(id - kFirstActionId)] : empty;
}

void LoadActionHints()
{
    for (int id = kFirstActionId; id <= kLastActionId; ++id)
        hints()[static_cast<std::size_t>(id - kFirstActionId)]
            = LoadStr(kFirstHintString + id - kFirstActionId);
}

void ClearActionHints()
{
    // Empties each string but keeps all 87 slots, so ActionHint keeps working.
    for (auto& hint : hints())
        hint.clear();
}

const ActionInfo* FindAction(int id)
{
    for (const auto& action : kActions)
        if (action.id == id)
            return &action;
    return nullptr;
}

std::vector<std::uint8_t> ActionParamKinds(const ActionInfo& action)
{
    std::vector<std::uint8_t> kinds;
    // Stops at the terminating NUL; an empty kind string gives an empty vector.
    for (const char* k = action.kinds; *k; ++k)
        kinds.push_back(kindByte(*k));
    return kinds;
}

void RegisterActions(TqRegisterActionFn callback)
{
    if (!callback)
        return;
    int category = -1;
    for (const auto& action : kActions) {
        // Starting from -1, the while loop sends the header of every category up to the current
        // action's before that action, so omxOpenTable (category 1) is preceded by header 1. This
        // relies on kActions having non-decreasing categories: a lower category appearing later
        // would get no header.
        while (category < action.category)
            registerCategory(callback, ++category);
        registerAction(callback, action);
    }
}

} // namespace omx
