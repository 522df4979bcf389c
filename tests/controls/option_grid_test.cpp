// The key/value option grid and its in-place editor painted offscreen: the
// cell texts, the row states as painted, the keyboard, committing and
// cancelling the editor, and the drop-down list.

#include "controls/option_grid.h"
#include "plugin/core/prop_utils.h"
#include "tests/gui/widgets_application.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>

using namespace omx::controls;

namespace omx
{
namespace
{

// Sends the press and then the release with sendEvent, so the target's handlers have run before
// the call returns and the test can check the result at once; `text` carries the character itself,
// which the key code alone does not insert.
void sendKey(
    QWidget* target, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(target, &release);
}

void typeText(QWidget* target, const QString& text)
{
    // Qt's key codes for letters equal the upper-case Unicode values, so the key code is taken
    // from the upper-case character while the text keeps the character as typed.
    for (const QChar c : text)
        sendKey(target, c.toUpper().unicode(), Qt::NoModifier, QString(c));
}

// The button is always the left one; `held` says whether it is still down after the event, true
// for presses and double-clicks and false for releases.
void sendMouse(QWidget* target, QEvent::Type type, QPoint at, bool held = true)
{
    QMouseEvent event(type, QPointF(at), QPointF(target->mapToGlobal(at)), Qt::LeftButton,
        held ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

void click(QWidget* target, QPoint at)
{
    sendMouse(target, QEvent::MouseButtonPress, at);
    sendMouse(target, QEvent::MouseButtonRelease, at, false);
}

// Sends the sequence a real double-click produces: a full click, then the double-click press and
// its release. Widgets therefore see a single click before the double-click.
void doubleClick(QWidget* target, QPoint at)
{
    click(target, at);
    sendMouse(target, QEvent::MouseButtonDblClick, at);
    sendMouse(target, QEvent::MouseButtonRelease, at, false);
}

// The darkest grey level among the pixels of `r` (255 for a blank area).
int darkest(const QImage& image, const QRect& r)
{
    int level = 255;
    // QRect's right() and bottom() are inclusive, hence the <= bounds here and in countColor.
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x)
            level = std::min(level, qGray(image.pixel(x, y)));
    }
    return level;
}

// Passes the colour through ColorToRGB before splitting its channels, because the tests also pass
// system colours such as clHighlight.
QRgb rgbOf(Color color)
{
    color = ColorToRGB(color);
    return qRgb(redOf(color), greenOf(color), blueOf(color));
}

int countColor(const QImage& image, const QRect& r, QRgb color)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) == (color & 0xFFFFFF);
    }
    return n;
}

// Each test gets a 500 by 400 window with the grid at its top and a line edit at y 320. The line
// edit is the focus target outside the grid. The grid has four key/value rows, all of them active.
class OptionGrid : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The application object must exist before any widget is made. The four lambdas hand the
        // prop_utils parsers for truth words, colours, colour pairs and fonts to the grid once for
        // the whole suite.
        omx::test::ensureWidgetsApplication();
        InstallOptionValueTexts({
            [](std::string_view t) { return IsTrueText(t); },
            [](std::string_view t, Color& c) { return TextToColor(t, c); },
            [](std::string_view t, Color& a, Color& b, Color d1, Color d2) {
                TextToColorPair(t, a, b, d1, d2);
            },
            [](std::string_view t, FontSpec& f) { TextToFont(t, f); },
        });
    }

    void SetUp() override
    {
        m_window.resize(500, 400);
        // The grid and the line edit are children of m_window, so they are destroyed with it after
        // each test.
        m_grid = new TTessaryPropertyGrid(&m_window);
        m_next = new QLineEdit(&m_window);
        m_next->move(0, 320);
        m_grid->Strings().SetLines(
            { "FontColor=Red", "Visible=Yes", "Align=Right", "Caption=a=b" });
        // Data rows start at 1 because row 0 is the title row, so string i sits on row i + 1.
        for (int row = 1; row <= 4; ++row)
            m_grid->GetItemProp(row).SetActive(true);
        m_window.show();
        m_window.activateWindow();
        // The window is shown and activated and events are processed, so the grid is laid out and
        // can take focus before the test starts.
        QApplication::processEvents();
    }

    // Focuses the grid on `row` and answers its editor.
    TCustomInplaceEdit* edit(int row)
    {
        // The grid must hold the focus before FocusCell; otherwise the cell is selected without an
        // editor (see PaintsTheRowStates).
        m_grid->setFocus();
        QApplication::processEvents();
        // These are EXPECT rather than ASSERT, because gtest's ASSERT macros only compile in
        // functions returning void.
        EXPECT_TRUE(m_grid->FocusCell(1, row));
        TCustomInplaceEdit* editor = m_grid->InplaceEditor();
        EXPECT_NE(editor, nullptr);
        EXPECT_TRUE(m_grid->EditorShowing());
        return editor;
    }

    // grab renders the viewport offscreen and returns at once. CellRect values index the image
    // directly, so they are viewport coordinates.
    QImage paint() { return m_grid->viewport()->grab().toImage(); }

    QRect textPart(int col, int row) const
    {
        const QRect cell = m_grid->CellRect(col, row);
        // The key column skips the 19 pixels at its left where the row mark is clicked (x 8 in
        // ClickingTheMark...). The value column skips only 2 pixels.
        return col == 0 ? cell.adjusted(19, 0, 0, 0) : cell.adjusted(2, 0, 0, 0);
    }

    QRect checkArea(int row) const
    {
        const QRect cell = m_grid->CellRect(1, row);
        // The left 18 pixels of the value cell, where the check box or colour swatch is drawn. The
        // editor's text area starts at or past this point (see ColourSwatchFollowsTyping).
        return QRect(cell.left(), cell.top(), 18, cell.height());
    }

    QWidget m_window;
    TTessaryPropertyGrid* m_grid = nullptr;
    QLineEdit* m_next = nullptr;
};

