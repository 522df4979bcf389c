/*
 * Runs a script against a plug-in library: Host loads the library, hands it plain C callbacks and
 * then calls its actions as the interpreter meets them. The callbacks find their host through one
 * global pointer, which load sets and ActiveScope saves and restores around each call into the
 * library. A callback that arrives while no host is set does nothing. Variables are kept by
 * upper-cased name, with the error line and a few folder variables answered by the host itself,
 * and expand replaces bracketed names and character codes inside text. runScriptFile fixes the
 * order: setScript, command-line variables, load, checkActions, then run.
 */
#include "host/host_core.h"

#include "base/text.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>

namespace omx::host
{
namespace fs = std::filesystem;

namespace
{

// The variable the plug-in writes every error into, and the host's own
// read-only variable with the script line of the last error.
constexpr const char* kErrorVariable = "OMXERROR";
// Both names are compared with upper-cased keys, so they must stay in upper case to match.
constexpr const char* kErrorLineVariable = "$ERRORLINE";

// Null outside any host; every callback checks it first and returns without effect when it is
// null.
Host* g_current = nullptr;

// A variable name without its enclosing brackets: "[omxError]" and
// "omxError" name the same variable.
std::string bareName(const std::string& name)
{
    // Only one outer pair is removed: "[[x]]" becomes "[x]", and "[]" becomes the empty name.
    if (name.size() >= 2 && name.front() == '[' && name.back() == ']')
        return name.substr(1, name.size() - 2);
    return name;
}

// Allocated with malloc because the plug-in, and query below, release these blocks with free. The
// terminating NUL is copied too, and null comes back when allocation fails.
char* newBlock(const std::string& text)
{
    char* block = static_cast<char*>(std::malloc(text.size() + 1));
    if (block)
        std::memcpy(block, text.c_str(), text.size() + 1);
    return block;
}

// Standard UTF-8 in one to four bytes: 0xE9 gives 0xC3 0xA9. The caller has already limited the
// code to 1..0x10FFFF without surrogates.
void appendUtf8(std::string& out, unsigned long code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// "#n" with n a character code (1 to 0x10FFFF, no surrogate).
bool characterCode(const std::string& name, unsigned long& code)
{
    // At least one decimal digit must follow "#", and trailing characters make from_chars' end
    // fall short, so "#65" is "A" while "#65x", "#0" and "#-1" are no codes.
    if (name.size() < 2 || name[0] != '#')
        return false;
    auto [end, ec] = std::from_chars(name.data() + 1, name.data() + name.size(), code);
    return ec == std::errc() && end == name.data() + name.size() && code > 0 && code <= 0x10FFFF
        && !(code >= 0xD800 && code <= 0xDFFF);
}

// The host's own path variables besides PubDir (which the script's folder
// gives), upper-cased, with their value: a folder ending with "/". A
// variable the script or the command line sets of the same name wins.
std::optional<std::string> pathVariable(const std::string& upperName)
{
    std::error_code ec;
    fs::path folder;
    if (upperName == "CURRENTDIR") {
        folder = fs::current_path(ec);
    } else if (upperName == "TEMPDIR") {
        folder = fs::temp_directory_path(ec);
    } else if (upperName == "MYDOCUMENTS") {
        const char* home = std::getenv("HOME");
        if (!home || !*home)
            return std::nullopt;
        folder = fs::path(home) / "Documents";
        // A separate error code, so that a missing Documents folder falls back to HOME instead of
        // failing the check below.
        std::error_code missing;
        if (!fs::is_directory(folder, missing))
            folder = home;
    } else {
        return std::nullopt;
    }
    if (ec || folder.empty())
        return std::nullopt;
    std::string text = folder.string();
    // The string is not empty here, so back() is valid; the trailing "/" lets callers append a
    // file name directly.
    if (text.back() != '/')
        text += '/';
    return text;
}

} // namespace

// Splits at each carriage return into file, folder, filter and two flags; a flag counts only when
// it reads TRUE in any case after trimming.
FileOptionsRequest ParseFileOptionsRequest(const std::string& input)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
        const auto cr = input.find('\r', start);
        lines.push_back(
            input.substr(start, cr == std::string::npos ? std::string::npos : cr - start));
        if (cr == std::string::npos)
            break;
        start = cr + 1;
    }
    // Missing lines are padded with empty strings, so "a.txt\r/home" gives file a.txt, folder
    // /home, an empty filter and both flags false.
    lines.resize(std::max<std::size_t>(lines.size(), 5));
    FileOptionsRequest r;
    r.file = lines[0];
    r.folder = lines[1];
    r.filter = lines[2];
    r.writesFile = upperCase(trim(lines[3])) == "TRUE";
    r.readsFile = upperCase(trim(lines[4])) == "TRUE";
    return r;
}

