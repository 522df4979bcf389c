#pragma once

// Insert Partition: chooses the band type of a new partition.

#include <QDialog>

#include <vector>

class QRadioButton;

namespace omx::report
{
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

} // namespace omx::designer
