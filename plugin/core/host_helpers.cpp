/*
 * Wraps the host's callbacks into the small operations that actions use, and runs the plug-in's
 * error channel. Every helper reads the callbacks and cached answers from processState(), so all
 * libraries that share that state see one host version, one error-subroutine answer and one
 * display counter. A report goes through ReportError: it sets the error variable, is filtered
 * against the innermost ActionReportScope's record, and is then shown and handed to the error
 * subroutine. Text blocks that pass to and from the host are malloc'd and released with std::free
 * through FreeHostString. FormatText parses each %-directive itself and hands it to
 * formatDirective.
 */
#include "plugin/core/host_helpers.h"

#include "base/string_table.h"
#include "base/text.h"
#include "db/database_error.h"
#include "gui/guard.h"
#include "plugin/core/process_state.h"
#include "plugin/core/string_ids.h"
#include "plugin/core/ui.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>

using namespace omx::gui;

namespace omx::plugin
{
namespace
{

// Set by every ReportError, an empty text included, so a script can read it after any action.
constexpr const char* kErrorVariable = "[omxError]";
// Compared with the host's subroutine names as a whole line, without regard to case.
constexpr const char* kErrorSubroutine = "Ombix_OnError";

using SubroutineState = ProcessState::Subroutine;

ProcessState& state()
{
    return processState();
}

// Takes the block out of `slot`, copies it and frees it.
std::string takeHostString(char** slot)
{
    // A null slot reads as empty. The text is copied before the block is freed.
    std::string text = *slot ? std::string(*slot) : std::string();
    FreeHostString(slot);
    return text;
}

// The host's version text read with "." as the decimal separator whatever
// the locale.
double parseVersion(const std::string& answer)
{
    const std::string text = trim(answer);
    double value = 0;
    const char* first = text.data();
    const char* last = first + text.size();
    // from_chars ignores the locale, and fixed format rejects exponents. " 409 " trims to "409"
    // and parses to 409, while "4,09" stops at the comma, so end != last and it throws.
    auto [end, ec] = std::from_chars(first, last, value, std::chars_format::fixed);
    if (text.empty() || ec != std::errc() || end != last)
        throw std::runtime_error("'" + answer + "' is not a valid floating point value");
    return value;
}

// Asks the host once for its subroutine names and looks for the error
// subroutine among them, as whole lines and without regard to case.
SubroutineState findErrorSubroutine()
{
    std::string names;
    // With no answer the state becomes Absent, and ReportError keeps that until ResetHostHelpers.
    if (!AskHost(hqSubroutineNames, std::string(), names))
        return SubroutineState::Absent;
    // Hosts on this platform may separate the lines by LF alone.
    names = replaceAll(replaceAll(names, "\r\n", "\n"), "\n", "\r\n");
    // CR LF on both sides lets the first and last names match as whole lines.
    // "Main\nOmbix_OnError" becomes "\r\nMAIN\r\nOMBIX_ONERROR\r\n", which holds the wanted text,
    // while a name such as "Ombix_OnErrorX" would not match.
    const std::string lines = "\r\n" + upperCase(names) + "\r\n";
    const std::string wanted = "\r\n" + upperCase(kErrorSubroutine) + "\r\n";
    return lines.find(wanted) != std::string::npos ? SubroutineState::Present
                                                   : SubroutineState::Absent;
}

void showError(const std::string& text)
{
    // HostVersion can throw on a version answer that is not a number; the exception then leaves
    // ReportError.
    if (HostVersionAtLeast409()) {
        std::string ignored;
        AskHost(hqShowError, text, ignored);
    } else {
        ShowMessage(text, LoadStr(sidErrorCaption), MessageIcon::Warning);
    }
}

void runErrorSubroutine()
{
    auto& s = state();
    // The guard clears the flag even when RunHostScript throws. ReportError reads the flag so that
    // an error inside the subroutine does not start it again.
    struct Inside {
        bool& flag;
        explicit Inside(bool& f)
            : flag(f)
        {
            flag = true;
        }
        ~Inside() { flag = false; }
    } inside(s.insideErrorSubroutine);
    RunHostScript(std::string("GoSub \"") + kErrorSubroutine + "\"");
}

bool isDatabaseError(const std::exception& e)
{
    // Database errors get their message prefix stripped in ExceptionText.
    return dynamic_cast<const db::DatabaseError*>(&e) != nullptr;
}

// One "%[-][width][.precision]X" directive formatted with snprintf.
std::string formatDirective(std::string spec, char kind, const FormatArg& arg)
{
    auto requireNumber = [&] {
        if (arg.isText())
            throw std::runtime_error(
                "Format '%" + spec + kind + "' invalid or incompatible with argument");
    };
    // snprintf truncates any output longer than the buffer.
    char buffer[512];
    switch (kind) {
    case 's': {
        if (!arg.isText())
            throw std::runtime_error(
                "Format '%" + spec + kind + "' invalid or incompatible with argument");
        // Width and precision count bytes here; the string table's texts use
        // plain %s.
        std::string text = arg.text();
        // Precision cuts the text first, then width pads it. Spec "-6.2" with "abcdef" gives "ab",
        // then spec "-6" left-justifies to "ab    ".
        const auto dot = spec.find('.');
        if (dot != std::string::npos) {
            const auto precision = static_cast<std::size_t>(std::atoi(spec.c_str() + dot + 1));
            text = text.substr(0, precision);
            spec.erase(dot);
        }
        const bool left = !spec.empty() && spec[0] == '-';
        // An empty width reads as 0 through atoi, so nothing is padded.
        const auto width = static_cast<std::size_t>(std::atoi(spec.c_str() + (left ? 1 : 0)));
        if (text.size() < width)
            text = left ? text + std::string(width - text.size(), ' ')
                        : std::string(width - text.size(), ' ') + text;
        return text;
    }
    case 'd':
    case 'u':
    case 'x':
        requireNumber();
        // A real argument is rejected here instead of being truncated to an integer.
        if (arg.isReal())
            throw std::runtime_error(
                "Format '%" + spec + kind + "' invalid or incompatible with argument");
        // The integer is passed as long long, hence the "ll" length modifier.
        std::snprintf(buffer, sizeof buffer,
            ("%" + spec + "ll" + (kind == 'u' ? 'u' : kind)).c_str(), arg.integer());
        return buffer;
    default: {
        requireNumber();
        const double value = arg.isReal() ? arg.real() : static_cast<double>(arg.integer());
        // %n and %m print as fixed with two decimals unless a precision is given. "%n" with
        // 3.14159 becomes "%.2f" and gives "3.14". Integer arguments are converted to double
        // first.
        const char conv = (kind == 'n' || kind == 'm') ? 'f' : kind;
        if ((kind == 'n' || kind == 'm') && spec.find('.') == std::string::npos)
            spec += ".2";
        std::snprintf(buffer, sizeof buffer, ("%" + spec + conv).c_str(), value);
        return buffer;
    }
    }
}

} // namespace

// The callbacks live in the process state, so ResetHostHelpers or a fresh state drops them.
HostCallbacks& hostCallbacks()
{
    return processState().callbacks;
}

// ---- text blocks ------------------------------------------------------------

char* NewHostString(std::string_view text)
{
    // The extra byte holds the terminator. The bytes are copied as they are, embedded NULs
    // included.
    char* block = static_cast<char*>(std::malloc(text.size() + 1));
    if (!block)
        throw std::bad_alloc();
    std::memcpy(block, text.data(), text.size());
    block[text.size()] = '\0';
    return block;
}

void AssignHostString(char** slot, std::string_view text)
{
    if (!slot)
        return;
    // The new block is made before the old one is freed, so a failed allocation leaves the slot
    // untouched.
    char* block = NewHostString(text);
    FreeHostString(slot);
    *slot = block;
}

void FreeHostString(char** slot)
{
    if (!slot)
        return;
    std::free(*slot);
    *slot = nullptr;
}

// ---- host variables, scripts and queries --------------------------------------

std::string GetHostVariable(const std::string& name)
{
    // The callback stores its answer block in the slot, and takeHostString frees it.
    auto get = hostCallbacks().HostGetVariable;
    if (!get)
        return std::string();
    char* slot = nullptr;
    get(name.c_str(), &slot);
    return takeHostString(&slot);
}

void SetHostVariable(const std::string& name, const std::string& value)
{
    if (auto set = hostCallbacks().HostSetVariable)
        set(name.c_str(), value.c_str());
}

void RunHostScript(const std::string& line)
{
    if (auto run = hostCallbacks().HostRunScript)
        run(line.c_str());
}

bool AskHost(int code, const std::string& input, std::string& answer)
{
    auto query = hostCallbacks().HostQuery;
    if (!query)
        return false;
    // The host may replace the block in the slot. Whatever is left there is freed, and its text is
    // kept only when the host answered.
    char* slot = input.empty() ? nullptr : NewHostString(input);
    const bool answered = query(code, &slot);
    std::string text = takeHostString(&slot);
    if (answered)
        answer = std::move(text);
    return answered;
}

double HostVersion()
{
    auto& s = state();
    // 0 means not asked yet. A parse failure leaves it 0, so the next call asks again.
    if (s.hostVersion != 0)
        return s.hostVersion;
    if (!hostCallbacks().HostQuery) {
        s.hostVersion = 400;
        return s.hostVersion;
    }
    std::string answer;
    // An empty answer counts as no answer, giving 408.
    if (AskHost(hqHostVersion, std::string(), answer) && !answer.empty())
        s.hostVersion = parseVersion(answer);
    else
        s.hostVersion = 408;
    return s.hostVersion;
}

bool HostVersionAtLeast409()
{
    return HostVersion() >= 409;
}

// ---- the error channel ------------------------------------------------------------

ActionReportScope::ActionReportScope()
{
    // Records how many exceptions were in flight when the action began, so ReportError can tell a
    // report made while a failure of this action unwinds. Begun with 0 in flight, a report made
    // during unwinding sees 1 > 0.
    state().actionReports.emplace_back().unwinding = std::uncaught_exceptions();
}

ActionReportScope::~ActionReportScope()
{
    auto& reports = state().actionReports;
    if (reports.empty())
        return;
    // The action ended without reporting the failure that unwound: what
    // was met meanwhile is reported now.
    if (!reports.back().connectionGone && !reports.back().heldBack.empty()) {
        // The held-back text is taken out before reporting so it cannot be held back again.
        const std::string text = std::move(reports.back().heldBack);
        reports.back().heldBack.clear();
        // A destructor must not throw; one thrown during unwinding would terminate the process.
        try {
            ReportError(text);
        } catch (...) {
            // The host went away while it was told.
        }
    }
    // Popped only after the report, so the report is checked against this action's record.
    reports.pop_back();
}

void ReportError(const std::string& text)
{
    auto& s = state();
    // A connection found gone is one failure of the action, however many of
    // its steps meet it: the words of the first report stay. Met while a
    // failure unwinds (a walk that failed returns to its record), it is
    // that failure's consequence, and the failure is reported by whoever
    // catches it: it is held back until the action ends, and reported then
    // only when nothing else said the connection is gone.
    if (!s.actionReports.empty() && db::saysConnectionGone(text)) {
        // Only within an action, and only for texts that say the connection is gone.
        auto& reported = s.actionReports.back();
        if (reported.connectionGone)
            return;
        // Example: the scope began with 0 exceptions in flight and a failed read is unwinding (1).
        // The text is kept in heldBack for the destructor, and only the first such text is kept.
        if (std::uncaught_exceptions() > reported.unwinding) {
            if (reported.heldBack.empty())
                reported.heldBack = text;
            return;
        }
        reported.connectionGone = true;
    }
    // An empty text still clears the variable, then stops before the display and the subroutine.
    SetHostVariable(kErrorVariable, text);
    if (text.empty())
        return;
    if (!s.actionReports.empty()) {
        auto& reported = s.actionReports.back().texts;
        // A text already reported by this action goes no further than the variable.
        if (std::find(reported.begin(), reported.end(), text) != reported.end())
            return;
        reported.push_back(text);
    }
    // A negative counter hides the display, but the subroutine still runs.
    if (s.showErrorsCounter >= 0)
        showError(text);
    if (s.errorSubroutine == SubroutineState::Unknown) {
        // Set to Absent before asking, so a lookup that throws leaves Absent rather than asking
        // again each time.
        s.errorSubroutine = SubroutineState::Absent;
        s.errorSubroutine = findErrorSubroutine();
    }
    if (s.errorSubroutine == SubroutineState::Present && !s.insideErrorSubroutine)
        runErrorSubroutine();
}

std::string FormatText(std::string_view format, std::initializer_list<FormatArg> args)
{
    std::string out;
    auto next = args.begin();
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            out += format[i];
            continue;
        }
        std::size_t j = i + 1;
        // "%%" yields one percent sign and consumes no argument.
        if (j < format.size() && format[j] == '%') {
            out += '%';
            i = j;
            continue;
        }
        while (j < format.size() && std::strchr("-0123456789.", format[j]))
            ++j;
        // A format that ends inside a directive, such as "abc %5", throws.
        if (j >= format.size())
            throw std::runtime_error("Format '" + std::string(format) + "' invalid");
        // The kind is read without case, so "%S" acts as "%s".
        const char kind = static_cast<char>(std::tolower(static_cast<unsigned char>(format[j])));
        if (!std::strchr("sduxfgenm", kind))
            throw std::runtime_error("Format '" + std::string(format) + "' invalid");
        // Too few arguments throws. Extra arguments are ignored.
        if (next == args.end())
            throw std::runtime_error(
                "Format '" + std::string(format) + "' invalid or incompatible with argument");
        // The spec is what lies between "%" and the kind; for "%-5d" it is "-5".
        out += formatDirective(std::string(format.substr(i + 1, j - i - 1)), kind, *next++);
        i = j;
    }
    return out;
}

