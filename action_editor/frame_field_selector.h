#pragma once

#include "action_editor/editor_frame.h"

namespace omx::gui
{
class TTessaryCombo;
} // namespace omx::gui

namespace omx::editor
{

// One field of the selected table; the table selector fills the list, and
// a warning glyph shows while the text is not one of its items.
class TFrameFieldSelector : public TEditorFrame
{
public:
    TFrameFieldSelector(FrameHost& host, const FrameSpec& spec, QWidget* parent);

    void open(const std::vector<std::string>& texts) override;
    std::vector<std::string> texts() override;
    QComboBox* linkedFieldBox() override;
    void linkedContentsChanged() override { updateGlyph(); }
    // After a table-field selector, the box follows that frame's table.
    void linkAfter(TEditorFrame& previous) override;

    gui::TTessaryCombo* FieldList = nullptr;
    QWidget* VarBtn = nullptr;

protected:
    void arrange() override;

private:
    void updateGlyph();
};

} // namespace omx::editor
