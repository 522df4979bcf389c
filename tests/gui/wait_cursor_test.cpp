/*
 * Checks that WaitCursor puts a wait override cursor in place for its lifetime and takes it off
 * either at scope end or at an early restore(). After a second restore() and the destructor, an
 * override set before it stays in place.
 */
#include "gui/wait_cursor.h"

#include <QCursor>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace omx::gui
{
namespace
{

// Returns BlankCursor when there is no override, a shape no check expects.
Qt::CursorShape overrideShape()
{
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor ? cursor->shape() : Qt::BlankCursor;
}

TEST(WaitCursor, ShownForItsScopeOrUntilRestored)
{
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    {
        WaitCursor wait;
        EXPECT_EQ(overrideShape(), Qt::WaitCursor);
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // An earlier override stays once the wait is over, also when restored
    // early and then left.
    QGuiApplication::setOverrideCursor(Qt::IBeamCursor);
    {
        WaitCursor wait;
        EXPECT_EQ(overrideShape(), Qt::WaitCursor);
        wait.restore();
        EXPECT_EQ(overrideShape(), Qt::IBeamCursor);
        wait.restore();
        EXPECT_EQ(overrideShape(), Qt::IBeamCursor);
    }
    EXPECT_EQ(overrideShape(), Qt::IBeamCursor);
    QGuiApplication::restoreOverrideCursor();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

} // namespace
} // namespace omx::gui
