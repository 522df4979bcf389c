// The grid's text-to-value rule, one table: a text typed or pasted into a
// cell is read whole as one value of the field's kind, or refused whole
// with the field keeping its value. Keys and pastes reach the grid of a
// shown table window as a person sends them.

#include "table_fixture.h"
#include "tests/plugin/object_windows.h"

#include "controls/db_date_picker.h"
#include "controls/vel_db_grid.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "plugin/ui/database/table_grid_actions.h"
#include "plugin/ui/database/table_grid_window.h"
#include "tests/base/test_locales.h"
#include "tests/gui/widgets_application.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>
#include <QWidget>

#include <functional>
#include <utility>

using namespace omx::controls;
using namespace omx::plugin;

namespace omx
{
namespace
{

class GridTextValues : public test::TableTest
{
protected:
    static void SetUpTestSuite() { omx::test::ensureWidgetsApplication(); }

    void SetUp() override
    {
        TableTest::SetUp();
        hostCallbacks().HostQuery = test::queryObjectWindows;
        m_object = std::make_unique<QWidget>();
        m_object->setGeometry(0, 0, 900, 400);
        m_object->setAttribute(Qt::WA_NativeWindow);
        m_object->show();
        test::objectWindows()["Rect1"] = m_object.get();
        FormatSettings fs = FormatSettings::fixed();
        fs.ShortDateFormat = "m/d/yyyy";
        SetDefaultFormatSettings(fs);
    }

    void TearDown() override
    {
        TableTest::TearDown();
        test::objectWindows().clear();
        m_object.reset();
    }

    std::unique_ptr<QWidget> m_object;
};

enum class How { Typed, F2Typed, Pasted, PastedAtEnd };

QWidget* focus()
{
    return QApplication::focusWidget();
}

TEST_F(GridTextValues, ATextIsReadWholeAsOneValueOrRefusedWhole)
{
    // Every row starts alike; each case edits a row of its own.
    auto& db = openNew("K",
        "CREATE TABLE V (id INTEGER PRIMARY KEY, n INTEGER, x NUMERIC(12,2), f FLOAT, s TEXT,"
        " v TEXT, d DATE, m MEMO, p TEXT, e DATE);"
        "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 60)"
        " INSERT INTO V SELECT i, 5, 2.5, 1.5, 'old', 'old', '1999-12-31', 'old', 'Alpha', NULL"
        " FROM k;");
    auto& t = openTable(db, "V");
    ShowGrid(t, "Rect1");
    ASSERT_EQ(lastError(), "");
    SetFieldProperties(t, "v",
        "ValidChars=\xE2\x82\xAC"
        "0123456789"); // the euro sign and digits
    SetFieldProperties(t, "m", "ValidChars=ab");
    SetFieldProperties(t, "p", "PickList=Alpha,Bravo");
    ASSERT_EQ(lastError(), "");
    m_object->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_object.get()));
    TVelDBGrid& grid = *GridWindowOf(t).grid();
    const auto columnOf = [&](const std::string& name) {
        const auto& cols = grid.model().columns();
        for (std::size_t i = 0; i < cols.size(); ++i)
            if (cols[i].fieldName == name)
                return static_cast<int>(i);
        return -1;
    };

