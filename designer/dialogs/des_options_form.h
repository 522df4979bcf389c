#pragma once

// Preferences: grid, snapping, ruler unit and partition colour.

#include "base/color.h"

#include <QDialog>

class QCheckBox;
class QRadioButton;

namespace omx::designer
{

class TVelColorButton;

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

} // namespace omx::designer
