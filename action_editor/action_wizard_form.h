#pragma once

// The action editor: a modal dialog that shows one action's parameters in a
// vertical stack of frames chosen by the action id (action_layout.h), the
// action's name and hint in a help box underneath and, for the grid
// actions, a preview of the selected table on the right. On OK the frames'
// texts are handed to the editor's session (editor_session.h), which
// writes them back as the host stores action parameters.

#include "action_editor/editor_session.h"
#include "action_editor/frame_host.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QLabel;
class QPushButton;
class QScrollArea;

namespace omx::db
{
class Dataset;
} // namespace omx::db

namespace omx::controls
{
class TVelDBGrid;
class TVelGridModel;
} // namespace omx::controls

namespace omx::gui
{
class TTessaryHelpBox;
class TVelHeadPanel;
} // namespace omx::gui

namespace omx::editor
{

class TEditorFrame;
class TTableSelectFrame;

class TActionWizardForm : public QDialog, public FrameHost
{
public:
    explicit TActionWizardForm(QWidget* parent = nullptr);
    ~TActionWizardForm() override;

    // ---- life cycle -----------------------------------------------------------------------
    // Creates the frames of action `id` for the parameter texts `params` (as
    // the host stores them; missing ones read as empty) and sizes the dialog.
    void BuildActionFrames(int id, const std::vector<std::string>& params);
    // What OK wrote back, in order (index, text): the write-back runs when OK
    // is pressed and either completes or leaves the parameters, the last
    // Database ID and table and the history as they were, shows why and
    // keeps the dialog open.
    const std::vector<std::pair<int, std::string>>& pendingWrites() const
    {
        return m_pending.items();
    }

    // The session: the action, the settings, the history, the connection.
    EditorSession& session() override { return m_session; }
    std::string selectedDatabaseId() const override;

    // Frame `slot` (1-based, creation order); null when there is none.
    TEditorFrame* frame(int slot) const;
    int frameCount() const { return static_cast<int>(m_frames.size()); }
    // Frame 1 when it is a table selector.
    TTableSelectFrame* tableSelector() const;

    // ---- preview --------------------------------------------------------------------------
    bool previewVisible() const override;
    void ShowPreview() override;
    void HidePreview() override;
    void RefreshPreview() override;
    void ApplyGridProperties(const std::string& optionText) override;
    void ApplyColumnWidths(const std::string& optionText) override;
    int previewRowHeight() const override;
    void followPreviewResizes(std::function<void()> rowResized,
        std::function<void(const std::string& field, int width)> columnResized) override;
    // The preview's widgets: null until the preview is first shown.
    controls::TVelDBGrid* previewGrid() const { return m_grid; }
    gui::TVelHeadPanel* previewHeader() const { return m_previewHeader; }
    db::Dataset* previewDataset() const { return m_dataset.get(); }
    // The text the preview last opened ("SELECT ..." or the table's name).
    const std::string& previewSource() const { return m_previewSource; }

    // ---- pieces of the dialog --------------------------------------------------------------
    QWidget* mainPanel() const { return m_mainPanel; }
    QWidget* previewPanel() const { return m_previewPanel; }
    gui::TTessaryHelpBox* helpBox() const { return m_helpBox; }
    QLabel* actionDesc() const { return m_actionDesc; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* helpButton() const { return m_help; }
    // The help topic the Help button opens.
    std::string helpTopic() const;

protected:
    // Closing with OK is refused for a reserved table name (omxCreateTable).
    void done(int result) override;
    bool event(QEvent* event) override;

private:
    void placeFrame(TEditorFrame* frame, bool inPair);
    // The first control of the frames (or of `within` alone) that takes
    // input (null without one).
    QWidget* FirstInputControl(const TEditorFrame* within = nullptr);
    void layoutPairs();
    void buildPreviewModel();
    void buildPreviewPanel();
    void closePreviewDataset();

    // The frames' texts in layout order (what the session writes back).
    std::vector<std::vector<std::string>> frameTexts() const;

    EditorSession m_session;
    ParamWrites m_pending;
    // The preview grid's row height and column width changes, for the
    // option frame that follows them.
    std::function<void()> m_onPreviewRowResized;
    std::function<void(const std::string& field, int width)> m_onPreviewColumnResized;
    std::vector<TEditorFrame*> m_frames;
    struct Pair {
        QWidget* panel;
        TEditorFrame* first;
        TEditorFrame* second;
    };
    std::vector<Pair> m_pairs;
    int m_offset = 0;
    int m_widest = 441;

    QWidget* m_mainPanel = nullptr;
    QWidget* m_buttonPanel = nullptr;
    gui::TTessaryHelpBox* m_helpBox = nullptr;
    QScrollArea* m_descScroll = nullptr;
    QLabel* m_actionDesc = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_publisher = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_help = nullptr;

    QWidget* m_previewPanel = nullptr;
    gui::TVelHeadPanel* m_previewHeader = nullptr;
    std::unique_ptr<controls::TVelGridModel> m_gridModel;
    controls::TVelDBGrid* m_grid = nullptr;
    bool m_showNavigator = true;
    std::unique_ptr<db::Dataset> m_dataset;
    std::string m_previewSource;
    std::string m_actionName;
};

// Edits action `id` with its parameter slots (host text blocks): builds,
// shows and frees the dialog; true only when the author pressed OK and the
// parameters were written (each written slot gets a new block). Errors are
// shown and answer false; the slots keep what was written before.
bool EditAction(int id, char** paramSlots, int paramCount);
// The same on texts (tqhost, tests): `params` is updated on OK.
bool EditActionTexts(int id, std::vector<std::string>& params);
// Runs `step` with the dialog once it is shown (tests, screenshots); the
// step ends the dialog with accept() or reject().
void SetEditorShownHook(std::function<void(TActionWizardForm&)> step);

} // namespace omx::editor
