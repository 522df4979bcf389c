#pragma once

// The one headless switch, without Qt: everything that would wait for a
// person (message boxes, modal dialogs, windows) asks isHeadless() first.
// The plug-in's core asks it too, before it loads anything that can show.

namespace omx::gui
{

// True when nothing may wait for a person. Starts as the environment variable
// OMBREXA_HEADLESS says (set and not "0"); setHeadless overrides it.
bool isHeadless();
void setHeadless(bool headless);

} // namespace omx::gui
