/*
 * Shows and applies the properties of a data partition. The form has an editable table list headed
 * by a bracketed none entry. It has a warning glyph that stays visible only without a database
 * connection, and two flag boxes; for the report summary, the table section and the page-break box
 * are hidden. EditDataPartition fills the form from the band and remembers what it showed. After
 * OK it writes back only the parts that changed, and any exception is shown as a database error
 * and treated as Cancel.
 */
#include "designer/dialogs/band_editor_form.h"

#include "designer/dialogs/dialog_services.h"
#include "designer/dialogs/dialog_utils.h"
#include "designer/widgets/error_display.h"
#include "report/data_source.h"
#include "report/model.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

namespace omx::designer
{
namespace
{

// The none choice is the name of btNone in square brackets; it is always added first, so it sits
// at index 0.
QString noneEntry()
{
    return "[" + QString::fromStdString(report::BandTypeName(report::btNone)) + "]";
}

} // namespace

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
    // Editable so that a table name missing from the list can be typed; NoInsert keeps typed text
    // out of the list itself.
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
        // Without a connection the list holds only the none entry and the warning glyph stays
        // shown.
        if (DesignerConnected()) {
            for (const std::string& t : DialogServices().DesignerConnection->ConnectionTableNames())
                tables << QString::fromStdString(t);
            form.WarningGlyph->hide();
        }
        form.TableList->addItems(tables);
        if (type != report::btReportSummary) {
            // MatchFixedString compares whole texts without regard to case. For example,
            // FormatText "orders" with "Orders" at index 3 selects index 3. A name not in the
            // list, or an empty one, is put in the edit field as it stands.
            const int index = form.TableList->findText(
                QString::fromStdString(band.FormatText), Qt::MatchFixedString);
            if (index > 0 && !band.FormatText.empty())
                form.TableList->setCurrentIndex(index);
            else
                form.TableList->setEditText(QString::fromStdString(band.FormatText));
            form.PageBreakBox->setChecked(band.Flags & report::flBandPageBreak);
        }
        form.SplitBox->setChecked(band.Flags & report::flBandSplit);
        // The values shown before the dialog runs are kept, so that after OK the code can tell
        // which of them the author changed.
        const QString tableShown = form.TableList->currentText();
        const bool pageBreak = form.PageBreakBox->isChecked(), split = form.SplitBox->isChecked();
        if (RunDialog(form) != QDialog::Accepted)
            return false;

        const bool tableChanged
            = type != report::btReportSummary && form.TableList->currentText() != tableShown;
        const bool flagsChanged
            = form.PageBreakBox->isChecked() != pageBreak || form.SplitBox->isChecked() != split;
        // An existing band with nothing changed is left untouched and records nothing; a new band
        // is always written.
        if (!isNew && !tableChanged && !flagsChanged)
            return true;
        noteChanging(isNew);
        // flBandStretched is always set and the checked flags are added to it. For example, page
        // break and split checked give flBandStretched + flBandPageBreak + flBandSplit. When
        // written, these flags replace every bit the band held before.
        std::uint16_t flags = report::flBandStretched;
        if (type != report::btReportSummary) {
            if (isNew || tableChanged) {
                const QString text = form.TableList->currentText().trimmed();
                // The trimmed text becomes the table name; choosing the none entry stores an empty
                // name.
                band.FormatText = text == noneEntry() ? std::string() : text.toStdString();
            }
            if (form.PageBreakBox->isChecked())
                flags += report::flBandPageBreak;
        }
        if (form.SplitBox->isChecked())
            flags += report::flBandSplit;
        // The flags are written only for a new band or when either box changed, so an edit of the
        // table alone keeps the band's other bits.
        if (isNew || flagsChanged)
            band.Flags = flags;
        return true;
    } catch (const std::exception& e) {
        // Any exception from the connection or the form ends the edit with false after the error
        // is shown.
        ShowDatabaseError(e);
        return false;
    }
}

} // namespace omx::designer
