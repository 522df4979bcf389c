// Every kind of cell editor the grid opens (text, whole number, decimal,
// date, time, memo, check box, pick list, value list), driven as a person
// drives it: keys typed into whatever has the focus, the wheel turned over
// the open editor, a click on another row. Each case ends with the record
// saved, and checks what the database holds.

#include "grid_fixture.h"

#include "base/format_settings.h"
#include "controls/db_date_picker.h"
#include "controls/db_memo.h"

#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <map>

using namespace omx::controls;

namespace omx
{
namespace
{

// Columns of table E.
enum Col { Id, Txt, Num, Dec, Day, Tod, Memo, Flag, Pick, Artist };
const char* const kColumn[]
    = { "id", "txt", "num", "dec", "d", "t", "memo", "flag", "pick", "artist" };

class GridEditorKinds : public GridWidget
{
protected:
    static void SetUpTestSuite()
    {
        GridWidget::SetUpTestSuite();
        SetDefaultFormatSettings(FormatSettings::fixed());
    }

    void SetUp() override
    {
        GridWidget::SetUp();
        // Every row alike; each case edits a row of its own.
        m_conn->executeScript(
            "CREATE TABLE E (id INTEGER PRIMARY KEY, txt TEXT, num INTEGER, dec FLOAT, d DATE,"
            " t TIME, memo MEMO, flag BOOLEAN, pick TEXT, artist INTEGER);"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300)"
            " INSERT INTO E SELECT i, 'abc', 12, 2.5, '2023-01-31', '14:30:00', 'note', 1,"
            " 'Bravo', 1 FROM n;");
        m_e = std::make_unique<db::Dataset>(*m_conn);
        m_e->openTable("E");
        // The controls the table window places over date, time and memo
        // cells, and the value list of artists it gives a lookup column.
        m_grid->EditControl = [this](int col) -> QWidget* {
            if (col == Day || col == Tod) {
                auto*& p = m_pickers[col];
                if (!p)
                    p = new TVelDBDateTimePicker(m_grid.get());
                if (p->isVisible())
                    return p;
                p->setKind(col == Tod ? TDateTimeKind::dtkTime : TDateTimeKind::dtkDate);
                p->setDataSource(m_e.get());
                p->setDataField(kColumn[col]);
                p->DataChange();
                return p;
            }
            if (col == Memo) {
                if (!m_memo)
                    m_memo = new TDBMemo(m_grid.get());
                m_memo->setDataSource(m_e.get());
                m_memo->setDataField("memo");
                if (!m_memo->isVisible())
                    m_memo->DataChange();
                return m_memo;
            }
            return nullptr;
        };
        m_grid->LookupList
            = [](int col, std::vector<std::string>& items, std::vector<db::Value>& keys) {
                  if (col != Artist)
                      return false;
                  items = { "AC/DC", "Accept", "Ed Motta", "Led Zeppelin" };
                  keys = { db::Value::integer(1), db::Value::integer(2), db::Value::integer(37),
                      db::Value::integer(22) };
                  return true;
              };
        m_grid->setDataset(m_e.get());
        m_model.columns()[Pick].pickList = { "Alpha", "Bravo", "Delta", "Echo" };
        for (auto& c : m_model.columns())
            c.width = 90;
        m_grid->resize(1000, 300);
        m_grid->show();
        m_grid->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_grid.get()));
    }

    void TearDown() override
    {
        m_grid->setDataset(nullptr);
        m_e.reset();
        GridWidget::TearDown();
    }

    // What has the keyboard focus: the grid, or the editor it opened.
    static QWidget* focus() { return QApplication::focusWidget(); }

    // Types `text` key by key into whatever has the focus.
    static void typeKeys(const std::string& text)
    {
        for (const char c : text)
            QTest::keyClick(focus(), c);
    }

    // Record `id` made current on the first row shown, column `col` selected.
    void goTo(int id, int col)
    {
        m_e->setRecNo(id);
        m_grid->refresh();
        m_grid->showCurrentOnRow(1);
        m_grid->setFocus();
        m_grid->selectColumn(col, false);
    }

    // A wheel turn of `notches` over what has the focus.
    void wheel(int notches)
    {
        QWidget* w = focus();
        if (auto* grid = qobject_cast<QAbstractScrollArea*>(w))
            w = grid->viewport(); // no editor: over the cell
        const QPointF at(w->width() / 2.0, w->height() / 2.0);
        QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, -120 * notches), Qt::NoButton,
            Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &e);
    }

    std::string stored(int id, int col) const
    {
        return m_conn
            ->scalar(std::string("SELECT ifnull(") + kColumn[col]
                + ", 'NULL') FROM E WHERE id = " + std::to_string(id))
            .asText();
    }

    std::unique_ptr<db::Dataset> m_e;
    std::map<int, TVelDBDateTimePicker*> m_pickers; // children of the grid
    TDBMemo* m_memo = nullptr;
};

