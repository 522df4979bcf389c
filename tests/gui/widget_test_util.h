#pragma once

// Small helpers of the widget tests: pixels as the class library's colours
// and a place to save faces for looking at them.

#include "base/color.h"

#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>

#include <cstdlib>
#include <string>

namespace omx::test
{

inline Color pixelAt(const QImage& image, int x, int y)
{
    const QRgb p = image.pixel(x, y);
    return rgbColor(unsigned(qRed(p)), unsigned(qGreen(p)), unsigned(qBlue(p)));
}

// Sends the enter or leave event a real pointer would.
inline void hover(QWidget& w, bool inside)
{
    if (inside) {
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(&w, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&w, &leave);
    }
}

// A left-button press and release at `at`.
inline void click(QWidget& w, QPoint at)
{
    const QPointF global = w.mapToGlobal(QPointF(at));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton,
        Qt::NoModifier);
    QApplication::sendEvent(&w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton,
        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &release);
}

// Saves the widget's grab as <OMX_WIDGET_SHOTS>/<name>.png when that
// variable names a folder (used to look at the controls by eye).
inline void saveShot(QWidget& widget, const std::string& name)
{
    if (const char* dir = std::getenv("OMX_WIDGET_SHOTS"))
        widget.grab().save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
}

} // namespace omx::test
