#pragma once

// The properties of a header-type partition (the report title, page,
// column and data headers and footers): its display options by band type.

#include <QDialog>

class QCheckBox;
class QGroupBox;

namespace omx::report
{
class TfrBandView;
} // namespace omx::report

namespace omx::designer
{

class TfrHeaderEditorForm : public QDialog
{
public:
    explicit TfrHeaderEditorForm(int bandType, QWidget* parent = nullptr);
    QGroupBox* Options;
    QCheckBox* AutoSizeBox;
    QCheckBox* FirstPageBox;
    QCheckBox* LastPageBox;
};

// Edits a partition's Flags on OK; unless the object is new, OK first
// records an undo entry. What the author did not change stays as it was.
bool EditHeaderPartition(report::TfrBandView& band, bool isNew, QWidget* parent = nullptr);

} // namespace omx::designer
