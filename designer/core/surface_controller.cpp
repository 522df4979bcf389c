/*
 * Turns mouse presses, moves and releases on the design surface into selecting, moving, resizing
 * and inserting objects on the document's current page. mouseDown chooses a DragKind from the tool
 * and from what lies under the pointer, mouseMove dispatches on that kind, and mouseUp runs the
 * matching end step, followed by finishDrag except for inserts. The code treats objects with
 * Unplaced set as the selection. The start, current, grab and origin points and the saved bounds
 * are shared across press, drag and release, so those calls must come in that order. overlay(),
 * positionText and sizeText report what the view should draw meanwhile.
 */
#include "designer/core/surface_controller.h"

#include "designer/core/designer_dialogs.h"
#include "designer/core/designer_document.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace omx::designer
{

using report::TfrView;
using report::TRect;

namespace
{

bool inside(const TRect& r, int x, int y)
{
    // The test is half-open: points on the right or bottom edge count as outside.
    return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
}

TRect boundsOf(const TfrView& v)
{
    return { v.Left, v.Top, v.Left + v.Width, v.Top + v.Height };
}

TRect normalised(int x1, int y1, int x2, int y2)
{
    return { std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2) };
}

} // namespace

SurfaceController::SurfaceController(DesignerDocument& document)
    : m_doc(document)
{
}

report::TfrPage& SurfaceController::page() const
{
    return m_doc.page();
}

// Each unit sets the spacing of ruler ticks, at 72 units to the inch, and the number of ticks per
// whole unit. Unit 1 gives 72 / 2.54 / 4 ≈ 7.09, a quarter centimetre, with 4 ticks. Unknown units
// are stored as 2, meaning eighths of an inch.
void SurfaceController::setRulerFormat(int unit)
{
    m_rulerFormat = unit;
    switch (unit) {
    case 0:
        m_rulerStep = 72.0 / 10;
        m_rulerTicks = 10;
        break;
    case 1:
        m_rulerStep = 72.0 / 2.54 / 4;
        m_rulerTicks = 4;
        break;
    default:
        m_rulerFormat = 2;
        m_rulerStep = 72.0 / 8;
        m_rulerTicks = 8;
        break;
    }
}

int SurfaceController::snapValue(int v) const
{
    if (!gridSnap)
        return v;
    // The value is truncated toward zero to a step multiple and then truncated again, so
    // fractional steps do not give exact multiples. With step 9, 40 becomes 36 and -5 becomes 0;
    // with step 7.09, 20 becomes 14.
    return static_cast<int>(std::trunc(std::trunc(v / m_rulerStep) * m_rulerStep));
}

std::string SurfaceController::formatPosition(int value, bool vertical) const
{
    // Unit 0 shows printer pixels, so 144 at 300 dpi gives "600".
    if (m_rulerFormat == 0) {
        const auto& info = page().PrnInfo;
        const int dpi = vertical ? info.ResY : info.ResX;
        return std::to_string(static_cast<long long>(std::trunc(value / 72.0 * dpi)));
    }
    char text[32];
    // Other units show whole inches or centimetres with two decimals: 144 / 9 / 8 gives "2.00".
    std::snprintf(text, sizeof text, "%.2f", value / m_rulerStep / m_rulerTicks);
    return text;
}

void SurfaceController::showPosition(int x, int y)
{
    positionText = formatPosition(x) + ", " + formatPosition(y, true);
}

void SurfaceController::showSize(int w, int h, bool lineEnd)
{
    sizeText = formatPosition(w) + ", " + formatPosition(h, true);
    sizeVisible = true;
    sizeIsLineEnd = lineEnd;
}

TfrView* SurfaceController::objectAt(int x, int y) const
{
    const auto& objects = page().Objects;
    // The scan runs from the back of the list, so the object last in the list wins where objects
    // overlap.
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
        const TfrView& v = **it;
        // A partition's region is the band joined with its title tab, not
        // their bounding box (which spans the strip above the band).
        if (const auto* band = dynamic_cast<const report::TfrBandView*>(&v)) {
            if (band->HitTest(x, y))
                return it->get();
            continue;
        }
        TRect hit;
        // Lines of width 1 get their box grown by 1 on the top and left and by 2 on the right and
        // bottom, so that zero-width lines can still be hit.
        if (v.ObjectType == report::gtLine && v.FrameWidth == 1.0f)
            hit = { v.Left - 1, v.Top - 1, v.Left + v.Width + 2, v.Top + v.Height + 2 };
        else
            hit = v.MakeClipRegion(false);
        if (inside(hit, x, y))
            return it->get();
    }
    return nullptr;
}

