/*
 * Tests how errors become the text the designer shows, how the ask-user dialog is laid out for
 * one, two or three buttons, and what result each button or the close box gives. The modal tests
 * call whenModal before AskYesNo or AskYesNoCancel. The queued action then runs inside the
 * dialog's own event loop and clicks a button or closes the window. The order matters: the timer
 * must be queued before the call that blocks.
 */
#include "db/database_error.h"
#include "designer/widgets/ask_user_dialog.h"
#include "designer/widgets/error_display.h"
#include "report/model.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace omx;
using namespace omx::designer;
using namespace omx::report;

namespace
{

// Runs `action` on the modal window once the event loop runs.
void whenModal(std::function<void(QWidget&)> action)
{
    // A zero timeout fires only when control reaches an event loop, which here is the modal loop
    // of the next blocking call. If no modal window is active by then, the action is skipped.
    QTimer::singleShot(0, [action] {
        if (QWidget* w = QApplication::activeModalWidget())
            action(*w);
    });
}

} // namespace

TEST(ErrorDisplay, DatabaseErrorTexts)
{
    EXPECT_EQ(
        DatabaseErrorText(db::DatabaseError("SQLite", "no such table: x")), "no such table: x");
    // An empty database message falls back to a fixed text. A plain runtime_error gives its whole
    // what() string, colon included.
    EXPECT_EQ(DatabaseErrorText(db::DatabaseError("ODBC", "")), "Unknown error.");
    EXPECT_EQ(DatabaseErrorText(std::runtime_error("a: b")), "a: b");
    std::vector<std::string> shown;
    SetReportErrorHandler([&](const std::string& t) { shown.push_back(t); });
    // The empty runtime_error reaches no handler call, as the final check shows: only "locked" is
    // recorded. The handler is reset to nullptr before that check so later tests are not affected.
    ShowDatabaseError(std::runtime_error(""));
    ShowDatabaseError(db::DatabaseError("SQLite", "locked"));
    SetReportErrorHandler(nullptr);
    EXPECT_EQ(shown, std::vector<std::string> { "locked" });
}

TEST(AskUserDialog, LayoutForOneTwoAndThreeButtons)
{
    TAskUserDialog three;
    three.Arrange("Caption", "Save the changes?", "Yes", "No", "Cancel");
    const int w = three.width();
    // With three 69-wide buttons, the row needs 3 × 69 + 24 = 231 pixels. The dialog takes that or
    // the prompt width plus 32 and 24, whichever is larger.
    EXPECT_EQ(w, std::max(3 * 69 + 24, 32 + three.Prompt->width() + 24));
    EXPECT_EQ(three.NoButton->x(), (w - 69) / 2);
    // The middle button is centred, and the other two sit 4 pixels to either side of it. The row
    // ends 8 pixels above the bottom edge.
    EXPECT_EQ(three.YesButton->x(), three.NoButton->x() - 4 - 69);
    EXPECT_EQ(three.CancelButton->x(), three.NoButton->x() + 69 + 4);
    EXPECT_EQ(three.YesButton->y(), three.height() - 25 - 8);
    EXPECT_FALSE(three.CancelButton->isHidden());

    TAskUserDialog two;
    two.Arrange("Caption", "Line one|Line two", "OK", "Cancel", "");
    // A "|" in the prompt becomes a line break.
    EXPECT_EQ(two.Prompt->text().toStdString(), "Line one\nLine two");
    EXPECT_EQ(two.YesButton->x() + 69, two.width() / 2 - 4);
    EXPECT_EQ(two.NoButton->x(), two.width() / 2 + 4);
    EXPECT_TRUE(two.CancelButton->isHidden());

    TAskUserDialog one;
    one.Arrange("Caption", "Done.", "OK", "", "");
    EXPECT_EQ(one.YesButton->x(), (one.width() - 69) / 2);
    EXPECT_TRUE(one.NoButton->isHidden());
    EXPECT_EQ(one.width(), std::max(69 + 16, 32 + one.Prompt->width() + 24));
    // The shorter prompt is centred on the picture.
    EXPECT_EQ(one.Prompt->y(), 8 + 16 - one.Prompt->height() / 2);
    EXPECT_GT(two.Prompt->height(), one.Prompt->height());
}

TEST(AskUserDialog, ResultsOfButtonsAndCloseBox)
{
    whenModal([](QWidget& w) { static_cast<TAskUserDialog&>(w).YesButton->click(); });
    EXPECT_TRUE(AskYesNo("Caption", "Really?"));
    whenModal([](QWidget& w) { static_cast<TAskUserDialog&>(w).NoButton->click(); });
    EXPECT_EQ(AskYesNoCancel("Caption", "Really?"), TAskUserDialog::mrNo);
    // Closing the window counts as false for a yes/no question and as mrCancel for yes/no/cancel.
    whenModal([](QWidget& w) { w.close(); });
    EXPECT_FALSE(AskYesNo("Caption", "Really?"));
    whenModal([](QWidget& w) { w.close(); });
    EXPECT_EQ(AskYesNoCancel("Caption", "Really?"), TAskUserDialog::mrCancel);
}
