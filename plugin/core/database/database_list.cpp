// The open databases and the actions that open, create and compact database
// files, plus the settings every database shares (navigator hints, report
// window texts).

#include "plugin/core/database/database_list.h"

#include "base/byte_stream.h"
#include "base/string_table.h"
#include "base/text.h"
#include "db/connection.h"
#include "db/connection_string.h"
#include "plugin/core/database/ado_form.h"
#include "plugin/core/host_helpers.h"
#include "plugin/core/process_state.h"
#include "plugin/core/prop_utils.h"
#include "plugin/core/string_ids.h"
#include "report/text_utils.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

using namespace omx::report;

namespace omx::plugin
{
namespace
{

auto& openDatabases()
{
    return processState().databases;
}

constexpr int kNavigatorHintCount = 10;

std::string& navigatorHintText()
{
    return processState().navigatorHints;
}

std::string& deletePrompt()
{
    return processState().deletePrompt;
}

std::string& deleteTitle()
{
    return processState().deleteTitle;
}

// The name of a file without its folder.
std::string fileNameOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The database file a script names, resolved in the publication folder,
// when it names a regular file; otherwise reports why not (a missing file,
// or a pipe, a device or a folder, which are not opened) and answers empty.
// An empty name names no file: it is a missing file, named as given, not
// the publication folder it would resolve to.
std::optional<std::string> databaseFile(const std::string& fileName)
{
    if (fileName.empty()) {
        ReportErrorFmt(LoadStr(sidFileMissing), fileName);
        return std::nullopt;
    }
    const std::string path = ResolvePubPath(fileName);
    const FileKind kind = path.empty() ? FileKind::Missing : fileKind(path);
    if (kind == FileKind::Regular)
        return path;
    if (kind == FileKind::Missing)
        ReportErrorFmt(LoadStr(sidFileMissing), path);
    else
        ReportError("Cannot open database file " + path + ": " + fileKindReason(kind));
    return std::nullopt;
}

bool hasExtension(const std::string& path, std::string_view extension)
{
    return sameText(std::filesystem::path(path).extension().string(), extension);
}

// Closes the tables, disconnects and frees one database object.
void closeAndFree(std::unique_ptr<TADOForm> form)
{
    form->CloseAllTables();
    form->Disconnect();
}

// Creates, connects and lists a database object; on failure the object is
// freed and the Database ID stays free.
void connectAndAdd(
    const std::string& databaseId, const std::string& connectionString, CursorLocation cursor)
{
    auto form = std::make_unique<TADOForm>();
    form->setDatabaseId(databaseId);
    form->setCursorLocation(cursor);
    form->setLockType(ltOptimistic);
    form->setConnectionString(connectionString);
    form->Connect();
    AddDatabase(databaseId, form.release());
}

std::string accessProvider(const std::string& path)
{
    return hasExtension(path, ".accdb") ? "Provider=Microsoft.ACE.OLEDB.12.0;Data Source="
                                        : "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=";
}

struct FileOptions {
    std::string password;
    bool encrypted = false;
};

FileOptions fileOptions(const std::string& options)
{
    FileOptions o;
    OptionListGuard guard;
    if (ParseOptions(options)) {
        GetOption("Password", o.password);
        o.encrypted = IsOptionTrue("Encrypted");
    }
    return o;
}

// CommaText of the class library: items with blanks, commas or quotes in
// double quotes, inner quotes doubled.
std::string commaText(const std::vector<std::string>& items)
{
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::string& item = items[i];
        const bool quote = item.empty() || item.find_first_of(" ,\"") != std::string::npos;
        text += (i ? "," : "") + (quote ? "\"" + replaceAll(item, "\"", "\"\"") + "\"" : item);
    }
    return text;
}

// True when an open database uses the SQLite file `path`, however its
// connection string spells the path: replacing that file under an open
// connection would lose what it writes afterwards.
bool isOpenSqliteFile(const std::string& path)
{
    for (const auto& [id, form] : openDatabases()) {
        if (!form->connected() || form->connection().backend() != db::Backend::Sqlite)
            continue;
        std::error_code ec;
        if (std::filesystem::equivalent(form->connection().target().sqlitePath, path, ec))
            return true;
    }
    return false;
}

constexpr const char* kHintKeys[kNavigatorHintCount] = {
    "First",
    "Previous",
    "Next",
    "Last",
    "Add",
    "Delete",
    "Edit",
    "Save",
    "Cancel",
    "Refresh",
};

} // namespace

// ---- the list ----------------------------------------------------------------

void AddDatabase(const std::string& databaseId, TADOForm* database)
{
    openDatabases().emplace_back(databaseId, std::unique_ptr<TADOForm>(database));
}

TADOForm* FindDatabase(const std::string& databaseId)
{
    for (const auto& [id, form] : openDatabases())
        if (ansiSameText(id, databaseId))
            return form.get();
    return nullptr;
}

TADOForm* FindDatabaseByFile(const std::string& path)
{
    const std::string upperPath = ansiUpperCase(path);
    TADOForm* found = nullptr;
    for (const auto& [id, form] : openDatabases())
        if (ansiUpperCase(form->connectionString()).find(upperPath) != std::string::npos)
            found = form.get();
    return found;
}

void CloseDatabase(const std::string& databaseId)
{
    auto& list = openDatabases();
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (!ansiSameText(it->first, databaseId))
            continue;
        if (it->second->reportRunning())
            throw std::runtime_error(
                "Database " + it->first + " is in use by a running report and cannot be closed.");
        std::unique_ptr<TADOForm> form = std::move(it->second);
        list.erase(it);
        closeAndFree(std::move(form));
        return;
    }
}