// Returns false and leaves bounds untouched when nothing is selected; otherwise bounds is the
// union of all selected boxes.
bool SurfaceController::selectionBounds(TRect& bounds, bool* hasPartition) const
{
    bool any = false;
    bool partition = false;
    for (const auto& v : page().Objects) {
        if (!v->Unplaced)
            continue;
        const TRect r = boundsOf(*v);
        if (!any)
            bounds = r;
        else
            bounds = { std::min(bounds.Left, r.Left), std::min(bounds.Top, r.Top),
                std::max(bounds.Right, r.Right), std::max(bounds.Bottom, r.Bottom) };
        any = true;
        partition = partition || v->ObjectType == report::gtBand;
    }
    if (hasPartition)
        *hasPartition = partition;
    return any;
}

int SurfaceController::handleAt(int x, int y) const
{
    // Handles exist only for a single selection.
    if (m_doc.selectedCount() != 1)
        return 0;
    const TfrView* v = m_doc.selectedObject();
    if (!v)
        return 0;
    const int l = v->Left, t = v->Top, r = v->Left + v->Width, b = v->Top + v->Height;
    const int cx = l + v->Width / 2, cy = t + v->Height / 2;
    struct Candidate {
        int handle, px, py;
    };
    // Handles run clockwise from 1 at the top-left to 8 at the left middle. Corners are tested
    // first so they win over overlapping edge handles on small objects, and a line offers only its
    // ends, 1 and 5.
    const Candidate order[] = { { 1, l, t }, { 5, r, b }, { 3, r, t }, { 7, l, b }, { 2, cx, t },
        { 6, cx, b }, { 8, l, cy }, { 4, r, cy } };
    const bool line = v->ObjectType == report::gtLine;
    for (const auto& c : order) {
        if (line && c.handle != 1 && c.handle != 5)
            continue;
        // Each handle catches a 6 x 6 box running from 2 before its point to 3 after it.
        if (x >= c.px - 2 && x <= c.px + 3 && y >= c.py - 2 && y <= c.py + 3)
            return c.handle;
    }
    return 0;
}

std::vector<std::pair<int, int>> SurfaceController::markPoints() const
{
    std::vector<std::pair<int, int>> points;
    const bool one = m_doc.selectedCount() == 1;
    for (const auto& v : page().Objects) {
        if (!v->Unplaced)
            continue;
        const int l = v->Left, t = v->Top, r = v->Left + v->Width, b = v->Top + v->Height;
        points.emplace_back(l, t);
        points.emplace_back(r, b);
        if (v->ObjectType == report::gtLine)
            continue;
        points.emplace_back(r, t);
        points.emplace_back(l, b);
        // Edge midpoints are added only for a single selection, matching the only case in which
        // handleAt answers.
        if (one) {
            points.emplace_back(l + v->Width / 2, t);
            points.emplace_back(l + v->Width / 2, b);
            points.emplace_back(l, t + v->Height / 2);
            points.emplace_back(r, t + v->Height / 2);
        }
    }
    return points;
}

// ---- press ------------------------------------------------------------------

void SurfaceController::mouseDown(int x, int y, const MouseState& state, bool rightButton)
{
    // A right press opens the editor of the object under the pointer and starts no drag.
    if (rightButton) {
        if (TfrView* v = objectAt(x, y))
            m_doc.editObject(v, false);
        return;
    }
    m_dragging = true;
    m_startX = m_curX = x;
    m_startY = m_curY = y;
    // Order of precedence: an insert tool, then a handle of the single selection, then an object,
    // then the bare paper.
    if (tool != Tool::Selection)
        beginInsert(x, y);
    else if (const int handle = handleAt(x, y))
        beginResize(x, y, handle);
    else if (TfrView* v = objectAt(x, y))
        pressObject(*v, x, y, state);
    else
        pressPaper(state);
    // Cleared on every press, so finishDrag marks the document modified only after a later drag
    // step set it.
    m_moved = false;
}

