/*
 * Shows a picture it does not own on a grey field; pictureRect fits it with report::FitSizeInBox
 * and centres it, and paintEvent draws into that rectangle.
 */
#include "designer/widgets/picture_preview.h"

#include "imaging/image_draw.h"
#include "imaging/image_view.h"
#include "report/text_utils.h"

#include <QPainter>

namespace omx::designer
{

PicturePreview::PicturePreview(QWidget* parent)
    : QWidget(parent)
{
    setMinimumSize(120, 90);
}

void PicturePreview::setPicture(const imaging::TTQImageView* picture)
{
    m_picture = picture;
    update();
}

QRect PicturePreview::pictureRect() const
{
    if (!m_picture || m_picture->IsEmpty())
        return {};
    int w = m_picture->ImageWidth(), h = m_picture->ImageHeight();
    // FitSizeInBox adjusts w and h in place; a fitted 120 x 60 picture in a 120 x 90 widget is
    // then placed at (0, 15).
    report::FitSizeInBox(width(), height(), w, h);
    return QRect((width() - w) / 2, (height() - h) / 2, w, h);
}

void PicturePreview::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(128, 128, 128));
    const QRect r = pictureRect();
    if (r.isEmpty())
        return;
    if (m_picture->IsMeta())
        p.fillRect(r, Qt::white);
    imaging::StretchDraw(*m_picture, p, r, 256, true);
}

} // namespace omx::designer
