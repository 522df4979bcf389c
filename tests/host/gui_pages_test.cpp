// tqhost --gui as a person meets it, in-process and offscreen: the page
// stays open after the script's last line and answers keyboard and mouse
// until it is closed or a subroutine runs Quit; the plug-in asks its
// questions on screen, errors of interactive edits show in a message box,
// and popups are placed in page coordinates from the first one on.

#include "host/gui_pages.h"
#include "host/host_core.h"
#include "tests/gui/widgets_application.h"
#include "tests/host/host_test_support.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace omx
{
namespace
{

namespace fs = std::filesystem;
using namespace omx::host;

// A page with one grid over a table of three items (the name is unique),
// with the record-change subroutine `subroutine` (none when empty).
std::string shop(const std::string& subroutine = "")
{
    return R"s(Rectangle "Box" 10 10 460 220
omxOpenDatabase "Shop" "shop.sqlite"
omxExecSQL "Shop" "CREATE TABLE Items (id INTEGER PRIMARY KEY, name TEXT UNIQUE, n INTEGER)" ""
omxExecSQL "Shop" "INSERT INTO Items (name, n) VALUES ('pen', 1), ('ink', 2), ('pad', 3)" ""
omxOpenTable "Shop" "Items" ")s"
        + subroutine + R"s("
omxShowGrid "Shop" "Items" "Box"
)s";
}

class GuiPagesTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { test::ensureWidgetsApplication(); }

    void SetUp() override
    {
        m_dir = fs::temp_directory_path()
            / ("omx_gui_pages_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed())
                + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        std::ofstream(m_dir / "shop.sqlite").flush(); // an empty file is an empty database
        m_options.pluginPath = test::pluginPath();
        m_options.freshInstance = false;
        m_options.out = &m_out;
        m_options.err = &m_err;
        m_pages.attach(m_options, true);
        m_host = std::make_unique<Host>(m_options);
    }
    void TearDown() override
    {
        m_host->unload();
        m_host.reset();
        fs::remove_all(m_dir);
    }

    int run(const std::string& script)
    {
        return runScriptFile(*m_host, script, (m_dir / "page.tqs").string());
    }
    std::string var(const std::string& name) const
    {
        return m_host->variable(name).value_or("<unset>");
    }
    QWidget* page() const { return m_pages.page(); }

    // Runs `steps` one after another while the page is held open; each
    // step runs when the one before has returned (modal boxes included).
    void holdOpenWhile(std::vector<std::function<void()>> steps)
    {
        auto queue = std::make_shared<std::vector<std::function<void()>>>(std::move(steps));
        auto index = std::make_shared<std::size_t>(0);
        auto next = std::make_shared<std::function<void()>>();
        *next = [queue, index, next] {
            if (*index >= queue->size())
                return;
            auto step = (*queue)[(*index)++];
            QTimer::singleShot(0, qApp, [step, next] {
                step();
                (*next)();
            });
        };
        (*next)();
        // A test that leaves the page open must not hang the run.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [this] {
            ADD_FAILURE() << "the page was still open";
            page()->close();
        });
        guard.start(20000);
        m_pages.holdOpen();
    }

    QAbstractScrollArea* grid() const
    {
        const auto areas = page()->findChildren<QAbstractScrollArea*>();
        return areas.isEmpty() ? nullptr : areas.front();
    }
    QToolButton* navigatorButton(const QString& glyph) const
    {
        for (auto* b : page()->findChildren<QToolButton*>())
            if (b->text() == glyph)
                return b;
        return nullptr;
    }
    // Types into whatever has the keyboard focus (the grid, then its editor).
    void type(const QString& text, Qt::Key finish = Qt::Key_unknown) const
    {
        for (const QChar c : text) {
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : grid();
            QTest::keyClick(target, c.toLatin1());
        }
        if (finish != Qt::Key_unknown) {
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : grid();
            QTest::keyClick(target, finish);
        }
    }
    // Answers the message box that the step `open` brings up with `button`,
    // keeping its caption and text.
    void answerBox(std::function<void()> open, QMessageBox::StandardButton button)
    {
        QTimer::singleShot(0, qApp, [this, button] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            m_boxCaption = box->windowTitle().toStdString();
            m_boxText = box->text().toStdString();
            m_boxIcon = box->icon();
            m_countWhileAsked = var("Shop.Items.$RecCount");
            box->button(button)->click();
        });
        open();
    }

    fs::path m_dir;
    HostOptions m_options;
    std::ostringstream m_out;
    std::ostringstream m_err;
    GuiPages m_pages { s_argc, s_argv };
    std::unique_ptr<Host> m_host;
    std::string m_boxCaption;
    std::string m_boxText;
    QMessageBox::Icon m_boxIcon = QMessageBox::NoIcon;
    std::string m_countWhileAsked;

    static inline int s_argc = 1;
    static inline char s_name[] = "tqhost";
    static inline char* s_argv[] = { s_name, nullptr };
};

