// tqhost: the stand-in for the Tessary host. Loads a plug-in library, makes
// the host's start-up calls and runs one publication script, headless or
// (tqhost-gui) with the page window.
// Usage and the script language: docs/tqhost.md.
//
// Built twice: tqhost links no Qt, so a headless run starts as fast as the
// plug-in allows; tqhost-gui (OMBREXA_HOST_GUI) also shows the page window.
// tqhost hands a run with --gui to tqhost-gui beside it.

#if OMBREXA_HOST_GUI
#include "host/gui_pages.h"
#include "host/host_dialogs.h"
#endif
#include "host/host_core.h"

#include "base/byte_stream.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using namespace omx::host;

constexpr const char* kUsage
    = "usage: tqhost [--plugin PATH] [--design] [--host-version N] [--var NAME=VALUE]...\n"
      "              [--dump-vars] [--gui [--screenshot PNG]] SCRIPT\n"
      "       tqhost [--plugin PATH] [--host-version N] [--var NAME=VALUE]...\n"
      "              [--publication SCRIPT] --edit ACTION [TEXT]...\n"
      "\n"
      "Runs the publication script SCRIPT with an Ombrexa plug-in library\n"
      "(by default Ombrexa.tqr beside tqhost; with --design or --edit Ombrexa.tqp).\n"
      "  --plugin PATH       the plug-in library to load\n"
      "  --design            load the design-time library\n"
      "  --host-version N    the host version reported to the plug-in, a number\n"
      "                      (default 552; 409 means 4.0.9)\n"
      "  --var NAME=VALUE    sets a variable before the script runs\n"
      "  --dump-vars         prints every variable as [name]=value at the end\n"
      "  --gui               shows the page with its Rectangle objects; on a display\n"
      "                      it stays open after the script until it is closed\n"
      "                      (offscreen without a display, ending with the script)\n"
      "  --screenshot PNG    with --gui: writes the page as shown when the script\n"
      "                      ends, then ends the run (nothing waits for a person)\n"
      "  --edit ACTION       opens the action editor for ACTION (name or id) with the\n"
      "                      parameter texts TEXT... on the display and prints the\n"
      "                      texts that come back, one a line\n"
      "  --publication SCRIPT  with --edit: the publication the editor works for\n"
      "Exit status: 0 the script ran to its end (or ran Quit), 1 it stopped on a\n"
      "run-time error, 2 syntax error, unusable arguments or no display for --gui\n"
      "or --edit, 3 the plug-in cannot be loaded. With --edit: 0 OK (the texts\n"
      "follow), 1 Cancel. Errors that actions report do not change the status.\n";

struct Arguments {
    std::string plugin;
    bool design = false;
    std::string hostVersion = "552";
    std::vector<std::pair<std::string, std::string>> variables;
    bool dumpVars = false;
    bool gui = false;
    std::string screenshot;
    std::string script;
    // --edit: the action and its parameter texts.
    std::string edit;
    std::vector<std::string> editParams;
};

fs::path programFolder(const char* argv0)
{
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        self = fs::absolute(argv0, ec);
    return self.parent_path();
}

// The plug-in reads the host version as a plain decimal number: digits,
// with at most one decimal point among them.
bool usableHostVersion(const std::string& text)
{
    bool digit = false, point = false;
    for (const char c : text) {
        if (c >= '0' && c <= '9')
            digit = true;
        else if (c == '.' && !point)
            point = true;
        else
            return false;
    }
    return digit;
}

// Reads the script file (a regular file only: a pipe or a device named
// as the script is refused at once); says why it cannot and answers false.
bool readScript(const std::string& path, std::string& text)
{
    try {
        const auto bytes = omx::readFile(path);
        text.assign(bytes.begin(), bytes.end());
        return true;
    } catch (const omx::FileError& e) {
        std::cerr << "tqhost: cannot read " << path << ": " << e.reason() << "\n";
        return false;
    }
}

