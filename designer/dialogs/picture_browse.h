#pragma once

// Loading a picture file for the picture and page background dialogs, and
// their Browse button and preview.

#include <string>

class QPushButton;
class QWidget;

namespace omx::imaging
{
class TTQImageView;
} // namespace omx::imaging

namespace omx::designer
{

class PicturePreview;

// Loads a picture file (type by its extension) into `picture`. A file our
// codecs cannot read leaves `picture` as it was and shows a message; false
// then.
bool LoadPictureFile(imaging::TTQImageView& picture, const std::string& fileName);

// The picture dialogs' parts: the "Browse..." button (hint "Select a
// File"), the preview of `picture`, and what Browse does: the open dialog
// in the picture folder with `filter`; a chosen file moves the picture
// folder and is loaded into `picture`, shown by `preview`.
QPushButton* MakeBrowseButton(QWidget* parent);
PicturePreview* MakePicturePreview(QWidget* parent, const imaging::TTQImageView* picture);
enum class Browsed { Cancelled, Failed, Loaded };
Browsed BrowsePicture(QWidget* parent, const std::string& filter, imaging::TTQImageView& picture,
    PicturePreview& preview);

} // namespace omx::designer