// One table: each kind of editor, each way of typing into it, each way of
// ending the edit. Escape and the wheel over the open editor drop what was
// typed; Tab, Enter and a click on another row keep it. A check box has no
// editor to turn the wheel over: the wheel moves on and saves it.
TEST_F(GridEditorKinds, StoreWhatWasTypedWhateverEndsTheEdit)
{
    enum Start { TypeOver, F2ThenType, Backspace, Paste };
    const struct {
        int col;
        Start start;
        const char* keys;
        const char* stored; // with Tab, Enter or a click
    } edits[] = {
        { Txt, TypeOver, "xyz", "xyz" },
        { Txt, F2ThenType, "de", "de" }, // F2 selects the text
        { Txt, Backspace, "", "" },
        { Txt, Paste, "a b", "a b" }, // pasted over the selected text
        // Letters are no characters of a number: they are refused as typed.
        { Num, TypeOver, "x1y2", "12" },
        { Num, F2ThenType, "-7a", "-7" },
        { Num, Backspace, "", "NULL" },
        { Num, Paste, "ab34", "12" }, // a paste no number is refused whole
        { Dec, TypeOver, "3,75", "3.75" }, // "," is the decimal separator typed
        { Dec, F2ThenType, "0.5x", "0.5" },
        { Dec, Backspace, "", "NULL" },
        { Dec, Paste, "x1,5", "2.5" },
        { Dec, Paste, "1e3", "1000" },
        // A two-digit year is in the century of typed dates.
        { Day, TypeOver, "7/4/25", "2025-07-04" },
        // A leap day the shown year lacks is taken as typed.
        { Day, F2ThenType, "2/29/2024", "2024-02-29" },
        { Day, Backspace, "", "2023-01-31" }, // no digit typed: no change
        { Day, Paste, "7/4/2025", "2025-07-04" }, // read whole as one date
        { Day, Paste, "2025-07-04", "2025-07-04" }, // as databases store it
        { Tod, TypeOver, "9", "21:30:00" }, // the hour typed over
        { Tod, F2ThenType, "0915", "21:15:00" },
        { Tod, Backspace, "", "14:30:00" },
        { Memo, TypeOver, "new", "new" },
        { Memo, F2ThenType, "more", "more" }, // the memo selects its text
        { Memo, Backspace, "", "" },
        { Flag, TypeOver, "0", "0" },
        { Flag, F2ThenType, "", "0" }, // F2 toggles a check box
        { Flag, Backspace, "", "0" },
        { Pick, TypeOver, "Delt", "Delta" }, // the first item starting so
        { Pick, F2ThenType, "ec", "Echo" },
        { Pick, Backspace, "", "" },
        { Pick, Paste, "Delt", "Delta" },
        { Artist, TypeOver, "Led", "22" }, // Led Zeppelin's key, from "L" on
        { Artist, F2ThenType, "Ed", "37" },
        { Artist, Backspace, "", "1" },
        { Artist, Paste, "Led", "22" },
    };
    enum End { Escape, Wheel, Tab, Enter, Click };
    const char* const endName[] = { "Escape", "wheel", "Tab", "Enter", "click" };
    const char* const startName[] = { "type over", "F2 then type", "Backspace", "paste" };
    int id = 0;
    for (const auto& e : edits) {
        for (const End end : { Escape, Wheel, Tab, Enter, Click }) {
            ++id;
            SCOPED_TRACE(std::string(kColumn[e.col]) + ", " + startName[e.start] + " \"" + e.keys
                + "\", " + endName[end] + ", record " + std::to_string(id));
            const std::string before = stored(id, e.col);
            // Whatever a failed case left open does not spill into this one.
            if (m_grid->editorActive())
                QTest::keyClick(focus(), Qt::Key_Escape);
            if (m_e->state() != db::DatasetState::Browse)
                m_e->cancel();
            goTo(id, e.col);
            EXPECT_EQ(focus(), m_grid.get());
            switch (e.start) {
            case TypeOver:
                typeKeys(e.keys);
                break;
            case F2ThenType:
                QTest::keyClick(focus(), Qt::Key_F2);
                typeKeys(e.keys);
                break;
            case Backspace:
                QTest::keyClick(focus(), Qt::Key_Backspace);
                break;
            case Paste:
                QApplication::clipboard()->setText(QString::fromUtf8(e.keys));
                QTest::keyClick(focus(), Qt::Key_F2);
                QTest::keySequence(focus(), QKeySequence::Paste);
                break;
            }
            const bool checkBox = e.col == Flag;
            EXPECT_EQ(m_grid->editorActive(), !checkBox);
            switch (end) {
            case Escape:
                QTest::keyClick(focus(), Qt::Key_Escape);
                break;
            case Wheel:
                wheel(2);
                EXPECT_EQ(m_e->recNo(), id + 2) << "the wheel still scrolls";
                break;
            case Tab:
                QTest::keyClick(focus(), Qt::Key_Tab);
                // From the last column to the next record's first.
                EXPECT_EQ(m_grid->selectedColumn(), e.col == Artist ? Id : e.col + 1);
                break;
            case Enter:
                QTest::keyClick(focus(), Qt::Key_Return);
                if (e.col == Memo) {
                    // A memo takes its line break; Tab then ends its edit.
                    EXPECT_TRUE(m_grid->editorActive());
                    QTest::keyClick(focus(), Qt::Key_Tab);
                }
                break;
            case Click:
                click(cellPoint(e.col, 2));
                EXPECT_EQ(m_e->recNo(), id + 2) << "the click moves to its row";
                break;
            }
            EXPECT_FALSE(m_grid->editorActive());
            // Leaving the record saves it.
            if (m_e->state() != db::DatasetState::Browse)
                QTest::keyClick(focus(), Qt::Key_Down);
            EXPECT_EQ(m_e->state(), db::DatasetState::Browse);
            const bool dropped = end == Escape || (end == Wheel && !checkBox);
            const std::string lineBreak = e.col == Memo && end == Enter ? "\n" : "";
            EXPECT_EQ(stored(id, e.col), dropped ? before : e.stored + lineBreak);
            // Nothing else of the record changed.
            for (int c = Txt; c <= Artist; ++c) {
                if (c != e.col) {
                    EXPECT_EQ(stored(id, c), stored(300, c)) << kColumn[c];
                }
            }
        }
    }
}

