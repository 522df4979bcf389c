#pragma once

// tqhost --gui: the publication's page as a window with its Rectangle
// objects as native child widgets, so that the plug-in can parent its table
// windows into them (query 7 answers an object's window id). The page is the
// host's main window: the plug-in places its popups in its client
// coordinates. Without a display Qt's offscreen platform is used, so the same
// run works anywhere; only on a display can a person see and use the page.

#include "host/host_core.h"
#include "host/script.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace omx::host
{

class GuiPages
{
public:
    // Creates the application object unless one exists; call before the
    // plug-in is loaded. A local X display that does not accept connections
    // within ten seconds (a server still starting) throws
    // std::runtime_error, where the toolkit would abort the process.
    GuiPages(int& argc, char** argv);
    ~GuiPages();
    GuiPages(const GuiPages&) = delete;
    GuiPages& operator=(const GuiPages&) = delete;

    // True when a person can see the page: a real display, not Qt's
    // offscreen (or minimal) platform.
    static bool displayed();

    // Hands the page to a host: the main window, the object windows of
    // query 7 and, when a person attends the run (`attended`), a plug-in
    // that is not headless (its questions and windows show), errors shown
    // on screen and Quit ending holdOpen. An unattended run stays headless.
    void attach(HostOptions& options, bool attended);

    // Shows the page with the script's objects (made once) and returns its
    // window id, the host's main window.
    std::uintptr_t showPage(const std::vector<PageObject>& objects);
    // Query 7: the decimal window id of the object named `name` (without
    // regard to case), showing the page first. False when the script
    // declares no such object.
    bool objectWindow(
        const std::vector<PageObject>& objects, const std::string& name, std::string& answer);
    // Query 11: a picture of the page (the page window as shown, or the
    // script's objects drawn on a blank page when it is not shown), written
    // as a PNG file in a private folder that lives as long as this object.
    bool pageImage(const std::vector<PageObject>& objects, std::string& answer);
    // The page window (null before showPage).
    QWidget* page() const;

    // The host's error display on screen: a message box over the page with
    // the caption "Error", a warning icon and an OK button. An error that
    // comes while such a box is open is not shown again.
    void showError(const std::string& text);

    // After the script's last line: lets the person use the page (keyboard,
    // mouse, the plug-in's windows) until the page is closed or quit() is
    // called. Returns at once when there is no page or it is closed.
    void holdOpen();
    // Ends holdOpen (the script ran Quit).
    void quit();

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