// Returns false (after printing why) when the arguments are unusable.
bool parseArguments(int argc, char** argv, Arguments& args)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                std::cerr << "tqhost: " << a << " needs a value\n";
                return false;
            }
            out = argv[++i];
            return true;
        };
        if (a == "--plugin") {
            if (!value(args.plugin))
                return false;
        } else if (a == "--design") {
            args.design = true;
        } else if (a == "--host-version") {
            if (!value(args.hostVersion))
                return false;
            if (!usableHostVersion(args.hostVersion)) {
                std::cerr << "tqhost: --host-version wants a number such as 552 (409 means "
                             "4.0.9), not "
                          << args.hostVersion << "\n";
                return false;
            }
        } else if (a == "--var") {
            std::string pair;
            if (!value(pair))
                return false;
            const auto eq = pair.find('=');
            if (eq == std::string::npos || eq == 0) {
                std::cerr << "tqhost: --var wants NAME=VALUE, not " << pair << "\n";
                return false;
            }
            args.variables.emplace_back(pair.substr(0, eq), pair.substr(eq + 1));
        } else if (a == "--dump-vars") {
            args.dumpVars = true;
        } else if (a == "--gui") {
            args.gui = true;
        } else if (a == "--screenshot") {
            if (!value(args.screenshot))
                return false;
        } else if (a == "--edit") {
            if (!value(args.edit))
                return false;
            for (++i; i < argc; ++i)
                args.editParams.push_back(argv[i]);
        } else if (a == "--publication") {
            if (!value(args.script))
                return false;
        } else if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            std::exit(0);
        } else if (!a.empty() && a[0] == '-' && a != "-") {
            std::cerr << "tqhost: unknown option " << a << "\n" << kUsage;
            return false;
        } else if (args.script.empty()) {
            args.script = a;
        } else {
            std::cerr << "tqhost: one script only\n" << kUsage;
            return false;
        }
    }
    if (args.script.empty() && args.edit.empty()) {
        std::cerr << kUsage;
        return false;
    }
    if (!args.screenshot.empty() && !args.gui) {
        std::cerr << "tqhost: --screenshot needs --gui\n" << kUsage;
        return false;
    }
    return true;
}

#if !OMBREXA_HOST_GUI
// Runs the same command line in tqhost-gui; returns only when it cannot.
int runGuiHost(const char* argv0, char** argv)
{
    const std::string gui = (programFolder(argv0) / "tqhost-gui").string();
    std::vector<char*> args(argv, argv + 1);
    args[0] = const_cast<char*>(gui.c_str());
    for (char** a = argv + 1; *a; ++a)
        args.push_back(*a);
    args.push_back(nullptr);
    std::cout.flush();
    execv(gui.c_str(), args.data());
    std::cerr << "tqhost: --gui needs " << gui << ": " << std::strerror(errno) << "\n";
    return exitLoadError;
}
#endif

#if OMBREXA_HOST_GUI
// The application on the display; null, with the reason on standard error,
// when the display named cannot be reached.
std::unique_ptr<GuiPages> openDisplay(int& argc, char** argv)
{
    try {
        return std::make_unique<GuiPages>(argc, argv);
    } catch (const std::runtime_error& e) {
        std::cerr << "tqhost: " << e.what() << "\n";
        return nullptr;
    }
}

