#pragma once

#include "plugin/core/string_ids.h"

// The ids of the string table (resources/strings/) that the action editor
// loads, named once beside the plug-in's own (plugin/core/string_ids.h,
// which names OK; "Yes" and "No" are named in base/string_table.h). The
// texts live in the string table.

namespace omx::editor
{

enum EditorStringId : int {
    sidCancel = 103,
    sidFieldTypeFirst = 1500, // "String": the field types, one id each up to
    sidFieldTypeLast = 1512, // "Picture"
    sidButtonFirst = 2077,
    sidButtonNext = 2079,
    sidButtonLast = 2080,
    sidButtonAdd = 2081,
    sidButtonDelete = 2082,
    sidNotConnected = 2089,
    sidOpen = 2090,
    sidAccessFiles = 2092,
    sidGraphicsFiles = 2113,
    sidCsvFiles = 2154,
    sidHtmlFiles = 2157,
    sidXmlFiles = 2158,
    sidAnyFile = 2160,
    sidDeleteRecordPrompt = 2185,
    sidChangeButton = 2187,
    sidSelectPicture = 2188,
    sidButtonPrev = 2189,
    sidTableObjectsCopied = 2190,
    sidOfferTableObjects = 2191,
    sidCarriageReturn = 2192,
    sidCarriageReturnLineFeed = 2193,
    sidTab = 2194,
    sidDatabases = 2195,
    sidDataLinkFiles = 2196,
    sidOdbcDsnFiles = 2197,
    sidHelpMissing = 2198,
    sidFieldNameRequired = 2199,
    sidSelectDatabase = 2200,
    sidConnectionTestPassed = 2201,
    sidFieldAlreadyListed = 2205,
    sidNoneItem = 2206,
    sidImport = 2207,
    sidSqlFiles = 2208,
    sidExport = 2209,
    sidDatabaseIdExistsFmt = 2210,
    sidDatabaseIdRequired = 2211,
    sidReports = 2233,
    sidFitPage = 2241,
    sidLaunchFailed = 2253,
    sidDefault = 2260,
    sidReservedFieldNameFmt = 2263,
    sidReservedTableName = 2268,
};

} // namespace omx::editor
