#pragma once

#include "plugin/core/tq_abi.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The action vocabulary: every action's id, name and parameter kinds, the
// hints the host shows, the categories, and the fixed order in which the
// plug-in registers them with the host. Ids are what stored publications
// keep, so they never change.

namespace omx::plugin
{

// Every action id, named once: the registration table, the routing table
// and the action editor's pages use these names.
enum ActionId : int {
    aidOpenDatabase = 200,
    aidCloseDatabase = 201,
    aidOpenTable = 202,
    aidCloseTable = 203,
    aidExecSQL = 204,
    aidQuery = 205,
    aidShowAll = 206,
    aidNext = 207,
    aidPrev = 208,
    aidFirst = 209,
    aidLast = 210,
    aidShowErrors = 211,
    aidExecProc = 212,
    aidAddParameter = 213,
    aidClearParameters = 214,
    aidSetParameter = 215,
    aidShowGrid = 216,
    aidHideGrid = 217,
    aidSetGridProperties = 218,
    aidGetTableNames = 219,
    aidGetIndexNames = 220,
    aidCreateIndex = 221,
    aidSort = 222,
    aidUnSort = 223,
    aidGetFieldNames = 224,
    aidGotoRecord = 225,
    aidExportToHTML = 226,
    aidExportToXML = 227,
    aidExportToCSV = 228,
    aidImportFromCSV = 229,
    aidImportFromXML = 230,
    aidGetFieldDefs = 231,
    aidAddRecord = 232,
    aidDeleteRecord = 233,
    aidDeleteAll = 234,
    aidEmptyTable = 235,
    aidSum = 236,
    aidMin = 237,
    aidMax = 238,
    aidAvg = 239,
    aidSetAutoEdit = 240,
    aidSaveEdits = 241,
    aidCancelEdits = 242,
    aidStrReplace = 243,
    aidExportBlob = 244,
    aidFind = 245,
    aidFindNext = 246,
    aidFieldToVar = 247,
    aidRecordToVar = 248,
    aidVarToRecord = 249,
    aidAddField = 250,
    aidCreateTable = 251,
    aidDropTable = 252,
    aidDropField = 253,
    aidSetFieldProperties = 254,
    aidGetActiveField = 255,
    aidSetColumnTitles = 256,
    aidSetColumnOrder = 257,
    aidSetColumnWidths = 258,
    aidGetColumnWidths = 259,
    aidSetRowHeight = 260,
    aidGetRowHeight = 261,
    aidListPrint = 262,
    aidListAddHeader = 263,
    aidListAddFooter = 264,
    aidListClearHeadersAndFooters = 265,
    aidDefineRelationship = 266,
    aidEndRelationship = 267,
    aidDefineValueList = 268,
    aidCreateAccessDatabase = 269,
    aidOpenAccessDatabase = 270,
    aidDropIndex = 271,
    aidTranslateHints = 272,
    aidRefresh = 273,
    aidTableExists = 274,
    aidFieldExists = 275,
    aidCreateView = 276,
    aidGetProcedureNames = 277,
    aidGetProcedureParameters = 278,
    aidPopupValueList = 279,
    aidSetGridBackground = 280,
    aidGetGridClientInfo = 281,
    aidPreviewReport = 282,
    aidPrintReport = 283,
    aidSetPreviewHints = 284,
    aidCompactAccessDatabase = 285,
    aidPopupDateSelector = 286,
};

constexpr int kFirstActionId = aidOpenDatabase;
constexpr int kLastActionId = aidPopupDateSelector;
constexpr int kActionCount = kLastActionId - kFirstActionId + 1; // 87 names
constexpr int kRegisteredActionCount = 86; // all but 230
constexpr int kCategoryCount = 15;

// The kind byte of each declared parameter.
enum ActionParamKind : std::uint8_t {
    apkText = 1,
    apkNumber = 3,
    apkFile = 5,
    apkVariable = 6,
    apkHostObject = 8,
};

// One registered action: its category (0-based, registration order), id,
// name, kinds ("t", "n", "f", "v", "o" per parameter) and what each
// parameter means ("; " between them; the reference in docs/actions.md
// shows them).
struct ActionInfo {
    int category;
    ActionId id;
    const char* name;
    const char* kinds;
    const char* params;
};

// The name of action `id` (ids 200 to 286, 230 included); empty otherwise.
std::string_view ActionName(int id);

// The hint of action `id`: empty in the run-time library and before
// LoadActionHints.
const std::string& ActionHint(int id);

// Fills the hints from the string table (string 800 + id); the design-time
// library calls it at start-up. ClearActionHints empties them again.
void LoadActionHints();
void ClearActionHints();

// The registered action `id`, or null (230 and unknown ids).
const ActionInfo* FindAction(int id);

// Every registered action, in registration order.
std::span<const ActionInfo> RegisteredActions();

// The name of category `category` (0-based) from the string table.
std::string ActionCategoryName(int category);

// The kind bytes of an action's parameters.
std::vector<std::uint8_t> ActionParamKinds(const ActionInfo& action);

// Makes the 101 registration calls: each category header (id 0, the
// category's name, empty hint, one 0 kind byte, count 0) followed by its
// actions in table order. Does nothing for a null callback.
void RegisterActions(TqRegisterActionFn registerAction);

} // namespace omx::plugin
