/*
 * Compiles report formula text into a postfix list of items and evaluates it, with callbacks
 * supplying the values of names and function calls. Converter scans the text once, passes
 * operators through a stack by priority, and records where each item and each call's parameters
 * start. CheckExpression reuses it to find the first fault, then steps through the postfix list to
 * catch operands that cannot be numbers. Compile keeps compiled forms in a bounded cache keyed by
 * text, and Evaluate runs them on a stack of Variants. A call's result text is read again as a
 * formula, with a thread-local depth counter bounding that nesting.
 */
#include "report/expr/expr_parser.h"

#include "base/date_format.h"
#include "base/number_format.h"
#include "base/rounding.h"
#include "base/text.h"

#include <cctype>
#include <cmath>
#include <optional>

namespace omx::report
{
namespace
{

// Marks an open parenthesis on the operator stack; its priority 5 is above every operator's, so
// placeOperator never pops past it, and only closeParen or the end of the text removes it.
constexpr std::uint8_t kOpenParen = '(';
// A report evaluates a bounded set of texts; past this many the cache starts
// over rather than grow without end.
constexpr std::size_t kCacheLimit = 20000;

// Every control character counts as a blank, not only space and tab.
bool isBlank(char c)
{
    return static_cast<unsigned char>(c) <= 0x20;
}

bool isOperatorChar(char c)
{
    return c == '*' || c == '+' || c == '-' || c == '/' || c == '<' || c == '=' || c == '>';
}

bool endsWord(char c)
{
    return isBlank(c) || c == '(' || c == ')' || c == ';' || isOperatorChar(c);
}

bool isLetter(char c)
{
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

bool startsNumber(char c)
{
    return (c >= '0' && c <= '9') || c == ',' || c == '.';
}

// Lower values bind tighter: INT, FRAC and ROUND (0), then multiplying, dividing, MOD, AND and OR
// (1), then the signs, adding and subtracting (2), then the comparisons (3). A unary minus shares
// the level of subtraction, so -2*3 is read as -(2*3).
int priority(std::uint8_t op)
{
    switch (op) {
    case opInt:
    case opFrac:
    case opRound:
        return 0;
    case opMultiply:
    case opDivide:
    case opMod:
    case opAnd:
    case opOr:
        return 1;
    case opNegate:
    case opUnaryPlus:
    case opAdd:
    case opSubtract:
        return 2;
    case kOpenParen:
        return 5;
    default:
        return 3; // comparisons
    }
}

// An operator as an author writes it.
std::string operatorName(std::uint8_t op)
{
    switch (op) {
    case opOr:
        return "OR";
    case opAnd:
        return "AND";
    case opMod:
        return "MOD";
    case opInt:
        return "INT";
    case opFrac:
        return "FRAC";
    case opRound:
        return "ROUND";
    case opNegate:
    case opSubtract:
        return "-";
    case opAdd:
        return "+";
    default:
        return std::string(1, static_cast<char>(op));
    }
}

bool isUnary(std::uint8_t op)
{
    return op == opInt || op == opFrac || op == opRound || op == opNegate || op == opUnaryPlus;
}

// Number text with "," or "." as the decimal point.
bool readNumber(std::string_view token, double& value)
{
    // Commas become points before reading, so '1,000' reads as 1 rather than a thousand.
    std::string t(token);
    for (char& c : t) {
        if (c == ',')
            c = '.';
    }
    static const FormatSettings pointSettings = FormatSettings::fixed();
    return TryStrToFloat(t, value, pointSettings);
}

// Index of the ")" that closes the "(" at `open`, outside quotes; the text's
// size when there is none.
std::size_t matchingParen(std::string_view s, std::size_t open)
{
    // Depth starts at 0 and the '(' at `open` raises it to 1; parentheses inside single- or
    // double-quoted text are not counted.
    int depth = 0;
    char quote = 0;
    for (std::size_t i = open; i < s.size(); ++i) {
        const char c = s[i];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')' && --depth == 0) {
            return i;
        }
    }
    return s.size();
}

// The parameter texts of a call: split at commas outside quotes and nested
// parentheses; a fourth and later parameter are dropped.
std::array<std::string, 3> splitParams(std::string_view inner)
{
    // Every character except a splitting comma is kept, quotes and blanks included:
    // a,(b,c),'x,y',d gives a, then (b,c), then 'x,y', and d is dropped.
    std::array<std::string, 3> params;
    std::size_t index = 0;
    int depth = 0;
    char quote = 0;
    for (char c : inner) {
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            --depth;
        } else if (c == ',' && depth == 0) {
            ++index;
            continue;
        }
        if (index < params.size())
            params[index] += c;
    }
    return params;
}

// Infix to postfix, one token at a time.
class Converter
{
public:
    explicit Converter(std::string_view s)
        : m_s(s)
    {
    }

