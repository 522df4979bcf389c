/*
 * Builds the partition (band) dialogs: a chooser for the band type to insert, and property editors
 * for header-type, data and group bands. Each Edit function fills its form from the band,
 * remembers what it showed, runs the dialog and compares the values on OK. An existing band with
 * nothing changed is left alone. Otherwise the undo note is raised through noteChanging and the
 * changed fields are written. A new band is always written and raises no note. The chooser and the
 * header editor place widgets at fixed pixel positions; the other two forms use layouts.
 */
#include "designer/dialogs/partition_dialogs.h"

#include "base/text.h"
#include "designer/dialogs/dialog_services.h"
#include "designer/dialogs/dialog_utils.h"
#include "designer/dialogs/field_chooser.h"
#include "designer/widgets/error_display.h"
#include "gui/guard.h"
#include "gui/help_box.h"
#include "report/data_source.h"
#include "report/expr/expr_parser.h"
#include "report/model.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

namespace omx::designer
{
namespace
{

// These are the eleven band types that Insert Partition offers, in display order; a type's index
// sets its radio button's vertical position.
constexpr int kChoiceTypes[11] = { report::btReportTitle, report::btReportSummary,
    report::btPageHeader, report::btPageFooter, report::btMasterHeader, report::btMasterData,
    report::btMasterFooter, report::btColumnHeader, report::btColumnFooter, report::btGroupHeader,
    report::btGroupFooter };
// This is the vertical pitch, in pixels, between stacked radio buttons and check boxes.
constexpr int kBoxStep = 20;

// Scans the page's objects in turn; the Type check runs before the cast, so only bands are cast to
// TfrBandView.
bool pageHasBand(const report::TfrPage& page, int bandType)
{
    for (const auto& object : page.Objects) {
        if (object->Type() == report::gtBand
            && static_cast<const report::TfrBandView&>(*object).GetBandType() == bandType)
            return true;
    }
    return false;
}

// An existing band raises the undo note before it is edited; a new band skips it.
void noteChanging(bool isNew)
{
    if (!isNew && DialogServices().NoteObjectsChanging)
        DialogServices().NoteObjectsChanging();
}

// This is the first table-list entry, the btNone type name in brackets. Choosing it stores an
// empty table name.
QString noneEntry()
{
    return "[" + QString::fromStdString(report::BandTypeName(report::btNone)) + "]";
}

// Places the OK, Cancel and Help row `gap` pixels below `above` and ends the
// dialog 8 pixels below it.
void placeButtonsBelow(QDialog& dialog, QWidget* above, int gap, const DialogButtons& buttons)
{
    const int y = above->geometry().bottom() + 1 + gap;
    // Buttons are laid right to left, 75 wide with 6 between, and hidden ones are skipped. With a
    // dialog width of 280, Help sits at x 197, Cancel at 116 and OK at 35.
    int x = dialog.width() - 8;
    for (QPushButton* b : { buttons.help, buttons.cancel, buttons.ok }) {
        if (b->isHidden())
            continue;
        b->resize(75, 25);
        x -= 75;
        b->move(x, y);
        x -= 6;
    }
    // The height covers the 25-pixel button row plus an 8-pixel margin.
    dialog.setFixedSize(dialog.width(), y + 25 + 8);
}

} // namespace

// ------------------------------------------------------------ Insert Partition

TfrBandTypesForm::TfrBandTypesForm(
    const report::TfrPage& page, bool subReportTarget, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Insert Partition"));
    auto* section = new QGroupBox(tr("Partition Type:"), this);
    // The height fits all eleven choices: 26 + 20 * 11 + 6 = 252.
    section->setGeometry(8, 8, 200, 26 + kBoxStep * 11 + 6);
    QRadioButton* first = nullptr;
    for (int i = 0; i < 11; ++i) {
        const int type = kChoiceTypes[i];
        auto* b = new QRadioButton(QString::fromStdString(report::BandTypeName(type)), section);
        b->setObjectName(QString("Type%1").arg(type));
        b->setProperty("tag", type);
        // Choice i sits at y = 20 + 20 * i inside the group box. Its band type is kept in the tag
        // property, which Chosen reads back.
        b->setGeometry(8, 26 + kBoxStep * i - 6, 184, 20);
        // A subreport target offers only the types numbered from btMasterHeader to btMasterFooter.
        // Otherwise, a once-only type that the page already has is disabled.
        const bool enabled = subReportTarget
            ? (type >= report::btMasterHeader && type <= report::btMasterFooter)
            : !(report::IsOnceOnlyBandType(type) && pageHasBand(page, type));
        b->setEnabled(enabled);
        if (enabled && !first)
            first = b;
        Buttons.push_back(b);
    }
    // The first enabled choice starts checked. When none is enabled, nothing is checked and Chosen
    // yields -1.
    if (first)
        first->setChecked(true);
    // 216 is the 8-pixel margin, the 200-pixel group box and an 8-pixel gap; 8 more and 75 add the
    // button column, giving 299.
    setFixedWidth(216 + 8 + 75);
    auto buttons = MakeDialogButtons(*this, "PartitionTool.html");
    // The buttons stand in a column beside the choices.
    int y = 16;
    for (QPushButton* b : { buttons.ok, buttons.cancel, buttons.help }) {
        b->setParent(this);
        b->setGeometry(216, y, 75, 25);
        y += 31;
    }
    // The buttons were reparented onto the dialog above. Deleting the layout MakeDialogButtons
    // built removes only the layout, so the buttons stay where they were placed.
    delete buttons.layout;
    // The height is the group box bottom plus 8: the box ends at 259, so the dialog is 268 high.
    setFixedHeight(section->geometry().bottom() + 1 + 8);
}

// Returns the tag of the checked choice, or -1 when no choice is checked.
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
        // Cancel, or no checked choice, leaves bandType as it was.
        if (RunDialog(form) != QDialog::Accepted || form.Chosen() < 0)
            return false;
        bandType = form.Chosen();
        return true;
    } catch (const std::exception& e) {
        ShowDatabaseError(e);
        return false;
    }
}

