/*
 * Builds the Insert Partition dialog with hand-set geometry. Eleven radio buttons stand in a group
 * box, with OK, Cancel and Help in a column to its right. Each radio button stores its band type
 * in a "tag" property, and Chosen reads it back from the checked button. For a sub-report target
 * only the types from btMasterHeader to btMasterFooter are enabled. Otherwise a once-only type is
 * disabled when the page already has such a band.
 */
#include "designer/dialogs/band_types_form.h"

#include "designer/dialogs/dialog_services.h"
#include "designer/dialogs/dialog_utils.h"
#include "designer/widgets/error_display.h"
#include "report/model.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>

namespace omx::designer
{
namespace
{

constexpr int kChoiceTypes[11] = { report::btReportTitle, report::btReportSummary,
    report::btPageHeader, report::btPageFooter, report::btMasterHeader, report::btMasterData,
    report::btMasterFooter, report::btColumnHeader, report::btColumnFooter, report::btGroupHeader,
    report::btGroupFooter };

// A linear scan of the page's objects: only band objects are compared, by their band type.
bool pageHasBand(const report::TfrPage& page, int bandType)
{
    for (const auto& object : page.Objects) {
        if (object->Type() == report::gtBand
            && static_cast<const report::TfrBandView&>(*object).GetBandType() == bandType)
            return true;
    }
    return false;
}

} // namespace

TfrBandTypesForm::TfrBandTypesForm(
    const report::TfrPage& page, bool subReportTarget, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Insert Partition"));
    auto* section = new QGroupBox(tr("Partition Type:"), this);
    section->setGeometry(8, 8, 200, 26 + kBoxStep * 11 + 6);
    QRadioButton* first = nullptr;
    for (int i = 0; i < 11; ++i) {
        const int type = kChoiceTypes[i];
        auto* b = new QRadioButton(QString::fromStdString(report::BandTypeName(type)), section);
        b->setObjectName(QString("Type%1").arg(type));
        b->setProperty("tag", type);
        // Row i is placed kBoxStep below row i-1, starting 20 pixels down inside the group box.
        b->setGeometry(8, 26 + kBoxStep * i - 6, 184, 20);
        const bool enabled = subReportTarget
            ? (type >= report::btMasterHeader && type <= report::btMasterFooter)
            : !(report::IsOnceOnlyBandType(type) && pageHasBand(page, type));
        b->setEnabled(enabled);
        if (enabled && !first)
            first = b;
        Buttons.push_back(b);
    }
    // When every choice is disabled none is checked, so Chosen returns -1 and ChoosePartitionType
    // treats it as Cancel.
    if (first)
        first->setChecked(true);
    // The buttons start at x = 216 and are 75 wide, ending at 291; the extra 8 leaves the right
    // margin, giving 299.
    setFixedWidth(216 + 8 + 75);
    auto buttons = MakeDialogButtons(*this, "PartitionTool.html");
    // The buttons stand in a column beside the choices.
    int y = 16;
    for (QPushButton* b : { buttons.ok, buttons.cancel, buttons.help }) {
        b->setParent(this);
        b->setGeometry(216, y, 75, 25);
        // The buttons land at y = 16, 47 and 78, with 6 pixels between them.
        y += 31;
    }
    // Deleting a Qt layout does not delete its widgets, so the buttons, now children of the
    // dialog, keep the places just set.
    delete buttons.layout;
    // The height is the group box's bottom edge plus one, plus an 8-pixel margin below it.
    setFixedHeight(section->geometry().bottom() + 1 + 8);
}

int TfrBandTypesForm::Chosen() const
{
    for (QRadioButton* b : Buttons) {
        if (b->isChecked())
            return b->property("tag").toInt();
    }
    return -1;
}

bool ChoosePartitionType(
    const report::TfrPage& page, bool subReportTarget, int& bandType, QWidget* parent)
{
    try {
        TfrBandTypesForm form(page, subReportTarget, parent);
        if (RunDialog(form) != QDialog::Accepted || form.Chosen() < 0)
            return false;
        bandType = form.Chosen();
        return true;
    } catch (const std::exception& e) {
        ShowDatabaseError(e);
        return false;
    }
}

} // namespace omx::designer
