#pragma once

// The sort frame of omxSort and its text, SortText: up to four items of a
// field name, "=" and "ASC" or "DESC", separated by ";", main key first
// (Name=ASC;Age=DESC). Field names are written as they stand, unquoted.

#include "action_editor/editor_frame.h"

#include <array>

class QLabel;

namespace omx::gui
{
class TTessaryCombo;
class TVelRadioButton;
} // namespace omx::gui

namespace omx::editor
{

class TSortFrame : public TEditorFrame
{
public:
    static constexpr int kLevels = 4;

    TSortFrame(FrameHost& host, const FrameSpec& spec, QWidget* parent);

    void open(const std::vector<std::string>& texts) override;
    std::vector<std::string> texts() override { return { GetSortText() }; }
    QComboBox* linkedFieldBox() override;
    void linkedContentsChanged() override;

    // Sets the levels from a sort text.
    void Open(const std::string& sortText);
    // Level 1 always, levels 2 to 4 while enabled, unset levels skipped.
    std::string GetSortText() const;
    void UpdateStates();
    // Not empty, not "(none)" and not one of level 1's items.
    bool FieldMissing(const QString& text) const;

    struct Level {
        QLabel* label = nullptr;
        gui::TTessaryCombo* field = nullptr;
        QWidget* varBtn = nullptr;
        QLabel* fieldError = nullptr;
        gui::TVelRadioButton* ascending = nullptr;
        gui::TVelRadioButton* descending = nullptr;
    };
    std::array<Level, kLevels> levels;
    std::string NoneText;

private:
    bool isSet(int level) const;
};

} // namespace omx::editor