// A byte-exact prefix test: with folder "/pub", "/pub/data/x.csv" becomes "[PubDir]data/x.csv".
// The folder itself ("/pub/") and files elsewhere come back unchanged.
std::string PublicationRelativePath(const std::string& file, const std::string& publicationFolder)
{
    if (publicationFolder.empty() || file.empty())
        return file;
    std::string folder = publicationFolder;
    if (folder.back() != '/')
        folder += '/';
    if (file.size() > folder.size() && file.compare(0, folder.size(), folder) == 0)
        return "[PubDir]" + file.substr(folder.size());
    return file;
}

std::string PublicationFilePath(const std::string& name, const std::string& publicationFolder)
{
    // A leading "!" is dropped before anything else.
    std::string file = !name.empty() && name[0] == '!' ? name.substr(1) : name;
    if (publicationFolder.empty() || file.empty())
        return file;
    std::string folder = publicationFolder;
    if (folder.back() != '/')
        folder += '/';
    // 8 is the length of "[PubDir]", so "[PubDir]x.csv" with folder "/pub" gives "/pub/x.csv".
    if (startsWithText(file, "[PubDir]"))
        return folder + file.substr(8);
    // A bare name with no "/" and no bracket is placed in the publication folder; paths and names
    // with other variables pass through.
    if (file.find('/') == std::string::npos && file.find('[') == std::string::npos)
        return folder + file;
    return file;
}

// ---- the callbacks handed to the plug-in -----------------------------------------

struct Host::ActiveScope {
    // Saving the previous pointer lets nested calls (a callback's runLine calling another action)
    // hand the outer host back on exit, also when an exception leaves the scope.
    Host* previous;
    explicit ActiveScope(Host* host)
        : previous(g_current)
    {
        g_current = host;
    }
    ~ActiveScope() { g_current = previous; }
};

// Every callback runs on the plug-in's call stack: nothing may escape.
struct Callbacks {
    // Copies the plug-in's strings and kinds before keeping them; kinds are taken only for a
    // positive kindCount. The catch-all keeps exceptions from crossing into the plug-in's frames.
    static void registerAction(int id, const char* name, const char* hint,
        const unsigned char* kinds, int kindCount, int count)
    {
        Host* h = Host::current();
        if (!h)
            return;
        try {
            Registration r;
            r.id = id;
            r.name = name ? name : "";
            r.hint = hint ? hint : "";
            if (kinds && kindCount > 0)
                r.kinds.assign(kinds, kinds + kindCount);
            r.count = count;
            if (h->recording()) {
                CallRecord c(CallKind::RegisterAction);
                c.code = id;
                c.name = r.name;
                c.hint = r.hint;
                c.kinds = r.kinds;
                c.count = count;
                h->record(std::move(c));
            }
            h->m_registrations.push_back(std::move(r));
        } catch (...) {
        }
    }

    static void reserved() { }

    // The slot is cleared first, so an unknown name, a missing host or a failure all leave null
    // for the plug-in. A found value is a fresh malloc block the plug-in then owns.
    static void getVariable(const char* name, char** slot)
    {
        Host* h = Host::current();
        if (!slot)
            return;
        *slot = nullptr;
        if (!h || !name)
            return;
        try {
            const auto value = h->variable(name);
            if (h->recording()) {
                CallRecord c(CallKind::GetVariable);
                c.name = name;
                c.value = value.value_or(std::string());
                c.answered = value.has_value();
                h->record(std::move(c));
            }
            if (value)
                *slot = newBlock(*value);
        } catch (...) {
        }
    }

    // A null value is stored as the empty text; noteVariableSet sees the write before the store so
    // an error write can set the error line.
    static void setVariable(const char* name, const char* value)
    {
        Host* h = Host::current();
        if (!h || !name)
            return;
        try {
            const std::string text = value ? value : "";
            if (h->recording()) {
                CallRecord c(CallKind::SetVariable);
                c.name = name;
                c.value = text;
                h->record(std::move(c));
            }
            h->noteVariableSet(name, text);
            h->setVariable(name, text);
        } catch (...) {
        }
    }

