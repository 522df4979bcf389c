#pragma once

// What the action editor shows for each action: the frames in creation
// order, which parameters each frame shows and writes back, its captions,
// flags and, for option frames, the option rows. The table in
// action_layout.cpp has one row per action id and reads like the action
// reference; the dialog (TActionWizardForm) builds its stack from it and
// the write-back walks it again. A frame kind is only a name here: the
// class that shows it is chosen by the frame registry (editor_frame.h).

#include "controls/value_list_strings.h"

#include <cstdint>
#include <string>
#include <vector>

namespace omx::editor
{

// The kinds of frames an action's stack is made of.
enum class FrameKind : std::uint8_t {
    TableSelect, // Database ID, and the table when showTable (DB / DB+T)
    DBConnect, // Database ID and connection (DC)
    AccessConnect, // Database ID, Access file and password (AC)
    EditBox, // one text (EB)
    ComboBox, // one text with a drop-down list (CB)
    Delimiter, // a delimiter, shown by name for CR, CR LF and tab (DL)
    RadioGroup, // one of a few values (RG)
    RectSelect, // a host rectangle object (RS)
    FieldSelect, // a field of the selected table (FS)
    Query, // a query line with an insert-field menu (QF)
    FileName, // a file with its dialogs (FN)
    Sort, // a sort order of up to four fields (SF)
    PropEdit, // an option text in the option grid (PE)
    SQLEditor, // SQL commands (SQ)
    FieldEdit, // field definitions of a new table (FE)
    FieldList, // an ordered list of fields (FL)
    FieldPicker, // fields picked from the table (FP)
    FieldDef, // one field name and its definition (FD)
    TableFieldSelect, // a table with one or two of its fields (TF)
    MasterDetail, // master and detail tables and fields (MD)
};

// A short name of the kind ("EditBox"), for messages and tests.
const char* FrameKindName(FrameKind kind);

// Where a pick list of an option row comes from.
enum class PickSource : std::uint8_t {
    Fixed, // the row's comma text
    LongDelimiters, // ",", "|", CR, CR LF, tab (shown word "~" stored code)
    ShortDelimiters, // ",", "|", tab
    Subroutines, // the publication's subroutine names
};

// One row of an option frame.
struct OptionRowSpec {
    std::string name;
    std::string defaultValue; // empty: no default
    controls::TEditStyleEx style = controls::esSimple;
    std::string pickList; // comma text for PickSource::Fixed
    PickSource pickSource = PickSource::Fixed;
    bool defaultOnlyWhenNew = false; // the default applies to a new action only
    bool secret = false; // a password: shown and edited masked
};

// File dialog filters of the file frames.
enum class FileFilter : std::uint8_t { None, Html, Xml, Csv, AnyFile, Access, Pictures, Reports };

// One frame of an action's stack.
struct FrameSpec {
    FrameKind kind = FrameKind::EditBox;
    // The parameters (0-based) the frame shows and writes, in the frame's
    // own order (TableSelect: Database ID, table).
    std::vector<int> params;
    std::string caption;
    std::string subCaption; // shown in parentheses; empty for none
    bool showTable = false; // TableSelect: with the table box
    bool narrow = false; // EditBox, ComboBox: 210 pixels wide
    bool variableReplaces = false; // EditBox: a variable name replaces the text
    bool subroutineItems = false; // ComboBox: items are the subroutine names
    std::vector<std::string> items; // ComboBox items; RadioGroup: caption string ids
    bool pairFirst = false; // opens a pair panel that holds this frame and the next
    // FileName
    FileFilter filter = FileFilter::None;
    bool writesFile = false;
    bool readsFile = false;
    bool imageFolder = false; // starts in ImageDir instead of DatabaseDir
    bool launchButton = false;
    // PropEdit
    int rows = 0; // visible rows (0: 8)
    bool previewButton = false;
    bool positionButton = false;
    bool namedOnly = false; // rows active only when named, even on a new action
    bool plainTitles = false; // custom title spacing off
    bool fieldRows = false; // rows are the selected table's fields
    // Options of the text that no row shows are written back unchanged: only
    // where the rows are the table's columns (fieldRows), which a table that
    // cannot be opened, or no longer has a column, does not show.
    bool keepOtherOptions = false;
    // Options the action reads that no row shows (PdfFile, which prints to a
    // file on a machine without a printer), kept as they were.
    std::vector<std::string> keptOptions;
    std::vector<OptionRowSpec> options;
    // FieldPicker: the list label; TableFieldSelect: table, first and
    // second field captions
    std::vector<std::string> labels;
    bool reduced = false; // MasterDetail: the two tables only

    // Builders, so that the table reads like the reference.
    FrameSpec& keeps(std::vector<std::string> names)
    {
        keptOptions = std::move(names);
        return *this;
    }
    FrameSpec& sub(std::string text)
    {
        subCaption = std::move(text);
        return *this;
    }
    FrameSpec& makeNarrow()
    {
        narrow = true;
        return *this;
    }
    FrameSpec& var()
    {
        variableReplaces = true;
        return *this;
    }
};

// The layout of one action.
struct ActionLayout {
    int id = 0;
    std::vector<FrameSpec> frames;
};

// The layout of action `id`; null for ids without one (230 and unknown ids).
const ActionLayout* FindActionLayout(int id);
// Every layout, in id order.
const std::vector<ActionLayout>& ActionLayouts();

// The category word of the action's help topic ("Grids"); empty for ids
// that open the general topic (230, 286 and unknown ids).
std::string HelpCategory(int id);
// The help topic of action `id`: category ".html#" action name, or
// "ActionCommandReference".
std::string HelpTopic(int id, const std::string& actionName);

// The pick-list items of option rows drawn from the two delimiter lists:
// shown word, "~", stored code for CR, CR LF and tab.
std::vector<std::string> LongDelimiterList();
std::vector<std::string> ShortDelimiterList();

// Delimiter box: the shown word for a stored code ("[#9]" -> "Tab"), other
// texts unchanged; and back, the code for a word (without case), then
// double quotes encoded.
std::string DelimiterShownText(const std::string& stored);
std::string DelimiterStoredText(const std::string& shown);

} // namespace omx::editor
