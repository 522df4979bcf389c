// The help viewer: one window per process opened at a page and anchor, back
// and forward, the contents list, topics that are not there, help that is
// not installed, and a window that stays usable beside a modal dialog.

#include "gui/help_viewer.h"
#include "tests/gui/widgets_application.h"

#include <QAction>
#include <QDialog>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QWindow>

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace omx::gui
{
namespace
{

namespace fs = std::filesystem;

class HelpViewerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { test::ensureWidgetsApplication(); }

    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("omx_help_" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        std::ofstream(m_dir / "contents.txt") << "Test Help\n"
                                                 "Start\tStart.html\n"
                                                 "  Lists\tLists.html\n"
                                                 "    Second list\tLists.html#second\n";
        std::ofstream(m_dir / "Start.html")
            << "<html><head><title>Start</title></head><body><p>Welcome</p>"
               "<a href=\"Lists.html#second\">lists</a></body></html>";
        std::string lists = "<html><head><title>Lists</title></head><body><a name=\"first\"></a>";
        for (int i = 0; i < 200; ++i)
            lists += "<p>line " + std::to_string(i) + "</p>";
        lists += "<a name=\"second\"></a><p>Second list</p></body></html>";
        std::ofstream(m_dir / "Lists.html") << lists;
    }

    void TearDown() override
    {
        if (HelpViewer::instance())
            delete HelpViewer::instance();
        fs::remove_all(m_dir);
    }

    std::string folder() const { return m_dir.string(); }

    fs::path m_dir;
};

TEST_F(HelpViewerTest, ContentsFileGivesCaptionAndNestedEntries)
{
    const HelpContents c = ReadHelpContents(folder());
    EXPECT_EQ(c.caption, "Test Help");
    ASSERT_EQ(c.entries.size(), 3u);
    EXPECT_EQ(c.entries[2].level, 2);
    EXPECT_EQ(c.entries[2].title, "Second list");
    EXPECT_EQ(c.entries[2].topic, "Lists.html#second");
    EXPECT_EQ(HelpTopicUrl(folder(), "Lists").fileName(), "Lists.html");
}

TEST_F(HelpViewerTest, NotInstalledHelpShowsNothing)
{
    EXPECT_FALSE(ShowHelp((m_dir / "missing").string(), "Start.html"));
    fs::remove(m_dir / "contents.txt");
    EXPECT_FALSE(ShowHelp(folder(), "Start.html"));
    EXPECT_EQ(HelpViewer::instance(), nullptr);
}

TEST_F(HelpViewerTest, OpensAtTheAnchorAndIsReusedWithItsHistory)
{
    ASSERT_TRUE(ShowHelp(folder(), "Lists.html#second"));
    HelpViewer* viewer = HelpViewer::instance();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_EQ(viewer->source().fragment(), "second");
    EXPECT_EQ(viewer->windowTitle(), "Lists - Test Help");
    // Scrolled down to the anchor, and its contents entry is the current one.
    EXPECT_GT(viewer->browser()->verticalScrollBar()->value(), 0);
    ASSERT_NE(viewer->contents()->currentItem(), nullptr);
    EXPECT_EQ(viewer->contents()->currentItem()->text(0), "Second list");

    ASSERT_TRUE(ShowHelp(folder(), "Start"));
    EXPECT_EQ(HelpViewer::instance(), viewer);
    EXPECT_EQ(viewer->source().fileName(), "Start.html");
    EXPECT_EQ(viewer->contents()->currentItem()->text(0), "Start");
    EXPECT_TRUE(viewer->backAction()->isEnabled());
    viewer->backAction()->trigger();
    EXPECT_EQ(viewer->source().fragment(), "second");
    EXPECT_TRUE(viewer->forwardAction()->isEnabled());
    viewer->forwardAction()->trigger();
    EXPECT_EQ(viewer->source().fileName(), "Start.html");

    // A contents entry opens its topic.
    QTreeWidgetItem* lists = viewer->contents()->topLevelItem(0)->child(0);
    ASSERT_NE(lists, nullptr);
    emit viewer->contents()->itemClicked(lists, 0);
    EXPECT_EQ(viewer->source().fileName(), "Lists.html");
    EXPECT_FALSE(viewer->source().hasFragment());
}

TEST_F(HelpViewerTest, ATopicThatIsNotThereIsSaidInTheWindow)
{
    ASSERT_TRUE(ShowHelp(folder(), "Nowhere.html#x"));
    const QString text = HelpViewer::instance()->browser()->toPlainText();
    EXPECT_TRUE(text.contains("Topic not found")) << text.toStdString();
    EXPECT_TRUE(text.contains("Nowhere.html#x"));
    EXPECT_EQ(HelpViewer::instance()->contents()->topLevelItemCount(), 1);
}

// Help asked for from a modal dialog (the action editor, a designer
// dialog) is a window the author can use while the dialog stays open: a
// click on its Back button, delivered as the window system delivers it,
// goes back.
TEST_F(HelpViewerTest, UsableBesideTheModalDialogThatOpenedIt)
{
    ASSERT_TRUE(ShowHelp(folder(), "Start.html"));
    QDialog dialog;
    bool wentBack = false;
    QTimer::singleShot(0, &dialog, [&] {
        ShowHelp(folder(), "Lists.html#second");
        HelpViewer* viewer = HelpViewer::instance();
        QApplication::processEvents();
        auto* bar = viewer->findChild<QToolBar*>();
        QWidget* back = bar->widgetForAction(viewer->backAction());
        const QPoint at = back->mapTo(viewer, back->rect().center());
        QTest::mouseClick(viewer->windowHandle(), Qt::LeftButton, {}, at);
        wentBack = viewer->source().fileName() == "Start.html";
        dialog.reject();
    });
    dialog.exec();
    EXPECT_TRUE(wentBack);
}

// A dialog opened over the help window itself (an alert asked for while the
// author read the help) asks for help again: the help window follows it and
// stays usable, and no window is transient for its own transient child.
TEST_F(HelpViewerTest, UsableBesideADialogOpenedOverItself)
{
    QDialog editor;
    bool wentBack = false;
    bool cycle = true;
    QTimer::singleShot(0, &editor, [&] {
        ShowHelp(folder(), "Start.html");
        HelpViewer* viewer = HelpViewer::instance();
        QApplication::processEvents();
        QDialog alert(viewer);
        QTimer::singleShot(0, &alert, [&] {
            ShowHelp(folder(), "Lists.html#second");
            QApplication::processEvents();
            // Every chain of transient parents ends.
            cycle = false;
            for (QWindow* start : QGuiApplication::allWindows()) {
                int steps = 0;
                for (QWindow* w = start; w && !cycle; w = w->transientParent())
                    cycle = ++steps > 16;
            }
            if (!cycle) {
                auto* bar = viewer->findChild<QToolBar*>();
                QWidget* back = bar->widgetForAction(viewer->backAction());
                const QPoint at = back->mapTo(viewer, back->rect().center());
                QTest::mouseClick(viewer->windowHandle(), Qt::LeftButton, {}, at);
                wentBack = viewer->source().fileName() == "Start.html";
            }
            alert.reject();
        });
        alert.exec();
        editor.reject();
    });
    editor.exec();
    EXPECT_FALSE(cycle);
    EXPECT_TRUE(wentBack);
}

} // namespace
} // namespace omx::gui