    static void runScript(const char* line)
    {
        Host* h = Host::current();
        if (!h || !line)
            return;
        try {
            if (h->recording()) {
                CallRecord c(CallKind::RunScript);
                c.value = line;
                h->record(std::move(c));
            }
            h->runLine(line);
        } catch (...) {
        }
    }

    // The incoming block is released with std::free once an answer exists, so it must come from
    // malloc. An empty answer leaves null; an unanswered query leaves the slot as it was.
    static bool query(int code, char** slot)
    {
        Host* h = Host::current();
        if (!h || !slot)
            return false;
        try {
            const std::string input = *slot ? *slot : "";
            std::string answer;
            const bool answered = h->answerQuery(code, input, answer);
            if (h->recording()) {
                CallRecord c(CallKind::Query);
                c.code = code;
                c.value = input;
                c.answered = answered;
                c.answer = answer;
                h->record(std::move(c));
            }
            if (!answered)
                return false;
            std::free(*slot);
            *slot = answer.empty() ? nullptr : newBlock(answer);
            return true;
        } catch (...) {
            return false;
        }
    }

    static void streamAccess() { }
};

// ---- Host -------------------------------------------------------------------------------

Host::Host(HostOptions options)
    : m_options(std::move(options))
    , m_interpreter(std::make_unique<Interpreter>(*this))
{
}

// Unloads without the close message; a destructor must not throw, so failures are swallowed.
// g_current is handed back only while it still points here.
Host::~Host()
{
    try {
        unload(false);
    } catch (...) {
    }
    if (g_current == this)
        g_current = m_previous;
}

Host* Host::current()
{
    return g_current;
}

std::ostream& Host::out() const
{
    // Falls back to the standard streams when the options name none.
    return m_options.out ? *m_options.out : std::cout;
}
std::ostream& Host::err() const
{
    return m_options.err ? *m_options.err : std::cerr;
}

void Host::load()
{
    if (loaded())
        return;
    // Set before the library loads, so the plug-in can read it during its own start-up.
    setenv("OMBREXA_HEADLESS", m_options.headless ? "1" : "0", 1);
    m_library = std::make_unique<PluginLibrary>(m_options.pluginPath, m_options.freshInstance);
    // Stays current after load returns, so callbacks the plug-in makes later from its own windows
    // still reach this host; m_previous is restored by the destructor.
    if (g_current != this) {
        m_previous = g_current;
        g_current = this;
    }
    ActiveScope scope(this);
    auto& lib = *m_library;
    char* title = nullptr;
    char* publisher = nullptr;
    char* hint = nullptr;
    // The main window is made from the script's objects before initialisation so that its id
    // reaches tqInitPlugIn; setScript must therefore come first.
    const std::uintptr_t mainWindow
        = m_options.mainWindow ? m_options.mainWindow(m_script.objects) : 0;
    lib.tqInitPlugIn(mainWindow, &title, &publisher, &hint);
    m_title = title ? title : "";
    m_publisher = publisher ? publisher : "";
    m_pluginHint = hint ? hint : "";
    std::free(title);
    std::free(publisher);
    std::free(hint);
    // Cleared just before registration, so only this load's actions count.
    m_registrations.clear();
    lib.tqRegisterPlugIn(&Callbacks::registerAction, &Callbacks::reserved, &Callbacks::getVariable,
        &Callbacks::setVariable);
    if (m_options.provideRunScript)
        lib.tqRegisterScriptProcessor(&Callbacks::runScript);
    if (m_options.provideQuery)
        lib.tqRegisterInterfaceAccess(&Callbacks::query);
    lib.tqRegisterStreamAccess(&Callbacks::streamAccess);
}

void Host::unload(bool closeMessage)
{
    if (!m_library)
        return;
    // Message 2 is sent only on request and while the library is loaded; the scope keeps this host
    // current while the library is released.
    if (closeMessage && m_library->loaded())
        sendMessage(2);
    ActiveScope scope(this);
    m_library.reset();
}

