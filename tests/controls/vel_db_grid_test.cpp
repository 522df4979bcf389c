// The grid widget painted offscreen over a table of a temporary SQLite
// database: what it reads, how its scroll bar maps to records, title clicks,
// colours as painted and the keyboard.

#include "grid_fixture.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>

using namespace omx::controls;

namespace omx
{
namespace
{

TEST_F(GridWidget, PaintingReadsOnlyTheRowsShown)
{
    paint();
    const int rows = m_grid->visibleRowCount();
    EXPECT_GT(m_grid->recordsReadByLastPaint(), 0);
    EXPECT_LE(m_grid->recordsReadByLastPaint(), rows + 1);
    m_ds->last();
    m_grid->refresh();
    paint();
    EXPECT_EQ(m_grid->topRecord(), 500 - rows + 1) << "the last record is on the last full row";
    EXPECT_LE(m_grid->recordsReadByLastPaint(), rows + 1);
}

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
    EXPECT_EQ(m_ds->recNo(), 1 + m_grid->visibleRowCount());
    EXPECT_EQ(ends, 2);
}

TEST_F(GridWidget, TitleClicksSortAndRaiseTheEvent)
{
    std::vector<TSortFields> sorts;
    int clicks = 0;
    m_grid->OnSort = [&](const TSortFields& list) {
        sorts.push_back(list);
        m_model.setSortList(list);
    };
    m_grid->OnTitleBtnClick = [&](int, db::Field*) { ++clicks; };
    m_grid->DoTitleClick(1, false);
    m_grid->DoTitleClick(1, false);
    m_grid->DoTitleClick(0, true);
    ASSERT_EQ(sorts.size(), 3u);
    EXPECT_EQ(sorts[0], (TSortFields { { "name", 1 } }));
    EXPECT_EQ(sorts[1], (TSortFields { { "name", 0 } }));
    EXPECT_EQ(sorts[2], (TSortFields { { "name", 0 }, { "id", 1 } }));
    m_grid->OnSort = [&](const TSortFields&) { throw std::runtime_error("refused"); };
    EXPECT_THROW(m_grid->DoTitleClick(0, false), std::runtime_error);
    EXPECT_EQ(clicks, 4) << "the click event follows a failed sort too";
}

TEST_F(GridWidget, RowsAreFilledWithTheirColours)
{
    m_model.AlternateRowColor = clYellow;
    m_model.SetOptions(m_model.Options() | dgAlwaysShowSelection);
    m_grid->selectColumn(1, false);
    const QImage image = paint();
    const int title = m_model.TitleRowHeight + m_model.rowLineWidth();
    const int pitch = m_model.RowsHeight + m_model.rowLineWidth();
    const int x = m_model.indicatorWidth() + m_model.columns()[0].width + 1
        + m_model.columns()[1].width - 3;
    const Color hc = ColorToRGB(clHighlight);
    const unsigned highlight = redOf(hc) << 16 | greenOf(hc) << 8 | blueOf(hc);
    const auto at = [&](int row) { return image.pixel(x, title + row * pitch + 1) & 0xFFFFFF; };
    EXPECT_EQ(at(0), highlight) << "the current cell";
    EXPECT_EQ(at(1), 0xFFFF00u) << "second data row in the alternate colour";
    EXPECT_EQ(at(2), 0xFFFFFFu);
}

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
    const int rowTop = m_model.TitleRowHeight + 2 * (m_model.RowsHeight + m_model.GridLineWidth);
    EXPECT_NEAR(external->geometry().top(), rowTop, 2);
    EXPECT_EQ(external->geometry().height(), m_model.RowsHeight);

