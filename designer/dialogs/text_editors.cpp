/*
 * Builds and runs the editors of a report's text objects: the Text/Field editor for captions that
 * mix text with bracketed fields, the Formula editor for one expression with an optional format,
 * and the Conditional Formatting dialog that both of them open. EditTextObject and
 * EditFormulaObject load a TfrMemoView into a form, run it, and on OK compare each part with what
 * was shown. An existing object that changed gets one undo entry before its text, flags and
 * formatting are written, while a new object is written in full without one. Each form's Validate
 * is handed to its dialog buttons; on a fault it shows the fault in the form's label and puts the
 * cursor there.
 */
#include "designer/dialogs/text_editors.h"

#include "base/text.h"
#include "designer/dialogs/dialog_services.h"
#include "designer/dialogs/field_chooser.h"
#include "designer/widgets/color_controls.h"
#include "designer/widgets/error_display.h"
#include "gui/guard.h"
#include "report/expr/expr_parser.h"
#include "report/model.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

namespace omx::designer
{

using report::ExpressionFault;

// This table feeds the Insert special code menu. A menu action's tag indexes it, the menu shows
// the caption, and the text box receives the name in brackets.
const SpecialCode kSpecialCodes[15] = { { "Page", "Page#" }, { "Record", "Record#" },
    { "TotalPages", "TotalPages" }, { "DateShort", "DateShort" }, { "DateLong", "DateLong" },
    { "Time", "Time" }, { "Time24", "Time24" }, { "Month", "Month" }, { "MonthNum", "MonthNum" },
    { "Day", "Day" }, { "DayNum", "DayNum" }, { "Year", "Year" }, { "Hour", "Hour" },
    { "Minute", "Minute" }, { "Second", "Second" } };

// These are the entries of the Insert Formula menu. All of them except MOD are inserted as a call
// with empty parentheses.
const char* const kFormulaFunctions[12] = { "AVG", "COUNT", "SUM", "MIN", "MAX", "INT", "FRAC",
    "ROUND", "MOD", "NAMECASE", "LOWERCASE", "UPPERCASE" };

namespace
{

std::string withoutCarriageReturns(std::string text)
{
    // Removing the "\r"s lets stored text compare equal with what the text box returns for the
    // same lines.
    std::erase(text, '\r');
    return text;
}

// The text position (UTF-16) of a byte offset of the UTF-8 text.
int textPosition(const std::string& text, std::size_t offset)
{
    // Qt text cursors count UTF-16 units, so the byte offset is turned into that count here,
    // clamped to the text's end.
    return int(QString::fromStdString(text.substr(0, std::min(offset, text.size()))).size());
}

void showFault(QLabel* label, const std::string& text, const ExpressionFault& fault, bool multiLine)
{
    const int pos = textPosition(text, fault.offset);
    const std::string before = text.substr(0, std::min(fault.offset, text.size()));
    // The line is the number of breaks before the fault plus one, and the column is counted from
    // the last break, in UTF-16 units.
    const int line = int(std::count(before.begin(), before.end(), '\n')) + 1;
    const auto lastBreak = before.rfind('\n');
    const int column
        = textPosition(
              before.substr(lastBreak == std::string::npos ? 0 : lastBreak + 1), std::string::npos)
        + 1;
    const QString where = multiLine ? QObject::tr("Line %1, column %2").arg(line).arg(column)
                                    : QObject::tr("Column %1").arg(pos + 1);
    label->setText(where + ": " + QString::fromStdString(fault.message));
    label->show();
}

QToolButton* styleToggle(const QString& text, QWidget* parent, const char* name)
{
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setObjectName(name);
    b->setCheckable(true);
    // Builds the checkable tool buttons for bold, italic and underline, at a fixed 26 by 24 size.
    b->setFixedSize(26, 24);
    return b;
}

} // namespace

std::optional<ExpressionFault> CheckFieldText(const std::string& text)
{
    std::size_t pos = 0;
    while (true) {
        const std::size_t open = text.find('[', pos);
        // A "[" in the last position starts nothing.
        if (open == std::string::npos || open + 1 >= text.size())
            return std::nullopt;
        bool closed = false;
        const std::size_t end = report::FindBracketEnd(text, open, &closed);
        if (!closed)
            return ExpressionFault { open, "Missing closing bracket" };
        pos = end;
    }
}

std::optional<ExpressionFault> CheckFormulaText(const std::string& text)
{
    const auto bar = text.find('|');
    return report::TfrParser::CheckExpression(
        std::string_view(text).substr(0, bar == std::string::npos ? text.size() : bar));
}

// ------------------------------------------------------ conditional formatting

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
    // The label is rich text so the example can be bold, and that is why "<" is written as "&lt;".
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
    // Hollow Fill sets the fill to ColorNone, which HighlightBlock takes to mean no fill.
    connect(HollowButton, &QPushButton::clicked, this,
        [this] { FillColorButton->SetFillColor(ColorNone); });
    sections->addWidget(fontBox);
    sections->addWidget(fillBox);
    layout->addLayout(sections);
    // Validate is handed to the dialog buttons as their check, with this form's help topic.
    layout->addLayout(
        MakeDialogButtons(*this, "TextFieldTool.html", [this] { return Validate(); }).layout);
    // The width is fixed at 440 and the height follows the layout's own size hint.
    resize(440, sizeHint().height());
}

