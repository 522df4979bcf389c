#pragma once

// What the designer's property dialogs need of the designer program: its
// database connection, the field order setting, the undo entry before an
// existing object changes, the file and help dialogs, and the folders and
// table last used. The designer window fills these in; tests replace
// RunDialog to drive a dialog while it is open.

#include "base/color.h"

#include <functional>
#include <string>
#include <vector>

class QDialog;
class QWidget;
class QLabel;
class QPushButton;
class QHBoxLayout;

namespace omx::report
{
class TfrDesignConnection;
} // namespace omx::report

namespace omx::designer
{

class TColorPalette;
class TVelColorButton;

struct DesignerDialogServices {
    // The designer's database connection; null or closed when there is none.
    report::TfrDesignConnection* DesignerConnection = nullptr;
    // Field order of the field chooser: 1 by ordinal position, else as the
    // database lists the columns.
    int FieldSortOrder = 0;
    // Records an undo entry for the selected objects before a dialog changes
    // an existing one (the designer window's NoteObjectsChanging).
    std::function<void()> NoteObjectsChanging;
    // Shows a dialog modally and answers its result (default: exec()).
    std::function<int(QDialog&)> RunDialog;
    // The open-file dialog: (parent, caption, folder, filter in the form
    // "Name|*.a;*.b|Name|*.*") -> the chosen file, or "" when cancelled.
    std::function<std::string(QWidget*, const std::string&, const std::string&, const std::string&)>
        OpenFileName;
    // Opens a help topic; the Help buttons are hidden while this is empty.
    std::function<void(const std::string& topic)> ShowHelp;
    // The colour popup at the bottom-left corner of `anchor`, starting at
    // `color`: true with the chosen colour in `color`. The designer window
    // lends its one colour palette; without it the dialogs make their own.
    std::function<bool(QWidget* anchor, Color& color)> ChooseColor;
    // What the dialogs remember between runs; the designer window hands in
    // its settings before a dialog and takes them back after it.
    std::string LastTable; // the field chooser's last table
    std::string ImageDir; // where the picture dialogs browse
    std::string DatabaseDir; // where Report Properties browses for a database
    std::string ReportDir; // the report's folder, for the connection's |ReportDir|
};

DesignerDialogServices& DialogServices();

// Runs a dialog through DialogServices().RunDialog.
int RunDialog(QDialog& dialog);
// Whether the designer's connection is open.
bool DesignerConnected();
// The open-file dialog of the services (default: the platform's).
std::string ChooseOpenFile(QWidget* parent, const std::string& caption, const std::string& folder,
    const std::string& filter);
// A "Name|patterns|Name|patterns" filter as the platform's file dialog
// takes it ("Name (*.a *.b);;Name (*)").
std::string PlatformFileFilter(const std::string& filter);
// The folder part of a file name ("" for none).
std::string FolderOf(const std::string& fileName);

// "Pixels", "Centimeters" or "Inches" for ruler unit 0, 1 or 2.
std::string UnitName(int unit);

// The OK, Cancel and Help row at the bottom of a dialog: OK accepts (after
// `validate`, when given, passes), Cancel rejects, Help opens `helpTopic`
// (hidden without a help viewer).
struct DialogButtons {
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    QPushButton* help = nullptr;
    QHBoxLayout* layout = nullptr;
};
DialogButtons MakeDialogButtons(
    QDialog& dialog, const std::string& helpTopic, std::function<bool()> validate = {});

// The colour popup of the services for `anchor` (default: a colour palette
// of its own): true with the chosen colour in `color`.
bool ChooseDialogColor(QWidget* anchor, Color& color);
// `palette` popped up at the bottom-left corner of `anchor` on `color`.
bool PopupColorPalette(TColorPalette& palette, QWidget* anchor, Color& color);
// The designer's colour button (swatch and drop-down arrow, 76 x 24) whose
// arrow opens the colour popup; `changed` runs after a colour was chosen.
TVelColorButton* MakeColorButton(
    QWidget* parent, const char* name, std::function<void()> changed = {});

// A label that shows where an expression cannot be read (red, hidden when
// there is nothing to show).
QLabel* MakeFaultLabel(QWidget* parent);

} // namespace omx::designer