// ------------------------------------------------------ header-type partitions

TfrHeaderEditorForm::TfrHeaderEditorForm(int bandType, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Partition Properties"));
    resize(280, 10);
    Options = new QGroupBox(tr("Display Options:"), this);
    FirstPageBox = new QCheckBox(tr("Print on &first page"), Options);
    FirstPageBox->setObjectName("FirstPage");
    LastPageBox = new QCheckBox(tr("Print on &last page"), Options);
    LastPageBox->setObjectName("LastPage");
    AutoSizeBox = new QCheckBox(tr("&Auto-size"), Options);
    AutoSizeBox->setObjectName("AutoSize");
    // First page applies to page headers and footers, and last page to page footers only.
    // Auto-size applies to the report title and to page, master and column headers.
    FirstPageBox->setVisible(bandType == report::btPageHeader || bandType == report::btPageFooter);
    LastPageBox->setVisible(bandType == report::btPageFooter);
    AutoSizeBox->setVisible(bandType == report::btReportTitle || bandType == report::btPageHeader
        || bandType == report::btMasterHeader || bandType == report::btColumnHeader);
    // Only visible boxes are stacked. A page header (first page and auto-size) gets a group box 20
    // * 2 + 29 = 69 high ending at 76, buttons at y 96, and a dialog 129 high.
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
        // All three flags are loaded, even into hidden boxes, so a hidden box carries its state
        // through the comparison.
        form.AutoSizeBox->setChecked(band.Flags & report::flBandStretched);
        form.FirstPageBox->setChecked(band.Flags & report::flBandOnFirstPage);
        form.LastPageBox->setChecked(band.Flags & report::flBandOnLastPage);
        const bool autoSize = form.AutoSizeBox->isChecked(), first = form.FirstPageBox->isChecked(),
                   last = form.LastPageBox->isChecked();
        if (RunDialog(form) != QDialog::Accepted)
            return false;
        const bool changed = form.AutoSizeBox->isChecked() != autoSize
            || form.FirstPageBox->isChecked() != first || form.LastPageBox->isChecked() != last;
        // A new band is written even when nothing changed.
        if (!isNew && !changed)
            return true;
        noteChanging(isNew);
        // The flags are rebuilt from zero, so any bit other than these three is dropped from the
        // band.
        std::uint16_t flags = 0;
        // Auto-size is taken from the box even when the box is hidden; the hidden box holds the
        // loaded flag, so that flag is written back unchanged.
        if (form.AutoSizeBox->isChecked())
            flags += report::flBandStretched;
        // First page and last page are written only for the band types that show them, so such a
        // flag on any other type is cleared.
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

// -------------------------------------------------------------- data partitions

TfrBandEditorForm::TfrBandEditorForm(int bandType, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Partition Properties"));
    auto* layout = new QVBoxLayout(this);
    TableSection = new QGroupBox(this);
    auto* tableLayout = new QVBoxLayout(TableSection);
    auto* captionRow = new QHBoxLayout;
    auto* caption = new QLabel(tr("&Table:"), TableSection);
    auto* sub = new QLabel(tr("(partition data source)"), TableSection);
    sub->setEnabled(false);
    WarningGlyph = new QLabel(TableSection);
    WarningGlyph->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(16, 16));
    WarningGlyph->setToolTip(tr("No database connection"));
    captionRow->addWidget(caption);
    captionRow->addWidget(sub);
    captionRow->addStretch(1);
    captionRow->addWidget(WarningGlyph);
    tableLayout->addLayout(captionRow);
    TableList = new QComboBox(TableSection);
    TableList->setObjectName("Table");
    TableList->setEditable(true);
    TableList->setInsertPolicy(QComboBox::NoInsert);
    caption->setBuddy(TableList);
    tableLayout->addWidget(TableList);
    layout->addWidget(TableSection);

    auto* options = new QGroupBox(tr("Display Options:"), this);
    auto* optionsLayout = new QVBoxLayout(options);
    PageBreakBox = new QCheckBox(tr("Page &break after"), options);
    PageBreakBox->setObjectName("PageBreak");
    SplitBox = new QCheckBox(tr("Allo&w printing across page/column boundaries"), options);
    SplitBox->setObjectName("Split");
    optionsLayout->addWidget(PageBreakBox);
    optionsLayout->addWidget(SplitBox);
    layout->addWidget(options);
    // A report summary has no data source and no page break; only the split option remains.
    if (bandType == report::btReportSummary) {
        TableSection->hide();
        PageBreakBox->hide();
    }
    layout->addLayout(MakeDialogButtons(*this, "PartitionTool.html").layout);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setMinimumWidth(320);
}

