#pragma once

// The designer's own mouse cursors, drawn in code, and the screen's cursor
// table they are kept in: the designer loads them at start-up under the
// numbers its controls name them by.

#include <QCursor>
#include <QPixmap>

namespace omx::designer
{

enum DesignerCursorIndex : int {
    crObjPoint = 1, // the pointer over an object
    crObjHand = 2, // a hand over an object
    crDrawCross = 3, // the cross of the drawing tools
    crPaintDrag = 4, // the pointer carrying a brush
    crDropper = 5, // the dropper that picks a colour
    crFilePoint = 6, // the pointer over a document
    crFileHand = 7, // a hand over a document
    crFileDrag = 8, // the pointer dragging a document
    crArrowSizeAll = 9, // the pointer with arrows to the four sides
};
inline constexpr int kDesignerCursorCount = 9;

// Puts the designer's cursors into the screen's cursor table (again after
// the first call: nothing changes). Needs a QGuiApplication.
void LoadDesignerCursors();
// The cursor of the table at `index`; the arrow for an index that holds
// none (0, or one not loaded).
QCursor ScreenCursor(int index);
// The picture a designer cursor is drawn from (32 x 32, transparent where
// the cursor shows nothing) and its hot spot.
QPixmap DesignerCursorPixmap(int index);
QPoint DesignerCursorHotSpot(int index);

} // namespace omx::designer
