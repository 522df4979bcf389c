/*
 * Fallback dialog set for the designer: each default dialog writes a "not available" note to the
 * document view's status text, and each one that answers a bool answers false. Dialogs() hands out
 * an installed set when one is present, else a shared default instance. SetDesignerDialogs owns
 * the installed set; passing nullptr returns callers to the defaults.
 */
#include "designer/core/designer_dialogs.h"

#include "designer/core/designer_view.h"

namespace omx::designer
{

namespace
{

// Function-local static, built on first call and shared by every caller afterwards.
DesignerDialogs& defaultDialogs()
{
    static DesignerDialogs dialogs;
    return dialogs;
}

std::unique_ptr<DesignerDialogs>& installed()
{
    // Owns the set given to SetDesignerDialogs; empty until one is installed.
    static std::unique_ptr<DesignerDialogs> dialogs;
    return dialogs;
}

} // namespace

// Builds "<what> is not available in this version of the designer." and shows it in the status
// text of the document's view.
void DesignerDialogs::notAvailable(DesignerDocument& document, const std::string& what)
{
    ViewOf(document).statusText(what + " is not available in this version of the designer.");
}

// Leaves the values untouched and answers false, as every bool default here does.
bool DesignerDialogs::reportProperties(DesignerDocument& document, ReportPropertiesValues&, bool)
{
    notAvailable(document, "Report Properties");
    return false;
}

bool DesignerDialogs::pageProperties(DesignerDocument& document, report::TfrPage&)
{
    notAvailable(document, "Page Properties");
    return false;
}

bool DesignerDialogs::choosePartitionType(DesignerDocument& document, bool, int&)
{
    notAvailable(document, "Insert Partition");
    return false;
}

bool DesignerDialogs::editPartition(DesignerDocument& document, report::TfrBandView&, bool)
{
    notAvailable(document, "Partition Properties");
    return false;
}

bool DesignerDialogs::editText(DesignerDocument& document, report::TfrMemoView&, bool)
{
    notAvailable(document, "The text editor");
    return false;
}

bool DesignerDialogs::editFormula(DesignerDocument& document, report::TfrMemoView&, bool)
{
    notAvailable(document, "The formula editor");
    return false;
}

bool DesignerDialogs::editPicture(DesignerDocument& document, report::TfrPictureView&, bool)
{
    notAvailable(document, "Picture Properties");
    return false;
}

bool DesignerDialogs::objectPosition(DesignerDocument& document, report::TfrView&, int)
{
    notAvailable(document, "Object Position");
    return false;
}

bool DesignerDialogs::preferences(DesignerDocument& document)
{
    notAvailable(document, "Set Preferences");
    return false;
}

// The only default without an answer; it just posts the status note.
void DesignerDialogs::about(DesignerDocument& document)
{
    notAvailable(document, "The about box");
}

// Looked up on each call, so a set installed or cleared later takes effect right away.
DesignerDialogs& Dialogs()
{
    auto& dialogs = installed();
    return dialogs ? *dialogs : defaultDialogs();
}

// Replacing the set destroys the one installed before it.
void SetDesignerDialogs(std::unique_ptr<DesignerDialogs> dialogs)
{
    installed() = std::move(dialogs);
}

} // namespace omx::designer