bool EditDataPartition(report::TfrBandView& band, bool isNew, QWidget* parent)
{
    try {
        const int type = band.GetBandType();
        TfrBandEditorForm form(type, parent);
        QStringList tables;
        tables << noneEntry();
        // Table names are listed only when the designer is connected. Without a connection the
        // warning glyph stays visible, and a table name can still be typed.
        if (DesignerConnected()) {
            for (const std::string& t : DialogServices().DesignerConnection->ConnectionTableNames())
                tables << QString::fromStdString(t);
            form.WarningGlyph->hide();
        }
        form.TableList->addItems(tables);
        if (type != report::btReportSummary) {
            // Matching ignores case. Index 0 is the none entry, so a match there, no match at all,
            // or an empty stored name puts the stored text straight into the edit field.
            const int index = form.TableList->findText(
                QString::fromStdString(band.FormatText), Qt::MatchFixedString);
            if (index > 0 && !band.FormatText.empty())
                form.TableList->setCurrentIndex(index);
            else
                form.TableList->setEditText(QString::fromStdString(band.FormatText));
            form.PageBreakBox->setChecked(band.Flags & report::flBandPageBreak);
        }
        form.SplitBox->setChecked(band.Flags & report::flBandSplit);
        // The shown table text and the two flags are kept so that changes can be detected on OK.
        const QString tableShown = form.TableList->currentText();
        const bool pageBreak = form.PageBreakBox->isChecked(), split = form.SplitBox->isChecked();
        if (RunDialog(form) != QDialog::Accepted)
            return false;

        const bool tableChanged
            = type != report::btReportSummary && form.TableList->currentText() != tableShown;
        const bool flagsChanged
            = form.PageBreakBox->isChecked() != pageBreak || form.SplitBox->isChecked() != split;
        if (!isNew && !tableChanged && !flagsChanged)
            return true;
        noteChanging(isNew);
        // Data bands always keep the stretched flag; page break and split are added to it.
        std::uint16_t flags = report::flBandStretched;
        if (type != report::btReportSummary) {
            // The table is written only when the band is new or the table changed. It is trimmed,
            // and the none entry becomes an empty string.
            if (isNew || tableChanged) {
                const QString text = form.TableList->currentText().trimmed();
                band.FormatText = text == noneEntry() ? std::string() : text.toStdString();
            }
            if (form.PageBreakBox->isChecked())
                flags += report::flBandPageBreak;
        }
        if (form.SplitBox->isChecked())
            flags += report::flBandSplit;
        // Flags are written only when the band is new or a box changed, so an untouched existing
        // band keeps its other bits.
        if (isNew || flagsChanged)
            band.Flags = flags;
        return true;
    } catch (const std::exception& e) {
        ShowDatabaseError(e);
        return false;
    }
}

