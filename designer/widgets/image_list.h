#pragma once

#include "base/color.h"

#include <QImage>
#include <QObject>

#include <vector>

class QPainter;

// A list of images of one size, which the page tabs and the slider refer
// to by index. A control refers to a list it does not own and forgets it
// when the list is destroyed.

namespace omx::designer
{

class TImageList : public QObject
{
public:
    TImageList(int width, int height, QObject* parent = nullptr);
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int Count() const { return static_cast<int>(m_images.size()); }
    // Adds the image in the list's size (cut or padded with transparency);
    // answers its index.
    int Add(const QImage& image);
    // Draws the image at (x, y); nothing for an index outside the list.
    // Disabled, it is dimmed towards `background` (strength 110 of 255).
    void Draw(QPainter& painter, int x, int y, int index, bool enabled = true,
        Color background = clBtnFace) const;

private:
    int m_width, m_height;
    std::vector<QImage> m_images;
};

// The image dimmed towards `background` by `strength` of 255.
QImage DimmedImage(const QImage& image, Color background, int strength);

} // namespace omx::designer