    // The first fault found in the text (when checking), and where each
    // item of the postfix form starts.
    std::optional<ExpressionFault> fault;
    std::vector<std::size_t> itemPositions;

    CompiledExpression run()
    {
        while (m_i < m_s.size()) {
            const char c = m_s[m_i];
            if (isBlank(c)) {
                ++m_i;
            } else if (c == ';') {
                break;
            } else if (c == '(') {
                m_stack.push_back(kOpenParen);
                m_opPositions.push_back(m_i);
                m_afterOperand = false;
                ++m_i;
            } else if (c == ')') {
                closeParen();
                ++m_i;
            } else if (isOperatorChar(c)) {
                operatorChar(c);
            } else {
                operandToken();
            }
        }
        // Operators still stacked are emitted last, innermost first; a '(' left here had no ')'
        // and is reported at its own position.
        while (!m_stack.empty()) {
            if (m_stack.back() != kOpenParen)
                emitOperator(m_stack.back(), m_opPositions.back());
            else
                note(m_opPositions.back(), "Missing closing parenthesis");
            m_stack.pop_back();
            m_opPositions.pop_back();
        }
        return std::move(m_out);
    }

private:
    void closeParen()
    {
        std::size_t k = m_stack.size();
        while (k > 0 && m_stack[k - 1] != kOpenParen)
            --k;
        if (k > 0) {
            while (m_stack.size() > k) {
                emitOperator(m_stack.back(), m_opPositions.back());
                m_stack.pop_back();
                m_opPositions.pop_back();
            }
            m_stack.pop_back();
            m_opPositions.pop_back();
        } else {
            note(m_i, "Closing parenthesis without an opening one");
        }
        // Whatever came before, a ')' closes an operand, so a '-' after it subtracts.
        m_afterOperand = true;
    }

    void operatorChar(char c)
    {
        m_tokenStart = m_i;
        const char next = m_i + 1 < m_s.size() ? m_s[m_i + 1] : 0;
        std::uint8_t op = static_cast<std::uint8_t>(c);
        std::size_t length = 1;
        // Only <>, >= and <= form two-character operators; a '-' or '+' where no operand has just
        // ended becomes a sign, as at the start, after '(' or after another operator.
        if (c == '<' && next == '>')
            op = opNotEqual, length = 2;
        else if (c == '>' && next == '=')
            op = opGreaterEqual, length = 2;
        else if (c == '<' && next == '=')
            op = opLessEqual, length = 2;
        else if (c == '-' && !m_afterOperand)
            op = opNegate;
        else if (c == '+' && !m_afterOperand)
            op = opUnaryPlus;
        m_i += length;
        placeOperator(op);
    }

    void placeOperator(std::uint8_t op)
    {
        // Operators of equal priority group left to right: every stacked operator that binds at
        // least as tightly is emitted first. For A = 1 OR B = 2 the postfix is A 1 B OR = 2 =, so
        // OR joins 1 and B before either comparison.
        if (!m_stack.empty() && priority(op) >= priority(m_stack.back())) {
            while (!m_stack.empty() && priority(m_stack.back()) <= priority(op)) {
                emitOperator(m_stack.back(), m_opPositions.back());
                m_stack.pop_back();
                m_opPositions.pop_back();
            }
        }
        m_stack.push_back(op);
        m_opPositions.push_back(m_tokenStart);
        m_afterOperand = false;
    }

