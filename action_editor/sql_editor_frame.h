#pragma once

// The frame of an SQL parameter (omxExecSQL): a multi-line editor in the
// editor font with a button bar to import and export ".sql" files, print,
// cut, copy, paste and delete, and to insert a table, a field or a host
// variable at the caret.
//
// The host stores the parameter on one line: a line break is "|" and a
// pilcrow "[#182]" (double quotes "[#34]" as in every text). The frame
// converts both ways without loss; a "|" in the text, which the action
// would read as a line break, cannot be stored as written and is said so
// in the frame.

#include "action_editor/editor_frame.h"
#include "gui/print_target.h"

#include <functional>
#include <memory>
#include <string>

class QLabel;
class QMenu;
class QPlainTextEdit;

namespace omx::gui
{
class TTessaryCombo;
} // namespace omx::gui

namespace omx::editor
{

// The stored one-line form (quotes already decoded) and the editor's text
// (lines separated by "\n").
std::string SqlEditorText(const std::string& stored);
std::string SqlStoredText(const std::string& editorText);

// Where printing goes: the print dialog, offering the selection when there
// is one. On OK `target` holds the printer or PDF file to print on,
// `paper` its paper, `copies` the jobs to print, `selection` whether only
// the selection prints; `finish` (when set) runs after the last job (a PDF
// file is put in place). Installed by the plug-in's user-interface module.
struct PlainTextPrintJob {
    bool selectionOffered = false;
    bool selection = false;
    int copies = 1;
    std::unique_ptr<gui::PrintTarget> target;
    gui::PrintPaper paper;
    std::function<void()> finish;
};
using PlainTextPrintDialog = std::function<bool(const std::string& title, PlainTextPrintJob& job)>;
void SetPlainTextPrintDialog(PlainTextPrintDialog dialog);

// The import and export file dialogs (replaceable for tests): `save` for
// export; starts in `folder`; true with the chosen `file`.
using SqlFileDialog = std::function<bool(bool save, const std::string& title,
    const std::string& folder, const std::string& filter, std::string& file)>;
void SetSqlFileDialog(SqlFileDialog dialog);

class TSQLEditorFrame : public TEditorFrame
{
public:
    TSQLEditorFrame(FrameHost& host, const FrameSpec& spec, QWidget* parent);

    void open(const std::vector<std::string>& texts) override;
    std::vector<std::string> texts() override;
    QComboBox* linkedTableBox() override;
    void linkedContentsChanged() override;

    // The stored text (quotes decoded) into the editor, and back.
    void SetSQL(const std::string& text);
    std::string GetSQL() const;

    // The buttons' and menu items' enabled states.
    void UpdateButtons();
    // Reads `file` and puts its lines at the caret; writes the selection
    // (or the whole text, trimmed) to `file`. Failures throw.
    void ImportFile(const std::string& file);
    void ExportFile(const std::string& file);
    void Import();
    void Export();
    void Print();
    // A table menu item: inserts the table's name, or with the insert-field
    // flag shows the menu of its fields.
    void TableItemClick(const std::string& table);
    void ShowTableMenu(bool insertField);

    QWidget* ButtonBar = nullptr;
    QWidget* OpenBtn = nullptr;
    QWidget* SaveBtn = nullptr;
    QWidget* PrintBtn = nullptr;
    QWidget* CutBtn = nullptr;
    QWidget* CopyBtn = nullptr;
    QWidget* PasteBtn = nullptr;
    QWidget* DeleteBtn = nullptr;
    QWidget* TableBtn = nullptr;
    QWidget* FieldBtn = nullptr;
    QWidget* VarBtn = nullptr;
    gui::TTessaryCombo* TableList = nullptr;
    gui::TTessaryCombo* FieldList = nullptr;
    QPlainTextEdit* CodeEditor = nullptr;
    // Says what cannot be stored as written (hidden when all can).
    QLabel* StoreWarning = nullptr;
    QMenu* PopupMenu = nullptr;
    QMenu* TableMenu = nullptr;
    QMenu* FieldMenu = nullptr;

protected:
    void arrange() override;

private:
    // Notes in each line from `from` to `to` whether it holds a "|"; true
    // when one does.
    bool markBars(int from, int to);
    bool anyBars() const;
    void setStoreWarning(bool shown);
    void updatePaste();
    std::string printText() const;

    bool m_insertField = false;
    bool m_warningShown = false;
    QAction* m_undo = nullptr;
    QAction* m_cut = nullptr;
    QAction* m_copy = nullptr;
    QAction* m_paste = nullptr;
    QAction* m_delete = nullptr;
};

} // namespace omx::editor
