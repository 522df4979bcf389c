#pragma once

// Formula Properties: the one expression of a formula object (the part
// before a "|" is the expression, the rest its format). What the author
// types is checked before anything is stored; a formula that cannot be read
// shows where it fails and the dialog stays open.

#include "designer/dialogs/text_editor_utils.h"

#include <QDialog>

#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace omx::designer
{

// The functions of the Formula editor's menu.
extern const char* const kFormulaFunctions[12];

class TfrFormulaEditorForm : public QDialog
{
public:
    explicit TfrFormulaEditorForm(QWidget* parent = nullptr);
    // Inserts name + "(  )" with the caret between the blanks ("MOD" alone,
    // caret after it).
    void InsertFunction(const std::string& name);
    void InsertField();
    bool Validate();

    QLineEdit* FormulaBox;
    QLabel* Fault;
    QCheckBox* AutoSizeBox;
    QPushButton* FieldButton;
    QPushButton* FunctionButton;
    QMenu* FunctionMenu;
    QPushButton* FormattingButton;
    HighlightBlock Highlight;
    std::string Condition;
    // The object's character set and name: a formula the set cannot hold
    // is refused.
    int Charset = 1;
    std::string ObjectName;
};

// True on OK. Unless the object is new, OK first records an undo entry.
// What the author did not change stays as it was (text, flags, formatting).
bool EditFormulaObject(report::TfrMemoView& view, bool isNew, QWidget* parent = nullptr);

} // namespace omx::designer
