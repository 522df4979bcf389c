/*
 * Routes report error text either to the plug-ins' callback or to a plain message box, and sends
 * exceptions escaping the report windows to that same display. The callback and the box hook are
 * function-local statics, created on first use and shared by every caller.
 * InstallReportErrorDisplay must run before ShowReportError and the unhandled-error handler take
 * these paths.
 */
#include "report/preview/error_display.h"

#include "base/string_table.h"
#include "gui/guard.h"
#include "gui/message_box.h"
#include "report/engine_failure.h"
#include "report/model.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdlib>
#include <iostream>

using namespace omx::gui;
using namespace omx::report;

namespace omx::preview
{

namespace
{

ReportErrorCallbackFn& callback()
{
    static ReportErrorCallbackFn fn;
    return fn;
}

std::function<void(const std::string&)>& boxHook()
{
    static std::function<void(const std::string&)> hook;
    return hook;
}

void showUnhandledAsReportError(std::exception_ptr error)
{
    // Engine failures carry their own text. Other std::exception types show what(), and anything
    // else shows a string-table message.
    if (IsEngineFailure(error)) {
        ShowReportError(EngineFailureText(error));
        return;
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        ShowReportError(e.what());
    } catch (...) {
        ShowReportError(LoadStr(6038));
    }
}

} // namespace

bool ReportUiHeadless()
{
    // Also headless when the core application is not a QApplication, since widgets cannot be shown
    // without one.
    return isHeadless() || qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr;
}

void PlainMessageBox(const std::string& text)
{
    // The hook takes precedence over the headless check, so tests see the text either way.
    if (boxHook()) {
        boxHook()(text);
        return;
    }
    if (ReportUiHeadless()) {
        std::cerr << text << '\n';
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(),
        QString::fromStdString(text), QMessageBox::Ok);
    box.exec();
}

void SetPlainMessageBoxHook(std::function<void(const std::string&)> hook)
{
    boxHook() = std::move(hook);
}

void SetReportErrorCallback(ReportErrorCallbackFn fn)
{
    callback() = std::move(fn);
}

const ReportErrorCallbackFn& ReportErrorCallback()
{
    return callback();
}

void InstallReportErrorDisplay()
{
    // The callback is looked up at each error rather than captured here, so one set later for a
    // run still takes effect.
    SetReportErrorHandler([](const std::string& text) {
        if (callback())
            callback()(text);
        else
            PlainMessageBox(text);
    });
    SetUnhandledErrorHandler(showUnhandledAsReportError);
}

} // namespace omx::preview