// ------------------------------------------------------------- group partitions

TfrGroupEditorForm::TfrGroupEditorForm(int bandType, QWidget* parent)
    : QDialog(parent)
{
    // A group footer shows only page break. A group header shows the field, its help box and
    // auto-size.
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
    // The fault label sits under the field and shows Validate's message.
    Fault = MakeFaultLabel(FieldSection);
    fieldLayout->addWidget(Fault);
    // Validate is handed to the button row as the check to run for OK.
    layout->addLayout(
        MakeDialogButtons(*this, "PartitionTool.html", [this] { return Validate(); }).layout);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setMinimumWidth(340);
    // ChooseField works on a copy of the field text; the box changes only when it returns true.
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
    // The text is bracket-balanced before checking, the same way EditGroupPartition stores it, so
    // the text that passes here is the text that is saved.
    const std::string condition = BalanceBrackets(FieldBox->text().toStdString());
    // On a fault, its message is shown under the field and focus returns to the field.
    if (auto fault = report::TfrParser::CheckExpression(condition)) {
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

        // A footer has no field, so only its flags can change.
        const bool fieldChanged = !footer && form.FieldBox->text() != fieldShown;
        const bool flagsChanged = form.PageBreakBox->isChecked() != pageBreak
            || form.AutoSizeBox->isChecked() != autoSize;
        if (!isNew && !fieldChanged && !flagsChanged)
            return true;
        noteChanging(isNew);
        if (footer) {
            // A footer always keeps the stretched flag, and page break is added when checked.
            if (isNew || flagsChanged)
                band.Flags = std::uint16_t(report::flBandStretched
                    | (form.PageBreakBox->isChecked() ? report::flBandPageBreak : 0));
        } else {
            // A header's flags become just the stretched flag or zero, following auto-size.
            if (isNew || flagsChanged)
                band.Flags = form.AutoSizeBox->isChecked() ? report::flBandStretched : 0;
            // The stored field is bracket-balanced, matching the text Validate accepted.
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