void THighlightForm::Load(const HighlightBlock& block, const std::string& condition)
{
    ConditionBox->setText(QString::fromStdString(condition));
    // The style bits are 2 bold, 1 italic and 4 underline. A FontStyle of 6 checks Bold and
    // Underline and leaves Italic off.
    BoldButton->setChecked(block.FontStyle & 2);
    ItalicButton->setChecked(block.FontStyle & 1);
    UnderlineButton->setChecked(block.FontStyle & 4);
    FontColorButton->SetFillColor(block.FontColor);
    FillColorButton->SetFillColor(block.FillColor);
}

HighlightBlock THighlightForm::Block() const
{
    HighlightBlock b;
    // Rebuilds the same bits from the buttons: Bold and Italic checked give 2 | 1 = 3.
    b.FontStyle = std::int16_t((BoldButton->isChecked() ? 2 : 0)
        | (ItalicButton->isChecked() ? 1 : 0) | (UnderlineButton->isChecked() ? 4 : 0));
    b.FontColor = FontColorButton->FillColor();
    b.FillColor = FillColorButton->FillColor();
    return b;
}

std::string THighlightForm::Condition() const
{
    // Trimmed, so spaces typed around the condition are not stored.
    return trim(ConditionBox->text().toStdString());
}

bool THighlightForm::Validate()
{
    const std::string text = ConditionBox->text().toStdString();
    // The condition is checked with CheckFormulaText, so only its part before a "|" is read as an
    // expression.
    if (auto fault = CheckFormulaText(text)) {
        showFault(Fault, text, *fault, false);
        ConditionBox->setFocus();
        // QLineEdit counts UTF-16 units, so the fault's byte offset is converted before the cursor
        // is placed.
        ConditionBox->setCursorPosition(textPosition(text, fault->offset));
        return false;
    }
    // The label is hidden on success, so a fault from an earlier OK does not stay on screen.
    Fault->hide();
    return true;
}

bool EditHighlight(HighlightBlock& block, std::string& condition, QWidget* parent)
{
    THighlightForm form(parent);
    form.Load(block, condition);
    // The shown text is kept so the code can tell afterwards whether the author edited the
    // condition.
    const QString shown = form.ConditionBox->text();
    if (RunDialog(form) != QDialog::Accepted)
        return false;
    // The condition is replaced only when its text changed, so an untouched stored condition keeps
    // its exact form. The block is always taken from the form.
    if (form.ConditionBox->text() != shown)
        condition = form.Condition();
    block = form.Block();
    return true;
}

// ----------------------------------------------------------- Text/Field editor

