#pragma once

#include "action_editor/editor_frame.h"

class QLineEdit;
class QMenu;

namespace omx::gui
{
class TTessaryCombo;
} // namespace omx::gui

namespace omx::editor
{

// A query line with an "Insert field" menu of the selected table's fields.
class TQueryFrame : public TEditorFrame
{
public:
    TQueryFrame(FrameHost& host, const FrameSpec& spec, QWidget* parent);

    void open(const std::vector<std::string>& texts) override;
    std::vector<std::string> texts() override;
    QComboBox* linkedFieldBox() override;
    void linkedContentsChanged() override;
    // A menu item: the field name replaces the selection at the caret.
    void InsertField(const std::string& name);

    QLineEdit* TextEdit = nullptr;
    QWidget* FieldBtn = nullptr;
    QWidget* VarBtn = nullptr;
    gui::TTessaryCombo* FieldList = nullptr; // hidden, filled by the table selector
    QMenu* FieldMenu = nullptr;

protected:
    void arrange() override;
};

} // namespace omx::editor
