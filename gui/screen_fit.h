#pragma once

// Dialogs that fit the screen they open on. A dialog laid out for a larger
// screen (or a large scale factor) would reach past the screen's edges, its
// OK and Cancel out of the mouse's reach: when it is shown, a dialog larger
// than the screen's available area shrinks to that area and its contents
// scroll; one that fits is only moved wholly onto the screen.

class QWidget;

namespace omx::gui
{

// Fits `window` (a top-level widget) to the available area of its screen
// now: nothing when it fits, else its contents move into a scroll area (once)
// and the window takes the area's size, less its frame.
void FitToScreen(QWidget& window);

// From now on every dialog of the application is fitted when it is shown
// and when it grows. Called by the designer's window and the action editor;
// once is enough.
void FitDialogsToScreen();

} // namespace omx::gui
