/*
 * Declares the two-list field picker, whose one text is the picked names joined by ";". The host
 * fills the hidden ListBox with the table's names and then calls linkedContentsChanged, which
 * rebuilds AvailableFields from every name not in SelectedFields.
 */
#pragma once

// Fields picked from the table ("Title;Price"): the picked and the
// available names side by side.

#include "action_editor/editor_frame.h"

#include <string>
#include <vector>

class QLabel;
class QListWidget;

namespace omx::gui
{
class TTessaryList;
} // namespace omx::gui

namespace omx::editor
{

class TFieldPickerFrame : public TEditorFrame
{
public:
    TFieldPickerFrame(FrameHost& host, const FrameSpec& spec, QWidget* parent);

    void open(const std::vector<std::string>& texts) override;
    std::vector<std::string> texts() override;
    QListWidget* linkedFieldList() override;
    void linkedContentsChanged() override { ListBoxChanged(); }

    void AddSelected();
    void AddAll();
    void RemoveSelected();
    void RemoveAll();
    void ListBoxChanged();
    void UpdateButtons();
    void UpdateWarning();

    QLabel* BoxLabel = nullptr;
    QLabel* AvailableLabel = nullptr;
    gui::TTessaryList* SelectedFields = nullptr;
    gui::TTessaryList* AvailableFields = nullptr;
    QWidget* LeftBtn = nullptr;
    QWidget* RightBtn = nullptr;
    QWidget* LeftAllBtn = nullptr;
    QWidget* RightAllBtn = nullptr;
    QListWidget* ListBox = nullptr; // the table's names, hidden

protected:
    void arrange() override;

private:
    // Moves the selected picked names back, or all of them when onlySelected is false; names that
    // the table lacks are dropped rather than returned.
    void removeItems(bool onlySelected);
};

} // namespace omx::editor
