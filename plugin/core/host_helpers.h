#pragma once

#include "plugin/core/tq_abi.h"

#include <cstdint>
#include <exception>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

// The plug-in's side of the host boundary: the callbacks the host handed
// over, wrapped into the small operations every action uses, and the one
// error channel towards the publication.

namespace omx::plugin
{

// Numbered host queries.
enum HostQueryCode : int {
    hqSubroutineNames = 5,
    hqHostVersion = 6,
    hqObjectWindow = 7,
    hqPickObject = 8,
    hqShowError = 9,
    hqPickColor = 10,
    hqPageImage = 11,
    hqPublicationFile = 12,
    hqPickVariable = 14,
    hqFileOptions = 16,
};

// The callbacks the host handed over; each is null until it is handed over
// (and may stay null: every use checks first). One set per process.
struct HostCallbacks {
    TqRegisterActionFn HostRegisterAction = nullptr;
    TqReservedFn HostReservedCallback = nullptr;
    TqGetVariableFn HostGetVariable = nullptr;
    TqSetVariableFn HostSetVariable = nullptr;
    TqRunScriptFn HostRunScript = nullptr;
    TqQueryFn HostQuery = nullptr;
    TqStreamAccessFn HostStreamAccess = nullptr;
    // The host's main window (native window id), 0 when none was given.
    std::uintptr_t hostMainWindow = 0;
};
HostCallbacks& hostCallbacks();

// ---- text blocks ------------------------------------------------------------

// Frees the block in `slot` (if any), then stores a new block holding `text`.
void AssignHostString(char** slot, std::string_view text);
// Frees the block in `slot` (if any) and sets the slot to null.
void FreeHostString(char** slot);
// A new block holding `text` (malloc'd; the receiver frees it).
char* NewHostString(std::string_view text);

// ---- host variables, scripts and queries --------------------------------------

// Value of a host variable, named as in scripts ("[PubDir]"); empty when the
// host has none or no get-variable callback was handed over.
std::string GetHostVariable(const std::string& name);

// Creates or overwrites a host variable; the name is passed exactly as given.
void SetHostVariable(const std::string& name, const std::string& value);

// Runs one script line through the host (for example GoSub "Name").
// Does nothing when the host handed over no run-script callback.
void RunHostScript(const std::string& line);

// Asks numbered query `code` with `input` (no input block when empty); true
// when the host answered, with the answer in `answer` (empty when the host
// stored no block). False without a query callback.
bool AskHost(int code, const std::string& input, std::string& answer);

// The host's version (409 means 4.0.9), asked once and cached: 400 without a
// query callback, 408 when the host gives no answer. An answer that is no
// number raises std::runtime_error (and is asked again next time).
double HostVersion();
bool HostVersionAtLeast409();

// ---- the error channel ------------------------------------------------------------

// "[omxError]" := text; a non-empty text is then shown (host error display
// from host 409 on, else a message box) while ShowErrorsCounter() >= 0, and
// starts the publication's "Ombix_OnError" subroutine when it has one and
// it is not already running.
void ReportError(const std::string& text);

// The reports of one action while it lives: an error text the action has
// reported already goes to the error variable again but is neither shown nor
// handed to the error subroutine a second time, so that one failure met by
// several steps of an action (a record that cannot be read by any of its
// fields) reaches the author once. A connection to a database server found
// gone (cut after its bound, or lost) is one failure too: after the first
// report that says so, the action's further reports that say so are
// dropped, the error variable keeping the first one's words. The
// dispatcher makes one for each action; an action run meanwhile by a
// subroutine has its own.
class ActionReportScope
{
public:
    ActionReportScope();
    ~ActionReportScope();
    ActionReportScope(const ActionReportScope&) = delete;
    ActionReportScope& operator=(const ActionReportScope&) = delete;
};

// One argument of FormatText: a text or a number.
class FormatArg
{
public:
    FormatArg(const std::string& text)
        : m_text(text)
        , m_isText(true)
    {
    }
    FormatArg(std::string_view text)
        : m_text(text)
        , m_isText(true)
    {
    }
    FormatArg(const char* text)
        : m_text(text ? text : "")
        , m_isText(true)
    {
    }
    template <class T>
    requires std::is_integral_v<T> FormatArg(T value)
        : m_integer(static_cast<long long>(value))
    {
    }
    FormatArg(double value)
        : m_real(value)
        , m_isReal(true)
    {
    }

    const std::string& text() const { return m_text; }
    long long integer() const { return m_integer; }
    double real() const { return m_real; }
    bool isText() const { return m_isText; }
    bool isReal() const { return m_isReal; }

private:
    std::string m_text;
    long long m_integer = 0;
    double m_real = 0;
    bool m_isText = false;
    bool m_isReal = false;
};

// The class library's Format for the directives the string table uses:
// %s, %d, %u, %x, %f, %g, %e, %n and %m with optional "-", width and
// ".precision", and %% for a percent sign. A directive without a matching
// argument, or of the wrong kind, raises std::runtime_error.
std::string FormatText(std::string_view format, std::initializer_list<FormatArg> args);

template <class... Args> void ReportErrorFmt(const std::string& format, const Args&... args)
{
    ReportError(FormatText(format, { FormatArg(args)... }));
}

// String 106 with `version` ("4.0.9" for the database actions).
std::string VersionRequiredText(const std::string& version);
// Reports VersionRequiredText(version).
void ReportVersionRequired(const std::string& version);

// An exception's message as errors show it: a database error loses
// everything up to and including its first ": " ("Unknown error." when
// nothing remains).
std::string ExceptionText(const std::exception& e);
// Reports ExceptionText(e).
void ReportException(const std::exception& e);
// For exceptions that are not std::exception.
void ReportUnknownException();

// The library-wide handler of exceptions that escape a dialog, a grid event
// or any other code that Qt's event loop calls: the exception reaches the
// error variable and the host's error display like an action error.
class TCustomExceptionHandler
{
public:
    // Reports the exception being handled (call inside a catch block).
    // Never throws.
    static void HandleException() noexcept;
};

// Makes HandleException the handler of exceptions that escape Qt's event
// loop (gui/guard.h). Called when the library starts and when a grid window
// is made; installing again changes nothing.
void InstallExceptionHandler();

// Errors are shown while the counter is 0 or more; starts at 0.
int& ShowErrorsCounter();

// ---- texts and paths -------------------------------------------------------------

// Every "|" replaced by CR LF.
std::string BarsToLineBreaks(const std::string& text);
// Every "|" replaced by CR, then every CR LF by a single CR.
std::string SqlTextFromParameter(const std::string& text);
// True when the text holds a "[" (a host variable reference).
bool ContainsVariableRef(const std::string& text);
// The file name alone for an empty folder; folder + name when the folder ends
// with "/" (or "\"); else folder + "/" + name.
std::string JoinPath(const std::string& folder, const std::string& fileName);
// A leading "!" removed; a name without a folder part gets "[PubDir]" in front.
std::string ResolvePubPath(const std::string& fileName);
// 1 day-month-year, 2 year-month-day, 0 month-day-year: decided by the first
// of the letters D, E, Y, M (any case) in the format.
int DateOrderOf(const std::string& format);

// ---- state, for the library's own start-up and tests ------------------------------

// Forgets the cached host version, the error-subroutine state and the error
// display counter, and drops every callback (library detach).
void ResetHostHelpers();

} // namespace omx::plugin
