#pragma once

// A palette-aware paint box: what it paints and how it answers the mouse
// are its owner's functions.

#include "base/color.h"

#include <QWidget>

#include <functional>

namespace omx::designer
{

class TTessaryPaintBox : public QWidget
{
public:
    explicit TTessaryPaintBox(QWidget* parent = nullptr);
    Color BoxColor = clBtnFace;
    std::function<void(QPainter&)> OnPaint;
    std::function<void(QMouseEvent*)> OnMouseDown, OnMouseMove, OnMouseUp, OnDblClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

} // namespace omx::designer
