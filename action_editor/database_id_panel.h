#pragma once

// The Database ID panel of the database frames (table selector, connection
// frame, Access frame): a captioned section holding the editable box of
// Database IDs (typing adds no item), which the caption's accelerator
// focuses; the connection frames add the note beside the box.
//
// The frames react to an ID the author picks from the box's list (or with
// the arrow keys) that names another Database ID than the one they show.
// Leaving the box, or pressing Enter in it, picks nothing: the text stays as
// typed (KeepTypedComboTexts, which CreateFrame runs over every frame), and
// typing refreshes nothing.

#include <functional>
#include <string>

class QLabel;
class QWidget;

namespace omx::gui
{
class TTessaryCombo;
class TVelHeadPanel;
} // namespace omx::gui

namespace omx::editor
{

struct DatabaseIdPanel {
    gui::TVelHeadPanel* panel = nullptr;
    gui::TTessaryCombo* box = nullptr;
    QLabel* note = nullptr; // null without the note

    // Places the panel at the top of its frame, `width` x `height`: the box
    // 200 pixels wide, the note beside it.
    void place(int width, int height) const;
};

// Makes the panel in `frame`; `withNote` adds the line that says what an ID is.
DatabaseIdPanel MakeDatabaseIdPanel(
    QWidget* frame, const std::string& caption, const std::string& subCaption, bool withNote);

// Calls `picked` with each ID the author picks from the list of `box`, the
// one shown already included (a pick loads the ID's stored connection), and
// with an ID ended with Enter in the box that differs from `selected`
// (without case, as the history compares names); typing and leaving the box
// call nothing. `selected`, which the frame sets to the ID it opens with,
// then holds the pick.
void FollowDatabaseIdPicks(gui::TTessaryCombo* box, QWidget* context, std::string& selected,
    std::function<void(const std::string& id)> picked);

} // namespace omx::editor