const Registration* Host::findAction(const std::string& name) const
{
    // Case-insensitive; id 0 never matches, and with duplicate names the first registration wins.
    const std::string wanted = upperCase(name);
    for (const auto& r : m_registrations)
        if (r.id != 0 && upperCase(r.name) == wanted)
            return &r;
    return nullptr;
}

bool Host::execAction(int id, const std::vector<std::string>& params)
{
    if (!loaded())
        throw LoadError("no plug-in is loaded");
    std::vector<const char*> texts;
    texts.reserve(params.size());
    for (const auto& p : params)
        texts.push_back(p.c_str());
    // Taken before the call so the result lands on this call's own record, not on one the
    // plug-in's callbacks add meanwhile.
    const std::size_t index = m_calls.size();
    if (recording()) {
        CallRecord c(CallKind::ExecAction);
        c.code = id;
        c.params = params;
        record(std::move(c));
    }
    bool result = false;
    {
        ActiveScope scope(this);
        result = m_library->tqExecAction(id, texts.data(), static_cast<int>(texts.size()));
    }
    if (recording())
        m_calls[index].answered = result;
    return result;
}

bool Host::editAction(int id, std::vector<std::string>& params)
{
    if (!loaded())
        throw LoadError("no plug-in is loaded");
    if (!m_library->tqEditAction)
        return false;
    // The slots hold text blocks the plug-in may free and replace.
    std::vector<char*> slots;
    slots.reserve(params.size());
    // Each parameter goes into its own malloc block, since the plug-in may free one and store a
    // replacement in the slot.
    for (const auto& p : params) {
        char* block = static_cast<char*>(std::malloc(p.size() + 1));
        if (!block)
            throw std::bad_alloc();
        std::memcpy(block, p.c_str(), p.size() + 1);
        slots.push_back(block);
    }
    bool result = false;
    {
        ActiveScope scope(this);
        result = m_library->tqEditAction(id, slots.data(), static_cast<int>(slots.size()));
    }
    // Values come back only on success; every slot is freed either way, and a null slot reads as
    // the empty text.
    for (std::size_t i = 0; i < slots.size(); ++i) {
        if (result)
            params[i] = slots[i] ? slots[i] : "";
        std::free(slots[i]);
    }
    return result;
}

void Host::sendMessage(int code)
{
    if (!loaded())
        return;
    if (recording()) {
        CallRecord c(CallKind::Message);
        c.code = code;
        record(std::move(c));
    }
    ActiveScope scope(this);
    m_library->tqMessage(code);
}

void Host::setVariable(const std::string& name, const std::string& value)
{
    const std::string bare = bareName(name);
    // The host keeps the error line itself: it cannot be set, and so
    // --dump-vars lists no value of it that scripts never read.
    if (upperCase(bare) == kErrorLineVariable)
        return;
    // The first spelling is kept: setting "[omxError]" and then "OMXERROR" leaves one entry named
    // omxError holding the second value.
    auto [it, inserted] = m_variables.try_emplace(upperCase(bare), bare, value);
    if (!inserted)
        it->second.second = value;
}

std::optional<std::string> Host::variable(const std::string& name) const
{
    // Lookup order: the error line, then script or command-line variables, then the folder
    // variables; "$ERRORLINE" reads "0" until an error is noted.
    const std::string key = upperCase(bareName(name));
    if (key == kErrorLineVariable)
        return std::to_string(m_lastErrorLine);
    const auto it = m_variables.find(key);
    if (it == m_variables.end())
        return pathVariable(key);
    return it->second.second;
}

std::vector<std::string> Host::publicationVariables() const
{
    std::vector<std::string> names;
    std::vector<std::string> seen;
    // Names are compared upper-cased and bracket-free, so each variable appears once, in brackets,
    // with the spelling met first.
    auto add = [&](const std::string& name) {
        const std::string key = upperCase(bareName(name));
        if (key.empty() || std::find(seen.begin(), seen.end(), key) != seen.end())
            return;
        seen.push_back(key);
        names.push_back("[" + bareName(name) + "]");
    };
    // Folder variables come first, in this fixed order and only when they have a value, then the
    // SetVar targets in script order.
    for (const char* path : { "PubDir", "CurrentDir", "MyDocuments", "TempDir" })
        if (variable(path))
            add(path);
    for (const auto& s : m_script.statements)
        if (s.kind == StatementKind::SetVar && !s.args.empty())
            add(s.args[0]);
    return names;
}

