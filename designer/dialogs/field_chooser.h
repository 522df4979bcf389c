#pragma once

// Insert Field (the field chooser: a table of the designer's connection and
// one of its fields, as "[Table.Field]").

#include <QDialog>

#include <string>

class QLabel;
class QListWidget;
class QPushButton;
class QToolButton;

namespace omx::gui
{
class TTessaryCombo;
} // namespace omx::gui

namespace omx::designer
{

class TfrFieldsForm : public QDialog
{
public:
    explicit TfrFieldsForm(QWidget* parent = nullptr);
    ~TfrFieldsForm() override;

    // Fills the table list from the designer's connection and chooses the
    // preset table (else the first).
    void FillTables();
    // What choosing a table does (also at the start).
    void TableChosen();
    void FillFields();
    // "[" + table + "." + field + "]".
    std::string FieldReference() const;

    std::string PresetTable;
    std::string PresetField;

    gui::TTessaryCombo* TableList;
    QLabel* WarningGlyph;
    QListWidget* FieldList;
    QToolButton* SortByName;
    QToolButton* SortByPosition;
    QPushButton* OkButton;
};

// True when a field was chosen; `text` comes in as a preset ("[T.F]" or
// "T.F") and goes out as the new field reference.
bool ChooseField(std::string& text, QWidget* parent = nullptr);

} // namespace omx::designer
