/*
 * Shows a message box through QMessageBox, mapping the Qt-free icon, button and answer enums to
 * Qt's values and mapping the clicked button back. When the run is headless or the application
 * object cannot host widgets, the caption and text go to standard error and the default answer
 * comes back without waiting.
 */
#include "gui/message_box.h"

#include "gui/message_dialog_copy.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>

namespace omx::gui
{
namespace
{

QMessageBox::StandardButton toQt(MessageResult r)
{
    switch (r) {
    case MessageResult::Ok:
        return QMessageBox::Ok;
    case MessageResult::Cancel:
        return QMessageBox::Cancel;
    case MessageResult::Yes:
        return QMessageBox::Yes;
    case MessageResult::No:
        return QMessageBox::No;
    }
    // Reached only for a value outside the enum, which gives a box with no default button.
    return QMessageBox::NoButton;
}

QMessageBox::StandardButtons toQt(MessageButtons b)
{
    switch (b) {
    case MessageButtons::Ok:
        return QMessageBox::Ok;
    case MessageButtons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case MessageButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case MessageButtons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    // Reached only for a value outside the enum; such a set shows Ok alone.
    return QMessageBox::Ok;
}

QMessageBox::Icon toQt(MessageIcon i)
{
    switch (i) {
    case MessageIcon::None:
        return QMessageBox::NoIcon;
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Error:
        // Qt names the error icon Critical.
        return QMessageBox::Critical;
    case MessageIcon::Question:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

// exec returns the chosen standard button; any value that is none of the four gives the caller's
// default answer.
MessageResult fromQt(int button, MessageResult fallback)
{
    switch (button) {
    case QMessageBox::Ok:
        return MessageResult::Ok;
    case QMessageBox::Cancel:
        return MessageResult::Cancel;
    case QMessageBox::Yes:
        return MessageResult::Yes;
    case QMessageBox::No:
        return MessageResult::No;
    default:
        return fallback;
    }
}

bool widgetsAvailable()
{
    // The cast fails with no application or with a QCoreApplication or QGuiApplication, and none
    // of these can show widgets.
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

} // namespace

MessageResult ShowMessageBox(const std::string& text, const std::string& caption, MessageIcon icon,
    MessageButtons buttons, MessageResult defaultResult)
{
    if (isHeadless() || !widgetsAvailable()) {
        std::string line = caption + ": " + text + "\n";
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
        // The same answer a person would get by accepting the default button.
        return defaultResult;
    }
    QMessageBox box(toQt(icon), QString::fromStdString(caption), QString::fromStdString(text),
        toQt(buttons), QApplication::activeWindow());
    box.setDefaultButton(toQt(defaultResult));
    // Lets Ctrl+C copy the box's text before it runs modally.
    InstallMessageDialogCopy(box);
    return fromQt(box.exec(), defaultResult);
}

} // namespace omx::gui
