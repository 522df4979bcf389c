#pragma once

// Ctrl+C in a message dialog: a beep, then the dialog's whole text to the
// clipboard. Every deliverable beeps with the system's default sound; the
// run-time plug-in installs its own beep (runtime_patches/).

#include <QString>

#include <functional>

class QMessageBox;

namespace omx::gui
{

// The beep Ctrl+C sounds; an empty function restores the default sound.
void SetMessageDialogBeep(std::function<void()> beep);
// Sounds the installed beep.
void MessageDialogBeep();
// The installed beep; empty for the default sound.
const std::function<void()>& InstalledMessageDialogBeep();

// Ctrl+C with no other modifier in `box` beeps and puts MessageDialogText
// on the clipboard; any other key is left to the box. The handler lives as
// long as the box.
void InstallMessageDialogCopy(QMessageBox& box);

// The caption, the text and the button captions between dashed lines, one
// item a line, as message boxes copy themselves.
QString MessageDialogText(const QMessageBox& box);

} // namespace omx::gui
