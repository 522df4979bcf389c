// The table window's navigator bar offscreen: the delete confirmation (and
// omxTranslateHints switching it off), where deleting leaves the table,
// and a refresh that cannot read the table again.

#include "table_fixture.h"

#include "db/connection.h"
#include "db/dataset.h"
#include "gui/headless.h"
#include "plugin/core/ui.h"
#include "plugin/ui/vel_db_navigator.h"
#include "tests/gui/widgets_application.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QToolButton>

using namespace omx::gui;
using namespace omx::plugin;

namespace omx
{
namespace
{

class Navigator : public test::TableTest
{
protected:
    // One widgets application serves the whole suite.
    static void SetUpTestSuite() { omx::test::ensureWidgetsApplication(); }
    void SetUp() override
    {
        TableTest::SetUp();
        // Turned off so the delete confirmation opens a real modal box that answerNextBox can
        // click.
        setHeadless(false);
    }
    void TearDown() override
    {
        // The prompt set by TranslateNavigatorHints outlives the navigator, so each test puts back
        // the "Delete record?" that DeleteAsksAndCancelKeepsTheRecord expects.
        TranslateNavigatorHints("DeletePrompt=Delete record?");
        TableTest::TearDown();
    }

    TADOTableForm& letters()
    {
        // Three rows 'a', 'b', 'c' with ids 1 to 3 in table L of database "Abc".
        auto& db = openNew("Abc",
            "CREATE TABLE L (id INTEGER PRIMARY KEY, c TEXT);"
            "INSERT INTO L (c) VALUES ('a'), ('b'), ('c');");
        return openTable(db, "L");
    }

    // Answers the next message box with `button` and counts the boxes.
    void answerNextBox(QMessageBox::StandardButton button)
    {
        // A zero timer runs from the modal box's own event loop once click() has opened it; if no
        // message box is modal then, nothing is counted or clicked.
        QTimer::singleShot(0, qApp, [this, button] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                ++m_boxes;
                m_prompt = box->text().toStdString();
                m_title = box->windowTitle().toStdString();
                box->button(button)->click();
            }
        });
    }

    // Boxes answered so far, with the text and title of the last one.
    int m_boxes = 0;
    std::string m_prompt;
    std::string m_title;
};

TEST_F(Navigator, DeleteAsksAndCancelKeepsTheRecord)
{
    auto& t = letters();
    TVelDBNavigator nav(t);
    // Cancel keeps all three records; Ok then deletes one, leaving two.
    answerNextBox(QMessageBox::Cancel);
    nav.Button(nbDelete)->click();
    EXPECT_EQ(m_boxes, 1);
    EXPECT_EQ(m_prompt, "Delete record?");
    EXPECT_EQ(m_title, "Confirm");
    EXPECT_EQ(t.dataset().recordCount(), 3);

    answerNextBox(QMessageBox::Ok);
    nav.Button(nbDelete)->click();
    EXPECT_EQ(m_boxes, 2);
    EXPECT_EQ(t.dataset().recordCount(), 2);
}

TEST_F(Navigator, AnEmptyPromptOrNoConfirmationDeletesWithoutAsking)
{
    auto& t = letters();
    TVelDBNavigator nav(t);
    // An empty prompt deletes without a box, and ConfirmDelete false skips the box even with a
    // prompt set; no answer is queued, so m_boxes staying 0 shows no box appeared.
    TranslateNavigatorHints("DeletePrompt=");
    nav.BtnClick(nbDelete);
    EXPECT_EQ(t.dataset().recordCount(), 2);

    TranslateNavigatorHints("DeletePrompt=Really?");
    nav.ConfirmDelete = false;
    nav.BtnClick(nbDelete);
    EXPECT_EQ(t.dataset().recordCount(), 1);
    EXPECT_EQ(m_boxes, 0);
}

TEST_F(Navigator, DeletingTheLastRecordLeavesTheNewLastOneCurrent)
{
    auto& t = letters();
    TVelDBNavigator nav(t);
    nav.ConfirmDelete = false;
    // Deleting 'c' from the last position leaves record 2 ('b') current; deleting 'a' from the
    // first leaves record 1, now 'b'.
    nav.BtnClick(nbLast);
    nav.BtnClick(nbDelete);
    EXPECT_EQ(t.dataset().recNo(), 2);
    EXPECT_EQ(var("Abc.L.c"), "b");
    nav.BtnClick(nbFirst);
    nav.BtnClick(nbDelete);
    EXPECT_EQ(t.dataset().recNo(), 1);
    EXPECT_EQ(var("Abc.L.c"), "b");
}

TEST_F(Navigator, RefreshThatCannotReadTheTableShowsNoError)
{
    auto& t = letters();
    TVelDBNavigator nav(t);
    int clicks = 0;
    // Counts refresh clicks; OnClick still runs when the refresh cannot read the table.
    nav.OnClick = [&](TNavigateBtn b) { clicks += b == nbRefresh; };
    t.owner().connection().execute("INSERT INTO L (c) VALUES ('d')");
    nav.BtnClick(nbRefresh);
    EXPECT_EQ(t.dataset().recordCount(), 4) << "a refresh reads the table again";

    // With the table dropped the refresh fails quietly: no error is left and the click is still
    // counted.
    t.owner().connection().execute("DROP TABLE L");
    nav.BtnClick(nbRefresh);
    EXPECT_EQ(lastError(), "");
    EXPECT_EQ(clicks, 2);
}

TEST_F(Navigator, EditPostAndCancel)
{
    auto& t = letters();
    TVelDBNavigator nav(t);
    // Cancel puts 'z' back to 'a', Post keeps it, and Insert enters the insert state.
    nav.BtnClick(nbEdit);
    EXPECT_EQ(t.dataset().state(), db::DatasetState::Edit);
    t.dataset().findField("c")->setValue(db::Value::text("z"));
    nav.BtnClick(nbCancel);
    EXPECT_EQ(t.dataset().state(), db::DatasetState::Browse);
    EXPECT_EQ(var("Abc.L.c"), "a");
    nav.BtnClick(nbEdit);
    t.dataset().findField("c")->setValue(db::Value::text("z"));
    nav.BtnClick(nbPost);
    EXPECT_EQ(t.dataset().state(), db::DatasetState::Browse);
    EXPECT_EQ(var("Abc.L.c"), "z");
    nav.BtnClick(nbInsert);
    EXPECT_EQ(t.dataset().state(), db::DatasetState::Insert);
}

} // namespace
} // namespace omx
