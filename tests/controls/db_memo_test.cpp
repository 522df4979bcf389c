// The memo editor of memo fields, on its own and placed by the grid over a
// memo cell: what it writes, when, and what it refuses.

#include "base/temp_files.h"
#include "controls/db_memo.h"
#include "controls/vel_db_grid.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "tests/gui/widgets_application.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>

#include <gtest/gtest.h>

#include <memory>

namespace omx::controls
{
namespace
{

// Fixture shared by every test: a database file in a temporary directory, a connection, a dataset
// over table N, a TDBMemo bound to its "notes" field and, for grid tests, a grid built by
// makeGrid. SetUp builds them in that order and TearDown takes them down in reverse.
class MemoEditor : public ::testing::Test
{
protected:
    // Widgets need a QApplication, so one is ensured once for the whole suite before any fixture
    // builds its memo.
    static void SetUpTestSuite() { omx::test::ensureWidgetsApplication(); }

    void SetUp() override
    {
        const std::string path = (m_dir.path() / "m.sqlite").string();
        db::createDatabaseFile(path);
        m_conn = std::make_unique<db::Connection>(path);
        // Record 1 holds a CR LF line end (char(13, 10)), record 2 a NULL and record 3 "c". The
        // tests read these exact values back.
        m_conn->executeScript("CREATE TABLE N (id INTEGER PRIMARY KEY, title TEXT, notes MEMO);"
                              "INSERT INTO N VALUES (1, 'one', 'first line' || char(13, 10)"
                              " || 'second line'), (2, 'two', NULL), (3, 'three', 'c');");
        m_ds = std::make_unique<db::Dataset>(*m_conn);
        m_ds->openTable("N");
        // The memo has no parent here, so TearDown deletes it itself. The QPointer turns null if a
        // parent destroys it first.
        m_memo = new TDBMemo;
        m_memo->BeepOnError = false;
        m_memo->setDataSource(m_ds.get());
        m_memo->setDataField("notes");
    }

    void TearDown() override
    {
        // The grid goes first because the grid test reparents the memo into the grid's viewport.
        // If that destroys the memo, the QPointer is null and the delete below does nothing.
        m_grid.reset();
        delete m_memo.data();
        // The dataset is built over *m_conn, so it must go before the connection.
        m_ds.reset();
        m_conn.reset();
    }

