#pragma once

// Frames that pick tables of the selected database and fields of those
// tables, with warning marks for names the database lacks (the texts are
// written back as typed, never refused):
//   TTableFieldSelectorFrame  a table and one or two of its fields
//                             (omxDefineValueList, omxPopupValueList),
//   TMasterDetailFrame        master and detail tables with their linked
//                             fields and a field mask (omxDefineRelationship),
//                             or the two tables only (omxEndRelationship).
// The table selector before them fills their table list; a second
// table-field selector follows the first one's list.

#include "action_editor/editor_frame.h"

class QLabel;
class QLineEdit;
class QMenu;

namespace omx::gui
{
class TTessaryCombo;
} // namespace omx::gui

namespace omx::editor
{

class TTableFieldSelectorFrame : public TEditorFrame
{
public:
    TTableFieldSelectorFrame(FrameHost& host, const FrameSpec& spec, QWidget* parent);

    void open(const std::vector<std::string>& texts) override;
    std::vector<std::string> texts() override;
    QComboBox* linkedTableBox() override;
    void linkedContentsChanged() override { TableListChanged(); }
    void linkAfter(TEditorFrame& previous) override;

    // The table list was refilled.
    void TableListChanged();
    // The table text changed (typed, picked or a variable inserted).
    void TableTextChanged();
    // The field lists follow the table.
    void RefreshFields();
    void UpdateWarnings();
    bool oneField() const { return m_oneField; }

    QLabel* TableHeader = nullptr;
    QLabel* FieldHeader1 = nullptr;
    QLabel* FieldHeader2 = nullptr;
    gui::TTessaryCombo* TableEdit = nullptr;
    gui::TTessaryCombo* FieldEdit1 = nullptr;
    gui::TTessaryCombo* FieldEdit2 = nullptr;
    QWidget* VarBtn1 = nullptr;
    QWidget* VarBtn2 = nullptr;
    QWidget* VarBtn3 = nullptr;
    QLabel* TableError = nullptr;
    QLabel* FieldError1 = nullptr;
    QLabel* FieldError2 = nullptr;
    // Links set when the next frame chains to this one (not owned).
    QComboBox* LinkedTableBox = nullptr;
    TEditorFrame* LinkedTableOwner = nullptr;
    QComboBox* LinkedFieldBox = nullptr;
    TEditorFrame* LinkedFieldOwner = nullptr;

protected:
    void arrange() override;

private:
    bool m_oneField = false;
};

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
