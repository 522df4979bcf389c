// The action help pages made from docs/actions.md at build time: the Help
// button of every registered action leads to a page of the installed help
// that holds the action's anchor, so the pages stay in step with the
// action table and docs/actions.md.

#include "action_editor/action_layout.h"
#include "plugin/core/action_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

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

} // namespace
} // namespace omx::editor