TEST_F(OptionGrid, StartsWithTheDocumentedSettings)
{
    // A grid made with no rows, not the fixture's grid, so these are the values right after
    // construction.
    TTessaryPropertyGrid grid;
    EXPECT_EQ(grid.TitleCaptions(), (std::vector<std::string> { "Key", "Value" }));
    EXPECT_EQ(grid.DisplayOptions(), doColumnTitles | doAutoColResize | doKeyColFixed);
    EXPECT_EQ(grid.KeyOptions(), 0u);
    EXPECT_EQ(grid.Options(), 25743u);
    EXPECT_EQ(grid.DropDownRows(), 8);
    EXPECT_EQ(grid.FixedColor(), rgbColor(239, 235, 236));
    EXPECT_EQ(grid.GridLineColor(), clBtnShadow);
    // Two rows: the title row and one empty data row, whose value cell reads "".
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(grid.Col(), 1);
    EXPECT_EQ(grid.size(), QSize(306, 300));
    EXPECT_EQ(grid.GetCell(0, 0), "Key");
    EXPECT_EQ(grid.GetCell(1, 1), "");
}

TEST_F(OptionGrid, FitsColumnsToTheClientWidth)
{
    // Each case is the display options, the viewport width, and the expected key and value column
    // widths.
    struct Case {
        TDisplayOptions options;
        int client;
        int col0;
        int col1;
    };
    // In every case the two widths add up to the client width less 2. With doKeyColFixed the key
    // column keeps 150 and the value column takes the rest: 400 − 2 − 150 = 248. Without it the
    // rest is halved and the odd pixel goes to the value column: 401 − 2 = 399 gives 199 and 200,
    // while 398 gives 199 and 199.
    const Case cases[] = {
        { doAutoColResize | doKeyColFixed, 400, 150, 248 },
        { doAutoColResize, 401, 199, 200 },
        { doAutoColResize, 400, 199, 199 },
    };
    for (const auto& c : cases) {
        TTessaryPropertyGrid grid;
        grid.SetDisplayOptions(c.options);
        grid.show();
        // Frame widths on both sides are added so the viewport gets exactly the client width; the
        // ASSERT stops the case if it does not.
        grid.resize(c.client + 2 * grid.frameWidth(), 200);
        QApplication::processEvents();
        ASSERT_EQ(grid.viewport()->width(), c.client);
        EXPECT_EQ(grid.ColWidth(0), c.col0) << c.client;
        EXPECT_EQ(grid.ColWidth(1), c.col1) << c.client;
    }
}

TEST_F(OptionGrid, CellTextsRoundTripKeysAndValues)
{
    EXPECT_EQ(m_grid->GetCell(0, 4), "Caption");
    EXPECT_EQ(m_grid->GetCell(1, 4), "a=b");
    // The key lookup ignores case. An unknown key gives an empty value, whereas the key-name
    // overload of GetItemProp throws (see RefusalsRaiseTheirMessages).
    EXPECT_EQ(m_grid->GetValue("caption"), "a=b");
    EXPECT_EQ(m_grid->GetValue("Missing"), "");

    const std::string multiLine = "SELECT a\r\nFROM t WHERE x = 'y=z'";
    struct Case {
        const char* key;
        std::string value;
    };
    // The cases are a value with CR/LF and '=' in it, an empty value, and a value that starts with
    // '='. The existing Caption is replaced in place, and the other two keys are appended.
    const Case cases[] = { { "Sql", multiLine }, { "Empty", "" }, { "Caption", "=x=" } };
    for (const auto& c : cases) {
        m_grid->SetValue(c.key, c.value);
        EXPECT_EQ(m_grid->GetValue(c.key), c.value) << c.key;
        int row = 0;
        ASSERT_TRUE(m_grid->FindRow(c.key, row));
        // The string index is row − 1 because of the title row. The line is the key, '=' and then
        // the value exactly as given.
        EXPECT_EQ(m_grid->Strings().Get(row - 1), std::string(c.key) + "=" + c.value);
        EXPECT_TRUE(m_grid->GetItemProp(row).Active()) << c.key;
    }
    // Seven rows: the title, the four fixture rows, Sql and Empty.
    EXPECT_EQ(m_grid->RowCount(), 7); // Sql and Empty appended

    // Writing to the key column renames the key and keeps the value of the line.
    m_grid->SetCell(0, 1, "TextColor");
    EXPECT_EQ(m_grid->Strings().Get(0), "TextColor=Red");

    m_grid->GetItemProp(1).SetKeyDesc("Text colour");
    // Moving row 1 to row 3 carries its item settings (the KeyDesc) along, and the rows between
    // shift up, so Visible becomes row 1.
    m_grid->MoveRow(1, 3);
    EXPECT_EQ(m_grid->GetKey(3), "TextColor");
    EXPECT_EQ(m_grid->GetItemProp(3).KeyDesc(), "Text colour");
    EXPECT_EQ(m_grid->GetKey(1), "Visible");
}

TEST_F(OptionGrid, InsertRowFillsAnEmptyCurrentRowElseInsertsOrAppends)
{
    // The current row is 2 (Visible), which is not empty, so the first insert cannot reuse it.
    ASSERT_TRUE(m_grid->FocusCell(1, 2));
    // With both flags false the row goes in at the current row, pushes Visible down to 3 and stays
    // inactive.
    EXPECT_EQ(m_grid->InsertRow("Before", "1", false, false), 2);
    EXPECT_EQ(m_grid->GetKey(2), "Before");
    EXPECT_EQ(m_grid->GetKey(3), "Visible");
    EXPECT_FALSE(m_grid->GetItemProp(2).Active());

    // With both flags true the row is appended as row 6, the last of seven.
    EXPECT_EQ(m_grid->InsertRow("Last", "", true, true), 6);
    EXPECT_EQ(m_grid->RowCount(), 7);

    // Clearing both cells of the current row 2 makes it empty. The next insert fills it in place,
    // even with both flags true, so the row count stays 7.
    m_grid->SetCell(0, 2, "");
    m_grid->SetCell(1, 2, "");
    EXPECT_EQ(m_grid->InsertRow("Filled", "v", true, true), 2);
    EXPECT_EQ(m_grid->Strings().Get(1), "Filled=v");
    EXPECT_EQ(m_grid->RowCount(), 7);
}

