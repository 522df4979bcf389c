#include "designer/dialogs/field_chooser.h"

#include "base/text.h"
#include "designer/dialogs/dialog_services.h"
#include "designer/dialogs/picture_preview.h"
#include "gui/guard.h"
#include "gui/list_controls.h"
#include "gui/wait_cursor.h"
#include "imaging/image_view.h"
#include "report/data_source.h"
#include "report/model.h"
#include "report/preview/ask_user_dialog.h"
#include "report/preview/error_display.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace omx::designer
{
// ---------------------------------------------------------------- Insert Field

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
        sortGroup->addButton(b);
        fieldRow->addWidget(b);
    }
    layout->addLayout(fieldRow);
    FieldList = new QListWidget(this);
    FieldList->setObjectName("Fields");
    layout->addWidget(FieldList, 1);
    const DialogButtons buttons = MakeDialogButtons(*this, {});
    buttons.help->hide();
    OkButton = buttons.ok;
    layout->addLayout(buttons.layout);

    connect(TableList, &QComboBox::activated, this,
        [this] { gui::guarded([this] { TableChosen(); }); });
    connect(FieldList, &QListWidget::itemSelectionChanged, this,
        [this] { OkButton->setEnabled(!FieldList->selectedItems().isEmpty()); });
    connect(FieldList, &QListWidget::itemDoubleClicked, this, [this] { OkButton->click(); });
    connect(SortByName, &QToolButton::clicked, this, [this] {
        gui::guarded([this] {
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
        tables = DialogServices().DesignerConnection->ConnectionTableNames();
        WarningGlyph->hide();
    } else {
        WarningGlyph->show();
    }
    TableList->setItems(tables);
    int index = tables.empty() ? -1 : 0;
    for (std::size_t i = 0; i < tables.size(); ++i) {
        if (sameText(tables[i], PresetTable)) {
            index = int(i);
            break;
        }
    }
    TableList->setItemIndex(index);
    TableChosen();
}

void TfrFieldsForm::TableChosen()
{
    OkButton->setEnabled(false);
    preview::LastTable
        = TableList->currentIndex() >= 0 ? TableList->currentText().toStdString() : "";
    FillFields();
}

void TfrFieldsForm::FillFields()
{
    gui::WaitCursor wait;
    const QString selected
        = FieldList->currentItem() ? FieldList->currentItem()->text() : QString();
    FieldList->clear();
    OkButton->setEnabled(false);
    const std::string table
        = TableList->currentIndex() >= 0 ? TableList->currentText().toStdString() : "";
    if (!table.empty() && DesignerConnected()) {
        for (const std::string& name : DialogServices().DesignerConnection->TableColumnNames(
                 table, DialogServices().FieldSortOrder == 1))
            FieldList->addItem(QString::fromStdString(name));
    }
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
        if (form.PresetTable.empty())
            form.PresetTable = preview::LastTable;
        form.FillTables();
        if (RunDialog(form) != QDialog::Accepted || !form.FieldList->currentItem())
            return false;
        text = form.FieldReference();
        return true;
    } catch (const std::exception& e) {
        preview::ShowDatabaseError(e);
        return false;
    }
}

// ----------------------------------------------------------- Picture Properties

TfrGEditorForm::TfrGEditorForm(QWidget* parent)
    : QDialog(parent)
    , Picture(std::make_unique<imaging::TTQImageView>())
{
    setWindowTitle(tr("Picture Properties"));
    auto* layout = new QVBoxLayout(this);
    auto* source = new QGroupBox(tr("Picture Source:"), this);
    auto* grid = new QGridLayout(source);
    FileOption = new QRadioButton(tr("&File:"), source);
    FileOption->setObjectName("FileOption");
    FileOption->setChecked(true);
    BrowseButton = MakeBrowseButton(source);
    FieldOption = new QRadioButton(tr("&Database Field or Tessary Variable:"), source);
    FieldOption->setObjectName("FieldOption");
    FieldBox = new QLineEdit(source);
    FieldBox->setObjectName("Field");
    FieldButton = new QPushButton(tr("Insert Field"), source);
    FieldButton->setObjectName("InsertField");
    FieldButton->setToolTip(tr("Insert Field"));
    grid->addWidget(FileOption, 0, 0);
    grid->addWidget(BrowseButton, 0, 2);
    grid->addWidget(FieldOption, 1, 0, 1, 3);
    grid->addWidget(FieldBox, 2, 0, 1, 2);
    grid->addWidget(FieldButton, 2, 2);
    grid->setColumnStretch(1, 1);
    layout->addWidget(source);

    auto* lower = new QHBoxLayout;
    auto* options = new QGroupBox(tr("Display Options:"), this);
    auto* optionsLayout = new QVBoxLayout(options);
    AspectBox = new QCheckBox(tr("&Maintain aspect ratio"), options);
    AspectBox->setObjectName("Aspect");
    CenterBox = new QCheckBox(tr("&Center image"), options);
    CenterBox->setObjectName("Center");
    optionsLayout->addWidget(AspectBox);
    optionsLayout->addWidget(CenterBox);
    optionsLayout->addStretch(1);
    lower->addWidget(options);
    Preview = MakePicturePreview(this, Picture.get());
    Preview->setMinimumSize(160, 120);
    lower->addWidget(Preview, 1);
    layout->addLayout(lower, 1);
    layout->addLayout(MakeDialogButtons(*this, "PictureTool.html").layout);

    connect(
        BrowseButton, &QPushButton::clicked, this, [this] { gui::guarded([this] { Browse(); }); });
    connect(FieldButton, &QPushButton::clicked, this,
        [this] { gui::guarded([this] { InsertField(); }); });
    connect(FieldBox, &QLineEdit::textEdited, this, [this] { FieldOption->setChecked(true); });
    connect(AspectBox, &QCheckBox::toggled, Preview, [this] { Preview->update(); });
    connect(CenterBox, &QCheckBox::toggled, Preview, [this] { Preview->update(); });
    resize(440, 330);
}

TfrGEditorForm::~TfrGEditorForm() = default;

void TfrGEditorForm::Browse()
{
    const char* const filter
        = "Pictures|*.BMP;*.GIF;*.PCX;*.PNG;*.JPG;*.TIF;*.WMF;*.EMF|All Files|*.*";
    const Browsed browsed = BrowsePicture(this, filter, *Picture, *Preview);
    if (browsed == Browsed::Cancelled)
        return;
    if (browsed == Browsed::Loaded)
        PictureLoaded = true;
    FileOption->setChecked(true);
}

void TfrGEditorForm::InsertField()
{
    std::string text = FieldBox->text().toStdString();
    if (!ChooseField(text, this))
        return;
    FieldBox->setText(QString::fromStdString(text));
    FieldOption->setChecked(true);
}

bool EditPictureObject(report::TfrPictureView& view, bool isNew, QWidget* parent)
{
    try {
        TfrGEditorForm form(parent);
        const std::string text = trim(report::StringListText(view.Lines));
        if (!text.empty()) {
            form.FieldOption->setChecked(true);
            form.FieldBox->setText(QString::fromStdString(text));
        } else {
            form.FileOption->setChecked(true);
            form.Picture->Assign(*view.Picture);
            form.Preview->setPicture(form.Picture.get());
        }
        form.AspectBox->setChecked(view.Flags & report::flPictRatio);
        form.CenterBox->setChecked(view.Flags & report::flPictCenter);
        const bool fileChosen = form.FileOption->isChecked();
        const QString fieldShown = form.FieldBox->text();
        const bool aspect = form.AspectBox->isChecked(), center = form.CenterBox->isChecked();
        if (RunDialog(form) != QDialog::Accepted)
            return false;

        const bool sourceChanged = form.FileOption->isChecked() != fileChosen || form.PictureLoaded
            || (form.FieldOption->isChecked() && form.FieldBox->text() != fieldShown);
        const bool flagsChanged
            = form.AspectBox->isChecked() != aspect || form.CenterBox->isChecked() != center;
        if (!isNew && !sourceChanged && !flagsChanged)
            return true;
        if (!isNew && DialogServices().NoteObjectsChanging)
            DialogServices().NoteObjectsChanging();
        if (isNew || sourceChanged) {
            if (form.FileOption->isChecked()) {
                view.Picture->Assign(*form.Picture);
                view.Lines.clear();
            } else {
                view.Picture->Clear();
                view.Lines = report::TextToStringList(form.FieldBox->text().toStdString());
            }
        }
        if (isNew || flagsChanged)
            view.Flags = std::uint16_t(report::flPictStretched
                | (form.CenterBox->isChecked() ? report::flPictCenter : 0)
                | (form.AspectBox->isChecked() ? report::flPictRatio : 0));
        return true;
    } catch (const std::exception& e) {
        preview::ShowDatabaseError(e);
        return false;
    }
}

} // namespace omx::designer
