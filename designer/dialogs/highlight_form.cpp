/*
 * Edits a text object's conditional formatting: a condition plus the font style, font color and
 * fill color applied when it holds. Load fills the controls, while Block and Condition read them
 * back. Validate runs from OK and, on a fault, puts the caret at the failing position. Load and
 * Block share one bit layout for FontStyle: 2 bold, 1 italic, 4 underline. EditHighlight replaces
 * the block on every OK but replaces the condition only when its text was edited.
 */
#include "designer/dialogs/highlight_form.h"

#include "base/text.h"
#include "designer/dialogs/dialog_services.h"
#include "designer/widgets/vel_color_button.h"
#include "report/expr/expr_parser.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace omx::designer
{
namespace
{

// Each style toggle is a fixed 26×24 checkable button whose pressed state is the style bit.
QToolButton* styleToggle(const QString& text, QWidget* parent, const char* name)
{
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setObjectName(name);
    b->setCheckable(true);
    b->setFixedSize(26, 24);
    return b;
}

} // namespace

THighlightForm::THighlightForm(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Conditional Formatting"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Condition:"), this));
    ConditionBox = new QLineEdit(this);
    ConditionBox->setObjectName("Condition");
    layout->addWidget(ConditionBox);
    Fault = MakeFaultLabel(this);
    layout->addWidget(Fault);
    // The example is shown in bold rich text, so "<" is escaped as "&lt;".
    auto* explanation = new QLabel(tr("If the above condition equals TRUE, apply the font and fill "
                                      "attributes below to this object. Use VALUE to represent the "
                                      "calculated contents of this object in the condition "
                                      "statement. For example: ")
            + "<b>VALUE &lt;= 100</b>",
        this);
    explanation->setWordWrap(true);
    explanation->setTextFormat(Qt::RichText);
    layout->addWidget(explanation);

    auto* sections = new QHBoxLayout;
    auto* fontBox = new QGroupBox(tr("Font:"), this);
    auto* fontRow = new QHBoxLayout(fontBox);
    BoldButton = styleToggle("B", fontBox, "Bold");
    ItalicButton = styleToggle("I", fontBox, "Italic");
    UnderlineButton = styleToggle("U", fontBox, "Underline");
    // Each toggle's own font shows the style it stands for.
    QFont f = BoldButton->font();
    f.setBold(true);
    BoldButton->setFont(f);
    f = ItalicButton->font();
    f.setItalic(true);
    ItalicButton->setFont(f);
    f = UnderlineButton->font();
    f.setUnderline(true);
    UnderlineButton->setFont(f);
    FontColorButton = MakeColorButton(fontBox, "FontColor");
    for (QWidget* w : { static_cast<QWidget*>(BoldButton), static_cast<QWidget*>(ItalicButton),
             static_cast<QWidget*>(UnderlineButton), static_cast<QWidget*>(FontColorButton) })
        fontRow->addWidget(w);
    fontRow->addStretch(1);
    auto* fillBox = new QGroupBox(tr("Fill Color:"), this);
    auto* fillRow = new QHBoxLayout(fillBox);
    FillColorButton = MakeColorButton(fillBox, "FillColor");
    HollowButton = new QPushButton(tr("Hollow Fill"), fillBox);
    HollowButton->setObjectName("Hollow");
    fillRow->addWidget(FillColorButton);
    fillRow->addWidget(HollowButton);
    fillRow->addStretch(1);
    // Hollow Fill sets the fill color to ColorNone.
    connect(HollowButton, &QPushButton::clicked, this,
        [this] { FillColorButton->SetFillColor(ColorNone); });
    sections->addWidget(fontBox);
    sections->addWidget(fillBox);
    layout->addLayout(sections);
    layout->addLayout(
        MakeDialogButtons(*this, "TextFieldTool.html", [this] { return Validate(); }).layout);
    resize(440, sizeHint().height());
}

void THighlightForm::Load(const HighlightBlock& block, const std::string& condition)
{
    ConditionBox->setText(QString::fromStdString(condition));
    // FontStyle 6, for example, checks Bold (2) and Underline (4) but not Italic (1).
    BoldButton->setChecked(block.FontStyle & 2);
    ItalicButton->setChecked(block.FontStyle & 1);
    UnderlineButton->setChecked(block.FontStyle & 4);
    FontColorButton->SetFillColor(block.FontColor);
    FillColorButton->SetFillColor(block.FillColor);
}

HighlightBlock THighlightForm::Block() const
{
    HighlightBlock b;
    // Bold and Italic checked give 2 | 1 = 3.
    b.FontStyle = std::int16_t((BoldButton->isChecked() ? 2 : 0)
        | (ItalicButton->isChecked() ? 1 : 0) | (UnderlineButton->isChecked() ? 4 : 0));
    b.FontColor = FontColorButton->FillColor();
    b.FillColor = FillColorButton->FillColor();
    return b;
}

std::string THighlightForm::Condition() const
{
    // The stored condition is trimmed of surrounding blanks.
    return trim(ConditionBox->text().toStdString());
}

bool THighlightForm::Validate()
{
    // The untrimmed box text is checked, so the fault offset refers to what the author sees.
    // textPosition maps that offset to a caret position in the box.
    const std::string text = ConditionBox->text().toStdString();
    if (auto fault = CheckConditionText(text)) {
        showFault(Fault, text, *fault, false);
        ConditionBox->setFocus();
        ConditionBox->setCursorPosition(textPosition(text, fault->offset));
        return false;
    }
    Fault->hide();
    return true;
}

bool EditHighlight(HighlightBlock& block, std::string& condition, QWidget* parent)
{
    THighlightForm form(parent);
    form.Load(block, condition);
    const QString shown = form.ConditionBox->text();
    if (RunDialog(form) != QDialog::Accepted)
        return false;
    // An untouched condition keeps its original text, including its spacing; an edited one is
    // stored trimmed.
    if (form.ConditionBox->text() != shown)
        condition = form.Condition();
    block = form.Block();
    return true;
}

} // namespace omx::designer
