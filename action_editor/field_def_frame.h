#pragma once

// One field name and its definition (omxAddField), the definition made
// in the field dialog (field_edit_form.h).

#include "action_editor/editor_frame.h"

#include <string>
#include <vector>

class QLineEdit;
class QPushButton;

namespace omx::gui
{
class TVelHeadPanel;
} // namespace omx::gui

namespace omx::editor
{

class TFieldDefFrame : public TEditorFrame
{
public:
    TFieldDefFrame(FrameHost& host, const FrameSpec& spec, QWidget* parent);

    void open(const std::vector<std::string>& texts) override;
    std::vector<std::string> texts() override;

    // "Define Field Properties...": the name and the definition through
    // the field dialog.
    void DefineClick();

    gui::TVelHeadPanel* NamePanel = nullptr;
    gui::TVelHeadPanel* DefPanel = nullptr;
    QLineEdit* FieldName = nullptr;
    QLineEdit* FieldDef = nullptr;
    QWidget* VarBtn1 = nullptr;
    QWidget* VarBtn2 = nullptr;
    QPushButton* DefineBtn = nullptr;

protected:
    void arrange() override;
};

} // namespace omx::editor
