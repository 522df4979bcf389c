#pragma once

#include "action_editor/editor_frame.h"

namespace omx::gui
{
class TTessaryCombo;
} // namespace omx::gui

namespace omx::editor
{

// One text chosen from a drop-down list or typed, with an "Insert variable"
// button. As a delimiter box it shows the words "Carriage Return",
// "Carriage Return/Line Feed" and "Tab" for their stored codes.
class TComboBoxFrame : public TEditorFrame
{
public:
    TComboBoxFrame(FrameHost& host, const FrameSpec& spec, QWidget* parent);

    void open(const std::vector<std::string>& texts) override;
    std::vector<std::string> texts() override;
    void MakeNarrow();

    gui::TTessaryCombo* Combo = nullptr;
    QWidget* VarBtn = nullptr;

protected:
    void arrange() override;

private:
    bool isDelimiter() const { return kind() == FrameKind::Delimiter; }
    bool m_narrow = false;
};

} // namespace omx::editor
