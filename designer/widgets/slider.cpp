/*
 * Paints and drives a slider in one of two looks: the themed look, with image lists or a drawn
 * rounded track and a button-face thumb, or the platform style's sunken track and raised thumb.
 * The value is kept inside [min, max]; thumbPos maps it to a pixel offset along the length minus
 * ThumbHeight, and mouseMoveEvent maps the pointer back the same way. While dragging, every change
 * fires OnValueChanging and the release fires OnValueChange once; SetValue fires OnValueChange
 * itself only when no drag is running. An optional label shows the value while the pointer is over
 * the slider.
 */
#include "designer/widgets/slider.h"

#include "base/rounding.h"
#include "designer/widgets/image_list.h"
#include "gui/guard.h"
#include "gui/qt_color.h"
#include "gui/tessary_palette.h"
#include "gui/theme_utils.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>

namespace omx::designer
{

namespace
{

// The themed track: a sunken rounded face.
void drawTrackFace(QPainter& p, const QRect& track, bool enabled)
{
    // Enabled and disabled tracks differ in both the outer frame colour and the face colour.
    const Color frame = enabled ? rgbColor(158, 158, 158) : gui::ThemeDisabledFrameColor;
    const Color face = enabled ? rgbColor(188, 214, 244) : rgbColor(225, 225, 225);
    // The face is filled first, so the corner shading and both frames drawn after it sit on top.
    gui::fillSolid(p, track.adjusted(2, 2, -2, -2), face);
    static const std::uint8_t bottomRight[9] = { 0, 0, 0, 0, 0, 60, 0, 60, 145 };
    static const std::uint8_t bottomLeft[9] = { 0, 0, 0, 20, 0, 0, 100, 60, 0 };
    const QRect inner = track.adjusted(2, 2, -2, -2);
    gui::DrawAlphaPattern(p, inner.right() - 2, inner.bottom() - 2, clWhite, bottomRight);
    gui::DrawAlphaPattern(p, inner.left(), inner.bottom() - 2, clWhite, bottomLeft);
    // The inner frame blends the frame and white with the face; the rounded outer frame is drawn
    // last, over the track's outermost pixels.
    gui::DrawTwoColorFrame(p, track.adjusted(1, 1, -1, -1), gui::BlendColors(frame, face, 50),
        gui::BlendColors(clWhite, face, 75));
    gui::DrawRoundFrame(p, track, frame);
}

} // namespace

TTessarySlider::TTessarySlider(QWidget* parent)
    : QWidget(parent)
{
    // Default size; paintEvent always fills the full rectangle with BackColor, which is why the
    // widget can be marked opaque.
    resize(100, 20);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TTessarySlider::SetOrientation(TOrientation o)
{
    m_orientation = o;
    update();
}

void TTessarySlider::SetValue(int v)
{
    // The upper bound is max(m_min, m_max) so the clamp stays valid even when the maximum is below
    // the minimum; then every value becomes m_min. Example: range 0 to 100, v 150 gives 100.
    v = std::clamp(v, m_min, std::max(m_min, m_max));
    if (v == m_value)
        return;
    m_value = v;
    // repaint rather than update, so the thumb is already redrawn when the handler runs.
    repaint();
    // During a drag the release fires OnValueChange, so it is not fired here as well.
    if (!m_dragging)
        doValueChange();
}

void TTessarySlider::SetMinimum(int v)
{
    m_min = v;
    // Only raises the value to the new minimum; no event fires and the maximum is not checked.
    m_value = std::max(m_value, m_min);
    update();
}

void TTessarySlider::SetMaximum(int v)
{
    m_max = v;
    m_value = std::min(m_value, m_max);
    update();
}

void TTessarySlider::SetThumbImage(TImageList* list)
{
    m_thumbImage = list;
    if (!list) {
        ThumbImageIndex = -1;
    } else {
        // A vertical slider takes its width from max(image width, TrackWidth) and its thumb length
        // from the image height; a horizontal one swaps width and height. TrackWidth is read as it
        // is now, so setting a track image first lets the thumb sizing see its width.
        if (m_orientation == slVert) {
            resize(std::max(list->Width(), TrackWidth), height());
            ThumbHeight = list->Height();
        } else {
            resize(width(), std::max(list->Height(), TrackWidth));
            ThumbHeight = list->Width();
        }
        // An index already chosen is kept; only the -1 default moves to the first image.
        if (ThumbImageIndex == -1 && list->Count() > 0)
            ThumbImageIndex = 0;
    }
    update();
}

void TTessarySlider::SetTrackImage(TImageList* list)
{
    m_trackImage = list;
    if (!list) {
        TrackImageIndex = -1;
    } else {
        // The track image fixes the slider's length and TrackWidth; the other dimension is left as
        // it is.
        if (m_orientation == slVert) {
            resize(width(), list->Height());
            TrackWidth = list->Width();
        } else {
            resize(list->Width(), height());
            TrackWidth = list->Height();
        }
        if (TrackImageIndex == -1 && list->Count() > 0)
            TrackImageIndex = 0;
    }
    update();
}

void TTessarySlider::SetFeedbackPanel(QLabel* label)
{
    m_feedback = label;
    // The label stays hidden until the pointer enters the slider.
    if (m_feedback)
        m_feedback->hide();
}

void TTessarySlider::doValueChanging()
{
    // Both notifications refresh the label's text before calling the owner's handler.
    if (m_feedback)
        m_feedback->setText(QString::number(m_value));
    if (OnValueChanging)
        OnValueChanging();
}

void TTessarySlider::doValueChange()
{
    if (m_feedback)
        m_feedback->setText(QString::number(m_value));
    if (OnValueChange)
        OnValueChange();
}

int TTessarySlider::thumbPos() const
{
    const int range = m_max - m_min;
    // An empty range pins the thumb at offset 0 and avoids dividing by zero.
    if (range == 0)
        return 0;
    const int length = m_orientation == slHoriz ? width() : height();
    // Example: range 0 to 100, value 50, width 100 and ThumbHeight 10 give 0.5 x 90 = 45 pixels.
    return static_cast<int>(
        Round(static_cast<double>(m_value - m_min) / range * (length - ThumbHeight)));
}

QRect TTessarySlider::trackRect() const
{
    // The track runs the full length, TrackWidth thick and centred across the slider.
    if (m_orientation == slHoriz)
        return QRect(0, (height() - TrackWidth) / 2, width(), TrackWidth);
    return QRect((width() - TrackWidth) / 2, 0, TrackWidth, height());
}

QRect TTessarySlider::thumbRect() const
{
    const int p = thumbPos();
    if (m_orientation == slHoriz) {
        if (m_thumbImage)
            return QRect(
                p, (height() - m_thumbImage->Height()) / 2, ThumbHeight, m_thumbImage->Height());
        return QRect(p, 0, ThumbHeight, height() - 1);
    }
    // Vertically the offset counts up from the bottom, so larger values sit higher. Example:
    // height 100 and offset 45 give bottom 55 and a 10-pixel thumb from 45 to 55.
    const int bottom = height() - p;
    if (m_thumbImage)
        return QRect((width() - m_thumbImage->Width()) / 2, bottom - ThumbHeight,
            m_thumbImage->Width(), ThumbHeight);
    return QRect(0, bottom - ThumbHeight, width() - 1, ThumbHeight);
}

void TTessarySlider::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), gui::toQColor(BackColor));
    const QRect track = trackRect();
    const QRect thumb = thumbRect();
    const bool enabled = isEnabled();
    // The themed look is used only when both the high-colour display and themed-look flags are
    // set; otherwise the platform style draws below.
    if (gui::IsHiColorDisplay && gui::UseThemedLook) {
        if (m_trackImage) {
            m_trackImage->Draw(p, track.x(), track.y(), TrackImageIndex, enabled, BackColor);
        } else {
            drawTrackFace(p, track, enabled);
        }
        if (m_thumbImage) {
            m_thumbImage->Draw(p, thumb.x(), thumb.y(), ThumbImageIndex, enabled, BackColor);
            // A thumb image replaces the drawn thumb entirely.
            return;
        }
        // A disabled thumb is ThumbColor blended with a light grey.
        const Color thumbFace
            = enabled ? ThumbColor : gui::BlendColors(rgbColor(225, 225, 225), ThumbColor, 75);
        // The rectangle is grown by a pixel because the drawn thumb's rectangle is one pixel short
        // of the slider's height or width.
        gui::DrawButtonFace(p, thumb.adjusted(0, 0, 1, 1),
            enabled ? gui::ThemeFrameColor : gui::ThemeDisabledFrameColor, ColorToRGB(thumbFace),
            true);
        return;
    }
    QStyleOptionButton option;
    option.initFrom(this);
    option.rect = track;
    option.state |= QStyle::State_Sunken;
    // The sunken command-button panel draws the track, and its inside is then refilled with
    // BackColor to leave only the rim.
    style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &option, &p, this);
    p.fillRect(track.adjusted(2, 2, -2, -2), gui::toQColor(BackColor));
    option.rect = thumb;
    option.state &= ~QStyle::State_Sunken;
    option.state |= QStyle::State_Raised;
    style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &option, &p, this);
    // The thumb's inside is filled only when ThumbColor differs from BackColor; otherwise the
    // style's own face stays.
    if (ThumbColor != BackColor)
        p.fillRect(thumb.adjusted(2, 2, -2, -2), gui::toQColor(ThumbColor));
    // A disabled slider is covered with a checkerboard of button-face points, every other pixel,
    // shifted by one on odd rows.
    if (!enabled) {
        p.setPen(gui::toQColor(clBtnFace));
        for (int y = 0; y < height(); ++y)
            for (int x = (y & 1); x < width(); x += 2)
                p.drawPoint(x, y);
    }
}

