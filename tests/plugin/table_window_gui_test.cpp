// The table window shown inside a host object's widget (offscreen): the
// object's window found through query 7, the host object messages, the
// client size and hiding.

#include "table_fixture.h"
#include "tests/plugin/object_windows.h"

#include "controls/db_date_picker.h"
#include "controls/db_memo.h"
#include "controls/vel_db_grid.h"
#include "plugin/ui/database/table_grid_actions.h"
#include "plugin/ui/database/table_grid_window.h"
#include "plugin/ui/host_object_event.h"
#include "tests/gui/widgets_application.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <QWidget>

using namespace omx::controls;
using namespace omx::plugin;

namespace omx
{
namespace
{

// Counts the events of kTableWindowLeftEventType that ObjectWidget receives. SetUp sets it back to
// zero, so each test counts only its own events.
int g_leftEvents = 0;

// The host object's widget that the grid window is placed in. It counts the table-window-left
// events sent to it and otherwise handles every event as a plain QWidget does.
class ObjectWidget : public QWidget
{
protected:
    // Counts only the table-window-left type, then hands every event, that one included, to
    // QWidget::event, so the sender gets the ordinary result.
    bool event(QEvent* e) override
    {
        if (e->type() == kTableWindowLeftEventType)
            ++g_leftEvents;
        return QWidget::event(e);
    }
};

// Gives each test one host object, named Rect1, whose window the host query returns, and a zeroed
// count of the table-window-left events it receives.
class TableWindow : public test::TableTest
{
protected:
    // The widgets application has to exist before any QWidget is built, so it is ensured once for
    // the whole suite rather than per test.
    static void SetUpTestSuite() { omx::test::ensureWidgetsApplication(); }

    void SetUp() override
    {
        TableTest::SetUp();
        // Host queries are answered from test::objectWindows(). Registering m_object under Rect1
        // below is what lets ShowGrid find an object by that name.
        hostCallbacks().HostQuery = test::queryObjectWindows;
        m_object = std::make_unique<ObjectWidget>();
        // The origin and 400x300 are the geometry the first test expects the shown window to take
        // over as its own.
        m_object->setGeometry(0, 0, 400, 300);
        // Gives the object a native window of its own.
        m_object->setAttribute(Qt::WA_NativeWindow);
        test::objectWindows()["Rect1"] = m_object.get();
        g_leftEvents = 0;
    }

    // The base TearDown runs first, while m_object still exists and is still registered. The
    // registry entry is then cleared before the widget it points at is destroyed.
    void TearDown() override
    {
        TableTest::TearDown();
        test::objectWindows().clear();
        m_object.reset();
    }

