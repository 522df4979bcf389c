#pragma once

#include <QKeySequence>
#include <QList>

#include <vector>

// The designer window's commands as one table (DesignerWindow::commands()):
// each command's name, caption, shortcuts, icon, handler, check group and
// the rule that enables it. The menus and toolbars are ordered lists of
// command names (DesignerWindow::commandPlaces()); the window's builders
// walk both.

namespace omx::designer
{

class DesignerWindow;

// When a command can be used: always, by the kind of the selection (as
// ControlEnabled says), or by the clipboard and the undo history.
enum class CommandEnabled {
    Always,
    SideBorders,
    FullNoBorderFill,
    TextStyle,
    Arrange,
    Align,
    ObjectProperties,
    ObjectPosition,
    Paste,
    Undo,
    Redo,
};

// Commands of one group are checked one at a time.
enum class CommandGroup { None, Tools, HorizontalAlign, VerticalAlign, RulerUnit };

struct WindowCommand {
    const char* name = nullptr; // its key in DesignerWindow::action()
    const char* caption = nullptr; // the menu text with its accelerator
    QList<QKeySequence> keys = {};
    const char* icon = nullptr; // a designer icon's name, or
    int standardIcon = -1; // a QStyle::StandardPixmap
    // `value` is the row's own (a tool, a style tag, a ruler unit).
    void (*run)(DesignerWindow& window, const WindowCommand& command, bool checked) = nullptr;
    int value = 0;
    CommandEnabled enabled = CommandEnabled::Always;
    bool checkable = false;
    bool checked = false; // at start
    CommandGroup group = CommandGroup::None;
    bool visible = true;
};

// A menu or toolbar: its title and its items in order. "-" is a
// separator; a name in brackets ("[Open]") is a widget the window makes.
struct CommandPlace {
    enum class Kind { Menu, Toolbar, VerticalToolbar, UnitMenu };
    Kind kind = Kind::Menu;
    const char* title = nullptr;
    const char* objectName = nullptr; // toolbars
    bool breakBefore = false; // a toolbar that starts a new row
    std::vector<const char*> items = {};
};

} // namespace omx::designer
