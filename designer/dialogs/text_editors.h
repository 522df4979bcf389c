#pragma once

// The editors of text objects: Text/Field Properties (literal text mixed
// with bracketed fields and codes), Formula Properties (one expression) and
// the Conditional Formatting dialog both open. What the author types is
// checked with the report engine's own reading of texts before anything is
// stored; a text that cannot be read shows where it fails and the dialog
// stays open.

#include "base/color.h"

#include <QDialog>

#include <cstdint>
#include <optional>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace omx::report
{
class TfrMemoView;
struct ExpressionFault;
} // namespace omx::report

namespace omx::designer
{

class TVelColorButton;

// A text object's conditional formatting besides its condition.
struct HighlightBlock {
    std::int16_t FontStyle = 2; // 1 italic, 2 bold, 4 underline
    Color FontColor = clBlack;
    Color FillColor = clWhite; // ColorNone for none
    bool operator==(const HighlightBlock&) const = default;
};

// Where a text object's text cannot be read: a "[" whose block is not
// closed. nullopt when every block is closed.
std::optional<report::ExpressionFault> CheckFieldText(const std::string& text);
// Where a formula or condition cannot be read as one expression (the part
// before a "|" is the expression, the rest its format).
std::optional<report::ExpressionFault> CheckFormulaText(const std::string& text);

// The special codes of the Text/Field editor (menu caption, code name).
struct SpecialCode {
    const char* caption;
    const char* name;
};
extern const SpecialCode kSpecialCodes[15];
// The functions of the Formula editor's menu.
extern const char* const kFormulaFunctions[12];

class THighlightForm : public QDialog
{
public:
    explicit THighlightForm(QWidget* parent = nullptr);
    void Load(const HighlightBlock& block, const std::string& condition);
    HighlightBlock Block() const;
    std::string Condition() const;
    bool Validate();

    QLineEdit* ConditionBox;
    QLabel* Fault;
    QToolButton* BoldButton;
    QToolButton* ItalicButton;
    QToolButton* UnderlineButton;
    TVelColorButton* FontColorButton;
    TVelColorButton* FillColorButton;
    QPushButton* HollowButton;
};

// Edits the block and condition in place on OK; nothing on Cancel.
bool EditHighlight(HighlightBlock& block, std::string& condition, QWidget* parent = nullptr);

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

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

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
};

// True on OK. Unless the object is new, OK first records an undo entry.
// What the author did not change stays as it was (text, flags, formatting).
bool EditTextObject(report::TfrMemoView& view, bool isNew, QWidget* parent = nullptr);
bool EditFormulaObject(report::TfrMemoView& view, bool isNew, QWidget* parent = nullptr);

} // namespace omx::designer
