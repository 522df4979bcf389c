/*
 * Runs the Object Position dialog. Four real-number boxes show a view's left, top, width and
 * height, converted from page units into the ruler unit. On OK, only the boxes whose text differs
 * from what was first shown are converted back and stored. PositionToUnits and PositionFromUnits
 * do the conversion both ways. The undo note is raised once, before the first write, and only when
 * at least one box changed.
 */
#include "designer/dialogs/obj_pos_form.h"

#include "base/rounding.h"
#include "designer/dialogs/dialog_services.h"
#include "designer/widgets/error_display.h"
#include "gui/spin_edit.h"
#include "report/model.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace omx::designer
{
namespace
{

constexpr double kPageUnitsPerInch = 72;

} // namespace

double PositionToUnits(int value, int unit, int dpi)
{
    // Unit 0 is scaled by dpi over 72 and rounded: 144 page units at 300 dpi show as 600. A dpi of
    // zero or below falls back to 72, which makes the two values equal.
    if (unit == 0)
        return double(Round(value / kPageUnitsPerInch * (dpi > 0 ? dpi : 72)));
    return report::PixelsToUnits(value, kPageUnitsPerInch, unit);
}

int PositionFromUnits(double value, int unit, int dpi)
{
    // This reverses the unit-0 branch above: 600 at 300 dpi gives back 144.
    if (unit == 0)
        return int(Round(value / (dpi > 0 ? dpi : 72) * kPageUnitsPerInch));
    return report::UnitsToPixels(kPageUnitsPerInch, unit, value);
}

TObjPosForm::TObjPosForm(int unit, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Object Position") + " (" + QString::fromStdString(UnitName(unit)) + ")");
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    const char* captions[4] = { "L&eft:", "&Top:", "&Width:", "&Height:" };
    const char* names[4] = { "Left", "Top", "Width", "Height" };
    for (int i = 0; i < 4; ++i) {
        Labels[i] = new QLabel(tr(captions[i]), this);
        Boxes[i] = new gui::TTessaryRealEdit(this);
        Boxes[i]->setObjectName(names[i]);
        Boxes[i]->setFixedWidth(90);
        // Unit 0 edits whole numbers; the other units edit two decimals in steps of 0.01.
        Boxes[i]->Decimals = unit == 0 ? 0 : 2;
        Boxes[i]->Increment = unit == 0 ? 1 : 0.01;
        // Left and top may go negative; width and height start at zero.
        Boxes[i]->MinValue = i < 2 ? -100000 : 0;
        Boxes[i]->MaxValue = 100000;
        Labels[i]->setBuddy(Boxes[i]);
        // Index i goes to row i % 2 and column pair (i / 2) * 2, so left and top fill the first
        // pair of columns and width and height the second.
        grid->addWidget(Labels[i], i % 2, (i / 2) * 2);
        grid->addWidget(Boxes[i], i % 2, (i / 2) * 2 + 1);
    }
    layout->addLayout(grid);
    const DialogButtons buttons = MakeDialogButtons(*this, {});
    buttons.help->hide();
    layout->addLayout(buttons.layout);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

bool EditViewPosition(report::TfrView& view, int unit, int dpi, QWidget* parent)
{
    try {
        TObjPosForm form(unit, parent);
        int* fields[4] = { &view.Left, &view.Top, &view.Width, &view.Height };
        // The text each box first shows is kept, so a box left alone is never written back from
        // its rounded display value.
        QString shown[4];
        for (int i = 0; i < 4; ++i) {
            form.Boxes[i]->SetValue(PositionToUnits(*fields[i], unit, dpi));
            shown[i] = form.Boxes[i]->text();
        }
        if (view.Type() == report::gtLine) {
            // A line keeps one dimension: a line with a width hides Height (index 3), and any
            // other line hides Width (index 2).
            const int hidden = view.Width != 0 ? 3 : 2;
            form.Labels[hidden]->hide();
            form.Boxes[hidden]->hide();
        }
        if (RunDialog(form) != QDialog::Accepted)
            return false;
        bool changed = false;
        for (int i = 0; i < 4; ++i)
            changed = changed || form.Boxes[i]->text() != shown[i];
        if (!changed)
            return true;
        if (DialogServices().NoteObjectsChanging)
            DialogServices().NoteObjectsChanging();
        for (int i = 0; i < 4; ++i) {
            // A changed value is clamped to its box's range before conversion, so a typed value
            // beyond the limits is pulled back inside them.
            if (form.Boxes[i]->text() != shown[i])
                *fields[i] = PositionFromUnits(
                    form.Boxes[i]->ClampValue(form.Boxes[i]->Value()), unit, dpi);
        }
        return true;
    } catch (const std::exception& e) {
        ShowDatabaseError(e);
        return false;
    }
}

} // namespace omx::designer
