#pragma once

#include "base/variant.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace omx::report
{

// Raised for an expression the evaluator cannot serve: an operator left
// without its operands, a number that does not read as one.
class ExpressionError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Bounds how deeply evaluations nest on one thread: function calls (their
// parameters and results read again) and formats whose own bracket blocks
// are expanded (a block's format may hold blocks with formats in turn).
// Both kinds count together, so that no mix of them exhausts the stack;
// past kMaxEvaluationDepth levels the guard throws ExpressionError with
// `what`.
inline constexpr int kMaxEvaluationDepth = 64;
class EvaluationDepthGuard
{
public:
    explicit EvaluationDepthGuard(const char* what);
    ~EvaluationDepthGuard();
    EvaluationDepthGuard(const EvaluationDepthGuard&) = delete;
    EvaluationDepthGuard& operator=(const EvaluationDepthGuard&) = delete;
};

// Where an expression text cannot be read as one expression: the byte
// offset into the text and what is wrong there.
struct ExpressionFault {
    std::size_t offset = 0;
    std::string message;
};

// Operator codes of the postfix form.
enum ExprOperator : std::uint8_t {
    opGreaterEqual = 1,
    opLessEqual = 2,
    opNotEqual = 3,
    opOr = 4,
    opAnd = 5,
    opInt = 6,
    opFrac = 7,
    opNegate = 9,
    opUnaryPlus = 10,
    opMod = 13,
    opRound = 14,
    opMultiply = '*',
    opAdd = '+',
    opSubtract = '-',
    opDivide = '/',
    opLess = '<',
    opEqual = '=',
    opGreater = '>',
};

// One item of a compiled expression, in postfix order.
struct ExprItem {
    enum Kind : std::uint8_t {
        Number, // `number`
        BadNumber, // a number token that does not read as one; raises when evaluated
        Text, // a quoted string: `text` (with a prefix letter in `prefix`)
        Name, // a word, upper-cased, or a bracket block's name as written: `text`
        Function, // a call: upper-cased name in `text`, parameter texts in `params`
        Operator, // `op`
    };
    Kind kind = Number;
    std::uint8_t op = 0;
    char prefix = 0; // 'D' date, 'T' time or 0
    double number = 0;
    std::string text;
    std::array<std::string, 3> params;
};

// An expression converted once to postfix form and evaluated many times.
struct CompiledExpression {
    std::vector<ExprItem> items;
};

// The hash of the caches of expression texts and names, which are looked up
// for every value printed: eight bytes at a time (the texts are short), and
// without copying the text looked up.
struct ExprTextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const
    {
        std::uint64_t h = 0x9e3779b97f4a7c15ull * (s.size() + 1);
        const char* p = s.data();
        std::size_t n = s.size();
        for (; n >= 8; p += 8, n -= 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, p, 8);
            h = (h ^ word) * 0xbf58476d1ce4e5b9ull;
            h ^= h >> 31;
        }
        std::uint64_t tail = 0;
        for (std::size_t i = 0; i < n; ++i)
            tail |= std::uint64_t(static_cast<unsigned char>(p[i])) << (8 * i);
        h = (h ^ tail) * 0x94d049bb133111ebull;
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
};

// The report expression language: infix text converted to postfix form and
// evaluated on a stack of variants. Names are resolved and functions called
// through the callbacks, which the running report sets.
//
// Operators by binding (tighter first): INT FRAC ROUND; * / MOD AND OR;
// unary - +, binary + -; the comparisons < > = <> <= >=. Operands: numbers
// ("," and "." both stand for the decimal point), quoted strings ('..' or
// "..", a doubled quote standing for one; a prefix %D or %T makes a date or
// a time), [bracket] names, words (names), and function calls name(p1,p2,p3),
// whose result text is read again as an expression. ";" ends the expression.
//
// Compiled forms are kept per expression text, so a report parses each
// expression once however many records it evaluates it for.
class TfrParser
{
public:
    // Resolves a name: (name, var value, format text).
    using GetValueHandler = std::function<void(const std::string&, Variant&, const std::string&)>;
    // Calls a function: (upper-cased name, p1, p2, p3, var result text).
    using FunctionHandler = std::function<void(
        const std::string&, const Variant&, const Variant&, const Variant&, std::string&)>;

    // Format text of the expression being evaluated, handed to every name lookup.
    std::string FormatText;
    GetValueHandler OnGetValue;
    FunctionHandler OnFunction;
    // Who set the callbacks (so that only they clear them); null when nobody.
    const void* CallbackOwner = nullptr;

    // Stores the format text, then evaluates the expression (compiled once
    // per text).
    void CalcExpression(std::string_view expression, std::string_view formatText, Variant& result);

    // Evaluates with the current FormatText.
    Variant Evaluate(std::string_view expression);
    Variant Evaluate(const CompiledExpression& compiled);

    // The compiled form of a text, from the cache when it was compiled before.
    std::shared_ptr<const CompiledExpression> Compile(std::string_view expression);
    // Converts without the cache.
    static CompiledExpression ParseExpression(std::string_view expression);
    // The first fault of a text that evaluation would stumble over or read
    // otherwise than written: a quote, bracket or parenthesis left open, a
    // closing parenthesis without its opening one, a number that does not
    // read, an operator without its operands, two operands without an
    // operator between them; the same inside every call's parameters.
    // nullopt for a sound text (an empty one included). Text after ";" is
    // not read.
    static std::optional<ExpressionFault> CheckExpression(std::string_view expression);

    // Forgets the compiled forms (a new report is built).
    void ClearCache() { m_cache.clear(); }
    std::size_t CacheSize() const { return m_cache.size(); }

private:
    Variant functionValue(const ExprItem& item);
    Variant operand(const ExprItem& item);

    std::unordered_map<std::string, std::shared_ptr<const CompiledExpression>, ExprTextHash,
        std::equal_to<>>
        m_cache;
};

// The one parser of the program.
TfrParser& ReportParser();

// Index just past the bracket block that opens at `start` (a "["): nesting
// counted outside quotes, double quotes ignored inside single quotes and
// the other way round. A block without its closing bracket runs to the end
// of the text; `closed` (when given) tells which happened.
std::size_t FindBracketEnd(std::string_view text, std::size_t start, bool* closed = nullptr);

} // namespace omx::report
