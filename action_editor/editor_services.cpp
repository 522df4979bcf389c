/*
 * Collects the services the editor's frames call: alerts and yes/no questions, host queries
 * (publication file, variable picker, subroutine names, file options), path-variable expansion,
 * file and font dialogs, inserting text at a control's caret, help, and launching programs.
 * Process-wide state lives in one lazily built ServiceState: the installed alert, help and starter
 * hooks, plus the cached plug-in folder and reserved words. The Install/Set functions replace
 * hooks, and ResetEditorServices restores the defaults and drops both caches. An installed hook
 * always takes precedence over the built-in Qt dialogs and QProcess.
 */
#include "action_editor/editor_services.h"

#include "action_editor/editor_string_ids.h"
#include "base/settings_store.h"
#include "base/string_table.h"
#include "base/text.h"
#include "db/connection_string.h"
#include "gui/headless.h"
#include "gui/help_viewer.h"
#include "gui/message_box.h"
#include "plugin/core/host_helpers.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTextEdit>

#include <filesystem>
#include <fstream>
#include <optional>

namespace omx::editor
{

using namespace omx::plugin;
namespace fs = std::filesystem;

namespace
{

// The optionals stay empty until first use, so each cache is filled once per reset.
struct ServiceState {
    EditorAlerts alerts;
    std::optional<std::string> pluginFolder;
    std::optional<std::vector<std::string>> reservedWords;
    HelpViewer helpViewer;
    ProgramStarter starter;
};

ServiceState& state()
{
    // Built on the first call and shared by every service below.
    static ServiceState s;
    return s;
}

bool HasHostQuery()
{
    return hostCallbacks().HostQuery != nullptr;
}

// A host that throws is treated as version 0, so every version check fails and the
// version-required message is shown.
double SafeHostVersion()
{
    try {
        return HostVersion();
    } catch (const std::exception&) {
        return 0;
    }
}

// A bare file name gives an empty folder.
std::string FolderOf(const std::string& path)
{
    return fs::path(path).parent_path().string();
}

// The host program's folder joined with the plug-ins' folder: where the
// host installs its plug-ins when its settings do not name the plug-in.
std::string DefaultPlugInFolder()
{
    std::error_code ec;
    // On Linux, this link names the running program; if it cannot be read, the folder is empty.
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : (program.parent_path() / "PlugIns" / "Ombrexa").string();
}

bool DefaultStarter(
    const std::string& program, const std::vector<std::string>& args, const std::string& folder)
{
    // A missing program fails here without starting anything, and the caller then shows its alert.
    if (!fs::exists(program))
        return false;
    QStringList list;
    for (const auto& a : args)
        list << QString::fromStdString(a);
    return QProcess::startDetached(
        QString::fromStdString(program), list, QString::fromStdString(folder));
}

} // namespace

std::string DecodeQuotes(const std::string& text)
{
    // Reverses EncodeQuotes: a [#34]b[#34] becomes a "b".
    return replaceAll(text, "[#34]", "\"");
}

std::string EncodeQuotes(const std::string& text)
{
    return replaceAll(text, "\"", "[#34]");
}

std::string RemoveBlanks(const std::string& text)
{
    return replaceAll(text, " ", "");
}

// The first "~" splits an item into shown and stored parts: Red~1 shows Red and stores 1. An item
// without "~" serves as both.
std::string PickListShownText(const std::string& item)
{
    const auto p = item.find('~');
    return p == std::string::npos ? item : item.substr(0, p);
}

std::string PickListStoredText(const std::string& item)
{
    const auto p = item.find('~');
    return p == std::string::npos ? item : item.substr(p + 1);
}

void InstallEditorAlerts(EditorAlerts alerts)
{
    state().alerts = std::move(alerts);
}

void ShowAlert(const std::string& prompt)
{
    // An installed hook receives the prompt unchanged; only the built-in box turns "|" into line
    // breaks.
    if (state().alerts.showAlert) {
        state().alerts.showAlert(prompt);
        return;
    }
    gui::ShowMessageBox(replaceAll(prompt, "|", "\n"), "Ombrexa", gui::MessageIcon::Warning);
}

bool AskYesNo(const std::string& prompt)
{
    if (state().alerts.askYesNo)
        return state().alerts.askYesNo(prompt);
    // The built-in question box has Yes as its default button.
    return gui::ShowMessageBox(replaceAll(prompt, "|", "\n"), "Ombrexa", gui::MessageIcon::Question,
               gui::MessageButtons::YesNo, gui::MessageResult::Yes)
        == gui::MessageResult::Yes;
}

void ShowException(const std::exception& e)
{
    ShowAlert(plugin::ExceptionText(e));
}

void ShowVersionRequired(const std::string& version)
{
    ShowAlert(plugin::VersionRequiredText(version));
}

std::string GetPublicationFile()
{
    std::string answer;
    // Empty when the host gives no answer.
    if (AskHost(hqPublicationFile, {}, answer))
        return answer;
    return {};
}

std::string GetPlugInFolder()
{
    auto& s = state();
    // Cached after the first call, even when the result is the empty default.
    if (s.pluginFolder)
        return *s.pluginFolder;
    std::string folder;
    try {
        // The host's version selects which settings key lists the plug-ins.
        const std::string key = std::string("Software\\Varnel\\")
            + (SafeHostVersion() >= 500 ? "Tessary 5" : "Tessary") + "\\PlugIns";
        SettingsStore store;
        for (const std::string& name : store.valueNames(key)) {
            const std::string value = store.readString(key, name, "");
            // Matched without regard to case; when several values match, the last one wins.
            if (!value.empty() && upperCase(value).find("OMBREXA.TQP") != std::string::npos)
                folder = FolderOf(value);
        }
    } catch (const std::exception&) {
        // Any settings error falls back to the default folder below.
        folder.clear();
    }
    if (folder.empty())
        folder = DefaultPlugInFolder();
    s.pluginFolder = folder;
    return folder;
}

bool IsReservedWord(const std::string& name)
{
    auto& s = state();
    if (!s.reservedWords) {
        // The list is created before reading, so a missing file leaves it empty and it is not read
        // again until a reset.
        s.reservedWords.emplace();
        std::ifstream in(fs::path(GetPlugInFolder()) / "ReservedWords.txt");
        std::string line;
        while (std::getline(in, line)) {
            line = trim(line);
            if (!line.empty())
                s.reservedWords->push_back(line);
        }
    }
    // Surrounding blanks are ignored on both sides, since each file line was trimmed too.
    const std::string word = trim(name);
    for (const auto& w : *s.reservedWords)
        if (sameText(w, word))
            return true;
    return false;
}

void SetHelpViewer(HelpViewer viewer)
{
    state().helpViewer = std::move(viewer);
}

std::string HelpFolder()
{
    return (fs::path(GetPlugInFolder()) / "Ombrexa.help").string();
}

void ShowHelpTopic(const std::string& topic)
{
    const std::string folder = HelpFolder();
    // The installation is checked before any viewer hook, so a hook is never called without help
    // files.
    if (!gui::HelpInstalled(folder)) {
        ShowAlert(LoadStr(sidHelpMissing));
        return;
    }
    if (state().helpViewer) {
        state().helpViewer(folder, topic);
        return;
    }
    gui::ShowHelp(folder, topic);
}

void SetProgramStarter(ProgramStarter starter)
{
    state().starter = std::move(starter);
}

bool LaunchProgram(const std::string& program, const std::string& argument)
{
    std::vector<std::string> args;
    if (!argument.empty())
        args.push_back(argument);
    // Without a hook, the built-in starter runs the program detached in the program's own folder.
    const auto& starter = state().starter ? state().starter : ProgramStarter(DefaultStarter);
    if (starter(program, args, FolderOf(program)))
        return true;
    // The program's bare file name comes first, then the failure text after two carriage returns.
    ShowAlert(fs::path(program).filename().string() + "\r\r" + LoadStr(sidLaunchFailed));
    return false;
}

const std::vector<std::string>& PathVariables()
{
    static const std::vector<std::string> names
        = { "[PubDir]", "[CurrentDir]", "[MyDocuments]", "[ProgramFiles]", "[WindowsDir]",
              "[SystemDir]", "[TempDir]", "[PubDrive]", "[CDRomDrive]", "[NetworkDrive]" };
    return names;
}

void ExpandPathVariable(const std::string& name, std::string& text)
{
    // A text without the name is returned untouched before any host query is made.
    if (text.find(name) == std::string::npos)
        return;
    try {
        const std::string value = GetHostVariable(name);
        // An empty host value leaves the variable's name in the text.
        if (value.empty())
            return;
        const std::string upperName = upperCase(name);
        std::string out;
        std::size_t pos = 0;
        while (pos < text.size()) {
            // Replaces every match regardless of case. For example, with [TempDir] set to /tmp,
            // [tempdir]/a[TempDir] becomes /tmp/a/tmp.
            if (upperCase(text.substr(pos, name.size())) == upperName) {
                out += value;
                pos += name.size();
            } else {
                out += text[pos++];
            }
        }
        text = out;
    } catch (const std::exception&) {
        // the text stays as it was
    }
}

std::string ExpandPathVariables(const std::string& text)
{
    // A leading "!" is dropped before the variables are expanded, in the order PathVariables lists
    // them.
    std::string result = !text.empty() && text[0] == '!' ? text.substr(1) : text;
    for (const auto& name : PathVariables())
        ExpandPathVariable(name, result);
    return result;
}

std::string DialogFilter(const std::string& filter)
{
    if (filter.empty())
        return {};
    const auto parts = splitText(filter, '|');
    std::string out;
    // Pairs of description and pattern become Qt filters; for example, Text|*.txt;*.log|All|*.*
    // gives Text (*.txt *.log);;All (*.*). A description without a pattern gets "*".
    for (std::size_t i = 0; i < parts.size(); i += 2) {
        const std::string pattern = i + 1 < parts.size() ? replaceAll(parts[i + 1], ";", " ") : "*";
        if (!out.empty())
            out += ";;";
        out += parts[i] + " (" + pattern + ")";
    }
    return out;
}

std::string DatabaseFilter()
{
    return LoadStr(sidDatabases) + "|" + db::databaseFilePatterns() + "|"
        + LoadStr(sidDataLinkFiles) + "|*.udl|" + LoadStr(sidOdbcDsnFiles) + "|*.dsn|"
        + LoadStr(sidAnyFile) + "|*.*";
}

std::string AccessFilter()
{
    return LoadStr(sidAccessFiles) + "|*.mdb;*.accdb";
}

bool BrowseForFile(
    const std::string& title, std::string& file, std::string& folder, const std::string& filter)
{
    // Without a widget application (headless runs or tests), no dialog opens and the call reports
    // no choice.
    if (gui::isHeadless() || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    // Starts in the current file's folder when there is one, otherwise in the folder passed in.
    // Both are updated on success.
    const std::string start = !file.empty() ? FolderOf(file) : folder;
    const QString chosen
        = QFileDialog::getOpenFileName(QApplication::activeWindow(), QString::fromStdString(title),
            QString::fromStdString(start), QString::fromStdString(DialogFilter(filter)));
    if (chosen.isEmpty())
        return false;
    file = chosen.toStdString();
    folder = FolderOf(file);
    return true;
}

bool ChooseFontDialog(FontSpec& font)
{
    if (gui::isHeadless() || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    QFont start(QString::fromStdString(font.name));
    // A size of zero or below keeps the font's default size.
    if (font.size > 0)
        start.setPointSize(font.size);
    start.setBold(font.style & fsBold);
    start.setItalic(font.style & fsItalic);
    start.setUnderline(font.style & fsUnderline);
    start.setStrikeOut(font.style & fsStrikeOut);
    QFontDialog dialog(start, QApplication::activeWindow());
    // A family the machine lacks is shown as a substitute: OK on what the
    // dialog showed at first keeps the font as written.
    const QFont shown = dialog.currentFont();
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QFont chosen = dialog.selectedFont();
    // When OK is pressed on the unchanged first font, `font` keeps the family and size as written.
    if (chosen.family() == shown.family() && chosen.pointSize() == shown.pointSize()
        && chosen.weight() == shown.weight() && chosen.italic() == shown.italic()
        && chosen.underline() == shown.underline() && chosen.strikeOut() == shown.strikeOut())
        return true;
    font.name = chosen.family().toStdString();
    font.size = chosen.pointSize();
    FontStyles style = 0;
    // Any weight heavier than normal counts as bold.
    if (chosen.weight() > QFont::Normal)
        style |= fsBold;
    if (chosen.italic())
        style |= fsItalic;
    if (chosen.underline())
        style |= fsUnderline;
    if (chosen.strikeOut())
        style |= fsStrikeOut;
    font.style = style;
    return true;
}

void InsertTextAtCaret(QWidget* control, const std::string& text)
{
    const QString t = QString::fromStdString(text);
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        // Combo boxes always get their whole text replaced and selected, rather than an insertion.
        combo->setEditText(t);
        combo->setFocus();
        if (combo->lineEdit())
            combo->lineEdit()->selectAll();
        return;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        if (edit->property(kReplacesTextProperty).toBool()) {
            edit->setText(t);
            edit->selectAll();
        } else {
            // The insertion replaces any selection and is left selected. For example, with the
            // caret at 3, inserting [X] selects positions 3 to 6.
            const int start
                = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
            edit->insert(t);
            edit->setSelection(start, t.size());
        }
        edit->setFocus();
        return;
    }
    if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) {
        QTextCursor c = plain->textCursor();
        // The selection's start is taken before the insert, because insertText moves the cursor to
        // the end of the new text.
        const int start = c.selectionStart();
        c.insertText(t);
        c.setPosition(start);
        c.setPosition(start + t.size(), QTextCursor::KeepAnchor);
        plain->setTextCursor(c);
        plain->setFocus();
        return;
    }
    if (auto* rich = qobject_cast<QTextEdit*>(control)) {
        QTextCursor c = rich->textCursor();
        const int start = c.selectionStart();
        c.insertText(t);
        c.setPosition(start);
        c.setPosition(start + t.size(), QTextCursor::KeepAnchor);
        rich->setTextCursor(c);
        rich->setFocus();
    }
}

bool InsertVariable(QWidget* control)
{
    // The variable picker needs host version 500 or later and a host query callback.
    if (SafeHostVersion() < 500 || !HasHostQuery()) {
        ShowVersionRequired("5.0");
        return false;
    }
    std::string answer;
    if (!AskHost(hqPickVariable, {}, answer))
        return false;
    InsertTextAtCaret(control, answer);
    return true;
}

std::string GetSubroutineNames()
{
    std::string answer;
    if (AskHost(hqSubroutineNames, {}, answer))
        return answer;
    return {};
}

bool FileOptionsDialog(
    std::string& file, const std::string& folder, const std::string& filter, bool flag4, bool flag5)
{
    // The file options query needs host version 552 or later.
    if (SafeHostVersion() < 552 || !HasHostQuery()) {
        ShowVersionRequired("5.5.2");
        return false;
    }
    // Five fields joined by carriage returns: the file, the folder, the filter, and the two flags
    // as True or False.
    const std::string input = file + "\r" + folder + "\r" + filter + "\r"
        + (flag4 ? "True" : "False") + "\r" + (flag5 ? "True" : "False");
    std::string answer;
    if (!AskHost(hqFileOptions, input, answer))
        return false;
    // The host's answer replaces the file only when the query succeeds.
    file = answer;
    return true;
}

void ResetEditorServices()
{
    // Drops the hooks and both caches, so the next calls rebuild them.
    state() = ServiceState {};
}

} // namespace omx::editor
