#pragma once

// What a frame of the action editor reaches beyond its own parameters: the
// session (the action, the history, the folders, the connection) and the
// table preview beside the dialog that the grid actions' option frames and
// the table selector drive. The dialog (TActionWizardForm) is the host;
// frames never see the dialog's class.

#include <functional>
#include <string>

namespace omx::editor
{

class EditorSession;

class FrameHost
{
public:
    virtual EditorSession& session() = 0;
    // The Database ID the table selector at the top shows; empty without one.
    virtual std::string selectedDatabaseId() const = 0;

    // ---- the table preview ----------------------------------------------------------------
    virtual bool previewVisible() const = 0;
    virtual void ShowPreview() = 0;
    virtual void HidePreview() = 0;
    // Opens the selected table again (when the preview is shown).
    virtual void RefreshPreview() = 0;
    // The grid options and the column widths an option text gives.
    virtual void ApplyGridProperties(const std::string& optionText) = 0;
    virtual void ApplyColumnWidths(const std::string& optionText) = 0;
    // The preview grid's row height; negative before the preview was shown.
    virtual int previewRowHeight() const = 0;
    // Follows the author's row height and column width changes in the grid.
    virtual void followPreviewResizes(std::function<void()> rowResized,
        std::function<void(const std::string& field, int width)> columnResized)
        = 0;

protected:
    ~FrameHost() = default;
};

} // namespace omx::editor