void SurfaceController::pressObject(TfrView& v, int x, int y, const MouseState& state)
{
    // Shift toggles the pressed object. A plain press on an unselected object replaces the
    // selection, while a plain press on a selected one keeps the group so it can be dragged as a
    // whole.
    if (state.shift && !state.doubleClick)
        m_doc.setSelected(v, !DesignerDocument::isSelected(v));
    else if (!DesignerDocument::isSelected(v)) {
        m_doc.clearSelection();
        m_doc.setSelected(v, true);
    }
    // Otherwise, with several objects selected and the pressed one among them, the reference
    // object is left as it was.
    if (m_doc.selectedCount() == 0)
        m_doc.setReferenceObject(nullptr);
    else if (m_doc.selectedCount() == 1 && DesignerDocument::isSelected(v))
        m_doc.setReferenceObject(&v);
    else if (!DesignerDocument::isSelected(v))
        m_doc.setReferenceObject(nullptr);
    m_doc.view().selectionChanged();
    // The selection is updated first, then the drag is dropped and the editor opens.
    if (state.doubleClick) {
        m_dragging = false;
        m_doc.editObject(&v, false);
        return;
    }
    TRect bounds;
    // The grab offset is the pointer's distance from the selection box's top-left corner. The
    // origin keeps that corner so endMove can put a rejected move back, and the press point feeds
    // the drag threshold in startMove.
    if (selectionBounds(bounds, &m_hasPartition)) {
        m_grabX = x - bounds.Left;
        m_grabY = y - bounds.Top;
        m_startX = m_curX = m_originX = bounds.Left;
        m_startY = m_curY = m_originY = bounds.Top;
        m_pressX = x;
        m_pressY = y;
        m_mode = DragKind::Pressed;
    }
}

void SurfaceController::pressPaper(const MouseState& state)
{
    // A double-click on the paper selects a printer, then opens the page properties; only an
    // accepted dialog marks the document modified and redraws.
    if (state.doubleClick) {
        m_dragging = false;
        m_doc.report().SelectPrinter();
        if (m_doc.editPageProperties(m_doc.page())) {
            m_doc.setModified(true);
            m_doc.view().pageShown();
            m_doc.view().repaintPage();
        }
        return;
    }
    // With Shift the selection stays, so the rubber band adds to it.
    if (!state.shift) {
        m_doc.clearSelection();
        m_doc.setReferenceObject(nullptr);
        m_doc.view().selectionChanged();
    }
    m_mode = DragKind::RubberBand;
}

void SurfaceController::beginResize(int x, int y, int handle)
{
    // Only reached when handleAt found a handle, which needs exactly one selected object, so v is
    // set.
    TfrView* v = m_doc.selectedObject();
    m_handle = handle;
    m_oldBounds = boundsOf(*v);
    m_work = m_oldBounds;
    const int cx = v->Left + v->Width / 2, cy = v->Top + v->Height / 2;
    m_startX = x > cx ? v->Left : v->Left + v->Width;
    m_startY = y > cy ? v->Top : v->Top + v->Height;
    // For a line the pressed end follows the pointer and the other end becomes the fixed start,
    // handle 1 being the left/top end. The frame width is kept for the rubber line.
    if (v->ObjectType == report::gtLine) {
        m_drawWidth = static_cast<int>(std::lround(v->FrameWidth));
        m_curX = handle == 1 ? v->Left : v->Left + v->Width;
        m_curY = handle == 1 ? v->Top : v->Top + v->Height;
        m_startX = handle == 1 ? v->Left + v->Width : v->Left;
        m_startY = handle == 1 ? v->Top + v->Height : v->Top;
        m_mode = DragKind::LineEnd;
    } else {
        m_mode = DragKind::Resize;
    }
    // Recorded before the first change, so the whole resize is one undo step.
    m_doc.addUndoAction(UndoKind::Changed);
}

void SurfaceController::beginInsert(int x, int y)
{
    m_doc.clearSelection();
    m_doc.view().selectionChanged();
    m_startX = m_curX = snapValue(x);
    m_startY = m_curY = snapValue(y);
    m_drawWidth = m_doc.style().lineWidth;
    // The mode decides both the preview drawn by overlay and what mouseUp creates.
    m_mode = tool == Tool::Partition ? DragKind::InsertPartition
        : tool == Tool::Line         ? DragKind::InsertLine
                                     : DragKind::Insert;
}

// ---- move -------------------------------------------------------------------

