#pragma once

// TTessaryDivider: a separator line, etched (a shadow and a highlight line)
// or dotted (a shadow pixel every third pixel), across the middle of the
// control, vertical or horizontal.

#include <QImage>
#include <QWidget>

namespace omx::gui
{

enum TDividerOrientation { doVertical, doHorizontal };
enum TDividerStyle { dsSolid, dsDotted };

class TTessaryDivider : public QWidget
{
public:
    explicit TTessaryDivider(QWidget* parent = nullptr);

    TDividerOrientation Orientation() const { return m_orientation; }
    void setOrientation(TDividerOrientation orientation);
    TDividerStyle Style() const { return m_style; }
    void setStyle(TDividerStyle style);

    // The face exactly as the divider shows it (the parent's background
    // where no line is drawn is the button face here).
    QImage renderFace() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void drawLines(QImage& face) const;

    TDividerOrientation m_orientation = doVertical;
    TDividerStyle m_style = dsDotted;
};

} // namespace omx::gui