std::vector<std::pair<std::string, std::string>> Host::variables() const
{
    std::vector<std::pair<std::string, std::string>> list;
    list.reserve(m_variables.size());
    for (const auto& [key, entry] : m_variables)
        list.push_back(entry);
    return list;
}

std::string Host::expand(const std::string& text) const
{
    std::string out;
    std::size_t pos = 0;
    // "a[#65]b[x" gives "aAb[x": the code becomes "A", and text after the last "[" without a "]"
    // is copied unchanged.
    while (pos < text.size()) {
        const std::size_t open = text.find('[', pos);
        if (open == std::string::npos)
            break;
        const std::size_t close = text.find(']', open + 1);
        if (close == std::string::npos)
            break;
        // A name holding a "[" names nothing: each "[" before the last one
        // ahead of the "]" stays as it is, so the text up to that one is
        // copied at once (one "[" at a time would look at the rest of the
        // name again for each, quadratic in a text of many).
        const std::size_t last = text.rfind('[', close);
        if (last != open) {
            out.append(text, pos, last - pos);
            pos = last;
            continue;
        }
        out.append(text, pos, open - pos);
        const std::string name = text.substr(open + 1, close - open - 1);
        unsigned long code = 0;
        // Character codes are tried before variables, so a variable named "#65" can never be
        // expanded.
        if (characterCode(name, code)) {
            appendUtf8(out, code);
            pos = close + 1;
        } else if (auto value = variable(name); value && name.find('[') == std::string::npos) {
            out += *value;
            pos = close + 1;
        } else {
            // An unknown name keeps its "[" and scanning resumes just after it, so "[nope]" stays
            // as written and inner names can still expand.
            out += '[';
            pos = open + 1;
        }
    }
    out.append(text, pos, std::string::npos);
    return out;
}

void Host::setScript(Script script)
{
    m_script = std::move(script);
    // PubDir becomes the absolute parent folder with a trailing "/"; command-line variables set
    // afterwards in runScriptFile can still replace it.
    if (!m_script.path.empty()) {
        std::error_code ec;
        fs::path absolute = fs::absolute(m_script.path, ec);
        if (ec)
            absolute = m_script.path;
        std::string folder = absolute.parent_path().string();
        if (folder.empty() || folder.back() != '/')
            folder += '/';
        setVariable("PubDir", folder);
    }
}

void Host::checkActions() const
{
    // Needs a loaded plug-in, since the registrations come from it. Fewer arguments than an
    // action's count pass; more are an error naming the script line.
    for (const auto& s : m_script.statements) {
        if (s.kind != StatementKind::Action)
            continue;
        const Registration* r = findAction(s.name);
        if (!r)
            throw ScriptError(m_script.path, s.line, "unknown action " + s.name);
        if (static_cast<int>(s.args.size()) > r->count)
            throw ScriptError(m_script.path, s.line,
                r->name + " takes " + std::to_string(r->count) + " parameter"
                    + (r->count == 1 ? "" : "s") + ", not " + std::to_string(s.args.size()));
    }
}

int Host::run()
{
    m_interpreter->reset();
    m_lastErrorLine = 0;
    try {
        m_interpreter->runMain();
        // An abort ends the run with a script error unless it came from Quit.
        return m_interpreter->aborted() && !m_interpreter->quit() ? exitScriptError : exitOk;
    } catch (const Interpreter::Aborted&) {
        return m_interpreter->quit() ? exitOk : exitScriptError;
    } catch (const ScriptError& e) {
        err() << e.what() << std::endl;
        return exitScriptError;
    }
}

void Host::runLine(const std::string& line)
{
    // Runs on the plug-in's stack: errors are printed and turned into an abort of the interpreter,
    // which run then reports, and nothing is thrown back.
    try {
        // A line the plug-in runs belongs to the action that runs it: its
        // errors name that action's line.
        m_interpreter->execute(parseLine(
            line, m_script.path.empty() ? "(host)" : m_script.path, m_interpreter->site().line));
    } catch (const Interpreter::Aborted&) {
    } catch (const ScriptError& e) {
        err() << e.what() << std::endl;
        m_interpreter->abort();
    }
}