void SurfaceController::mouseMove(int x, int y, const MouseState& state)
{
    switch (m_mode) {
    case DragKind::None:
        hover(x, y);
        break;
    case DragKind::RubberBand:
        dragRubberBand(x, y);
        break;
    case DragKind::Pressed:
        // Once the threshold is passed, the same event already moves the selection.
        if (startMove(x, y, state))
            dragMove(x, y);
        break;
    case DragKind::Move:
        dragMove(x, y);
        break;
    case DragKind::Resize:
        dragResize(x, y);
        break;
    case DragKind::Insert:
    case DragKind::InsertPartition:
        dragInsert(x, y);
        break;
    case DragKind::InsertLine:
    case DragKind::LineEnd:
        dragLine(x, y);
        break;
    }
}

void SurfaceController::hover(int x, int y)
{
    m_cursor = SurfaceCursor::Default;
    if (tool != Tool::Selection) {
        m_cursor = SurfaceCursor::Cross;
    } else if (const int h = handleAt(x, y)) {
        const TfrView* v = m_doc.selectedObject();
        if (v && v->ObjectType == report::gtLine)
            m_cursor = SurfaceCursor::SizeAll;
        else if (h == 1 || h == 5)
            m_cursor = SurfaceCursor::SizeFDiag;
        else if (h == 2 || h == 6)
            m_cursor = SurfaceCursor::SizeVer;
        else if (h == 3 || h == 7)
            m_cursor = SurfaceCursor::SizeBDiag;
        else
            m_cursor = SurfaceCursor::SizeHor;
    }
    showPosition(x, y);
}

void SurfaceController::dragRubberBand(int x, int y)
{
    m_curX = x;
    m_curY = y;
    const TRect r = normalised(m_startX, m_startY, m_curX, m_curY);
    showSize(r.width(), r.Bottom - r.Top);
}

bool SurfaceController::startMove(int x, int y, const MouseState& state)
{
    // Moving one unit or less from the press point is ignored, so a plain click neither moves
    // anything nor records an undo step.
    if (std::abs(x - m_pressX) <= 1 && std::abs(y - m_pressY) <= 1)
        return false;
    m_mode = DragKind::Move;
    m_moved = true;
    // Any object lying wholly inside a selected partition's box joins the selection so it moves
    // with the partition.
    if (m_hasPartition) {
        // Objects lying wholly inside a selected partition move with it.
        std::vector<TRect> partitions;
        for (const auto& v : page().Objects)
            if (v->Unplaced && v->ObjectType == report::gtBand)
                partitions.push_back(boundsOf(*v));
        for (const auto& v : page().Objects) {
            if (v->Unplaced || v->ObjectType == report::gtBand)
                continue;
            const TRect r = boundsOf(*v);
            for (const TRect& p : partitions)
                if (r.Left >= p.Left && r.Top >= p.Top && r.Right <= p.Right
                    && r.Bottom <= p.Bottom) {
                    m_doc.setSelected(*v, true);
                    break;
                }
        }
        m_doc.view().selectionChanged();
    }
    // Ctrl calls duplicateSelection in place of recording the undo step.
    if (state.ctrl)
        m_doc.duplicateSelection(0, 0);
    else
        m_doc.addUndoAction(UndoKind::Changed);
    return true;
}

void SurfaceController::dragMove(int x, int y)
{
    // The new top-left is pointer minus grab offset, snapped. Partitions keep their x and move
    // only vertically. Each step shifts every selected object by the change since the last step;
    // with step 9, a grab offset of 10 and the pointer at 55, the corner goes from 36 to 45, so dx
    // is 9.
    int nx = snapValue(x - m_grabX);
    const int ny = snapValue(y - m_grabY);
    if (m_hasPartition)
        nx = m_startX;
    const int dx = nx - m_startX, dy = ny - m_startY;
    if (dx != 0 || dy != 0)
        for (auto& v : page().Objects)
            if (v->Unplaced) {
                v->Left += dx;
                v->Top += dy;
            }
    m_startX = nx;
    m_startY = ny;
    showPosition(nx, ny);
}

