#pragma once

// Master and detail tables with their linked fields and a field mask
// (omxDefineRelationship), or the two tables only (omxEndRelationship), with
// warning marks for names the database lacks (the texts are written back as
// typed, never refused). The table selector before it fills its table list.

#include "action_editor/editor_frame.h"

#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QMenu;

namespace omx::gui
{
class TTessaryCombo;
} // namespace omx::gui

namespace omx::editor
{

class TMasterDetailFrame : public TEditorFrame
{
public:
    TMasterDetailFrame(FrameHost& host, const FrameSpec& spec, QWidget* parent);

    void open(const std::vector<std::string>& texts) override;
    std::vector<std::string> texts() override;
    QComboBox* linkedTableBox() override;
    void linkedContentsChanged() override { MasterListChanged(); }

    void MasterListChanged();
    void RefreshMaster();
    void RefreshDetail();
    void UpdateFieldWarnings();
    // Puts `field` in place of the mask's selection, the caret after it.
    void InsertMaskField(const std::string& field);
    bool reduced() const { return spec().reduced; }

    gui::TVelHeadPanel* MasterPanel = nullptr;
    gui::TVelHeadPanel* DetailPanel = nullptr;
    gui::TVelHeadPanel* MaskPanel = nullptr;
    gui::TTessaryCombo* MasterTable = nullptr;
    gui::TTessaryCombo* MasterField = nullptr;
    gui::TTessaryCombo* DetailTable = nullptr;
    gui::TTessaryCombo* DetailField = nullptr;
    QLabel* MasterFieldLabel = nullptr;
    QLabel* DetailFieldLabel = nullptr;
    QLabel* MasterFieldError = nullptr;
    QLabel* DetailFieldError = nullptr;
    QLineEdit* MaskEdit = nullptr;
    QWidget* VarBtn1 = nullptr;
    QWidget* VarBtn2 = nullptr;
    QWidget* VarBtn3 = nullptr;
    QWidget* VarBtn4 = nullptr;
    QWidget* VarBtn5 = nullptr;
    QWidget* FieldBtn = nullptr;
    QMenu* FieldMenu = nullptr;

protected:
    void arrange() override;
};

} // namespace omx::editor
