#pragma once

// What only the run-time plug-in does: its message dialogs beep on Ctrl+C
// with the beep of the system family before they copy their text. Linked
// into Ombrexa.tqr alone.

namespace omx::patches
{

// The system family's beep. Linux counts as the newer family, whose beep
// is the system's default sound (the older family's speaker beep has no
// system here to run on).
void PlatformBeep();

// Message dialogs beep with PlatformBeep on Ctrl+C. Called once when the
// run-time library starts.
void InstallRunTimePatches();

} // namespace omx::patches