    // Owned here, while test::objectWindows() holds only a raw pointer to it. That is why TearDown
    // clears the registry before resetting this.
    std::unique_ptr<ObjectWidget> m_object;
};

// Covers the whole life of the window: an unknown name is refused, and Rect1 gets a child window
// the object's size. Message 2 refits it, message 5 paints it into an image, the client size is
// published, and hiding unparents it and tells the object once.
TEST_F(TableWindow, ShownFittedPaintedAndHidden)
{
    auto& db = openNew("Club",
        "CREATE TABLE P (id INTEGER PRIMARY KEY, name TEXT);"
        "INSERT INTO P (name) VALUES ('a'), ('b');");
    auto& t = openTable(db, "P");
    ShowGrid(t, "Nope");
    // The message names the object that was asked for.
    EXPECT_EQ(lastError(), "An object named Nope does not exist.");
    // Clears the published error so that the check after the next ShowGrid sees only that call's
    // outcome.
    setVar("[omxError]", "");
    ShowGrid(t, "Rect1");
    ASSERT_EQ(lastError(), "");
    EXPECT_EQ(t.hostObjectName(), "Rect1");
    QWidget* window = GridWindowOf(t).window();
    ASSERT_NE(window, nullptr);
    // The grid's window becomes a child of the host object's widget.
    EXPECT_EQ(window->parentWidget(), m_object.get());
    // It fills the object: the 400x300 set in SetUp, placed at the origin.
    EXPECT_EQ(window->geometry(), QRect(0, 0, 400, 300));

    m_object->resize(500, 350);
    // Sent after the resize, message 2 makes the window take the object's new 500x350 size. Its
    // result field reads 0 after handling.
    HostObjectEvent fit(2);
    QApplication::sendEvent(window, &fit);
    EXPECT_EQ(window->geometry(), QRect(0, 0, 500, 350));
    EXPECT_EQ(fit.result, 0);

    // The image starts all black, so a non-black pixel afterwards can only come from the window
    // drawing itself into it.
    QImage image(500, 350, QImage::Format_RGB32);
    image.fill(Qt::black);
    // Message 5 carries the image as its target.
    HostObjectEvent paint(5, &image);
    QApplication::sendEvent(window, &paint);
    EXPECT_NE(image.pixel(250, 100), qRgb(0, 0, 0)) << "the window painted itself";

    // Publishes the grid's client width and height into the variables w and h.
    GetGridClientInfo(t, "w", "h");
    const TVelDBGrid* grid = GridWindowOf(t).grid();
    // The width published is the viewport's width less 12. For example, a viewport 480 wide
    // publishes w as 468.
    EXPECT_EQ(var("w"), std::to_string(grid->viewport()->width() - 12));
    // The height is the viewport's height as it is.
    EXPECT_EQ(var("h"), std::to_string(grid->viewport()->height()));

    // Hiding detaches the window from the object and clears the table's host object name.
    HideGrid(t);
    // Exactly one table-window-left event reaches the object.
    EXPECT_EQ(g_leftEvents, 1) << "the object is told once";
    EXPECT_EQ(window->parentWidget(), nullptr);
    EXPECT_EQ(t.hostObjectName(), "");
}

// The client size asked for right after the grid is shown is the size it
// shows once everything pending has run: a grid whose columns fitted only
// once it had its full size shows no horizontal scroll bar.
TEST_F(TableWindow, TheClientSizeRightAfterShowingIsTheSizeShown)
{
    // Four columns, so a grid that fitted them to a smaller size would need a horizontal scroll
    // bar.
    auto& db = openNew("Club",
        "CREATE TABLE P (id INTEGER PRIMARY KEY, name TEXT, town TEXT, notes TEXT);"
        "INSERT INTO P (name) VALUES ('a'), ('b');");
    auto& t = openTable(db, "P");
    // The object is shown so that the grid is laid out as a visible window would be.
    m_object->show();
    ShowGrid(t, "Rect1");
    ASSERT_EQ(lastError(), "");
    // The size is read before any pending events run; processEvents afterwards lets every deferred
    // layout finish.
    GetGridClientInfo(t, "w", "h");
    const std::string width = var("w"), height = var("h");
    QCoreApplication::processEvents();
    const TVelDBGrid* grid = GridWindowOf(t).grid();
    // Once everything pending has run, the columns fit the full width.
    EXPECT_FALSE(grid->horizontalScrollBar()->isVisible());
    // The size read early matches the viewport after processing, with the same 12 taken off the
    // width.
    EXPECT_EQ(width, std::to_string(grid->viewport()->width() - 12));
    EXPECT_EQ(height, std::to_string(grid->viewport()->height()));
    HideGrid(t);
}

TEST_F(TableWindow, MemoFieldsAreEditedInTheirCell)
{
    auto& db = openNew("Notes",
        "CREATE TABLE N (id INTEGER PRIMARY KEY, notes MEMO);"
        "INSERT INTO N (notes) VALUES ('old'), ('other');");
    auto& t = openTable(db, "N");
    m_object->show();
    ShowGrid(t, "Rect1");
    ASSERT_EQ(lastError(), "");
    TVelDBGrid& grid = *GridWindowOf(t).grid();
    // Column 0 is id, so column 1 is the notes memo field.
    grid.selectColumn(1, false);
    grid.ShowEditor();
    // The cell editor is a TDBMemo child of the window, named by an underscore and the field's
    // name.
    auto* memo = GridWindowOf(t).window()->findChild<TDBMemo*>("_notes");
    ASSERT_NE(memo, nullptr);
    ASSERT_TRUE(memo->isVisible());
    EXPECT_EQ(memo->toPlainText(), "old");
    memo->selectAll();
    // Key code 0 with the text "new" delivers typing only. With all the text selected, it replaces
    // "old".
    QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, "new");
    QApplication::sendEvent(memo, &typed);
    // Saving closes the memo editor and posts the record, so the dataset returns to Browse.
    t.SaveEdits(true);
    EXPECT_FALSE(memo->isVisible());
    EXPECT_EQ(t.dataset().state(), db::DatasetState::Browse);
    // The saved value is published under database.table.field.
    EXPECT_EQ(var("Notes.N.notes"), "new") << "saved and published";

