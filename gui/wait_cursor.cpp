/*
 * Pushes the wait cursor onto Qt's override stack for the object's lifetime; m_on makes sure it is
 * popped at most once, by restore or by the destructor.
 */
#include "gui/wait_cursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace omx::gui
{

WaitCursor::WaitCursor()
    : m_on(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr)
{
    if (m_on)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

WaitCursor::~WaitCursor()
{
    restore();
}

void WaitCursor::restore()
{
    if (m_on)
        QGuiApplication::restoreOverrideCursor();
    m_on = false;
}

} // namespace omx::gui
