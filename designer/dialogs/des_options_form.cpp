/*
 * Builds the Preferences dialog and copies DesignerPreferences into it and back. The form has two
 * grid check boxes, three ruler-unit radio buttons in the order pixels, centimetres, inches, and a
 * partition colour button; its Help button is hidden. EditPreferences fills the form and writes
 * all four settings back only on OK. It returns false on Cancel or after showing an exception as a
 * database error.
 */
#include "designer/dialogs/des_options_form.h"

#include "designer/dialogs/dialog_services.h"
#include "designer/widgets/error_display.h"
#include "designer/widgets/vel_color_button.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace omx::designer
{

TfrDesOptionsForm::TfrDesOptionsForm(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Preferences"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* grid = new QGroupBox(tr("Grid:"), this);
    auto* gridLayout = new QVBoxLayout(grid);
    ShowGridBox = new QCheckBox(tr("Show Grid"), grid);
    ShowGridBox->setObjectName("ShowGrid");
    GridSnapBox = new QCheckBox(tr("Align to Grid"), grid);
    GridSnapBox->setObjectName("GridSnap");
    gridLayout->addWidget(ShowGridBox);
    gridLayout->addWidget(GridSnapBox);
    gridLayout->addStretch(1);
    row->addWidget(grid);
    auto* ruler = new QGroupBox(tr("Ruler:"), this);
    auto* rulerLayout = new QVBoxLayout(ruler);
    const char* names[3] = { "Pixels", "Centimeters", "Inches" };
    // The index of each button equals the RulerFormat value it stands for, so Units can be indexed
    // by the stored setting.
    for (int i = 0; i < 3; ++i) {
        Units[i] = new QRadioButton(tr(names[i]), ruler);
        Units[i]->setObjectName(names[i]);
        rulerLayout->addWidget(Units[i]);
    }
    row->addWidget(ruler);
    layout->addLayout(row);
    auto* colourRow = new QHBoxLayout;
    colourRow->addWidget(new QLabel(tr("Partition Color:"), this));
    ColorButton = MakeColorButton(this, "PartitionColor");
    colourRow->addWidget(ColorButton);
    colourRow->addStretch(1);
    layout->addLayout(colourRow);
    // No help topic is given, and the Help button is hidden rather than left without a page.
    const DialogButtons buttons = MakeDialogButtons(*this, {});
    buttons.help->hide();
    layout->addLayout(buttons.layout);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

bool EditPreferences(DesignerPreferences& preferences, QWidget* parent)
{
    try {
        TfrDesOptionsForm form(parent);
        form.ShowGridBox->setChecked(preferences.ShowGrid);
        form.GridSnapBox->setChecked(preferences.GridSnap);
        // The stored format is clamped to 0..2, so 5 checks Inches and -1 checks Pixels, and
        // exactly one button starts checked.
        form.Units[std::clamp(preferences.RulerFormat, 0, 2)]->setChecked(true);
        form.ColorButton->SetFillColor(preferences.PartitionColor);
        if (RunDialog(form) != QDialog::Accepted)
            return false;
        preferences.ShowGrid = form.ShowGridBox->isChecked();
        preferences.GridSnap = form.GridSnapBox->isChecked();
        // Pixels reads back as 0 and Centimetres as 1; any other state, Inches included, gives 2.
        preferences.RulerFormat = form.Units[0]->isChecked() ? 0
            : form.Units[1]->isChecked()                     ? 1
                                                             : 2;
        // The colour goes through the button's fill colour both ways, so a colour the author did
        // not touch comes back as it went in.
        preferences.PartitionColor = form.ColorButton->FillColor();
        return true;
    } catch (const std::exception& e) {
        ShowDatabaseError(e);
        return false;
    }
}

} // namespace omx::designer
