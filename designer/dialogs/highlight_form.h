#pragma once

// Conditional Formatting: the condition of a text object and the font and
// fill it prints with when the condition holds. The condition is checked
// before anything is stored; one that cannot be read shows where it fails
// and the dialog stays open.

#include "designer/dialogs/text_editor_utils.h"

#include <QDialog>

#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace omx::designer
{

class TVelColorButton;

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

} // namespace omx::designer
