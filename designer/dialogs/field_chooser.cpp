/*
 * Builds the Insert Field dialog and turns a table and column of the designer's connection into a
 * "[Table.Field]" reference. ChooseField seeds PresetTable and PresetField from the incoming text
 * or the remembered LastTable. FillTables then fills the tables and calls TableChosen, which
 * records LastTable and calls FillFields. The sort buttons write FieldSortOrder into the shared
 * dialog services, so both the order and the last table carry over to the next run. OK is enabled
 * only while a field is selected.
 */
#include "designer/dialogs/field_chooser.h"

#include "base/text.h"
#include "designer/dialogs/dialog_services.h"
#include "designer/widgets/error_display.h"
#include "gui/guard.h"
#include "gui/list_controls.h"
#include "gui/wait_cursor.h"
#include "report/data_source.h"
#include "report/model.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace omx::designer
{

TfrFieldsForm::TfrFieldsForm(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Insert Field"));
    auto* layout = new QVBoxLayout(this);
    auto* tableRow = new QHBoxLayout;
    auto* tableLabel = new QLabel(tr("Table:"), this);
    TableList = new gui::TTessaryCombo(this);
    TableList->setObjectName("Table");
    TableList->setMinimumWidth(220);
    tableLabel->setBuddy(TableList);
    WarningGlyph = new QLabel(this);
    // The warning glyph stays hidden unless FillTables finds no open connection.
    WarningGlyph->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(16, 16));
    WarningGlyph->setToolTip(tr("No database connection"));
    WarningGlyph->hide();
    tableRow->addWidget(tableLabel);
    tableRow->addWidget(TableList, 1);
    tableRow->addWidget(WarningGlyph);
    layout->addLayout(tableRow);

    auto* fieldRow = new QHBoxLayout;
    fieldRow->addWidget(new QLabel(tr("Field:"), this));
    fieldRow->addStretch(1);
    SortByName = new QToolButton(this);
    SortByName->setText(tr("Sort by Name"));
    SortByName->setObjectName("SortByName");
    SortByPosition = new QToolButton(this);
    SortByPosition->setText(tr("Sort by Position"));
    SortByPosition->setObjectName("SortByPosition");
    auto* sortGroup = new QButtonGroup(this);
    for (QToolButton* b : { SortByName, SortByPosition }) {
        b->setCheckable(true);
        b->setAutoRaise(true);
        // Both buttons share one exclusive group, so checking one unchecks the other.
        sortGroup->addButton(b);
        fieldRow->addWidget(b);
    }
    layout->addLayout(fieldRow);
    FieldList = new QListWidget(this);
    FieldList->setObjectName("Fields");
    layout->addWidget(FieldList, 1);
    // There is no help topic and no validation here, and the Help button is hidden outright.
    const DialogButtons buttons = MakeDialogButtons(*this, {});
    buttons.help->hide();
    OkButton = buttons.ok;
    layout->addLayout(buttons.layout);

    // activated fires only on a user's choice, so the initial fill calls TableChosen itself.
    connect(TableList, &QComboBox::activated, this,
        [this] { gui::guarded([this] { TableChosen(); }); });
    connect(FieldList, &QListWidget::itemSelectionChanged, this,
        [this] { OkButton->setEnabled(!FieldList->selectedItems().isEmpty()); });
    connect(FieldList, &QListWidget::itemDoubleClicked, this, [this] { OkButton->click(); });
    connect(SortByName, &QToolButton::clicked, this, [this] {
        gui::guarded([this] {
            // Changing the order refills the list at once; FillFields reselects the field that was
            // current.
            DialogServices().FieldSortOrder = 0;
            FillFields();
        });
    });
    connect(SortByPosition, &QToolButton::clicked, this, [this] {
        gui::guarded([this] {
            DialogServices().FieldSortOrder = 1;
            FillFields();
        });
    });
    resize(340, 400);
}

TfrFieldsForm::~TfrFieldsForm() = default;

void TfrFieldsForm::FillTables()
{
    gui::WaitCursor wait;
    std::vector<std::string> tables;
    if (DesignerConnected()) {
        // Without an open connection the table list is emptied and the warning is shown.
        tables = DialogServices().DesignerConnection->ConnectionTableNames();
        WarningGlyph->hide();
    } else {
        WarningGlyph->show();
    }
    TableList->setItems(tables);
    // The index stays -1 for an empty list and 0 when no table matches the preset.
    int index = tables.empty() ? -1 : 0;
    for (std::size_t i = 0; i < tables.size(); ++i) {
        if (sameText(tables[i], PresetTable)) {
            index = int(i);
            break;
        }
    }
    TableList->setItemIndex(index);
    // TableChosen is called directly so that fields are listed for the preselected table.
    TableChosen();
}

void TfrFieldsForm::TableChosen()
{
    OkButton->setEnabled(false);
    // An empty string is stored when no table is selected.
    DialogServices().LastTable
        = TableList->currentIndex() >= 0 ? TableList->currentText().toStdString() : "";
    FillFields();
}

void TfrFieldsForm::FillFields()
{
    gui::WaitCursor wait;
    // The current field is noted before clearing, so a re-sort reselects it.
    const QString selected
        = FieldList->currentItem() ? FieldList->currentItem()->text() : QString();
    FieldList->clear();
    OkButton->setEnabled(false);
    const std::string table
        = TableList->currentIndex() >= 0 ? TableList->currentText().toStdString() : "";
    if (!table.empty() && DesignerConnected()) {
        // Passing true asks for ordinal order when FieldSortOrder is 1.
        for (const std::string& name : DialogServices().DesignerConnection->TableColumnNames(
                 table, DialogServices().FieldSortOrder == 1))
            FieldList->addItem(QString::fromStdString(name));
    }
    // A preset field wins once and is then cleared, so later refills follow the user's selection
    // instead; matching ignores case.
    const QString wanted = PresetField.empty() ? selected : QString::fromStdString(PresetField);
    PresetField.clear();
    for (int i = 0; i < FieldList->count(); ++i) {
        if (!wanted.isEmpty()
            && FieldList->item(i)->text().compare(wanted, Qt::CaseInsensitive) == 0) {
            FieldList->setCurrentRow(i);
            break;
        }
    }
    OkButton->setEnabled(!FieldList->selectedItems().isEmpty());
}

std::string TfrFieldsForm::FieldReference() const
{
    // Example: table "Orders" and field "Total" give "[Orders.Total]"; without a current field the
    // result is "[Orders.]".
    return "[" + TableList->currentText().toStdString() + "."
        + (FieldList->currentItem() ? FieldList->currentItem()->text().toStdString() : "") + "]";
}

bool ChooseField(std::string& text, QWidget* parent)
{
    try {
        TfrFieldsForm form(parent);
        (DialogServices().FieldSortOrder == 1 ? form.SortByPosition : form.SortByName)
            ->setChecked(true);
        if (!trim(text).empty()) {
            std::string part3;
            report::SplitFieldName(text, form.PresetTable, form.PresetField, part3);
        }
        // With no preset table from the text, the table last chosen in an earlier run is
        // preselected.
        if (form.PresetTable.empty())
            form.PresetTable = DialogServices().LastTable;
        form.FillTables();
        // Accepting without a current field still counts as no choice; `text` is assigned only on
        // success.
        if (RunDialog(form) != QDialog::Accepted || !form.FieldList->currentItem())
            return false;
        text = form.FieldReference();
        return true;
    } catch (const std::exception& e) {
        ShowDatabaseError(e);
        return false;
    }
}

} // namespace omx::designer
