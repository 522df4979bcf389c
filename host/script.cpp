/*
 * Turns script text into a Script whose statements carry resolved jumps. readScript goes through
 * the text line by line: it trims each line, skips blank lines and '#' lines, records each ':'
 * label as a Subroutine, reads Rectangle lines into PageObjects through LineParser::rectangle, and
 * sends every other line through LineParser::statement. In strict mode, checkSections then runs
 * BlockLinker over the main part and over each subroutine to match If/Else/EndIf and
 * While/EndWhile and to write their jump indices, and checkGoSubTargets checks the literal GoSub
 * names. Every error is a ScriptError carrying path and line, and lenient mode drops only the
 * failing line. compareValues evaluates If and While at run time.
 */
#include "host/script.h"

#include "base/text.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <optional>

namespace omx::host
{
namespace
{

// The same six characters separate tokens and are stripped by trim.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// An all-blank input yields "" because b advances until it meets e.
std::string trim(const std::string& text)
{
    std::size_t b = 0;
    std::size_t e = text.size();
    while (b < e && isBlank(text[b]))
        ++b;
    while (e > b && isBlank(text[e - 1]))
        --e;
    return text.substr(b, e - b);
}

// One token of a statement: a quoted text (quotes removed, doubled quotes
// read as one) or a bare word.
struct Token {
    std::string text;
    bool quoted = false;
};

// Parses one line of the file; fail() stamps every error with the path and line given at
// construction. The path is held by reference, and every use in this file is a temporary inside
// one call.
class LineParser
{
public:
    LineParser(const std::string& path, int line)
        : m_path(path)
        , m_line(line)
    {
    }

    [[noreturn]] void fail(const std::string& message) const
    {
        throw ScriptError(m_path, m_line, message);
    }

    // Splits a line into bare words and quoted texts. For example, Echo "say ""hi""" gives the
    // bare token Echo and the quoted token say "hi". Blanks between tokens are dropped, and a line
    // of blanks only gives no tokens.
    std::vector<Token> tokenize(const std::string& text) const
    {
        std::vector<Token> tokens;
        std::size_t i = 0;
        while (true) {
            while (i < text.size() && isBlank(text[i]))
                ++i;
            if (i >= text.size())
                break;
            Token token;
            if (text[i] == '"') {
                token.quoted = true;
                i = readQuoted(text, i + 1, token.text);
            } else {
                while (i < text.size() && !isBlank(text[i])) {
                    // A quote inside a bare word is rejected, so Echo"x" does not read as a single
                    // word.
                    if (text[i] == '"')
                        fail("a quoted parameter must be separated by a blank");
                    token.text += text[i++];
                }
            }
            tokens.push_back(std::move(token));
        }
        return tokens;
    }

    // Callers pass a trimmed, non-empty line, so there is at least one token. The first token
    // picks the keyword, matched after upperCase, so "if" and "IF" both give If. An unmatched
    // first word becomes an Action with its name as written. Every later token must be quoted.
    Statement statement(const std::string& text) const
    {
        auto tokens = tokenize(text);
        Statement s;
        s.line = m_line;
        // The first word is copied before the erase below removes its token.
        const std::string first = tokens.front().text;
        const std::string word = upperCase(first);
        if (tokens.front().quoted)
            fail("a statement begins with a name, not a quoted text");
        tokens.erase(tokens.begin());
        struct Keyword {
            const char* word;
            StatementKind kind;
            std::size_t args;
        };
        static constexpr Keyword kKeywords[] = {
            { "SETVAR", StatementKind::SetVar, 2 },
            { "GOSUB", StatementKind::GoSub, 1 },
            { "RETURN", StatementKind::Return, 0 },
            { "IF", StatementKind::If, 3 },
            { "ELSE", StatementKind::Else, 0 },
            { "ENDIF", StatementKind::EndIf, 0 },
            { "WHILE", StatementKind::While, 3 },
            { "ENDWHILE", StatementKind::EndWhile, 0 },
            { "ECHO", StatementKind::Echo, 1 },
            { "QUIT", StatementKind::Quit, 0 },
        };
        const auto kw = std::find_if(std::begin(kKeywords), std::end(kKeywords),
            [&](const Keyword& k) { return word == k.word; });
        // Parameters are checked for quotes before the keyword result is used, so actions and
        // keywords obey the same rule.
        for (const auto& t : tokens) {
            if (!t.quoted)
                fail("parameters are written in double quotes: " + t.text);
            s.args.push_back(t.text);
        }
        if (kw == std::end(kKeywords)) {
            s.kind = StatementKind::Action;
            s.name = first;
            return s;
        }
        s.kind = kw->kind;
        // An arity check; for example, If "a" "=" has two parameters and fails with "If takes 3
        // parameters".
        if (s.args.size() != kw->args)
            fail(std::string(keywordName(kw->kind)) + " takes " + std::to_string(kw->args)
                + " parameter" + (kw->args == 1 ? "" : "s"));
        const bool compares = s.kind == StatementKind::If || s.kind == StatementKind::While;
        // A literal operator is checked now. An operator containing '[' passes unchecked here and
        // meets compareValues only when it runs.
        if (compares && !isComparisonOperator(s.args[1])
            && s.args[1].find('[') == std::string::npos)
            fail("unknown comparison \"" + s.args[1] + "\"");
        return s;
    }