    // Once the field is made read-only, the same column and ShowEditor call must leave the memo
    // hidden.
    SetFieldProperties(t, "notes", "ReadOnly=Yes");
    grid.selectColumn(1, false);
    grid.ShowEditor();
    EXPECT_FALSE(memo->isVisible()) << "a read-only field gets no editor";
}

// A computed amount, 1278 * 0.01, is 12.780000000000001 as a double.
class TableWindowNumbers : public TableWindow
{
protected:
    // Record 1's amount is computed when inserted, so it is stored as the inexact double. Every
    // UPDATE on Pay adds a row to UpdateLog, which lets a test see whether any update ran at all.
    static constexpr const char* kPay
        = "CREATE TABLE Pay (id INTEGER PRIMARY KEY, amount FLOAT, note VARCHAR(20));"
          "CREATE TABLE UpdateLog (n INTEGER);"
          "CREATE TRIGGER Pay_upd AFTER UPDATE ON Pay BEGIN INSERT INTO UpdateLog VALUES (1); END;"
          "INSERT INTO Pay VALUES (1, 1278 * 0.01, 'a'), (2, 2.5, 'b');";

    // Opens Pay and shows its grid in the visible Rect1 object. It uses EXPECT, not ASSERT,
    // because gtest's ASSERT macros return from the function and cannot be used in one that
    // returns a reference.
    TADOTableForm& shown(TADOForm& db)
    {
        auto& t = openTable(db, "Pay");
        m_object->show();
        ShowGrid(t, "Rect1");
        EXPECT_EQ(lastError(), "");
        return t;
    }
    // Sends one key press; a key of 0 with text delivers typing only.
    static void press(QWidget* w, int key, const QString& text = {})
    {
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(w, &e);
    }
    // The first value of the query's result, as text.
    std::string stored(TADOForm& db, const std::string& sql)
    {
        return db.connection().scalar(sql).asText();
    }
};

TEST_F(TableWindowNumbers, CellsAndTheEditorShowTheDecimalsPeopleRead)
{
    auto& db = openNew("Shop", kPay);
    auto& t = shown(db);
    TVelDBGrid& grid = *GridWindowOf(t).grid();
    // Column 0 is id, so column 1 should be amount, which the next line checks.
    const TGridColumn amount = GridWindowOf(t).model().columns().at(1);
    ASSERT_EQ(amount.fieldName, "amount");
    const db::Value value = t.dataset().fieldByName("amount").value();
    // Both the cell and the editor show 12.78, not the double's trailing digits.
    EXPECT_EQ(grid.CellText(amount, value), "12.78");
    EXPECT_EQ(grid.EditText(amount, value), "12.78");
    // A display format changes only the cell text, here rounding 12.78 to one decimal: 12.8.
    SetFieldProperties(t, "amount", "DisplayFormat=0.0");
    EXPECT_EQ(grid.CellText(amount, value), "12.8");
}

TEST_F(TableWindowNumbers, F2ThenEnterOrTabWithoutTypingLeavesTheRecordUnmodified)
{
    auto& db = openNew("Shop", kPay);
    auto& t = shown(db);
    TVelDBGrid& grid = *GridWindowOf(t).grid();
    // The stored text of every amount before any editing, compared again at the end.
    const std::string before = stored(db, "SELECT group_concat(quote(amount)) FROM Pay");
    // Without and with a display format that shows fewer decimals still.
    for (const char* format : { "", "0.0" }) {
        SetFieldProperties(t, "amount", std::string("DisplayFormat=") + format);
        for (const int key : { int(Qt::Key_Return), int(Qt::Key_Tab) }) {
            // Each key starts from record 1, whose amount is the inexact one.
            t.First();
            grid.selectColumn(1, false);
            press(&grid, Qt::Key_F2);
            // F2 alone opens the editor.
            ASSERT_TRUE(grid.editorActive()) << format;
            // Return or Tab, with nothing typed, closes it.
            press(&grid, key);
            EXPECT_FALSE(grid.editorActive()) << format;
            EXPECT_EQ(t.dataset().state(), db::DatasetState::Browse) << format << " " << key;
            // Opening and closing the editor did not modify the record.
            EXPECT_FALSE(t.dataset().modified()) << format << " " << key;
            t.Next();
        }
    }
    EXPECT_EQ(stored(db, "SELECT group_concat(quote(amount)) FROM Pay"), before);
    // No row in UpdateLog means the trigger never fired: no UPDATE reached Pay, not even one
    // writing an equal value.
    EXPECT_EQ(stored(db, "SELECT COUNT(*) FROM UpdateLog"), "0");
}

TEST_F(TableWindowNumbers, ClosingTheTableSavesWhatWasTypedInItsGrid)
{
    auto& db = openNew("Shop", kPay);
    auto& t = shown(db);
    // Without auto-edit nothing but the grid itself saves the typing.
    t.SetAutoEdit(false);
    TVelDBGrid& grid = *GridWindowOf(t).grid();
    // Column 2 is the note field.
    grid.selectColumn(2, false);
    press(&grid, Qt::Key_F2);
    // The plain cell editor is a QLineEdit child of the grid's viewport.
    QLineEdit* editor = grid.viewport()->findChild<QLineEdit*>();
    ASSERT_TRUE(editor && editor->isVisible());
    editor->selectAll();
    // Typed text with key 0 replaces the selected note.
    press(editor, 0, "typed");
    // Even without auto-edit, the first key puts the dataset into Edit, and the state is
    // published.
    EXPECT_EQ(t.dataset().state(), db::DatasetState::Edit) << "editing from the first key";
    EXPECT_EQ(var("Shop.Pay.$State"), "Edit");
    // Closing the table has to post the pending edit, or the typing is lost.
    db.CloseTable("Pay");
    EXPECT_EQ(lastError(), "");
    EXPECT_EQ(stored(db, "SELECT note FROM Pay WHERE id = 1"), "typed");
    // The untouched amount is compared against the same expression evaluated afresh, so posting
    // the note did not rewrite the amount with its shown, rounded value.
    EXPECT_EQ(stored(db, "SELECT quote(amount) FROM Pay WHERE id = 1"),
        stored(db, "SELECT quote(1278 * 0.01)"));
}

// Settings whose short date writes a two-digit year (as the C locale's
// does): the grid still shows and edits four.
TEST_F(TableWindow, ADateTypedInItsCellIsStoredAsTyped)
{
    // The fixed settings with only the short date changed to a two-digit year. They are installed
    // before the database is opened.
    FormatSettings fs = FormatSettings::fixed();
    fs.ShortDateFormat = "mm/dd/yy";
    SetDefaultFormatSettings(fs);
    auto& db = openNew("Club",
        "CREATE TABLE P (id INTEGER PRIMARY KEY, born DATE, name TEXT);"
        "INSERT INTO P (born, name) VALUES ('1999-12-31', 'Ada');");
    auto& t = openTable(db, "P");
    m_object->show();
    ShowGrid(t, "Rect1");
    ASSERT_EQ(lastError(), "");
    TVelDBGrid& grid = *GridWindowOf(t).grid();
    const TGridColumn born = GridWindowOf(t).model().columns().at(1);
    // The cell shows a four-digit year although the short date format is yy.
    EXPECT_EQ(grid.CellText(born, t.dataset().fieldByName("born").value()), "12/31/1999");
    // The separators are typed too, also after digits that filled a section
    // and so moved on to the next.
    const struct {
        // What is typed into the picker.
        const char* typed;
        // What the picker then shows: months and days zero-padded, years in four digits.
        const char* shown;
    } dates[] = { { "06/15/2023", "06/15/2023" }, { "2/9/2024", "02/09/2024" },
        { "06152023", "06/15/2023" } };
    // Each round's editor starts from the date the round before stored, beginning with the
    // inserted 1999-12-31.
    QString shownBefore = "12/31/1999";
    for (const auto& d : dates) {
        grid.selectColumn(1, false);
        QKeyEvent f2(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
        QApplication::sendEvent(&grid, &f2);
        // The date editor is a TVelDBDateTimePicker named by an underscore and the field's name.
        auto* picker = GridWindowOf(t).window()->findChild<TVelDBDateTimePicker*>("_born");
        ASSERT_NE(picker, nullptr);
        ASSERT_TRUE(picker->isVisible());
        EXPECT_EQ(picker->text(), shownBefore) << "the editor shows the year as the cell does";
        // Typing starts in the month section, the first in the mm/dd order.
        picker->setSelectedSection(QDateTimeEdit::MonthSection);
        QTest::keyClicks(picker, d.typed);
        EXPECT_EQ(picker->text(), d.shown) << d.typed;
        // Tab closes the picker, moves the selection to the next column and publishes the date.
        QTest::keyClick(picker, Qt::Key_Tab);
        EXPECT_FALSE(picker->isVisible());
        EXPECT_EQ(grid.selectedColumn(), 2);
        EXPECT_EQ(var("Club.P.born"), d.shown) << d.typed;
        shownBefore = d.shown;
    }
    db.CloseTable("P");
    EXPECT_EQ(lastError(), "");
    // The last case stored 06/15/2023, which reaches the table as the ISO text 2023-06-15.
    EXPECT_EQ(db.connection().scalar("SELECT born FROM P").asText(), "2023-06-15");
}

// A value list of the window's grid, typed over with real keys: the first
// letter typed counts, and the artist's key is stored.
TEST_F(TableWindow, AValueListTypedOverStoresTheKeyOfTheTypedName)
{
    auto& db = openChinook();
    // Album's ArtistId column is given a value list drawn from Artist, so Artist is opened as
    // well.
    auto& album = openTable(db, "Album");
    openTable(db, "Artist");
    // The list shows Artist's Name and stores Artist's ArtistId in Album.ArtistId.
    DefineValueList(db, "Album", "ArtistId", "Artist", "ArtistId", "Name");
    m_object->show();
    ShowGrid(album, "Rect1");
    ASSERT_EQ(lastError(), "");
    // Keys sent with QTest reach the focus widget only in an active window, so the test waits for
    // it.
    m_object->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_object.get()));
    TVelDBGrid& grid = *GridWindowOf(album).grid();
    grid.setFocus();
    // Column 2 is ArtistId; column 0 is AlbumId.
    grid.selectColumn(2, false);
    ASSERT_EQ(grid.model().columns()[2].fieldName, "ArtistId");
    // Each pair is the text typed and the ArtistId expected in album 1 afterwards.
    for (const auto& [typed, key] : { std::pair { "Led", "22" }, { "ed mo", "37" } }) {
        // Each character goes to whatever has focus. The first goes to the grid, which opens the
        // editor; the rest go to that editor.
        for (const char* c = typed; *c; ++c)
            QTest::keyClick(QApplication::focusWidget(), *c); // the editor once open
        // Tab leaves the cell, which stores the chosen key.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_FALSE(grid.editorActive()) << typed;
        EXPECT_EQ(
            db.connection().scalar("SELECT ArtistId FROM Album WHERE AlbumId = 1").asText(), key)
            << typed;
        // Back to album 1 and the ArtistId column for the next round, since Tab moved the
        // selection on.
        album.First();
        grid.selectColumn(2, false);
    }
}

