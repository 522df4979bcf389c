/*
 * Helpers for the report preview: a modal question dialog with up to three buttons, wrappers that
 * take their button captions from the string table, and small file, bracket, keyboard and
 * enable-state utilities. AskUser is the one path into the dialog, and each wrapper reads its
 * answer from the result code it returns. In a headless UI the question is only logged, so no call
 * here blocks on a window.
 */
#include "report/preview/ask_user_dialog.h"

#include "base/string_table.h"
#include "base/text.h"
#include "gui/canvas.h"
#include "gui/qt_color.h"
#include "report/preview/error_display.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include <algorithm>
#include <filesystem>
#include <iostream>

using namespace omx::gui;

namespace omx::preview
{

std::string LastTable;
std::string ImageDir;
std::string DatabaseDir;
std::string ReportDir;

TAskUserDialog::TAskUserDialog(QWidget* parent)
    : TAlertDialog(parent, QStyle::SP_MessageBoxQuestion)
{
}

int AskUser(const std::string& caption, const std::string& prompt, const std::string& first,
    const std::string& second, const std::string& third)
{
    // A headless run cannot wait on a dialog, so the caption and prompt go to standard error and
    // mrYes is returned. AskYesNo and AskOkCancel therefore read true there.
    if (ReportUiHeadless()) {
        std::cerr << caption << ": " << prompt << '\n';
        return TAskUserDialog::mrYes;
    }
    try {
        TAskUserDialog dialog(QApplication::activeWindow());
        dialog.Arrange(caption, prompt, first, second, third);
        // The arrow cursor replaces any busy cursor set while a report builds, and is put back
        // once exec returns.
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        const int result = dialog.exec();
        QApplication::restoreOverrideCursor();
        return result;
    } catch (const std::exception& e) {
        PlainMessageBox(e.what());
        return TAskUserDialog::mrNo;
    }
}

bool AskYesNo(const std::string& caption, const std::string& prompt)
{
    return AskUser(caption, prompt, LoadStr(1409), LoadStr(1410)) == TAskUserDialog::mrYes;
}

bool AskOkCancel(const std::string& caption, const std::string& prompt)
{
    return AskUser(caption, prompt, LoadStr(1411), LoadStr(1412)) == TAskUserDialog::mrYes;
}

int AskYesNoCancel(const std::string& caption, const std::string& prompt)
{
    // With three buttons the caller compares the returned code itself.
    return AskUser(caption, prompt, LoadStr(1409), LoadStr(1410), LoadStr(1412));
}

void ShowReportMessage(const std::string& text)
{
    AskUser("Dedodi Doderizu", text, LoadStr(1411));
}

bool IsExistingFile(const std::string& name)
{
    // An empty name is rejected before the filesystem is asked. Errors go into ec, and a failing
    // exists reads as false.
    if (name.empty())
        return false;
    std::error_code ec;
    return std::filesystem::exists(name, ec) && !std::filesystem::is_directory(name, ec);
}

std::string BalanceBrackets(const std::string& text)
{
    std::string s = text;
    const auto first = s.find_first_not_of(" \t\r\n");
    // Text made only of blanks gives an empty string, not "[]".
    if (first == std::string::npos)
        return {};
    s = s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
    if (s.front() != '[')
        s.insert(s.begin(), '[');
    if (s.back() != ']')
        s.push_back(']');
    const auto open = std::count(s.begin(), s.end(), '[');
    const auto close = std::count(s.begin(), s.end(), ']');
    // One bracket at most is added on the short side. "a]]" becomes "[a]]" (one open, two close),
    // then "[[a]]". "a" becomes "[a]" and is already even.
    if (close < open)
        s.push_back(']');
    else if (open < close)
        s.insert(s.begin(), '[');
    return s;
}

bool IsShiftDown()
{
    return QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
}

void EnableControls(const std::vector<QWidget*>& controls, bool enabled)
{
    for (QWidget* w : controls) {
        // Null entries in the list are skipped.
        if (!w)
            continue;
        w->setEnabled(enabled);
        // Labels also have their text colour switched between the window-text and grey-text
        // colours, so a disabled label reads as greyed.
        if (auto* label = qobject_cast<QLabel*>(w)) {
            QPalette pal = label->palette();
            pal.setColor(QPalette::WindowText, gui::toQColor(enabled ? clWindowText : clGrayText));
            label->setPalette(pal);
        }
    }
}

} // namespace omx::preview
