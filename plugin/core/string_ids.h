#pragma once

#include "base/string_table.h"

// The ids of the string table (resources/strings/) that the plug-in's code
// loads, named once. The texts themselves live in the string table; "Yes"
// and "No", which the lower layers load too, are named in base/string_table.h.

namespace omx::plugin
{

enum StringId : int {
    sidOK = 102,
    sidNavigatorHints = 104,
    sidErrorCaption = 105,
    sidNeedsHostVersion = 106,
    sidUnknownError = 107,
    sidTableNotOpen = 108,
    sidInvalidFieldNameFmt = 109,
    sidTableNotOpened = 110,
    sidTableExists = 111,
    sidMasterDetailTypes = 112,
    sidMasterDetailSameTable = 113,
    sidConnected = 114,
    sidReadOnlyTable = 115,
    sidInvalidFieldName = 116,
    sidDatabaseEmpty = 117,
    sidNoMatchingImportFields = 118,
    sidBlobEmpty = 119,
    sidNotABlobField = 120,
    sidTableEmpty = 121,
    sidFieldNotNumeric = 122,
    sidNoSuchObject = 123,
    sidNoRelationship = 124,
    sidNoMatchingRecords = 125,
    sidUnknownFileType = 126,
    sidFileMissing = 127,
    sidInvalidDatabaseId = 130,
    sidPluginHint = 131,
    sidDatabaseIsOpen = 134,
    // Hint of action id n: sidFirstActionHint + n - 200.
    sidFirstActionHint = 1000,
    // The 15 category names, in registration order.
    sidFirstCategory = 2213,
};

} // namespace omx::plugin
