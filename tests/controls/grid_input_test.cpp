// The grid's input offscreen: keys on frozen columns and check boxes, the
// type-ahead and drop-down of its lists, the decimal separator of float
// cells, and the mouse on titles and rows (sizing, moving, double clicks,
// the title-corner popup), and the horizontal scroll range.

#include "grid_fixture.h"

#include "base/format_settings.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>

using namespace omx::controls;

namespace omx
{
namespace
{

// Adds mouse, drag and typing helpers to GridWidget. Each case works on table T, whose columns id,
// name and ok sit at model columns 0, 1 and 2, unless it shows its own dataset through Shown.
class GridInput : public GridWidget
{
protected:
    // Sends one mouse event to the viewport, where the grid takes its mouse input. A move reports
    // no changed button but still reports `button` as held. Only a release reports nothing held.
    // So a move between a press and a release reads as a drag with the button down.
    void mouse(QEvent::Type type, const QPoint& pos, Qt::MouseButton button = Qt::LeftButton)
    {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
        QMouseEvent e(type, QPointF(pos), QPointF(m_grid->viewport()->mapToGlobal(pos)),
            type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
        QApplication::sendEvent(m_grid->viewport(), &e);
    }
    // Press, one move and release. With `from` equal to `to` this is a plain click, which is how
    // the cases make right clicks.
    void drag(const QPoint& from, const QPoint& to, Qt::MouseButton button = Qt::LeftButton)
    {
        mouse(QEvent::MouseButtonPress, from, button);
        mouse(QEvent::MouseMove, to, button);
        mouse(QEvent::MouseButtonRelease, to, button);
    }
    // Each character becomes a key press that carries the character as its text. Only '\b' gets a
    // key code (Backspace); every other character has key 0, so the receiver must act on the text
    // alone.
    void type(QWidget* target, const QString& text)
    {
        for (const QChar c : text) {
            const int k = c == '\b' ? Qt::Key_Backspace : 0;
            QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier, QString(c));
            QApplication::sendEvent(target, &e);
        }
    }
    // The model's field names in display order, which show where a title drag has moved a column.
    std::vector<std::string> columnOrder() const
    {
        std::vector<std::string> out;
        for (const auto& c : m_model.columns())
            out.push_back(c.fieldName);
        return out;
    }
    // A point in the title of column `col`, `dx` pixels right of its left edge.
    QPoint titlePoint(int col, int dx) const { return { cellPoint(col, 0).x() - 2 + dx, 5 }; }
    // What an edit wrote into the current record of the fixture's dataset.
    std::string name() const { return m_ds->fieldByName("name").asString(); }
    // The grid's list editor once F2 has created it; null before that.
    QComboBox* combo() const { return m_grid->viewport()->findChild<QComboBox*>(); }
    // Shows `ds` in the grid until the end of the scope.
    struct Shown {
        // A Shown is declared after the local dataset it shows, so it is destroyed first. The grid
        // then drops its pointer before that dataset goes away, and well before TearDown resets
        // the grid.
        Shown(TVelDBGrid& grid, db::Dataset& ds)
            : grid(grid)
        {
            grid.setDataset(&ds);
        }
        ~Shown() { grid.setDataset(nullptr); }
        TVelDBGrid& grid;
    };
};

// FixedCols = 1 freezes column 0. From column 2, Left reaches column 1 and then stops there.
// Ctrl+Left from column 2 stops at column 1 too.
TEST_F(GridInput, LeftAndCtrlLeftStopAtTheFirstScrollableColumn)
{
    m_model.FixedCols = 1;
    m_grid->selectColumn(2, false);
    key(Qt::Key_Left);
    EXPECT_EQ(m_grid->selectedColumn(), 1);
    key(Qt::Key_Left);
    EXPECT_EQ(m_grid->selectedColumn(), 1) << "the frozen column is not entered";
    key(Qt::Key_Right);
    key(Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(m_grid->selectedColumn(), 1);
    m_model.FixedCols = 0;
    key(Qt::Key_Left);
    EXPECT_EQ(m_grid->selectedColumn(), 0) << "without frozen columns Left goes on";
}

// The cases show that '+' and '1' set the box and that '-', '0' and Backspace clear it. Space
// toggles it, and any other text, such as "x", leaves it as it was.
TEST_F(GridInput, CheckBoxKeys)
{
    // Record 2 holds ok = 0; each key applies to what the one before left.
    const struct {
        int key;
        QString text;
        int expected;
    } cases[] = {
        { 0, "+", 1 },
        { Qt::Key_Backspace, "\b", 0 },
        { 0, "1", 1 },
        { 0, "-", 0 },
        { 0, " ", 1 },
        { 0, "x", 1 },
        { 0, "0", 0 },
        { 0, " ", 1 },
    };
    // Record numbers start at 1, so this is id 2, whose ok is 2 % 2 = 0. The refresh makes the
    // grid show the moved record as current.
    m_ds->setRecNo(2);
    m_grid->refresh();
    m_grid->selectColumn(2, false);
    for (const auto& c : cases) {
        QKeyEvent e(QEvent::KeyPress, c.key, Qt::NoModifier, c.text);
        QApplication::sendEvent(m_grid.get(), &e);
        EXPECT_EQ(m_ds->fieldByName("ok").asInteger(), c.expected) << c.text.toStdString();
    }
    EXPECT_EQ(m_grid->viewport()->findChild<QLineEdit*>(), nullptr) << "no text editor opened";
}

TEST_F(GridInput, WholeNumbersMarkedBooleanShowAndEditAsCheckBoxes)
{
    m_conn->executeScript("CREATE TABLE W (id INTEGER PRIMARY KEY, n INTEGER);"
                          "INSERT INTO W VALUES (1, 5), (2, NULL), (3, 0);");
    db::Dataset ds(*m_conn);
    ds.openTable("W");
    const Shown shown(*m_grid, ds);
    // Subtracting 2 undoes cellPoint's inset, giving the cell's top-left corner. `ink` scans each
    // pixel column across the first row's cell and keeps every x that holds a pixel with gray
    // below 100.
    const int left = cellPoint(1, 0).x() - 2;
    const int width = m_model.columns()[1].width;
    const int top = cellPoint(1, 0).y() - 2;
    const auto ink = [&] {
        QImage image = paint();
        std::vector<int> xs;
        for (int x = left; x < left + width; ++x)
            for (int y = top; y < top + m_model.RowsHeight; ++y)
                if (qGray(image.pixel(x, y)) < 100) {
                    xs.push_back(x);
                    break;
                }
        return xs;
    };
    // Before any field is marked boolean, n = 5 is drawn as text, so its last dark column lies
    // within 8 pixels of the cell's right edge.
    const std::vector<int> text = ink();
    ASSERT_FALSE(text.empty());
    EXPECT_GT(text.back(), left + width - 8) << "the number as text, right-aligned";

    // Marking n as boolean changes only how it is drawn: the ink must now fall within 8 pixels
    // either side of the cell's centre.
    m_grid->IsBooleanField = [](const db::Field& f) { return f.name() == "n"; };
    const std::vector<int> box = ink();
    ASSERT_FALSE(box.empty());
    EXPECT_GT(box.front(), left + width / 2 - 8) << "a check box, centred";
    EXPECT_LT(box.back(), left + width / 2 + 8);

    m_grid->selectColumn(1, false);
    // Space does not simply invert 5. It writes 1 minus the magnitude, so any nonzero value other
    // than 1 turns nonzero, not 0.
    type(m_grid.get(), " ");
    EXPECT_EQ(ds.fieldByName("n").asInteger(), -4) << "1 - |5|";
    key(Qt::Key_Escape);
    // Record 2 holds NULL in n.
    ds.setRecNo(2);
    m_grid->refresh();
    type(m_grid.get(), " ");
    EXPECT_EQ(ds.fieldByName("n").asInteger(), 1) << "a null value toggles to 1";
    // Unlike the other keys here, this one also carries a key code. The digit still sets the
    // stored value, which reads back as the text "0".
    QKeyEvent zero(QEvent::KeyPress, Qt::Key_0, Qt::NoModifier, "0");
    QApplication::sendEvent(m_grid.get(), &zero);
    EXPECT_EQ(ds.fieldByName("n").value().asText(), "0");
    key(Qt::Key_Return);
    EXPECT_EQ(m_grid->viewport()->findChild<QLineEdit*>(), nullptr) << "no text editor opened";
}

TEST_F(GridInput, FloatCellsTypeTheLocalDecimalSeparator)
{
    m_conn->executeScript("CREATE TABLE F (id INTEGER PRIMARY KEY, amount FLOAT, code TEXT);"
                          "INSERT INTO F VALUES (1, 2.5, 'a');");
    db::Dataset ds(*m_conn);
    ds.openTable("F");
    const Shown shown(*m_grid, ds);
    m_grid->show();
    // `saved` is initialised before the constructor body runs, so the destructor puts back the
    // settings that were in force before. Declared after `shown`, it is restored before the grid
    // lets go of the dataset.
    struct Comma {
        const FormatSettings saved = DefaultFormatSettings();
        Comma()
        {
            FormatSettings comma = saved;
            comma.DecimalSeparator = ',';
            SetDefaultFormatSettings(comma);
        }
        ~Comma() { SetDefaultFormatSettings(saved); }
    } comma;
    m_grid->selectColumn(1, false);
    type(m_grid.get(), "1"); // starts the editor with the typed key
    auto* editor = m_grid->viewport()->findChild<QLineEdit*>();
    ASSERT_TRUE(editor && editor->isVisible());
    // After "1", the '.' becomes the local ',' and the typed ',' stays as it is: "1" + "," + "5" +
    // "," + "2".
    type(editor, ".5,2");
    EXPECT_EQ(editor->text(), "1,5,2");
    key(Qt::Key_Escape);
    // The same QLineEdit is reopened by the next key, so `editor` still points at it.
    type(m_grid.get(), ".");
    EXPECT_EQ(editor->text(), ",") << "also the key that opens the editor";
    key(Qt::Key_Escape);
    // Column 2 is code, a TEXT field, so no separator is swapped.
    m_grid->selectColumn(2, false);
    type(m_grid.get(), ".");
    type(editor, ",");
    EXPECT_EQ(editor->text(), ".,") << "a text field keeps what is typed";
    key(Qt::Key_Escape);
}

TEST_F(GridInput, PickListsCompleteTheTypedText)
{
    m_model.columns()[1].pickList = { "Apple", "Banana", "Blueberry" };
    m_grid->show();
    m_grid->selectColumn(1, false);
    key(Qt::Key_F2);
    QComboBox* list = combo();
    ASSERT_TRUE(list && list->isVisible());
    QLineEdit* line = list->lineEdit();
    // Selecting all makes the first typed key replace the whole cell text.
    line->selectAll();
    // "b" matches Banana, the first item starting with it regardless of case. The completed tail
    // stays selected, so the next key replaces it.
    type(line, "b");
    EXPECT_EQ(line->text(), "Banana");
    EXPECT_EQ(line->selectedText(), "anana");
    EXPECT_EQ(name(), "Banana") << "the record takes the item at once";
    EXPECT_EQ(m_ds->state(), db::DatasetState::Edit);
    // "L" replaces the selection, giving "bL". The first item starting with "bl" is Blueberry,
    // shown in the item's own case.
    type(line, "L");
    EXPECT_EQ(line->text(), "Blueberry");
    EXPECT_EQ(line->selectedText(), "ueberry");
    type(line, "x");
    EXPECT_EQ(line->text(), "Blx") << "no item starts so: the key is typed";
    type(line, "\b");
    EXPECT_EQ(line->text(), "Bl") << "Backspace deletes and completes nothing";
    type(line, "u");
    EXPECT_EQ(line->text(), "Blueberry");
}

TEST_F(GridInput, ValueListsTypeAheadTheirShownTexts)
{
    // Column 1 gets shown texts with separate keys, and returning false leaves every other column
    // without a list. The record stores the key, while the line shows the text.
    m_grid->LookupList
        = [](int col, std::vector<std::string>& items, std::vector<db::Value>& keys) {
              if (col != 1)
                  return false;
              items = { "Red", "Green", "Grey" };
              keys = { db::Value::text("r"), db::Value::text("g"), db::Value::text("y") };
              return true;
          };
    m_grid->show();
    m_grid->selectColumn(1, false);
    key(Qt::Key_F2);
    QComboBox* list = combo();
    ASSERT_TRUE(list && list->isVisible());
    QLineEdit* line = list->lineEdit();
    const struct {
        QString typed;
        const char* shown;
        const char* key;
    } steps[] = {
        { "g", "Green", "g" }, { "r", "Green", "g" }, { "ey", "Grey", "y" }, { "\b", "Green", "g" },
        { "z", "Green", "g" }, // no item: nothing changes
        { "r", "Red", "r" }, // "grez" is no prefix of "Green": typing starts again
        { "q", "Red", "r" }, // and text that no item starts with is not typed
    };
    for (const auto& s : steps) {
        type(line, s.typed);
        EXPECT_EQ(line->text().toStdString(), s.shown) << s.typed.toStdString();
        EXPECT_EQ(name(), s.key) << s.typed.toStdString();
    }
}

TEST_F(GridInput, TabLeavesAListForTheNextCell)
{
    // Tab goes to the list's own line edit, not to the grid. It must close the list, commit
    // "Apple" and move the selection to column 2.
    m_model.columns()[1].pickList = { "Apple", "Banana" };
    m_grid->show();
    m_grid->selectColumn(1, false);
    key(Qt::Key_F2);
    QComboBox* list = combo();
    ASSERT_TRUE(list && list->isVisible());
    list->lineEdit()->setText("Apple");
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(list->lineEdit(), &tab);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(m_grid->selectedColumn(), 2);
    EXPECT_EQ(name(), "Apple");
}

TEST_F(GridInput, ListsDropDownTheirRowsUnderTheCell)
{
    // Both passes share six items, one too wide for the cell. dropDownRows = 3 must limit the
    // visible popup rows to three.
    for (const bool lookup : { false, true }) {
        SCOPED_TRACE(lookup ? "value list" : "pick list");
        const std::vector<std::string> items
            = { "a", "b", "an item far wider than its cell", "d", "e", "f" };
        // An empty pick list on the value-list pass leaves LookupList as the only source of items.
        m_model.columns()[1].pickList = lookup ? std::vector<std::string> {} : items;
        m_model.columns()[1].dropDownRows = 3;
        m_grid->LookupList
            = [&](int, std::vector<std::string>& shown, std::vector<db::Value>& keys) {
                  if (!lookup)
                      return false;
                  shown = items;
                  keys.assign(items.size(), db::Value::text("k"));
                  return true;
              };
        m_grid->show();
        m_grid->selectColumn(1, false);
        key(Qt::Key_F2);
        QComboBox* list = combo();
        ASSERT_TRUE(list && list->isVisible());
        list->showPopup();
        QWidget* popup = list->view()->window();
        ASSERT_TRUE(popup->isVisible());
        const int cellBottom = list->mapToGlobal(QPoint(0, list->height())).y();
        EXPECT_GE(popup->geometry().top(), cellBottom - 1) << "under the cell";
        const int rowHeight = list->view()->sizeHintForRow(0);
        ASSERT_GT(rowHeight, 0);
        EXPECT_EQ(list->view()->viewport()->height() / rowHeight, 3);
        EXPECT_GE(list->view()->width(), list->view()->sizeHintForColumn(0))
            << "as wide as its widest item";
        list->hidePopup();
        // Closing the editor makes the next pass's F2 open a fresh list with that pass's settings.
        key(Qt::Key_Escape);
    }
    // The lambda captures the loop's `items` and `lookup` by reference. Clearing it means the grid
    // keeps no callback to them once the loop ends.
    m_grid->LookupList = nullptr;
}

TEST_F(GridInput, RowsDraggedInTheIndicatorColumnTakeTheNewHeight)
{
    int resized = 0;
    m_grid->OnRowResized = [&] { ++resized; };
    m_model.AutoSizeRows = false;
    // cellPoint(0, 0).y() - 2 is the first data row's top, so this is its bottom line. x = 4 lies
    // inside the indicator column.
    const int bottom = cellPoint(0, 0).y() - 2 + m_model.RowsHeight;
    const QPoint edge(4, bottom);
    drag(edge, edge + QPoint(0, 12));
    EXPECT_EQ(m_model.RowsHeight, 17) << "RowResize is off";
    m_model.RowResize = true;
    drag(edge, edge + QPoint(0, 12));
    // Dragging down 12 pixels with RowResize on takes RowsHeight from 17 to 29 and fires
    // OnRowResized once.
    EXPECT_EQ(m_model.RowsHeight, 29);
    EXPECT_EQ(resized, 1);
    // Two pixels into the second row, far from any bottom line.
    const QPoint inside(4, cellPoint(0, 1).y());
    drag(inside, inside + QPoint(0, 12));
    EXPECT_EQ(m_model.RowsHeight, 29) << "only a row's bottom line sizes";
    m_model.AutoSizeRows = true;
    drag(QPoint(4, cellPoint(0, 0).y() - 2 + 29), QPoint(4, 100));
    EXPECT_EQ(m_model.RowsHeight, 29) << "rows follow the font while AutoSizeRows";
}

TEST_F(GridInput, TitleEdgesSizeTheirColumns)
{
    const auto widths = [&] {
        std::vector<int> out;
        for (const auto& c : m_model.columns())
            out.push_back(c.width);
        return out;
    };
    // The columns start at 64 each. Three pixels right of column 1's left edge grabs that edge, so
    // a 20-pixel drag makes column 0 64 + 20 = 84.
    drag(titlePoint(1, 3), titlePoint(1, 23));
    EXPECT_EQ(widths(), (std::vector<int> { 84, 64, 64 })) << "left edge: the previous column";
    // Column 1 is 64 wide, so 62 pixels in lies 2 pixels before its right edge. Dragging 10 to the
    // left gives 64 - 10 = 54.
    drag(titlePoint(1, 62), titlePoint(1, 52));
    EXPECT_EQ(widths(), (std::vector<int> { 84, 54, 64 })) << "right edge: the column itself";
    // Column 0's left edge borders the indicator.
    drag(titlePoint(0, 3), titlePoint(0, 23));
    EXPECT_EQ(widths(), (std::vector<int> { 84, 54, 64 })) << "the indicator is never sized";
}

TEST_F(GridInput, ColumnsMoveByTheirTitles)
{
    int sorts = 0;
    int rightUps = 0;
    m_grid->OnSort = [&](const TSortFields&) { ++sorts; };
    m_grid->OnMouseUp = [&](bool right) { rightUps += right; };
    // Dragging id's title onto ok's title moves id to the end.
    drag(titlePoint(0, 20), titlePoint(2, 20));
    EXPECT_EQ(columnOrder(), (std::vector<std::string> { "name", "ok", "id" }));

    // With title buttons the left button sorts and the right one moves.
    m_model.TitleButtons = true;
    // With TitleButtons, a left drag neither moves the column nor sorts, because the release falls
    // on another title.
    drag(titlePoint(2, 20), titlePoint(0, 20));
    EXPECT_EQ(columnOrder(), (std::vector<std::string> { "name", "ok", "id" }));
    EXPECT_EQ(sorts, 0) << "released elsewhere: no click";
    // The right button moves id from the last place back to the first.
    drag(titlePoint(2, 20), titlePoint(0, 20), Qt::RightButton);
    EXPECT_EQ(columnOrder(), (std::vector<std::string> { "id", "name", "ok" }));

    m_model.FixedCols = 1;
    // FixedCols = 1 freezes column 0, so no column can be dropped there.
    drag(titlePoint(2, 20), titlePoint(0, 20), Qt::RightButton);
    EXPECT_EQ(columnOrder(), (std::vector<std::string> { "id", "name", "ok" }))
        << "frozen columns keep their place";
    EXPECT_EQ(rightUps, 2) << "the release ending a move is still the grid's mouse-up";
}

TEST_F(GridInput, DoubleClickOnATitleIsTheTitlesOwn)
{
    std::vector<int> titles;
    int cells = 0;
    m_grid->OnTitleBtnDblClick = [&](int col, db::Field*) { titles.push_back(col); };
    m_grid->OnDblClick = [&] { ++cells; };
    // Press, release, double click, release: the order in which Qt delivers a real double click.
    const auto doubleClick = [&](const QPoint& pos) {
        click(pos);
        mouse(QEvent::MouseButtonDblClick, pos);
        mouse(QEvent::MouseButtonRelease, pos);
    };
    doubleClick(titlePoint(1, 20));
    EXPECT_EQ(titles, std::vector<int> { 1 });
    EXPECT_EQ(cells, 0);
    doubleClick(cellPoint(1, 1));
    EXPECT_EQ(titles, std::vector<int> { 1 });
    EXPECT_EQ(cells, 1);
}

TEST_F(GridInput, TheTitleCornerOpensTheTitlePopup)
{
    QMenu menu;
    menu.addAction("Columns");
    int events = 0;
    m_grid->TitlePopup = &menu;
    m_grid->OnTitleArrowMenuEvent = [&] { ++events; };
    m_grid->show();
    const QPoint corner(4, 5);
    // Counts dark pixels where the indicator column meets the title row, the corner that holds the
    // popup's arrow.
    const auto cornerInk = [&] {
        const QImage image = paint();
        int dark = 0;
        for (int x = 0; x < m_model.indicatorWidth(); ++x)
            for (int y = 0; y < m_model.TitleRowHeight; ++y)
                dark += qGray(image.pixel(x, y)) < 100;
        return dark;
    };
    const int plain = cornerInk();
    // A right click in the corner, made as a press and release at one point.
    drag(corner, corner, Qt::RightButton);
    EXPECT_EQ(events, 0) << "TitleArrow is off";
    EXPECT_FALSE(menu.isVisible());

    m_model.TitleArrow = true;
    EXPECT_GT(cornerInk(), plain) << "the corner shows the popup's arrow";
    drag(titlePoint(0, 20), titlePoint(0, 20), Qt::RightButton);
    EXPECT_FALSE(menu.isVisible()) << "only the corner";
    drag(corner, corner, Qt::RightButton);
    EXPECT_EQ(events, 1);
    EXPECT_TRUE(menu.isVisible());
    menu.hide();
    // Turning off dgIndicator removes the indicator column, and with it the corner.
    m_model.SetOptions(m_model.Options() & ~dgIndicator);
    drag({ 2, 5 }, { 2, 5 }, Qt::RightButton);
    EXPECT_EQ(events, 1) << "no corner without the indicator";
}

TEST_F(GridInput, TheHorizontalBarScrollsOnlyWhileAColumnIsOutOfView)
{
    QScrollBar* h = m_grid->horizontalScrollBar();
    // The bar's maximum counts columns to scroll, not pixels. Three default columns fit beside the
    // indicator.
    EXPECT_EQ(h->maximum(), 0) << "every column fits";
    // Columns 1 and 2 fit beside the indicator, all three do not.
    const int space = m_grid->viewport()->width() - m_model.indicatorWidth();
    // Two widths of space / 2 - 1 leave 2 pixels for the lines between them, but a third column
    // cannot fit, so one column can be scrolled.
    for (auto& c : m_model.columns())
        c.width = space / 2 - 1;
    m_grid->layoutColumns();
    EXPECT_EQ(h->maximum(), 1);
    // With the bar at its end, selecting column 2 keeps the view. Selecting column 0 must scroll
    // back to 0.
    h->triggerAction(QAbstractSlider::SliderToMaximum);
    m_grid->selectColumn(2, false);
    EXPECT_EQ(h->value(), 1);
    m_grid->selectColumn(0, false);
    EXPECT_EQ(h->value(), 0);
}

TEST_F(GridInput, WhatIsLeftBelowTheLastWholeRowIsNoRow)
{
    const int pitch = m_model.RowsHeight + m_model.rowLineWidth();
    const int title = m_model.TitleRowHeight + m_model.rowLineWidth();
    m_grid->show();
    // The grid's height minus its viewport's height is the frame and bars. Adding that keeps the
    // viewport exactly title + 10 pitches + 15 pixels tall, and 15 is less than one pitch.
    m_grid->resize(300, m_grid->height() - m_grid->viewport()->height() + title + 10 * pitch + 15);
    ASSERT_EQ(m_grid->visibleRowCount(), 10);
    // Every pixel below the tenth row must be white. The scan stops one pixel short of the right
    // edge.
    const auto stripIsBlank = [&] {
        const QImage image = paint();
        for (int y = title + 10 * pitch; y < image.height(); ++y)
            for (int x = 0; x < image.width() - 1; ++x)
                if ((image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFFu)
                    return false;
        return true;
    };
    EXPECT_TRUE(stripIsBlank()) << "no part of record 11 under record 10";
    m_ds->last();
    m_grid->refresh();
    EXPECT_EQ(m_grid->currentRow(), 10) << "the last record on the last row";
    EXPECT_TRUE(stripIsBlank());
    m_ds->first();
    m_grid->refresh();
    // Five pixels into the leftover strip, below the last whole row; the record number must stay
    // 1.
    click({ 30, title + 10 * pitch + 5 });
    EXPECT_EQ(m_ds->recNo(), 1) << "a click below the rows selects nothing";
}

} // namespace
} // namespace omx
