#pragma once

// The position dialog of the popup actions (omxPopupValueList,
// omxPopupDateSelector): a picture of the publication's current page, asked
// from the host, with the popup's rectangle on it, which the author drags,
// resizes or nudges. The option frame's position button opens it
// (SetObjectPositionEditor).

#include <QDialog>
#include <QImage>
#include <QPoint>
#include <QRect>

#include <functional>
#include <string>

class QScrollArea;
class QLabel;

namespace omx::editor
{

// The rectangle in page coordinates, as left, top, right and bottom (GDI:
// right and bottom are outside).
struct PosRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const PosRect&) const = default;
};

// The handle at `point` (relative to the page's origin): 1 top-left, 2
// top-middle, 3 top-right, 4 right-middle, 5 bottom-right, 6
// bottom-middle, 7 bottom-left, 8 left-middle; 0 inside the rectangle
// (move); -1 no hit.
int PosHitTest(const PosRect& rect, QPoint point);
// Moves the edges that `handle` drags by (dx, dy), keeping the left edge
// more than 5 left of the right one, the right one right of the left one,
// and likewise the top and bottom edges.
PosRect ResizeByHandle(PosRect rect, int handle, int dx, int dy);

class TObjectPosForm : public QDialog
{
public:
    explicit TObjectPosForm(QWidget* parent = nullptr);

    PosRect ObjectRect;
    // Where the page is drawn in the work area.
    QRect PageRect;
    // The host's page picture (null: a blank page).
    QImage PageBitmap;
    int DragState = 0; // 0 idle, 1 moving, 2 resizing
    int DragHandle = 0;
    QPoint LastPoint;
    bool Shown = false;

    QWidget* WorkArea = nullptr;
    QScrollArea* ScrollBox = nullptr;
    QLabel* LeftValue = nullptr;
    QLabel* TopValue = nullptr;
    QLabel* WidthValue = nullptr;
    QLabel* HeightValue = nullptr;
    QWidget* NudgeButtons[4] = {};
    QWidget* OKBtn = nullptr;
    QWidget* CancelBtn = nullptr;

    // Nudge button `tag`: 0 left, 1 up, 2 right, 3 down, by one pixel.
    void Nudge(int tag);
    // The mouse in work-area coordinates.
    void MouseDown(QPoint p);
    void MouseMove(QPoint p);
    void MouseUp();
    // The cursor shape for the point while idle.
    Qt::CursorShape CursorAt(QPoint p) const;
    // Shows the four values.
    void UpdateValues();
    // Centres the work area in view.
    void CenterView();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void loadPage();
};

// The dialog for a popup: caption, a blank and "Position"; on OK the four
// values take the rectangle and the answer is true. Errors are reported as
// action errors (false).
bool EditObjectPosition(const std::string& caption, int& left, int& top, int& width, int& height);
// Runs once the dialog of EditObjectPosition shows (tests drive it).
void SetObjectPosShownHook(std::function<void(TObjectPosForm&)> hook);

} // namespace omx::editor