TEST_F(GuiPagesTest, ThePageAnswersKeyboardAndMouseAfterTheLastLineUntilItIsClosed)
{
    ASSERT_EQ(run(shop()), exitOk) << m_err.str();
    ASSERT_NE(grid(), nullptr);
    ASSERT_TRUE(page()->isVisible());
    bool openAfterScript = false;
    holdOpenWhile({
        [&] {
            openAfterScript = page()->isVisible();
            // The mouse: the navigator's next button moves to "ink".
            QTest::mouseClick(navigatorButton(">"), Qt::LeftButton);
        },
        [&] {
            // The keyboard: to the name column, type a new name, Down
            // leaves the record and posts it.
            grid()->setFocus();
            QTest::keyClick(grid(), Qt::Key_Right);
            type("ox", Qt::Key_Down);
        },
        [&] { page()->close(); },
    });
    EXPECT_TRUE(openAfterScript);
    EXPECT_FALSE(page()->isVisible());
    EXPECT_EQ(var("Shop.Items.$RecNum"), "3");
    EXPECT_EQ(m_err.str(), "");
    m_host->runLine(R"(omxGotoRecord "Shop" "Items" "2")");
    EXPECT_EQ(var("Shop.Items.name"), "ox");
}

TEST_F(GuiPagesTest, QuitInTheScriptEndsTheRunWithoutHoldingThePage)
{
    ASSERT_EQ(run(shop() + "Echo \"one\"\nQuit\nEcho \"two\"\n"), exitOk) << m_err.str();
    EXPECT_EQ(m_out.str(), "one\n") << "the lines after Quit do not run";
    EXPECT_TRUE(m_host->quitRequested());
    bool held = false;
    QTimer closer; // ends with the test, also when it never fired
    closer.setSingleShot(true);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        held = true;
        page()->close();
    });
    closer.start(0);
    m_pages.holdOpen();
    EXPECT_FALSE(held) << "the page was held open after Quit";
}

TEST_F(GuiPagesTest, QuitInASubroutineEndsTheHeldPage)
{
    // The record-change subroutine quits once the script is done; the
    // person's move runs it.
    ASSERT_EQ(run(shop("Moved") + R"(SetVar "[done]" "Yes"
:Moved
If "[done]" "=" "Yes"
  Quit
EndIf
Return
)"),
        exitOk)
        << m_err.str();
    EXPECT_FALSE(m_host->quitRequested());
    holdOpenWhile({ [&] { QTest::mouseClick(navigatorButton(">"), Qt::LeftButton); } });
    EXPECT_TRUE(m_host->quitRequested());
    EXPECT_TRUE(page()->isVisible()) << "ended by Quit, not by closing the page";
}

TEST_F(GuiPagesTest, TheNavigatorAsksOnScreenBeforeDeleting)
{
    ASSERT_EQ(run(shop()), exitOk) << m_err.str();
    holdOpenWhile({
        [&] { answerBox([&] { navigatorButton("-")->click(); }, QMessageBox::Cancel); },
        [&] {
            EXPECT_EQ(m_boxText, "Delete record?");
            EXPECT_EQ(m_boxCaption, "Confirm");
            EXPECT_EQ(m_countWhileAsked, "3") << "asked before anything is deleted";
            EXPECT_EQ(var("Shop.Items.$RecCount"), "3") << "Cancel keeps the record";
            answerBox([&] { navigatorButton("-")->click(); }, QMessageBox::Ok);
        },
        [&] { page()->close(); },
    });
    EXPECT_EQ(var("Shop.Items.$RecCount"), "2");
    EXPECT_EQ(m_err.str(), "") << "nothing went to the terminal instead";
}

TEST_F(GuiPagesTest, ErrorsOfInteractiveEditsShowInAMessageBox)
{
    ASSERT_EQ(run(shop()), exitOk) << m_err.str();
    holdOpenWhile({
        [&] {
            // The first record's name becomes the second's: the post on
            // leaving the record fails.
            grid()->setFocus();
            QTest::keyClick(grid(), Qt::Key_Right);
            answerBox([&] { type("ink", Qt::Key_Down); }, QMessageBox::Ok);
        },
        [&] {
            QWidget* editor = QApplication::focusWidget();
            if (editor && editor != grid())
                QTest::keyClick(editor, Qt::Key_Escape);
            QTest::keyClick(grid(), Qt::Key_Escape);
            page()->close();
        },
    });
    EXPECT_EQ(m_boxCaption, "Error");
    EXPECT_EQ(m_boxIcon, QMessageBox::Warning);
    EXPECT_NE(m_boxText.find("UNIQUE"), std::string::npos) << m_boxText;
    EXPECT_NE(m_err.str().find("error: "), std::string::npos) << "and on the terminal";
}

TEST_F(GuiPagesTest, TheFirstPopupIsPlacedInPageCoordinates)
{
    // The page is not the active window (as on a display where the window
    // manager has not activated it yet): the popup still goes by the page.
    m_pages.showPage({});
    page()->move(200, 150);
    QWidget other;
    other.setGeometry(600, 500, 100, 100);
    other.show();
    other.activateWindow();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), &other);
    QPoint shownAt;
    QTimer::singleShot(0, qApp, [&] {
        QWidget* popup = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != page() && w != &other)
                popup = w;
        if (!popup)
            return;
        shownAt = popup->pos();
        QTest::keyClick(popup, Qt::Key_Escape);
    });
    ASSERT_EQ(run("omxPopupDateSelector \"Left=30;Top=40\" \"[day]\"\n"), exitOk) << m_err.str();
    EXPECT_EQ(shownAt, page()->mapToGlobal(QPoint(30, 40)));
    EXPECT_EQ(var("day"), "<unset>") << "Escape leaves the variable";
}

} // namespace
} // namespace omx
