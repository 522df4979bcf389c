// Edits made through the grid widget are never lost and always visible:
// typing puts the record into Edit state at once, the text lands on the
// record it was typed in whatever ends the editing, a record being inserted
// leaves every other record in its row; and the layout: frozen columns are
// laid out and hit once each, and a cut number shows its start.

#include "grid_fixture.h"

#include "controls/grid_draw_p.h"
#include "gui/canvas.h"
#include "gui/head_panel.h"

#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QWheelEvent>

using namespace omx::controls;

namespace omx
{
namespace
{

class GridEditing : public GridWidget
{
protected:
    void SetUp() override
    {
        GridWidget::SetUp();
        m_grid->show();
    }

    QLineEdit* editor() const { return m_grid->findChild<QLineEdit*>(); }

    // Types `text` into `w` key by key.
    static void type(QWidget* w, const std::string& text)
    {
        for (const char c : text) {
            const QString s(QChar::fromLatin1(c));
            QKeyEvent e(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, s);
            QApplication::sendEvent(w, &e);
        }
    }

    std::string stored(int id) const
    {
        return m_conn->scalar("SELECT name FROM T WHERE id = " + std::to_string(id)).asText();
    }

    // The names drawn, row by row from the top, by one paint.
    std::vector<std::string> namesDrawn()
    {
        std::vector<std::string> names;
        m_grid->CellText = [&](const TGridColumn& c, const db::Value& v) {
            if (c.fieldName == "name")
                names.push_back(v.asText());
            return v.asText();
        };
        paint();
        m_grid->CellText = nullptr;
        return names;
    }

