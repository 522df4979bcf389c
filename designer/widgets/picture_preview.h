#pragma once

// The picture preview of the picture and page background dialogs.

#include <QWidget>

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

} // namespace omx::designer
