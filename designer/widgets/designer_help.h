#pragma once

// The designer's help: HTML pages in the folder named like the program with
// ".help" in place of its extension (build/bin/layvane.help), shown in the
// help viewer at a topic such as "ThePageMenu.html#PageProperties".

#include <string>

namespace omx::designer
{

// The help folder: the one set by SetDesignerHelpFolder, else the
// program's path with ".help" in place of its extension.
std::string DesignerHelpFolder();
// Puts the help elsewhere (tests; empty: back to the program's).
void SetDesignerHelpFolder(const std::string& folder);

// Opens `topic` in the help viewer. Help that is not installed is said in
// the designer's message box, naming the folder; the answer is then false.
bool ShowDesignerHelp(const std::string& topic);

} // namespace omx::designer