// A whole-number cell takes no letters as they are typed; what reaches its
// editor otherwise (pasted) is refused by the save, and cancelling the edits
// drops it without a word.
TEST_F(TableWindow, AWholeNumberCellTakesNoLettersAndCancellingDropsTheEditorsText)
{
    auto& db = openNew("Club",
        "CREATE TABLE P (id INTEGER PRIMARY KEY, n INTEGER);"
        "INSERT INTO P (n) VALUES (5), (6);");
    auto& t = openTable(db, "P");
    m_object->show();
    ShowGrid(t, "Rect1");
    m_object->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_object.get()));
    TVelDBGrid& grid = *GridWindowOf(t).grid();
    grid.setFocus();
    grid.selectColumn(1, false);
    // The letters reach the editor as keys and are refused; only the digits remain, so the editor
    // holds "12".
    for (const char c : std::string("x1y2"))
        QTest::keyClick(QApplication::focusWidget(), c); // the editor once open
    auto* editor = grid.viewport()->findChild<QLineEdit*>();
    ASSERT_TRUE(editor && editor->isVisible());
    EXPECT_EQ(editor->text(), "12");
    // Tab leaves the cell with the value taken and no error published.
    QTest::keyClick(editor, Qt::Key_Tab);
    EXPECT_EQ(lastError(), "");
    // Moving to record 2 saves record 1 with 12.
    t.Next();
    EXPECT_EQ(db.connection().scalar("SELECT n FROM P WHERE id = 1").asText(), "12");

    grid.selectColumn(1, false);
    QTest::keyClick(&grid, Qt::Key_F2);
    // Inserted text is not filtered as typed keys are, so the letters reach this editor.
    editor->insert("x1y2");
    // Cancelling drops the editor's text without raising anything.
    EXPECT_NO_THROW(t.CancelEdits()) << "nothing is saved, nothing fails";
    EXPECT_FALSE(grid.editorActive());
    // The editor was on record 2, which keeps its stored 6.
    EXPECT_EQ(db.connection().scalar("SELECT n FROM P WHERE id = 2").asText(), "6");
}