std::string VersionRequiredText(const std::string& version)
{
    return FormatText(LoadStr(sidNeedsHostVersion), { version });
}

void ReportVersionRequired(const std::string& version)
{
    ReportError(VersionRequiredText(version));
}

std::string ExceptionText(const std::exception& e)
{
    std::string text = e.what();
    if (isDatabaseError(e)) {
        // Only the text up to the first ": " goes: "Provider: Table: gone" becomes "Table: gone".
        const auto colon = text.find(": ");
        if (colon != std::string::npos)
            text.erase(0, colon + 2);
        if (text.empty())
            text = LoadStr(sidUnknownError);
    }
    return text;
}

void ReportException(const std::exception& e)
{
    ReportError(ExceptionText(e));
}

void ReportUnknownException()
{
    ReportError(LoadStr(sidUnknownError));
}

void TCustomExceptionHandler::HandleException() noexcept
{
    try {
        // Rethrowing the current exception sorts it by type. The outer try absorbs failures of the
        // report itself.
        try {
            throw;
        } catch (const std::exception& e) {
            ReportException(e);
        } catch (...) {
            ReportUnknownException();
        }
    } catch (...) {
        // Reporting itself failed (the host went away); nothing is left
        // that could tell the author.
    }
}

void InstallExceptionHandler()
{
    // Rethrowing inside try makes the exception current for HandleException's bare throw.
    SetUnhandledErrorHandler([](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (...) {
            TCustomExceptionHandler::HandleException();
        }
    });
}

