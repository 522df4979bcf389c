#pragma once

// A table of the selected database and one or two of its fields
// (omxDefineValueList, omxPopupValueList), with warning marks for names the
// database lacks (the texts are written back as typed, never refused). The
// table selector before it fills its table list; a second table-field
// selector follows the first one's list.

#include "action_editor/editor_frame.h"

#include <string>
#include <vector>

class QLabel;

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

} // namespace omx::editor
