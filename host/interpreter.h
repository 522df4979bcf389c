#pragma once

#include "host/script.h"

#include <string>

// The interpreter of publication scripts: walks the statements of a parsed
// script (the main part, subroutines, If and While blocks), expands the
// parameters and hands action calls to the host. It keeps no state that
// grows with the number of statements run: a script may loop for as long
// as it likes; only subroutine nesting is bounded (kMaxSubroutineDepth).

namespace omx::host
{

class Host;

// How deep GoSub may nest.
constexpr int kMaxSubroutineDepth = 256;

// An error found while the script runs (unknown subroutine, nesting too
// deep, unknown comparison): it stops the script.
class ScriptRuntimeError : public ScriptError
{
public:
    using ScriptError::ScriptError;
};

// Where an action runs: its line in the script and its registered name.
struct ActionSite {
    int line = 0;
    const std::string* action = nullptr;
};

class Interpreter
{
public:
    // Thrown to unwind the script after a run-time error inside a callback.
    struct Aborted {
    };

    explicit Interpreter(Host& host);

    // Runs the main part of the host's script. Throws Aborted or
    // ScriptRuntimeError.
    void runMain();
    // Runs one statement on its own (the plug-in's run-script callback).
    void execute(const Statement& statement);

    bool aborted() const { return m_aborted; }
    void abort() { m_aborted = true; }
    // Set by Quit: nothing more runs, and the run ends without an error.
    bool quit() const { return m_quit; }
    void reset();

    // The action running now (the innermost, when an error subroutine runs
    // inside an action); line 0 and no name when none runs.
    const ActionSite& site() const { return m_site; }

private:
    void gosub(const std::string& name, int line);
    void runFrom(std::size_t pc, std::size_t end);
    void step(const Statement& s, std::size_t& pc);
    bool condition(const Statement& s);
    void action(const Statement& s);

    Host& m_host;
    int m_depth = 0;
    bool m_aborted = false;
    bool m_quit = false;
    ActionSite m_site;
};

} // namespace omx::host
