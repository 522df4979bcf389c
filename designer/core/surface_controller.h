#pragma once

#include "report/model.h"

#include <string>
#include <vector>

// The design surface's mouse handling in page units (1/72 inch), without
// widgets: selecting, moving, resizing and drawing objects with the tools,
// the grid and snapping, the selection marks and the rubber shapes. The
// surface widget feeds it the mouse and draws what it describes: the page,
// then the marks or the overlay (rubber band, outlines, rubber line) on top.

namespace omx::designer
{

class DesignerDocument;

enum class Tool {
    Selection,
    Partition,
    Text,
    Formula,
    Picture,
    Line,
    Rectangle,
    Ellipse,
    SubReport
};

// What a press on the surface is followed as, until the button is released.
enum class DragKind {
    None, // no button down: the cursor follows the handles
    RubberBand, // from the paper: selects the objects the band touches
    Pressed, // on an object: a move once the mouse leaves the press point
    Move, // the selection (with what lies in its partitions) follows the mouse
    Resize, // one object by one of its handles
    Insert, // a new object drawn with a tool
    InsertLine, // a new line drawn with the Line tool
    LineEnd, // a line's end by its handle
    InsertPartition, // a new partition, across the page
};

enum class SurfaceCursor { Default, Cross, SizeAll, SizeFDiag, SizeVer, SizeBDiag, SizeHor };

struct MouseState {
    bool shift = false;
    bool ctrl = false;
    bool doubleClick = false;
};

// What to draw over the page while a press is followed.
struct SurfaceOverlay {
    enum class Kind { None, RubberBand, Outlines, DrawRect, RubberLine, PartitionOutline };
    Kind kind = Kind::None;
    report::TRect rect; // RubberBand, DrawRect, PartitionOutline (normalised)
    bool ellipse = false; // DrawRect with the Ellipse tool
    std::vector<report::TRect> outlines; // Outlines: the selected objects
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0; // RubberLine
    int lineWidth = 1;
};

class SurfaceController
{
public:
    explicit SurfaceController(DesignerDocument& document);

    // ---- tools, grid and units ---------------------------------------------
    Tool tool = Tool::Selection;
    bool keepTool = false; // the drawing tool stays after an insertion
    void chooseTool(Tool t, bool shift)
    {
        tool = t;
        keepTool = t != Tool::Selection && shift;
    }
    bool showGrid = true;
    bool gridSnap = true;
    // 0 pixels, 1 centimetres, 2 inches: sets rulerStep and rulerTicks.
    void setRulerFormat(int unit);
    int rulerFormat() const { return m_rulerFormat; }
    double rulerStep() const { return m_rulerStep; }
    int rulerTicks() const { return m_rulerTicks; }
    // Trunc(Trunc(v / step) * step) with snapping on, else v.
    int snapValue(int v) const;
    // The readout text of a page-unit value in the ruler unit.
    std::string formatPosition(int value, bool vertical = false) const;

    // ---- hit testing -------------------------------------------------------
    report::TfrView* objectAt(int x, int y) const;
    // The union of the selected objects' rectangles; false when none.
    bool selectionBounds(report::TRect& bounds, bool* hasPartition = nullptr) const;
    // The handle (1..8) of the one selected object under the point, or 0.
    int handleAt(int x, int y) const;
    // The points of the selection marks.
    std::vector<std::pair<int, int>> markPoints() const;

    // ---- mouse -------------------------------------------------------------
    void mouseDown(int x, int y, const MouseState& state, bool rightButton = false);
    void mouseMove(int x, int y, const MouseState& state);
    void mouseUp(int x, int y, const MouseState& state);

    DragKind dragMode() const { return m_mode; }
    bool dragging() const { return m_dragging; }
    SurfaceCursor cursor() const { return m_cursor; }
    // The marks are drawn unless a press is followed.
    bool marksVisible() const { return !m_dragging; }
    SurfaceOverlay overlay() const;

    // Readouts of the status bar.
    std::string positionText;
    std::string sizeText;
    bool sizeVisible = false;
    bool sizeIsLineEnd = false;

private:
    // The press, by what is under it.
    void pressObject(report::TfrView& v, int x, int y, const MouseState& state);
    void pressPaper(const MouseState& state);
    void beginResize(int x, int y, int handle);
    void beginInsert(int x, int y);
    // The mouse moving, one function for each kind of drag.
    void hover(int x, int y);
    void dragRubberBand(int x, int y);
    bool startMove(int x, int y, const MouseState& state);
    void dragMove(int x, int y);
    void dragResize(int x, int y);
    void dragInsert(int x, int y);
    void dragLine(int x, int y);
    // The release, likewise; finishDrag ends every drag but an insertion.
    void endRubberBand();
    void endMove();
    void endResize();
    void endInsert(const MouseState& state);
    void endInsertLine();
    void endLineEnd();
    void dropTool();
    void finishDrag();
    void showPosition(int x, int y);
    void showSize(int w, int h, bool lineEnd = false);
    report::TRect lineRect() const;
    void createObject(const MouseState& state);
    void outsidePageCheck();
    report::TfrPage& page() const;

    DesignerDocument& m_doc;
    int m_rulerFormat = 2;
    double m_rulerStep = 9;
    int m_rulerTicks = 8;
    DragKind m_mode = DragKind::None;
    bool m_dragging = false;
    bool m_moved = false;
    int m_handle = 0;
    int m_startX = 0, m_startY = 0, m_curX = 0, m_curY = 0;
    int m_pressX = 0, m_pressY = 0;
    int m_grabX = 0, m_grabY = 0;
    int m_originX = 0, m_originY = 0;
    report::TRect m_oldBounds;
    report::TRect m_work;
    bool m_hasPartition = false;
    int m_drawWidth = 1;
    SurfaceCursor m_cursor = SurfaceCursor::Default;
};

} // namespace omx::designer