// Dates typed into the date editor part by part: a separator after a part
// that filled moves on once, after one that did not it moves on; the date
// is taken only whole and on the calendar, else the editor beeps, stays
// open and the record keeps its date.
TEST_F(GridEditorKinds, TypedDatesAreTakenWholeAndOnTheCalendarOnly)
{
    const struct {
        bool f2; // typed over the shown date (its parts not typed are kept)
        const char* keys;
        const char* stored; // nullptr: refused
        const char* shows = nullptr; // what a refused date shows: as typed
    } dates[] = {
        { false, "6/15/2023", "2023-06-15" }, // "6" fills the month
        { false, "06/15/2023", "2023-06-15" },
        { false, "1/5/2024", "2024-01-05" }, // "1" does not: the separator moves on
        { false, "10/5/2024", "2024-10-05" },
        { false, "06152023", "2023-06-15" },
        { false, "12/9/99", "1999-12-09" },
        { false, "2/29/2024", "2024-02-29" },
        { false, "2/30/2024", nullptr, "2/30/2024" },
        { false, "4/31/2024", nullptr, "4/31/2024" },
        { false, "2/29/2023", nullptr, "2/29/2023" },
        { false, "13/5/2024", nullptr, "13/5/2024" },
        { false, "2/3", nullptr, "2/3/" }, // no year typed
        { false, "7/4/", nullptr, "7/4/" },
        { true, "3", "2023-03-31" }, // as shown, with the month typed
        { true, "2", nullptr, "2/31/2023" }, // 31 February
        // The day fills and moves on to the year; the next date shown
        // starts afresh: a separator typed first skips its month.
        { true, "6/15", "2023-06-15" },
        { true, "/20", "2023-01-20" },
    };
    int id = 0;
    for (const auto& d : dates) {
        ++id;
        SCOPED_TRACE(std::string(d.f2 ? "F2, " : "") + d.keys);
        goTo(id, Day);
        const db::Value was = m_e->fieldByName("d").value();
        if (d.f2)
            QTest::keyClick(focus(), Qt::Key_F2);
        typeKeys(d.keys);
        auto* picker = qobject_cast<QDateTimeEdit*>(focus());
        ASSERT_NE(picker, nullptr);
        QTest::keyClick(focus(), Qt::Key_Tab);
        if (d.stored) {
            EXPECT_FALSE(m_grid->editorActive());
            EXPECT_EQ(m_grid->selectedColumn(), Day + 1);
            QTest::keyClick(focus(), Qt::Key_Down);
            EXPECT_EQ(stored(id, Day), d.stored);
            continue;
        }
        EXPECT_TRUE(m_grid->editorActive()) << "refused: the editor stays open";
        EXPECT_EQ(picker->text().toStdString(), d.shows);
        EXPECT_EQ(focus(), picker);
        EXPECT_EQ(m_grid->selectedColumn(), Day);
        // Neither a click on another row nor Enter takes it.
        click(cellPoint(Day, 3));
        QTest::keyClick(focus(), Qt::Key_Return);
        EXPECT_TRUE(m_grid->editorActive());
        EXPECT_EQ(m_e->recNo(), id) << "the grid stays on the record";
        EXPECT_TRUE(m_e->fieldByName("d").value() == was) << "the record keeps its date";
        QTest::keyClick(focus(), Qt::Key_Escape);
        QTest::keyClick(focus(), Qt::Key_Escape);
        EXPECT_FALSE(m_grid->editorActive());
        EXPECT_EQ(stored(id, Day), "2023-01-31");
    }
}