TEST_F(OptionGrid, RefusalsRaiseTheirMessages)
{
    try {
        // The key-name overload throws for an unknown key instead of returning anything.
        m_grid->GetItemProp(std::string_view("Nope"));
        FAIL();
    } catch (const OptionGridError& e) {
        EXPECT_STREQ(e.what(), "Key \"Nope\" not found");
    }
    try {
        // An unsupported option bit is refused with an error, and Options() keeps its previous
        // value.
        m_grid->SetOptions(m_grid->Options() | goColMoving);
        FAIL();
    } catch (const OptionGridError& e) {
        EXPECT_STREQ(e.what(), "goColMoving is not a supported option");
    }
    EXPECT_EQ(m_grid->Options(), 25743u);
    // A key holding '=' is refused, because the line would be split at that '=' when read back.
    // The key stays FontColor.
    EXPECT_THROW(m_grid->SetEditText(0, 1, "a=b"), OptionGridError);
    EXPECT_EQ(m_grid->GetKey(1), "FontColor");
}

TEST_F(OptionGrid, KeyOptionsImplyEachOther)
{
    // keyAdd brings keyEdit in with it.
    m_grid->SetKeyOptions(keyAdd);
    EXPECT_EQ(m_grid->KeyOptions(), keyAdd | keyEdit);
    // Here the result is keyDelete alone, with neither keyAdd nor keyEdit.
    m_grid->SetKeyOptions(keyAdd | keyDelete);
    EXPECT_EQ(m_grid->KeyOptions(), keyDelete);
    ASSERT_TRUE(m_grid->FocusCell(1, 1));
    // Without keyEdit the key column cannot be focused.
    EXPECT_FALSE(m_grid->FocusCell(0, 1)); // keys cannot be edited
    m_grid->SetKeyOptions(keyEdit);
    EXPECT_TRUE(m_grid->FocusCell(0, 1));
    // Removing keyEdit while the key column is current moves the current column back to the value
    // column.
    m_grid->SetKeyOptions(0);
    EXPECT_EQ(m_grid->Col(), 1);
}

TEST_F(OptionGrid, TitlesSwitchTheFixedRow)
{
    // Without doColumnTitles there is no fixed row: the four data rows are rows 0 to 3, and cell
    // (0, 0) holds the first key. Turning titles back on restores the title row.
    m_grid->SetDisplayOptions(doAutoColResize | doKeyColFixed);
    EXPECT_EQ(m_grid->FixedRows(), 0);
    EXPECT_EQ(m_grid->RowCount(), 4);
    EXPECT_EQ(m_grid->GetCell(0, 0), "FontColor");
    m_grid->SetDisplayOptions(doColumnTitles | doAutoColResize | doKeyColFixed);
    EXPECT_EQ(m_grid->FixedRows(), 1);
    EXPECT_EQ(m_grid->RowCount(), 5);
    EXPECT_EQ(m_grid->GetCell(1, 0), "Value");
}

// The row states as painted: active rows in the key colour, inactive rows
// grey in both columns, the selected cell highlighted while the grid has no
// editor, the boolean check box by the yes words.
TEST_F(OptionGrid, PaintsTheRowStates)
{
    // Row 1 gets the colour style so that its swatch is painted. Row 3 (Align) is made inactive so
    // that it paints grey.
    m_grid->GetItemProp(1).SetEditStyle(esColor);
    m_grid->GetItemProp(3).SetActive(false);
    // Moving the focus to the line edit closes the editor; the highlight checked below is only
    // painted while there is no editor.
    m_next->setFocus();
    QApplication::processEvents();
    ASSERT_FALSE(m_grid->EditorShowing());
    // FocusCell while the grid lacks focus selects row 4 without showing an editor.
    ASSERT_TRUE(m_grid->FocusCell(1, 4));
    const QImage image = paint();
    // Writes the painted image to gtest's temporary directory for inspection.
    image.save(QString::fromStdString(::testing::TempDir()) + "option_grid_states.png");

    // Active text has pixels darker than 60. In the inactive row no pixel of either column is
    // darker than 100.
    EXPECT_LT(darkest(image, textPart(0, 2)), 60);
    EXPECT_LT(darkest(image, textPart(1, 2)), 60);
    EXPECT_GE(darkest(image, textPart(0, 3)), 100);
    EXPECT_GE(darkest(image, textPart(1, 3)), 100);
    // The selected cell (1, 4) is mostly highlight, and row 3 has none of it.
    EXPECT_GT(countColor(image, m_grid->CellRect(1, 4), rgbOf(clHighlight)), 100);
    EXPECT_EQ(countColor(image, m_grid->CellRect(1, 3), rgbOf(clHighlight)), 0);
    // The colour row's swatch shows its colour.
    EXPECT_GT(countColor(image, checkArea(1), qRgb(255, 0, 0)), 50);
    // Key cells carry the fixed colour.
    EXPECT_GT(countColor(image, m_grid->CellRect(0, 2), qRgb(239, 235, 236)), 500);
}

