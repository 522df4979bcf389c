/*
 * Runs the Page Background dialog. One pair of radio buttons chooses no picture or a picture,
 * another pair chooses margins or paper edge, and a preview shows the picture held in the form's
 * own image view. Browse loads a file into that view through BrowsePicture, then moves the radio
 * choice to follow whether the view ended up empty. ShowPageBackground fills the form from the
 * caller's picture and mode. On OK it hands the form's picture to the caller or clears the
 * caller's, and maps the alignment back to 1 or 2.
 */
#include "designer/dialogs/page_bknd_form.h"

#include "designer/dialogs/dialog_services.h"
#include "designer/dialogs/picture_browse.h"
#include "designer/widgets/error_display.h"
#include "designer/widgets/picture_preview.h"
#include "gui/guard.h"
#include "imaging/image_view.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace omx::designer
{

TPageBkndForm::TPageBkndForm(QWidget* parent)
    : QDialog(parent)
    , Picture(std::make_unique<imaging::TTQImageView>())
{
    setWindowTitle(tr("Page Background"));
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* source = new QGroupBox(tr("Background:"), this);
    auto* sourceGrid = new QGridLayout(source);
    NoneOption = new QRadioButton(tr("&None"), source);
    NoneOption->setObjectName("None");
    NoneOption->setChecked(true);
    PictureOption = new QRadioButton(tr("&Picture:"), source);
    PictureOption->setObjectName("Picture");
    BrowseButton = MakeBrowseButton(source);
    sourceGrid->addWidget(NoneOption, 0, 0, 1, 2);
    sourceGrid->addWidget(PictureOption, 1, 0);
    sourceGrid->addWidget(BrowseButton, 1, 1);
    left->addWidget(source);
    auto* align = new QGroupBox(tr("Alignment:"), this);
    auto* alignLayout = new QVBoxLayout(align);
    AlignMargins = new QRadioButton(tr("Align to Margins"), align);
    AlignMargins->setObjectName("AlignMargins");
    AlignMargins->setChecked(true);
    AlignPaper = new QRadioButton(tr("Align to Paper Edge"), align);
    AlignPaper->setObjectName("AlignPaper");
    alignLayout->addWidget(AlignMargins);
    alignLayout->addWidget(AlignPaper);
    left->addWidget(align);
    left->addStretch(1);
    const DialogButtons buttons = MakeDialogButtons(*this, "ThePageMenu.html#PageProperties");
    left->addLayout(buttons.layout);
    // The preview is given the form's own view, so anything Browse loads into that view is what it
    // shows.
    Preview = MakePicturePreview(this, Picture.get());
    Preview->setFixedSize(180, 200);
    layout->addLayout(left, 1);
    layout->addWidget(Preview);
    connect(
        BrowseButton, &QPushButton::clicked, this, [this] { gui::guarded([this] { Browse(); }); });
}

TPageBkndForm::~TPageBkndForm() = default;

void TPageBkndForm::Browse()
{
    const char* const filter = "Pictures|*.BMP;*.GIF;*.PCX;*.PNG;*.JPG;*.TIF|All Files|*.*";
    const Browsed browsed = BrowsePicture(this, filter, *Picture, *Preview);
    // Cancelling the file choice leaves both the picture and the radio choice as they were.
    if (browsed == Browsed::Cancelled)
        return;
    // PictureLoaded is only set here and never cleared, so it stays true once any browse in this
    // dialog has loaded a file.
    if (browsed == Browsed::Loaded)
        PictureLoaded = true;
    (Picture->IsEmpty() ? NoneOption : PictureOption)->setChecked(true);
}

bool ShowPageBackground(std::unique_ptr<imaging::TTQImageView>& picture, int& mode, QWidget* parent,
    bool* pictureLoaded)
{
    try {
        TPageBkndForm form(parent);
        if (picture) {
            // The dialog edits a copy: Cancel leaves the caller's picture
            // as it was.
            form.Picture->Assign(*picture);
            form.Preview->setPicture(form.Picture.get());
            form.PictureOption->setChecked(true);
        }
        (mode == 2 ? form.AlignPaper : form.AlignMargins)->setChecked(true);
        if (RunDialog(form) != QDialog::Accepted)
            return false;
        // If the picture option is checked but the view is empty, the caller's picture is cleared,
        // just as with None.
        if (form.PictureOption->isChecked() && !form.Picture->IsEmpty())
            picture = std::move(form.Picture);
        else
            picture.reset();
        // Mode always comes back as 1 or 2, whatever value came in.
        mode = form.AlignPaper->isChecked() ? 2 : 1;
        if (pictureLoaded)
            *pictureLoaded = form.PictureLoaded;
        return true;
    } catch (const std::exception& e) {
        ShowDatabaseError(e);
        return false;
    }
}

} // namespace omx::designer