    struct Case {
        const char* field;
        How how;
        const char* text;
        const char* stored; // nullptr: refused, the field keeps its value
    };
    const Case cases[] = {
        // Whole numbers: a fraction is no whole number.
        { "n", How::Pasted, "12.5", nullptr },
        { "n", How::Pasted, "-3.75", nullptr },
        { "n", How::Pasted, "42\n", "42" },
        { "n", How::PastedAtEnd, "0", "50" }, // after the 5 the cell holds
        { "n", How::PastedAtEnd, ".5", nullptr }, // named as pasted
        { "n", How::Typed, "1.5", nullptr },
        { "n", How::Typed, "17", "17" },
        // Decimals take an exponent; thousands separators are refused.
        { "x", How::Pasted, "1e3", "1000" },
        { "x", How::Typed, "1e5", "100000" },
        { "x", How::Pasted, "1,234.50", nullptr },
        { "f", How::Pasted, "-3.75", "-3.75" },
        // Texts: whole, tab and characters past the first plane included;
        // ValidChars by character, not by byte.
        { "s", How::Pasted, "a\tb", "a\tb" },
        { "s", How::Pasted, "\xF0\x9D\x84\x9Ex", "\xF0\x9D\x84\x9Ex" },
        { "v", How::Pasted, "\xE2\x82\x82", nullptr }, // a subscript two
        { "v", How::Typed, "\xE2\x82\x82", nullptr },
        { "v", How::Pasted,
            "\xE2\x82\xAC"
            "12",
            "\xE2\x82\xAC"
            "12" },
        { "m", How::Pasted, "abc", nullptr },
        { "m", How::Pasted, "ab", "abold" }, // dropped before its text
        // The date picker: a complete date takes nothing more.
        { "d", How::Typed, "2152024", "2024-02-15" },
        { "d", How::Typed, "3/4/2024", "2024-03-04" },
        { "d", How::Typed, "3/4/20245", nullptr },
        { "d", How::Typed, "3/4/2024 10:30", nullptr },
        { "d", How::Typed, "3/4/2024/5", nullptr },
        { "d", How::Typed, "12/31/20245", nullptr },
        { "d", How::Typed, "1/1/10000", nullptr },
        { "d", How::Typed, "2024-03-04", nullptr },
        { "d", How::Pasted, "2024-03-04", "2024-03-04" },
        { "d", How::Pasted, "3/4/2024", "2024-03-04" },
        { "d", How::Pasted, "3/4/20245", nullptr },
        { "d", How::Pasted, "1/1/10000", nullptr },
        { "d", How::Pasted, "3/4/2024 10:30", nullptr },
        // An empty date opened with F2 is typed from its first part.
        { "e", How::F2Typed, "3/4/2024", "2024-03-04" },
        // A pick list takes its text whole.
        { "p", How::Pasted, "Bravo", "Bravo" },
    };
    int id = 0;
    for (const Case& c : cases) {
        ++id;
        const bool typed = c.how == How::Typed || c.how == How::F2Typed;
        const std::string label
            = std::string(c.field) + " " + (typed ? "typed " : "pasted ") + c.text;
        const std::string sql
            = "SELECT " + std::string(c.field) + " FROM V WHERE id = " + std::to_string(id);
        const std::string before = db.connection().scalar(sql).asText();
        setVar("omxError", "");
        grid.setFocus();
        t.dataset().setRecNo(id);
        grid.selectColumn(columnOf(c.field), false);
        if (typed) {
            if (c.how == How::F2Typed)
                QTest::keyClick(focus(), Qt::Key_F2);
            // The first key opens the editor over the cell's value; each
            // character goes to whatever has the focus then.
            for (const uint ch : QString::fromUtf8(c.text).toUcs4()) {
                if (ch < 0x80) {
                    QTest::keyClick(focus(), static_cast<char>(ch));
                } else {
                    const char32_t point = ch;
                    QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier,
                        QString::fromUcs4(&point, 1));
                    QApplication::sendEvent(focus(), &typed);
                }
            }
        } else {
            QTest::keyClick(focus(), Qt::Key_F2);
            ASSERT_TRUE(grid.editorActive()) << label;
            if (auto* picker = qobject_cast<QDateTimeEdit*>(focus()))
                picker->selectAll();
            if (c.how == How::PastedAtEnd)
                QTest::keyClick(focus(), Qt::Key_End);
            if (auto* memo = qobject_cast<QPlainTextEdit*>(focus())) {
                // A memo's paste by the mouse: a drop over its text.
                memo->selectAll();
                QMimeData data;
                data.setText(QString::fromUtf8(c.text));
                const QPoint at(5, 5);
                QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(memo->viewport(), &enter);
                QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(memo->viewport(), &drop);
            } else {
                QApplication::clipboard()->setText(QString::fromUtf8(c.text));
                QTest::keyClick(focus(), Qt::Key_V, Qt::ControlModifier);
            }
        }
        QTest::keyClick(focus(), Qt::Key_Tab);
        if (grid.editorActive()) // refused: the editor keeps it until Escape
            QTest::keyClick(focus(), Qt::Key_Escape);
        EXPECT_FALSE(grid.editorActive()) << label;
        t.SaveEdits(true);
        t.CancelEdits();
        const std::string now = db.connection().scalar(sql).asText();
        if (c.stored) {
            EXPECT_EQ(now, c.stored) << label;
            EXPECT_EQ(lastError(), "") << label;
        } else {
            EXPECT_EQ(now, before) << label << ": the field keeps its value";
            // A refused paste says so, naming the text as pasted.
            if (!typed) {
                EXPECT_NE(lastError().find("'" + std::string(c.text) + "'"), std::string::npos)
                    << label << ": " << lastError();
            }
        }
    }
}