bool Host::answerQuery(int code, const std::string& input, std::string& answer)
{
    switch (code) {
    case TQ_QUERY_SUBROUTINE_NAMES:
        // Names are joined with CR LF; with no subroutines the empty answer still counts as
        // answered.
        for (const auto& s : m_script.subroutines)
            answer += (answer.empty() ? "" : "\r\n") + s.name;
        return true;
    case TQ_QUERY_HOST_VERSION:
        answer = m_options.hostVersion;
        return true;
    case TQ_QUERY_OBJECT_WINDOW:
        return m_options.objectWindow && m_options.objectWindow(m_script.objects, input, answer);
    case TQ_QUERY_PAGE_IMAGE:
        return m_options.pageImage && m_options.pageImage(m_script.objects, input, answer);
    case TQ_QUERY_SHOW_ERROR:
        // Always answered, even when only the streams show the error.
        showError(input);
        return true;
    case TQ_QUERY_PICK_VARIABLE:
        return m_options.pickVariable && m_options.pickVariable(publicationVariables(), answer);
    case TQ_QUERY_PICK_COLOR: {
        if (!m_options.pickColor)
            return false;
        // The editor sends the colour as an unsigned decimal; a signed one
        // (a system colour written by another client) reads the same.
        Color color = static_cast<Color>(std::strtoll(input.c_str(), nullptr, 10));
        color = ColorToRGB(color);
        if (!m_options.pickColor(color))
            return false;
        answer = std::to_string(color);
        return true;
    }
    case TQ_QUERY_PICK_OBJECT:
        return m_options.pickObject && m_options.pickObject(m_script.objects, input, answer);
    case TQ_QUERY_FILE_OPTIONS: {
        if (!m_options.fileOptions)
            return false;
        FileOptionsRequest request = ParseFileOptionsRequest(input);
        // The folder comes from the PubDir variable, so a value set by the script or the command
        // line is what the picker gets.
        request.publicationFolder = variable("PubDir").value_or(std::string());
        return m_options.fileOptions(request, answer);
    }
    case TQ_QUERY_PUBLICATION_FILE: {
        std::error_code ec;
        // Empty when the script has no path or the absolute path cannot be formed.
        answer = m_script.path.empty() ? std::string() : fs::absolute(m_script.path, ec).string();
        return true;
    }
    default:
        return false;
    }
}

// "<script>:<line>: <action>: <text>" while a script's action runs; a bare
// "error: <text>" for errors of calls made outside a script.
void Host::showError(const std::string& text)
{
    const ActionSite& site = m_interpreter->site();
    // The site names the action and line while an action runs, so the message points at the script
    // line.
    if (site.action)
        err() << m_script.path << ':' << site.line << ": " << *site.action << ": " << text
              << std::endl;
    else
        err() << "error: " << text << std::endl;
    // The on-screen display, when there is one, comes after the stream output.
    if (m_options.errorDisplay)
        m_options.errorDisplay(text);
}

void Host::noteQuit()
{
    if (m_options.onQuit)
        m_options.onQuit();
}

bool Host::quitRequested() const
{
    return m_interpreter->quit();
}

void Host::noteVariableSet(const std::string& name, const std::string& value)
{
    const ActionSite& site = m_interpreter->site();
    if (site.action && !value.empty() && upperCase(bareName(name)) == kErrorVariable)
        m_lastErrorLine = site.line;
}

int runScriptFile(Host& host, const std::string& scriptText, const std::string& path,
    const std::vector<std::pair<std::string, std::string>>& variables)
{
    std::ostream& err = host.options().err ? *host.options().err : std::cerr;
    try {
        // A syntax error stops the run before the plug-in is loaded.
        host.setScript(parseScript(scriptText, path));
    } catch (const ScriptError& e) {
        err << e.what() << std::endl;
        return exitSyntaxError;
    }
    // Set after setScript, so they can replace PubDir, and before load, so the plug-in sees them
    // while it initialises.
    for (const auto& [name, value] : variables)
        host.setVariable(name, value);
    try {
        host.load();
    } catch (const LoadError& e) {
        err << "tqhost: cannot load the plug-in " << host.options().pluginPath << ": " << e.what()
            << std::endl;
        return exitLoadError;
    }
    try {
        // Checked after load because only the loaded plug-in's registrations say which actions
        // exist.
        host.checkActions();
    } catch (const ScriptError& e) {
        err << e.what() << std::endl;
        return exitSyntaxError;
    }
    return host.run();
}

} // namespace omx::host
