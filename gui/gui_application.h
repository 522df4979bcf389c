#pragma once

// Drawing text and writing PDF files need a running QGuiApplication (fonts
// live there). A host that runs scripts headless starts none; printing
// into a file must still work there.

namespace omx::gui
{

// Makes sure a QGuiApplication runs: the one there is, else a new one that
// lives until the process ends, on the offscreen platform when no display
// is named (QT_QPA_PLATFORM unset and neither DISPLAY nor WAYLAND_DISPLAY
// set). False when the process runs a Qt application without a GUI, which
// cannot be replaced.
bool EnsureGuiApplication();

} // namespace omx::gui