// A row is saved whole or not at all: a cell refused after another cell of
// the row was taken keeps its editor open, and no save or move made by the
// person, the host, a script or the table's closing writes the taken cell
// without it. Escape drops the refused text (the row keeps the taken cell,
// as the person left it); a second Escape drops the row.
TEST_F(GridTextValues, ARowWithARefusedCellIsSavedWholeOrNotAtAll)
{
    auto& db = openNew("K",
        "CREATE TABLE V (id INTEGER PRIMARY KEY, s TEXT, n INTEGER, d DATE);"
        "INSERT INTO V VALUES (1, 'old', 5, '1999-12-31'), (2, 'old', 5, '1999-12-31'),"
        " (3, 'old', 5, '1999-12-31');");
    auto& t = openTable(db, "V");
    ShowGrid(t, "Rect1");
    ASSERT_EQ(lastError(), "");
    m_object->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_object.get()));
    TVelDBGrid& grid = *GridWindowOf(t).grid();
    const std::string unchanged = "old/5/1999-12-31";
    const auto row = [&](int id) {
        return db.connection()
            .scalar("SELECT s || '/' || n || '/' || d FROM V WHERE id = " + std::to_string(id))
            .asText();
    };
    const auto field
        = [&](const char* name) { return t.dataset().fieldByName(name).value().asText(); };
    const auto type = [](const char* text) {
        for (const char* k = text; *k; ++k)
            QTest::keyClick(focus(), *k);
    };
    // The refused cells: a fraction in a whole number, a day no month has.
    const std::pair<int, const char*> refusedCells[] = { { 2, "1.5" }, { 3, "2/30/2024" } };
    for (const auto& [column, text] : refusedCells) {
        SCOPED_TRACE(text);
        // On row 1: "new" typed into s and taken by Tab, then the refused
        // text typed into its cell and refused by Tab.
        const auto typeRow = [&, column = column, text = text] {
            grid.setFocus();
            t.dataset().setRecNo(1);
            grid.selectColumn(1, false);
            type("new");
            QTest::keyClick(focus(), Qt::Key_Tab);
            ASSERT_FALSE(grid.editorActive());
            ASSERT_EQ(field("s"), "new");
            grid.selectColumn(column, false);
            setVar("omxError", "");
            type(text);
            QTest::keyClick(focus(), Qt::Key_Tab);
            ASSERT_TRUE(grid.editorActive()) << "the refused text stays in its editor";
            ASSERT_EQ(field("n"), "5");
            ASSERT_EQ(field("d"), "1999-12-31");
        };
        typeRow();
        if (HasFatalFailure())
            return;

        // Every way on from the refused row is refused again and writes
        // nothing.
        const std::pair<const char*, std::function<void()>> doors[] = {
            { "Down in the grid", [&] { QTest::keyClick(focus(), Qt::Key_Down); } },
            { "Enter in the grid", [&] { QTest::keyClick(focus(), Qt::Key_Return); } },
            { "the host's save", [&] { GridWindowOf(t).hostObjectMessage(1, nullptr); } },
            { "omxSaveEdits", [&] { EXPECT_FALSE(t.SaveEdits(true)); } },
            { "a move by a script", [&] { t.Next(); } },
            { "a move of the dataset", [&] { t.dataset().setRecNo(3); } },
            { "the focus leaving the grid",
                [&] {
                    m_object->setFocus();
                    QApplication::processEvents();
                    EXPECT_FALSE(t.SaveEdits(false));
                } },
        };
        for (const auto& [door, go] : doors) {
            SCOPED_TRACE(door);
            setVar("omxError", "");
            try {
                go();
            } catch (const std::exception&) {
                // A refusal thrown to the caller is a refusal too.
            }
            QApplication::processEvents();
            EXPECT_EQ(row(1), unchanged);
            EXPECT_EQ(t.dataset().recNo(), 1);
            EXPECT_TRUE(grid.editorActive());
            EXPECT_EQ(field("n"), "5");
            EXPECT_EQ(field("d"), "1999-12-31");
        }

        // Escape drops the refused text only (a date picker, which posts as
        // it loses the focus, posts nothing then); a second Escape drops the
        // row.
        grid.setFocus();
        QTest::keyClick(focus(), Qt::Key_Escape);
        EXPECT_FALSE(grid.editorActive());
        EXPECT_EQ(field("s"), "new");
        EXPECT_EQ(row(1), unchanged);
        QApplication::processEvents();
        ASSERT_EQ(focus(), &grid) << focus()->metaObject()->className();
        setVar("omxError", "");
        QTest::keyClick(focus(), Qt::Key_Escape);
        EXPECT_EQ(field("s"), "old");
        EXPECT_TRUE(t.SaveEdits(true));
        EXPECT_EQ(row(1), unchanged);
    }

    // Closing the table with a refused text in its editor drops the row.
    grid.setFocus();
    t.dataset().setRecNo(1);
    grid.selectColumn(1, false);
    type("new");
    QTest::keyClick(focus(), Qt::Key_Tab);
    type("1.5");
    QTest::keyClick(focus(), Qt::Key_Tab);
    ASSERT_TRUE(grid.editorActive());
    db.CloseTable("V");
    EXPECT_EQ(row(1), unchanged);
}