// Returned by reference so that callers raise or lower it around stretches that should stay quiet.
int& ShowErrorsCounter()
{
    return state().showErrorsCounter;
}

// ---- texts and paths -------------------------------------------------------------

std::string BarsToLineBreaks(const std::string& text)
{
    return replaceAll(text, "|", "\r\n");
}

std::string SqlTextFromParameter(const std::string& text)
{
    // "a|b\r\nc" becomes "a\rb\rc".
    return replaceAll(replaceAll(text, "|", "\r"), "\r\n", "\r");
}

bool ContainsVariableRef(const std::string& text)
{
    return text.find('[') != std::string::npos;
}

std::string JoinPath(const std::string& folder, const std::string& fileName)
{
    if (folder.empty())
        return fileName;
    const char last = folder.back();
    // "C:\data\" with "x.mdb" gives "C:\data\x.mdb"; "/data" gives "/data/x.mdb".
    if (last == '/' || last == '\\')
        return folder + fileName;
    return folder + "/" + fileName;
}

std::string ResolvePubPath(const std::string& fileName)
{
    std::string name = fileName;
    if (!name.empty() && name.front() == '!')
        name.erase(0, 1);
    // A name with either separator is taken as holding its folder and is returned as it stands.
    if (name.find_first_of("/\\") != std::string::npos)
        return name;
    try {
        // An empty [PubDir] returns the name alone through JoinPath. Any failure asking the host
        // falls back to the bare name.
        return JoinPath(GetHostVariable("[PubDir]"), name);
    } catch (...) {
        return name;
    }
}

int DateOrderOf(const std::string& format)
{
    // The first deciding letter wins: "dd/MM/yyyy" gives 1, "yyyy-MM-dd" gives 2, and "MM/dd/yy"
    // or a format with none of the letters gives 0.
    for (char c : format) {
        switch (c) {
        case 'D':
        case 'd':
            return 1;
        case 'E':
        case 'e':
        case 'Y':
        case 'y':
            return 2;
        case 'M':
        case 'm':
            return 0;
        default:
            break;
        }
    }
    return 0;
}

// Leaves the action reports and open databases alone.
void ResetHostHelpers()
{
    auto& s = state();
    s.showErrorsCounter = 0;
    s.errorSubroutine = SubroutineState::Unknown;
    s.insideErrorSubroutine = false;
    s.hostVersion = 0;
    s.callbacks = HostCallbacks();
}

} // namespace omx::plugin
