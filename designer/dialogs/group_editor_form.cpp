/*
 * Edits a group header or group footer with one form, whose band type decides which controls are
 * hidden. A header edits its group condition and its auto-size flag; a footer edits only its
 * page-break flag. OK goes through Validate, which checks the header's condition in the same
 * bracket-balanced form that is later stored. EditGroupPartition records the values shown, runs
 * the dialog, and writes only the parts that changed.
 */
#include "designer/dialogs/group_editor_form.h"

#include "designer/dialogs/dialog_services.h"
#include "designer/dialogs/dialog_utils.h"
#include "designer/dialogs/field_chooser.h"
#include "designer/dialogs/text_editor_utils.h"
#include "designer/widgets/error_display.h"
#include "gui/guard.h"
#include "gui/help_box.h"
#include "report/expr/expr_parser.h"
#include "report/model.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace omx::designer
{

TfrGroupEditorForm::TfrGroupEditorForm(int bandType, QWidget* parent)
    : QDialog(parent)
{
    // Footers hide the field section, the help box and Auto-size; headers hide Page break.
    const bool footer = bandType == report::btGroupFooter;
    setWindowTitle(footer ? tr("Group Footer Properties") : tr("Group Header Properties"));
    auto* layout = new QVBoxLayout(this);
    FieldSection = new QGroupBox(this);
    auto* fieldLayout = new QVBoxLayout(FieldSection);
    auto* caption = new QLabel(tr("&Field to Group By:"), FieldSection);
    fieldLayout->addWidget(caption);
    auto* row = new QHBoxLayout;
    FieldBox = new QLineEdit(FieldSection);
    FieldBox->setObjectName("Field");
    caption->setBuddy(FieldBox);
    FieldButton = new QPushButton(tr("..."), FieldSection);
    FieldButton->setObjectName("InsertField");
    FieldButton->setToolTip(tr("Insert Field"));
    FieldButton->setFixedWidth(30);
    row->addWidget(FieldBox, 1);
    row->addWidget(FieldButton);
    fieldLayout->addLayout(row);
    layout->addWidget(FieldSection);
    HelpBox = new gui::TTessaryHelpBox(this);
    HelpBox->setCaption("Groups");
    auto* helpText
        = new QLabel(tr("The field selected above is used to create the grouping. The "
                        "field should be from the same table as the master data source."),
            HelpBox);
    helpText->setWordWrap(true);
    auto* helpLayout = new QVBoxLayout(HelpBox);
    // The help text is inset by the help box's client area so that it clears the box's caption.
    const QRect client = HelpBox->clientArea();
    helpLayout->setContentsMargins(client.left() + 4, client.top() + 2, 6, 4);
    helpLayout->addWidget(helpText);
    HelpBox->setMinimumHeight(76);
    layout->addWidget(HelpBox);
    auto* options = new QGroupBox(tr("Display Options:"), this);
    auto* optionsLayout = new QVBoxLayout(options);
    PageBreakBox = new QCheckBox(tr("Page break after"), options);
    PageBreakBox->setObjectName("PageBreak");
    AutoSizeBox = new QCheckBox(tr("&Auto-size"), options);
    AutoSizeBox->setObjectName("AutoSize");
    optionsLayout->addWidget(PageBreakBox);
    optionsLayout->addWidget(AutoSizeBox);
    layout->addWidget(options);
    if (footer) {
        FieldSection->hide();
        HelpBox->hide();
        AutoSizeBox->hide();
    } else {
        PageBreakBox->hide();
    }
    // The fault label sits inside FieldSection, so it is hidden together with it on footers.
    Fault = MakeFaultLabel(FieldSection);
    fieldLayout->addWidget(Fault);
    layout->addLayout(
        MakeDialogButtons(*this, "PartitionTool.html", [this] { return Validate(); }).layout);
    // With a fixed-size constraint the dialog follows its layout, so the sections hidden for
    // footers also shrink the window.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setMinimumWidth(340);
    connect(FieldButton, &QPushButton::clicked, this, [this] {
        gui::guarded([this] {
            std::string text = FieldBox->text().toStdString();
            if (ChooseField(text, this))
                FieldBox->setText(QString::fromStdString(text));
        });
    });
}

bool TfrGroupEditorForm::Validate()
{
    // The condition is read as an expression when the group is built: a
    // text that cannot be read is refused before anything is stored.
    if (FieldSection->isHidden())
        return true;
    // The check uses the balanced text that EditGroupPartition stores, so a text that passes here
    // is exactly what is written.
    const std::string condition = BalanceBrackets(FieldBox->text().toStdString());
    // On a fault, only the message is shown and focus returns to the box. The caret is not moved
    // to the failing offset.
    if (auto fault = CheckConditionText(condition)) {
        Fault->setText(QString::fromStdString(fault->message));
        Fault->show();
        FieldBox->setFocus();
        return false;
    }
    Fault->hide();
    return true;
}

bool EditGroupPartition(report::TfrBandView& band, bool isNew, QWidget* parent)
{
    try {
        const bool footer = band.GetBandType() == report::btGroupFooter;
        TfrGroupEditorForm form(band.GetBandType(), parent);
        if (footer) {
            // A footer loads only the page-break flag; its FormatText is never read or written.
            form.PageBreakBox->setChecked(band.Flags & report::flBandPageBreak);
        } else {
            form.FieldBox->setText(QString::fromStdString(band.FormatText));
            form.AutoSizeBox->setChecked(band.Flags & report::flBandStretched);
        }
        const QString fieldShown = form.FieldBox->text();
        const bool pageBreak = form.PageBreakBox->isChecked(),
                   autoSize = form.AutoSizeBox->isChecked();
        if (RunDialog(form) != QDialog::Accepted)
            return false;

        // Only headers can change the field; a footer's hidden box stays empty, and comparing it
        // would never differ anyway.
        const bool fieldChanged = !footer && form.FieldBox->text() != fieldShown;
        const bool flagsChanged = form.PageBreakBox->isChecked() != pageBreak
            || form.AutoSizeBox->isChecked() != autoSize;
        if (!isNew && !fieldChanged && !flagsChanged)
            return true;
        noteChanging(isNew);
        if (footer) {
            // Footer flags are rebuilt: flBandStretched is always set, flBandPageBreak follows the
            // box, and every other bit is dropped.
            if (isNew || flagsChanged)
                band.Flags = std::uint16_t(report::flBandStretched
                    | (form.PageBreakBox->isChecked() ? report::flBandPageBreak : 0));
        } else {
            if (isNew || flagsChanged)
                band.Flags = form.AutoSizeBox->isChecked() ? report::flBandStretched : 0;
            if (isNew || fieldChanged)
                band.FormatText = BalanceBrackets(form.FieldBox->text().toStdString());
        }
        return true;
    } catch (const std::exception& e) {
        ShowDatabaseError(e);
        return false;
    }
}

} // namespace omx::designer