TEST_F(TableWindow, RefreshKeepsTheRecordOnItsRowAndRepublishesTheCount)
{
    // Forty rows, named r1 to r40, made by a recursive CTE.
    auto& db = openNew("Club",
        "CREATE TABLE P (id INTEGER PRIMARY KEY, name TEXT);"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40)"
        " INSERT INTO P (name) SELECT 'r' || i FROM n;");
    auto& t = openTable(db, "P");
    m_object->show();
    ShowGrid(t, "Rect1");
    TVelDBGrid& grid = *GridWindowOf(t).grid();
    // Record 10 is placed on the grid's visible row 3.
    t.dataset().setRecNo(10);
    grid.showCurrentOnRow(3);
    ASSERT_EQ(grid.currentRow(), 3);
    // A row added behind the dataset's back, making 41.
    db.ExecSQL("INSERT INTO P (name) VALUES ('new')", "");
    db.RefreshTable("P");
    // After the refresh the same record, number 10, is current.
    EXPECT_EQ(var("Club.P.$RecNum"), "10");
    // The count is published again with the added row.
    EXPECT_EQ(var("Club.P.$RecCount"), "41");
    // The record stays on the same screen row.
    EXPECT_EQ(grid.currentRow(), 3);
    EXPECT_EQ(lastError(), "");
}

