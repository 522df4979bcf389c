#pragma once

// The designer window's small dialogs: Object Position (an object's place
// and size in the ruler unit), Preferences (grid, snapping, ruler unit and
// partition colour) and the about box.

#include "base/color.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QRadioButton;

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

class TVelColorButton;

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

struct DesignerPreferences {
    bool ShowGrid = true;
    bool GridSnap = true;
    int RulerFormat = 2; // 0 pixels, 1 centimetres, 2 inches
    Color PartitionColor = clBtnFace;
};

class TfrDesOptionsForm : public QDialog
{
public:
    explicit TfrDesOptionsForm(QWidget* parent = nullptr);
    QCheckBox* ShowGridBox;
    QCheckBox* GridSnapBox;
    QRadioButton* Units[3];
    TVelColorButton* ColorButton;
};

// True on OK with the chosen preferences; the designer window applies them.
bool EditPreferences(DesignerPreferences& preferences, QWidget* parent = nullptr);

// The version the about box shows.
inline constexpr const char* kDesignerVersion = "1.6a";

class TfrAboutForm : public QDialog
{
public:
    explicit TfrAboutForm(QWidget* parent = nullptr);
    QLabel* VersionLabel;
};

void ShowAbout(QWidget* parent = nullptr);

} // namespace omx::designer