void TTessarySlider::mousePressEvent(QMouseEvent* event)
{
    gui::guarded([&] {
        if (event->button() != Qt::LeftButton)
            return;
        const QPoint pos = event->position().toPoint();
        const QRect thumb = thumbRect();
        // A press on the thumb starts a drag; m_grab keeps where in the thumb it was pressed, so
        // the thumb does not jump to the pointer.
        if (thumb.contains(pos)) {
            m_dragging = true;
            m_grab = m_orientation == slHoriz ? pos.x() - thumb.left() : pos.y() - thumb.top();
            return;
        }
        // A press beside the thumb steps the value by one towards the press, through SetValue so
        // OnValueChange fires at once; vertically, above the thumb means larger.
        if (m_orientation == slHoriz)
            SetValue(m_value + (pos.x() < thumb.left() ? -1 : 1));
        else
            SetValue(m_value + (pos.y() < thumb.top() ? 1 : -1));
    });
}

void TTessarySlider::mouseMoveEvent(QMouseEvent* event)
{
    gui::guarded([&] {
        if (!m_dragging)
            return;
        const QPoint pos = event->position().toPoint();
        const int range = m_max - m_min;
        int v;
        if (m_orientation == slHoriz) {
            // span is at least 1 so a slider no longer than its thumb does not divide by zero.
            // Example: width 100, ThumbHeight 10, range 0 to 100, x 50 with m_grab 5 gives 45 / 90
            // x 100 = 50.
            const int span = std::max(1, width() - ThumbHeight);
            v = m_min
                + static_cast<int>(Round(static_cast<double>(pos.x() - m_grab) / span * range));
        } else {
            const int span = std::max(1, height() - ThumbHeight);
            // Vertically the value counts down from m_max as the thumb's top moves down, matching
            // the bottom-up offset of thumbRect.
            v = m_max
                - static_cast<int>(Round(static_cast<double>(pos.y() - m_grab) / span * range));
        }
        v = std::clamp(v, m_min, std::max(m_min, m_max));
        // Only OnValueChanging fires while moving; OnValueChange waits for the release.
        if (v != m_value) {
            m_value = v;
            repaint();
            doValueChanging();
        }
    });
}

void TTessarySlider::mouseReleaseEvent(QMouseEvent*)
{
    gui::guarded([&] {
        if (!m_dragging)
            return;
        // The flag is cleared before OnValueChange runs, so a SetValue call from the handler fires
        // its own change.
        m_dragging = false;
        // Fires at the end of every drag, even when the value ended where it began.
        doValueChange();
    });
}

void TTessarySlider::enterEvent(QEnterEvent*)
{
    // The text is refreshed on entry because SetMinimum and SetMaximum change the value without
    // touching the label.
    if (m_feedback) {
        m_feedback->setText(QString::number(m_value));
        m_feedback->show();
    }
}

void TTessarySlider::leaveEvent(QEvent*)
{
    if (m_feedback)
        m_feedback->hide();
}

void TTessarySlider::changeEvent(QEvent* event)
{
    // The painted colours depend on isEnabled, so an enable change repaints.
    if (event->type() == QEvent::EnabledChange)
        update();
    QWidget::changeEvent(event);
}

} // namespace omx::designer
