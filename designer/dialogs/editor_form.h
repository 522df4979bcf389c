#pragma once

// Text/Field Properties: the text of a text object, literal text mixed
// with bracketed fields and codes. What the author types is checked before
// anything is stored; a text that cannot be read shows where it fails and
// the dialog stays open.

#include "designer/dialogs/text_editor_utils.h"

#include <QDialog>

#include <string>

class QCheckBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;

namespace omx::designer
{

// The special codes of the Text/Field editor (menu caption, code name).
struct SpecialCode {
    const char* caption;
    const char* name;
};
extern const SpecialCode kSpecialCodes[15];
class TfrEditorForm : public QDialog
{
public:
    explicit TfrEditorForm(QWidget* parent = nullptr);
    // Inserts "[" + name + "]" at the caret, replacing a selection.
    void InsertCode(const std::string& name);
    void InsertField();
    bool Validate();

    QPlainTextEdit* TextBox;
    QLabel* Fault;
    QCheckBox* WordWrapBox;
    QCheckBox* AutoSizeBox;
    QPushButton* CodeButton;
    QMenu* CodeMenu;
    QPushButton* FieldButton;
    QPushButton* FormattingButton;
    HighlightBlock Highlight;
    std::string Condition;
    // The object's character set and name: a text the set cannot hold is
    // refused.
    int Charset = 1;
    std::string ObjectName;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// True on OK. Unless the object is new, OK first records an undo entry.
// What the author did not change stays as it was (text, flags, formatting).
bool EditTextObject(report::TfrMemoView& view, bool isNew, QWidget* parent = nullptr);

} // namespace omx::designer
