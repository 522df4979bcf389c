#include "runtime_patches/runtime_patches.h"

#include "gui/message_dialog_copy.h"

#include <QApplication>

namespace omx
{

void PlatformBeep()
{
    QApplication::beep();
}

void InstallRunTimePatches()
{
    SetMessageDialogBeep(&PlatformBeep);
}

} // namespace omx
