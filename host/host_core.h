#pragma once

#include "host/interpreter.h"
#include "host/plugin_library.h"
#include "host/script.h"

#include "base/color.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The host side of the plug-in boundary: loads a plug-in library, hands it
// the callbacks, keeps the variables, answers the numbered queries and runs
// publication scripts. tqhost is a thin command line around it; the tests
// use it as an in-process host that records every callback.

namespace omx::host
{

// Exit statuses of a script run.
enum ExitStatus : int {
    exitOk = 0, // the script ran to its end
    exitScriptError = 1, // the script failed while running (unknown subroutine, ...)
    exitSyntaxError = 2, // the script could not be parsed or names an unknown action
    exitLoadError = 3, // the plug-in could not be loaded
};

// What the action editor hands to the host's advanced file options (query
// 16), read from its five lines.
struct FileOptionsRequest {
    std::string file;
    // Where a file dialog starts when `file` names no folder.
    std::string folder;
    // "Description|*.a;*.b|Description|*.*", as the editor's file frames have it.
    std::string filter;
    // The publication writes the file (an output, a database) / reads it.
    bool writesFile = false;
    bool readsFile = false;
    // The publication's folder ("[PubDir]", ending with "/"), empty without
    // a publication.
    std::string publicationFolder;
};

// The five lines of query 16, separated by CR: file, folder, filter and two
// flags "True" or "False" (without regard to case); missing lines are empty
// or false.
FileOptionsRequest ParseFileOptionsRequest(const std::string& input);
// `file` written as "[PubDir]" and its path below `publicationFolder` when
// it lies there (the publication then finds it wherever it is copied), else
// unchanged.
std::string PublicationRelativePath(const std::string& file, const std::string& publicationFolder);
// The file a publication's file name stands for, as the actions read it: a
// leading "!" dropped, "[PubDir]" and a name without a folder in
// `publicationFolder`, any other name as written (so without a publication).
std::string PublicationFilePath(const std::string& name, const std::string& publicationFolder);

struct HostOptions {
    std::string pluginPath;
    // The answer to the host-version query.
    std::string hostVersion = "552";
    // Whether the host hands over its run-script and numbered-query
    // callbacks (a host may have neither).
    bool provideRunScript = true;
    bool provideQuery = true;
    // Load a private copy when the library is already loaded in this process.
    bool freshInstance = true;
    // Nothing may wait for a person: the plug-in's message boxes and dialogs
    // write to standard error and take their default answer (the plug-in
    // reads OMBREXA_HEADLESS, which load() sets).
    bool headless = true;
    // Where Echo and the host's own messages go; std::cout and std::cerr
    // when null.
    std::ostream* out = nullptr;
    std::ostream* err = nullptr;
    // Keep a record of every callback (calls()). Off by default: a script
    // that runs an action a million times must not keep a million records.
    bool recordCalls = false;
    // Query 7 (the window of a page object, by name): answered by this
    // when set (tqhost --gui); without it the query gets no answer.
    std::function<bool(
        const std::vector<PageObject>& objects, const std::string& name, std::string& answer)>
        objectWindow;
    // The host's main window handed to tqInitPlugIn (popups are placed in
    // its client coordinates), asked once when the plug-in loads; 0 without
    // it.
    std::function<std::uintptr_t(const std::vector<PageObject>& objects)> mainWindow;
    // Query 11 (a picture of the page titled `input`): the path of a PNG
    // file the host keeps, when set (tqhost with a display); without it the
    // query gets no answer.
    std::function<bool(
        const std::vector<PageObject>& objects, const std::string& title, std::string& answer)>
        pageImage;
    // The author's pickers that the action editor's helpers ask for (tqhost
    // --edit and attended --gui runs); each answers true with the author's
    // choice, false when cancelled. Without one, its query gets no answer.
    // Query 14: one of `names`, the publication's variables as scripts
    // write them ("[PubDir]"); the answer is the name.
    std::function<bool(const std::vector<std::string>& names, std::string& answer)> pickVariable;
    // Query 10: a colour (0x00BBGGRR), starting at the editor's colour with
    // system colours resolved; the answer is the chosen colour in decimal.
    std::function<bool(Color& color)> pickColor;
    // Query 8: the name of one of the page's Rectangle objects, `current`
    // (the editor's object name) chosen at the start.
    std::function<bool(
        const std::vector<PageObject>& objects, const std::string& current, std::string& answer)>
        pickObject;
    // Query 16: the file the author settles on in the advanced file options.
    std::function<bool(const FileOptionsRequest& request, std::string& answer)> fileOptions;
    // Shows an error on screen besides writing it to err() (query 9).
    std::function<void(const std::string& text)> errorDisplay;
    // Called when the script runs Quit.
    std::function<void()> onQuit;
};

// One callback of the plug-in (or one call of the host into it), in order.
enum class CallKind {
    RegisterAction, // code = id, name, hint, kinds, count
    GetVariable, // name, value = the answer, answered = the variable exists
    SetVariable, // name, value
    RunScript, // value = the script line
    Query, // code, value = input, answer, answered
    ExecAction, // host -> plug-in: code = id, name, params, answered = result
    Message, // host -> plug-in: code
};

struct CallRecord {
    explicit CallRecord(CallKind k)
        : kind(k)
    {
    }
    CallKind kind;
    int code = 0;
    std::string name;
    std::string value;
    std::string answer;
    std::string hint;
    std::vector<std::uint8_t> kinds;
    std::vector<std::string> params;
    int count = 0;
    bool answered = false;
};

// One registration the plug-in made (category headers have id 0).
struct Registration {
    int id = 0;
    std::string name;
    std::string hint;
    std::vector<std::uint8_t> kinds;
    int count = 0;
};

class Host
{
public:
    explicit Host(HostOptions options);
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // ---- the plug-in ----
    // Loads the plug-in and makes the start-up calls in the expected order:
    // tqInitPlugIn, tqRegisterPlugIn, tqRegisterScriptProcessor,
    // tqRegisterInterfaceAccess, tqRegisterStreamAccess. Throws LoadError.
    void load();
    // tqMessage 2 (when `closeMessage`), then unloads the library.
    void unload(bool closeMessage = true);
    bool loaded() const { return m_library && m_library->loaded(); }
    const HostOptions& options() const { return m_options; }
    PluginLibrary* library() { return m_library.get(); }

