#pragma once

// Object Position: an object's place and size in the ruler unit.

#include <QDialog>

class QLabel;

namespace omx::gui
{
class TTessaryRealEdit;
} // namespace omx::gui

namespace omx::report
{
class TfrView;
} // namespace omx::report

namespace omx::designer
{

// Object geometry to the ruler unit and back: pixels are the printer's dots
// at `dpi`, centimetres and inches at 72 page units per inch.
double PositionToUnits(int value, int unit, int dpi);
int PositionFromUnits(double value, int unit, int dpi);

class TObjPosForm : public QDialog
{
public:
    explicit TObjPosForm(int unit, QWidget* parent = nullptr);
    QLabel* Labels[4];
    gui::TTessaryRealEdit* Boxes[4]; // left, top, width, height
};

// True on OK: the undo entry first, then the values the author changed
// into the object (a box left as shown keeps the stored value).
bool EditViewPosition(report::TfrView& view, int unit, int dpi, QWidget* parent = nullptr);

} // namespace omx::designer
