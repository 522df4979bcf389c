#pragma once

// The design-time services every editor frame and dialog uses: the
// publication file and the plug-in's folder, reserved table names, the help
// topics, starting another program, error and version messages, the host's
// path variables, file and font dialogs, inserting texts and host variable
// names at the caret, the publication's subroutine names and the host's
// advanced file options. They ask the host through the plug-in's numbered
// queries (plugin/host_helpers.h) and run on the user-interface thread.

#include "base/font_spec.h"

#include <exception>
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace omx::editor
{

// ---- parameter texts ----------------------------------------------------------------

// Every "[#34]" replaced by a double quote.
std::string DecodeQuotes(const std::string& text);
// Every double quote replaced by "[#34]".
std::string EncodeQuotes(const std::string& text);
// Every blank removed.
std::string RemoveBlanks(const std::string& text);

// Pick-list items written as shown text, "~", stored text.
std::string PickListShownText(const std::string& item);
std::string PickListStoredText(const std::string& item);

// ---- alerts ----------------------------------------------------------------------------

// The alert dialog and the yes/no question of the plug-in; the module that
// links the editor installs its own (plugin/ask_user_dialog.h). Without
// them a message box is shown.
struct EditorAlerts {
    std::function<void(const std::string& prompt)> showAlert;
    std::function<bool(const std::string& prompt)> askYesNo;
};
void InstallEditorAlerts(EditorAlerts alerts);
void ShowAlert(const std::string& prompt);
bool AskYesNo(const std::string& prompt);

// The message of `e` in an alert; a database error loses everything up to
// and including its first ": " (string 107 when nothing remains).
void ShowException(const std::exception& e);
// String 106 with `version` ("5.0").
void ShowVersionRequired(const std::string& version);

// ---- host and folders ---------------------------------------------------------------

// The publication file the host names (query 12); empty without an answer.
std::string GetPublicationFile();
// The plug-in's folder: the folder of a plug-in entry under
// "Software\Varnel\Tessary[ 5]\PlugIns" in the settings whose value names
// Ombrexa.tqp (the last one wins), else the host program's folder joined
// with "PlugIns/Ombrexa". Found once. ResetEditorServices forgets it.
std::string GetPlugInFolder();
// The trimmed name is a line of ReservedWords.txt in the plug-in folder,
// compared without case (loaded once; a missing file reserves nothing).
bool IsReservedWord(const std::string& name);
// The folder of the editor's help pages: "Ombrexa.help" in the plug-in
// folder.
std::string HelpFolder();
// Opens `topic` ("Grids.html#omxSetRowHeight") of the help pages in the
// help viewer; help that is not installed is string 2198 in an alert.
void ShowHelpTopic(const std::string& topic);
// How ShowHelpTopic opens installed help (replaceable for tests).
using HelpViewer = std::function<void(const std::string& folder, const std::string& topic)>;
void SetHelpViewer(HelpViewer viewer);

// Starts `program` with the one argument (none when empty), its folder as
// working folder, not waited for and never through a shell. A program that
// cannot be started is its file name, two line breaks and string 2253 in an
// alert; answers whether it started.
bool LaunchProgram(const std::string& program, const std::string& argument);
// How LaunchProgram starts a program (replaceable for tests): true when it
// started.
using ProgramStarter = std::function<bool(
    const std::string& program, const std::vector<std::string>& args, const std::string& folder)>;
void SetProgramStarter(ProgramStarter starter);

// ---- path variables -------------------------------------------------------------------

// "[PubDir]", "[CurrentDir]", ... in the order they are expanded.
const std::vector<std::string>& PathVariables();
// When `text` holds `name` (case-sensitive), every occurrence in any case is
// replaced by the host variable's value; nothing without a value.
void ExpandPathVariable(const std::string& name, std::string& text);
// A leading "!" removed, then every path variable expanded.
std::string ExpandPathVariables(const std::string& text);

// ---- dialogs ---------------------------------------------------------------------------

// "Description|pattern|..." as the file dialog's filter ("Description
// (pattern);;..."); empty for an empty filter.
std::string DialogFilter(const std::string& filter);
// The database and Access file filters.
std::string DatabaseFilter();
std::string AccessFilter();
// The open-file dialog titled `title`, starting in the file's folder (or
// `folder`); on OK `file` and `folder` take the choice.
bool BrowseForFile(
    const std::string& title, std::string& file, std::string& folder, const std::string& filter);
// The font dialog started from `font`; on OK the font takes the choice. OK
// on what the dialog first showed (a family the machine lacks is shown as a
// substitute) leaves the font as it was.
bool ChooseFontDialog(FontSpec& font);

// ---- texts at the caret ----------------------------------------------------------------

// Property a line edit carries when an inserted variable replaces its text.
inline constexpr const char* kReplacesTextProperty = "omxReplacesText";
// Single-line edit: the text replaces the whole text (with the property set)
// or the selection, and is selected; multi-line boxes and the option grid's
// editor: replaces the selection and is selected; combo boxes: becomes the
// whole text, selected. Other controls: nothing.
void InsertTextAtCaret(QWidget* control, const std::string& text);
// From host 5.0 with the numbered query: the host's variable picker; the
// chosen name is inserted at the caret and the answer is true. Older hosts:
// ShowVersionRequired("5.0").
bool InsertVariable(QWidget* control);
// The publication's subroutine names, CR LF between them (query 5).
std::string GetSubroutineNames();
// From host 5.5.2 with the numbered query: the host's advanced file options
// with the five lines file, folder, filter, flag4 and flag5; `file` takes
// the answer. Older hosts: ShowVersionRequired("5.5.2").
bool FileOptionsDialog(std::string& file, const std::string& folder, const std::string& filter,
    bool flag4, bool flag5);

// Forgets the plug-in folder, the reserved words and the replaceable hooks
// (library unload and tests).
void ResetEditorServices();

} // namespace omx::editor
