#pragma once

// Insert Field (the field chooser: a table of the designer's connection and
// one of its fields, as "[Table.Field]") and Picture Properties (a stored
// picture, or a field or variable naming the picture at run time).

#include <QDialog>

#include <memory>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace omx::gui
{
class TTessaryCombo;
} // namespace omx::gui

namespace omx::imaging
{
class TTQImageView;
} // namespace omx::imaging

namespace omx::report
{
class TfrPictureView;
} // namespace omx::report

namespace omx::designer
{

class PicturePreview;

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

class TfrGEditorForm : public QDialog
{
public:
    explicit TfrGEditorForm(QWidget* parent = nullptr);
    ~TfrGEditorForm() override;

    void Browse();
    void InsertField();

    std::unique_ptr<imaging::TTQImageView> Picture;
    // A file was loaded into Picture.
    bool PictureLoaded = false;

    QRadioButton* FileOption;
    QPushButton* BrowseButton;
    QRadioButton* FieldOption;
    QLineEdit* FieldBox;
    QPushButton* FieldButton;
    QCheckBox* AspectBox;
    QCheckBox* CenterBox;
    PicturePreview* Preview;
};

// True on OK. Unless the object is new, OK first records an undo entry;
// what the author did not change stays as it was.
bool EditPictureObject(report::TfrPictureView& view, bool isNew, QWidget* parent = nullptr);

} // namespace omx::designer