TEST_F(TableWindow, TitleDoubleClickIsTheGridsDoubleClickWithoutTitleButtons)
{
    auto& db = openNew("Club",
        "CREATE TABLE P (id INTEGER PRIMARY KEY, name TEXT);"
        "INSERT INTO P (name) VALUES ('a'), ('b');");
    auto& t = openTable(db, "P");
    // Titles that sort on a click act as buttons.
    SetGridProperties(t, "OnDoubleClick=Dbl;AllowColumnSort=Yes");
    ShowGrid(t, "Rect1");
    TVelDBGrid& grid = *GridWindowOf(t).grid();
    const TVelGridModel& m = grid.model();
    // A point 20 pixels into the second column's title, 5 pixels down. For example, an indicator
    // 12 wide, a first column 40 wide and 1-pixel lines put x at 73.
    const QPoint title(m.indicatorWidth() + m.columns()[0].width + m.colLineWidth() + 20, 5);
    // Press, release, double-click, release is the order in which a real double click arrives.
    // Each release carries no button held.
    const auto doubleClick = [&] {
        for (const auto type : { QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                 QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease }) {
            QMouseEvent e(type, QPointF(title), QPointF(grid.viewport()->mapToGlobal(title)),
                Qt::LeftButton, type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                Qt::NoModifier);
            QApplication::sendEvent(grid.viewport(), &e);
        }
    };
    // Column 0 is selected first, so a later selection of column 1 can only come from clicking its
    // title.
    grid.selectColumn(0, false);
    doubleClick();
    // With title buttons, a double click on a title runs no subroutine.
    EXPECT_TRUE(test::scripts().lines.empty()) << "title buttons: a click sorts, no more";
    SetGridProperties(t, "AllowColumnSort=No");
    doubleClick();
    // Without them, the same double click runs the grid's OnDoubleClick subroutine once.
    EXPECT_EQ(test::scripts().lines, std::vector<std::string> { "GoSub \"Dbl\"" });
    EXPECT_EQ(grid.selectedColumn(), 1) << "the title's column is selected";
}

// A double click in the grid's empty area right of the last column is the
// grid's double click too, as on a cell and below the rows.
TEST_F(TableWindow, DoubleClickRightOfTheLastColumnRunsTheDoubleClickSubroutine)
{
    auto& db = openNew("Club",
        "CREATE TABLE P (id INTEGER PRIMARY KEY, name TEXT);"
        "INSERT INTO P (name) VALUES ('a'), ('b');");
    auto& t = openTable(db, "P");
    SetGridProperties(t, "OnDoubleClick=Dbl");
    m_object->show();
    ShowGrid(t, "Rect1");
    // Narrow widths leave empty room right of the last column.
    SetColumnWidths(t, "id=40;name=60");
    // Lets the new widths take effect before the edge is measured.
    QCoreApplication::processEvents();
    TVelDBGrid& grid = *GridWindowOf(t).grid();
    const TVelGridModel& m = grid.model();
    // The right edge is the indicator's width plus each column's width and its line.
    int right = m.indicatorWidth();
    for (const auto& c : m.columns())
        right += c.width + m.colLineWidth();
    ASSERT_LT(right + 20, grid.viewport()->width()) << "the columns leave room on the right";
    // Ten pixels past the last column, halfway down the first data row.
    const QPoint beside(right + 10, m.TitleRowHeight + m.RowsHeight / 2);
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, beside);
    EXPECT_EQ(test::scripts().lines, std::vector<std::string> { "GoSub \"Dbl\"" });
    // The indicator column is no place for it.
    test::scripts().lines.clear();
    // The middle of the indicator column on the same row.
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier,
        QPoint(m.indicatorWidth() / 2, m.TitleRowHeight + m.RowsHeight / 2));
    EXPECT_TRUE(test::scripts().lines.empty());
}

// omxTranslateHints reaches a navigator already shown, not only those shown
// later.
TEST_F(TableWindow, TranslatedHintsReachTheShownNavigator)
{
    auto& db = openNew("Club", "CREATE TABLE P (id INTEGER PRIMARY KEY, name TEXT);");
    auto& t = openTable(db, "P");
    ShowGrid(t, "Rect1");
    // Collects the tooltip of every tool button in the window, in the order findChildren returns
    // them.
    const auto hints = [&] {
        std::vector<std::string> out;
        for (const QToolButton* b : GridWindowOf(t).window()->findChildren<QToolButton*>())
            out.push_back(b->toolTip().toStdString());
        return out;
    };
    const std::vector<std::string> before = hints();
    // The navigator's buttons.
    ASSERT_EQ(before.size(), 10u) << "the navigator's buttons";
    // Name=hint pairs separated by semicolons. Only the named buttons change, here the first and
    // the sixth.
    TranslateNavigatorHints("First=Erster Satz;Delete=Satz l\u00f6schen");
    std::vector<std::string> expected = before;
    expected[0] = "Erster Satz";
    expected[5] = "Satz l\u00f6schen";
    EXPECT_EQ(hints(), expected);
    // Translating the hints back to their first texts restores every button.
    TranslateNavigatorHints("First=" + before[0] + ";Delete=" + before[5]);
    EXPECT_EQ(hints(), before);
}

