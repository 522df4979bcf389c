#pragma once

// The property dialogs as the designer window opens them: the dialog seam
// of the designer's core served by the dialogs of this folder.

#include "designer/core/designer_dialogs.h"

namespace omx::designer
{

class DesignerWindow;

class LayvaneDialogs : public DesignerDialogs
{
public:
    explicit LayvaneDialogs(DesignerWindow& window);

    bool reportProperties(
        DesignerDocument& document, ReportPropertiesValues& values, bool newReport) override;
    bool pageProperties(DesignerDocument& document, report::TfrPage& page) override;
    bool choosePartitionType(
        DesignerDocument& document, bool subReportTarget, int& bandType) override;
    bool editPartition(
        DesignerDocument& document, report::TfrBandView& partition, bool isNew) override;
    bool editText(DesignerDocument& document, report::TfrMemoView& text, bool isNew) override;
    bool editFormula(DesignerDocument& document, report::TfrMemoView& formula, bool isNew) override;
    bool editPicture(
        DesignerDocument& document, report::TfrPictureView& picture, bool isNew) override;
    bool objectPosition(DesignerDocument& document, report::TfrView& view, int rulerUnit) override;
    bool preferences(DesignerDocument& document) override;
    void about(DesignerDocument& document) override;

private:
    // The designer's connection, settings and undo for the dialogs, and
    // what they changed of the settings back.
    void begin(DesignerDocument& document);
    void end();
    struct Session {
        Session(LayvaneDialogs& dialogs, DesignerDocument& document)
            : m_dialogs(dialogs)
        {
            m_dialogs.begin(document);
        }
        ~Session() { m_dialogs.end(); }
        LayvaneDialogs& m_dialogs;
    };

    DesignerWindow& m_window;
};

// Installs the dialogs for `window` (the designer program does at start).
void InstallLayvaneDialogs(DesignerWindow& window);

} // namespace omx::designer