TEST_F(OptionGrid, BooleanRowsCheckTheYesWords)
{
    // Row 2 (Visible) becomes a check-box row. `mark` is the colour looked for in its check area.
    m_grid->GetItemProp(2).SetEditStyle(esBoolean);
    const QRgb mark = qRgb(33, 161, 33);
    struct Case {
        const char* value;
        bool checked;
    };
    // Whether a value is checked is decided by IsTrueText, installed in SetUpTestSuite. The four
    // yes words are checked; No, 0 and an unknown word are not.
    const Case cases[] = { { "Yes", true }, { "true", true }, { "1", true }, { "OK", true },
        { "No", false }, { "0", false }, { "maybe", false }, { "", false } };
    for (const auto& c : cases) {
        // Setting the cell and painting need no event processing, because grab paints
        // synchronously.
        m_grid->SetCell(1, 2, c.value);
        const QImage image = paint();
        EXPECT_EQ(countColor(image, checkArea(2), mark) > 0, c.checked) << c.value;
    }
}

TEST_F(OptionGrid, CustomTitleSpacingGapsBeforeCapitals)
{
    // Scans the key text of row 1 column by column, so `right` ends as the last column with a
    // pixel darker than 160. That is the right edge of the ink.
    auto inkRight = [&](bool spacing) {
        m_grid->SetCustomTitleSpacing(spacing);
        const QImage image = paint();
        const QRect r = textPart(0, 1);
        int right = -1;
        for (int x = r.left(); x <= r.right(); ++x) {
            for (int y = r.top(); y <= r.bottom(); ++y) {
                if (qGray(image.pixel(x, y)) < 160)
                    right = x;
            }
        }
        return right;
    };
    // "FontColor" is drawn as "Font" and "Color:" 2 pixels further right.
    EXPECT_NEAR(inkRight(true) - inkRight(false), 2, 1);
}

TEST_F(OptionGrid, ClickingTheMarkSwitchesTheRowAndTypingMakesItActive)
{
    const QRect key = m_grid->CellRect(0, 3);
    // Clicking at x 8 of the key cell of row 3, an active row with settings, switches it to
    // inactive. The current cell becomes the value cell of that row, because key cells cannot be
    // selected without keyEdit.
    click(m_grid->viewport(), key.topLeft() + QPoint(8, 8));
    EXPECT_FALSE(m_grid->GetItemProp(3).Active());
    EXPECT_EQ(m_grid->Row(), 3);
    EXPECT_EQ(m_grid->Col(), 1);
    EXPECT_GE(darkest(paint(), textPart(0, 3)), 100);

    // The click alone has opened the editor on the value cell, without the edit() helper.
    TCustomInplaceEdit* editor = m_grid->InplaceEditor();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    typeText(editor, "Left");
    // Committing a typed value makes the row active again, and its key is painted dark once more.
    sendKey(editor, Qt::Key_Return);
    EXPECT_EQ(m_grid->GetValue("Align"), "Left");
    EXPECT_TRUE(m_grid->GetItemProp(3).Active());
    EXPECT_LT(darkest(paint(), textPart(0, 3)), 60);

    // A click on the key text leaves the mark alone.
    click(m_grid->viewport(), key.topLeft() + QPoint(40, 8));
    // The click at x 40 falls on the key text, past the mark, so the row stays active.
    EXPECT_TRUE(m_grid->GetItemProp(3).Active());
}

TEST_F(OptionGrid, KeyCellsOfRowsWithoutSettingsSelectAsCells)
{
    // Appends "Plain=1" as row 5 without item settings. FindItemProp(4), looked up by string
    // index, confirms that there are none.
    m_grid->Strings().Add("Plain=1");
    const QPoint key = m_grid->CellRect(0, 5).topLeft() + QPoint(8, 8);
    // Without keyEdit, a click at the mark position of a row without settings neither switches
    // anything nor moves the current row, and it does not create settings.
    click(m_grid->viewport(), key);
    EXPECT_EQ(m_grid->Row(), 1); // key cells cannot be selected without keyEdit
    EXPECT_EQ(m_grid->Strings().FindItemProp(4), nullptr);
    m_grid->SetKeyOptions(keyEdit);
    // With keyEdit the same click selects the key cell (0, 5).
    click(m_grid->viewport(), key);
    EXPECT_EQ(m_grid->Row(), 5);
    EXPECT_EQ(m_grid->Col(), 0);
}

TEST_F(OptionGrid, ClickingACheckBoxSwitchesYesAndNo)
{
    m_grid->GetItemProp(2).SetEditStyle(esBoolean);
    // Row 2 (Visible, "Yes") becomes an inactive check-box row before the click.
    m_grid->GetItemProp(2).SetActive(false);
    const QRect cell = m_grid->CellRect(1, 2);
    // A click in the check area of the value cell switches Yes to No and activates the row.
    click(m_grid->viewport(), cell.topLeft() + QPoint(8, 8));
    EXPECT_EQ(m_grid->GetValue("Visible"), "No");
    EXPECT_TRUE(m_grid->GetItemProp(2).Active());
    // Now the editor covers the cell: its check box switches back.
    TCustomInplaceEdit* editor = m_grid->InplaceEditor();
    ASSERT_TRUE(m_grid->EditorShowing());
    EXPECT_EQ(editor->editStyle(), esBoolean);
    // The check box inside the editor writes at once: both the stored value and the editor text
    // switch back to Yes.
    click(editor, QPoint(8, 8));
    EXPECT_EQ(m_grid->GetValue("Visible"), "Yes");
    EXPECT_EQ(editor->text(), "Yes");
    // The click half of the double-click lands at x 60, past the check area, so only the
    // double-click itself switches the value back to No.
    doubleClick(editor, QPoint(60, 8));
    EXPECT_EQ(m_grid->GetValue("Visible"), "No");
}

TEST_F(OptionGrid, ReadOnlyRowsShowAReadOnlyEditor)
{
    // Row 1 is made read-only before its editor opens.
    m_grid->GetItemProp(1).SetReadOnly(true);
    TCustomInplaceEdit* editor = edit(1);
    EXPECT_TRUE(editor->isReadOnly());
    // Typing and Return are both ignored, and the stored value stays Red.
    typeText(editor, "x");
    sendKey(editor, Qt::Key_Return);
    EXPECT_EQ(m_grid->GetValue("FontColor"), "Red");
    // The same editor moves on to row 2, which is not read-only, so it drops its read-only state.
    sendKey(editor, Qt::Key_Down);
    EXPECT_FALSE(editor->isReadOnly());
}

