#pragma once

#include "designer/widgets/image_list.h"

#include "base/color.h"

#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <functional>

// The designer's slider: horizontal or vertical, with an optional feedback
// label and the themed look.

namespace omx::designer
{

class TTessarySlider : public QWidget
{
public:
    enum TOrientation { slHoriz = 0, slVert = 1 };
    explicit TTessarySlider(QWidget* parent = nullptr);

    TOrientation Orientation() const { return m_orientation; }
    void SetOrientation(TOrientation o);
    int Minimum() const { return m_min; }
    int Maximum() const { return m_max; }
    int Value() const { return m_value; }
    // Limited to the range; a change repaints and, unless dragging, fires
    // OnValueChange.
    void SetValue(int v);
    // Store the limit and pull Value inside it without events.
    void SetMinimum(int v);
    void SetMaximum(int v);
    int TrackWidth = 8;
    int ThumbHeight = 10;
    Color ThumbColor = clBtnFace;
    Color BackColor = rgbColor(240, 240, 240);
    // Image skins of the themed look (not owned; forgotten when the list
    // goes). A thumb image list sizes the slider across to max(image,
    // TrackWidth) and makes ThumbHeight the image's length along it; a
    // track image list makes the slider's length and TrackWidth the image's.
    // The index becomes 0 when it was -1 and the list has images; no list,
    // -1.
    void SetThumbImage(TImageList* list);
    void SetTrackImage(TImageList* list);
    TImageList* ThumbImage() const { return m_thumbImage; }
    TImageList* TrackImage() const { return m_trackImage; }
    int ThumbImageIndex = -1;
    int TrackImageIndex = -1;
    // Shows Value while the pointer is over the slider.
    void SetFeedbackPanel(QLabel* label);
    std::function<void()> OnValueChange, OnValueChanging;

    QRect thumbRect() const;
    QRect trackRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void doValueChanging();
    void doValueChange();
    int thumbPos() const;
    TOrientation m_orientation = slHoriz;
    int m_min = 0, m_max = 100, m_value = 0;
    bool m_dragging = false;
    int m_grab = 0;
    QLabel* m_feedback = nullptr;
    QPointer<TImageList> m_thumbImage, m_trackImage;
};

} // namespace omx::designer
