// Every help topic a dialog of the action editor or of the designer asks
// for opens a page of the help installed beside the program, at its anchor.
// The topics are collected from the code, so a new dialog's topic is
// covered as soon as it is written.

#include "action_editor/action_layout.h"
#include "gui/help_viewer.h"
#include "plugin/core/action_table.h"
#include "tests/gui/screenshot.h"
#include "tests/gui/widgets_application.h"

#include <QFile>
#include <QTextBrowser>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace omx::editor
{
namespace
{

namespace fs = std::filesystem;

const fs::path kSource = OMBREXA_SOURCE_DIR;
const fs::path kBin = OMBREXA_BIN_DIR;

// The topics ("Page.html" or "Page.html#anchor") the code of `folders`
// names as texts of their own, by the file that names them.
std::map<std::string, std::string> TopicsNamedIn(const std::vector<std::string>& folders)
{
    static const std::regex topic(R"re("([A-Za-z0-9_]+\.html(#[A-Za-z0-9_]+)?)")re");
    std::map<std::string, std::string> topics;
    for (const std::string& folder : folders)
        for (const auto& entry : fs::recursive_directory_iterator(kSource / folder)) {
            const std::string ext = entry.path().extension().string();
            if (ext != ".cpp" && ext != ".h")
                continue;
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            const std::string code = text.str();
            for (std::sregex_iterator m(code.begin(), code.end(), topic), end; m != end; ++m)
                topics.emplace((*m)[1].str(), fs::relative(entry.path(), kSource).string());
        }
    return topics;
}

// Opens `topic` of `folder` in the help viewer: the page shown, or why not.
std::string OpenTopic(const std::string& folder, const std::string& topic)
{
    if (!gui::ShowHelp(folder, topic))
        return "the help is not installed";
    gui::HelpViewer* viewer = gui::HelpViewer::instance();
    test::screenshot(*viewer,
        "help_" + fs::path(folder).stem().string() + "_"
            + std::regex_replace(topic, std::regex("[^A-Za-z0-9]"), "_"));
    const QUrl shown = viewer->source();
    const QUrl wanted = gui::HelpTopicUrl(folder, topic);
    if (viewer->browser()->toPlainText().contains("Topic not found") || shown != wanted)
        return "not found";
    if (wanted.hasFragment()) {
        QFile page(wanted.toLocalFile());
        if (!page.open(QIODevice::ReadOnly)
            || !page.readAll().contains(
                QStringLiteral("<a name=\"%1\">").arg(wanted.fragment()).toUtf8()))
            return "no anchor " + wanted.fragment().toStdString();
    }
    return viewer->browser()->toPlainText().trimmed().isEmpty() ? "empty" : "";
}

TEST(HelpTopics, EveryTopicADialogAsksForOpensItsPage)
{
    test::ensureWidgetsApplication();
    struct Program {
        std::string help;
        std::vector<std::string> folders;
        std::map<std::string, std::string> topics;
    } programs[] = {
        { (kBin / "Ombrexa.help").string(), { "action_editor", "controls", "plugin" }, {} },
        { (kBin / "layvane.help").string(), { "designer" }, {} },
    };
    for (Program& p : programs)
        p.topics = TopicsNamedIn(p.folders);
    // The action editor's Help button opens the page of each action.
    for (const auto& action : plugin::RegisteredActions())
        programs[0].topics.emplace(
            HelpTopic(action.id, action.name), "action_editor/action_layout.cpp");
    // The connection dialogs of both programs share a topic; the scan found it.
    for (const Program& p : programs)
        ASSERT_EQ(p.topics.count("OpeningADatabase.html"), 1u) << p.help;
    for (const Program& p : programs)
        for (const auto& [topic, file] : p.topics)
            EXPECT_EQ(OpenTopic(p.help, topic), "") << topic << " (" << file << ") in " << p.help;
    delete gui::HelpViewer::instance();
}

} // namespace
} // namespace omx::editor
