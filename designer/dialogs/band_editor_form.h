#pragma once

// The properties of a data partition (master, detail and sub-detail data,
// the report summary): its table and display options.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;

namespace omx::report
{
class TfrBandView;
} // namespace omx::report

namespace omx::designer
{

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

// Edits a partition's Flags and table name on OK; unless the object is
// new, OK first records an undo entry. What the author did not change stays
// as it was.
bool EditDataPartition(report::TfrBandView& band, bool isNew, QWidget* parent = nullptr);

} // namespace omx::designer
