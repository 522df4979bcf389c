#pragma once

// The QApplication widget tests need: made on first use and kept for the
// rest of the test program (Qt allows one per process).

#include <QApplication>

namespace omx::test
{

inline void ensureWidgetsApplication()
{
    static int argc = 1;
    static char name[] = "omx_widget_tests";
    static char* argv[] = { name, nullptr };
    if (!QApplication::instance())
        new QApplication(argc, argv);
}

} // namespace omx::test
