#pragma once

#include <string>

// The plug-in's user-interface layer: the one place that talks to the
// person in front of the screen. Everything that would wait for a person
// (message boxes, modal dialogs) asks isHeadless() first: a headless run
// writes the text to standard error and takes the default answer.

namespace omx
{

enum class MessageIcon { None, Information, Warning, Error, Question };
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MessageResult { Ok, Cancel, Yes, No };

// True when nothing may wait for a person. Starts as the environment variable
// OMBREXA_HEADLESS says (set and not "0"); setHeadless overrides it.
bool isHeadless();
void setHeadless(bool headless);

// A modal message box owned by the active window. Headless, or without a
// QApplication, "caption: text" goes to standard error and `defaultResult`
// is returned.
MessageResult ShowMessageBox(const std::string& text, const std::string& caption,
    MessageIcon icon = MessageIcon::None, MessageButtons buttons = MessageButtons::Ok,
    MessageResult defaultResult = MessageResult::Ok);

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

// Runs `body`; an exception it raises goes to
// TCustomExceptionHandler::HandleException. Wrap every slot and event
// override with it, so that no exception crosses Qt's event loop.
template <class Body> void guarded(Body&& body) noexcept
{
    try {
        body();
    } catch (...) {
        TCustomExceptionHandler::HandleException();
    }
}

} // namespace omx