    const std::string& title() const { return m_title; }
    const std::string& publisher() const { return m_publisher; }
    const std::string& pluginHint() const { return m_pluginHint; }
    const std::vector<Registration>& registrations() const { return m_registrations; }
    // The registered action named `name` (without regard to case), or null.
    const Registration* findAction(const std::string& name) const;

    // Calls tqExecAction with these texts (exactly params.size() of them).
    bool execAction(int id, const std::vector<std::string>& params);
    // Calls tqEditAction (design-time library) with one slot per text; on
    // true `params` holds the texts the slots hold afterwards. False when
    // the library has no action editor.
    bool editAction(int id, std::vector<std::string>& params);
    void sendMessage(int code);

    // ---- variables: names without their brackets, without regard to case ----
    void setVariable(const std::string& name, const std::string& value);
    std::optional<std::string> variable(const std::string& name) const;
    // name (as first written) -> value, sorted by name without regard to case.
    std::vector<std::pair<std::string, std::string>> variables() const;
    // "[name]" references (and "[#n]" character codes) replaced; references
    // to unknown variables are kept as written.
    std::string expand(const std::string& text) const;

    // The variables query 14 offers, as scripts write them: the host's path
    // variables that have a value ("[PubDir]", "[CurrentDir]",
    // "[MyDocuments]", "[TempDir]"), then every name the script sets with
    // SetVar, each once (without regard to case), in the script's order.
    std::vector<std::string> publicationVariables() const;

    // Answers numbered query `code` with `input` as the callback handed to
    // the plug-in does (without recording it): true with `answer` when the
    // host answers.
    bool answerQuery(int code, const std::string& input, std::string& answer);

    // ---- scripts ----
    // Sets the script that runs, the subroutines the host reports and the
    // page objects; "[PubDir]" becomes the script's folder.
    void setScript(Script script);
    const Script& script() const { return m_script; }
    // Checks that every action the script calls is registered and gets no
    // more parameters than it declares. Throws ScriptError.
    void checkActions() const;
    // Runs the main part. Returns exitOk or exitScriptError.
    int run();
    // Runs one line as the plug-in's run-script callback does.
    void runLine(const std::string& line);
    // The script line of the action that reported the last error (0 when
    // none has). Scripts read it as "[$ErrorLine]".
    int lastErrorLine() const { return m_lastErrorLine; }
    // True once the script ran Quit: nothing more of it runs.
    bool quitRequested() const;
    // Called by the interpreter when the script runs Quit.
    void noteQuit();

    // Where Echo and the host's own messages go.
    std::ostream& out() const;
    std::ostream& err() const;

    // ---- the record (kept only with HostOptions::recordCalls) ----
    const std::vector<CallRecord>& calls() const { return m_calls; }
    void clearCalls() { m_calls.clear(); }

    // The host whose callbacks the plug-in reaches now.
    static Host* current();

private:
    friend struct Callbacks;
    struct ActiveScope;

    void showError(const std::string& text);
    void noteVariableSet(const std::string& name, const std::string& value);
    bool recording() const { return m_options.recordCalls; }
    void record(CallRecord r)
    {
        if (recording())
            m_calls.push_back(std::move(r));
    }

    HostOptions m_options;
    std::unique_ptr<PluginLibrary> m_library;
    std::string m_title;
    std::string m_publisher;
    std::string m_pluginHint;
    std::vector<Registration> m_registrations;
    // upper-cased name -> (name as first written, value)
    std::map<std::string, std::pair<std::string, std::string>> m_variables;
    Script m_script;
    std::vector<CallRecord> m_calls;
    std::unique_ptr<Interpreter> m_interpreter;
    int m_lastErrorLine = 0;
    Host* m_previous = nullptr;
};

// A whole run as tqhost makes it: parse, load, check, run. Syntax errors and
// load errors go to `err` and give their exit status.
// `variables` are set after "[PubDir]" and before the script runs.
int runScriptFile(Host& host, const std::string& scriptText, const std::string& path,
    const std::vector<std::pair<std::string, std::string>>& variables = {});

} // namespace omx::host