// --edit: the action editor on the display; the texts that come back are
// printed one a line.
int editAction(int argc, char** argv, const Arguments& args)
{
    std::unique_ptr<GuiPages> display = openDisplay(argc, argv);
    if (!display)
        return exitSyntaxError;
    GuiPages& pages = *display;
    HostOptions options;
    options.pluginPath
        = !args.plugin.empty() ? args.plugin : (programFolder(argv[0]) / "Ombrexa.tqp").string();
    options.hostVersion = args.hostVersion;
    options.freshInstance = false;
    options.headless = false;
    options.pageImage = [&pages](const std::vector<PageObject>& objects, const std::string&,
                            std::string& answer) { return pages.pageImage(objects, answer); };
    // The author answers the editor's pickers (variables, colours, objects,
    // file options) in the host's dialogs.
    AttachHostPickers(options);
    Host host(options);
    if (!args.script.empty()) {
        std::string text;
        if (!readScript(args.script, text))
            return exitSyntaxError;
        // The author edits actions while writing the script: the editor
        // needs only its subroutines, variables and objects.
        host.setScript(readPublication(text, args.script));
    }
    for (const auto& [name, value] : args.variables)
        host.setVariable(name, value);
    try {
        host.load();
    } catch (const LoadError& e) {
        std::cerr << "tqhost: cannot load the plug-in " << options.pluginPath << ": " << e.what()
                  << "\n";
        return exitLoadError;
    }
    const Registration* action = host.findAction(args.edit);
    if (!action)
        for (const auto& r : host.registrations())
            if (r.id != 0 && std::to_string(r.id) == args.edit)
                action = &r;
    if (!action) {
        std::cerr << "tqhost: unknown action " << args.edit << "\n";
        host.unload();
        return exitSyntaxError;
    }
    if (static_cast<int>(args.editParams.size()) > action->count) {
        std::cerr << "tqhost: " << action->name << " takes " << action->count << " parameters\n";
        host.unload();
        return exitSyntaxError;
    }
    std::vector<std::string> params = args.editParams;
    params.resize(static_cast<std::size_t>(action->count));
    const bool confirmed = host.editAction(action->id, params);
    if (confirmed)
        for (const auto& p : params)
            std::cout << p << "\n";
    std::cout.flush();
    host.unload();
    return confirmed ? 0 : 1;
}
#endif

} // namespace

int main(int argc, char** argv)
{
    Arguments args;
    if (!parseArguments(argc, argv, args))
        return exitSyntaxError;
#if !OMBREXA_HOST_GUI
    if (args.gui || !args.edit.empty())
        return runGuiHost(argv[0], argv);
#else
    if (!args.edit.empty())
        return editAction(argc, argv, args);
#endif

    std::string scriptText;
    if (!readScript(args.script, scriptText))
        return exitSyntaxError;
    // No action of the run writes over the script it runs.
    const omx::FileInUse runningScript(args.script, "the running script");

    HostOptions options;
    options.pluginPath = !args.plugin.empty()
        ? args.plugin
        : (programFolder(argv[0]) / (args.design ? "Ombrexa.tqp" : "Ombrexa.tqr")).string();
    options.hostVersion = args.hostVersion;
    options.freshInstance = false;
#if OMBREXA_HOST_GUI
    // A person can use the page only on a display; a run that writes a
    // screenshot is unattended like a headless one: nothing waits for an
    // answer and the run ends with the script.
    std::unique_ptr<GuiPages> pages;
    bool attended = false;
    if (args.gui) {
        pages = openDisplay(argc, argv);
        if (!pages)
            return exitSyntaxError;
        attended = GuiPages::displayed() && args.screenshot.empty();
        pages->attach(options, attended);
    }
#endif
    Host host(options);
    int status = runScriptFile(host, scriptText, args.script, args.variables);
#if OMBREXA_HOST_GUI
    // After the script's last line the page stays for the person until it
    // is closed (or a subroutine runs Quit).
    if (attended && host.loaded() && !host.quitRequested()
        && (status == exitOk || status == exitScriptError))
        pages->holdOpen();
    // A screenshot that cannot be written is an argument the run could not
    // use: the run does not end as if all went well.
    if (pages && !args.screenshot.empty() && !pages->saveScreenshot(args.screenshot)) {
        std::cerr << "tqhost: cannot write the screenshot " << args.screenshot << "\n";
        if (status == exitOk)
            status = exitSyntaxError;
    }
#endif
    if (args.dumpVars && status != exitSyntaxError && status != exitLoadError)
        for (const auto& [name, value] : host.variables())
            std::cout << "[" << name << "]=" << value << "\n";
    std::cout.flush();
    host.unload();
#if OMBREXA_HOST_GUI
    pages.reset();
#endif
    return status;
}