    void emitOperator(std::uint8_t op, std::size_t position)
    {
        ExprItem item;
        item.kind = ExprItem::Operator;
        item.op = op;
        m_out.items.push_back(std::move(item));
        itemPositions.push_back(position);
    }

    void emitOperand(ExprItem item)
    {
        m_out.items.push_back(std::move(item));
        itemPositions.push_back(m_tokenStart);
        m_afterOperand = true;
    }

    // Only the first fault met is kept.
    void note(std::size_t offset, std::string message)
    {
        if (!fault)
            fault = ExpressionFault { offset, std::move(message) };
    }

    void operandToken()
    {
        m_tokenStart = m_i;
        ExprItem item;
        // A '%' followed by a letter gives the operand a one-letter prefix, upper-cased; %D and %T
        // before a quoted text make it a date or a time value.
        if (m_s[m_i] == '%' && m_i + 1 < m_s.size() && isLetter(m_s[m_i + 1])) {
            item.prefix = static_cast<char>(std::toupper(static_cast<unsigned char>(m_s[m_i + 1])));
            m_i += 2;
        }
        const char c = m_i < m_s.size() ? m_s[m_i] : 0;
        if (c == '\'' || c == '"') {
            item.kind = ExprItem::Text;
            item.text = quoted(c);
            emitOperand(std::move(item));
        } else if (c == '[') {
            bool closed = false;
            const std::size_t end = FindBracketEnd(m_s, m_i, &closed);
            if (!closed)
                note(m_i, "Missing closing bracket");
            item.kind = ExprItem::Name;
            // The name is the text between the outer brackets, kept in its own case unlike a plain
            // name: [A.[B]] gives A.[B]. When the bracket is unclosed, the name is everything
            // after the '['.
            item.text = std::string(m_s.substr(m_i + 1, end - m_i - 1 - (closed ? 1 : 0)));
            m_i = end;
            emitOperand(std::move(item));
        } else {
            word(std::move(item));
        }
    }

    // A quoted string opening at m_i; a doubled quote stands for one.
    std::string quoted(char q)
    {
        std::string text;
        const std::size_t open = m_i;
        ++m_i;
        while (m_i < m_s.size()) {
            // 'It''s' reads as It's; text that runs to the end without its closing quote keeps
            // what was read and notes a fault.
            if (m_s[m_i] == q) {
                if (m_i + 1 < m_s.size() && m_s[m_i + 1] == q) {
                    text += q;
                    m_i += 2;
                    continue;
                }
                ++m_i;
                return text;
            }
            text += m_s[m_i++];
        }
        note(open, "Missing closing quote");
        return text;
    }

    void word(ExprItem item)
    {
        const std::size_t start = m_i;
        bool inQuotes = false;
        // Inside double quotes, blanks, parentheses and operators do not end the word, so a name
        // may carry a quoted part that contains them.
        while (m_i < m_s.size() && (inQuotes || !endsWord(m_s[m_i]))) {
            if (m_s[m_i] == '"')
                inQuotes = !inQuotes;
            ++m_i;
        }
        const std::string_view w = m_s.substr(start, m_i - start);
        // A word starting with a digit, ',' or '.' is a number whatever follows; one that does not
        // read, such as 1.2.3, stays as a BadNumber item whose evaluation throws.
        if (!w.empty() && startsNumber(w[0])) {
            item.kind = readNumber(w, item.number) ? ExprItem::Number : ExprItem::BadNumber;
            if (item.kind == ExprItem::BadNumber)
                note(start, "'" + std::string(w) + "' is not a valid number");
            item.text = std::string(w);
            emitOperand(std::move(item));
            return;
        }
        const std::string upper = upperCase(w);
        // INT, FRAC, ROUND, OR, AND and MOD, in any case, are operators unless they carry a
        // prefix.
        if (!item.prefix && operatorWord(upper))
            return;
        // A call needs its '(' right after the name; with a blank in between, the name is a plain
        // operand and the parenthesis a separate group.
        if (!w.empty() && m_i < m_s.size() && m_s[m_i] == '(') {
            const std::size_t close = matchingParen(m_s, m_i);
            if (close >= m_s.size())
                note(m_i, "Missing closing parenthesis");
            else
                functionParameters.push_back({ m_i + 1, close });
            item.kind = ExprItem::Function;
            item.text = upper;
            // Without a closing ')', the parameters are the rest of the text and scanning stops at
            // its end.
            item.params = splitParams(m_s.substr(m_i + 1, close - m_i - 1));
            m_i = close < m_s.size() ? close + 1 : close;
            emitOperand(std::move(item));
            return;
        }
        item.kind = ExprItem::Name;
        item.text = upper;
        emitOperand(std::move(item));
    }

