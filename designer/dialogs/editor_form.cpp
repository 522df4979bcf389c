/*
 * Builds the Text/Field Properties dialog and moves a text object's lines, wrap and size flags,
 * and highlight through it. EditTextObject loads the view into the form and snapshots what was
 * shown. OK runs Validate through MakeDialogButtons, and only after acceptance are the snapshots
 * compared, so unchanged parts of the object are left alone. The insert buttons, the special-code
 * menu and Ctrl+Enter all act on TextBox, and Ctrl+Enter goes through the OK button, so validation
 * still applies.
 */
#include "designer/dialogs/editor_form.h"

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
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>

namespace omx::designer
{

// Each menu action's tag indexes this table. The caption is what the menu shows and the name is
// what InsertCode brackets, so "Page#" inserts "[Page]"; the constructor's loop bound of 15 must
// match this size.
const SpecialCode kSpecialCodes[15] = { { "Page", "Page#" }, { "Record", "Record#" },
    { "TotalPages", "TotalPages" }, { "DateShort", "DateShort" }, { "DateLong", "DateLong" },
    { "Time", "Time" }, { "Time24", "Time24" }, { "Month", "Month" }, { "MonthNum", "MonthNum" },
    { "Day", "Day" }, { "DayNum", "DayNum" }, { "Year", "Year" }, { "Hour", "Hour" },
    { "Minute", "Minute" }, { "Second", "Second" } };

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
    TextBox->setLineWrapMode(QPlainTextEdit::NoWrap);
    TextBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    TextBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The filter sees TextBox's keys before the box itself does; see eventFilter.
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
    TextBox->insertPlainText(QString::fromStdString("[" + name + "]"));
    TextBox->setFocus();
}

void TfrEditorForm::InsertField()
{
    std::string field;
    // The chooser starts from an empty preset, so it opens on the last table used. On cancel
    // nothing is inserted; otherwise the "[Table.Field]" reference goes in at the caret.
    if (!ChooseField(field, this))
        return;
    TextBox->insertPlainText(QString::fromStdString(field));
    TextBox->setFocus();
}

bool TfrEditorForm::Validate()
{
    const std::string text = TextBox->toPlainText().toStdString();
    // The character set is checked only once the text parses, so a syntax fault is reported first.
    auto fault = CheckFieldText(text);
    if (!fault)
        fault = CheckCharacterSet(text, Charset, ObjectName);
    if (fault) {
        showFault(Fault, text, *fault, true);
        QTextCursor cursor = TextBox->textCursor();
        // The fault's offset is mapped through textPosition so the caret lands where reading
        // failed.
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
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && (event->modifiers() & Qt::ControlModifier)) {
        // Clicks the button that MakeDialogButtons named "OK", so Ctrl+Enter passes the same
        // validation as a mouse click.
        findChild<QPushButton*>("OK")->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TfrEditorForm::eventFilter(QObject* watched, QEvent* event)
{
    // Ctrl+Enter and Escape are caught here because they are pressed inside TextBox; all other
    // keys reach the editor as usual.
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

bool EditTextObject(report::TfrMemoView& view, bool isNew, QWidget* parent)
{
    try {
        TfrEditorForm form(parent);
        // The snapshot is trimmed and stripped of carriage returns, so an untouched text compares
        // equal to it after OK.
        const QString shown = QString::fromStdString(
            withoutCarriageReturns(trim(report::StringListText(view.Lines))));
        form.TextBox->setPlainText(shown);
        form.TextBox->moveCursor(QTextCursor::End);
        form.WordWrapBox->setChecked(view.Flags & report::flWordWrap);
        // Auto-size shows as checked when either flAutoSize or flStretched is set.
        form.AutoSizeBox->setChecked(view.Flags & (report::flAutoSize | report::flStretched));
        const bool wrap = form.WordWrapBox->isChecked(), autoSize = form.AutoSizeBox->isChecked();
        readHighlight(view, form.Highlight, form.Condition);
        form.Charset = view.Font.charset;
        form.ObjectName = view.Name;
        form.TextBox->setFocus();
        if (RunDialog(form) != QDialog::Accepted)
            return false;

        const bool textChanged = form.TextBox->toPlainText() != shown;
        const bool flagsChanged
            = form.WordWrapBox->isChecked() != wrap || form.AutoSizeBox->isChecked() != autoSize;
        const bool highlightChanged = highlightDiffers(view, form.Highlight, form.Condition);
        // An existing object left as it was returns true without an undo entry or any write.
        if (!isNew && !textChanged && !flagsChanged && !highlightChanged)
            return true;
        // The undo entry is recorded before the first write, and only for existing objects.
        noteChanging(isNew);
        // A new object always gets its text and flags written; an existing one gets only what
        // changed.
        if (isNew || textChanged)
            view.Lines = report::TextToStringList(trim(form.TextBox->toPlainText().toStdString()));
        if (isNew || flagsChanged) {
            // Flags are rebuilt from the two boxes alone. Wrap plus auto-size gives flWordWrap +
            // flStretched, auto-size alone gives flAutoSize, and neither gives 0.
            std::uint16_t flags = 0;
            if (form.WordWrapBox->isChecked())
                flags += report::flWordWrap;
            if (form.AutoSizeBox->isChecked())
                flags += form.WordWrapBox->isChecked() ? report::flStretched : report::flAutoSize;
            view.Flags = flags;
        }
        // Highlight is written on every accepted run that gets this far, whether it changed or
        // not.
        writeHighlight(view, form.Highlight, form.Condition);
        return true;
    } catch (const std::exception& e) {
        // Any exception is shown as a database error, and the edit counts as not made.
        ShowDatabaseError(e);
        return false;
    }
}

} // namespace omx::designer
