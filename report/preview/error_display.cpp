#include "report/preview/error_display.h"

#include "base/string_table.h"
#include "db/database_error.h"
#include "gui/message_box.h"
#include "report/model.h"
#include "report/preview/ask_user_dialog.h"
#include "report/preview/guarded.h"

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
    return isHeadless() || qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr;
}

void PlainMessageBox(const std::string& text)
{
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

void InstallReportErrorDisplay(ErrorDisplayKind kind)
{
    if (kind == ErrorDisplayKind::Designer) {
        SetReportErrorHandler([](const std::string& text) { ShowReportMessage(text); });
        SetUnhandledErrorHandler([](std::exception_ptr e) { ShowDatabaseError(e); });
        return;
    }
    SetReportErrorHandler([](const std::string& text) {
        if (callback())
            callback()(text);
        else
            PlainMessageBox(text);
    });
    SetUnhandledErrorHandler(showUnhandledAsReportError);
}

std::string DatabaseErrorText(const std::exception& error)
{
    std::string text = error.what();
    if (dynamic_cast<const db::DatabaseError*>(&error)) {
        const auto pos = text.find(": ");
        if (pos != std::string::npos) {
            text = text.substr(pos + 2);
            if (text.empty())
                text = LoadStr(6038);
        }
    }
    return text;
}

void ShowDatabaseError(const std::exception& error)
{
    const std::string text = DatabaseErrorText(error);
    if (!text.empty())
        ShowReportError(text);
}

void ShowDatabaseError(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        ShowDatabaseError(e);
    } catch (...) {
        ShowReportError(LoadStr(6038));
    }
}

} // namespace omx::preview
