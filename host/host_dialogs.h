#pragma once

// The host's pickers on screen (tqhost --edit): the dialogs with which the
// author answers the action editor's numbered queries 8 (a Rectangle object
// of the page), 10 (a colour), 14 (a variable) and 16 (the advanced file
// options). Each opens over the active window (the action editor) and waits
// for the author.

#include "host/host_core.h"

namespace omx::host
{

// Sets the four pickers of `options` to the dialogs below.
void AttachHostPickers(HostOptions& options);

// "Insert Variable": a list of `names` (object name "Variables"); OK or a
// double click answers the chosen one.
bool PickVariableDialog(const std::vector<std::string>& names, std::string& answer);
// The colour dialog, starting at `color`.
bool PickColorDialog(Color& color);
// "Select Object": a list of the objects' names (object name "Objects"),
// `current` chosen at the start (without regard to case).
bool PickObjectDialog(
    const std::vector<PageObject>& objects, const std::string& current, std::string& answer);
// "Advanced File Options": the file (a line edit "File" with a browse
// button: a save dialog when the publication writes the file, an open
// dialog otherwise), and how the publication names it: "FullPath" or, for a
// file in the publication's folder, "PublicationFolder" ("[PubDir]..."),
// chosen at the start when it applies. A file the publication reads must
// exist.
bool FileOptionsDialog(const FileOptionsRequest& request, std::string& answer);

} // namespace omx::host
