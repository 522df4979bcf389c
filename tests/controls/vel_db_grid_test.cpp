// The grid widget painted offscreen over a table of a temporary SQLite
// database: what it reads, how its scroll bar maps to records, title clicks,
// colours as painted and the keyboard.

#include "base/temp_files.h"
#include "controls/vel_db_grid.h"
#include "db/connection.h"
#include "db/dataset.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>

#include <gtest/gtest.h>

using namespace omx::controls;

namespace omx
{
namespace
{

// Each test gets a fresh SQLite file in a temporary directory holding table T with 500 rows, a
// dataset opened on it and a 300 by 200 grid bound to the fixture's model.
class GridWidget : public ::testing::Test
{
protected:
    // Widgets need one QApplication per process, so it is created once and kept. argc and argv are
    // static because QApplication keeps referring to them.
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "controls_gui_tests";
        static char* argv[] = { name, nullptr };
        if (!QApplication::instance())
            new QApplication(argc, argv);
    }

    void SetUp() override
    {
        const std::string path = (m_dir.path() / "t.sqlite").string();
        db::createDatabaseFile(path);
        m_conn = std::make_unique<db::Connection>(path);
        // The recursive query yields ids 1 to 500, names "row 1" to "row 500", and ok set to 1 for
        // odd ids and 0 for even.
        std::string sql = "CREATE TABLE T (id INTEGER PRIMARY KEY, name TEXT, ok BOOLEAN);"
                          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n"
                          " WHERE i < 500) INSERT INTO T SELECT i, 'row ' || i, i % 2 FROM n;";
        m_conn->executeScript(sql);
        m_ds = std::make_unique<db::Dataset>(*m_conn);
        m_ds->openTable("T");
        m_grid = std::make_unique<TVelDBGrid>(m_model);
        m_grid->resize(300, 200);
        m_grid->setDataset(m_ds.get());
    }

    // The grid goes first, then the dataset, then the connection, so nothing outlives what it
    // reads. The temporary directory, declared first, is destroyed last.
    void TearDown() override
    {
        m_grid.reset();
        m_ds.reset();
        m_conn.reset();
    }

    // Painting into a viewport-sized image lets pixel checks run without showing the widget.
    QImage paint()
    {
        QImage image(m_grid->viewport()->size(), QImage::Format_RGB32);
        QPainter p(&image);
        m_grid->paintGrid(p);
        return image;
    }

    // The event goes straight to the grid, so no focus is needed.
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QKeyEvent e(QEvent::KeyPress, k, mods);
        QApplication::sendEvent(m_grid.get(), &e);
    }

    TempDir m_dir = TempDir::create("grid");
    std::unique_ptr<db::Connection> m_conn;
    std::unique_ptr<db::Dataset> m_ds;
    // Declared before the grid, so it is built before and destroyed after the grid constructed
    // with it.
    TVelGridModel m_model;
    std::unique_ptr<TVelDBGrid> m_grid;
};

// Painting reads at most one record more than the visible rows, both at the top and after a jump
// to the end.
TEST_F(GridWidget, PaintingReadsOnlyTheRowsShown)
{
    paint();
    const int rows = m_grid->visibleRowCount();
    EXPECT_GT(m_grid->recordsReadByLastPaint(), 0);
    EXPECT_LE(m_grid->recordsReadByLastPaint(), rows + 1);
    m_ds->last();
    m_grid->refresh();
    paint();
    // With n visible rows the top record is 500 - n + 1; for 10 rows that is 491, putting record
    // 500 on row 10.
    EXPECT_EQ(m_grid->topRecord(), 500 - rows + 1) << "the last record is on the last full row";
    EXPECT_LE(m_grid->recordsReadByLastPaint(), rows + 1);
}

// The vertical bar's range ends at 500, and the thumb position is the record number. Dragging
// moves the dataset's current record and sets scrolling. OnEndScroll fires once on release and
// once for a page step.
TEST_F(GridWidget, ThumbPositionIsARecordNumber)
{
    int ends = 0;
    m_grid->OnEndScroll = [&] { ++ends; };
    QScrollBar* v = m_grid->verticalScrollBar();
    EXPECT_EQ(v->maximum(), 500);
    v->setSliderDown(true);
    v->setSliderPosition(250);
    EXPECT_EQ(m_ds->recNo(), 250);
    EXPECT_TRUE(m_grid->scrolling());
    EXPECT_EQ(ends, 0);
    v->setSliderPosition(v->maximum());
    EXPECT_EQ(m_ds->recNo(), 500);
    v->setSliderPosition(1);
    EXPECT_EQ(m_ds->recNo(), 1);
    v->setSliderDown(false);
    EXPECT_FALSE(m_grid->scrolling());
    EXPECT_EQ(ends, 1) << "end of scrolling is raised once";
    v->triggerAction(QAbstractSlider::SliderPageStepAdd);
    // A page step from record 1 moves by the visible row count, for example to record 11 with 10
    // rows.
    EXPECT_EQ(m_ds->recNo(), 1 + m_grid->visibleRowCount());
    EXPECT_EQ(ends, 2);
}

