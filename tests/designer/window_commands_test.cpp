// The designer window's command table against the window it builds: every
// command can be reached from a menu or a toolbar, every place names a
// command, and no two commands share a name or a shortcut.

#include "designer/widgets/designer_window.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace omx::designer
{
namespace
{

bool placed(DesignerWindow& window, QAction* action)
{
    for (const QMenu* menu : window.findChildren<QMenu*>())
        if (menu->actions().contains(action))
            return true;
    for (const QToolBar* bar : window.findChildren<QToolBar*>())
        if (bar->actions().contains(action))
            return true;
    return false;
}

TEST(WindowCommands, EveryCommandIsPlacedAndEveryPlaceNamesACommand)
{
    DesignerWindow window;
    std::set<std::string> names;
    for (const WindowCommand& command : DesignerWindow::commands()) {
        SCOPED_TRACE(command.name);
        EXPECT_TRUE(names.insert(command.name).second) << "named twice";
        ASSERT_NE(command.run, nullptr);
        QAction* action = window.action(QString::fromLatin1(command.name));
        ASSERT_NE(action, nullptr);
        EXPECT_TRUE(placed(window, action)) << "in no menu and no toolbar";
    }
    for (const CommandPlace& place : DesignerWindow::commandPlaces())
        for (const std::string item : place.items) {
            if (item == "-" || item.front() == '[')
                continue;
            EXPECT_TRUE(names.count(item)) << place.title << ": " << item;
        }
}

TEST(WindowCommands, NoTwoCommandsShareAShortcut)
{
    DesignerWindow window;
    std::map<QKeySequence, QString> owners;
    int shortcuts = 0;
    for (const QAction* action : window.findChildren<QAction*>())
        for (const QKeySequence& key : action->shortcuts()) {
            ++shortcuts;
            const auto [it, fresh] = owners.emplace(key, action->text());
            EXPECT_TRUE(fresh) << key.toString().toStdString() << ": " << it->second.toStdString()
                               << " and " << action->text().toStdString();
        }
    // The table's shortcuts are all on the window's actions.
    for (const WindowCommand& command : DesignerWindow::commands())
        for (const QKeySequence& key : command.keys)
            EXPECT_EQ(owners.count(key), 1u) << command.name;
    EXPECT_GT(shortcuts, 0);
}

} // namespace
} // namespace omx::designer
