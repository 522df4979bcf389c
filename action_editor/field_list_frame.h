#pragma once

// An ordered list of columns ("Name;City"), its names picked from the
// table's columns ("Add Column", column_picker.h).

#include "action_editor/editor_frame.h"

#include <string>
#include <vector>

class QListWidget;
class QPushButton;

namespace omx::gui
{
class TTessaryList;
} // namespace omx::gui

namespace omx::editor
{

class TFieldListFrame : public TEditorFrame
{
public:
    TFieldListFrame(FrameHost& host, const FrameSpec& spec, QWidget* parent);

    void open(const std::vector<std::string>& texts) override;
    std::vector<std::string> texts() override;
    QListWidget* linkedFieldList() override;
    void linkedContentsChanged() override { ListBoxChanged(); }

    void AddClick();
    void RemoveClick();
    void MoveUp();
    void MoveDown();
    void ListBoxChanged();
    void UpdateButtons();
    void UpdateWarning();

    gui::TTessaryList* ColumnList = nullptr;
    QPushButton* AddBtn = nullptr;
    QPushButton* RemoveBtn = nullptr;
    QWidget* ColUpBtn = nullptr;
    QWidget* ColDnBtn = nullptr;
    QListWidget* ListBox = nullptr; // the table's names, hidden
    bool JustLoaded = false;

protected:
    void arrange() override;
};

} // namespace omx::editor