    // tokens[0] is the Rectangle word that readScript already matched. The name must be quoted and
    // non-empty, and the four numbers must be bare. from_chars rejects "+5", "5px" and values out
    // of int range. Left and top may be negative, but width and height may not; for example, 10 20
    // -5 30 fails on the width.
    PageObject rectangle(const std::string& text) const
    {
        auto tokens = tokenize(text);
        tokens.erase(tokens.begin());
        if (tokens.size() != 5 || !tokens[0].quoted)
            fail("Rectangle takes a quoted name and four numbers: left top width height");
        PageObject o;
        o.name = tokens[0].text;
        o.line = m_line;
        if (o.name.empty())
            fail("a Rectangle needs a name");
        // Pointers to the four fields let one loop fill left, top, width and height in token
        // order.
        int* fields[] = { &o.left, &o.top, &o.width, &o.height };
        for (std::size_t i = 0; i < 4; ++i) {
            const std::string& t = tokens[i + 1].text;
            auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), *fields[i]);
            if (tokens[i + 1].quoted || ec != std::errc() || end != t.data() + t.size())
                fail("Rectangle: \"" + t + "\" is not a whole number");
        }
        if (o.width < 0 || o.height < 0)
            fail("Rectangle: width and height must not be negative");
        return o;
    }

private:
    // Names used in arity messages. Action falls to the default, although statement never asks for
    // it.
    static const char* keywordName(StatementKind kind)
    {
        switch (kind) {
        case StatementKind::GoSub:
            return "GoSub";
        case StatementKind::Return:
            return "Return";
        case StatementKind::If:
            return "If";
        case StatementKind::Else:
            return "Else";
        case StatementKind::EndIf:
            return "EndIf";
        case StatementKind::While:
            return "While";
        case StatementKind::EndWhile:
            return "EndWhile";
        case StatementKind::Echo:
            return "Echo";
        case StatementKind::SetVar:
            return "SetVar";
        case StatementKind::Quit:
            return "Quit";
        default:
            return "an action";
        }
    }

    // Reads a quoted text from `i` (just after the opening quote); returns
    // the index after the closing quote.
    std::size_t readQuoted(const std::string& text, std::size_t i, std::string& out) const
    {
        while (true) {
            if (i >= text.size())
                fail("missing closing double quote");
            if (text[i] == '"') {
                // A doubled quote inside quotes stands for one quote character and does not close
                // the text.
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    out += '"';
                    i += 2;
                    continue;
                }
                ++i;
                // After the closing quote only a blank or the end of the line may follow, so "a"b
                // fails.
                if (i < text.size() && !isBlank(text[i]))
                    fail("a quoted parameter must be followed by a blank");
                return i;
            }
            out += text[i++];
        }
    }

    const std::string& m_path;
    int m_line;
};

// The caller passes a trimmed, non-empty line, so b is 0. The word ends at a blank or at a quote,
// so Rectangle"x" still yields Rectangle.
std::string firstWord(const std::string& text)
{
    const auto b = text.find_first_not_of(" \t");
    const auto e = text.find_first_of(" \t\"", b);
    return text.substr(b, e == std::string::npos ? std::string::npos : e - b);
}

Statement parseStatement(const std::string& text, const std::string& path, int line)
{
    return LineParser(path, line).statement(text);
}

// Checks the nesting of If/Else/EndIf and While/EndWhile blocks in
// statements [begin, end) and fills in their jumps.
class BlockLinker
{
public:
    explicit BlockLinker(Script& script)
        : m_script(script)
    {
    }

    // Clears the stack first, so each section is linked on its own and a block cannot span the
    // main part and a subroutine. For example, with statements 0 If, 1 Echo, 2 Else, 3 Echo, 4
    // EndIf, the If jumps to 2 and the Else jumps to 4. Without an Else, the If jumps straight to
    // the EndIf.
    void link(std::size_t begin, std::size_t end)
    {
        m_open.clear();
        for (std::size_t i = begin; i < end; ++i)
            visit(i);
        if (!m_open.empty()) {
            const Statement& s = at(m_open.back().start);
            fail(s, s.kind == StatementKind::If ? "If without EndIf" : "While without EndWhile");
        }
    }

private:
    // elseIndex marks an Else already seen. It rejects a second Else, and it makes the EndIf link
    // from the Else rather than from the If.
    struct Open {
        std::size_t start; // the If or While
        std::optional<std::size_t> elseIndex;
    };

