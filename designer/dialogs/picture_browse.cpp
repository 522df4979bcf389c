/*
 * Shared parts of the picture dialogs: loading a file with a message on failure, the Browse
 * button, the preview widget, and the browse flow that remembers the picture folder in
 * DialogServices.
 */
#include "designer/dialogs/picture_browse.h"

#include "designer/dialogs/dialog_services.h"
#include "designer/widgets/ask_user_dialog.h"
#include "designer/widgets/picture_preview.h"
#include "imaging/image_view.h"

#include <QPushButton>

namespace omx::designer
{

bool LoadPictureFile(imaging::TTQImageView& picture, const std::string& fileName)
{
    // Loading into a temporary keeps `picture` unchanged when the file is bad or empty.
    imaging::TTQImageView loaded;
    loaded.LoadFromFile(fileName);
    if (loaded.BadImage() || loaded.IsEmpty()) {
        ShowReportMessage("The picture \"" + fileName + "\" could not be read.");
        return false;
    }
    picture = std::move(loaded);
    return true;
}

QPushButton* MakeBrowseButton(QWidget* parent)
{
    auto* button = new QPushButton(QObject::tr("Browse..."), parent);
    button->setObjectName("Browse");
    button->setToolTip(QObject::tr("Select a File"));
    return button;
}

PicturePreview* MakePicturePreview(QWidget* parent, const imaging::TTQImageView* picture)
{
    auto* preview = new PicturePreview(parent);
    preview->setObjectName("Preview");
    preview->setPicture(picture);
    return preview;
}

Browsed BrowsePicture(QWidget* parent, const std::string& filter, imaging::TTQImageView& picture,
    PicturePreview& preview)
{
    const std::string file = ChooseOpenFile(
        parent, QObject::tr("Open").toStdString(), DialogServices().ImageDir, filter);
    // An empty file name means the open dialog was cancelled; nothing changes.
    if (file.empty())
        return Browsed::Cancelled;
    // The folder is remembered before loading, so even a failed file moves it, and the preview is
    // repointed either way.
    DialogServices().ImageDir = FolderOf(file);
    const bool loaded = LoadPictureFile(picture, file);
    preview.setPicture(&picture);
    return loaded ? Browsed::Loaded : Browsed::Failed;
}

} // namespace omx::designer
