/*
 * The platform beep, taken from Qt, becomes the beep message dialogs sound before they copy on
 * Ctrl+C.
 */
#include "runtime_patches/runtime_patches.h"

#include "gui/message_dialog_copy.h"

#include <QApplication>

using namespace omx::gui;

namespace omx::patches
{

void PlatformBeep()
{
    QApplication::beep();
}

void InstallRunTimePatches()
{
    SetMessageDialogBeep(&PlatformBeep);
}

} // namespace omx::patches
