#include "host/host_core.h"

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

constexpr int kMaxSubroutineDepth = 256;

Host* g_current = nullptr;

// A variable name without its enclosing brackets: "[omxError]" and
// "omxError" name the same variable.
std::string bareName(const std::string& name)
{
    if (name.size() >= 2 && name.front() == '[' && name.back() == ']')
        return name.substr(1, name.size() - 2);
    return name;
}

char* newBlock(const std::string& text)
{
    char* block = static_cast<char*>(std::malloc(text.size() + 1));
    if (block)
        std::memcpy(block, text.c_str(), text.size() + 1);
    return block;
}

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
    if (name.size() < 2 || name[0] != '#')
        return false;
    auto [end, ec] = std::from_chars(name.data() + 1, name.data() + name.size(), code);
    return ec == std::errc() && end == name.data() + name.size() && code > 0 && code <= 0x10FFFF
        && !(code >= 0xD800 && code <= 0xDFFF);
}

} // namespace

// ---- the callbacks handed to the plug-in -----------------------------------------

struct Host::ActiveScope {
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
            CallRecord c(CallKind::RegisterAction);
            c.code = id;
            c.name = r.name;
            c.hint = r.hint;
            c.kinds = r.kinds;
            c.count = count;
            h->record(std::move(c));
            h->m_registrations.push_back(std::move(r));
        } catch (...) {
        }
    }

    static void reserved() { }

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
            CallRecord c(CallKind::GetVariable);
            c.name = name;
            c.value = value.value_or(std::string());
            c.answered = value.has_value();
            h->record(std::move(c));
            if (value)
                *slot = newBlock(*value);
        } catch (...) {
        }
    }

    static void setVariable(const char* name, const char* value)
    {
        Host* h = Host::current();
        if (!h || !name)
            return;
        try {
            CallRecord c(CallKind::SetVariable);
            c.name = name;
            c.value = value ? value : "";
            h->record(c);
            h->setVariable(c.name, c.value);
        } catch (...) {
        }
    }

    static void runScript(const char* line)
    {
        Host* h = Host::current();
        if (!h || !line)
            return;
        try {
            CallRecord c(CallKind::RunScript);
            c.value = line;
            h->record(c);
            h->runLine(line);
        } catch (...) {
        }
    }

    static bool query(int code, char** slot)
    {
        Host* h = Host::current();
        if (!h || !slot)
            return false;
        try {
            CallRecord c(CallKind::Query);
            c.code = code;
            c.value = *slot ? *slot : "";
            std::string answer;
            c.answered = h->answerQuery(code, c.value, answer);
            c.answer = answer;
            h->record(c);
            if (!c.answered)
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

// ---- the interpreter -----------------------------------------------------------------

class ScriptRuntimeError : public ScriptError
{
public:
    using ScriptError::ScriptError;
};

class Host::Interpreter
{
public:
    // Thrown to unwind the script after a run-time error inside a callback.
    struct Aborted {
    };

    explicit Interpreter(Host& host)
        : m_host(host)
    {
    }

    void runMain() { runFrom(0, m_host.m_script.mainEnd); }

    void gosub(const std::string& name, int line)
    {
        const Script& script = m_host.m_script;
        const Subroutine* sub = script.findSubroutine(name);
        if (!sub)
            throw ScriptRuntimeError(script.path, line, "no subroutine named " + name);
        if (m_depth >= kMaxSubroutineDepth)
            throw ScriptRuntimeError(script.path, line,
                "subroutines nested more than " + std::to_string(kMaxSubroutineDepth) + " deep");
        ++m_depth;
        struct Leave {
            int& depth;
            ~Leave() { --depth; }
        } leave { m_depth };
        runFrom(sub->start, script.statements.size());
    }

    void execute(const Statement& s)
    {
        std::size_t pc = 0;
        step(s, pc);
    }

    bool aborted() const { return m_aborted; }
    void abort() { m_aborted = true; }
    void reset()
    {
        m_aborted = false;
        m_depth = 0;
    }

private:
    // Runs statements from `pc` until a Return or `end`.
    void runFrom(std::size_t pc, std::size_t end)
    {
        const auto& statements = m_host.m_script.statements;
        while (pc < end && !m_aborted) {
            const Statement& s = statements[pc];
            if (s.kind == StatementKind::Return)
                return;
            step(s, pc);
        }
        if (m_aborted)
            throw Aborted();
    }

    // Runs one statement; `pc` moves to the statement that comes next.
    void step(const Statement& s, std::size_t& pc)
    {
        switch (s.kind) {
        case StatementKind::Action:
            action(s);
            break;
        case StatementKind::SetVar:
            m_host.setVariable(s.args[0], m_host.expand(s.args[1]));
            break;
        case StatementKind::GoSub:
            gosub(m_host.expand(s.args[0]), s.line);
            break;
        case StatementKind::If:
            if (!condition(s)) {
                pc = s.jump + 1;
                return;
            }
            break;
        case StatementKind::Else:
            pc = s.jump + 1;
            return;
        case StatementKind::Echo:
            m_host.out() << m_host.expand(s.args[0]) << std::endl;
            break;
        case StatementKind::EndIf:
        case StatementKind::Return:
            break;
        }
        ++pc;
    }

    bool condition(const Statement& s)
    {
        const std::string op = m_host.expand(s.args[1]);
        if (!isComparisonOperator(op))
            throw ScriptRuntimeError(
                m_host.m_script.path, s.line, "unknown comparison \"" + op + "\"");
        return compareValues(m_host.expand(s.args[0]), op, m_host.expand(s.args[2]));
    }

    void action(const Statement& s)
    {
        const Registration* r = m_host.findAction(s.name);
        if (!r)
            throw ScriptRuntimeError(m_host.m_script.path, s.line, "unknown action " + s.name);
        std::vector<std::string> params;
        params.reserve(s.args.size());
        for (std::size_t i = 0; i < s.args.size(); ++i) {
            const bool namesVariable = i < r->kinds.size() && r->kinds[i] == 6;
            params.push_back(namesVariable ? s.args[i] : m_host.expand(s.args[i]));
        }
        m_host.execAction(r->id, params);
    }

private:
    Host& m_host;
    int m_depth = 0;
    bool m_aborted = false;
};

// ---- Host -------------------------------------------------------------------------------

Host::Host(HostOptions options)
    : m_options(std::move(options))
    , m_interpreter(std::make_unique<Interpreter>(*this))
{
}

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
    setenv("OMBREXA_HEADLESS", m_options.headless ? "1" : "0", 1);
    m_library = std::make_unique<PluginLibrary>(m_options.pluginPath, m_options.freshInstance);
    if (g_current != this) {
        m_previous = g_current;
        g_current = this;
    }
    ActiveScope scope(this);
    auto& lib = *m_library;
    char* title = nullptr;
    char* publisher = nullptr;
    char* hint = nullptr;
    lib.tqInitPlugIn(0, &title, &publisher, &hint);
    m_title = title ? title : "";
    m_publisher = publisher ? publisher : "";
    m_pluginHint = hint ? hint : "";
    std::free(title);
    std::free(publisher);
    std::free(hint);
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
    if (closeMessage && m_library->loaded())
        sendMessage(2);
    ActiveScope scope(this);
    m_library.reset();
}

const Registration* Host::findAction(const std::string& name) const
{
    const std::string wanted = upperAscii(name);
    for (const auto& r : m_registrations)
        if (r.id != 0 && upperAscii(r.name) == wanted)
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
    CallRecord c(CallKind::ExecAction);
    c.code = id;
    c.params = params;
    const std::size_t index = m_calls.size();
    record(c);
    bool result = false;
    {
        ActiveScope scope(this);
        result = m_library->tqExecAction(id, texts.data(), static_cast<int>(texts.size()));
    }
    m_calls[index].answered = result;
    return result;
}

void Host::sendMessage(int code)
{
    if (!loaded())
        return;
    CallRecord c(CallKind::Message);
    c.code = code;
    record(c);
    ActiveScope scope(this);
    m_library->tqMessage(code);
}

void Host::setVariable(const std::string& name, const std::string& value)
{
    const std::string bare = bareName(name);
    auto [it, inserted] = m_variables.try_emplace(upperAscii(bare), bare, value);
    if (!inserted)
        it->second.second = value;
}

std::optional<std::string> Host::variable(const std::string& name) const
{
    const auto it = m_variables.find(upperAscii(bareName(name)));
    if (it == m_variables.end())
        return std::nullopt;
    return it->second.second;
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
    while (pos < text.size()) {
        const std::size_t open = text.find('[', pos);
        if (open == std::string::npos)
            break;
        const std::size_t close = text.find(']', open + 1);
        if (close == std::string::npos)
            break;
        out.append(text, pos, open - pos);
        const std::string name = text.substr(open + 1, close - open - 1);
        unsigned long code = 0;
        if (characterCode(name, code)) {
            appendUtf8(out, code);
            pos = close + 1;
        } else if (auto value = variable(name); value && name.find('[') == std::string::npos) {
            out += *value;
            pos = close + 1;
        } else {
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
    try {
        m_interpreter->runMain();
        return m_interpreter->aborted() ? exitScriptError : exitOk;
    } catch (const Interpreter::Aborted&) {
        return exitScriptError;
    } catch (const ScriptError& e) {
        err() << e.what() << std::endl;
        return exitScriptError;
    }
}

void Host::runLine(const std::string& line)
{
    try {
        m_interpreter->execute(
            parseLine(line, m_script.path.empty() ? "(host)" : m_script.path, 0));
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
        for (const auto& s : m_script.subroutines)
            answer += (answer.empty() ? "" : "\r\n") + s.name;
        return true;
    case TQ_QUERY_HOST_VERSION:
        answer = m_options.hostVersion;
        return true;
    case TQ_QUERY_SHOW_ERROR:
        err() << "error: " << input << std::endl;
        return true;
    case TQ_QUERY_PUBLICATION_FILE: {
        std::error_code ec;
        answer = m_script.path.empty() ? std::string() : fs::absolute(m_script.path, ec).string();
        return true;
    }
    default:
        return false;
    }
}

int runScriptFile(Host& host, const std::string& scriptText, const std::string& path,
    const std::vector<std::pair<std::string, std::string>>& variables)
{
    std::ostream& err = host.options().err ? *host.options().err : std::cerr;
    try {
        host.setScript(parseScript(scriptText, path));
    } catch (const ScriptError& e) {
        err << e.what() << std::endl;
        return exitSyntaxError;
    }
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
        host.checkActions();
    } catch (const ScriptError& e) {
        err << e.what() << std::endl;
        return exitSyntaxError;
    }
    return host.run();
}

} // namespace omx::host