// Over a date column of the default width the picker shows the whole date
// being typed: it reaches into the next cells, and from the view's last
// column to the left, never out of the view.
TEST_F(GridEditorKinds, DatePickerShowsTheWholeDateTyped)
{
    for (auto& c : m_model.columns())
        c.width = kDefaultColumnWidth;
    const int frame = m_grid->width() - m_grid->viewport()->width();
    const int dayLeft = cellPoint(Day, 0).x() - 2;
    const int dayRight = dayLeft + kDefaultColumnWidth - 1;
    int id = 0;
    for (const int viewWidth : { 1000, dayRight + 1 }) {
        ++id;
        SCOPED_TRACE("view " + std::to_string(viewWidth) + " pixels wide");
        m_grid->resize(viewWidth + frame, 300);
        ASSERT_EQ(m_grid->viewport()->width(), viewWidth);
        goTo(id, Day);
        typeKeys("7/4/2025");
        auto* picker = qobject_cast<QDateTimeEdit*>(focus());
        ASSERT_NE(picker, nullptr);
        const auto* line = picker->findChild<QLineEdit*>();
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->text().toStdString(), "7/4/2025");
        EXPECT_LE(line->fontMetrics().horizontalAdvance(line->text()) + 4, line->width());
        const QRect at = picker->geometry();
        EXPECT_LE(at.left(), dayLeft) << "over its cell";
        EXPECT_GE(at.right(), std::min(dayRight, viewWidth - 1));
        EXPECT_GE(at.left(), 0);
        EXPECT_LT(at.right(), viewWidth) << "within the view";
        QTest::keyClick(focus(), Qt::Key_Tab);
        QTest::keyClick(focus(), Qt::Key_Down);
        EXPECT_EQ(stored(id, Day), "2025-07-04");
    }
}

