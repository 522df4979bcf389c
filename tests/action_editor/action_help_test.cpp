// The action help pages made from docs/actions.md at build time: the Help
// button of every registered action leads to a page of the installed help
// that holds the action's anchor, so the pages stay in step with the
// action table and docs/actions.md.

#include "action_editor/action_layout.h"
#include "action_editor/editor_services.h"
#include "base/settings_store.h"
#include "plugin/core/action_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <unistd.h>

namespace omx::editor
{
namespace
{

namespace fs = std::filesystem;

const fs::path kHelp = fs::path(OMBREXA_BIN_DIR) / "Ombrexa.help";

std::string ReadPage(const std::string& page)
{
    std::ifstream in(kHelp / page);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ActionHelp, EveryActionsHelpTopicIsAnAnchorOfItsPage)
{
    ASSERT_TRUE(fs::exists(kHelp / "contents.txt")) << kHelp;
    std::map<std::string, std::string> pages;
    for (const auto& action : plugin::RegisteredActions()) {
        const std::string topic = HelpTopic(action.id, action.name);
        const auto hash = topic.find('#');
        const std::string page
            = hash == std::string::npos ? topic + ".html" : topic.substr(0, hash);
        if (!pages.count(page))
            pages[page] = ReadPage(page);
        ASSERT_FALSE(pages[page].empty()) << page << " for " << action.name;
        // Actions without a page of their own open the reference, which
        // still describes them.
        EXPECT_NE(
            pages[page].find("<a name=\"" + std::string(action.name) + "\">"), std::string::npos)
            << action.name << " on " << page;
    }
}

TEST(ActionHelp, ContentsListEveryCategoryPageAndAction)
{
    std::ifstream in(kHelp / "contents.txt");
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "Ombrexa Help");
    std::string contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const auto& action : plugin::RegisteredActions()) {
        std::string topic = HelpTopic(action.id, action.name);
        if (topic.find('#') == std::string::npos)
            topic += ".html#" + std::string(action.name);
        EXPECT_NE(contents.find("\t" + topic + "\n"), std::string::npos) << topic;
    }
}

// The reserved words beside the plug-in: the editor refuses them as table
// names and warns of them as field names, whatever database refuses them;
// everyday names the databases take are free.
TEST(ActionHelp, ReservedWordsShipBesideThePlugIn)
{
    const fs::path config
        = fs::temp_directory_path() / ("omx_reserved_" + std::to_string(::getpid()));
    fs::create_directories(config);
    ::setenv("OMBREXA_CONFIG_DIR", config.c_str(), 1);
    // The host lists the plug-in where the build put it.
    SettingsStore().writeString("Software\\Varnel\\Tessary\\PlugIns", "Ombrexa",
        (fs::path(OMBREXA_BIN_DIR) / "Ombrexa.tqp").string());
    ResetEditorServices();
    ASSERT_EQ(GetPlugInFolder(), fs::path(OMBREXA_BIN_DIR).string());
    struct Case {
        const char* name;
        bool reserved;
    } cases[] = {
        { " select ", true }, // SQL itself, trimmed and without case
        { "Table", true },
        { "AUTOINCREMENT", true }, // SQLite
        { "ilike", true }, // PostgreSQL
        { "ZEROFILL", true }, // MariaDB
        { "Customers", false },
        { "Album Title", false },
        // Names every database here takes bare (the sample's Artist.Name).
        { "Name", false },
        { "Description", false },
        { "Date", false },
        { "Time", false },
        { "Value", false },
        { "Type", false },
        { "Count", false },
        { "Number", false },
        { "Text", false },
        { "Year", false },
        { "Level", false },
        { "Position", false },
        { "Note", false },
        { "PRAGMA", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsReservedWord(c.name), c.reserved) << c.name;
    ResetEditorServices();
    ::unsetenv("OMBREXA_CONFIG_DIR");
    fs::remove_all(config);
}

} // namespace
} // namespace omx::editor
