/*
 * Holds images normalised to one size and to ARGB32, drawn by index; Draw dims a disabled image by
 * blending each pixel towards a background colour with DimmedImage.
 */
#include "designer/widgets/image_list.h"

#include <QPainter>

namespace omx::designer
{

TImageList::TImageList(int width, int height, QObject* parent)
    : QObject(parent)
    , m_width(width)
    , m_height(height)
{
}

int TImageList::Add(const QImage& image)
{
    // Drawing at (0, 0) onto a transparent canvas of the list's size crops larger images at the
    // right and bottom and pads smaller ones.
    QImage sized(m_width, m_height, QImage::Format_ARGB32);
    sized.fill(Qt::transparent);
    QPainter p(&sized);
    p.drawImage(0, 0, image);
    p.end();
    m_images.push_back(std::move(sized));
    return Count() - 1;
}

void TImageList::Draw(
    QPainter& painter, int x, int y, int index, bool enabled, Color background) const
{
    if (index < 0 || index >= Count())
        return;
    const QImage& image = m_images[static_cast<std::size_t>(index)];
    painter.drawImage(x, y, enabled ? image : DimmedImage(image, background, 110));
}

QImage DimmedImage(const QImage& image, Color background, int strength)
{
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    background = ColorToRGB(background);
    const int br = int(redOf(background)), bg = int(greenOf(background)),
              bb = int(blueOf(background));
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb c = line[x];
            // Each channel moves strength/255 of the way to the background and alpha is kept: red
            // 0 towards 255 at strength 110 gives 0 + 255 * 110 / 255 = 110.
            line[x] = qRgba(qRed(c) + (br - qRed(c)) * strength / 255,
                qGreen(c) + (bg - qGreen(c)) * strength / 255,
                qBlue(c) + (bb - qBlue(c)) * strength / 255, qAlpha(c));
        }
    }
    return out;
}

} // namespace omx::designer