TfrEditorForm::TfrEditorForm(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Text/Field Properties"));
    auto* layout = new QVBoxLayout(this);
    auto* captionRow = new QHBoxLayout;
    auto* caption = new QLabel(tr("&Caption:"), this);
    auto* sub = new QLabel(tr("(can be a combination of text and database fields)"), this);
    sub->setEnabled(false);
    captionRow->addWidget(caption);
    captionRow->addWidget(sub);
    captionRow->addStretch(1);
    layout->addLayout(captionRow);
    TextBox = new QPlainTextEdit(this);
    TextBox->setObjectName("Caption");
    // Lines do not wrap and both scroll bars are always shown, so each line of the caption stays
    // one line while it is edited.
    TextBox->setLineWrapMode(QPlainTextEdit::NoWrap);
    TextBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    TextBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The event filter sees the text box's key presses before the edit acts on them; see
    // eventFilter.
    TextBox->installEventFilter(this);
    caption->setBuddy(TextBox);
    layout->addWidget(TextBox, 1);
    Fault = MakeFaultLabel(this);
    layout->addWidget(Fault);

    auto* tools = new QHBoxLayout;
    CodeButton = new QPushButton(tr("Insert special code"), this);
    CodeButton->setObjectName("InsertCode");
    FieldButton = new QPushButton(tr("Insert Field"), this);
    FieldButton->setObjectName("InsertField");
    FormattingButton = new QPushButton(tr("&Formatting..."), this);
    FormattingButton->setObjectName("Formatting");
    tools->addWidget(CodeButton);
    tools->addWidget(FieldButton);
    tools->addStretch(1);
    tools->addWidget(FormattingButton);
    layout->addLayout(tools);
    CodeMenu = new QMenu(this);
    // Tags 0 to 14 cover the 15 entries of kSpecialCodes, and each action captures its own tag.
    for (int tag = 0; tag < 15; ++tag) {
        QAction* a = CodeMenu->addAction(QString::fromUtf8(kSpecialCodes[tag].caption));
        a->setData(tag);
        connect(a, &QAction::triggered, this,
            [this, tag] { gui::guarded([&] { InsertCode(kSpecialCodes[tag].name); }); });
    }
    connect(CodeButton, &QPushButton::clicked, this,
        [this] { CodeMenu->popup(CodeButton->mapToGlobal(QPoint(0, CodeButton->height()))); });
    connect(FieldButton, &QPushButton::clicked, this,
        [this] { gui::guarded([this] { InsertField(); }); });
    connect(FormattingButton, &QPushButton::clicked, this,
        [this] { gui::guarded([this] { EditHighlight(Highlight, Condition, this); }); });

    auto* options = new QHBoxLayout;
    WordWrapBox = new QCheckBox(tr("&Word wrap"), this);
    WordWrapBox->setObjectName("WordWrap");
    AutoSizeBox = new QCheckBox(tr("&Auto-size"), this);
    AutoSizeBox->setObjectName("AutoSize");
    options->addWidget(WordWrapBox);
    options->addWidget(AutoSizeBox);
    options->addStretch(1);
    layout->addLayout(options);
    layout->addLayout(
        MakeDialogButtons(*this, "TextFieldTool.html", [this] { return Validate(); }).layout);
    resize(480, 340);
}

void TfrEditorForm::InsertCode(const std::string& name)
{
    // A name N is inserted as "[N]" at the cursor, the bracketed form that CheckFieldText reads as
    // a block.
    TextBox->insertPlainText(QString::fromStdString("[" + name + "]"));
    TextBox->setFocus();
}

void TfrEditorForm::InsertField()
{
    std::string field;
    // When ChooseField returns false, nothing is inserted.
    if (!ChooseField(field, this))
        return;
    TextBox->insertPlainText(QString::fromStdString(field));
    TextBox->setFocus();
}

bool TfrEditorForm::Validate()
{
    const std::string text = TextBox->toPlainText().toStdString();
    if (auto fault = CheckFieldText(text)) {
        showFault(Fault, text, *fault, true);
        QTextCursor cursor = TextBox->textCursor();
        // The fault's byte offset is converted to the UTF-16 position that QTextCursor counts in.
        cursor.setPosition(textPosition(text, fault->offset));
        TextBox->setTextCursor(cursor);
        TextBox->setFocus();
        return false;
    }
    Fault->hide();
    return true;
}