    bool operatorWord(const std::string& upper)
    {
        static const struct {
            const char* word;
            std::uint8_t op;
        } words[] = { { "INT", opInt }, { "FRAC", opFrac }, { "ROUND", opRound }, { "OR", opOr },
            { "AND", opAnd }, { "MOD", opMod } };
        for (const auto& w : words) {
            if (upper == w.word) {
                placeOperator(w.op);
                return true;
            }
        }
        return false;
    }

public:
    // Where the parameter texts of each function call lie (after "(" up
    // to ")").
    std::vector<std::pair<std::size_t, std::size_t>> functionParameters;

private:
    std::string_view m_s;
    std::size_t m_i = 0;
    std::size_t m_tokenStart = 0;
    bool m_afterOperand = false;
    std::vector<std::uint8_t> m_stack;
    std::vector<std::size_t> m_opPositions; // where each operator on the stack starts
    CompiledExpression m_out;
};

// Faults of a call's parameters, split at commas outside quotes and
// nested parentheses.
std::optional<ExpressionFault> checkParameters(
    std::string_view s, std::size_t begin, std::size_t end)
{
    int depth = 0;
    char quote = 0;
    std::size_t start = begin;
    // The loop runs one past `end` and treats that position as a comma, so the last parameter is
    // checked like the others; an empty call checks one empty text, which has no fault.
    for (std::size_t i = begin; i <= end; ++i) {
        const char c = i < end ? s[i] : ',';
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            --depth;
        } else if (c == ',' && depth == 0) {
            // Each parameter is checked as a formula of its own, nested calls included, and its
            // fault offset is moved from the parameter's start to the whole text's.
            if (auto fault = TfrParser::CheckExpression(s.substr(start, i - start))) {
                fault->offset += start;
                return fault;
            }
            start = i + 1;
        }
    }
    return std::nullopt;
}

thread_local int t_evaluationDepth = 0;

Variant comparison(std::uint8_t op, VarRelationship r)
{
    bool result = false;
    switch (op) {
    case opLess:
        result = r == VarRelationship::LessThan;
        break;
    case opGreater:
        result = r == VarRelationship::GreaterThan;
        break;
    case opEqual:
        result = r == VarRelationship::Equal;
        break;
    case opNotEqual:
        result = r != VarRelationship::Equal;
        break;
    case opLessEqual:
        result = r == VarRelationship::LessThan || r == VarRelationship::Equal;
        break;
    default: // opGreaterEqual
        result = r == VarRelationship::GreaterThan || r == VarRelationship::Equal;
        break;
    }
    // Comparisons yield 1 for true and 0 for false, so they can be added or multiplied.
    return Variant(result ? 1 : 0);
}

