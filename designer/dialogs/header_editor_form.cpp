/*
 * Edits the partitions that have no group condition and no data source, using fixed pixel geometry
 * instead of layouts. The band type decides which of the three check boxes is shown; the visible
 * ones are stacked in order, and the group box is sized to fit them. The button row is then placed
 * below the group box, and the dialog height is fixed from it. EditHeaderPartition compares the
 * boxes with their loaded state and rebuilds Flags from zero.
 */
#include "designer/dialogs/header_editor_form.h"

#include "designer/dialogs/dialog_services.h"
#include "designer/dialogs/dialog_utils.h"
#include "designer/widgets/error_display.h"
#include "report/model.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>

namespace omx::designer
{
namespace
{

// Places the OK, Cancel and Help row `gap` pixels below `above` and ends the
// dialog 8 pixels below it.
void placeButtonsBelow(QDialog& dialog, QWidget* above, int gap, const DialogButtons& buttons)
{
    // geometry().bottom() is the last pixel row, hence the +1 before the gap.
    const int y = above->geometry().bottom() + 1 + gap;
    int x = dialog.width() - 8;
    // Buttons are laid out right to left, 75 wide with 6 pixels between them, and hidden ones are
    // skipped. With width 280: Help at x=197, Cancel at x=116, OK at x=35.
    for (QPushButton* b : { buttons.help, buttons.cancel, buttons.ok }) {
        if (b->isHidden())
            continue;
        b->resize(75, 25);
        x -= 75;
        b->move(x, y);
        x -= 6;
    }
    // The dialog's height is fixed to end 8 pixels below the 25-pixel button row.
    dialog.setFixedSize(dialog.width(), y + 25 + 8);
}

} // namespace

TfrHeaderEditorForm::TfrHeaderEditorForm(int bandType, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Partition Properties"));
    // Only the width of 280 matters, because placeButtonsBelow reads it; the height of 10 is
    // replaced by setFixedSize.
    resize(280, 10);
    Options = new QGroupBox(tr("Display Options:"), this);
    FirstPageBox = new QCheckBox(tr("Print on &first page"), Options);
    FirstPageBox->setObjectName("FirstPage");
    LastPageBox = new QCheckBox(tr("Print on &last page"), Options);
    LastPageBox->setObjectName("LastPage");
    AutoSizeBox = new QCheckBox(tr("&Auto-size"), Options);
    AutoSizeBox->setObjectName("AutoSize");
    // First page shows on page headers and footers. Last page shows only on page footers.
    // Auto-size shows on the report title, page header, master header and column header.
    FirstPageBox->setVisible(bandType == report::btPageHeader || bandType == report::btPageFooter);
    LastPageBox->setVisible(bandType == report::btPageFooter);
    AutoSizeBox->setVisible(bandType == report::btReportTitle || bandType == report::btPageHeader
        || bandType == report::btMasterHeader || bandType == report::btColumnHeader);
    // Visible boxes are stacked kBoxStep apart from y=22, so hidden boxes leave no gap. The group
    // box height grows by kBoxStep per shown box, plus 29.
    int shown = 0;
    for (QCheckBox* box : { FirstPageBox, LastPageBox, AutoSizeBox }) {
        if (box->isHidden())
            continue;
        box->setGeometry(12, 22 + kBoxStep * shown, 240, 20);
        ++shown;
    }
    Options->setGeometry(8, 8, 264, kBoxStep * shown + 29);
    placeButtonsBelow(*this, Options, 19, MakeDialogButtons(*this, "PartitionTool.html"));
}

bool EditHeaderPartition(report::TfrBandView& band, bool isNew, QWidget* parent)
{
    try {
        const int type = band.GetBandType();
        TfrHeaderEditorForm form(type, parent);
        // All three boxes are loaded even when hidden. A hidden box never changes, so it never
        // counts as a change.
        form.AutoSizeBox->setChecked(band.Flags & report::flBandStretched);
        form.FirstPageBox->setChecked(band.Flags & report::flBandOnFirstPage);
        form.LastPageBox->setChecked(band.Flags & report::flBandOnLastPage);
        const bool autoSize = form.AutoSizeBox->isChecked(), first = form.FirstPageBox->isChecked(),
                   last = form.LastPageBox->isChecked();
        if (RunDialog(form) != QDialog::Accepted)
            return false;
        const bool changed = form.AutoSizeBox->isChecked() != autoSize
            || form.FirstPageBox->isChecked() != first || form.LastPageBox->isChecked() != last;
        if (!isNew && !changed)
            return true;
        noteChanging(isNew);
        // Flags start from zero, so bits other than these three are dropped. A hidden Auto-size
        // box still carries its loaded state into flBandStretched. Hidden First page and Last page
        // are not written.
        std::uint16_t flags = 0;
        if (form.AutoSizeBox->isChecked())
            flags += report::flBandStretched;
        if (!form.FirstPageBox->isHidden() && form.FirstPageBox->isChecked())
            flags += report::flBandOnFirstPage;
        if (type == report::btPageFooter && form.LastPageBox->isChecked())
            flags += report::flBandOnLastPage;
        band.Flags = flags;
        return true;
    } catch (const std::exception& e) {
        ShowDatabaseError(e);
        return false;
    }
}

} // namespace omx::designer
