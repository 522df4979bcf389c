/*
 * Builds the Formula Properties dialog and carries a formula object's text, auto-size flag and
 * highlight through it. EditFormulaObject loads the view, snapshots the shown text and box, and
 * runs the form. After OK it writes back only what changed, recording an undo entry first for
 * existing objects. Validate is attached to OK through MakeDialogButtons, and the insert buttons
 * and function menu all edit FormulaBox at its caret.
 */
#include "designer/dialogs/formula_editor_form.h"

#include "base/text.h"
#include "designer/dialogs/dialog_services.h"
#include "designer/dialogs/dialog_utils.h"
#include "designer/dialogs/field_chooser.h"
#include "designer/dialogs/highlight_form.h"
#include "designer/widgets/error_display.h"
#include "gui/guard.h"
#include "report/expr/expr_parser.h"
#include "report/model.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace omx::designer
{

// Each function menu action's tag indexes this table; the constructor's loop bound of 12 must
// match its size.
const char* const kFormulaFunctions[12] = { "AVG", "COUNT", "SUM", "MIN", "MAX", "INT", "FRAC",
    "ROUND", "MOD", "NAMECASE", "LOWERCASE", "UPPERCASE" };

TfrFormulaEditorForm::TfrFormulaEditorForm(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Formula Properties"));
    auto* layout = new QVBoxLayout(this);
    auto* caption = new QLabel(tr("Fo&rmula:"), this);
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
    // The width is fixed at 460 and the height is taken from the layout's own size hint.
    resize(460, sizeHint().height());
}

void TfrFormulaEditorForm::InsertFunction(const std::string& name)
{
    // MOD goes in bare with the caret after it; every other name gets "(  )" with the caret moved
    // back 2. Example: "SUM" in an empty box leaves "SUM(  )" with the caret at 5, between the two
    // spaces.
    if (name == "MOD") {
        FormulaBox->insert("MOD");
    } else {
        FormulaBox->insert(QString::fromStdString(name + "(  )"));
        FormulaBox->setCursorPosition(FormulaBox->cursorPosition() - 2);
    }
    FormulaBox->setFocus();
}

void TfrFormulaEditorForm::InsertField()
{
    std::string field;
    if (!ChooseField(field, this))
        return;
    // insert replaces any selection with the chosen "[Table.Field]".
    FormulaBox->insert(QString::fromStdString(field));
    FormulaBox->setFocus();
}

bool TfrFormulaEditorForm::Validate()
{
    const std::string text = FormulaBox->text().toStdString();
    auto fault = CheckFormulaText(text);
    // The character set is checked only when the formula reads, so a syntax fault is reported
    // first.
    if (!fault)
        fault = CheckCharacterSet(text, Charset, ObjectName);
    if (fault) {
        showFault(Fault, text, *fault, false);
        FormulaBox->setFocus();
        // Focus is set first, then the caret moves to the fault's offset as mapped by
        // textPosition.
        FormulaBox->setCursorPosition(textPosition(text, fault->offset));
        return false;
    }
    Fault->hide();
    return true;
}

bool EditFormulaObject(report::TfrMemoView& view, bool isNew, QWidget* parent)
{
    try {
        TfrFormulaEditorForm form(parent);
        const QString shown = QString::fromStdString(
            withoutCarriageReturns(trim(report::StringListText(view.Lines))));
        form.FormulaBox->setText(shown);
        form.FormulaBox->end(false);
        // Only flAutoSize checks the box here; flStretched does not.
        form.AutoSizeBox->setChecked(view.Flags & report::flAutoSize);
        const bool autoSize = form.AutoSizeBox->isChecked();
        readHighlight(view, form.Highlight, form.Condition);
        form.Charset = view.Font.charset;
        form.ObjectName = view.Name;
        if (RunDialog(form) != QDialog::Accepted)
            return false;

        const bool textChanged = form.FormulaBox->text() != shown;
        const bool flagsChanged = form.AutoSizeBox->isChecked() != autoSize;
        const bool highlightChanged = highlightDiffers(view, form.Highlight, form.Condition);
        // An existing object left unchanged returns true with no undo entry and no writes.
        if (!isNew && !textChanged && !flagsChanged && !highlightChanged)
            return true;
        noteChanging(isNew);
        if (isNew || textChanged)
            view.Lines = report::TextToStringList(trim(form.FormulaBox->text().toStdString()));
        // Flags always hold flStretched and flFormula, plus flAutoSize when the box is checked;
        // any other bits are replaced.
        if (isNew || flagsChanged)
            view.Flags = std::uint16_t(report::flStretched | report::flFormula
                | (form.AutoSizeBox->isChecked() ? report::flAutoSize : 0));
        // Highlight is written on every run that gets this far, whether it changed or not.
        writeHighlight(view, form.Highlight, form.Condition);
        return true;
    } catch (const std::exception& e) {
        // Exceptions are shown as a database error, and the edit counts as not made.
        ShowDatabaseError(e);
        return false;
    }
}

} // namespace omx::designer
