#pragma once

// The properties of a group partition: the group condition of a header,
// the display options of a header or footer.

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace omx::gui
{
class TTessaryHelpBox;
} // namespace omx::gui

namespace omx::report
{
class TfrBandView;
} // namespace omx::report

namespace omx::designer
{

class TfrGroupEditorForm : public QDialog
{
public:
    explicit TfrGroupEditorForm(int bandType, QWidget* parent = nullptr);
    // The group condition reads as an expression (headers only).
    bool Validate();
    QGroupBox* FieldSection;
    QLabel* Fault;
    QLineEdit* FieldBox;
    QPushButton* FieldButton;
    gui::TTessaryHelpBox* HelpBox;
    QCheckBox* PageBreakBox;
    QCheckBox* AutoSizeBox;
};

// Edits a partition's Flags and group condition on OK; unless the object
// is new, OK first records an undo entry. What the author did not change
// stays as it was.
bool EditGroupPartition(report::TfrBandView& band, bool isNew, QWidget* parent = nullptr);

} // namespace omx::designer
