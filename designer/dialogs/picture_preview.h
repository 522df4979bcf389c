#pragma once

// The picture preview of the picture and page background dialogs, and
// loading a picture file for them.

#include <QWidget>

class QPushButton;

#include <string>

namespace omx::imaging
{
class TTQImageView;
} // namespace omx::imaging

namespace omx::designer
{

// A medium-grey field with the picture shrunk to fit (aspect ratio kept,
// never enlarged), centred, fully opaque; metafiles on white.
class PicturePreview : public QWidget
{
public:
    explicit PicturePreview(QWidget* parent = nullptr);
    // The picture shown (not owned; null: none).
    void setPicture(const imaging::TTQImageView* picture);
    // The rectangle the picture is drawn in (empty without a picture).
    QRect pictureRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const imaging::TTQImageView* m_picture = nullptr;
};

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