    key(Qt::Key_Escape);
    EXPECT_FALSE(external->isVisible());
    EXPECT_FALSE(m_grid->editorActive());
    m_grid->ShowEditor();
    m_grid->leaveEditorMode();
    EXPECT_FALSE(external->isVisible());
    EXPECT_EQ(m_ds->state(), db::DatasetState::Browse) << "the grid wrote nothing itself";
}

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
    EXPECT_EQ(editor->text(), "__-__");
    const auto type = [&](const QString& text) {
        for (const QChar c : text) {
            QKeyEvent e(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(editor, &e);
        }
    };
    type("x1ab"); // "x" is no valid character, "1" no letter
    EXPECT_EQ(editor->text(), "ab-__") << "the literal is stepped over";
    key(Qt::Key_Return);
    EXPECT_TRUE(editor->isVisible()) << "an incomplete text keeps the editor open";
    EXPECT_EQ(m_ds->fieldByName("name").asString(), "row 1");

    type("42");
    QKeyEvent back(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(editor, &back);
    EXPECT_EQ(editor->text(), "ab-4_");
    type("7");
    key(Qt::Key_Return);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(m_ds->fieldByName("name").asString(), "ab-47");
}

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
    EXPECT_EQ(m_grid->CellHint(title, &timeout), "name");
    EXPECT_GE(timeout, 4 * 250);
    EXPECT_EQ(m_grid->CellHint(firstRow), "") << "\"row 1\" fits";

    m_model.ShowTitleHint = false;
    EXPECT_EQ(m_grid->CellHint(title, &timeout), "A caption much too long for its title");
    EXPECT_GE(timeout, 37 * 250);
    m_model.columns()[1].width = 20;
    EXPECT_EQ(m_grid->CellHint(firstRow), "row 1");
    const QPoint boolean(nameX + 20 + line + 3, firstRow.y());
    m_model.columns()[2].width = 5;
    EXPECT_EQ(m_grid->CellHint(boolean), "") << "check boxes have no text";
}

namespace
{

unsigned rgbOf(Color c)
{
    c = ColorToRGB(c);
    return redOf(c) << 16 | greenOf(c) << 8 | blueOf(c);
}

// Columns between `from` and `to` (excluded) with a dark pixel in rows
// `top` to `bottom` (excluded): where text and glyphs were drawn.
std::vector<int> inkColumns(const QImage& image, int from, int to, int top, int bottom)
{
    std::vector<int> out;
    for (int x = from; x < to; ++x)
        for (int y = top; y < bottom; ++y)
            if (qGray(image.pixel(x, y)) < 100) {
                out.push_back(x);
                break;
            }
    return out;
}

} // namespace

