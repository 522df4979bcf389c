#pragma once

// The Database ID dialogs, reached from the table selector's "Click here":
// the browser (TIDBrowseForm) lists the Database IDs of the connection
// history with New, Edit and Remove; the editor (TIDEditForm) edits one
// ID's name and connection. The browser works on a copy of the history and
// gives it back only on OK.

#include <QDialog>

#include <string>
#include <vector>

class QLineEdit;
class QPushButton;
class QToolButton;

namespace omx::gui
{
class TTessaryList;
class TTessaryHelpBox;
} // namespace omx::gui

namespace omx::editor
{

class ConnectionHistory;
class TConnectionSource;

class TIDBrowseForm : public QDialog
{
public:
    explicit TIDBrowseForm(std::string& databaseDir, QWidget* parent = nullptr);

    // The items: "ID=connection" lines, kept sorted by their whole text
    // without case; each shows only its Database ID.
    void setLines(const std::vector<std::string>& lines);
    std::vector<std::string> lines() const;
    // The list has an item of that name (without case).
    bool IDExists(const std::string& name) const;

    void NewClick();
    void EditClick();
    void RemoveClick();
    void UpdateButtons();

    gui::TTessaryList* IDList = nullptr;
    QToolButton* NewBtn = nullptr;
    QToolButton* EditBtn = nullptr;
    QToolButton* RemoveBtn = nullptr;
    gui::TTessaryHelpBox* HelpBox = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* HelpBtn = nullptr;

private:
    // Inserts a line at its sorted place and selects it.
    void insertLine(const std::string& line);

    std::string& m_databaseDir;
};

class TIDEditForm : public QDialog
{
public:
    // `browser` (may be null) answers whether another ID has a name.
    TIDEditForm(std::string& databaseDir, const TIDBrowseForm* browser, QWidget* parent = nullptr);

    // OK: checks the name (see database_id_dialogs.cpp) and closes.
    void OkClick();

    std::string OriginalName;
    QLineEdit* NameEdit = nullptr;
    TConnectionSource* Source = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* HelpBtn = nullptr;

private:
    const TIDBrowseForm* m_browser;
};

// Runs the browser on `history`; true when the author pressed OK, and the
// history then holds the browser's list (in its alphabetical order).
// `databaseDir` is the start folder of the file dialogs, which they update.
// Errors are shown and answer false.
bool BrowseDatabaseIDs(ConnectionHistory& history, std::string& databaseDir);
// Runs the editor on `name` and `connection`; true on OK with both updated.
// `browser` (may be null) is asked whether a new name is taken.
bool EditDatabaseID(std::string& name, std::string& connection, std::string& databaseDir,
    const TIDBrowseForm* browser = nullptr);

} // namespace omx::editor
