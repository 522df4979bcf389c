// The design surface's mouse states in page units.

#include "designer/core/designer_dialogs.h"
#include "designer/core/designer_document.h"
#include "designer/core/surface_controller.h"
#include "tests/designer/designer_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace omx::designer
{
namespace
{

using report::gtMemo;
using report::TfrView;
using test::addObject;
using test::addPartition;
using test::objectNames;
using test::selectOnly;

// Fixture for the design-surface tests. Members are built in declaration order (the view, then the
// document, then the controller bound to that document) and destroyed in reverse, so the
// controller never outlives the document it refers to.
class Surface : public ::testing::Test
{
protected:
    // The recording view is attached before each test, so every beep and status message during the
    // test is counted in it.
    void SetUp() override { doc.setView(&view); }
    // Drives a whole gesture: a press, one move to the midpoint (integer division, so (95+140)/2
    // gives 117), a move to the end, and a release. All four events carry the same mouse state.
    void drag(int x1, int y1, int x2, int y2, MouseState state = {})
    {
        surface.mouseDown(x1, y1, state);
        surface.mouseMove((x1 + x2) / 2, (y1 + y2) / 2, state);
        surface.mouseMove(x2, y2, state);
        surface.mouseUp(x2, y2, state);
    }
    test::RecordingView view;
    DesignerDocument doc;
    SurfaceController surface { doc };
};

// Snapping truncates toward zero in the ruler step. At format 2 the step is 9, so 17/9 = 1.9 gives
// 9, and -10/9 = -1.1 gives -9. At format 1 the step is about 7.0866, so 15 gives 2 × 7.0866 =
// 14.17, truncated again to 14. At format 0 the step is 7.2, so 7/7.2 = 0.97 gives 0.
TEST_F(Surface, SnappingTruncatesTowardZeroInTheRulerStep)
{
    struct Case {
        int unit, value, snapped;
    };
    const Case cases[] = { { 2, 17, 9 }, { 2, 18, 18 }, { 2, -5, 0 }, { 2, -10, -9 }, { 1, 15, 14 },
        { 0, 15, 14 }, { 0, 7, 0 } };
    for (const auto& c : cases) {
        surface.setRulerFormat(c.unit);
        EXPECT_EQ(surface.snapValue(c.value), c.snapped) << c.unit << " " << c.value;
    }
    // With grid snapping off, values pass through unchanged. The ruler step itself still depends
    // on the format.
    surface.gridSnap = false;
    EXPECT_EQ(surface.snapValue(17), 17);
    surface.setRulerFormat(1);
    EXPECT_NEAR(surface.rulerStep(), 7.0866, 1e-3);
    surface.setRulerFormat(0);
    EXPECT_DOUBLE_EQ(surface.rulerStep(), 7.2);
    EXPECT_EQ(surface.rulerTicks(), 10);
}

// A press on the memo selects it. A one-pixel move and a release then leave its position, the undo
// history and the modified flag untouched.
TEST_F(Surface, PressAndReleaseWithoutMovingChangesNothing)
{
    auto& memo = addObject(doc, gtMemo, "Memo1", 100, 100, 50, 20);
    surface.mouseDown(110, 110, {});
    EXPECT_EQ(doc.selectedCount(), 1);
    // The flag is cleared after the press, so only the move and the release are tested for marking
    // the document modified.
    doc.setModified(false);
    surface.mouseMove(111, 111, {});
    surface.mouseUp(111, 111, {});
    EXPECT_EQ(memo.Left, 100);
    EXPECT_TRUE(doc.undoHistory().empty(true));
    EXPECT_FALSE(doc.modified());
}

// The memo is grabbed 5 points inside its corner. Each new corner is snapped to 9s. The whole drag
// is recorded as a single undo step.
TEST_F(Surface, DraggingMovesSnappedAndOneUndoTakesItBack)
{
    auto& memo = addObject(doc, gtMemo, "Memo1", 90, 90, 50, 20);
    drag(95, 95, 140, 120);
    EXPECT_EQ(memo.Left, 135); // 140 - 5 snapped to 9s
    // Vertically the same rule applies: 120 - 5 = 115 is snapped to 12 × 9 = 108.
    EXPECT_EQ(memo.Top, 108);
    EXPECT_TRUE(doc.modified());
    EXPECT_EQ(doc.undoHistory().count(true), 1);
    doc.undo();
    EXPECT_EQ(memo.Left, 90);
}

// Dropping the memo so that none of it lies on the page puts it back where it started and beeps
// once.
TEST_F(Surface, MovingWhollyOffThePageGoesBackWithABeep)
{
    auto& memo = addObject(doc, gtMemo, "Memo1", 90, 90, 50, 20);
    drag(95, 95, -400, 95);
    EXPECT_EQ(memo.Left, 90);
    EXPECT_EQ(view.beeps, 1);
}

// A line drawn entirely left of the page is not inserted and leaves no undo step. The tool still
// falls back to Selection.
TEST_F(Surface, ALineDrawnWhollyOffThePageIsRefusedWithABeep)
{
    surface.chooseTool(Tool::Line, false);
    drag(-300, 100, -200, 100);
    EXPECT_TRUE(doc.page().Objects.empty());
    EXPECT_EQ(view.beeps, 1);
    EXPECT_TRUE(doc.undoHistory().empty(true));
    EXPECT_EQ(surface.tool, Tool::Selection);

    // One that reaches onto the page is inserted where it was drawn.
    surface.chooseTool(Tool::Line, false);
    // This line runs from x = -90 to 90, so half of it lies on the page. It is kept with its
    // off-page start, and the beep count stays at 1.
    drag(-90, 99, 90, 99);
    ASSERT_EQ(doc.page().Objects.size(), 1u);
    EXPECT_EQ(doc.page().Objects[0]->Left, -90);
    EXPECT_EQ(doc.page().Objects[0]->Width, 180);
    EXPECT_EQ(view.beeps, 1);
}

// Dragging a partition moves only its Top: the 100-point horizontal part of the drag is dropped.
// Objects lying inside the partition move down with it, and those outside stay put.
TEST_F(Surface, PartitionsMoveVerticallyWithTheirObjects)
{
    // The partition spans y 90 to 180, so "In" (99 to 119) lies inside it and "Out" at 300 does
    // not. Being added first, the partition is Objects[0].
    addPartition(doc, report::btMasterData, "Body", 90, 90);
    auto& inside = addObject(doc, gtMemo, "In", 36, 99, 50, 20);
    auto& outside = addObject(doc, gtMemo, "Out", 36, 300, 50, 20);
    // The vertical drag is 90, so the band moves from 90 to 180 and "In" moves from 99 to 189.
    drag(300, 100, 400, 190);
    const TfrView& band = *doc.page().Objects[0];
    EXPECT_EQ(band.Left, 0);
    EXPECT_EQ(band.Top, 180);
    EXPECT_EQ(inside.Left, 36);
    EXPECT_EQ(inside.Top, 189);
    EXPECT_EQ(outside.Top, 300);
}

// Page Properties that turn the paper to landscape, as the author would.
class TurningDialogs : public DesignerDialogs
{
public:
    // Keeps the paper size and dimensions, changes only the orientation, and reports the dialog as
    // accepted.
    bool pageProperties(DesignerDocument&, report::TfrPage& page) override
    {
        page.ChangePaper(page.PaperSize, page.PaperWidth, page.PaperHeight, report::poLandscape);
        return true;
    }
};

// Turned to landscape, every partition of the sample report lies on the
// page where the author can see and select it (the page footer was left
// below a 595-point page), in its order and with its objects on it; the
// double click on the paper takes the author there.
TEST_F(Surface, TurningThePaperKeepsEveryPartitionOnThePage)
{
    ASSERT_EQ(doc.loadFromFile(std::string(OMBREXA_DATA_DIR) + "/reports/invoices.omr"),
        OpenResult::Opened);
    SetDesignerDialogs(std::make_unique<TurningDialogs>());
    // Records which partition each object lies wholly inside and its offset below that partition's
    // top, so the offsets can be compared after the turn.
    struct Placed {
        TfrView* view;
        TfrView* band; // the partition it lies wholly inside, or null
        int offset; // its top below the partition's
    };
    std::vector<TfrView*> bands;
    for (const auto& v : doc.page().Objects)
        if (v->ObjectType == report::gtBand)
            bands.push_back(v.get());
    // Sorting by Top gives the partitions in page order, so the order check below can compare each
    // one with its predecessor.
    std::sort(bands.begin(), bands.end(), [](auto* a, auto* b) { return a->Top < b->Top; });
    ASSERT_GE(bands.size(), 3u);
    std::vector<Placed> placed;
    // Objects that do not fit wholly inside any partition are left out of `placed`. An object
    // inside several partitions is recorded once for each.
    for (const auto& v : doc.page().Objects)
        for (TfrView* b : bands)
            if (v->ObjectType != report::gtBand && v->Top >= b->Top
                && v->Top + v->Height <= b->Top + b->Height)
                placed.push_back({ v.get(), b, v->Top - b->Top });
    // Pgh is read before the turn, because turning the paper changes it.
    const int portraitHeight = doc.page().PrnInfo.Pgh;
    // Precondition: in portrait, the last partition ends below the landscape height (the portrait
    // width), so the turn really has to move partitions.
    ASSERT_GT(bands.back()->Top + bands.back()->Height, doc.page().PrnInfo.Pgw)
        << "the last partition lies below a landscape page's foot";

    // A double click on the paper beside the partitions (right of the page).
    MouseState dbl;
    dbl.doubleClick = true;
    // The double click lands 5 points right of the page's right edge, outside every partition. It
    // ends in the page-properties dialog installed above, which turns the paper.
    surface.mouseDown(doc.page().PrnInfo.Pgw + 5, 5, dbl);
    ASSERT_EQ(doc.page().Orientation, report::poLandscape);
    // After the turn, Pgh is the landscape height and is the limit every partition must fit
    // within.
    const int foot = doc.page().PrnInfo.Pgh;
    ASSERT_LT(foot, portraitHeight);
    for (std::size_t i = 0; i < bands.size(); ++i) {
        SCOPED_TRACE(bands[i]->Name);
        EXPECT_GE(bands[i]->Top, 0);
        EXPECT_LE(bands[i]->Top + bands[i]->Height, foot);
        if (i > 0) {
            EXPECT_GE(bands[i]->Top, bands[i - 1]->Top + bands[i - 1]->Height) << "order kept";
        }
    }
    // The last partition ends exactly at the new foot of the page.
    EXPECT_EQ(bands.back()->Top + bands.back()->Height, foot);
    for (const Placed& p : placed)
        EXPECT_EQ(p.view->Top - p.band->Top, p.offset) << p.view->Name;
    EXPECT_TRUE(doc.modified());
    SetDesignerDialogs(nullptr);
}

// A drag with the second mouse-state flag set moves a copy: the source stays at 90, and the copy
// takes the dragged position and its source's name. One undo removes the copy.
TEST_F(Surface, CtrlDragMovesCopiesAndLeavesTheSources)
{
    auto& memo = addObject(doc, gtMemo, "Memo1", 90, 90, 50, 20);
    drag(95, 95, 185, 95, MouseState { false, true, false });
    EXPECT_EQ(memo.Left, 90);
    ASSERT_EQ(doc.page().Objects.size(), 2u);
    EXPECT_EQ(doc.page().Objects[1]->Name, "Memo1") << "a copy keeps its source's name";
    // The drag is 185 - 95 = 90, so the copy lands at 90 + 90 = 180.
    EXPECT_EQ(doc.page().Objects[1]->Left, 180);
    doc.undo();
    EXPECT_EQ(doc.page().Objects.size(), 1u);
}

// A rubber band selects every object it touches, even when it only touches an edge. It never
// selects a partition, even one the band crosses.
TEST_F(Surface, RubberBandSelectsTouchedObjectsButNoPartitions)
{
    addPartition(doc, report::btMasterData, "Body", 0, 400);
    addObject(doc, gtMemo, "A", 100, 100, 20, 20);
    addObject(doc, gtMemo, "B", 200, 100, 20, 20);
    addObject(doc, gtMemo, "C", 400, 500, 20, 20);
    // The band covers x 50 to 200 and y 120 to 550. "A" (y 100 to 120) is touched at its bottom
    // edge and "B" (x 200 to 220) at its left edge. "C" at x 400 lies outside, and the partition
    // over y 0 to 400 is skipped.
    drag(50, 550, 200, 120); // from an empty place under the band
    EXPECT_EQ(doc.selectedCount(), 2);

    selectOnly(doc, { "C" });
    // With the first flag set, the band adds to the selection instead of replacing it. This band
    // (x 50 to 100) reaches "A" at x 100 but not "B", so "C" stays selected and "A" joins it.
    drag(50, 550, 100, 120, MouseState { true, false, false });
    EXPECT_EQ(doc.selectedCount(), 2); // C and A
    EXPECT_EQ(doc.selectedObjects().size(), 2u);
}

// The memo spans x 90 to 144 and y 90 to 108. Handle 5 is the bottom-right corner and handle 2 the
// top midpoint (117, 90). Dragging the corner by (36, 18) grows the width to 90 and the height to
// 36, leaving Left alone.
TEST_F(Surface, ResizingByAHandleMovesThatEdge)
{
    auto& memo = addObject(doc, gtMemo, "Memo1", 90, 90, 54, 18);
    selectOnly(doc, { "Memo1" });
    EXPECT_EQ(surface.handleAt(144, 108), 5);
    EXPECT_EQ(surface.handleAt(117, 90), 2);
    surface.mouseMove(144, 108, {});
    EXPECT_EQ(surface.cursor(), SurfaceCursor::SizeFDiag);
    drag(144, 108, 180, 126);
    EXPECT_EQ(memo.Width, 90);
    EXPECT_EQ(memo.Height, 36);
    EXPECT_EQ(memo.Left, 90);
    doc.undo();
    EXPECT_EQ(memo.Width, 54);
}

// For each of the eight handles, a fresh memo is grabbed at that handle and dragged by (18, 18).
// Only the edges that handle carries may move.
TEST_F(Surface, EachHandleMovesExactlyItsOwnEdges)
{
    // Handles clockwise from the top left; which edges each one carries.
    struct Case {
        int handle;
        bool left, top, right, bottom;
    };
    const Case cases[] = {
        { 1, true, true, false, false },
        { 2, false, true, false, false },
        { 3, false, true, true, false },
        { 4, false, false, true, false },
        { 5, false, false, true, true },
        { 6, false, false, false, true },
        { 7, true, false, false, true },
        { 8, true, false, false, false },
    };
    // Every edge here and every edge plus d is a multiple of 9, so snapping in 9s leaves the
    // expected edges exact.
    const int l = 90, t = 90, r = 144, b = 126, d = 18;
    const int cx = (l + r) / 2, cy = (t + b) / 2;
    for (const Case& c : cases) {
        SCOPED_TRACE("handle " + std::to_string(c.handle));
        doc.page().Objects.clear();
        auto& memo = addObject(doc, gtMemo, "Memo1", l, t, r - l, b - t);
        selectOnly(doc, { "Memo1" });
        // A handle on no vertical edge sits at the horizontal midpoint, and likewise for the
        // vertical position. For example, handle 4 is at (144, 108).
        const int hx = c.left ? l : c.right ? r : cx;
        const int hy = c.top ? t : c.bottom ? b : cy;
        ASSERT_EQ(surface.handleAt(hx, hy), c.handle);
        drag(hx, hy, hx + d, hy + d);
        EXPECT_EQ(memo.Left, c.left ? l + d : l);
        EXPECT_EQ(memo.Top, c.top ? t + d : t);
        EXPECT_EQ(memo.Left + memo.Width, c.right ? r + d : r);
        EXPECT_EQ(memo.Top + memo.Height, c.bottom ? b + d : b);
    }
}

// Hit-testing partitions. "Upper" spans y 100 to 200 and "Lower" spans y 210 to 310. "Lower" also
// owns its title tab at the left of the strip above it, which is why (50, 200) hits "Lower" while
// (pageWidth - 20, 199) still hits "Upper".
TEST_F(Surface, AClickInAPartitionReachesThatPartition)
{
    // The lower partition's title tab sits in the strip above it, at its
    // left; the rest of that strip belongs to the upper partition.
    auto& upper = addPartition(doc, report::btReportTitle, "Upper", 100, 100);
    auto& lower = addPartition(doc, report::btMasterData, "Lower", 210, 100);
    const int pageWidth = doc.page().PrnInfo.Pgw;
    struct Case {
        int x, y;
        const TfrView* hit;
    };
    const Case cases[] = {
        { 300, 195, &upper }, // lower part of the upper band, beside the tab
        { pageWidth - 20, 199, &upper }, { 50, 200, &lower }, // the lower band's tab
        { 50, 150, &upper }, { 300, 250, &lower },
        { 300, 205, nullptr }, // between the bands, beside the tab
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(surface.objectAt(c.x, c.y), c.hit);
    }
    // A click selects it, a drag moves it.
    surface.mouseDown(300, 195, {});
    surface.mouseUp(300, 195, {});
    EXPECT_TRUE(DesignerDocument::isSelected(upper));
    EXPECT_FALSE(DesignerDocument::isSelected(lower));
    // Grabbing "Upper" beside the tab and dragging it 18 down moves only "Upper". The check uses
    // only a lower bound on its new Top.
    drag(300, 195, 300, 213);
    EXPECT_GT(upper.Top, 100);
    EXPECT_EQ(lower.Top, 210);
}

// With each drawing tool, a click without a drag inserts an object of that tool's default size.
// The object is snapped (100 becomes 11 × 9 = 99), selected, and the tool returns to Selection.
TEST_F(Surface, ClickingWithToolsInsertsDefaultSizes)
{
    struct Case {
        Tool tool;
        int type, width, height;
    };
    const Case cases[] = { { Tool::Text, report::gtMemo, 150, 40 },
        { Tool::Rectangle, report::gtShape, 40, 40 }, { Tool::Line, report::gtLine, 0, 0 } };
    for (const auto& c : cases) {
        doc.page().Clear();
        surface.chooseTool(c.tool, false);
        surface.mouseDown(100, 100, {});
        surface.mouseUp(100, 100, {});
        ASSERT_EQ(doc.page().Objects.size(), 1u);
        const TfrView& v = *doc.page().Objects[0];
        EXPECT_EQ(v.ObjectType, c.type);
        EXPECT_EQ(v.Left, 99);
        EXPECT_EQ(v.Width, c.width);
        EXPECT_EQ(v.Height, c.height);
        EXPECT_EQ(surface.tool, Tool::Selection);
        EXPECT_TRUE(DesignerDocument::isSelected(v));
    }
    // The text editor is a dialog of its own: the status bar says so.
    EXPECT_FALSE(view.status.empty());
}

// Passing true to chooseTool keeps the tool after each drawing. Each sub-report drawn adds a
// design page, named in sequence after the first page.
TEST_F(Surface, DrawingWithShiftKeepsTheToolAndSubReportsAddAPage)
{
    surface.chooseTool(Tool::SubReport, true);
    drag(50, 50, 200, 100);
    drag(50, 150, 200, 200);
    EXPECT_EQ(surface.tool, Tool::SubReport);
    EXPECT_EQ(doc.pageCount(), 3);
    EXPECT_EQ(
        doc.pageTabCaptions(), (std::vector<std::string> { "Page1", "SubReport1", "SubReport2" }));
}

// Drawing with the partition tool inserts nothing by itself, and the overlay is cleared once the
// mouse is released.
TEST_F(Surface, PartitionToolWaitsForTheInsertPartitionDialog)
{
    surface.chooseTool(Tool::Partition, false);
    drag(10, 100, 10, 140);
    EXPECT_TRUE(doc.page().Objects.empty()); // no dialog yet: nothing inserted
    EXPECT_EQ(surface.overlay().kind, SurfaceOverlay::Kind::None);
}

// During a drag, the overlay holds one outline per moved object at its snapped target, and the
// selection marks are hidden until release.
TEST_F(Surface, OverlayFollowsTheDrag)
{
    addObject(doc, gtMemo, "Memo1", 90, 90, 50, 20);
    surface.mouseDown(95, 95, {});
    surface.mouseMove(140, 95, {});
    auto o = surface.overlay();
    EXPECT_EQ(o.kind, SurfaceOverlay::Kind::Outlines);
    ASSERT_EQ(o.outlines.size(), 1u);
    // 140 - 5 = 135, which is already a multiple of 9.
    EXPECT_EQ(o.outlines[0].Left, 135);
    EXPECT_FALSE(surface.marksVisible());
    surface.mouseUp(140, 95, {});
    EXPECT_TRUE(surface.marksVisible());

    // A line drawn 100 across and 30 down becomes horizontal, because the larger of the two
    // distances wins.
    surface.chooseTool(Tool::Line, false);
    surface.mouseDown(200, 200, {});
    surface.mouseMove(300, 230, {});
    o = surface.overlay();
    EXPECT_EQ(o.kind, SurfaceOverlay::Kind::RubberLine);
    EXPECT_EQ(o.y2, o.y1); // horizontal: the larger distance wins
    surface.mouseUp(300, 230, {});
}

// The readout converts page units by the ruler format: 72 shows as "1.00" at format 2 and as
// "2.54" at format 1, always with two decimals.
TEST_F(Surface, PositionReadoutsFollowTheUnit)
{
    surface.setRulerFormat(2);
    EXPECT_EQ(surface.formatPosition(72), "1.00");
    surface.setRulerFormat(1);
    EXPECT_EQ(surface.formatPosition(72), "2.54");
}

} // namespace
} // namespace omx::designer