void TfrEditorForm::keyPressEvent(QKeyEvent* event)
{
    // Ctrl+Enter clicks the child button named "OK", so Validate runs just as it does for a mouse
    // click.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && (event->modifiers() & Qt::ControlModifier)) {
        findChild<QPushButton*>("OK")->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TfrEditorForm::eventFilter(QObject* watched, QEvent* event)
{
    // Inside the caption box, Ctrl+Enter presses OK and Escape cancels. Returning true consumes
    // the event, so the edit never receives those keys.
    if (watched == TextBox && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && (key->modifiers() & Qt::ControlModifier)) {
            findChild<QPushButton*>("OK")->click();
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// --------------------------------------------------------------- Formula editor

TfrFormulaEditorForm::TfrFormulaEditorForm(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Formula Properties"));
    auto* layout = new QVBoxLayout(this);
    auto* caption = new QLabel(tr("&Formula:"), this);
    layout->addWidget(caption);
    FormulaBox = new QLineEdit(this);
    FormulaBox->setObjectName("Formula");
    caption->setBuddy(FormulaBox);
    layout->addWidget(FormulaBox);
    Fault = MakeFaultLabel(this);
    layout->addWidget(Fault);
    auto* tools = new QHBoxLayout;
    FieldButton = new QPushButton(tr("Insert Field"), this);
    FieldButton->setObjectName("InsertField");
    FunctionButton = new QPushButton(tr("Insert Formula"), this);
    FunctionButton->setObjectName("InsertFormula");
    FormattingButton = new QPushButton(tr("&Formatting..."), this);
    FormattingButton->setObjectName("Formatting");
    tools->addWidget(FieldButton);
    tools->addWidget(FunctionButton);
    tools->addStretch(1);
    tools->addWidget(FormattingButton);
    layout->addLayout(tools);
    FunctionMenu = new QMenu(this);
    // Tags 0 to 11 cover the 12 entries of kFormulaFunctions.
    for (int tag = 0; tag < 12; ++tag) {
        QAction* a = FunctionMenu->addAction(QString::fromUtf8(kFormulaFunctions[tag]));
        a->setData(tag);
        connect(a, &QAction::triggered, this,
            [this, tag] { gui::guarded([&] { InsertFunction(kFormulaFunctions[tag]); }); });
    }
    connect(FunctionButton, &QPushButton::clicked, this, [this] {
        FunctionMenu->popup(FunctionButton->mapToGlobal(QPoint(0, FunctionButton->height())));
    });
    connect(FieldButton, &QPushButton::clicked, this,
        [this] { gui::guarded([this] { InsertField(); }); });
    connect(FormattingButton, &QPushButton::clicked, this,
        [this] { gui::guarded([this] { EditHighlight(Highlight, Condition, this); }); });
    AutoSizeBox = new QCheckBox(tr("&Auto-size"), this);
    AutoSizeBox->setObjectName("AutoSize");
    layout->addWidget(AutoSizeBox);
    layout->addStretch(1);
    layout->addLayout(
        MakeDialogButtons(*this, "FormulaTool.html", [this] { return Validate(); }).layout);
    resize(460, sizeHint().height());
}

void TfrFormulaEditorForm::InsertFunction(const std::string& name)
{
    // MOD is inserted bare, with no parentheses after it.
    if (name == "MOD") {
        FormulaBox->insert("MOD");
    } else {
        FormulaBox->insert(QString::fromStdString(name + "(  )"));
        // After "SUM(  )" is inserted the cursor sits after ")". Moving it back 2 places it
        // between the two spaces, ready for an argument.
        FormulaBox->setCursorPosition(FormulaBox->cursorPosition() - 2);
    }
    FormulaBox->setFocus();
}

void TfrFormulaEditorForm::InsertField()
{
    std::string field;
    if (!ChooseField(field, this))
        return;
    FormulaBox->insert(QString::fromStdString(field));
    FormulaBox->setFocus();
}

bool TfrFormulaEditorForm::Validate()
{
    const std::string text = FormulaBox->text().toStdString();
    if (auto fault = CheckFormulaText(text)) {
        // A formula is a single line, so the fault shows a column only.
        showFault(Fault, text, *fault, false);
        FormulaBox->setFocus();
        FormulaBox->setCursorPosition(textPosition(text, fault->offset));
        return false;
    }
    Fault->hide();
    return true;
}

// ------------------------------------------------------------------ the edits

namespace
{

// The conditional formatting of a text object, to and from the editors.
void readHighlight(const report::TfrMemoView& view, HighlightBlock& block, std::string& condition)
{
    block.FontStyle = view.HighlightStyle;
    block.FontColor = view.HighlightFontColor;
    block.FillColor = view.HighlightFillColor;
    condition = view.HighlightCondition;
}

bool highlightDiffers(
    const report::TfrMemoView& view, const HighlightBlock& block, const std::string& condition)
{
    HighlightBlock old;
    std::string oldCondition;
    readHighlight(view, old, oldCondition);
    return !(old == block) || oldCondition != condition;
}

void writeHighlight(
    report::TfrMemoView& view, const HighlightBlock& block, const std::string& condition)
{
    view.HighlightStyle = block.FontStyle;
    view.HighlightFontColor = block.FontColor;
    view.HighlightFillColor = block.FillColor;
    view.HighlightCondition = condition;
}

// Records the undo entry once, before the first change of an existing object.
void noteChanging(bool isNew)
{
    // A new object gets no undo entry, and an existing one gets it only when the hook is set.
    if (!isNew && DialogServices().NoteObjectsChanging)
        DialogServices().NoteObjectsChanging();
}

} // namespace

bool EditTextObject(report::TfrMemoView& view, bool isNew, QWidget* parent)
{
    try {
        TfrEditorForm form(parent);
        // The text is shown trimmed and without "\r"s. The same string is kept to tell afterwards
        // whether the author edited it.
        const QString shown = QString::fromStdString(
            withoutCarriageReturns(trim(report::StringListText(view.Lines))));
        form.TextBox->setPlainText(shown);
        form.TextBox->moveCursor(QTextCursor::End);
        form.WordWrapBox->setChecked(view.Flags & report::flWordWrap);
        // The Auto-size box stands for either flAutoSize or flStretched, because writing turns it
        // into one or the other depending on Word wrap.
        form.AutoSizeBox->setChecked(view.Flags & (report::flAutoSize | report::flStretched));
        // The states of the boxes are kept as loaded, so that a later change can be seen.
        const bool wrap = form.WordWrapBox->isChecked(), autoSize = form.AutoSizeBox->isChecked();
        readHighlight(view, form.Highlight, form.Condition);
        form.TextBox->setFocus();
        if (RunDialog(form) != QDialog::Accepted)
            return false;

        const bool textChanged = form.TextBox->toPlainText() != shown;
        const bool flagsChanged
            = form.WordWrapBox->isChecked() != wrap || form.AutoSizeBox->isChecked() != autoSize;
        const bool highlightChanged = highlightDiffers(view, form.Highlight, form.Condition);
        // An unchanged existing object returns true with nothing written. A new object is always
        // written in full.
        if (!isNew && !textChanged && !flagsChanged && !highlightChanged)
            return true;
        noteChanging(isNew);
        if (isNew || textChanged)
            view.Lines = report::TextToStringList(trim(form.TextBox->toPlainText().toStdString()));
        if (isNew || flagsChanged) {
            // Flags is rebuilt from the two boxes alone. Word wrap plus Auto-size gives flWordWrap
            // + flStretched; Auto-size alone gives flAutoSize.
            std::uint16_t flags = 0;
            if (form.WordWrapBox->isChecked())
                flags += report::flWordWrap;
            if (form.AutoSizeBox->isChecked())
                flags += form.WordWrapBox->isChecked() ? report::flStretched : report::flAutoSize;
            view.Flags = flags;
        }
        // Past the early return the highlight is always written; when it did not change, this
        // writes the same values back.
        writeHighlight(view, form.Highlight, form.Condition);
        return true;
    } catch (const std::exception& e) {
        // Any std::exception is shown to the author, and the edit counts as cancelled.
        ShowDatabaseError(e);
        return false;
    }
}

bool EditFormulaObject(report::TfrMemoView& view, bool isNew, QWidget* parent)
{
    try {
        TfrFormulaEditorForm form(parent);
        const QString shown = QString::fromStdString(
            withoutCarriageReturns(trim(report::StringListText(view.Lines))));
        form.FormulaBox->setText(shown);
        // end(false) moves the cursor to the end of the formula without selecting it.
        form.FormulaBox->end(false);
        // Only flAutoSize checks the box here, whereas the text editor also counts flStretched.
        form.AutoSizeBox->setChecked(view.Flags & report::flAutoSize);
        const bool autoSize = form.AutoSizeBox->isChecked();
        readHighlight(view, form.Highlight, form.Condition);
        if (RunDialog(form) != QDialog::Accepted)
            return false;

        const bool textChanged = form.FormulaBox->text() != shown;
        const bool flagsChanged = form.AutoSizeBox->isChecked() != autoSize;
        const bool highlightChanged = highlightDiffers(view, form.Highlight, form.Condition);
        if (!isNew && !textChanged && !flagsChanged && !highlightChanged)
            return true;
        noteChanging(isNew);
        if (isNew || textChanged)
            view.Lines = report::TextToStringList(trim(form.FormulaBox->text().toStdString()));
        if (isNew || flagsChanged)
            view.Flags = std::uint16_t(report::flStretched | report::flFormula
                | (form.AutoSizeBox->isChecked() ? report::flAutoSize : 0));
        writeHighlight(view, form.Highlight, form.Condition);
        return true;
    } catch (const std::exception& e) {
        ShowDatabaseError(e);
        return false;
    }
}

} // namespace omx::designer
