#pragma once

// The Database ID panel of the database frames (table selector, connection
// frame, Access frame): a captioned section holding the editable box of
// Database IDs (typing adds no item), which the caption's accelerator
// focuses; the connection frames add the note beside the box.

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

} // namespace omx::editor