Variant binary(std::uint8_t op, const Variant& a, const Variant& b, const FormatSettings& fs)
{
    switch (op) {
    // OR adds and AND multiplies, which on 0/1 truth values gives nonzero for true and zero for
    // false: 1 OR 1 is 2, and 1 AND 0 is 0.
    case opAdd:
    case opOr:
        return Variant(a.toDouble(fs) + b.toDouble(fs));
    case opSubtract:
        return VarSub(a, b, fs);
    case opMultiply:
    case opAnd:
        return VarMul(a, b, fs);
    case opMod:
        return VarMod(a, b, fs);
    case opDivide:
        // A divisor equal to 0 gives 0 instead of an error, so 5/0 is 0.
        if (VarCompare(b, Variant(0), fs) == VarRelationship::Equal)
            return Variant(0);
        return VarDiv(a, b, fs);
    default:
        return comparison(op, VarCompare(a, b, fs));
    }
}

Variant unary(std::uint8_t op, const Variant& a, const FormatSettings& fs)
{
    switch (op) {
    case opInt:
        // INT and FRAC split at zero: for -2.5, INT gives -2 and FRAC gives -0.5.
        return Variant(std::trunc(a.toDouble(fs)));
    case opFrac: {
        const double d = a.toDouble(fs);
        return Variant(d - std::trunc(d));
    }
    case opRound:
        return Variant(Round(a.toDouble(fs)));
    case opNegate:
        return VarNeg(a, fs);
    default:
        return a;
    }
}

} // namespace

EvaluationDepthGuard::EvaluationDepthGuard(const char* what)
{
    // The guard throws before counting, so the destructor, which runs only for a constructed
    // guard, undoes exactly one increment.
    if (t_evaluationDepth >= kMaxEvaluationDepth)
        throw ExpressionError(what);
    ++t_evaluationDepth;
}

EvaluationDepthGuard::~EvaluationDepthGuard()
{
    --t_evaluationDepth;
}

std::size_t FindBracketEnd(std::string_view text, std::size_t start, bool* closed)
{
    if (closed)
        *closed = false;
    int depth = 0;
    bool inDouble = false, inSingle = false;
    // Quotes of one kind hide brackets and the other kind of quote. For [A[1]]x searched from 0,
    // this returns 6, just past the outer ']'.
    for (std::size_t i = start; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"' && !inSingle) {
            inDouble = !inDouble;
        } else if (c == '\'' && !inDouble) {
            inSingle = !inSingle;
        } else if (!inDouble && !inSingle) {
            if (c == '[') {
                ++depth;
            } else if (c == ']' && --depth == 0) {
                if (closed)
                    *closed = true;
                return i + 1;
            }
        }
    }
    return text.size();
}

CompiledExpression TfrParser::ParseExpression(std::string_view expression)
{
    return Converter(expression).run();
}

