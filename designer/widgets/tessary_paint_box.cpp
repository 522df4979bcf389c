/*
 * Forwards painting and mouse presses, moves, releases and double clicks to optional std::function
 * hooks, each run inside gui::guarded; an event without a hook does nothing.
 */
#include "designer/widgets/tessary_paint_box.h"

#include "gui/guard.h"

#include <QPainter>

namespace omx::designer
{

TTessaryPaintBox::TTessaryPaintBox(QWidget* parent)
    : QWidget(parent)
{
    // The widget is marked opaque, so Qt does not clear it first and OnPaint is expected to cover
    // the whole box.
    resize(105, 105);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TTessaryPaintBox::paintEvent(QPaintEvent*)
{
    gui::guarded([&] {
        QPainter p(this);
        if (OnPaint)
            OnPaint(p);
    });
}

void TTessaryPaintBox::mousePressEvent(QMouseEvent* event)
{
    gui::guarded([&] {
        if (OnMouseDown)
            OnMouseDown(event);
    });
}

void TTessaryPaintBox::mouseMoveEvent(QMouseEvent* event)
{
    gui::guarded([&] {
        if (OnMouseMove)
            OnMouseMove(event);
    });
}

void TTessaryPaintBox::mouseReleaseEvent(QMouseEvent* event)
{
    gui::guarded([&] {
        if (OnMouseUp)
            OnMouseUp(event);
    });
}

void TTessaryPaintBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    gui::guarded([&] {
        if (OnDblClick)
            OnDblClick(event);
    });
}

} // namespace omx::designer