TEST_F(OptionGrid, EnterCommitsEscapeRestores)
{
    // Row 4 is Caption, whose value is "a=b".
    TCustomInplaceEdit* editor = edit(4);
    EXPECT_EQ(editor->text(), "a=b");
    editor->selectAll();
    typeText(editor, "x=y");
    EXPECT_EQ(m_grid->GetValue("Caption"), "a=b"); // not written while typing
    // Escape puts the stored text back in the editor, and nothing has been written.
    sendKey(editor, Qt::Key_Escape);
    EXPECT_EQ(editor->text(), "a=b");
    EXPECT_EQ(m_grid->GetValue("Caption"), "a=b");

    editor->selectAll();
    typeText(editor, "x=y");
    // Return writes the value and leaves the whole text selected.
    sendKey(editor, Qt::Key_Return);
    EXPECT_EQ(m_grid->GetValue("Caption"), "x=y");
    EXPECT_EQ(editor->selectedText(), "x=y");

    // Leaving the cell writes as well.
    editor->selectAll();
    typeText(editor, "z");
    // Up commits the typed "z" before moving. The same editor then shows row 3's value, "Right".
    sendKey(editor, Qt::Key_Up);
    EXPECT_EQ(m_grid->GetValue("Caption"), "z");
    EXPECT_EQ(m_grid->Row(), 3);
    EXPECT_EQ(editor->text(), "Right");
}

TEST_F(OptionGrid, EditMasksKeepTheirPositions)
{
    // Replaces string 3, the line of row 4, so row 4 becomes Code; the row's settings stay and
    // receive the mask.
    m_grid->Strings().Put(3, "Code=123-45");
    m_grid->GetItemProp(4).SetEditMask("000-00;1;_");
    TCustomInplaceEdit* editor = edit(4);
    EXPECT_EQ(editor->text(), "123-45");
    editor->setCursorPosition(0);
    // From position 0, 9, 8 and 7 overwrite the first three digits and "x" is refused, giving
    // "987-45"; the cursor stops before the '-'.
    typeText(editor, "9x87");
    EXPECT_EQ(editor->text(), "987-45"); // the letter is refused, the literal stepped over
    // Backspace clears position 2 and the blank '_' comes back.
    sendKey(editor, Qt::Key_Backspace);
    EXPECT_EQ(editor->text(), "98_-45"); // the blank comes back
    editor->setCursorPosition(5);
    // Commit fails because position 2 lacks a required digit. The cursor jumps to that gap, and
    // the stored value stays "123-45".
    EXPECT_THROW(m_grid->CommitEditor(), std::runtime_error); // a required digit is missing
    EXPECT_EQ(editor->cursorPosition(), 2);
    EXPECT_EQ(m_grid->GetValue("Code"), "123-45");
    // Typing at the gap gives "987-45". With this mask the literal '-' is stored along with the
    // digits.
    typeText(editor, "7");
    sendKey(editor, Qt::Key_Return);
    EXPECT_EQ(m_grid->GetValue("Code"), "987-45");

    // The value is now stored without the literal, and the new mask shows it with the '-' in the
    // open editor at once.
    m_grid->SetValue("Code", "98745");
    m_grid->GetItemProp(4).SetEditMask("000-00;0;_");
    EXPECT_EQ(editor->text(), "987-45");
    editor->setCursorPosition(0);
    typeText(editor, "11");
    sendKey(editor, Qt::Key_Return);
    // "11" overwrites the first two digits, giving "117-45" in the editor; with this mask "11745"
    // is stored.
    EXPECT_EQ(m_grid->GetValue("Code"), "11745"); // literals are not saved
}

