#pragma once

#include <string>

namespace omx::plugin
{

class TADOForm;

// The open databases, known to scripts by their Database ID (looked up
// without regard to case and without trimming). The list owns its objects.

void AddDatabase(const std::string& databaseId, TADOForm* database);
TADOForm* FindDatabase(const std::string& databaseId);
TADOForm* FindDatabaseByFile(const std::string& path);
void CloseDatabase(const std::string& databaseId);
void CloseAllDatabases();

// The actions that create list entries or work on database files.
void OpenDatabase(const std::string& databaseId, const std::string& fileOrConnection);
void OpenAccessDatabase(const std::string& databaseId, const std::string& fileName,
    const std::string& optionsOrPassword);
void CreateAccessDatabase(const std::string& fileName, const std::string& options);
void CompactAccessDatabase(const std::string& fileName, const std::string& options);
void TranslateNavigatorHints(const std::string& options);
void SetPreviewTexts(const std::string& options);

// The navigator hint text (ten comma-separated hints) every new table
// window takes, and the delete confirmation texts.
const std::string& NavigatorHintText();
const std::string& DeletePromptText();
const std::string& DeleteTitleText();

} // namespace omx::plugin
