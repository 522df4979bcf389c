#include "gui/gui_application.h"

#include <QGuiApplication>

#include <cstdlib>

namespace omx::gui
{

bool EnsureGuiApplication()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        return qobject_cast<QGuiApplication*>(app) != nullptr;
    const auto unset = [](const char* name) {
        const char* v = std::getenv(name);
        return !v || !*v;
    };
    if (unset("QT_QPA_PLATFORM") && unset("DISPLAY") && unset("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt keeps a reference to argc and argv for the application's life.
    static int argc = 1;
    static char name[] = "ombrexa";
    static char* argv[] = { name, nullptr };
    // Never destroyed: the host may still draw while the process ends.
    new QGuiApplication(argc, argv);
    return true;
}

} // namespace omx::gui