// Text the mouse puts into an open line editor (its menu's Paste, a drop)
// is typed as Ctrl+V types it: a whole-number cell takes only its digits,
// a pick list the item the text starts.
// A text pasted by the mouse is one text, as Ctrl+V's: taken whole, or
// refused whole with the editor keeping its text and the field its value.
TEST_F(GridEditorKinds, TextPastedByTheMouseIsTakenWholeOrRefusedWhole)
{
    enum Way { Menu, Drop };
    const struct {
        int col;
        const char* text;
        const char* stored; // nullptr: refused
    } pastes[] = { { Num, "-34", "-34" }, { Num, "ab34", nullptr }, { Dec, "1.5", "1.5" },
        { Dec, "x1,5", nullptr }, { Txt, "a b", "a b" }, { Pick, "Delt", "Delta" } };
    int id = 0;
    for (const auto& p : pastes) {
        for (const Way way : { Menu, Drop }) {
            ++id;
            SCOPED_TRACE(std::string(kColumn[p.col]) + (way == Menu ? ", menu" : ", drop"));
            goTo(id, p.col);
            QTest::keyClick(focus(), Qt::Key_F2);
            auto* line = qobject_cast<QLineEdit*>(focus());
            if (auto* combo = qobject_cast<QComboBox*>(focus()))
                line = combo->lineEdit(); // a pick list's
            ASSERT_NE(line, nullptr);
            const QPoint at(line->width() / 2, line->height() / 2);
            const std::string before = stored(id, p.col);
            if (way == Drop)
                QTest::keyClick(line, Qt::Key_Backspace); // dropped into the emptied editor
            const QString held = line->text();
            if (way == Menu) {
                QApplication::clipboard()->setText(QString::fromUtf8(p.text));
                bool pasted = false;
                QTimer::singleShot(0, [&] {
                    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                    if (!menu)
                        return;
                    for (QAction* item : menu->actions())
                        if (item->text().remove('&').startsWith(QLatin1String("Paste")))
                            item->trigger();
                    pasted = true;
                    menu->close();
                });
                QContextMenuEvent e(QContextMenuEvent::Mouse, at, line->mapToGlobal(at));
                QApplication::sendEvent(line, &e);
                EXPECT_TRUE(pasted);
                // Offscreen the closed menu gives the window back to no one.
                m_grid->activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(m_grid.get()));
            } else {
                QMimeData data;
                data.setText(QString::fromUtf8(p.text));
                QDragEnterEvent enter(
                    at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(line, &enter);
                QDropEvent e(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                    Qt::NoModifier);
                QApplication::sendEvent(line, &e);
            }
            if (!p.stored) {
                EXPECT_EQ(line->text(), held) << "the editor keeps its text";
                QTest::keyClick(line, Qt::Key_Escape);
            } else {
                QTest::keyClick(line, Qt::Key_Tab);
            }
            EXPECT_FALSE(m_grid->editorActive());
            QTest::keyClick(m_grid.get(), Qt::Key_Down);
            EXPECT_EQ(stored(id, p.col), p.stored ? p.stored : before);
        }
    }
}

} // namespace
} // namespace omx
