// The grid's painting: titles, indicator, cells, lines and the background
// picture, drawn through the Canvas.

#include "controls/vel_db_grid.h"
#include "controls/vel_db_grid_p.h"

#include "controls/grid_draw_p.h"
#include "db/dataset.h"
#include "db/field.h"
#include "gui/canvas.h"
#include "gui/guard.h"
#include "gui/vel_utils.h"
#include "imaging/image_draw.h"
#include "imaging/image_view.h"
#include "report/read_blob_picture.h"
#include "report/text_utils.h"

#include <QPainter>

#include <algorithm>

using namespace omx::gui;
using namespace omx::imaging;
using omx::report::FitSizeInBox;
using omx::report::ReadBlobPicture;

namespace omx::controls
{

using db::DatasetState;

namespace
{

// The 3D edges of a fixed cell: raised, or sunken on the top and left
// while its title button is held down.
void drawFixedEdges(Canvas& c, CanvasRect r, bool down)
{
    // The top and left edges are sunken while pressed, and the bottom and right edges are drawn
    // only when raised, so a pressed cell loses its lower-right highlight.
    c.DrawEdge(r, down ? BDR_SUNKENINNER : BDR_RAISEDINNER, BF_TOPLEFT);
    if (!down)
        c.DrawEdge(r, BDR_RAISEDINNER, BF_BOTTOMRIGHT);
}

} // namespace

// ---- painting ----------------------------------------------------------------------------

void TVelDBGrid::paintEvent(QPaintEvent*)
{
    guarded([&] {
        // Painted off-screen first so the many fills of one paint do not flicker.
        QImage buffer(viewport()->size(), QImage::Format_RGB32);
        {
            // The buffer's painter lives only in this scope, so it has finished with the buffer
            // before the buffer is copied to the viewport.
            QPainter p(&buffer);
            paintGrid(p);
        }
        QPainter screen(viewport());
        screen.drawImage(0, 0, buffer);
    });
}

void TVelDBGrid::drawBackground(Canvas& c, const CanvasRect& r, int opacity)
{
    const QSize size = viewport()->size();
    // The tile's size is the only thing compared here, so a change of the grid colour or the
    // picture alone does not rebuild it.
    if (m_background->tile.size() != size) {
        // The picture repeated over the client area, rebuilt only when the
        // client size changes.
        m_background->tile = QImage(size, QImage::Format_RGB32);
        // Wherever the picture draws nothing, for example when it is empty, the tile keeps the
        // grid's colour.
        m_background->tile.fill(toQColor(m_model.color));
        QPainter tp(&m_background->tile);
        // The steps are kept at least 1 so that a picture with no size cannot stall the loops. A
        // 100×40 picture over a 250×90 client area is drawn at x 0, 100, 200 and y 0, 40, 80, nine
        // copies in all, with the last ones cut off at the edges.
        const int w = std::max(1, m_background->picture.ImageWidth());
        const int h = std::max(1, m_background->picture.ImageHeight());
        for (int y = 0; y < size.height(); y += h)
            for (int x = 0; x < size.width(); x += w)
                Draw(m_background->picture, tp, x, y, 255);
    }
    QPainter& p = c.painter();
    const QRect area(r.left, r.top, r.width(), r.height());
    if (opacity >= 255) {
        // The source rectangle equals the target rectangle, because the tile is aligned with the
        // viewport. Each cell thus shows the part of the picture under it, and the pattern runs on
        // across cells.
        p.drawImage(area.topLeft(), m_background->tile, area);
        return;
    }
    p.save();
    // The opacity is scaled by 256, so the 60 used for highlighted cells gives about 0.23. The
    // save and restore keep later drawing from being faded.
    p.setOpacity(opacity / 256.0);
    p.drawImage(area.topLeft(), m_background->tile, area);
    p.restore();
}

void TVelDBGrid::fillCell(Canvas& c, const CanvasRect& r, Color top, Color bottom, bool highlighted)
{
    // An empty rectangle is left untouched.
    if (r.isEmpty())
        return;
    const bool picture = !m_background->picture.IsEmpty();
    // Two different colours give a gradient, which wins over the background picture. A single
    // colour shows the picture unless the cell is highlighted.
    if (top != bottom) {
        c.FillGradient(r, bottom, top, 1);
    } else if (picture && !highlighted) {
        drawBackground(c, r, 255);
    } else {
        c.setBrush(CanvasBrush { top, BrushStyle::Solid });
        c.FillRect(r);
    }
    // A highlighted cell shows the picture through its colour, where the
    // display has the colours for it.
    if (picture && highlighted && m_screenColors > 256)
        drawBackground(c, r, 60);
    // The brush is left Clear after each fill, and that is the state the next drawing starts from.
    c.brush().style = BrushStyle::Clear;
}

void TVelDBGrid::paintGrid(QPainter& p)
{
    const Layout l = computeLayout();
    // This is refreshed on every paint before the first fillCell, which reads it.
    m_screenColors = VelScreenColorCount();
    Canvas c(p);
    // What no cell covers (right of the last column, below the last row)
    // shows the grid's colour or its background picture.
    fillCell(c, { 0, 0, l.width, l.height }, m_model.color, m_model.color, false);
    paintLines(c, l);
    paintTitles(c, l);
    paintRows(c, l);
}

void TVelDBGrid::paintLines(Canvas& c, const Layout& l)
{
    const int lw = m_model.GridLineWidth;
    const int bottom = l.titleHeight + l.rows * l.rowPitch;
    db::Dataset* ds = dataset();
    // Records holds how many rows exist from the top record on. With 12 rows, m_topRec 10 and room
    // for 8, records is 3 and rowsUsed is 3, so column and row lines stop below the third row.
    const int records = ds && ds->active() && m_topRec > 0 ? rowCount() - m_topRec + 1 : 0;
    const int rowsUsed = std::min(l.rows, std::max(0, records));
    const int rowsBottom = l.titleHeight + rowsUsed * l.rowPitch;
    // The pen width equals the gap, so one stroke fills the gap.
    c.setPen(CanvasPen { m_model.GridLineColor, lw, PenStyle::Solid, lw > 1 });
    // A line fills the gap of `lw` pixels that starts at `at` (x for the
    // vertical lines, y for the horizontal ones): the pen runs through the
    // gap's middle, from `from` up to `to` excluded.
    const int middle = (lw - 1) / 2;
    const auto vertical = [&](int at, int from, int to) {
        c.MoveTo(at + middle, from);
        c.LineTo(at + middle, to);
    };
    const auto horizontal = [&](int at, int from, int to) {
        c.MoveTo(from, at + middle);
        c.LineTo(to, at + middle);
    };
    if (m_model.hasOption(dgColLines)) {
        // The indicator width includes its own line, so that line starts lw before its right edge.
        // It runs down through all row slots, while column lines stop at the last used row.
        if (l.indicator > 0)
            vertical(l.indicator - lw, 0, std::min(bottom, l.height));
        for (const auto& col : l.cols)
            vertical(col.right, 0, rowsBottom);
    }
    if (m_model.hasOption(dgRowLines)) {
        // The title row's height includes its bottom line, which is drawn at its last lw pixels.
        if (l.titleHeight > 0)
            horizontal(l.titleHeight - lw, 0, l.dataRight);
        for (int r = 1; r <= rowsUsed; ++r)
            horizontal(l.titleHeight + r * l.rowPitch - lw, 0, l.dataRight);
    }
}

void TVelDBGrid::paintTitles(Canvas& c, const Layout& l)
{
    if (l.titleHeight == 0)
        return;
    const int h = m_model.TitleRowHeight;
    if (l.indicator > 0) {
        // The corner cell stops short of the indicator's column line.
        const CanvasRect corner { 0, 0, l.indicator - m_model.colLineWidth(), h };
        fillCell(c, corner, m_model.FixedColor, m_model.FixedColor2, false);
        if (m_model.Titles3D)
            drawFixedEdges(c, corner, false);
        // The title popup's arrow, when a right click there opens it.
        if (m_model.TitleArrow)
            GridDrawGlyph(c, corner.left + (corner.width() - kGlyphSize) / 2,
                corner.top + (corner.height() - kGlyphSize) / 2, 11, m_model.titleFont.color);
    }
    for (const auto& col : l.cols)
        paintTitle(c, col.index, { col.left, 0, col.right, h });
}

void TVelDBGrid::paintTitle(Canvas& c, int index, const CanvasRect& cell)
{
    const TGridColumn& col = m_model.columns()[static_cast<std::size_t>(index)];
    // The title shows as pressed only while it is held and the pointer is still over it.
    const bool down = m_pressedTitle == index && m_pressedOver;
    // A column with its own title colour is filled flat. The others use the grid's FixedColor to
    // FixedColor2 pair.
    const bool own = col.titleColor != m_model.FixedColor;
    fillCell(c, cell, own ? col.titleColor : m_model.FixedColor,
        own ? col.titleColor : m_model.FixedColor2, false);
    CanvasFont font;
    font.spec = col.titleFont;
    c.setFont(font);
    CanvasRect r = cell;
    int marker = -1;
    // A sort marker is drawn only with title buttons on and only for a sorted field. Any other
    // marker setting draws none.
    if (m_model.TitleButtons && m_model.IsSortedField(col.fieldName))
        marker = m_model.SortMarker == TSortMarker::smDown ? 7
            : m_model.SortMarker == TSortMarker::smUp      ? 8
                                                           : -1;
    if (marker >= 0) {
        // A centred caption gives up the marker's room only when it needs it.
        const bool roomy = col.titleAlignment == taCenter
            && r.width() >= c.TextWidth(col.caption) + 2 * kGlyphSize + 8;
        if (!roomy)
            r.right -= kGlyphSize + 4;
    }
    // Inside 3D edges, drawn where both kinds of line are shown, the text keeps one pixel off each
    // side.
    if (m_model.Titles3D && m_model.hasOption(dgColLines) && m_model.hasOption(dgRowLines))
        r = { r.left + 1, r.top + 1, r.right - 1, r.bottom - 1 };
    // A pressed title shifts its text one pixel down and right, along with the sunken edges.
    if (down)
        r = { r.left + 1, r.top + 1, r.right + 1, r.bottom + 1 };
    GridDrawTitleText(c, r, col.caption, col.titleAlignment, m_model.WordWrap);
    if (marker >= 0) {
        CanvasRect area = cell;
        if (m_model.Titles3D && m_model.hasOption(dgColLines) && m_model.hasOption(dgRowLines))
            area = { area.left + 1, area.top + 1, area.right - 1, area.bottom - 1 };
        const int x = area.right - 3 - kGlyphSize;
        // The marker sits 3 pixels from the right. A column too narrow to show it after its left
        // edge gets no marker.
        if (x > area.left)
            GridDrawGlyph(
                c, x, area.top + (area.height() - kGlyphSize) / 2, marker, col.titleFont.color);
    }
    if (m_model.Titles3D)
        drawFixedEdges(c, cell, down);
}

void TVelDBGrid::paintRows(Canvas& canvas, const Layout& l)
{
    // This counts the records read from the dataset's pages during one paint.
    m_recordsRead = 0;
    db::Dataset* ds = dataset();
    const int count = rowCount();
    if (count == 0 || m_topRec < 1)
        return;
    const int cur = ds->recNo();
    const bool editing = ds->state() != DatasetState::Browse;
    const bool showSelection = hasFocus() || m_model.hasOption(dgAlwaysShowSelection);
    std::vector<db::Value> values;
    for (int row = 0; row < l.rows; ++row) {
        const int rec = m_topRec + row;
        if (rec > count)
            break;
        const int top = l.titleHeight + row * l.rowPitch;
        // The grid's row numbering counts the title rows, so the colour lookup gets that numbering
        // and not the data row.
        const int gridRow = row + m_model.titleRows();
        const bool current = rec == cur;
        values.clear();
        // The current record while it is being edited or inserted is read from its fields, so that
        // unposted changes show.
        if (current && editing) {
            for (int i = 0; i < ds->fieldCount(); ++i)
                values.push_back(ds->field(i).value());
        } else {
            // Read in place over the dataset's pages; copied so that drawing
            // may call back into the dataset.
            const db::RecordView view = ds->recordAt(recordOfRow(rec));
            values.assign(view.begin(), view.end());
            ++m_recordsRead;
        }
        // The indicator and the cells take RowsHeight, which leaves the row line below them
        // uncovered.
        if (l.indicator > 0)
            paintIndicator(canvas,
                { 0, top, l.indicator - m_model.colLineWidth(), top + m_model.RowsHeight },
                current);
        for (const auto& c : l.cols) {
            const TGridColumn& col = m_model.columns()[c.index];
            const CanvasRect r { c.left, top, c.right, top + m_model.RowsHeight };
            const bool highlighted = highlightCell(c.index, rec, current, showSelection);
            // A column without a field, or whose field index is past the values read, draws an
            // empty value.
            static const db::Value null;
            const db::Value& v = col.field && col.field->index() < static_cast<int>(values.size())
                ? values[static_cast<std::size_t>(col.field->index())]
                : null;
            paintCell(canvas, r, c.index, gridRow, v, highlighted);
        }
    }
}

void TVelDBGrid::paintIndicator(Canvas& c, const CanvasRect& r, bool current)
{
    const Color fill
        = m_model.FixedColor2 != m_model.FixedColor ? m_model.FixedColor2 : m_model.FixedColor;
    c.setBrush(CanvasBrush { fill, BrushStyle::Solid });
    c.FillRect(r);
    if (current) {
        const db::DatasetState state = dataset()->state();
        // The state passed is 2 for Insert, 1 for Edit and 0 otherwise, and only the current row
        // gets it.
        GridDrawIndicator(c, r,
            state == DatasetState::Insert     ? 2
                : state == DatasetState::Edit ? 1
                                              : 0,
            fill);
    }
    if (m_model.Titles3D)
        drawFixedEdges(c, r, false);
}

void TVelDBGrid::paintCell(
    Canvas& c, const CanvasRect& r, int col, int gridRow, const db::Value& v, bool highlighted)
{
    const TGridColumn& column = m_model.columns()[static_cast<std::size_t>(col)];
    // The model gives the background, the second colour and the font colour from the column, the
    // grid row and the highlight.
    const CellColors colors = m_model.GetCellParams(col, gridRow, highlighted);
    fillCell(c, r, colors.background, colors.second, highlighted);
    // Without default drawing, or for a column with no field, only the background is painted.
    if (!m_model.DefaultDrawing || !column.field)
        return;
    const db::FieldType type = column.field->type();
    // Memo types count as text only when ShowMemos is on. Otherwise they may draw a glyph.
    const bool textual = db::isTextType(type)
        || ((type == db::FieldType::Memo || type == db::FieldType::FmtMemo) && m_model.ShowMemos);
    if (!textual && m_model.ShowGraphics && ShowsBlobPicture(type)) {
        drawBlobPicture(c, r, v);
        return;
    }
    int glyph = -1;
    if (!textual && m_model.ShowGlyphs) {
        // A value counts as set when it is not null and reads as a non-zero number. A value that
        // does not read as a number counts as 0.
        const bool truthy = !v.isNull() && v.toFloat().value_or(0) != 0;
        const bool marked = IsBooleanField && IsBooleanField(*column.field);
        glyph = FieldGlyphIndex(
            type, m_model.BooleanEditor, m_model.ShowMemos, marked, v.isNull(), truthy);
    }
    // A field given a glyph shows it centred, in the cell's font colour, in place of its text.
    if (glyph >= 0) {
        GridDrawGlyph(c, r.left + (r.width() - kGlyphSize) / 2,
            r.top + (r.height() - kGlyphSize) / 2, glyph, colors.font);
        return;
    }
    CanvasFont font;
    font.spec = column.font;
    font.spec.color = colors.font;
    c.setFont(font);
    GridDrawCellText(c, r, textOf(column, v), column.alignment, m_model.WordWrap);
}

void TVelDBGrid::drawBlobPicture(Canvas& c, const CanvasRect& r, const db::Value& v)
{
    std::unique_ptr<TTQImageView> picture;
    std::string fileName;
    std::string error;
    if (v.kind() != db::Value::Kind::Blob
        || !ReadBlobPicture(v.blobRef(), picture, fileName, error, false)) {
        c.FillRect(r);
        return;
    }
    // Fitted into the cell less 3 pixels a side, never enlarged, centred.
    int w = picture->ImageWidth();
    int h = picture->ImageHeight();
    FitSizeInBox(r.width() - 6, r.height() - 6, w, h);
    // A very tall or wide picture may stay taller or wider than the cell.
    const CanvasClipGuard keepClip(c);
    c.intersectClipRect(r);
    // A picture fitted down to nothing is not drawn.
    if (w > 0 && h > 0)
        StretchDraw(*picture, c.painter(),
            QRect(r.left + (r.width() - w) / 2, r.top + (r.height() - h) / 2, w, h), 255, false);
}

} // namespace omx::controls
