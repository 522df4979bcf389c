/*
 * Runs a parsed script by moving a statement index through the host's statement list. runMain
 * walks the main part, and GoSub walks a subroutine from its start until a Return. If, While, Else
 * and EndWhile move the index to their `jump` target. Action statements expand their parameters
 * and hand them to the host, recording the current site while the action runs. An abort flag set
 * during a callback, or a Quit, stops the loop, and Aborted unwinds every nested runFrom.
 */
#include "host/interpreter.h"

#include "host/host_core.h"

#include <ostream>

namespace omx::host
{

Interpreter::Interpreter(Host& host)
    : m_host(host)
{
}

void Interpreter::runMain()
{
    // Runs statements 0 up to mainEnd; a Return met on the way ends the main part early.
    runFrom(0, m_host.script().mainEnd);
}

void Interpreter::execute(const Statement& statement)
{
    // Once Quit has run, even a lone statement from the callback is refused.
    if (m_quit)
        throw Aborted();
    // The position that step moves to is discarded, so a lone If or While runs without its block.
    std::size_t pc = 0;
    step(statement, pc);
}

void Interpreter::reset()
{
    m_aborted = false;
    m_quit = false;
    m_depth = 0;
    m_site = {};
}

void Interpreter::gosub(const std::string& name, int line)
{
    const Script& script = m_host.script();
    const Subroutine* sub = script.findSubroutine(name);
    if (!sub)
        throw ScriptRuntimeError(script.path, line, "no subroutine named " + name);
    // The check comes before the increment: at depth 256 the next GoSub fails.
    if (m_depth >= kMaxSubroutineDepth)
        throw ScriptRuntimeError(script.path, line,
            "subroutines nested more than " + std::to_string(kMaxSubroutineDepth) + " deep");
    ++m_depth;
    // The guard lowers the depth even when runFrom throws, so the count stays right after Aborted
    // or an error unwinds.
    struct Leave {
        int& depth;
        ~Leave() { --depth; }
    } leave { m_depth };
    // The bound is the end of the whole list, so a subroutine runs until its Return.
    runFrom(sub->start, script.statements.size());
}

// Runs statements from `pc` until a Return or `end`.
void Interpreter::runFrom(std::size_t pc, std::size_t end)
{
    const auto& statements = m_host.script().statements;
    // The flags are tested before each statement, so an abort set inside an action stops the run
    // at the next statement.
    while (pc < end && !m_aborted && !m_quit) {
        const Statement& s = statements[pc];
        if (s.kind == StatementKind::Return)
            return;
        step(s, pc);
    }
    // Both flags throw, so every caller up the GoSub chain unwinds as well; reaching `end` or a
    // Return returns normally.
    if (m_aborted || m_quit)
        throw Aborted();
}

// Runs one statement; `pc` moves to the statement that comes next.
void Interpreter::step(const Statement& s, std::size_t& pc)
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
    case StatementKind::While:
        // On a false condition the index resumes one past s.jump: with jump 9, at 10.
        if (!condition(s)) {
            pc = s.jump + 1;
            return;
        }
        break;
    case StatementKind::Else:
        pc = s.jump + 1;
        return;
    case StatementKind::EndWhile:
        // The index becomes s.jump itself, without +1, so the statement there runs again.
        pc = s.jump;
        return;
    case StatementKind::Echo:
        m_host.out() << m_host.expand(s.args[0]) << '\n' << std::flush;
        break;
    case StatementKind::Quit:
        // The flag stays set after the throw, so quit() reports a clean end and later execute
        // calls refuse to run.
        m_quit = true;
        m_host.noteQuit();
        throw Aborted();
    case StatementKind::EndIf:
    case StatementKind::Return:
        break;
    }
    ++pc;
}

bool Interpreter::condition(const Statement& s)
{
    // The operator is expanded as well and checked before either operand is compared.
    const std::string op = m_host.expand(s.args[1]);
    if (!isComparisonOperator(op))
        throw ScriptRuntimeError(m_host.script().path, s.line, "unknown comparison \"" + op + "\"");
    return compareValues(m_host.expand(s.args[0]), op, m_host.expand(s.args[2]));
}

void Interpreter::action(const Statement& s)
{
    const Registration* r = m_host.findAction(s.name);
    if (!r)
        throw ScriptRuntimeError(m_host.script().path, s.line, "unknown action " + s.name);
    std::vector<std::string> params;
    params.reserve(s.args.size());
    for (std::size_t i = 0; i < s.args.size(); ++i) {
        // Parameters whose registered kind is 6 pass through as written; all others, including
        // arguments beyond `kinds`, are expanded.
        const bool namesVariable = i < r->kinds.size() && r->kinds[i] == 6;
        params.push_back(namesVariable ? s.args[i] : m_host.expand(s.args[i]));
    }
    // The outer site is saved and restored by the guard whether execAction returns or throws, so a
    // nested action leaves the enclosing site current.
    const ActionSite outer = m_site;
    m_site = { s.line, &r->name };
    struct Restore {
        ActionSite& site;
        ActionSite saved;
        ~Restore() { site = saved; }
    } restore { m_site, outer };
    m_host.execAction(r->id, params);
}

} // namespace omx::host
