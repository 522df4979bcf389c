#pragma once

#include <cstdint>
#include <memory>
#include <string>

// The property dialogs the designer window opens: the report and page
// properties, the partition dialogs, the text and formula editors, the
// picture properties, the object position, the preferences and the about
// box. The core calls them through this interface so that it runs without
// widgets; the designer program installs the dialog implementation at start.
// Until one is installed, every dialog says in the status bar that it is
// not available and ends as if cancelled.

namespace omx::report
{
class TfrBandView;
class TfrMemoView;
class TfrPage;
class TfrPictureView;
class TfrView;
} // namespace omx::report

namespace omx::designer
{

class DesignerDocument;

// What the Report Properties dialog shows and changes.
struct ReportPropertiesValues {
    std::string connectionString; // the report's, as the report holds it
    int printerIndex = 0; // the report printer's current printer
    std::int16_t printerFlag = 0; // the report's PrinterFlag
};

class DesignerDialogs
{
public:
    virtual ~DesignerDialogs() = default;

    // Each returns true when the dialog ended with OK. A dialog that changes
    // objects records its undo entry on OK (DesignerDocument::
    // noteObjectsChanging) before it changes them.
    virtual bool reportProperties(
        DesignerDocument& document, ReportPropertiesValues& values, bool newReport);
    virtual bool pageProperties(DesignerDocument& document, report::TfrPage& page);
    // The band type for a new partition; `subReportTarget` tells whether some
    // sub-report object prints the current page.
    virtual bool choosePartitionType(
        DesignerDocument& document, bool subReportTarget, int& bandType);
    // Header, data and group partitions (which one follows the band type).
    // The object dialogs get `isNew` for an object just inserted: its
    // insertion is its undo entry (the dialog records none of its own) and
    // the dialog writes every setting a new object takes.
    virtual bool editPartition(
        DesignerDocument& document, report::TfrBandView& partition, bool isNew);
    virtual bool editText(DesignerDocument& document, report::TfrMemoView& text, bool isNew);
    virtual bool editFormula(DesignerDocument& document, report::TfrMemoView& formula, bool isNew);
    virtual bool editPicture(
        DesignerDocument& document, report::TfrPictureView& picture, bool isNew);
    // `rulerUnit`: 0 pixels, 1 centimetres, 2 inches.
    virtual bool objectPosition(DesignerDocument& document, report::TfrView& view, int rulerUnit);
    virtual bool preferences(DesignerDocument& document);
    virtual void about(DesignerDocument& document);

protected:
    // The status-bar notice of a dialog that is not there.
    static void notAvailable(DesignerDocument& document, const std::string& what);
};

// The dialogs in force (the default ones until another set is installed).
DesignerDialogs& Dialogs();
// Installs `dialogs` for the process; null puts the default ones back.
void SetDesignerDialogs(std::unique_ptr<DesignerDialogs> dialogs);

} // namespace omx::designer
