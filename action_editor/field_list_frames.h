#pragma once

// The frames through which the author names or defines fields:
//   TFieldEditFrame    the field definitions of a new table (one
//                      FieldDefinitionText line per item, ";" between them),
//   TFieldListFrame    an ordered list of columns ("Name;City"),
//   TFieldPickerFrame  fields picked from the table ("Title;Price"),
//   TFieldDefFrame     one field name and its definition (omxAddField),
// and PickColumn, the small "Add Column" dialog of the field list.
//
// Field lists are read at ";" only (double quotes protect), the way the
// actions read them, so a name with a blank comes back as it went in.

#include "action_editor/editor_frame.h"
#include "db/connection_string.h"

#include <string>
#include <vector>

class QHeaderView;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace omx::gui
{
class TTessaryList;
} // namespace omx::gui

namespace omx::editor
{

// The names of a ";"-separated field list: double quotes protect, items
// are trimmed and unquoted, empty ones skipped.
std::vector<std::string> SplitFieldList(const std::string& text);
// The names joined by ";".
std::string JoinFieldList(const std::vector<std::string>& names);
// The three columns a definition line is shown in: the name (without its
// double quotes), the type and the rest.
std::vector<std::string> FieldDefinitionColumns(const std::string& line);

// The database kind of the editor's connection, opening it on the Database
// ID of the table selector in slot 1 when it is not open yet.
db::DatabaseKind EditorDatabaseKind(FrameHost& host);

class TFieldEditFrame : public TEditorFrame
{
public:
    TFieldEditFrame(FrameHost& host, const FrameSpec& spec, QWidget* parent);

    void open(const std::vector<std::string>& texts) override;
    std::vector<std::string> texts() override;
    // The definitions joined by ";" (not encoded).
    std::string definitions() const;

    void AddClick();
    void EditClick();
    void RemoveClick();
    void MoveUp();
    void MoveDown();
    void UpdateButtons();

    QHeaderView* Header = nullptr;
    gui::TTessaryList* NewFieldList = nullptr;
    QPushButton* AddBtn = nullptr;
    QPushButton* EditBtn = nullptr;
    QPushButton* RemoveBtn = nullptr;
    QWidget* UpBtn = nullptr;
    QWidget* DownBtn = nullptr;

protected:
    void arrange() override;
};

class TFieldListFrame : public TEditorFrame
{
public:
    TFieldListFrame(FrameHost& host, const FrameSpec& spec, QWidget* parent);

    void open(const std::vector<std::string>& texts) override;
    std::vector<std::string> texts() override;
    QListWidget* linkedFieldList() override;
    void linkedContentsChanged() override { ListBoxChanged(); }

    void AddClick();
    void RemoveClick();
    void MoveUp();
    void MoveDown();
    void ListBoxChanged();
    void UpdateButtons();
    void UpdateWarning();

    gui::TTessaryList* ColumnList = nullptr;
    QPushButton* AddBtn = nullptr;
    QPushButton* RemoveBtn = nullptr;
    QWidget* ColUpBtn = nullptr;
    QWidget* ColDnBtn = nullptr;
    QListWidget* ListBox = nullptr; // the table's names, hidden
    bool JustLoaded = false;

protected:
    void arrange() override;
};

class TFieldPickerFrame : public TEditorFrame
{
public:
    TFieldPickerFrame(FrameHost& host, const FrameSpec& spec, QWidget* parent);

    void open(const std::vector<std::string>& texts) override;
    std::vector<std::string> texts() override;
    QListWidget* linkedFieldList() override;
    void linkedContentsChanged() override { ListBoxChanged(); }

    void AddSelected();
    void AddAll();
    void RemoveSelected();
    void RemoveAll();
    void ListBoxChanged();
    void UpdateButtons();
    void UpdateWarning();

    QLabel* BoxLabel = nullptr;
    QLabel* AvailableLabel = nullptr;
    gui::TTessaryList* SelectedFields = nullptr;
    gui::TTessaryList* AvailableFields = nullptr;
    QWidget* LeftBtn = nullptr;
    QWidget* RightBtn = nullptr;
    QWidget* LeftAllBtn = nullptr;
    QWidget* RightAllBtn = nullptr;
    QListWidget* ListBox = nullptr; // the table's names, hidden

protected:
    void arrange() override;

private:
    void removeItems(bool onlySelected);
};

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

// The "Add Column" dialog with the names of the comma list (double quotes
// protect commas and blanks); true when OK was chosen with a name, which
// `name` then holds.
bool PickColumn(std::string& name, const std::string& commaList);
// Runs `step` with the "Add Column" dialog once it is shown (tests); the
// step ends it.
void SetColumnPickerShownHook(std::function<void(QDialog&)> step);

} // namespace omx::editor
