#pragma once

// The first frame of most actions: the Database ID (from the connection
// history) and, for table actions, the table. It opens the chosen database
// through the editor's connection to list its tables and keeps the lists of
// the frame after it filled: a field box, a field list, a table box or the
// rows of an option frame. Warning glyphs tell when the database cannot be
// opened or the table does not exist.

#include "action_editor/editor_frame.h"

class QLabel;

namespace omx::gui
{
class TTessaryCombo;
} // namespace omx::gui

namespace omx::editor
{

class TPropEditFrame;

class TTableSelectFrame : public TEditorFrame
{
public:
    TTableSelectFrame(FrameHost& host, const FrameSpec& spec, QWidget* parent);

    void open(const std::vector<std::string>& texts) override;
    std::vector<std::string> texts() override;

    // Hands the lists of the frame after this one to the selector.
    void link(TEditorFrame& next);
    // Called once after all frames exist.
    void Init(bool showTable);
    // Fills every list from the current Database ID and table.
    void RefreshLists(bool report);
    // The Database ID box: the author picked another ID than SelectedID, the
    // one the lists were last filled for.
    void DatabaseSelected();
    // Every edit or selection in the table box.
    void TableChanged();

    std::string databaseId() const;
    std::string tableName() const;

    gui::TVelHeadPanel* IDPanel = nullptr;
    gui::TVelHeadPanel* TablePanel = nullptr;
    gui::TTessaryCombo* DatabaseEdit = nullptr;
    gui::TTessaryCombo* TableEdit = nullptr;
    QWidget* RefreshBtn = nullptr;
    QWidget* VarBtn1 = nullptr;
    QLabel* UpdateBtn = nullptr;
    QLabel* UpdateText = nullptr;
    std::string SelectedID;

    TEditorFrame* LinkedFieldOwner = nullptr;
    QComboBox* LinkedFieldCombo = nullptr;
    TEditorFrame* LinkedTableOwner = nullptr;
    QComboBox* LinkedTableCombo = nullptr;
    TEditorFrame* LinkedListOwner = nullptr;
    QListWidget* LinkedFieldList = nullptr;
    TPropEditFrame* LinkedOptionFrame = nullptr;

private:
    bool tableInItems() const;
    std::vector<std::string> fieldsOf(const std::string& table, bool report);
    void fillFieldLists(const std::vector<std::string>& fields);
    void fillOptionRows(const std::vector<std::string>& fields);
};

// The Database ID browser ("Click here"): true when it changed the
// history. By default the browser of database_id_dialogs.h; tests install
// their own, and without one the link does nothing.
using DatabaseIdBrowser = std::function<bool(EditorSession& session)>;
void SetDatabaseIdBrowser(DatabaseIdBrowser browser);

} // namespace omx::editor
