#pragma once

// The "Field Properties" dialog: the author composes one field definition
// line (FieldDefinitionText, plugin/core/database/field_definition_text.h)
// from a name, one of the 13 types, its size and decimals, a default value,
// the required flag and an index choice. EditFieldDef runs it on a line and
// gives back the line it wrote; what the dialog writes, it reads back
// unchanged.

#include "db/connection_string.h"
#include "plugin/core/database/field_definition_text.h"

#include <QDialog>

#include <functional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace omx::gui
{
class TTessarySpinEdit;
class TVelCheckBox;
class TVelHeadPanel;
class TVelRadioButton;
class TVelRadioGroup;
} // namespace omx::gui

namespace omx::editor
{

class TFieldEditForm : public QDialog
{
public:
    // The dialog for a database of `kind` (Access and Excel take no sizes
    // for Float and no plain keys).
    explicit TFieldEditForm(db::DatabaseKind kind, QWidget* parent = nullptr);

    // Shows the parts of a definition.
    void setDefinition(const plugin::FieldDefinition& field);
    // The parts as the dialog shows them (name trimmed).
    plugin::FieldDefinition definition() const;
    // The line the dialog writes (throws std::invalid_argument for a name
    // no database takes).
    std::string text() const;
    // Shows, hides, enables and places the option panels for the chosen
    // type; lowers the size to the type's limit.
    void UpdatePanels();
    db::DatabaseKind databaseKind() const { return m_kind; }

    gui::TVelHeadPanel* NamePanel = nullptr;
    QLineEdit* FieldName = nullptr;
    gui::TVelRadioGroup* FieldType = nullptr;
    QWidget* SizePanel = nullptr;
    gui::TTessarySpinEdit* SizeEdit = nullptr;
    QWidget* DecimalPanel = nullptr;
    gui::TTessarySpinEdit* DecimalEdit = nullptr;
    QWidget* DefaultPanel = nullptr;
    gui::TVelCheckBox* DefaultBox = nullptr;
    QLineEdit* ValueEdit = nullptr;
    QWidget* BooleanPanel = nullptr;
    gui::TVelRadioButton* TrueBtn = nullptr;
    gui::TVelRadioButton* FalseBtn = nullptr;
    gui::TVelCheckBox* RequiredBox = nullptr;
    gui::TVelRadioButton* NoKeyBtn = nullptr;
    gui::TVelRadioButton* KeyBtn = nullptr;
    gui::TVelRadioButton* PrimaryKeyBtn = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* HelpBtn = nullptr;

protected:
    // OK is refused, with the focus back on the name, for an empty name, a
    // reserved word or a name no database takes.
    void done(int result) override;

private:
    void defaultClicked();

    db::DatabaseKind m_kind;
    plugin::FieldDefinition m_given; // as setDefinition showed it
};

// Runs the dialog on `text` for a database of `kind`; true when the author
// confirmed with OK and `text` was replaced. Failures are shown and leave
// the text as it was.
bool EditFieldDef(std::string& text, db::DatabaseKind kind);

// ParseFieldDef starting from the type, size and decimals last confirmed in
// the dialog (String, 35 and 4 at first); they last while the library is
// loaded.
plugin::FieldDefinition ParseFieldDefinition(const std::string& text);
// Forgets the last type, size and decimals (tests).
void ResetFieldEditDefaults();

// Runs `step` with the dialog once it is shown (tests, screenshots); the
// step ends it with accept() or reject().
void SetFieldEditShownHook(std::function<void(TFieldEditForm&)> step);

} // namespace omx::editor
