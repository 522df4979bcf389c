#pragma once

// The field definitions of a new table (omxCreateTable): one
// FieldDefinitionText line per item, ";" between them, edited in the field
// dialog (field_edit_form.h).

#include "action_editor/editor_frame.h"

#include <string>
#include <vector>

class QHeaderView;
class QPushButton;

namespace omx::gui
{
class TTessaryList;
} // namespace omx::gui

namespace omx::editor
{

class TFieldEditFrame : public TEditorFrame
{
public:
    TFieldEditFrame(FrameHost& host, const FrameSpec& spec, QWidget* parent);

    void open(const std::vector<std::string>& texts) override;
    std::vector<std::string> texts() override;
    // The definitions joined by ";" (not encoded).
    std::string definitions() const;

    void AddClick();
    void EditClick();
    void RemoveClick();
    void MoveUp();
    void MoveDown();
    void UpdateButtons();

    QHeaderView* Header = nullptr;
    gui::TTessaryList* NewFieldList = nullptr;
    QPushButton* AddBtn = nullptr;
    QPushButton* EditBtn = nullptr;
    QPushButton* RemoveBtn = nullptr;
    QWidget* UpBtn = nullptr;
    QWidget* DownBtn = nullptr;

protected:
    void arrange() override;
};

} // namespace omx::editor