    Statement& at(std::size_t i) { return m_script.statements[i]; }
    [[noreturn]] void fail(const Statement& s, const std::string& message)
    {
        throw ScriptError(m_script.path, s.line, message);
    }
    // Only the innermost open block may be closed, so If … While … EndIf fails at the EndIf.
    bool innermostIs(StatementKind kind)
    {
        return !m_open.empty() && at(m_open.back().start).kind == kind;
    }

    void visit(std::size_t i)
    {
        Statement& s = at(i);
        switch (s.kind) {
        case StatementKind::If:
        case StatementKind::While:
            m_open.push_back({ i, std::nullopt });
            break;
        case StatementKind::Else:
            if (!innermostIs(StatementKind::If) || m_open.back().elseIndex)
                fail(s, "Else without If");
            m_open.back().elseIndex = i;
            at(m_open.back().start).jump = i;
            break;
        case StatementKind::EndIf:
            if (!innermostIs(StatementKind::If))
                fail(s, "EndIf without If");
            at(m_open.back().elseIndex.value_or(m_open.back().start)).jump = i;
            m_open.pop_back();
            break;
        case StatementKind::EndWhile:
            if (!innermostIs(StatementKind::While))
                fail(s, "EndWhile without While");
            at(m_open.back().start).jump = i;
            // The While and its EndWhile point at each other, so the loop can exit forward and
            // repeat backward.
            s.jump = m_open.back().start;
            m_open.pop_back();
            break;
        default:
            break;
        }
    }

    Script& m_script;
    std::vector<Open> m_open;
};

// Sections are the main part [0, mainEnd) and, for each subroutine, the range from its start to
// the next subroutine's start or to the end. Return may not appear in the main part. Each
// subroutine must end with Return, though a Return earlier in it is allowed, and an empty
// subroutine fails.
void checkSections(Script& script, int lastLine)
{
    BlockLinker linker(script);
    linker.link(0, script.mainEnd);
    for (std::size_t i = 0; i < script.mainEnd; ++i)
        if (script.statements[i].kind == StatementKind::Return)
            throw ScriptError(
                script.path, script.statements[i].line, "Return outside a subroutine");
    for (std::size_t k = 0; k < script.subroutines.size(); ++k) {
        const auto& sub = script.subroutines[k];
        const std::size_t end = k + 1 < script.subroutines.size() ? script.subroutines[k + 1].start
                                                                  : script.statements.size();
        linker.link(sub.start, end);
        if (end == sub.start || script.statements[end - 1].kind != StatementKind::Return) {
            // An unterminated subroutine is reported on the line just before the next label, or on
            // the file's last line for the final subroutine.
            const int line
                = k + 1 < script.subroutines.size() ? script.subroutines[k + 1].line - 1 : lastLine;
            throw ScriptError(
                script.path, line, "subroutine " + sub.name + " does not end with Return");
        }
    }
}

// A GoSub whose target contains '[' is not checked here; any other target must name a subroutine,
// matched without regard to case.
void checkGoSubTargets(const Script& script)
{
    for (const auto& s : script.statements)
        if (s.kind == StatementKind::GoSub && s.args[0].find('[') == std::string::npos
            && !script.findSubroutine(s.args[0]))
            throw ScriptError(script.path, s.line, "no subroutine named " + s.args[0]);
}

} // namespace

// what() reads "file:line: message", for example "a.txt:12: Else without If", while the three
// parts stay available separately.
ScriptError::ScriptError(std::string file, int line, std::string message)
    : std::runtime_error(file + ":" + std::to_string(line) + ": " + message)
    , m_file(std::move(file))
    , m_line(line)
    , m_message(std::move(message))
{
}

// A linear scan comparing upperCase forms; the first match in file order wins.
const Subroutine* Script::findSubroutine(const std::string& name) const
{
    const std::string wanted = upperCase(name);
    for (const auto& s : subroutines)
        if (upperCase(s.name) == wanted)
            return &s;
    return nullptr;
}

