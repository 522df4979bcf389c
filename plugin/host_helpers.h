#pragma once

#include <cstdarg>
#include <exception>
#include <string>

// The plug-in's side of the host boundary: the callbacks the host handed
// over, wrapped into the small operations every action uses, and the one
// error channel towards the publication.

namespace omx {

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

// Value of a host variable, named as in scripts ("[PubDir]"); empty when the
// host has none or no get-variable callback was handed over.
std::string GetHostVariable(const std::string& name);

// Creates or overwrites a host variable; the name is passed exactly as given.
void SetHostVariable(const std::string& name, const std::string& value);

// Runs one script line through the host (for example GoSub "Name").
// Does nothing when the host handed over no run-script callback.
void RunHostScript(const std::string& line);

// Asks numbered query `code` with `input`; true when the host answered,
// with the answer in `answer`. False without a query callback.
bool AskHost(int code, const std::string& input, std::string& answer);

double HostVersion();
bool HostVersionAtLeast409();

// The error channel: "[omxError]", the host's error display (or a message
// box) while ShowErrorsCounter >= 0, and the "Ombix_OnError" subroutine.
void ReportError(const std::string& text);
// `format` uses %s for texts and %d for integers, as printf does.
void ReportErrorFmt(const std::string& format, ...);
void ReportVersionRequired(const std::string& version);
// Database errors lose everything up to and including their first ": ".
void ReportException(const std::exception& e);
void ReportUnknownException();

int& ShowErrorsCounter();

std::string BarsToLineBreaks(const std::string& text);
std::string SqlTextFromParameter(const std::string& text);
bool ContainsVariableRef(const std::string& text);
std::string JoinPath(const std::string& folder, const std::string& fileName);
std::string ResolvePubPath(const std::string& fileName);
int DateOrderOf(const std::string& format);

} // namespace omx
