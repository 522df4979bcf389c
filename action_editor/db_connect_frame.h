#pragma once

// The first frame of omxOpenDatabase: the new Database ID (offered from the
// connection history) and what it connects to, a database file or a free
// connection string (TConnectionSource). Choosing an ID of the history
// fills the source from its entry.

#include "action_editor/database_id_panel.h"
#include "action_editor/editor_frame.h"

namespace omx::gui
{
class TTessaryCombo;
} // namespace omx::gui

namespace omx::editor
{

class TConnectionSource;

class TDBConnectFrame : public TEditorFrame
{
public:
    TDBConnectFrame(FrameHost& host, const FrameSpec& spec, QWidget* parent);

    // texts: the Database ID and the connection (double quotes as "[#34]").
    void open(const std::vector<std::string>& texts) override;
    std::vector<std::string> texts() override;
    // A Database ID the history cannot hold is refused.
    bool acceptOk() override;

    // The ID box lists the history's Database IDs and shows `id`.
    void Init(const std::string& id, const std::string& connection);
    void SetConnection(const std::string& connection);
    std::string GetConnection() const;
    // An ID picked in the box (another than SelectedID, the ID the frame
    // opened with or last picked): its history entry's connection, if any.
    void DatabaseSelected(const std::string& id);

    gui::TVelHeadPanel* IDPanel = nullptr;
    gui::TVelHeadPanel* SourcePanel = nullptr;
    gui::TTessaryCombo* DatabaseEdit = nullptr;
    QWidget* IDNote = nullptr;
    TConnectionSource* Source = nullptr;
    std::string SelectedID;

protected:
    void arrange() override;

private:
    DatabaseIdPanel m_idPanel;
};

} // namespace omx::editor