TEST_F(OptionGrid, ArrowsMoveBetweenRowsAndColumns)
{
    TCustomInplaceEdit* editor = edit(1);
    sendKey(editor, Qt::Key_Down);
    EXPECT_EQ(m_grid->Row(), 2);
    // Ctrl+Down jumps to the last row, and Ctrl+Up (below) to the first data row.
    sendKey(editor, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(m_grid->Row(), 4);
    // The row count stays 5 (the title and four rows), so no row was added.
    sendKey(editor, Qt::Key_Down); // no keyAdd: stays on the last row
    EXPECT_EQ(m_grid->Row(), 4);
    EXPECT_EQ(m_grid->RowCount(), 5);
    sendKey(editor, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(m_grid->Row(), 1);
    sendKey(editor, Qt::Key_Up); // the title row is never current
    EXPECT_EQ(m_grid->Row(), 1);
    // A vertical angle delta of −240 is two notches of 120 each, downwards, so the current row
    // goes from 1 to 3.
    QWheelEvent wheel(QPointF(50, 50), m_grid->viewport()->mapToGlobal(QPointF(50, 50)), QPoint(),
        QPoint(0, -240), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_grid->viewport(), &wheel);
    EXPECT_EQ(m_grid->Row(), 3); // two notches down

    editor->setCursorPosition(0);
    // Left with the cursor at 0 would leave for the key column, but without keyEdit the current
    // column stays 1.
    sendKey(editor, Qt::Key_Left);
    EXPECT_EQ(m_grid->Col(), 1); // no keyEdit
    m_grid->SetKeyOptions(keyEdit);
    editor->setCursorPosition(0);
    sendKey(editor, Qt::Key_Left);
    // With keyEdit the editor moves to the key cell and shows the key "Align".
    EXPECT_EQ(m_grid->Col(), 0);
    EXPECT_EQ(editor->text(), "Align");
    editor->setCursorPosition(editor->text().size());
    // Right with the cursor at the end of the text moves back to the value column.
    sendKey(editor, Qt::Key_Right);
    EXPECT_EQ(m_grid->Col(), 1);
}

TEST_F(OptionGrid, KeyAddAppendsAndInsertsEmptyRowsThatLeavingDeletes)
{
    // With these key options, arrows past the last row add rows and Ctrl+Delete deletes rows.
    m_grid->SetKeyOptions(keyAdd | keyDelete);
    TCustomInplaceEdit* editor = edit(4);
    // Down on the last row appends an empty active row 5 and moves onto it.
    sendKey(editor, Qt::Key_Down);
    EXPECT_EQ(m_grid->RowCount(), 6);
    EXPECT_EQ(m_grid->Row(), 5);
    EXPECT_TRUE(m_grid->GetItemProp(5).Active());
    // Leaving the empty row deletes it, so the grid is back to five rows with row 4 current.
    sendKey(editor, Qt::Key_Up); // the empty row goes
    EXPECT_EQ(m_grid->RowCount(), 5);
    EXPECT_EQ(m_grid->Row(), 4);

    ASSERT_TRUE(m_grid->FocusCell(1, 2));
    // Insert puts an empty row at the current row 2 and pushes Visible down to row 3.
    sendKey(editor, Qt::Key_Insert);
    EXPECT_EQ(m_grid->Row(), 2);
    EXPECT_EQ(m_grid->GetKey(2), "");
    EXPECT_EQ(m_grid->GetKey(3), "Visible");
    // Moving down from the empty row lands on the row that was below it.
    sendKey(editor, Qt::Key_Down);
    EXPECT_EQ(m_grid->RowCount(), 5);
    // The empty row is deleted on leaving, so the row below it is back at row 2 and current.
    EXPECT_EQ(m_grid->GetKey(m_grid->Row()), "Visible");

    // A new key typed into an added row.
    m_grid->FocusCell(1, 4);
    sendKey(editor, Qt::Key_Down);
    ASSERT_EQ(m_grid->Row(), 5);
    editor->setCursorPosition(0);
    sendKey(editor, Qt::Key_Left);
    ASSERT_EQ(m_grid->Col(), 0);
    typeText(editor, "Width");
    // Right at the end of the key moves to the value cell and writes the key. Return then writes
    // "12".
    sendKey(editor, Qt::Key_Right);
    typeText(editor, "12");
    sendKey(editor, Qt::Key_Return);
    EXPECT_EQ(m_grid->GetValue("Width"), "12");

    // Ctrl+Delete removes the current row 5. The row count returns to 5, Width disappears, and row
    // 4 becomes current.
    sendKey(editor, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(m_grid->RowCount(), 5);
    EXPECT_EQ(m_grid->GetValue("Width"), "");
    EXPECT_EQ(m_grid->Row(), 4);
}

TEST_F(OptionGrid, DuplicateKeyIsHeldPendingThenRefused)
{
    m_grid->SetKeyOptions(keyEdit | keyUnique);
    // "visible" clashes with Visible regardless of case, so it is not written. The key stays
    // Align, and the text is held as PendingKey.
    m_grid->SetEditText(0, 3, "visible");
    EXPECT_EQ(m_grid->GetKey(3), "Align");
    EXPECT_EQ(m_grid->PendingKey(), "visible");
    // Entering the same held text again is refused with an error.
    EXPECT_THROW(m_grid->SetEditText(0, 3, "visible"), OptionGridError);
    // A key that does not clash is written and clears the held text.
    m_grid->SetEditText(0, 3, "Alignment");
    EXPECT_EQ(m_grid->GetKey(3), "Alignment");
    EXPECT_EQ(m_grid->PendingKey(), "");
}

TEST_F(OptionGrid, TabLeavesTheGridAfterValidation)
{
    std::vector<std::string> seen;
    // The validation callback receives the column, row, key and value, and refuses the value by
    // throwing.
    m_grid->OnValidate = [&](int col, int row, const std::string& key, const std::string& value) {
        seen.push_back(std::to_string(col) + ":" + std::to_string(row) + ":" + key + "=" + value);
        if (value == "bad")
            throw OptionGridError("refused");
    };
    TCustomInplaceEdit* editor = edit(3);
    // The value was not modified, so Tab leaves without validating. It moves the focus to m_next
    // and closes the editor.
    sendKey(editor, Qt::Key_Tab);
    // The focus change is queued, so events are processed before it is checked.
    QApplication::processEvents();
    EXPECT_TRUE(seen.empty()); // nothing was modified
    EXPECT_TRUE(m_next->hasFocus());
    EXPECT_FALSE(m_grid->EditorShowing());

    editor = edit(3);
    editor->selectAll();
    typeText(editor, "bad");
    // Moving the focus away validates the modified "bad" exactly once. The callback refuses it,
    // and the focus stays in the editor.
    m_next->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], "1:3:Align=bad");
    EXPECT_TRUE(editor->hasFocus()); // a refusal keeps the focus in the grid

    editor->selectAll();
    typeText(editor, "Center");
    // An accepted value is stored, and Tab then leaves the grid.
    sendKey(editor, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(seen.back(), "1:3:Align=Center");
    EXPECT_TRUE(m_next->hasFocus());
    EXPECT_EQ(m_grid->GetValue("Align"), "Center");

    // Backtab leaves the grid too, rather than bouncing between it and its editor.
    editor = edit(3);
    // Backtab moves the focus to a widget that is neither the grid nor a child of it, and closes
    // the editor.
    sendKey(editor, Qt::Key_Backtab, Qt::ShiftModifier);
    QApplication::processEvents();
    EXPECT_NE(QApplication::focusWidget(), m_grid);
    EXPECT_FALSE(m_grid->isAncestorOf(QApplication::focusWidget()));
    EXPECT_FALSE(m_grid->EditorShowing());
}

class OptionGridPickList : public OptionGrid
{
protected:
    void SetUp() override
    {
        OptionGrid::SetUp();
        // Row 3 (Align, "Right") gets a pick list, and its editor is opened. The ASSERT can stop
        // SetUp here because SetUp returns void.
        m_grid->GetItemProp(3).SetPickList({ "Left~L", "Right~R" });
        m_editor = edit(3);
        ASSERT_EQ(m_editor->editStyle(), esPickList);
    }
    // The editor's popup list, used by reference; the same list object is reused each time it
    // drops down.
    TPopupListbox& list() { return m_editor->pickList(); }

    TCustomInplaceEdit* m_editor = nullptr;
};

TEST_F(OptionGridPickList, OpensOnTheItemOfTheCellAndChoosesWithKeys)
{
    sendKey(m_editor, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(m_editor->listVisible());
    EXPECT_TRUE(list().isVisible());
    // itemTexts keeps the full strings, while an item displays only the part before '~'.
    EXPECT_EQ(list().itemTexts(), (std::vector<std::string> { "Left~L", "Right~R" }));
    EXPECT_EQ(list().item(0)->text(), "Left");
    // The list opens on the item whose displayed text equals the cell value, "Right".
    EXPECT_EQ(list().currentRow(), 1); // the cell holds Right
    EXPECT_GE(list().width(), m_editor->width());
    // The list's top edge is the editor's bottom edge in global coordinates.
    EXPECT_EQ(list().y(), m_editor->mapToGlobal(QPoint(0, m_editor->height())).y());

    sendKey(m_editor, Qt::Key_Up);
    // Return chooses Left, closes the list and writes the value, with no separate commit.
    sendKey(m_editor, Qt::Key_Return);
    EXPECT_FALSE(m_editor->listVisible());
    EXPECT_FALSE(list().isVisible());
    EXPECT_EQ(m_editor->text(), "Left");
    EXPECT_EQ(m_grid->GetValue("Align"), "Left");

    sendKey(m_editor, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(list().currentRow(), 0);
    sendKey(m_editor, Qt::Key_Down);
    // Down and Escape go to the list: Escape closes it without choosing, and Down did not move the
    // grid row.
    sendKey(m_editor, Qt::Key_Escape); // closes without choosing
    EXPECT_FALSE(m_editor->listVisible());
    EXPECT_EQ(m_grid->GetValue("Align"), "Left");
    EXPECT_EQ(m_grid->Row(), 3); // the keys stayed with the list
}

TEST_F(OptionGridPickList, OpensAboveTheEditorAtTheBottomOfTheScreen)
{
    const QRect screen = m_editor->screen()->geometry();
    const int editorBottom = m_editor->mapToGlobal(QPoint(0, m_editor->height())).y();
    // Moves the window so that the editor's bottom is 5 pixels above the bottom of the screen; the
    // ASSERT checks that less than 30 pixels remain below it.
    m_window.move(m_window.x(), m_window.y() + (screen.bottom() - editorBottom) - 5);
    QApplication::processEvents();
    const QPoint editorTop = m_editor->mapToGlobal(QPoint(0, 0));
    ASSERT_GT(editorTop.y() + m_editor->height() + 30, screen.bottom());
    m_editor->DropDown();
    // The list opens above instead. Since bottom() is inclusive, bottom() + 1 equals the editor's
    // top, and the left edges match.
    EXPECT_EQ(list().geometry().bottom() + 1, editorTop.y());
    EXPECT_EQ(list().x(), editorTop.x());
}

TEST_F(OptionGridPickList, EnterWithNothingSelectedKeepsTheText)
{
    m_editor->selectAll();
    typeText(m_editor, "Middle");
    // "Middle" matches no item. Alt+Up opens the list too, and with no item selected, Return
    // closes it and keeps the typed text.
    sendKey(m_editor, Qt::Key_Up, Qt::AltModifier);
    ASSERT_TRUE(m_editor->listVisible());
    EXPECT_TRUE(list().selectedItems().isEmpty());
    sendKey(m_editor, Qt::Key_Return);
    EXPECT_FALSE(m_editor->listVisible());
    EXPECT_EQ(m_editor->text(), "Middle");
}

TEST_F(OptionGridPickList, MouseOpensTheListAndChoosesAnItem)
{
    const QPoint button = m_editor->buttonArea().center();
    // Pressing the button opens the list and sets pressed(). The release keeps the list open and
    // ends tracking().
    sendMouse(m_editor, QEvent::MouseButtonPress, button);
    ASSERT_TRUE(m_editor->listVisible());
    EXPECT_TRUE(m_editor->pressed());
    sendMouse(m_editor, QEvent::MouseButtonRelease, button, false);
    EXPECT_TRUE(m_editor->listVisible());
    EXPECT_FALSE(m_editor->tracking());

    const QRect first = list().visualItemRect(list().item(0));
    click(list().viewport(), first.center());
    EXPECT_FALSE(m_editor->listVisible());
    EXPECT_EQ(m_grid->GetValue("Align"), "Left");

    // A second press on the button closes the list without choosing.
    sendMouse(m_editor, QEvent::MouseButtonPress, button);
    sendMouse(m_editor, QEvent::MouseButtonRelease, button, false);
    sendMouse(m_editor, QEvent::MouseButtonPress, button);
    EXPECT_FALSE(m_editor->listVisible());
    EXPECT_EQ(m_grid->GetValue("Align"), "Left");
}

TEST_F(OptionGridPickList, DoubleClickCyclesThroughTheItems)
{
    std::vector<std::string> texts;
    for (int i = 0; i < 3; ++i) {
        // Each double-click in the text area writes the next item, wrapping from the last to the
        // first: starting from Right it gives Left, Right, Left.
        doubleClick(m_editor, QPoint(20, 8));
        texts.push_back(m_grid->GetValue("Align"));
    }
    EXPECT_EQ(texts, (std::vector<std::string> { "Left", "Right", "Left" }));
}

TEST_F(OptionGridPickList, TypingInTheOpenListSearchesItsItems)
{
    std::int64_t now = 100000;
    // The list reads time from this clock, so the test sets the gaps between keys; only the
    // differences between values matter.
    list().Clock = [&] { return now; };
    sendKey(m_editor, Qt::Key_Down, Qt::AltModifier);
    list().setCurrentRow(0);
    typeText(m_editor, "r");
    now += 300;
    // Keys 300 ms apart build one search, "ri", which finds Right.
    typeText(m_editor, "i");
    EXPECT_EQ(list().currentRow(), 1);
    // After a pause of 2001 ms the search starts over, so "l" finds Left. The editor text changes
    // only when Return chooses the item.
    now += 2001;
    typeText(m_editor, "l");
    EXPECT_EQ(list().currentRow(), 0);
    EXPECT_EQ(m_editor->text(), "Right"); // the editor text waits for the choice
    sendKey(m_editor, Qt::Key_Return);
    EXPECT_EQ(m_editor->text(), "Left");
}

TEST_F(OptionGridPickList, ListHeightFollowsTheDropDownRows)
{
    const int itemHeight = list().itemHeight();
    struct Case {
        int items;
        int rows;
    };
    // The visible rows are the item count capped at 8, the grid's DropDownRows. With 20 items the
    // height is 8 × itemHeight + 4.
    const Case cases[] = { { 20, 8 }, { 3, 3 }, { 8, 8 } };
    for (const auto& c : cases) {
        std::vector<std::string> items;
        for (int i = 0; i < c.items; ++i)
            items.push_back("Item " + std::to_string(i));
        m_grid->GetItemProp(3).SetPickList(items);
        m_editor->DropDown();
        EXPECT_EQ(list().height(), c.rows * itemHeight + 4) << c.items;
        // CloseUp(false) closes without choosing, so the cell value stays the same between cases.
        m_editor->CloseUp(false);
    }
}

TEST_F(OptionGridPickList, OnGetPickListSuppliesItemsForOtherRows)
{
    // The callback is asked for a pick list by key. It fills items only for Caption and leaves the
    // list empty for other keys.
    m_grid->OnGetPickList = [](const std::string& key, std::vector<std::string>& values) {
        if (key == "Caption")
            values = { "One", "Two" };
    };
    sendKey(m_editor, Qt::Key_Down);
    ASSERT_EQ(m_grid->Row(), 4);
    // Row 4 has no pick list of its own, yet it gets the pick-list style from the callback's
    // items.
    EXPECT_EQ(m_editor->editStyle(), esPickList);
    m_editor->DropDown();
    EXPECT_EQ(list().itemTexts(), (std::vector<std::string> { "One", "Two" }));
    m_editor->CloseUp(false);
    sendKey(m_editor, Qt::Key_Up, Qt::ControlModifier);
    // Ctrl+Up goes to row 1 (FontColor), for which the callback gives nothing, so the editor is
    // plain again.
    EXPECT_EQ(m_editor->editStyle(), esSimple);
}

TEST_F(OptionGrid, ButtonRowsFireTheEditButtonEvent)
{
    int clicks = 0;
    m_grid->OnEditButtonClick = [&] { ++clicks; };
    m_grid->GetItemProp(1).SetEditStyle(esColor);
    TCustomInplaceEdit* editor = edit(1);
    // Ctrl+Return fires the button event of the colour row without changing the text or marking it
    // modified.
    sendKey(editor, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(editor->text(), "Red");
    EXPECT_FALSE(editor->isModified());
    click(editor, editor->buttonArea().center());
    EXPECT_EQ(clicks, 2);
    // Released away from the button: no click.
    sendMouse(editor, QEvent::MouseButtonPress, editor->buttonArea().center());
    // The move has the left button held and leaves the button area before the release, so no click
    // is counted.
    QMouseEvent move(QEvent::MouseMove, QPointF(20, 8), QPointF(editor->mapToGlobal(QPoint(20, 8))),
        Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(editor, &move);
    sendMouse(editor, QEvent::MouseButtonRelease, QPoint(20, 8), false);
    EXPECT_EQ(clicks, 2);
    // The click half of the double-click at x 40 is off the button, so only the double-click
    // fires, bringing the count to 3.
    doubleClick(editor, QPoint(40, 8));
    EXPECT_EQ(clicks, 3);
}

TEST_F(OptionGrid, GradientButtonsSetTheSecondButtonFlag)
{
    m_grid->GetItemProp(1).SetEditStyle(esGradient);
    TCustomInplaceEdit* editor = edit(1);
    const QRect area = editor->buttonArea();
    // The gradient style has two buttons side by side. A click near the right edge sets
    // secondButton, and one near the left edge clears it.
    ASSERT_EQ(area.width(), 2 * OptionButtonWidth());
    click(editor, QPoint(area.right() - 3, 8));
    EXPECT_TRUE(editor->secondButton());
    click(editor, QPoint(area.left() + 3, 8));
    EXPECT_FALSE(editor->secondButton());
}

TEST_F(OptionGrid, ColourSwatchFollowsTyping)
{
    m_grid->GetItemProp(1).SetEditStyle(esColor);
    TCustomInplaceEdit* editor = edit(1);
    // Takes the pixel at x 9, mid-height, from the editor's own grab, where the swatch is drawn.
    auto swatch = [&] { return editor->grab().toImage().pixel(9, editor->height() / 2); };
    EXPECT_EQ(swatch() & 0xFFFFFF, qRgb(255, 0, 0) & 0xFFFFFF);
    editor->selectAll();
    typeText(editor, "Blue");
    // Typing repaints the swatch with the typed colour before anything is committed.
    EXPECT_EQ(swatch() & 0xFFFFFF, qRgb(0, 0, 255) & 0xFFFFFF);
    // The text lies clear of the swatch on the left and of the button on the right.
    EXPECT_GE(editor->textArea().left(), 18);
    EXPECT_LE(editor->textArea().right(), editor->width() - OptionButtonWidth());
}

} // namespace
} // namespace omx