TEST_F(GridWidget, TitlesHaveTheirGradientEdgesAlignmentAndSortMarker)
{
    m_model.FixedColor = 0x0000FF; // red on the top line
    m_model.FixedColor2 = 0xFF0000; // blue on the bottom line
    for (TGridColumn& column : m_model.columns())
        column.titleColor = m_model.FixedColor;
    const int left = m_model.indicatorWidth() + m_model.columns()[0].width + m_model.GridLineWidth;
    const int right = left + m_model.columns()[1].width;
    const int h = m_model.TitleRowHeight;
    QImage image = paint();
    // Line k from the bottom: blue + (red - blue) * k / 16.
    EXPECT_EQ(image.pixel(left + 1, 1) & 0xFFFFFF, 0xEF0010u);
    EXPECT_EQ(image.pixel(left + 1, h - 2) & 0xFFFFFF, 0x0F00F0u);
    // Raised edges: highlight on the top and left, shadow on the bottom and right.
    EXPECT_EQ(image.pixel(left, 5) & 0xFFFFFF, rgbOf(clBtnHighlight));
    EXPECT_EQ(image.pixel(left + 5, 0) & 0xFFFFFF, rgbOf(clBtnHighlight));
    EXPECT_EQ(image.pixel(right - 1, 5) & 0xFFFFFF, rgbOf(clBtnShadow));
    EXPECT_EQ(image.pixel(left + 5, h - 1) & 0xFFFFFF, rgbOf(clBtnShadow));
    m_model.Titles3D = false;
    image = paint();
    EXPECT_EQ(image.pixel(left, 5) & 0xFFFFFF, image.pixel(left + 1, 5) & 0xFFFFFF)
        << "flat titles have no edges";

    // Plain titles: the caption follows the title alignment.
    m_model.FixedColor2 = m_model.FixedColor = clBtnFace;
    for (TGridColumn& column : m_model.columns())
        column.titleColor = clBtnFace;
    TGridColumn& name = m_model.columns()[1];
    name.caption = "ab";
    std::vector<int> ink = inkColumns(paint(), left, right, 0, h);
    ASSERT_FALSE(ink.empty());
    EXPECT_LT(ink.front(), left + 8);
    name.titleAlignment = taRightJustify;
    ink = inkColumns(paint(), left, right, 0, h);
    ASSERT_FALSE(ink.empty());
    EXPECT_GT(ink.front(), left + name.width / 2);
    EXPECT_GE(ink.back(), right - 6) << "right-aligned at right - 2";

    // A sorted field's marker (9 pixels wide) sits 3 pixels inside the
    // right edge and the caption, 2 pixels inside its rectangle, gives up
    // the marker's width plus 4.
    m_model.TitleButtons = true;
    m_model.setSortList({ { "name", 1 } });
    ink = inkColumns(paint(), left, right, 0, h);
    ASSERT_FALSE(ink.empty());
    EXPECT_EQ(ink.back(), right - 5);
    const auto gap = std::find_if(ink.begin(), ink.end(), [&](int x) { return x >= right - 15; });
    ASSERT_NE(gap, ink.end());
    EXPECT_GE(*gap, right - 12) << "no caption ink next to the marker";
}

TEST_F(GridWidget, GridLinesFillTheGapsBetweenCells)
{
    m_model.GridLineColor = 0x00FF00;
    const auto green = [](const QImage& image, int x, int y) {
        return (image.pixel(x, y) & 0xFFFFFF) == 0x00FF00u;
    };
    for (int width : { 1, 2, 3 }) {
        m_model.GridLineWidth = width;
        const QImage image = paint();
        const int title = m_model.TitleRowHeight + width;
        const int lineX = m_model.indicatorWidth() + m_model.columns()[0].width;
        const int y = title + 5;
        EXPECT_FALSE(green(image, lineX - 1, y)) << width;
        for (int k = 0; k < width; ++k)
            EXPECT_TRUE(green(image, lineX + k, y)) << width << " at " << k;
        EXPECT_FALSE(green(image, lineX + width, y)) << width;
        const int lineY = title + m_model.RowsHeight;
        const int x = lineX + width + 5;
        EXPECT_FALSE(green(image, x, lineY - 1)) << width;
        for (int k = 0; k < width; ++k)
            EXPECT_TRUE(green(image, x, lineY + k)) << width << " at " << k;
        EXPECT_FALSE(green(image, x, lineY + width)) << width;
    }
    m_model.SetOptions(m_model.Options() & ~(dgColLines | dgRowLines));
    const QImage image = paint();
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            ASSERT_FALSE(green(image, x, y)) << "no lines without the options: " << x << "," << y;
}

