#pragma once

// The "Database Source" block that the connection frame and the Database ID
// editor share: a database file (with browse, file options and variable
// buttons) or a free connection string shown one item a line, a wizard
// button and "Test Connection". Typing into the file box selects the file
// button, typing into the memo the connection-string button; "Test
// Connection" is enabled exactly while the connection-string button is.
// The memo shows every password masked (db::HidePasswords); the connection
// read from it has the passwords back where the masks still stand.

#include "controls/data_link_dialog.h"
#include "gui/password_masks.h"

#include <QWidget>

#include <string>
#include <vector>

class QComboBox;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace omx::editor
{

// The memo text of a connection string: one item a line (a ";" inside
// braces or double quotes stays in its item). MemoConnection reverses it
// exactly: its line breaks become ";" again, so a trailing line break gives
// a string ending in ";".
std::string ConnectionMemoText(const std::string& connection);
std::string MemoConnection(const std::string& memoText);

// Database IDs in the order of a sorted box (alphabetical without case).
std::vector<std::string> SortedDatabaseIds(std::vector<std::string> ids);
// False, after telling the author why and focusing the box, when the box's
// Database ID cannot name a history entry (DatabaseIdRefusal).
bool AcceptDatabaseId(QComboBox* box);

// Opens `connection` as the editor's connection would (errors shown) and
// closes it again; on success the alert "Test connection successful.".
bool TestConnection(const std::string& connection);

// The shared data-link dialog as the editor shows it: its test through
// TestConnection, errors as the editor's alerts, help "OpeningADatabase.html".
controls::DataLinkServices EditorDataLinkServices();
bool PromptDataSource(QWidget* parent, std::string& connection);

class TConnectionSource : public QWidget
{
public:
    // `databaseDir` is the start folder of the file dialogs, which they
    // update; `wizardMenu`: the wizard button pops up "MySQL Wizard..." and
    // "Advanced Connection Wizard..." (connection frame), else it opens the
    // data-link dialog at once (Database ID editor).
    TConnectionSource(std::string& databaseDir, bool wizardMenu, QWidget* parent);

    // A connection string goes into the memo (its button selected), any
    // other text into the file box (the file button selected).
    void SetConnection(const std::string& text);
    // The memo's text as a connection string with the connection-string
    // button selected, else the file box's text.
    std::string GetConnection() const;
    bool usesConnectionString() const;
    // The captions of the two radio buttons.
    void setCaptions(const std::string& file, const std::string& connectionString);

    void Browse();
    void FileOptions();
    void ShowWizardsMenu();
    void RunMySqlWizard();
    void RunDataLink();
    void Test();

    // Places the controls in `width` x `height`.
    void arrange();

    std::string Filter;
    std::string DialogTitle;
    QRadioButton* UseFileBtn = nullptr;
    QLineEdit* FileEdit = nullptr;
    QWidget* BrowseButton = nullptr;
    QWidget* FileOpBtn = nullptr;
    QWidget* FileVarBtn = nullptr;
    QRadioButton* UseConnectStr = nullptr;
    QPlainTextEdit* ConnectEdit = nullptr;
    QWidget* ConnectVarBtn = nullptr;
    QPushButton* WizardBtn = nullptr;
    QPushButton* TestBtn = nullptr;
    QMenu* WizardsMenu = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void selectFile(bool file);
    void setMemo(const std::string& connection);
    // The memo's connection string with the masked password put back.
    std::string memoConnection() const;

    std::string& m_databaseDir;
    bool m_wizardMenu;
    bool m_settingMemo = false; // the memo changes from code, not by typing
    std::vector<std::string> m_hiddenPasswords; // the passwords the memo shows masked
    gui::PasswordMasks m_masks; // where each stands as the author edits
};

} // namespace omx::editor
