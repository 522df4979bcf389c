#pragma once

// tqhost --gui: the publication's page as a window with its Rectangle
// objects as native child widgets, so that the plug-in can parent its table
// windows into them (query 7 answers an object's window id). Without a
// display Qt's offscreen platform is used, so the same run works anywhere.

#include "host/script.h"

#include <memory>
#include <string>
#include <vector>

namespace omx::host
{

class GuiPages
{
public:
    // Creates the application object; call before the plug-in is loaded.
    GuiPages(int& argc, char** argv);
    ~GuiPages();
    GuiPages(const GuiPages&) = delete;
    GuiPages& operator=(const GuiPages&) = delete;

    // Query 7: the decimal window id of the object named `name` (without
    // regard to case), creating the page and its objects on first use.
    // False when the script declares no such object.
    bool objectWindow(
        const std::vector<PageObject>& objects, const std::string& name, std::string& answer);
    // Lets the window system and the plug-in's posted events run.
    void processEvents();
    // Writes the page as it is shown to a PNG file; false when there is no
    // page or the file cannot be written.
    bool saveScreenshot(const std::string& path);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace omx::host