TEST_F(TableWindow, AFailedPostIsRetriedFromTheVariablesOnlyWithTheFocusOutside)
{
    auto& db = openNew("Club",
        "CREATE TABLE P (id INTEGER PRIMARY KEY, name TEXT NOT NULL);"
        "INSERT INTO P (name) VALUES ('a');");
    auto& t = openTable(db, "P");
    m_object->show();
    ShowGrid(t, "Rect1");
    m_object->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_object.get()));
    TVelDBGrid& grid = *GridWindowOf(t).grid();
    auto& ds = t.dataset();
    // The same failing edit, first with the grid focused and then with the focus elsewhere.
    for (const bool inGrid : { true, false }) {
        SCOPED_TRACE(inGrid ? "focus in the grid" : "focus elsewhere");
        if (inGrid)
            grid.setFocus();
        else
            grid.clearFocus();
        ASSERT_EQ(grid.hasFocus(), inGrid);
        ds.edit();
        // Clearing name breaks the NOT NULL rule, while the variable holds a valid name.
        ds.fieldByName("name").clear();
        setVar("Club.P.name", "from the variable");
        if (inGrid) {
            // With the grid focused, the field is posted as it is, so the NOT NULL rule fails;
            // cancel leaves Edit for the next round.
            EXPECT_ANY_THROW(ds.post()) << "the grid's edit fails as it is";
            ds.cancel();
        } else {
            // With the focus elsewhere, the post takes the value from the variable and succeeds.
            ds.post();
        }
    }
    EXPECT_EQ(ds.fieldByName("name").asString(), "from the variable");
}

// A post the grid makes as the author leaves an edited row fails and is
// reported; closing the table, which posts the record once more, does not
// report that failure again (one report per failure) unless the record
// changed since.
TEST_F(TableWindow, AFailedPostInTheGridIsReportedOnceNotAgainWhenTheTableCloses)
{
    // Each round uses its own database name, so the second does not clash with the first.
    for (const bool changedSince : { false, true }) {
        SCOPED_TRACE(changedSince ? "changed after the failure" : "unchanged since");
        auto& db = openNew(changedSince ? "Club2" : "Club",
            "CREATE TABLE P (id INTEGER PRIMARY KEY, name TEXT NOT NULL);"
            "INSERT INTO P (name) VALUES ('a'), ('b');");
        auto& t = openTable(db, "P");
        m_object->show();
        ShowGrid(t, "Rect1");
        m_object->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_object.get()));
        TVelDBGrid& grid = *GridWindowOf(t).grid();
        grid.setFocus();
        ASSERT_TRUE(grid.hasFocus());
        auto& ds = t.dataset();
        ds.edit();
        ds.fieldByName("name").clear();
        // Only the errors shown from here on are counted.
        test::fakeHost().shownErrors.clear();
        // Down leaves the edited row, so the grid posts the record. The post fails on NOT NULL, is
        // shown once, and the record stays in Edit.
        QTest::keyClick(&grid, Qt::Key_Down);
        ASSERT_EQ(test::fakeHost().shownErrors.size(), 1u);
        ASSERT_TRUE(ds.state() == db::DatasetState::Edit);
        if (changedSince)
            ds.fieldByName("id").setValue(db::Value::integer(1));
        db.CloseTable("P");
        // Closing posts again: unchanged, it adds no report; changed, it adds a second.
        EXPECT_EQ(test::fakeHost().shownErrors.size(), changedSince ? 2u : 1u);
    }
}

