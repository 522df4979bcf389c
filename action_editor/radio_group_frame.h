#pragma once

#include "action_editor/editor_frame.h"

namespace omx::gui
{
class TVelRadioButton;
} // namespace omx::gui

namespace omx::editor
{

// One of up to ten values, one radio button each, inside the header.
class TRadioGroupFrame : public TEditorFrame
{
public:
    static constexpr int kMaxButtons = 10;

    TRadioGroupFrame(FrameHost& host, const FrameSpec& spec, QWidget* parent);

    void open(const std::vector<std::string>& texts) override;
    std::vector<std::string> texts() override;

    // Makes room for `count` buttons; with `firstSelected` the first button
    // added is selected.
    void Init(int count, bool firstSelected);
    // Ignored once ten buttons exist.
    void AddButton(
        const std::string& caption, const std::string& value, bool selected, bool enabled);
    // The value of the selected button; empty when none is.
    std::string Value() const;
    int designWidth() const override { return m_widest; }

    const std::vector<gui::TVelRadioButton*>& buttons() const { return m_buttons; }

private:
    std::vector<gui::TVelRadioButton*> m_buttons;
    std::vector<std::string> m_values;
    bool m_firstSelected = false;
    int m_widest = 359;
};

} // namespace omx::editor
