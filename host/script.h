#pragma once

#include <cstddef>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

// The publication script language of tqhost: one statement a line.
//
//   omxName "p1" "p2" ...     an action call
//   SetVar "[name]" "value"   sets a variable
//   :Label                    starts a subroutine
//   GoSub "Label"             runs a subroutine
//   Return                    ends a subroutine
//   If "a" "op" "b" / Else / EndIf
//   While "a" "op" "b" / EndWhile   repeats while the comparison holds
//   Echo "text"               prints a line to standard output
//   Quit                      ends the run (with --gui the page closes)
//   Rectangle "Name" left top width height   declares a page object
//   # comment
//
// The main part is everything before the first label; each label starts a
// subroutine that ends with its Return. docs/tqhost.md describes it in full.

namespace omx::host
{

// A syntax error: where and what.
class ScriptError : public std::runtime_error
{
public:
    ScriptError(std::string file, int line, std::string message);
    const std::string& file() const { return m_file; }
    int line() const { return m_line; }
    const std::string& message() const { return m_message; }

private:
    std::string m_file;
    int m_line;
    std::string m_message;
};

enum class StatementKind {
    Action,
    SetVar,
    GoSub,
    Return,
    If,
    Else,
    EndIf,
    While,
    EndWhile,
    Echo,
    Quit
};

struct Statement {
    StatementKind kind = StatementKind::Action;
    int line = 0; // 1-based line in the file
    std::string name; // the action's name as written (Action)
    std::vector<std::string> args; // the quoted parameters, unquoted
    // If: index of the matching Else (or EndIf when none); Else: index of the
    // matching EndIf; While: index of its EndWhile; EndWhile: index of its
    // While. Unused otherwise.
    std::size_t jump = 0;
};

struct PageObject {
    std::string name;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int line = 0;
};

struct Subroutine {
    std::string name; // as written after ":"
    std::size_t start; // index of its first statement
    int line;
};

struct Script {
    std::string path;
    std::vector<Statement> statements;
    // The main part is statements [0, mainEnd).
    std::size_t mainEnd = 0;
    std::vector<Subroutine> subroutines; // in file order
    std::vector<PageObject> objects; // in file order

    // The subroutine named `name` (without regard to case), or null.
    const Subroutine* findSubroutine(const std::string& name) const;
};

// Parses a whole script; `path` names it in error messages.
// Throws ScriptError.
Script parseScript(const std::string& text, const std::string& path);

// What the action editor needs of a publication that may be half written
// (an If or While not yet closed, a line being typed): its subroutines,
// SetVar statements and Rectangle objects. Lines that do not read are
// passed over; blocks and GoSub targets are not checked. Never throws.
Script readPublication(const std::string& text, const std::string& path);

// Parses one line run on its own (as the plug-in's run-script callback sends
// it): an action call, SetVar, GoSub, Echo or Quit. Throws ScriptError.
Statement parseLine(const std::string& line, const std::string& path, int lineNumber);

// The comparison of If: = <> < > <= >=, numeric when both sides are numbers,
// else byte-wise. Throws std::invalid_argument for an unknown operator.
bool compareValues(const std::string& left, const std::string& op, const std::string& right);

// True when `op` is one of the operators of If.
bool isComparisonOperator(const std::string& op);

} // namespace omx::host