void CloseAllDatabases()
{
    // Taken out of the list first, so that a table closing in between sees
    // a consistent list.
    auto list = std::move(openDatabases());
    openDatabases().clear();
    for (auto& [id, form] : list) {
        if (form->reportRunning()) {
            // Its report still walks its tables: it stays open.
            ReportError("Database " + id + " is in use by a running report and cannot be closed.");
            openDatabases().emplace_back(id, std::move(form));
            continue;
        }
        try {
            closeAndFree(std::move(form));
        } catch (const std::exception& e) {
            ReportException(e);
        }
    }
}

// ---- opening ---------------------------------------------------------------------

void OpenDatabase(const std::string& databaseId, const std::string& fileOrConnection)
{
    if (!HostVersionAtLeast409()) {
        ReportVersionRequired("4.0.9");
        return;
    }
    try {
        std::string connectionString;
        if (IsConnectionString(fileOrConnection)) {
            connectionString = fileOrConnection;
        } else {
            const auto file = databaseFile(fileOrConnection);
            if (!file)
                return;
            const std::string& path = *file;
            connectionString = ConnectionStringForFile(path);
            if (connectionString.empty()) {
                ReportErrorFmt(LoadStr(sidUnknownFileType), fileNameOf(path));
                return;
            }
        }
        connectAndAdd(databaseId, connectionString, clUseClient);
    } catch (const std::exception& e) {
        ReportException(e);
    }
}

void OpenAccessDatabase(const std::string& databaseId, const std::string& fileName,
    const std::string& optionsOrPassword)
{
    if (!HostVersionAtLeast409()) {
        ReportVersionRequired("4.0.9");
        return;
    }
    try {
        const auto file = databaseFile(fileName);
        if (!file)
            return;
        const std::string& path = *file;
        std::string password;
        CursorLocation cursor = clUseClient;
        bool optionGiven = false;
        {
            OptionListGuard guard;
            if (ParseOptions(optionsOrPassword)) {
                std::string value;
                if (GetOption("Password", value)) {
                    password = value;
                    optionGiven = true;
                }
                if (GetOption("CursorLocation", value)) {
                    optionGiven = true;
                    if (sameText(value, "Server"))
                        cursor = clUseServer;
                }
            }
        }
        if (!optionGiven && !optionsOrPassword.empty())
            password = optionsOrPassword;
        std::string connectionString = accessProvider(path) + db::quoteConnectionValue(path) + ";";
        if (!trim(password).empty())
            connectionString
                += "Jet OLEDB:Database Password=" + db::quoteConnectionValue(trim(password)) + ";";
        connectAndAdd(databaseId, connectionString, cursor);
    } catch (const std::exception& e) {
        ReportException(e);
    }
}

void CreateAccessDatabase(const std::string& fileName, const std::string& options)
{
    try {
        const FileOptions o = fileOptions(options);
        // An SQLite file has no password or encryption: making one anyway
        // would leave open what the script meant to protect.
        if (!o.password.empty() || o.encrypted)
            throw std::runtime_error(
                "Password and encryption are not supported for this database file: "
                + fileNameOf(fileName));
        db::createDatabaseFile(fileName);
    } catch (const std::exception& e) {
        ReportException(e);
    }
}

void CompactAccessDatabase(const std::string& fileName, const std::string& options)
{
    try {
        const auto file = databaseFile(fileName);
        if (!file)
            return;
        const std::string& path = *file;
        if (FindDatabaseByFile(path) || isOpenSqliteFile(path)) {
            ReportError(LoadStr(sidDatabaseIsOpen));
            return;
        }
        if (fileOptions(options).encrypted)
            throw std::runtime_error(
                "Encryption is not supported for this database file: " + fileNameOf(path));
        db::compactDatabaseFile(path);
    } catch (const std::exception& e) {
        ReportException(e);
    }
}

// ---- shared settings ---------------------------------------------------------------

void TranslateNavigatorHints(const std::string& options)
{
    try {
        std::vector<std::string> hints;
        SplitQuotedList(navigatorHintText(), ',', hints);
        hints.resize(kNavigatorHintCount);
        {
            OptionListGuard guard;
            if (ParseOptions(options)) {
                std::string value;
                for (int i = 0; i < kNavigatorHintCount; ++i)
                    if (GetOption(kHintKeys[i], value))
                        hints[i] = value;
                if (GetOption("DeletePrompt", value))
                    deletePrompt() = value;
                if (GetOption("DeleteTitle", value))
                    deleteTitle() = value;
            }
        }
        navigatorHintText() = commaText(hints);
        for (const auto& [id, form] : openDatabases())
            form->ApplyNavigatorHints();
    } catch (const std::exception& e) {
        ReportException(e);
    }
}

void SetPreviewTexts(const std::string& options)
{
    try {
        OptionListGuard guard;
        if (!ParseOptions(options))
            return;
        std::string value;
        for (int i = 0; i < kReportUiLabelCount; ++i)
            if (GetOption(ReportUiLabelKey(i), value))
                ReportUiLabels()[i] = value;
    } catch (const std::exception& e) {
        ReportException(e);
    }
}

const std::string& NavigatorHintText()
{
    return navigatorHintText();
}
const std::string& DeletePromptText()
{
    return deletePrompt();
}
const std::string& DeleteTitleText()
{
    return deleteTitle();
}

} // namespace omx::plugin