    // Each event carries only text with key code 0, so the widget sees typed characters rather
    // than named keys.
    void type(QWidget* target, const QString& text)
    {
        for (const QChar c : text) {
            QKeyEvent e(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(target, &e);
        }
    }

    // The reverse of type: a key code with no text, for keys such as Return, Tab, Escape or
    // Backspace.
    void press(QWidget* target, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QKeyEvent e(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(target, &e);
    }

    // The stored text of record `id`, as the database holds it.
    std::string stored(int id)
    {
        // A second dataset reads the table afresh, so the result is what was posted, not m_ds's
        // pending edit buffer.
        db::Dataset check(*m_conn);
        check.openQuery("SELECT notes FROM N WHERE id = " + std::to_string(id));
        return check.field(0).asString();
    }

    // A grid over N whose memo column is edited with the memo.
    void makeGrid()
    {
        m_grid = std::make_unique<TVelDBGrid>(m_model);
        m_grid->resize(400, 200);
        m_grid->setDataset(m_ds.get());
        // Column 2 is "notes" (id, title, notes). The memo reloads from the field only while
        // hidden, so repeated calls during an open edit keep the typing.
        m_grid->EditControl = [this](int col) -> QWidget* {
            if (col != 2)
                return nullptr;
            if (!m_memo->isVisible())
                m_memo->DataChange();
            return m_memo.data();
        };
        m_grid->show();
    }

    TempDir m_dir = TempDir::create("memo");
    std::unique_ptr<db::Connection> m_conn;
    std::unique_ptr<db::Dataset> m_ds;
    QPointer<TDBMemo> m_memo;
    TVelGridModel m_model;
    std::unique_ptr<TVelDBGrid> m_grid;
};

TEST_F(MemoEditor, WritesItsTextWhenItsEditingEnds)
{
    m_memo->DataChange();
    EXPECT_EQ(m_memo->toPlainText(), "first line\nsecond line");
    // Nothing has been typed, so UpdateRecord leaves the dataset in Browse.
    m_memo->UpdateRecord();
    EXPECT_EQ(m_ds->state(), db::DatasetState::Browse) << "an untouched memo writes nothing";

    m_memo->moveCursor(QTextCursor::End);
    // The first typed character is what puts the record into Edit, yet the field is not written
    // until UpdateRecord.
    type(m_memo, "!");
    EXPECT_EQ(m_ds->state(), db::DatasetState::Edit) << "the first key edits the record";
    EXPECT_EQ(m_ds->fieldByName("notes").asString(), "first line\r\nsecond line");
    m_memo->UpdateRecord();
    EXPECT_EQ(m_ds->fieldByName("notes").asString(), "first line\r\nsecond line!")
        << "the field's line ends are kept";
    m_ds->post();
    EXPECT_EQ(stored(1), "first line\r\nsecond line!");

    // Record 2's NULL shows as empty. Typed Return gives "\n" and no CR LF is added, so the stored
    // text is "new\ntext", unlike record 1 whose CR LF was kept.
    m_ds->setRecNo(2);
    m_memo->DataChange();
    EXPECT_EQ(m_memo->toPlainText(), "");
    type(m_memo, "new");
    press(m_memo, Qt::Key_Return);
    type(m_memo, "text");
    m_memo->UpdateRecord();
    m_ds->post();
    EXPECT_EQ(stored(2), "new\ntext");
}

TEST_F(MemoEditor, EscapeAndRecordChangesDropTheTyping)
{
    m_memo->DataChange();
    m_memo->selectAll();
    type(m_memo, "typed");
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(m_memo, &escape);
    // An Escape left unaccepted can reach the grid. The memo restores the field's text and selects
    // all of it, so the selection length equals the text length.
    EXPECT_FALSE(escape.isAccepted()) << "the key goes on to the grid";
    EXPECT_EQ(m_memo->toPlainText(), "first line\nsecond line");
    EXPECT_EQ(m_memo->textCursor().selectedText().size(), m_memo->toPlainText().size());
    m_memo->UpdateRecord();
    EXPECT_EQ(m_ds->fieldByName("notes").asString(), "first line\r\nsecond line");

    // Typing on record 1, then record 3 becomes current: nothing is written
    // into record 3.
    m_ds->cancel();
    m_memo->DataChange();
    type(m_memo, "stray");
    // The typing from record 1 is still in the memo when record 3 becomes current. UpdateRecord
    // must write none of it, leaving "c", and must clear the modified flag.
    m_ds->cancel();
    m_ds->setRecNo(3);
    m_ds->edit();
    m_memo->UpdateRecord();
    EXPECT_EQ(m_ds->fieldByName("notes").asString(), "c");
    EXPECT_FALSE(m_memo->modified());
}

TEST_F(MemoEditor, ARefusedLinkOnlyShowsTheText)
{
    struct Case {
        const char* name;
        std::function<void()> setUp;
    };
    const std::vector<Case> cases = {
        { "read-only link", [&] { m_memo->setReadOnlyLink(true); } },
        { "read-only field", [&] { m_ds->fieldByName("notes").setReadOnly(true); } },
        { "read-only dataset", [&] { m_ds->setReadOnly(true); } },
    };
    // All three read-only switches are cleared before each case, so only the case's own switch is
    // set. Typed keys and Backspace must neither change the text nor start an edit.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_memo->setReadOnlyLink(false);
        m_ds->fieldByName("notes").setReadOnly(false);
        m_ds->setReadOnly(false);
        c.setUp();
        m_memo->DataChange();
        EXPECT_TRUE(m_memo->isReadOnly());
        type(m_memo, "x");
        press(m_memo, Qt::Key_Backspace);
        EXPECT_EQ(m_memo->toPlainText(), "first line\nsecond line");
        EXPECT_EQ(m_ds->state(), db::DatasetState::Browse);
    }

    m_ds->setReadOnly(false);
    m_ds->fieldByName("notes").setReadOnly(false);
    m_memo->setReadOnlyLink(false);
    // AcceptsChar refuses 'q'. Typing "aqb" over the whole selected text therefore leaves "ab".
    m_memo->AcceptsChar = [](unsigned char c) { return c != 'q'; };
    m_memo->DataChange();
    m_memo->selectAll();
    type(m_memo, "aqb");
    EXPECT_EQ(m_memo->toPlainText(), "ab") << "the field's valid characters hold";
}

TEST_F(MemoEditor, TheGridPlacesItOverTheMemoCell)
{
    makeGrid();
    // Memo cells have no built-in editor, so F2 here shows whatever EditControl returns. The memo
    // sits in the viewport, one row high.
    m_grid->selectColumn(2, false);
    press(m_grid.get(), Qt::Key_F2);
    ASSERT_TRUE(m_memo->isVisible()) << "F2 opens the memo, though memo cells edit in no editor";
    EXPECT_EQ(m_memo->parentWidget(), m_grid->viewport());
    EXPECT_EQ(m_memo->height(), m_model.RowsHeight);
    EXPECT_TRUE(m_grid->editorActive());

    // Tab writes the text and goes on to the next cell.
    m_memo->selectAll();
    type(m_memo, "via grid");
    press(m_memo, Qt::Key_Tab);
    EXPECT_FALSE(m_memo->isVisible());
    // Column 2 is the last, so Tab wraps to column 0 of record 2, and leaving record 1 posts it.
    EXPECT_EQ(m_grid->selectedColumn(), 0) << "past the last column to the next record";
    EXPECT_EQ(m_ds->recNo(), 2);
    EXPECT_EQ(stored(1), "via grid") << "leaving the record posted it";

    // Escape from the memo drops the typing and ends the cell's editing.
    m_grid->selectColumn(2, false);
    type(m_grid.get(), "x"); // typing opens the memo too
    ASSERT_TRUE(m_memo->isVisible());
    type(m_memo, "gone");
    press(m_memo, Qt::Key_Escape);
    EXPECT_FALSE(m_memo->isVisible());
    // Record 2's notes were NULL, and Escape leaves them NULL, not an empty string.
    EXPECT_TRUE(m_ds->fieldByName("notes").isNull());

    // With PostOnEnter, Enter posts; without it, Enter is a line break.
    m_ds->cancel();
    press(m_grid.get(), Qt::Key_Return);
    ASSERT_TRUE(m_memo->isVisible()) << "Enter opens the editor";
    type(m_memo, "a");
    // While PostOnEnter is false, Return is a line break and the memo stays open. Once it is set,
    // Return closes the memo and posts "a\nb".
    press(m_memo, Qt::Key_Return);
    type(m_memo, "b");
    EXPECT_TRUE(m_memo->isVisible());
    m_model.PostOnEnter = true;
    press(m_memo, Qt::Key_Return);
    EXPECT_FALSE(m_memo->isVisible());
    EXPECT_EQ(m_ds->state(), db::DatasetState::Browse);
    EXPECT_EQ(stored(2), "a\nb");
}

TEST_F(MemoEditor, LosingTheFocusEndsItsEditing)
{
    makeGrid();
    auto* other = new QLineEdit(m_grid.get());
    other->show();
    // Keyboard focus needs an active window. Where the platform still gives none, the test is
    // skipped.
    QApplication::setActiveWindow(m_grid.get());
    m_grid->selectColumn(2, false);
    m_grid->ShowEditor();
    ASSERT_TRUE(m_memo->isVisible());
    if (!m_memo->hasFocus())
        GTEST_SKIP() << "the platform gives no keyboard focus";
    m_memo->selectAll();
    type(m_memo, "left");
    other->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(m_memo->isVisible());
    EXPECT_EQ(m_ds->fieldByName("notes").asString(), "left");
    EXPECT_TRUE(other->hasFocus()) << "the focus stays where it went";
}

TEST_F(MemoEditor, TheGridReleasesItWhenTheRecordChangesOrTheColumnIsReadOnly)
{
    makeGrid();
    m_grid->selectColumn(2, false);
    m_grid->ShowEditor();
    ASSERT_TRUE(m_memo->isVisible());
    type(m_memo, "lost");
    m_ds->cancel();
    // The dataset moves without the grid's involvement. refresh must hide the memo and drop
    // "lost", so record 3 keeps "c".
    m_ds->setRecNo(3); // moved by someone else
    m_grid->refresh();
    EXPECT_FALSE(m_memo->isVisible());
    EXPECT_EQ(stored(3), "c");

    // Escape on the grid itself cancels the memo's typing too.
    m_grid->ShowEditor();
    type(m_memo, "cancelled");
    press(m_grid.get(), Qt::Key_Escape);
    EXPECT_FALSE(m_memo->isVisible());
    EXPECT_EQ(m_ds->fieldByName("notes").asString(), "c");

    m_ds->cancel();
    // A read-only column, then a read-only grid, each keep ShowEditor from showing the memo.
    m_model.columns()[2].readOnly = true;
    m_grid->ShowEditor();
    EXPECT_FALSE(m_memo->isVisible()) << "a read-only column gets no editor";
    m_model.columns()[2].readOnly = false;
    m_model.ReadOnly = true;
    m_grid->ShowEditor();
    EXPECT_FALSE(m_memo->isVisible()) << "nor a read-only grid";
}

} // namespace
} // namespace omx::controls