void SurfaceController::dragResize(int x, int y)
{
    m_curX = snapValue(x);
    m_curY = snapValue(y);
    const int h = m_handle;
    // Handles 1, 7 and 8 move the left edge, 3, 4 and 5 the right, 1, 2 and 3 the top, and 5, 6
    // and 7 the bottom. Edges are clamped so they never cross: with Left 10 and Right 50, dragging
    // handle 8 to 60 gives Left 50 and width 0.
    if (h == 1 || h == 7 || h == 8)
        m_work.Left = std::min(m_curX, m_work.Right);
    if (h == 3 || h == 4 || h == 5)
        m_work.Right = std::max(m_curX, m_work.Left);
    if (h == 1 || h == 2 || h == 3)
        m_work.Top = std::min(m_curY, m_work.Bottom);
    if (h == 5 || h == 6 || h == 7)
        m_work.Bottom = std::max(m_curY, m_work.Top);
    if (TfrView* v = m_doc.selectedObject()) {
        v->Left = m_work.Left;
        v->Top = m_work.Top;
        v->Width = m_work.Right - m_work.Left;
        v->Height = m_work.Bottom - m_work.Top;
    }
    m_moved = true;
    showPosition(m_work.Left, m_work.Top);
    showSize(m_work.Right - m_work.Left, m_work.Bottom - m_work.Top);
}

void SurfaceController::dragInsert(int x, int y)
{
    m_curX = snapValue(x);
    m_curY = snapValue(y);
    const TRect r = normalised(m_startX, m_startY, m_curX, m_curY);
    // A partition spans the page: only its height is shown.
    showSize(m_mode == DragKind::InsertPartition ? 0 : r.width(), r.Bottom - r.Top);
}

void SurfaceController::dragLine(int x, int y)
{
    m_curX = snapValue(x);
    m_curY = snapValue(y);
    // Only dragging an existing line's end counts as a change; a new line is created on release
    // instead.
    if (m_mode == DragKind::LineEnd)
        m_moved = true;
    showPosition(m_startX, m_startY);
    // For lines the size text shows the current end point, flagged as a line end.
    showSize(m_curX, m_curY, true);
}

// ---- release ----------------------------------------------------------------

TRect SurfaceController::lineRect() const
{
    // Width and height are the absolute deltas. The box moves left of or above the start only
    // along the larger delta: start (100,100) and current (40,110) give dx 60 and dy 10, so Left
    // 40, Right 100, Top 100, Bottom 110.
    const int dx = std::abs(m_curX - m_startX), dy = std::abs(m_curY - m_startY);
    TRect r { m_startX, m_startY, m_startX + dx, m_startY + dy };
    if (m_curX < m_startX && dx > dy) {
        r.Left = m_curX;
        r.Right = m_curX + dx;
    }
    if (m_curY < m_startY && dy > dx) {
        r.Top = m_curY;
        r.Bottom = m_curY + dy;
    }
    return r;
}

namespace
{

bool whollyOutside(const TRect& r, int pageWidth, int pageHeight)
{
    // A zero or negative extent counts as one unit, so a zero-width line is still tested; the box
    // is outside when it misses the page rectangle (0,0)-(width,height) entirely.
    const int right = r.Right > r.Left ? r.Right : r.Left + 1;
    const int bottom = r.Bottom > r.Top ? r.Bottom : r.Top + 1;
    return right <= 0 || bottom <= 0 || r.Left >= pageWidth || r.Top >= pageHeight;
}

} // namespace

