// Placeholder until the database list lands: no database can be opened.
#include "plugin/database_list.h"

#include "plugin/action_routes.h"

namespace omx {

// Every call throws ActionNotAvailable, so no database is ever added and the form pointer is
// neither stored nor used.
void AddDatabase(const std::string&, TADOForm*) { throw ActionNotAvailable(); }
// Both lookups return nullptr for any name or file, so callers must treat every database as not
// open.
TADOForm* FindDatabase(const std::string&) { return nullptr; }
TADOForm* FindDatabaseByFile(const std::string&) { return nullptr; }
// Closing does nothing, so it is harmless for names never opened, for repeated calls, and during
// shutdown.
void CloseDatabase(const std::string&) { }
void CloseAllDatabases() { }
void OpenDatabase(const std::string&, const std::string&) { throw ActionNotAvailable(); }
void OpenAccessDatabase(const std::string&, const std::string&, const std::string&)
{
    throw ActionNotAvailable();
}
void CreateAccessDatabase(const std::string&, const std::string&) { throw ActionNotAvailable(); }
void CompactAccessDatabase(const std::string&, const std::string&) { throw ActionNotAvailable(); }
void TranslateNavigatorHints(const std::string&) { throw ActionNotAvailable(); }
void SetPreviewTexts(const std::string&) { throw ActionNotAvailable(); }
void RunReportWithoutDatabase(const std::string&, const std::string&, bool)
{
    throw ActionNotAvailable();
}

// A function-local static yields a reference valid for the whole process. The two texts below
// return this same object.
const std::string& NavigatorHintText()
{
    static const std::string text;
    return text;
}
const std::string& DeletePromptText() { return NavigatorHintText(); }
const std::string& DeleteTitleText() { return NavigatorHintText(); }

} // namespace omx