    // The indicator column of data row `row` as painted.
    QImage indicator(int row)
    {
        const int top = m_model.TitleRowHeight + m_model.rowLineWidth()
            + row * (m_model.RowsHeight + m_model.rowLineWidth());
        return paint().copy(0, top, kIndicatorWidth, m_model.RowsHeight);
    }
};

// Whatever moves or saves the dataset while the editor holds typed text,
// the dataset first has the grid write it into its record (the owner
// answers onUpdateRecord with leaveEditorMode, as the table window does);
// a record left without it (deleted, its changes dropped) takes nothing.
TEST_F(GridEditing, TheDatasetsMovesAndSavesWriteTheEditorIntoItsRecordFirst)
{
    m_ds->events().onUpdateRecord = [this](db::Dataset&) {
        if (m_grid->editorActive())
            m_grid->leaveEditorMode();
    };
    m_ds->events().onDataChange = [this](db::Dataset&, db::Field*) { m_grid->refresh(); };
    const struct {
        const char* name;
        std::function<void(db::Dataset&)> operation;
        const char* typedRecord; // record 1 after the operation, once saved
        const char* nextRecord; // record 2
    } cases[] = {
        { "next", [](db::Dataset& ds) { ds.next(); }, "zzz", "row 2" },
        { "last", [](db::Dataset& ds) { ds.last(); }, "zzz", "row 2" },
        { "record number", [](db::Dataset& ds) { ds.setRecNo(3); }, "zzz", "row 2" },
        { "insert", [](db::Dataset& ds) { ds.insert(); }, "zzz", "row 2" },
        { "append", [](db::Dataset& ds) { ds.append(); }, "zzz", "row 2" },
        { "post", [](db::Dataset& ds) { ds.post(); }, "zzz", "row 2" },
        { "requery", [](db::Dataset& ds) { ds.requery(); }, "zzz", "row 2" },
        { "sort", [](db::Dataset& ds) { ds.sort("name DESC"); }, "zzz", "row 2" },
        { "locate", [](db::Dataset& ds) { ds.locate({ "id" }, { db::Value::integer(2) }, 0); },
            "zzz", "row 2" },
        { "delete", [](db::Dataset& ds) { ds.deleteRecord(); }, "", "row 2" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_conn->executeScript("UPDATE T SET name = 'row ' || id WHERE id <= 2;");
        m_ds->sort("id");
        m_ds->requery();
        m_grid->selectColumn(1, false);
        key(Qt::Key_F2);
        ASSERT_TRUE(m_grid->editorActive());
        editor()->selectAll();
        type(editor(), "zzz");
        c.operation(*m_ds);
        EXPECT_FALSE(m_grid->editorActive());
        if (m_ds->state() != db::DatasetState::Browse)
            m_ds->cancel(); // a new record is dropped; record 1 is saved already
        EXPECT_EQ(stored(1), c.typedRecord);
        EXPECT_EQ(stored(2), c.nextRecord);
    }
    m_ds->events() = db::DatasetEvents();
}

TEST_F(GridEditing, AnEditLeftByClickingAnotherRecordLandsOnItsOwnRecord)
{
    m_grid->selectColumn(1, false);
    key(Qt::Key_F2);
    ASSERT_NE(editor(), nullptr);
    ASSERT_TRUE(editor()->isVisible());
    type(editor(), "typed");
    click(cellPoint(1, 3));
    EXPECT_EQ(m_ds->recNo(), 4) << "the click moved to the record clicked";
    EXPECT_EQ(m_ds->state(), db::DatasetState::Browse) << "leaving the record posted it";
    EXPECT_EQ(stored(1), "typed");
    EXPECT_EQ(stored(4), "row 4") << "the clicked record is unchanged";

    // Typing over a cell (the key opens the editor with itself) counts too.
    QKeyEvent x(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
    QApplication::sendEvent(m_grid.get(), &x);
    ASSERT_TRUE(editor()->isVisible());
    EXPECT_EQ(editor()->text(), "x");
    click(cellPoint(1, 0));
    EXPECT_EQ(stored(4), "x");
    EXPECT_EQ(stored(1), "typed");
}

TEST_F(GridEditing, TheIndicatorShowsTheEditMarkAsSoonAsTheTextChanges)
{
    const QImage browsing = indicator(0);
    m_grid->selectColumn(1, false);
    key(Qt::Key_F2);
    EXPECT_EQ(m_ds->state(), db::DatasetState::Browse) << "an editor alone edits nothing";
    EXPECT_EQ(indicator(0), browsing);
    type(editor(), "a");
    EXPECT_EQ(m_ds->state(), db::DatasetState::Edit);
    EXPECT_NE(indicator(0), browsing) << "the edit mark replaces the arrow";
    // Escape closes the editor, a second one cancels the edit.
    key(Qt::Key_Escape);
    key(Qt::Key_Escape);
    EXPECT_EQ(m_ds->state(), db::DatasetState::Browse);
    EXPECT_EQ(indicator(0), browsing);
    EXPECT_EQ(stored(1), "row 1");
}

// The indicator's glyphs stay visible on every title colour: black on a
// light one, white on a dark one.
// The wheel turned while a cell is being edited, over the editor (a plain
// one, or a pick list's combo and its text) or over another row, drops the
// edit and then scrolls: nothing typed reaches the record.
TEST_F(GridEditing, TheWheelDuringAnEditCancelsTheEditThenScrolls)
{
    enum Over { Editor, Combo, ComboText, Row };
    for (const Over over : { Editor, Combo, ComboText, Row, Editor }) {
        SCOPED_TRACE(over);
        const bool pickList = over == Combo || over == ComboText;
        m_model.columns()[1].pickList = pickList ? std::vector<std::string> { "Apple", "Banana" }
                                                 : std::vector<std::string> {};
        m_ds->first();
        m_grid->selectColumn(1, false);
        key(Qt::Key_F2);
        QComboBox* combo = m_grid->findChild<QComboBox*>();
        QWidget* edited = pickList ? static_cast<QWidget*>(combo ? combo->lineEdit() : nullptr)
                                   : static_cast<QWidget*>(editor());
        ASSERT_TRUE(edited && edited->isVisible());
        type(edited, "typed");
        ASSERT_EQ(m_ds->state(), db::DatasetState::Edit);
        QWidget* target = over == Row ? m_grid->viewport()
            : over == Combo           ? static_cast<QWidget*>(combo)
                                      : edited;
        const QPointF at = over == Row ? QPointF(cellPoint(1, 2)) : QPointF(2, 2);
        QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
            Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &wheel);
        EXPECT_FALSE(edited->isVisible());
        EXPECT_FALSE(m_grid->editorActive());
        EXPECT_EQ(m_ds->state(), db::DatasetState::Browse);
        EXPECT_EQ(m_ds->recNo(), 2) << "the wheel still scrolls one record";
        EXPECT_EQ(stored(1), "row 1") << "the edit was not posted";
        m_ds->first();
        EXPECT_EQ(m_ds->fieldByName("name").asString(), "row 1");
    }
}

TEST_F(GridEditing, TheIndicatorGlyphsContrastWithTheTitleColour)
{
    m_model.Titles3D = false; // no light edges to mistake for the glyph
    for (const Color fill :
        { Color(clNavy), Color(clBlack), rgbColor(90, 0, 60), Color(clBtnFace), Color(clYellow) }) {
        m_model.FixedColor = m_model.FixedColor2 = fill;
        const QImage cell = indicator(0);
        const QRgb ground = cell.pixel(1, 1);
        int glyph = 0, faint = 0;
        for (int y = 0; y < cell.height(); ++y)
            for (int x = 0; x < cell.width(); ++x) {
                const QRgb p = cell.pixel(x, y);
                if (p == ground)
                    continue;
                ++glyph;
                const Color ink = rgbColor(qRed(p), qGreen(p), qBlue(p));
                if (gui::colorContrast(ink, ColorToRGB(fill)) < 200)
                    ++faint;
            }
        EXPECT_GT(glyph, 4) << std::hex << fill;
        EXPECT_EQ(faint, 0) << std::hex << fill;
    }
}

TEST_F(GridEditing, F2ThenEnterOrTabWithoutTypingChangesNothing)
{
    m_grid->selectColumn(1, false);
    for (const int k : { int(Qt::Key_Return), int(Qt::Key_Tab) }) {
        key(Qt::Key_F2);
        ASSERT_TRUE(editor()->isVisible());
        key(k);
        EXPECT_EQ(m_ds->state(), db::DatasetState::Browse) << k;
        EXPECT_FALSE(m_ds->modified()) << k;
    }
    EXPECT_EQ(stored(1), "row 1");
}

TEST_F(GridEditing, TheTextIsWrittenWhenTheFocusLeavesTheGridOrTheGridHides)
{
    QWidget window;
    window.resize(400, 300);
    m_grid->setParent(&window);
    auto* other = new QLineEdit(&window);
    other->move(0, 250);
    window.show();
    QApplication::setActiveWindow(&window);
    m_grid->setFocus();
    m_grid->selectColumn(1, false);
    key(Qt::Key_F2);
    if (!editor()->hasFocus())
        GTEST_SKIP() << "the platform gives no keyboard focus";
    type(editor(), "left");
    other->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(editor()->isVisible());
    EXPECT_EQ(m_ds->fieldByName("name").asString(), "left");
    EXPECT_TRUE(other->hasFocus()) << "the focus stays where it went";

    m_grid->setFocus();
    m_ds->setRecNo(2);
    m_grid->refresh();
    key(Qt::Key_F2);
    type(editor(), "hidden");
    window.hide();
    EXPECT_EQ(m_ds->fieldByName("name").asString(), "hidden");
    m_ds->post();
    EXPECT_EQ(stored(2), "hidden");
    m_grid->setParent(nullptr);
}

TEST_F(GridEditing, ARecordBeingInsertedLeavesEveryOtherRecordInItsRow)
{
    m_ds->setRecNo(3);
    m_grid->refresh();
    const std::vector<std::string> before = namesDrawn();
    ASSERT_GE(before.size(), 6u);
    m_ds->insert();
    m_grid->refresh();
    const std::vector<std::string> during = namesDrawn();
    ASSERT_EQ(during.size(), before.size());
    EXPECT_EQ(during[0], "row 1");
    EXPECT_EQ(during[1], "row 2");
    EXPECT_EQ(during[2], "") << "the new record";
    for (std::size_t i = 3; i < during.size(); ++i)
        EXPECT_EQ(during[i], before[i - 1]) << "row " << i + 1;

    // Down from the new record lands on the record drawn below it.
    key(Qt::Key_Down);
    EXPECT_EQ(m_ds->state(), db::DatasetState::Browse);
    EXPECT_EQ(m_ds->fieldByName("name").asString(), "row 3");
    EXPECT_EQ(namesDrawn(), before) << "the untouched new record is dropped";

    // A click on another row while a typed new record is pending: the record
    // is saved and the click lands on the record that was drawn there.
    m_ds->insert();
    m_grid->refresh();
    m_grid->selectColumn(1, false);
    key(Qt::Key_F2);
    type(editor(), "new");
    click(cellPoint(1, 4));
    EXPECT_EQ(m_ds->state(), db::DatasetState::Browse);
    EXPECT_EQ(m_ds->fieldByName("name").asString(), "row 4");
    EXPECT_EQ(m_conn->scalar("SELECT COUNT(*) FROM T WHERE name = 'new'").asInteger(), 1);
}

TEST_F(GridEditing, AnAppendedRecordIsDrawnBelowTheLastOne)
{
    m_ds->last();
    m_grid->refresh();
    m_ds->append();
    m_grid->refresh();
    const std::vector<std::string> names = namesDrawn();
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.back(), "") << "the new record is in view";
    EXPECT_EQ(names[names.size() - 2], "row 500");
}

// Title hints name the field under the pointer: the columns hit along the
// title row, left to right, each run of the same column counted once.
class FrozenColumns : public GridWidget
{
protected:
    void SetUp() override
    {
        GridWidget::SetUp();
        m_conn->executeScript("CREATE TABLE W (a INTEGER, b INTEGER, c INTEGER, d INTEGER,"
                              " e INTEGER, f INTEGER); INSERT INTO W VALUES (1, 2, 3, 4, 5, 6);");
        m_wide = std::make_unique<db::Dataset>(*m_conn);
        m_wide->openTable("W");
        m_model.ShowTitleHint = true;
        m_grid->setDataset(m_wide.get());
        for (auto& c : m_model.columns())
            c.width = 80;
        m_model.FixedCols = 1;
        m_grid->show();
        m_grid->resize(330, 200);
        m_grid->layoutColumns();
    }
    void TearDown() override
    {
        m_grid->setDataset(nullptr);
        m_wide.reset();
        GridWidget::TearDown();
    }