void SurfaceController::createObject(const MouseState& state)
{
    TRect r = normalised(m_startX, m_startY, m_curX, m_curY);
    std::unique_ptr<TfrView> view;
    switch (tool) {
    case Tool::Text:
    case Tool::Formula:
        view = m_doc.report().CreateView(report::gtMemo);
        if (tool == Tool::Formula)
            view->Flags = static_cast<std::uint16_t>(view->Flags + report::flFormula);
        break;
    case Tool::Picture:
        view = m_doc.report().CreateView(report::gtPicture);
        break;
    case Tool::SubReport: {
        view = m_doc.report().CreateView(report::gtSubReport);
        // The sub-report points at the index the new page will have, since the page count is read
        // before Pages->Add.
        static_cast<report::TfrSubReportView&>(*view).SubPage = m_doc.pageCount();
        m_doc.report().Pages->Add();
        break;
    }
    case Tool::Rectangle:
        view = m_doc.report().CreateView(report::gtShape);
        static_cast<report::TfrShapeView&>(*view).ShapeKind = state.ctrl
            ? report::TfrShapeView::skRoundRectangle
            : report::TfrShapeView::skRectangle;
        break;
    case Tool::Ellipse:
        view = m_doc.report().CreateView(report::gtShape);
        static_cast<report::TfrShapeView&>(*view).ShapeKind = report::TfrShapeView::skEllipse;
        break;
    case Tool::Partition: {
        bool target = false;
        // Looks through every page for a sub-report pointing at the current page, so the dialog
        // knows whether this page is a sub-report target; a cancelled dialog creates nothing.
        for (int p = 0; p < m_doc.pageCount(); ++p)
            for (const auto& v : m_doc.report().Pages->GetPage(p).Objects)
                if (v->ObjectType == report::gtSubReport
                    && static_cast<const report::TfrSubReportView&>(*v).SubPage
                        == m_doc.pageIndex())
                    target = true;
        int bandType = report::btMasterData;
        if (!Dialogs().choosePartitionType(m_doc, target, bandType))
            return;
        view = m_doc.report().CreateView(report::gtBand);
        static_cast<report::TfrBandView&>(*view).SetBandType(bandType);
        // Partitions always span the page's full width.
        r.Left = 0;
        r.Right = page().PrnInfo.Pgw;
        break;
    }
    default:
        return;
    }
    // A click without a drag gets a default size: 150 x 40 for text and formulas, 40 x 40
    // otherwise, with partitions kept at full width.
    if (r.Right == r.Left || r.Bottom == r.Top) {
        const bool text = tool == Tool::Text || tool == Tool::Formula;
        r.Right = r.Left + (text ? 150 : 40);
        r.Bottom = r.Top + (text ? 40 : 40);
        if (tool == Tool::Partition)
            r.Right = page().PrnInfo.Pgw;
    }
    TfrView& inserted
        = m_doc.insertObject(std::move(view), r.Left, r.Top, r.width(), r.Bottom - r.Top);
    m_doc.editObject(&inserted, true);
}

void SurfaceController::mouseUp(int x, int y, const MouseState& state)
{
    (void)x;
    (void)y;
    // A release with no press in progress, such as after a double-click, does nothing.
    if (!m_dragging)
        return;
    switch (m_mode) {
    case DragKind::RubberBand:
        endRubberBand();
        break;
    case DragKind::Move:
        endMove();
        break;
    case DragKind::Resize:
        endResize();
        break;
    case DragKind::Insert:
    case DragKind::InsertPartition:
        // Inserts reset the drag state themselves and skip finishDrag.
        endInsert(state);
        return;
    case DragKind::InsertLine:
        endInsertLine();
        return;
    case DragKind::LineEnd:
        endLineEnd();
        break;
    case DragKind::None:
    case DragKind::Pressed:
        break;
    }
    finishDrag();
}

void SurfaceController::endRubberBand()
{
    const TRect band = normalised(m_startX, m_startY, m_curX, m_curY);
    for (const auto& v : page().Objects) {
        // Partitions and objects already selected are skipped. Any other object touching the band,
        // edges included, is added to the selection.
        if (v->ObjectType == report::gtBand || v->Unplaced)
            continue;
        const TRect r = boundsOf(*v);
        if (r.Right >= band.Left && r.Left <= band.Right && r.Bottom >= band.Top
            && r.Top <= band.Bottom)
            m_doc.setSelected(*v, true);
    }
    m_doc.view().selectionChanged();
}

void SurfaceController::endMove()
{
    const int pageWidth = page().PrnInfo.Pgw, pageHeight = page().PrnInfo.Pgh;
    bool outside = false;
    for (const auto& v : page().Objects)
        if (v->Unplaced && whollyOutside(boundsOf(*v), pageWidth, pageHeight))
            outside = true;
    // When any selected object lands wholly off the page, the whole selection goes back by origin
    // minus current corner, with a beep: an origin of (36,36) and a corner of (-90,36) shift
    // everything by +126 in x.
    if (!outside)
        return;
    m_doc.view().beep();
    const int dx = m_originX - m_startX, dy = m_originY - m_startY;
    for (auto& v : page().Objects)
        if (v->Unplaced) {
            v->Left += dx;
            v->Top += dy;
        }
}

void SurfaceController::endResize()
{
    TfrView* v = m_doc.selectedObject();
    // Only a resize that leaves the object wholly off the page is put back to the bounds saved at
    // the press.
    if (!v || !whollyOutside(boundsOf(*v), page().PrnInfo.Pgw, page().PrnInfo.Pgh))
        return;
    m_doc.view().beep();
    v->Left = m_oldBounds.Left;
    v->Top = m_oldBounds.Top;
    v->Width = m_oldBounds.Right - m_oldBounds.Left;
    v->Height = m_oldBounds.Bottom - m_oldBounds.Top;
}