namespace
{

// The lines of a script. `lenient` reads what the action editor needs of a
// publication being written (its subroutines, SetVar statements and
// Rectangle objects): lines that do not read are passed over, the first of
// two labels or objects of one name counts, and blocks and GoSub targets
// are not checked.
Script readScript(const std::string& text, const std::string& path, bool lenient)
{
    // The whole text is read in one pass. Labels, Rectangles and statements share lineNumber,
    // which counts every physical line, comments and blanks included, so errors point at real file
    // lines.
    Script script;
    script.path = path;
    bool inMain = true;
    int lineNumber = 0;
    std::size_t pos = 0;
    // Using <= reads a last line that has no newline. Text ending in '\n' adds one empty line,
    // which is then skipped.
    while (pos <= text.size()) {
        std::size_t eol = text.find('\n', pos);
        if (eol == std::string::npos)
            eol = text.size();
        const std::string line = trim(text.substr(pos, eol - pos));
        pos = eol + 1;
        ++lineNumber;
        if (line.empty() || line[0] == '#')
            continue;
        try {
            if (line[0] == ':') {
                const std::string name = trim(line.substr(1));
                if (name.empty())
                    throw ScriptError(path, lineNumber, "a label needs a name");
                if (name.find_first_of(" \t\"") != std::string::npos)
                    throw ScriptError(path, lineNumber, "a label name holds no blanks or quotes");
                // In lenient mode this error drops only the second label, so the first of two
                // same-named labels keeps its place.
                if (script.findSubroutine(name))
                    throw ScriptError(path, lineNumber, "subroutine " + name + " is defined twice");
                // mainEnd is fixed at the first label only.
                if (inMain)
                    script.mainEnd = script.statements.size();
                inMain = false;
                // A subroutine starts at the index the next statement will take. Rectangle lines
                // after a label add no statement.
                script.subroutines.push_back({ name, script.statements.size(), lineNumber });
                continue;
            }
            // Rectangle is tested before statement parsing because it declares an object rather
            // than a statement.
            if (upperCase(firstWord(line)) == "RECTANGLE") {
                PageObject object = LineParser(path, lineNumber).rectangle(line);
                for (const auto& o : script.objects)
                    if (upperCase(o.name) == upperCase(object.name))
                        throw ScriptError(
                            path, lineNumber, "object " + object.name + " is declared twice");
                script.objects.push_back(std::move(object));
                continue;
            }
            script.statements.push_back(parseStatement(line, path, lineNumber));
        } catch (const ScriptError&) {
            if (!lenient)
                throw;
        }
    }
    // A script without labels is entirely main part.
    if (inMain)
        script.mainEnd = script.statements.size();
    if (!lenient) {
        checkSections(script, lineNumber);
        checkGoSubTargets(script);
    }
    return script;
}

} // namespace

Script parseScript(const std::string& text, const std::string& path)
{
    return readScript(text, path, false);
}

Script readPublication(const std::string& text, const std::string& path)
{
    return readScript(text, path, true);
}

Statement parseLine(const std::string& line, const std::string& path, int lineNumber)
{
    // Comments and labels are rejected outright. Return and the block keywords are rejected after
    // parsing, since they only work inside a script's structure.
    const std::string text = trim(line);
    if (text.empty() || text[0] == '#' || text[0] == ':')
        throw ScriptError(path, lineNumber, "not a statement: " + text);
    Statement s = parseStatement(text, path, lineNumber);
    switch (s.kind) {
    case StatementKind::Action:
    case StatementKind::SetVar:
    case StatementKind::GoSub:
    case StatementKind::Echo:
    case StatementKind::Quit:
        return s;
    default:
        throw ScriptError(path, lineNumber, "cannot be run on its own: " + text);
    }
}

bool isComparisonOperator(const std::string& op)
{
    static const char* const kOps[] = { "=", "<>", "<", ">", "<=", ">=" };
    return std::any_of(std::begin(kOps), std::end(kOps), [&](const char* o) { return op == o; });
}

bool compareValues(const std::string& left, const std::string& op, const std::string& right)
{
    // A number is the trimmed text, with an optional leading '+' skipped because from_chars does
    // not accept one, and it must parse to the very end.
    auto number = [](const std::string& text) -> std::optional<double> {
        const std::string t = trim(text);
        if (t.empty())
            return std::nullopt;
        double value = 0;
        const char* first = t.data();
        if (*first == '+')
            ++first;
        auto [end, ec] = std::from_chars(first, t.data() + t.size(), value);
        if (ec != std::errc() || end != t.data() + t.size())
            return std::nullopt;
        return value;
    };
    // Both sides numeric compare as numbers: "10" > "9" and " 5" = "+5". Otherwise the untrimmed
    // strings compare byte-wise, so "10" < "9x" because '1' < '9'.
    int order = 0;
    const auto a = number(left);
    const auto b = number(right);
    if (a && b)
        order = *a < *b ? -1 : (*a > *b ? 1 : 0);
    else
        order = left.compare(right) < 0 ? -1 : (left.compare(right) > 0 ? 1 : 0);
    if (op == "=")
        return order == 0;
    if (op == "<>")
        return order != 0;
    if (op == "<")
        return order < 0;
    if (op == ">")
        return order > 0;
    if (op == "<=")
        return order <= 0;
    if (op == ">=")
        return order >= 0;
    // Operators outside the six land here, including ones that passed unchecked at parse time.
    throw std::invalid_argument("unknown comparison \"" + op + "\"");
}

} // namespace omx::host
