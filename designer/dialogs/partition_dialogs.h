#pragma once

// The partition dialogs: Insert Partition chooses the band type of a new
// partition; the three property dialogs edit a partition's options by its
// band type (header-type, data and group partitions).

#include <QDialog>

#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace omx::gui
{
class TTessaryHelpBox;
} // namespace omx::gui

namespace omx::report
{
class TfrBandView;
class TfrPage;
} // namespace omx::report

namespace omx::designer
{

class TfrBandTypesForm : public QDialog
{
public:
    // The eleven choices, enabled as the page allows.
    TfrBandTypesForm(const report::TfrPage& page, bool subReportTarget, QWidget* parent = nullptr);
    // The band type of the checked button.
    int Chosen() const;

    std::vector<QRadioButton*> Buttons; // tags 0-6, 14-17 in that order
};

// The band type of a new partition; false on Cancel.
bool ChoosePartitionType(
    const report::TfrPage& page, bool subReportTarget, int& bandType, QWidget* parent = nullptr);

class TfrHeaderEditorForm : public QDialog
{
public:
    explicit TfrHeaderEditorForm(int bandType, QWidget* parent = nullptr);
    QGroupBox* Options;
    QCheckBox* AutoSizeBox;
    QCheckBox* FirstPageBox;
    QCheckBox* LastPageBox;
};

class TfrBandEditorForm : public QDialog
{
public:
    explicit TfrBandEditorForm(int bandType, QWidget* parent = nullptr);
    QGroupBox* TableSection;
    QComboBox* TableList;
    QLabel* WarningGlyph;
    QCheckBox* PageBreakBox;
    QCheckBox* SplitBox;
};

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

// Each edits a partition's Flags (and table name or group condition) on OK;
// unless the object is new, OK first records an undo entry. What the author
// did not change stays as it was.
bool EditHeaderPartition(report::TfrBandView& band, bool isNew, QWidget* parent = nullptr);
bool EditDataPartition(report::TfrBandView& band, bool isNew, QWidget* parent = nullptr);
bool EditGroupPartition(report::TfrBandView& band, bool isNew, QWidget* parent = nullptr);

} // namespace omx::designer
