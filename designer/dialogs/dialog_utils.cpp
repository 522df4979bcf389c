/*
 * Small helpers for the property dialogs; only noteChanging reaches the shared dialog services.
 */
#include "designer/dialogs/dialog_utils.h"

#include "base/color.h"
#include "designer/dialogs/dialog_services.h"
#include "gui/qt_color.h"

#include <QLabel>

#include <algorithm>
#include <filesystem>

namespace omx::designer
{

bool IsExistingFile(const std::string& name)
{
    if (name.empty())
        return false;
    // The error_code overloads keep a missing or unreadable path from throwing; such a path simply
    // reads as false.
    std::error_code ec;
    return std::filesystem::exists(name, ec) && !std::filesystem::is_directory(name, ec);
}

std::string BalanceBrackets(const std::string& text)
{
    std::string s = text;
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    s = s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
    if (s.front() != '[')
        s.insert(s.begin(), '[');
    if (s.back() != ']')
        s.push_back(']');
    // At most one further bracket is added for an imbalance: "[[a]" becomes "[[a]]", "[a]]"
    // becomes "[[a]]", and "  x " becomes "[x]".
    const auto open = std::count(s.begin(), s.end(), '[');
    const auto close = std::count(s.begin(), s.end(), ']');
    if (close < open)
        s.push_back(']');
    else if (open < close)
        s.insert(s.begin(), '[');
    return s;
}

void EnableControls(const std::vector<QWidget*>& controls, bool enabled)
{
    for (QWidget* w : controls) {
        // Null entries are skipped, so a list may hold controls that were not created.
        if (!w)
            continue;
        w->setEnabled(enabled);
        if (auto* label = qobject_cast<QLabel*>(w)) {
            QPalette pal = label->palette();
            // Labels are recoloured as well, with the system window-text colour or the grey-text
            // colour.
            pal.setColor(QPalette::WindowText, gui::toQColor(enabled ? clWindowText : clGrayText));
            label->setPalette(pal);
        }
    }
}

void noteChanging(bool isNew)
{
    if (!isNew && DialogServices().NoteObjectsChanging)
        DialogServices().NoteObjectsChanging();
}

} // namespace omx::designer
