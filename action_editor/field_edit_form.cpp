/*
 * Runs a modal dialog that builds one field definition line from a name, a type picked among the
 * string-table type captions, a size, decimals, a default, a required flag and an index choice.
 * EditFieldDef parses the incoming line with ParseFieldDefinition, shows it with setDefinition and
 * runs exec. On OK it reads definition() and text() back; done refuses OK until the name passes
 * its checks and text() does not throw. UpdatePanels keeps the visible options in step with the
 * type and the database kind. The type, size and decimals confirmed last sit in a function-local
 * static and seed the next parse, and a hook in another static can drive the shown dialog.
 */
#include "action_editor/field_edit_form.h"

#include "action_editor/editor_frame.h"
#include "action_editor/editor_services.h"
#include "action_editor/editor_string_ids.h"
#include "base/string_table.h"
#include "base/text.h"
#include "gui/check_controls.h"
#include "gui/dialog_button_row.h"
#include "gui/guard.h"
#include "gui/head_panel.h"
#include "gui/spin_edit.h"
#include "plugin/core/host_helpers.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <stdexcept>

namespace omx::editor
{

namespace
{

// Radio-group indexes of the types the dialog treats specially; item order follows the string ids
// from sidFieldTypeFirst, so index 0 is the first caption.
constexpr int kString = 0, kChar = 1, kBoolean = 3, kFloat = 8;

// Start values for ParseFieldDefinition; ResetFieldEditDefaults brings back these member defaults
// by assigning {}.
struct LastValues {
    int typeIndex = kString;
    int size = 35;
    int decimals = 4;
};

LastValues& last()
{
    // Function-local static: one instance, created on first use and shared by every dialog for the
    // rest of the run.
    static LastValues v;
    return v;
}

std::function<void(TFieldEditForm&)>& shownHook()
{
    // Empty unless SetFieldEditShownHook set it; EditFieldDef copies it before each exec.
    static std::function<void(TFieldEditForm&)> hook;
    return hook;
}

bool isJet(db::DatabaseKind kind)
{
    // Access and Excel share one set of limits here: Float takes no size or decimals, and no plain
    // Key index is offered.
    return kind == db::DatabaseKind::Access || kind == db::DatabaseKind::Excel;
}

QLabel* MakeLabel(const char* text, QWidget* parent, QWidget* buddy = nullptr)
{
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    if (buddy)
        label->setBuddy(buddy);
    return label;
}

gui::TTessarySpinEdit* MakeSpin(QWidget* parent, int minValue, int maxValue, int value)
{
    auto* e = new gui::TTessarySpinEdit(parent);
    e->MinValue = minValue;
    e->MaxValue = maxValue;
    // Negative input is turned off, and the bounds are set before the first value.
    e->AllowNegativeNumbers = false;
    e->SetValue(value);
    return e;
}

} // namespace

// ---- the dialog -------------------------------------------------------------------------

TFieldEditForm::TFieldEditForm(db::DatabaseKind kind, QWidget* parent)
    : QDialog(parent)
    , m_kind(kind)
{
    setWindowTitle(QStringLiteral("Field Properties"));
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    setFont(f);
    // Fixed size, because every child is placed at absolute coordinates inside 382 by 362 pixels
    // and nothing reflows them.
    setFixedSize(382, 362);

    NamePanel = MakeHeader(this, "&Field Name:", {});
    NamePanel->setGeometry(8, 8, 366, 52);
    FieldName = new QLineEdit(NamePanel);
    NamePanel->setFocusControl(FieldName);
    const QRect na = NamePanel->clientArea();
    FieldName->setGeometry(na.left(), na.top() + 2, 366 - na.left() - 8, 22);

    // Format: the 13 types in two columns.
    auto* formatPanel = MakeHeader(this, "Format:", {});
    formatPanel->setGeometry(8, 66, 172, 184);
    FieldType = new gui::TVelRadioGroup(formatPanel);
    FieldType->setColumns(2);
    std::vector<std::string> types;
    // One radio item per id from sidFieldTypeFirst to sidFieldTypeLast inclusive, 1512 - 1500 + 1
    // = 13 items; the item index is the value stored as FieldDefinition.typeIndex.
    for (int id = sidFieldTypeFirst; id <= sidFieldTypeLast; ++id)
        types.push_back(LoadStr(id));
    FieldType->setItems(types);
    FieldType->setItemIndex(0);
    const QRect fa = formatPanel->clientArea();
    FieldType->setGeometry(fa.left(), fa.top() + 2, 172 - fa.left() - 4, 184 - fa.top() - 8);
    // A type click re-runs UpdatePanels through gui::guarded, like the other click handlers.
    FieldType->OnClick = [this] { gui::guarded([this] { UpdatePanels(); }); };

    // Options: size and decimals, then the default and the required flag.
    auto* optionPanel = MakeHeader(this, "Options:", {});
    optionPanel->setGeometry(186, 66, 188, 184);
    const QRect oa = optionPanel->clientArea();
    const int ow = 188 - oa.left() - 4;
    SizePanel = new QWidget(optionPanel);
    SizePanel->setGeometry(oa.left(), oa.top() + 2, ow, 26);
    // The range starts at 1 to 32768 with the value 35, which matches LastValues.size;
    // UpdatePanels lowers the maximum for each type.
    SizeEdit = MakeSpin(SizePanel, 1, 32768, 35);
    MakeLabel("&Size:", SizePanel, SizeEdit)->setGeometry(0, 3, 60, 18);
    SizeEdit->setGeometry(64, 0, 70, 22);
    DecimalPanel = new QWidget(optionPanel);
    DecimalPanel->setGeometry(oa.left(), oa.top() + 28, ow, 26);
    DecimalEdit = MakeSpin(DecimalPanel, 1, 63, 4);
    MakeLabel("&Decimals:", DecimalPanel, DecimalEdit)->setGeometry(0, 3, 60, 18);
    DecimalEdit->setGeometry(64, 0, 70, 22);

    DefaultPanel = new QWidget(optionPanel);
    DefaultPanel->setGeometry(oa.left(), oa.top() + 56, ow, 84);
    DefaultBox = new gui::TVelCheckBox(DefaultPanel);
    DefaultBox->setCaption("Default &value:");
    DefaultBox->setGeometry(0, 0, ow, 20);
    ValueEdit = new QLineEdit(DefaultPanel);
    ValueEdit->setGeometry(18, 22, ow - 22, 22);
    BooleanPanel = new QWidget(DefaultPanel);
    // BooleanPanel covers the same rectangle as ValueEdit; UpdatePanels shows exactly one of the
    // two, depending on whether the type is Boolean.
    BooleanPanel->setGeometry(18, 22, ow - 22, 22);
    TrueBtn = new gui::TVelRadioButton(BooleanPanel);
    TrueBtn->setCaption("True");
    TrueBtn->setGeometry(0, 2, 60, 18);
    TrueBtn->setChecked(true);
    FalseBtn = new gui::TVelRadioButton(BooleanPanel);
    FalseBtn->setCaption("False");
    FalseBtn->setGeometry(66, 2, 60, 18);
    RequiredBox = new gui::TVelCheckBox(DefaultPanel);
    RequiredBox->setCaption("&Required field");
    RequiredBox->setGeometry(0, 54, ow, 20);
    // The box only enables or disables the value controls; it never hides them.
    connect(DefaultBox, &QCheckBox::clicked, this, [this] { defaultClicked(); });

    // Index: none, key or primary key.
    auto* indexPanel = MakeHeader(this, "Index:", {});
    indexPanel->setGeometry(8, 256, 366, 56);
    const QRect ia = indexPanel->clientArea();
    NoKeyBtn = new gui::TVelRadioButton(indexPanel);
    NoKeyBtn->setCaption("&None");
    NoKeyBtn->setGeometry(ia.left(), ia.top() + 6, 90, 18);
    NoKeyBtn->setChecked(true);
    KeyBtn = new gui::TVelRadioButton(indexPanel);
    KeyBtn->setCaption("&Key");
    KeyBtn->setGeometry(ia.left() + 100, ia.top() + 6, 90, 18);
    PrimaryKeyBtn = new gui::TVelRadioButton(indexPanel);
    PrimaryKeyBtn->setCaption("&Primary Key");
    PrimaryKeyBtn->setGeometry(ia.left() + 200, ia.top() + 6, 120, 18);

    const gui::DialogButtonRow buttons = gui::MakeDialogButtonRow(
        this, *this, {}, [] { ShowHelpTopic("Tables.html#omxCreateTable"); });
    // 362 - 8 - 25 = 329 puts the 25-pixel button row 8 pixels above the bottom edge.
    buttons.place(374, 362 - 8 - 25);
    OkBtn = buttons.ok;
    CancelBtn = buttons.cancel;
    HelpBtn = buttons.help;

    FieldName->setFocus();
}

void TFieldEditForm::setDefinition(const plugin::FieldDefinition& field)
{
    // The whole incoming definition is kept so that definition() can hand back otherWords and
    // otherType, which have no controls.
    m_given = field;
    FieldName->setText(QString::fromStdString(field.name));
    FieldType->setItemIndex(field.typeIndex);
    // The limits are those of the widest type; UpdatePanels lowers them.
    SizeEdit->MaxValue = 32768;
    SizeEdit->SetValue(field.size);
    DecimalEdit->SetValue(field.decimals);
    RequiredBox->setChecked(field.required);
    // Primary key wins when both flags are set; with neither flag, None is checked.
    if (field.primaryKey)
        PrimaryKeyBtn->setChecked(true);
    else if (field.key)
        KeyBtn->setChecked(true);
    else
        NoKeyBtn->setChecked(true);
    DefaultBox->setChecked(field.hasDefault);
    if (field.hasDefault) {
        if (field.typeIndex == kBoolean) {
            // Read as the run time reads it: Yes and 1 are true too.
            bool known = false;
            // known is not consulted: any value for which BooleanDefault returns false checks
            // False.
            if (plugin::BooleanDefault(field.defaultValue, known))
                TrueBtn->setChecked(true);
            else
                FalseBtn->setChecked(true);
        } else {
            ValueEdit->setText(QString::fromStdString(field.defaultValue));
        }
    }
    // Runs last so that visibility, size limit and key buttons match the type just set; it may
    // lower the size or turn a Key choice into None.
    UpdatePanels();
}

plugin::FieldDefinition TFieldEditForm::definition() const
{
    plugin::FieldDefinition f;
    f.name = trim(FieldName->text().toStdString());
    // A group with nothing chosen (-1) counts as String.
    f.typeIndex = FieldType->ItemIndex() < 0 ? kString : FieldType->ItemIndex();
    f.size = SizeEdit->Value();
    f.decimals = DecimalEdit->Value();
    f.required = RequiredBox->isChecked();
    // A disabled key button reports no key even if it is checked, so a type without an index, or
    // Key on Access or Excel, writes no key.
    f.primaryKey = PrimaryKeyBtn->isEnabled() && PrimaryKeyBtn->isChecked();
    f.key = KeyBtn->isEnabled() && KeyBtn->isChecked();
    f.hasDefault = DefaultBox->isChecked();
    // Boolean defaults are written as the words True or False whatever spelling came in, so a
    // "Yes" or "1" that was read in comes back as True.
    f.defaultValue = f.typeIndex == kBoolean ? (TrueBtn->isChecked() ? "True" : "False")
                                             : ValueEdit->text().toStdString();
    // What the dialog does not show goes back as it came: the option words
    // it has no control for, and a type it has no word for while type,
    // size and decimals stay as read.
    f.otherWords = m_given.otherWords;
    // For example, if the given size was 10 and the author changes it to 12, otherType is dropped
    // and the line is written from typeIndex with size 12.
    if (!m_given.otherType.empty() && f.typeIndex == m_given.typeIndex && f.size == m_given.size
        && f.decimals == m_given.decimals)
        f.otherType = m_given.otherType;
    return f;
}

std::string TFieldEditForm::text() const
{
    // FieldDefinitionText can throw std::invalid_argument, which done catches to refuse OK.
    return plugin::FieldDefinitionText(definition(), m_kind);
}

void TFieldEditForm::UpdatePanels()
{
    // The same -1 to String fallback as in definition(), so panels and output agree.
    const int t = FieldType->ItemIndex() < 0 ? kString : FieldType->ItemIndex();
    const bool jet = isJet(m_kind);
    // Float shows size and decimals only outside Access and Excel, while String and Char show the
    // size alone.
    const bool floatSizes = t == kFloat && !jet;
    const bool sizeShown = t == kString || t == kChar || floatSizes;
    SizePanel->setVisible(sizeShown);
    DecimalPanel->setVisible(floatSizes);

    const bool defaults = plugin::FieldTypeHasDefaults(t);
    DefaultPanel->setVisible(defaults);
    // Re-enables the box, then defaultClicked syncs the value controls with its checked state; a
    // hidden panel keeps that state for when its type comes back.
    DefaultBox->setEnabled(true);
    defaultClicked();
    BooleanPanel->setVisible(t == kBoolean);
    ValueEdit->setVisible(t != kBoolean);

    const bool index = plugin::FieldTypeHasIndex(t);
    NoKeyBtn->setEnabled(index);
    PrimaryKeyBtn->setEnabled(index);
    KeyBtn->setEnabled(index && !jet);
    // When the type takes no index, or Key was chosen but is now disabled (Access, Excel), the
    // choice falls back to None.
    if (!index || (!KeyBtn->isEnabled() && KeyBtn->isChecked()))
        NoKeyBtn->setChecked(true);

    int limit = 0;
    if (t == kString)
        limit = 8000;
    else if (t == kChar)
        limit = 255;
    else if (t == kFloat)
        limit = 64;
    // The limits are 8000 for String, 255 for Char and 64 for Float. Other types keep the previous
    // maximum because their size is hidden. For example, a size of 300 becomes 255 on switching to
    // Char.
    if (limit) {
        SizeEdit->MaxValue = limit;
        if (SizeEdit->Value() > limit)
            SizeEdit->SetValue(limit);
    }

    // The default options sit below the sizes that show, else in their place.
    const int sizeTop = SizePanel->y();
    const int below = floatSizes ? DecimalPanel->y() + DecimalPanel->height()
                                 : SizePanel->y() + SizePanel->height();
    // For example, String shows the size alone, so DefaultPanel goes 2 pixels below SizePanel;
    // Float outside Access and Excel puts it below DecimalPanel; a type without a size moves it up
    // to SizePanel's top.
    DefaultPanel->move(DefaultPanel->x(), sizeShown ? below + 2 : sizeTop);
}

void TFieldEditForm::defaultClicked()
{
    const bool on = DefaultBox->isChecked();
    ValueEdit->setEnabled(on);
    TrueBtn->setEnabled(on);
    FalseBtn->setEnabled(on);
}

void TFieldEditForm::done(int result)
{
    // Only OK is checked; Cancel and closing the window pass straight to QDialog::done.
    if (result == QDialog::Accepted) {
        const std::string name = trim(FieldName->text().toStdString());
        std::string refusal;
        if (name.empty()) {
            refusal = LoadStr(sidFieldNameRequired);
        } else if (IsReservedWord(name)) {
            refusal = plugin::FormatText(LoadStr(sidReservedFieldNameFmt), { upperCase(name) });
        } else {
            try {
                (void)text();
            } catch (const std::invalid_argument& e) {
                refusal = e.what();
            }
        }
        if (!refusal.empty()) {
            ShowAlert(refusal);
            FieldName->setFocus();
            // Returning without calling QDialog::done keeps the dialog open.
            return;
        }
    }
    QDialog::done(result);
}

// ---- the calls ----------------------------------------------------------------------------

plugin::FieldDefinition ParseFieldDefinition(const std::string& text)
{
    plugin::FieldDefinition start;
    // Only type, size and decimals are seeded; every other part starts from FieldDefinition's own
    // defaults.
    start.typeIndex = last().typeIndex;
    start.size = last().size;
    start.decimals = last().decimals;
    return plugin::ParseFieldDef(text, start);
}

void ResetFieldEditDefaults()
{
    last() = {};
}

void SetFieldEditShownHook(std::function<void(TFieldEditForm&)> step)
{
    shownHook() = std::move(step);
}

bool EditFieldDef(std::string& text, db::DatabaseKind kind)
{
    try {
        // The parent is the active window, which can be null when no window of the application is
        // active.
        TFieldEditForm form(kind, QApplication::activeWindow());
        form.setDefinition(ParseFieldDefinition(text));
        if (auto hook = shownHook())
            QTimer::singleShot(0, &form, [&form, hook] { hook(form); });
        if (form.exec() != QDialog::Accepted)
            return false;
        const plugin::FieldDefinition f = form.definition();
        // Both results are read before last() or text changes, so a throw from text() reaches the
        // catch with nothing altered.
        const std::string result = form.text();
        last().typeIndex = f.typeIndex;
        last().size = f.size;
        last().decimals = f.decimals;
        text = result;
        return true;
    } catch (const std::exception& e) {
        // Any exception, from parsing, building the form or writing the line, is shown and
        // reported as false, with text left as it was.
        ShowException(e);
        return false;
    }
}

} // namespace omx::editor
