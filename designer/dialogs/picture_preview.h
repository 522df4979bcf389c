#pragma once

// The picture preview of the picture and page background dialogs, and
// loading a picture file for them.

#include <QWidget>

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

} // namespace omx::designer
