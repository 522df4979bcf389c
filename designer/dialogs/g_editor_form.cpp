/*
 * Edits a picture object whose source is either a stored picture or the text of a field or
 * variable. The form owns its own Picture, which Browse loads and Preview draws; FieldBox holds
 * the field text. EditPictureObject fills the form from the view, records what was shown, runs the
 * dialog, and then compares. After OK it writes back only the source or the flags that the author
 * actually changed, and it calls NoteObjectsChanging before any write unless the object is new.
 */
#include "designer/dialogs/g_editor_form.h"

#include "base/text.h"
#include "designer/dialogs/dialog_services.h"
#include "designer/dialogs/field_chooser.h"
#include "designer/dialogs/picture_browse.h"
#include "designer/widgets/error_display.h"
#include "designer/widgets/picture_preview.h"
#include "gui/guard.h"
#include "imaging/image_view.h"
#include "report/model.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace omx::designer
{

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
    // Typing a field name selects the field option, so the edited text becomes the source that OK
    // compares and stores.
    connect(FieldBox, &QLineEdit::textEdited, this, [this] { FieldOption->setChecked(true); });
    // Either display option repaints the preview at once, so the author sees the effect before
    // pressing OK.
    connect(AspectBox, &QCheckBox::toggled, Preview, [this] { Preview->update(); });
    connect(CenterBox, &QCheckBox::toggled, Preview, [this] { Preview->update(); });
    resize(440, 330);
}

TfrGEditorForm::~TfrGEditorForm() = default;

void TfrGEditorForm::Browse()
{
    const char* const filter
        = "Pictures|*.BMP;*.GIF;*.PCX;*.PNG;*.JPG;*.TIF;*.WMF;*.EMF|All Files|*.*";
    // Cancelled leaves the form as it was. Loaded also marks PictureLoaded. Any other result still
    // selects the file option but does not mark a new picture.
    const Browsed browsed = BrowsePicture(this, filter, *Picture, *Preview);
    if (browsed == Browsed::Cancelled)
        return;
    // PictureLoaded is what lets EditPictureObject see a newly loaded file when the file option
    // was already selected before the dialog opened.
    if (browsed == Browsed::Loaded)
        PictureLoaded = true;
    FileOption->setChecked(true);
}

void TfrGEditorForm::InsertField()
{
    std::string text = FieldBox->text().toStdString();
    // ChooseField edits the text in place; false means the author cancelled, and the box keeps its
    // text.
    if (!ChooseField(text, this))
        return;
    FieldBox->setText(QString::fromStdString(text));
    FieldOption->setChecked(true);
}

bool EditPictureObject(report::TfrPictureView& view, bool isNew, QWidget* parent)
{
    try {
        TfrGEditorForm form(parent);
        // The trimmed Lines text decides the source shown. Lines holding only "  " trim to empty,
        // so the form opens on the file option with the stored picture.
        const std::string text = trim(report::StringListText(view.Lines));
        if (!text.empty()) {
            form.FieldOption->setChecked(true);
            form.FieldBox->setText(QString::fromStdString(text));
        } else {
            form.FileOption->setChecked(true);
            form.Picture->Assign(view.Picture());
            form.Preview->setPicture(form.Picture.get());
        }
        form.AspectBox->setChecked(view.Flags & report::flPictRatio);
        form.CenterBox->setChecked(view.Flags & report::flPictCenter);
        // These snapshots are taken after loading, so the comparisons after OK see only what the
        // author changed.
        const bool fileChosen = form.FileOption->isChecked();
        const QString fieldShown = form.FieldBox->text();
        const bool aspect = form.AspectBox->isChecked(), center = form.CenterBox->isChecked();
        if (RunDialog(form) != QDialog::Accepted)
            return false;

        // The source counts as changed when the option was switched, when a file was loaded, or
        // when the field text differs while the field option is selected. Text edited in the field
        // box while the file option stays selected is ignored.
        const bool sourceChanged = form.FileOption->isChecked() != fileChosen || form.PictureLoaded
            || (form.FieldOption->isChecked() && form.FieldBox->text() != fieldShown);
        const bool flagsChanged
            = form.AspectBox->isChecked() != aspect || form.CenterBox->isChecked() != center;
        // An existing object with nothing changed returns true without writing to the view or
        // noting a change.
        if (!isNew && !sourceChanged && !flagsChanged)
            return true;
        // NoteObjectsChanging is optional in the shared services and is called before the first
        // write to the view.
        if (!isNew && DialogServices().NoteObjectsChanging)
            DialogServices().NoteObjectsChanging();
        if (isNew || sourceChanged) {
            if (form.FileOption->isChecked()) {
                // The form's picture is assigned into the object through NewPicture. Lines is
                // cleared, so reopening trims to empty and shows the file option.
                view.NewPicture().Assign(*form.Picture);
                view.Lines.clear();
            } else {
                // For a field source, NewPicture is called without an assignment, and Lines takes
                // the field text.
                view.NewPicture();
                view.Lines = report::TextToStringList(form.FieldBox->text().toStdString());
            }
        }
        // The flags are rebuilt whole: flPictStretched is always set and any other bit is dropped.
        // For example, only Center checked gives flPictStretched | flPictCenter.
        if (isNew || flagsChanged)
            view.Flags = std::uint16_t(report::flPictStretched
                | (form.CenterBox->isChecked() ? report::flPictCenter : 0)
                | (form.AspectBox->isChecked() ? report::flPictRatio : 0));
        return true;
    } catch (const std::exception& e) {
        ShowDatabaseError(e);
        return false;
    }
}

} // namespace omx::designer