void SurfaceController::endInsert(const MouseState& state)
{
    // The drag state is cleared before createObject, which can open dialogs and may return early.
    m_dragging = false;
    m_mode = DragKind::None;
    sizeVisible = false;
    createObject(state);
    dropTool();
}

void SurfaceController::endInsertLine()
{
    const TRect r = lineRect();
    m_dragging = false;
    m_mode = DragKind::None;
    sizeVisible = false;
    // A line drawn wholly off the page is refused with a beep.
    if (whollyOutside(r, page().PrnInfo.Pgw, page().PrnInfo.Pgh))
        m_doc.view().beep();
    else
        m_doc.insertObject(
            m_doc.report().CreateView(report::gtLine), r.Left, r.Top, r.width(), r.Bottom - r.Top);
    dropTool();
}

void SurfaceController::endLineEnd()
{
    // Pressing a line end without moving leaves the line untouched.
    if (!m_moved)
        return;
    if (TfrView* v = m_doc.selectedObject()) {
        const TRect r = lineRect();
        v->Left = r.Left;
        v->Top = r.Top;
        v->Width = r.width();
        v->Height = r.Bottom - r.Top;
    }
}

void SurfaceController::dropTool()
{
    // keepTool keeps the insert tool active for repeated inserts.
    if (keepTool)
        return;
    tool = Tool::Selection;
    m_cursor = SurfaceCursor::Default;
}

void SurfaceController::finishDrag()
{
    m_dragging = false;
    if (m_moved) {
        m_doc.setModified(true);
        if (m_doc.selectedCount() == 1)
            if (TfrView* v = m_doc.selectedObject()) {
                // A negative extent of a single selection is turned around: Left 50 with Width -20
                // becomes Left 30 with Width 20.
                if (v->Width < 0) {
                    v->Left += v->Width;
                    v->Width = -v->Width;
                }
                if (v->Height < 0) {
                    v->Top += v->Height;
                    v->Height = -v->Height;
                }
            }
        m_doc.view().repaintPage();
    }
    m_mode = DragKind::None;
    sizeVisible = false;
}

SurfaceOverlay SurfaceController::overlay() const
{
    SurfaceOverlay o;
    // Nothing is drawn unless a drag is in progress.
    if (!m_dragging)
        return o;
    switch (m_mode) {
    case DragKind::RubberBand:
        o.kind = SurfaceOverlay::Kind::RubberBand;
        o.rect = normalised(m_startX, m_startY, m_curX, m_curY);
        break;
    case DragKind::Move:
    case DragKind::Resize: {
        o.kind = SurfaceOverlay::Kind::Outlines;
        for (const auto& v : page().Objects)
            if (v->Unplaced) {
                TRect r = normalised(v->Left, v->Top, v->Left + v->Width, v->Top + v->Height);
                if (v->ObjectType == report::gtBand)
                    r.Left = 0;
                o.outlines.push_back(r);
            }
        break;
    }
    case DragKind::Insert:
        o.kind = SurfaceOverlay::Kind::DrawRect;
        o.rect = normalised(m_startX, m_startY, m_curX, m_curY);
        o.ellipse = tool == Tool::Ellipse;
        break;
    case DragKind::InsertLine:
    case DragKind::LineEnd: {
        o.kind = SurfaceOverlay::Kind::RubberLine;
        o.x1 = m_startX;
        o.y1 = m_startY;
        // The rubber line runs along the larger delta, and ties go vertical.
        if (std::abs(m_curY - m_startY) >= std::abs(m_curX - m_startX)) {
            o.x2 = m_startX;
            o.y2 = m_curY;
        } else {
            o.x2 = m_curX;
            o.y2 = m_startY;
        }
        o.lineWidth = m_drawWidth;
        break;
    }
    case DragKind::InsertPartition:
        o.kind = SurfaceOverlay::Kind::PartitionOutline;
        // The partition preview spans the page's full width, from 0 to one less than its width.
        o.rect = normalised(0, m_startY, page().PrnInfo.Pgw - 1, m_curY);
        break;
    case DragKind::None:
    case DragKind::Pressed:
        break;
    }
    return o;
}

} // namespace omx::designer