// Each title click hands OnSort the new list, and the handler stores it in the model so the next
// click builds on it. Column 1 is name and column 0 is id.
TEST_F(GridWidget, TitleClicksSortAndRaiseTheEvent)
{
    std::vector<TSortFields> sorts;
    int clicks = 0;
    m_grid->OnSort = [&](const TSortFields& list) {
        sorts.push_back(list);
        m_model.setSortList(list);
    };
    m_grid->OnTitleBtnClick = [&](int, db::Field*) { ++clicks; };
    // The first click sorts name at 1, the second reverses it to 0, and the click with add appends
    // id at 1.
    m_grid->DoTitleClick(1, false);
    m_grid->DoTitleClick(1, false);
    m_grid->DoTitleClick(0, true);
    ASSERT_EQ(sorts.size(), 3u);
    EXPECT_EQ(sorts[0], (TSortFields { { "name", 1 } }));
    EXPECT_EQ(sorts[1], (TSortFields { { "name", 0 } }));
    EXPECT_EQ(sorts[2], (TSortFields { { "name", 0 }, { "id", 1 } }));
    // A throwing OnSort propagates out of DoTitleClick, yet OnTitleBtnClick has still run, making
    // four clicks.
    m_grid->OnSort = [&](const TSortFields&) { throw std::runtime_error("refused"); };
    EXPECT_THROW(m_grid->DoTitleClick(0, false), std::runtime_error);
    EXPECT_EQ(clicks, 4) << "the click event follows a failed sort too";
}

// One pixel per data row is sampled inside column 1, 3 pixels before its right edge and just below
// each row line. x adds the indicator, column 0, one line and column 1's width.
TEST_F(GridWidget, RowsAreFilledWithTheirColours)
{
    m_model.AlternateRowColor = clYellow;
    m_model.SetOptions(m_model.Options() | dgAlwaysShowSelection);
    // With this option the current cell is painted in the highlight colour, even though the grid
    // is never shown or focused here.
    m_grid->selectColumn(1, false);
    const QImage image = paint();
    const int title = m_model.TitleRowHeight + m_model.rowLineWidth();
    const int pitch = m_model.RowsHeight + m_model.rowLineWidth();
    const int x = m_model.indicatorWidth() + m_model.columns()[0].width + 1
        + m_model.columns()[1].width - 3;
    const Color hc = ColorToRGB(clHighlight);
    // The resolved highlight colour is packed as 0xRRGGBB to match QImage::pixel once alpha is
    // masked off.
    const unsigned highlight = redOf(hc) << 16 | greenOf(hc) << 8 | blueOf(hc);
    const auto at = [&](int row) { return image.pixel(x, title + row * pitch + 1) & 0xFFFFFF; };
    EXPECT_EQ(at(0), highlight) << "the current cell";
    EXPECT_EQ(at(1), 0xFFFF00u) << "second data row in the alternate colour";
    EXPECT_EQ(at(2), 0xFFFFFFu);
}

// Down on the last record leaves the dataset browsing while the model is read-only, and starts an
// insert otherwise. Escape cancels that insert, so the count stays 500.
TEST_F(GridWidget, DownOnTheLastRecordAppendsOnlyWhenWritable)
{
    m_ds->last();
    m_grid->refresh();
    m_model.ReadOnly = true;
    key(Qt::Key_Down);
    EXPECT_EQ(m_ds->state(), db::DatasetState::Browse);
    m_model.ReadOnly = false;
    key(Qt::Key_Down);
    EXPECT_EQ(m_ds->state(), db::DatasetState::Insert);
    key(Qt::Key_Escape);
    EXPECT_EQ(m_ds->state(), db::DatasetState::Browse);
    EXPECT_EQ(m_ds->recordCount(), 500);
}

