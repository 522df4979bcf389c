/*
 * Finds the help folder (an override kept for the process, or else the program's path with its
 * extension changed) and opens a topic there, reporting a failure in the designer's message box.
 */
#include "designer/widgets/designer_help.h"

#include "designer/widgets/ask_user_dialog.h"
#include "gui/help_viewer.h"

#include <QCoreApplication>

#include <filesystem>

namespace omx::designer
{

namespace
{

// A function-local static, built on first use and kept for the process; empty means no override is
// set.
std::string& helpFolderSetting()
{
    static std::string folder;
    return folder;
}

} // namespace

std::string DesignerHelpFolder()
{
    if (!helpFolderSetting().empty())
        return helpFolderSetting();
    std::filesystem::path program = QCoreApplication::applicationFilePath().toStdString();
    if (program.empty())
        return {};
    // replace_extension swaps only the last extension, so a program at bin/app.exe gives
    // bin/app.help.
    return program.replace_extension(".help").string();
}

void SetDesignerHelpFolder(const std::string& folder)
{
    helpFolderSetting() = folder;
}

bool ShowDesignerHelp(const std::string& topic)
{
    const std::string folder = DesignerHelpFolder();
    if (gui::ShowHelp(folder, topic))
        return true;
    ShowReportMessage("Could not find the help pages ("
        + std::filesystem::path(folder).filename().string()
        + ").|Please reinstall Dedodi Doderizu.");
    return false;
}

} // namespace omx::designer