TEST_F(GridWidget, HighlightedCellsBlendTheBackgroundPictureIntoTheirColour)
{
    const std::string picture = (m_dir.path() / "green.png").string();
    QImage green(8, 8, QImage::Format_RGB32);
    green.fill(qRgb(0, 255, 0));
    ASSERT_TRUE(green.save(QString::fromStdString(picture)));
    m_grid->SetBackgroundPicture(picture);
    m_model.SetOptions(m_model.Options() | dgAlwaysShowSelection);
    m_grid->selectColumn(1, false);
    const QImage image = paint();
    const int x = m_model.indicatorWidth() + m_model.columns()[0].width + 10;
    const int title = m_model.TitleRowHeight + m_model.rowLineWidth();
    const int pitch = m_model.RowsHeight + m_model.rowLineWidth();
    EXPECT_EQ(image.pixel(x, title + pitch + 1) & 0xFFFFFF, 0x00FF00u) << "a plain cell";
    EXPECT_EQ(image.pixel(image.width() - 2, title + 1) & 0xFFFFFF, 0x00FF00u)
        << "right of the last column";
    // The highlight (51, 153, 255) with the picture over it at 60 of 256.
    const QRgb blended = image.pixel(x, title + 1);
    EXPECT_NEAR(qRed(blended), 51 * 196 / 256, 2);
    EXPECT_NEAR(qGreen(blended), (153 * 196 + 255 * 60) / 256, 2);
    EXPECT_NEAR(qBlue(blended), 255 * 196 / 256, 2);
}

TEST_F(GridWidget, BlobCellsShowTheirPicturesFittedIntoTheCell)
{
    const auto pngHex = [](int w, int h) {
        QImage red(w, h, QImage::Format_RGB32);
        red.fill(qRgb(255, 0, 0));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        red.save(&buffer, "PNG");
        return bytes.toHex().toStdString();
    };
    // A picture, bytes that are none, a picture far taller than the cell.
    m_conn->executeScript("CREATE TABLE P (id INTEGER PRIMARY KEY, pic BLOB);"
                          "INSERT INTO P VALUES (1, X'"
        + pngHex(40, 40) + "'), (2, X'00'), (3, X'" + pngHex(2, 300) + "');");
    db::Dataset ds(*m_conn);
    ds.openTable("P");
    TVelGridModel model;
    TVelDBGrid grid(model);
    grid.resize(300, 200);
    grid.setDataset(&ds);
    const auto render = [&] {
        QImage image(grid.viewport()->size(), QImage::Format_RGB32);
        QPainter p(&image);
        grid.paintGrid(p);
        return image;
    };
    const int left = model.indicatorWidth() + model.columns()[0].width + model.GridLineWidth;
    const int right = left + model.columns()[1].width;
    const int top = model.TitleRowHeight + model.rowLineWidth();
    const int pitch = model.RowsHeight + model.rowLineWidth();
    const auto redColumns = [&](const QImage& image, int row) {
        std::vector<int> out;
        for (int x = left; x < right; ++x)
            for (int y = top + row * pitch; y < top + row * pitch + model.RowsHeight; ++y)
                if ((image.pixel(x, y) & 0xFFFFFF) == 0xFF0000u) {
                    out.push_back(x);
                    break;
                }
        return out;
    };
    QImage image = render();
    const std::vector<int> first = redColumns(image, 0);
    ASSERT_FALSE(first.empty());
    // 40 x 40 fitted into the cell less 6 pixels each way, centred.
    const int side = model.RowsHeight - 6;
    EXPECT_EQ(static_cast<int>(first.size()), side);
    EXPECT_EQ(first.front(), left + (model.columns()[1].width - side) / 2);
    EXPECT_EQ(image.pixel(left + model.columns()[1].width / 2, top + 2) & 0xFFFFFF, rgbOf(clWindow))
        << "3 pixels free above the picture";
    EXPECT_TRUE(redColumns(image, 1).empty()) << "no picture, no glyph: an empty cell";
    EXPECT_EQ(
        inkColumns(image, left, right, top + pitch, top + pitch + model.RowsHeight).size(), 0u);
    EXPECT_FALSE(redColumns(image, 2).empty());
    EXPECT_TRUE(redColumns(image, 3).empty()) << "a tall picture stays in its cell";

    model.ShowGraphics = false;
    image = render();
    EXPECT_TRUE(redColumns(image, 0).empty());
    EXPECT_FALSE(inkColumns(image, left, right, top, top + model.RowsHeight).empty())
        << "the blob glyph instead";
}

} // namespace
} // namespace omx