// A new record the person drops in the master's grid (Escape, the wheel
// over its open editor, a move off it untouched) leaves the master on a
// stored record: the detail shows that record's rows and the record-change
// subroutine runs, as after any move.
TEST_F(TableWindow, TheDetailFollowsANewRecordDroppedInTheMastersGrid)
{
    // How the new record is dropped, and which master name must be current afterwards.
    struct Case {
        const char* name;
        std::function<void(TVelDBGrid&)> drop;
        const char* master;
    };
    const Case cases[] = {
        { "Escape", [](TVelDBGrid& g) { QTest::keyClick(&g, Qt::Key_Escape); }, "b" },
        { "the wheel over the open editor",
            [](TVelDBGrid& g) {
                QTest::keyClick(&g, Qt::Key_F2);
                // A wheel step of -120, one notch down, at a point inside the viewport while the
                // editor is open.
                const QPointF at(2, 2);
                QWheelEvent wheel(at, g.viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(g.viewport(), &wheel);
            },
            "c" },
        // The new record was drawn above b: the row below it is b's.
        { "Down", [](TVelDBGrid& g) { QTest::keyClick(&g, Qt::Key_Down); }, "b" },
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a database of its own.
        const std::string id = "Club" + std::to_string(++n);
        auto& db = openNew(id,
            "CREATE TABLE M (id INTEGER PRIMARY KEY, name VARCHAR(9));"
            "CREATE TABLE D (id INTEGER PRIMARY KEY, m INT);"
            "INSERT INTO M (name) VALUES ('a'), ('b'), ('c'), ('d');"
            "INSERT INTO D (m) VALUES (1), (2), (2), (3), (3), (3), (4), (4), (4), (4);");
        openTable(db, "D");
        // "Shown" is the subroutine whose GoSub shows the record change.
        auto& m = openTable(db, "M", "Shown");
        db.DefineRelationship("M", "id", "D", "m", "");
        // Record 2, b, is current when the new record is inserted above it.
        m.GotoRecord("2");
        m_object->show();
        ShowGrid(m, "Rect1");
        TVelDBGrid& grid = *GridWindowOf(m).grid();
        grid.setFocus();
        QTest::keyClick(&grid, Qt::Key_Insert);
        ASSERT_EQ(var(id + ".M.$State"), "Insert");
        EXPECT_EQ(var(id + ".D.$RecCount"), "0") << "a new master record has no details";
        // Only the subroutine runs made by the drop are counted.
        test::scripts().lines.clear();
        c.drop(grid);
        EXPECT_EQ(var(id + ".M.$State"), "Browse");
        EXPECT_EQ(var(id + ".M.name"), c.master);
        const std::string key = var(id + ".M.id");
        // The detail holds the rows of whichever master is now current; for example, c, with id 3,
        // has 3.
        EXPECT_EQ(var(id + ".D.$RecCount"),
            db.connection().scalar("SELECT COUNT(*) FROM D WHERE m = " + key).asText());
        EXPECT_NE(std::count(test::scripts().lines.begin(), test::scripts().lines.end(),
                      "GoSub \"Shown\""),
            0);
        // The dropped record never reached the table.
        EXPECT_EQ(db.connection().scalar("SELECT COUNT(*) FROM M").asInteger(), 4)
            << "nothing was saved";
        HideGrid(m);
    }
    EXPECT_EQ(lastError(), "");
}

// Text typed in the grid's cell editor becomes the field's value by the one
// conversion of every other path: an exact decimal keeps its 38 digits and
// a whole number past the signed 64-bit range is kept as given.
TEST_F(TableWindow, ValuesTypedInTheGridKeepEveryDigit)
{
    // NUMERIC(38,10) for a 38-digit decimal; BIGINT for a whole number beyond the signed 64-bit
    // range.
    auto& db = openNew("Shop",
        "CREATE TABLE V (id INTEGER PRIMARY KEY, d NUMERIC(38,10), u BIGINT, note TEXT);"
        "INSERT INTO V VALUES (1, 0, 0, '');");
    auto& t = openTable(db, "V");
    m_object->show();
    ShowGrid(t, "Rect1");
    ASSERT_EQ(lastError(), "");
    // Without auto-edit, only the grid's editor carries the typing into the field.
    t.SetAutoEdit(false);
    TVelDBGrid& grid = *GridWindowOf(t).grid();
    const struct {
        int column;
        const char* typed;
        const char* field;
    } cases[] = {
        { 1, "1234567890123456789012345678.0123456789", "d" },
        { 2, "18446744073709551615", "u" },
    };
    for (const auto& c : cases) {
        grid.selectColumn(c.column, false);
        QKeyEvent f2(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
        QApplication::sendEvent(&grid, &f2);
        QLineEdit* editor = grid.viewport()->findChild<QLineEdit*>();
        ASSERT_TRUE(editor && editor->isVisible()) << c.field;
        editor->selectAll();
        QTest::keyClicks(editor, c.typed);
        QTest::keyClick(editor, Qt::Key_Tab);
        const db::Value v = t.dataset().fieldByName(c.field).value();
        // Both values become Decimal.
        EXPECT_EQ(v.kind(), db::Value::Kind::Decimal) << c.field;
        // They keep exactly the text typed.
        EXPECT_EQ(v.asText(), c.typed) << c.field;
    }
    // The edits are cancelled, so nothing is stored.
    t.dataset().cancel();
}

} // namespace
} // namespace omx
