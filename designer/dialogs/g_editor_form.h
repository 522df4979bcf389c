#pragma once

// Picture Properties: a stored picture, or a field or variable naming the
// picture at run time.

#include <QDialog>

#include <memory>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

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