    std::string hitAlongTheTitles() const
    {
        std::string hit;
        const int y = m_model.TitleRowHeight / 2;
        for (int x = 0; x < m_grid->viewport()->width(); ++x) {
            const std::string name = m_grid->CellHint(QPoint(x, y));
            if (!name.empty() && (hit.empty() || hit.back() != name[0]))
                hit += name;
        }
        return hit;
    }

    std::string laidOut()
    {
        std::string drawn;
        m_grid->CellText = [&](const TGridColumn& c, const db::Value& v) {
            drawn += c.fieldName;
            return v.asText();
        };
        paint();
        m_grid->CellText = nullptr;
        return drawn;
    }

    std::unique_ptr<db::Dataset> m_wide;
};

TEST_F(FrozenColumns, AreLaidOutAndHitOnceEachInOrderAlsoAfterScrolling)
{
    // 330 pixels: indicator 12, then a, b, c, d (cut) at 81 pixels each.
    EXPECT_EQ(laidOut(), "abcd");
    EXPECT_EQ(hitAlongTheTitles(), "abcd");
    QScrollBar* h = m_grid->horizontalScrollBar();
    h->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(laidOut(), "acde") << "the frozen column stays, the others move by one";
    EXPECT_EQ(hitAlongTheTitles(), "acde");
    h->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    h->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(laidOut(), "aef");
    EXPECT_EQ(hitAlongTheTitles(), "aef");
    // Hiding the frozen column leaves no column drawn twice.
    h->triggerAction(QAbstractSlider::SliderToMinimum);
    m_model.columns()[0].visible = false;
    m_grid->refresh();
    const std::string shown = laidOut();
    EXPECT_EQ(shown, hitAlongTheTitles());
    for (const char c : std::string("bcdef"))
        EXPECT_LE(std::count(shown.begin(), shown.end(), c), 1) << c;
}

TEST(GridCellText, ARightAlignedNumberTooWideForItsCellShowsItsStart)
{
    omx::test::ensureWidgetsApplication();
    QImage image(200, 40, QImage::Format_RGB32);
    QPainter painter(&image);
    gui::Canvas canvas(painter);
    gui::CanvasFont font;
    font.spec.name = "Arial";
    font.spec.size = 9;
    canvas.setFont(font);
    struct Drawn {
        int x;
        std::string text;
    };
    std::vector<Drawn> drawn;
    canvas.setTextObserver([&](int x, int, const std::string& t) { drawn.push_back({ x, t }); });
    const std::string number = "12.780000000000001";
    const int wide = canvas.TextWidth(number) + 10;
    for (const bool wordWrap : { false, true }) {
        drawn.clear();
        GridDrawCellText(canvas, { 10, 0, 10 + wide, 20 }, number, taRightJustify, wordWrap);
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].text, number) << "a number that fits is drawn whole";
        EXPECT_GT(drawn[0].x, 12) << "right-aligned";

        drawn.clear();
        GridDrawCellText(canvas, { 10, 0, 60, 20 }, number, taRightJustify, wordWrap);
        ASSERT_FALSE(drawn.empty());
        EXPECT_EQ(drawn[0].x, 12) << "drawn from the cell's left edge";
        EXPECT_EQ(drawn[0].text.rfind("12.7", 0), 0u) << drawn[0].text;
        EXPECT_NE(drawn[0].text, number) << "cut, with an ellipsis";
    }
}

} // namespace
} // namespace omx