std::optional<ExpressionFault> TfrParser::CheckExpression(std::string_view expression)
{
    Converter converter(expression);
    const CompiledExpression compiled = converter.run();
    if (converter.fault)
        return converter.fault;
    // Call parameters are not part of the postfix list, so each call's parameters are checked
    // separately here.
    for (const auto& [begin, end] : converter.functionParameters) {
        if (auto fault = checkParameters(expression, begin, end))
            return fault;
    }
    // The operands each operator needs, as evaluation would take them, with
    // what is known of their values before any name has one: a quoted text
    // that reads as no number fails every operator but the comparisons, and
    // a comparison with a number.
    enum class Known { Anything, Number, Text };
    struct Operand {
        std::size_t at;
        Known known;
        std::string text;
    };
    const FormatSettings& fs = DefaultFormatSettings();
    std::vector<Operand> operands;
    for (std::size_t k = 0; k < compiled.items.size(); ++k) {
        const ExprItem& item = compiled.items[k];
        const std::size_t at = converter.itemPositions[k];
        if (item.kind != ExprItem::Operator) {
            Known known = Known::Anything;
            double number = 0;
            // A number literal is known to be a number. An unprefixed quoted text is Text only
            // when it does not read as a number, so 'abc' is Text while '12' stays unknown; names,
            // calls and texts with other prefixes are unknown too.
            if (item.kind == ExprItem::Number)
                known = Known::Number;
            else if (item.kind == ExprItem::Text && item.prefix == 0
                && !Variant(item.text).tryToDouble(number, fs))
                known = Known::Text;
            else if (item.kind == ExprItem::Text) {
                DateTime dt = 0;
                // %D and %T texts are parsed with the default settings, as evaluation would parse
                // them; any other prefix is not checked.
                if (item.prefix == 'D'       ? !TryStrToDate(item.text, dt, fs)
                        : item.prefix == 'T' ? !TryStrToTime(item.text, dt, fs)
                                             : false)
                    return ExpressionFault { at,
                        "'" + item.text + "' is not a valid "
                            + (item.prefix == 'D' ? "date" : "time") };
            }
            operands.push_back({ at, known, item.text });
            continue;
        }
        const std::size_t needed = isUnary(item.op) ? 1 : 2;
        // An operator that finds too few operands, as in 1 + or * 2, is reported at the operator.
        if (operands.size() < needed)
            return ExpressionFault { at, "Operand missing" };
        // Unary plus leaves the operand as it was, so +'abc' is still Text for the operator that
        // takes it.
        if (item.op == opUnaryPlus)
            continue; // the operand as it is
        const bool comparing = priority(item.op) == 3;
        const Operand* left = needed == 2 ? &operands[operands.size() - 2] : nullptr;
        const Operand& right = operands.back();
        for (const Operand* o : { left, &right }) {
            if (!o || o->known != Known::Text)
                continue;
            const Operand* other = o == left ? &right : left;
            // Outside a comparison, a Text operand is a fault. In A = 'x' OR B = 'y', OR takes 'x'
            // and B, so 'x' is reported with the hint to put each comparison in parentheses.
            if (!comparing)
                return ExpressionFault { o->at,
                    "'" + o->text + "' is not a number, which " + operatorName(item.op) + " takes"
                        + (item.op == opOr || item.op == opAnd
                                ? " (OR and AND bind before the comparisons: put each "
                                  "comparison in parentheses)"
                                : "") };
            // A comparison may put Text against Text or against an unknown, but not against a
            // known number, as in 'abc' > 1.
            if (other && other->known == Known::Number)
                return ExpressionFault { o->at,
                    "'" + o->text + "' is not a number and cannot be compared with one" };
        }
        // The result replaces its operands and is known to be a number, placed at the position of
        // its leftmost operand.
        const std::size_t at0 = needed == 2 ? left->at : right.at;
        if (needed == 2)
            operands.pop_back();
        operands.back() = { at0, Known::Number, {} };
    }
    // Values left over mean two operands with no operator between them, as in 1 2 or [A] [B]; the
    // fault points at the second.
    if (operands.size() > 1)
        return ExpressionFault { operands[1].at, "Operator missing" };
    return std::nullopt;
}

std::shared_ptr<const CompiledExpression> TfrParser::Compile(std::string_view expression)
{
    auto it = m_cache.find(expression);
    if (it != m_cache.end())
        return it->second;
    if (m_cache.size() >= kCacheLimit)
        m_cache.clear();
    // Shared ownership keeps a compiled form alive for an evaluation in progress, even if the
    // cache is cleared meanwhile, for instance by an evaluation inside a callback.
    auto compiled = std::make_shared<const CompiledExpression>(ParseExpression(expression));
    m_cache.emplace(std::string(expression), compiled);
    return compiled;
}

void TfrParser::CalcExpression(
    std::string_view expression, std::string_view formatText, Variant& result)
{
    // FormatText is set before evaluating so that OnGetValue receives it with each name; it stays
    // set afterwards.
    FormatText.assign(formatText);
    result = Evaluate(*Compile(expression));
}

Variant TfrParser::Evaluate(std::string_view expression)
{
    return Evaluate(*Compile(expression));
}

