#pragma once

// The first frame of omxOpenAccessDatabase: the new Database ID (offered
// from the Access entries of the connection history), the Access file and
// its password (masked).

#include "action_editor/database_id_panel.h"
#include "action_editor/editor_frame.h"

class QLineEdit;

namespace omx::gui
{
class TTessaryCombo;
} // namespace omx::gui

namespace omx::editor
{

class TAccessConnectFrame : public TEditorFrame
{
public:
    TAccessConnectFrame(FrameHost& host, const FrameSpec& spec, QWidget* parent);

    // texts: the Database ID, the file and the password (double quotes as
    // "[#34]").
    void open(const std::vector<std::string>& texts) override;
    std::vector<std::string> texts() override;
    // A Database ID the history cannot hold is refused.
    bool acceptOk() override;

    void Init(const std::string& id, const std::string& file, const std::string& password);
    // An ID picked in the box (another than SelectedID, the ID the frame
    // opened with or last picked): a file entry fills the file and empties
    // the password; an Access connection string fills both; others change
    // nothing.
    void DatabaseSelected(const std::string& id);
    void Browse();
    void FileOptions();

    gui::TVelHeadPanel* IDPanel = nullptr;
    gui::TVelHeadPanel* FilePanel = nullptr;
    gui::TVelHeadPanel* PasswordPanel = nullptr;
    gui::TTessaryCombo* DatabaseEdit = nullptr;
    QWidget* IDNote = nullptr;
    QLineEdit* FileEdit = nullptr;
    QWidget* BrowseButton = nullptr;
    QWidget* FileOpBtn = nullptr;
    QWidget* FileVarBtn = nullptr;
    QLineEdit* PasswordEdit = nullptr;
    QWidget* PasswordVarBtn = nullptr;
    std::string SelectedID;

protected:
    void arrange() override;

private:
    DatabaseIdPanel m_idPanel;
};

} // namespace omx::editor