// Down and Up in a value list's or pick list's cell go to the next or
// previous row, as in every cell, and the cell keeps what was chosen.
TEST_F(GridTextValues, UpAndDownInAListCellMoveBetweenRows)
{
    auto& db = openNew("K",
        "CREATE TABLE V (id INTEGER PRIMARY KEY, p TEXT);"
        "INSERT INTO V (p) VALUES ('Alpha'), ('Alpha'), ('Alpha');");
    auto& t = openTable(db, "V");
    ShowGrid(t, "Rect1");
    SetFieldProperties(t, "p", "PickList=Alpha,Bravo,Cherry");
    m_object->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_object.get()));
    TVelDBGrid& grid = *GridWindowOf(t).grid();
    grid.setFocus();
    grid.selectColumn(1, false);
    QTest::keyClicks(focus(), "Ch");
    ASSERT_TRUE(
        qobject_cast<QComboBox*>(focus()->parentWidget()) || qobject_cast<QComboBox*>(focus()));
    QTest::keyClick(focus(), Qt::Key_Down);
    EXPECT_EQ(t.dataset().recNo(), 2);
    QTest::keyClicks(focus(), "B");
    QTest::keyClick(focus(), Qt::Key_Up);
    EXPECT_EQ(t.dataset().recNo(), 1);
    t.SaveEdits(true);
    EXPECT_EQ(
        db.connection().scalar("SELECT group_concat(p) FROM V").asText(), "Cherry,Bravo,Alpha");
}

// A date typed into its cell in each locale's own order and separators is
// the date typed: ar_EG, whose short date names its months, types and
// shows dates in numbers; never today's date or nothing without a word.
TEST_F(GridTextValues, ADateTypedInEachLocaleIsTheDateTyped)
{
    const std::pair<const char*, const char*> typedIn[] = {
        { "ar_EG", "5/3/2024" },
        { "de_DE", "5.3.2024" },
        { "hi_IN", "5/3/2024" },
        { "fr_FR", "5/3/2024" },
    };
    int ran = 0;
    for (const auto& [name, text] : typedIn) {
        test::LocaleEnvironment env(name);
        if (!env.ok())
            continue;
        ++ran;
        SCOPED_TRACE(name);
        SetDefaultFormatSettings(FormatSettings::fromSystemLocale());
        auto& db = openNew(std::string("K") + name,
            "CREATE TABLE V (id INTEGER PRIMARY KEY, d DATE);"
            "INSERT INTO V VALUES (1, '1999-12-31');");
        auto& t = openTable(db, "V");
        ShowGrid(t, "Rect1");
        m_object->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_object.get()));
        TVelDBGrid& grid = *GridWindowOf(t).grid();
        grid.setFocus();
        t.dataset().setRecNo(1);
        grid.selectColumn(1, false);
        // The first key opens the editor; each key goes to what has the focus.
        for (const char* k = text; *k; ++k)
            QTest::keyClick(focus(), *k);
        QTest::keyClick(focus(), Qt::Key_Tab);
        if (grid.editorActive())
            QTest::keyClick(focus(), Qt::Key_Escape);
        t.SaveEdits(true);
        EXPECT_EQ(lastError(), "");
        EXPECT_EQ(db.connection().scalar("SELECT d FROM V").asText(), "2024-03-05");
        db.CloseTable("V");
    }
    if (ran == 0)
        GTEST_SKIP() << "localedef or the locale sources are missing";
}

} // namespace
} // namespace omx