Variant TfrParser::Evaluate(const CompiledExpression& compiled)
{
    // A lone operand (a field, a number, a call) needs no stack.
    if (compiled.items.size() == 1 && compiled.items.front().kind != ExprItem::Operator)
        return operand(compiled.items.front());
    const FormatSettings& fs = DefaultFormatSettings();
    std::vector<Variant> stack;
    stack.reserve(8);
    for (const ExprItem& item : compiled.items) {
        if (item.kind != ExprItem::Operator) {
            stack.push_back(operand(item));
            continue;
        }
        const std::size_t needed = isUnary(item.op) ? 1 : 2;
        // An operator short of operands, as in the list for 1 +, throws here rather than at
        // compile time.
        if (stack.size() < needed)
            throw ExpressionError("Invalid expression");
        if (needed == 1) {
            stack.back() = unary(item.op, stack.back(), fs);
        } else {
            Variant b = std::move(stack.back());
            stack.pop_back();
            stack.back() = binary(item.op, stack.back(), b, fs);
        }
    }
    // An empty formula gives a null Variant; extra operands are ignored, so 1 2 evaluates to 1.
    return stack.empty() ? Variant() : stack.front();
}

Variant TfrParser::operand(const ExprItem& item)
{
    const FormatSettings& fs = DefaultFormatSettings();
    switch (item.kind) {
    case ExprItem::Number:
        return Variant(item.number);
    case ExprItem::BadNumber:
        throw ExpressionError("'" + item.text + "' is not a valid floating point value");
    case ExprItem::Text: {
        if (item.prefix != 'D' && item.prefix != 'T')
            return Variant(item.text);
        DateTime dt = 0;
        const bool ok = item.prefix == 'D' ? TryStrToDate(item.text, dt, fs)
                                           : TryStrToTime(item.text, dt, fs);
        if (!ok)
            throw ExpressionError(
                "'" + item.text + "' is not a valid " + (item.prefix == 'D' ? "date" : "time"));
        return Variant::date(dt);
    }
    case ExprItem::Function:
        return functionValue(item);
    default: {
        Variant value;
        if (OnGetValue)
            OnGetValue(item.text, value, FormatText);
        double d = 0;
        // A value that reads as a number is returned as a double, so a name whose value is the
        // text 12 compares and adds as 12.
        if (value.tryToDouble(d, fs))
            return Variant(d);
        return value;
    }
    }
}

// The call's result text read again as an expression, as if it stood in
// parentheses in place of the call.
Variant TfrParser::functionValue(const ExprItem& item)
{
    // Calls nest through their parameters and through results read again;
    // a text nesting them without end must not exhaust the stack.
    const EvaluationDepthGuard guard("Function calls nest too deeply");
    std::string result = "0";
    if (OnFunction) {
        // OnFunction may evaluate other formulas that set FormatText; the guard restores the
        // caller's text, also when the callback throws.
        struct FormatGuard {
            std::string& text;
            std::string saved;
            ~FormatGuard() { text = std::move(saved); }
        } keepFormat { FormatText, FormatText };
        OnFunction(item.text, Variant(item.params[0]), Variant(item.params[1]),
            Variant(item.params[2]), result);
    }
    if (result.empty())
        return Variant();
    const char q = result[0];
    // A quoted result is text with its quotes removed: 'abc' gives abc, and 'abc without a closing
    // quote also gives abc; doubled quotes inside are kept as they are.
    if (q == '\'' || q == '"') {
        const bool closed = result.size() >= 2 && result.back() == q;
        return Variant(result.substr(1, result.size() - (closed ? 2 : 1)));
    }
    double number = 0;
    // A result that starts like a number, such as 12,5, reads as the number 12.5 when all of it is
    // valid.
    if (startsNumber(q) && readNumber(result, number))
        return Variant(number);
    // Anything else, such as [Total]*2, is parsed again without the cache and evaluated, which may
    // call functions again under the depth guard.
    return Evaluate(ParseExpression(result));
}

TfrParser& ReportParser()
{
    // One parser for the whole program, built on first use; its cache and FormatText are shared by
    // every caller.
    static TfrParser parser;
    return parser;
}

} // namespace omx::report
