#pragma once

#include <QWidget>

// The horizontal and vertical rulers beside the design surface: ticks every
// ruler step, longer ones at half and whole divisions, labels in the ruler
// unit; they follow the surface's offset in the scroll area.

namespace omx::designer
{

class SurfaceController;

class Ruler : public QWidget
{
public:
    Ruler(Qt::Orientation orientation, SurfaceController& controller, QWidget* parent);
    // Where page position 0 lies in the ruler, and the page's length.
    void setOrigin(int origin, int length);
    // The printer's dots per inch that the Pixels unit counts in.
    void setResolution(int dotsPerInch) { m_dpi = dotsPerInch; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::Orientation m_orientation;
    SurfaceController& m_controller;
    int m_origin = 0;
    int m_length = 0;
    int m_dpi = 600;
};

} // namespace omx::designer