// EditControl supplies a widget for the grid to place over the current cell. Returning null for a
// column keeps that column's in-place editor.
TEST_F(GridWidget, AnExternalEditorIsPlacedOverTheCellAndReleased)
{
    QPointer<QLineEdit> external = new QLineEdit;
    m_grid->EditControl = [&](int col) { return col == 1 ? external.data() : nullptr; };
    m_grid->show();
    m_ds->moveBy(2); // record 3, the third row
    m_grid->selectColumn(0, false);
    m_grid->ShowEditor();
    EXPECT_FALSE(external->isVisible()) << "column 0 edits in place";
    key(Qt::Key_Escape);

    m_grid->selectColumn(1, false);
    m_grid->ShowEditor();
    ASSERT_TRUE(external->isVisible());
    EXPECT_TRUE(m_grid->editorActive());
    EXPECT_EQ(external->parentWidget(), m_grid->viewport());
    // The third row lies below the title and two data rows, each with its grid line. The check
    // allows 2 pixels either way.
    const int rowTop = m_model.TitleRowHeight + 2 * (m_model.RowsHeight + m_model.GridLineWidth);
    EXPECT_NEAR(external->geometry().top(), rowTop, 2);
    EXPECT_EQ(external->geometry().height(), m_model.RowsHeight);

    key(Qt::Key_Escape);
    EXPECT_FALSE(external->isVisible());
    EXPECT_FALSE(m_grid->editorActive());
    // leaveEditorMode hides the widget just as Escape does.
    m_grid->ShowEditor();
    m_grid->leaveEditorMode();
    EXPECT_FALSE(external->isVisible());
    EXPECT_EQ(m_ds->state(), db::DatasetState::Browse) << "the grid wrote nothing itself";
}

// The mask applies to column 1 only, and AcceptsChar refuses 'x'. BeepOnError is off, so refused
// keys make no sound.
TEST_F(GridWidget, TheInPlaceEditorKeepsToItsMaskAndValidCharacters)
{
    m_grid->EditMaskOf
        = [](int col) { return col == 1 ? std::string("LL-00;1;_") : std::string(); };
    m_grid->AcceptsChar = [](int, unsigned char c) { return c != 'x'; };
    m_model.BeepOnError = false;
    m_grid->show();
    m_grid->selectColumn(1, false);
    m_grid->ShowEditor("", true);
    auto* editor = m_grid->viewport()->findChild<QLineEdit*>();
    ASSERT_TRUE(editor && editor->isVisible());
    // An empty masked text shows each blank as '_' with the '-' literal in place.
    EXPECT_EQ(editor->text(), "__-__");
    const auto type = [&](const QString& text) {
        for (const QChar c : text) {
            QKeyEvent e(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(editor, &e);
        }
    };
    type("x1ab"); // "x" is no valid character, "1" no letter
    EXPECT_EQ(editor->text(), "ab-__") << "the literal is stepped over";
    // Return with blanks left writes nothing, so record 1 keeps "row 1".
    key(Qt::Key_Return);
    EXPECT_TRUE(editor->isVisible()) << "an incomplete text keeps the editor open";
    EXPECT_EQ(m_ds->fieldByName("name").asString(), "row 1");

    type("42");
    // Typing 42 gives ab-42. Backspace clears the 2, and 7 completes ab-47, which Return then
    // writes to the field.
    QKeyEvent back(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(editor, &back);
    EXPECT_EQ(editor->text(), "ab-4_");
    type("7");
    key(Qt::Key_Return);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(m_ds->fieldByName("name").asString(), "ab-47");
}

// The points lie 3 pixels into column 1, past the indicator, column 0 and one grid line, in the
// title row and the first data row.
TEST_F(GridWidget, HintsShowFieldNamesAndTextsThatDoNotFit)
{
    const int line = m_model.GridLineWidth;
    const int nameX = m_model.indicatorWidth() + m_model.columns()[0].width + line + 3;
    const QPoint title(nameX, 3);
    const QPoint firstRow(nameX, m_model.TitleRowHeight + line + 3);
    EXPECT_EQ(m_grid->CellHint(firstRow), "") << "hints are off";

    m_model.ShowTitleHint = true;
    m_model.ShowCellHint = true;
    m_model.columns()[1].caption = "A caption much too long for its title";
    int timeout = 0;
    // With title hints on, the title cell gives the field name. The timeout is at least 250 per
    // character: 4 for "name", 37 for the caption.
    EXPECT_EQ(m_grid->CellHint(title, &timeout), "name");
    EXPECT_GE(timeout, 4 * 250);
    EXPECT_EQ(m_grid->CellHint(firstRow), "") << "\"row 1\" fits";

    m_model.ShowTitleHint = false;
    // With title hints off, the title cell's hint is the caption instead.
    EXPECT_EQ(m_grid->CellHint(title, &timeout), "A caption much too long for its title");
    EXPECT_GE(timeout, 37 * 250);
    m_model.columns()[1].width = 20;
    // At 20 pixels "row 1" no longer fits, so the hint shows it in full.
    EXPECT_EQ(m_grid->CellHint(firstRow), "row 1");
    const QPoint boolean(nameX + 20 + line + 3, firstRow.y());
    m_model.columns()[2].width = 5;
    EXPECT_EQ(m_grid->CellHint(boolean), "") << "check boxes have no text";
}

} // namespace
} // namespace omx
