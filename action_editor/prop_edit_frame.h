#pragma once

// The option frame: an option parameter (OptionText: pairs of a name, "="
// and a value separated by ";") edited in the key/value option grid, one
// row per option the action knows, each with an edit style and an active
// flag; only active rows are written back. For omxSetGridProperties and
// omxSetColumnWidths it also drives the editor's table preview, and for the
// popup actions it offers the position dialog. An option text the grid
// cannot show (OptionTextShownAsText: a whole parameter held in a variable,
// "[opts]") is shown and given back as the text it is.

#include "action_editor/editor_frame.h"
#include "base/color.h"
#include "base/font_spec.h"

#include <functional>

class QLineEdit;
class QMenu;

namespace omx::controls
{
class TTessaryPropertyGrid;
} // namespace omx::controls

namespace omx::editor
{

// True when an option text holds a piece without "=" that names a variable,
// as the actions split it: the variable stands for some or all of the
// options ("[opts]", "Range=All;[more]"), known only when the action runs.
// (Other pieces without "=" the actions pass over, as the grid does.)
bool OptionTextShownAsText(const std::string& optionText);

class TPropEditFrame : public TEditorFrame
{
public:
    TPropEditFrame(FrameHost& host, const FrameSpec& spec, QWidget* parent);

    void open(const std::vector<std::string>& texts) override;
    std::vector<std::string> texts() override;

    // Keeps the pairs of `optionText` (unquoted), shows the buttons.
    void Open(
        const std::string& optionText, bool allActive, bool previewButton, bool positionButton);
    void SetVisibleRows(int rows);
    // One option row: its value is `forced`, else the stored value (a
    // pick-list code shown by its word), else `defaultValue`; active when
    // the text named it or every row starts active.
    void AddRow(const std::string& name, const std::string& forced, const std::string& defaultValue,
        controls::TEditStyleEx style, const std::string& pickList);
    void ClearRows();
    // The OptionText of the active rows (see prop_edit_frame.cpp).
    std::string GetOptionText() const;
    void BeginUpdate() { ++m_updateDepth; }
    void EndUpdate() { --m_updateDepth; }
    // The host's colour picker (host 4.1.1 on, with the numbered query).
    static bool PickColor(Color& color);
    // The edit button of the current cell: colour, font or gradient.
    void EditButtonClick();
    void EnableAll(bool on);
    // Show Preview / Hide Preview.
    void TogglePreview();
    void ApplyToPreview();
    // The position dialog of the popup actions.
    void SetPosition();

    controls::TTessaryPropertyGrid* PropEditor = nullptr;
    QWidget* ShowPreviewBtn = nullptr;
    QWidget* HidePreviewBtn = nullptr;
    QWidget* OptionPanel = nullptr;
    QWidget* SetPositionBtn = nullptr;
    QMenu* ContextMenu = nullptr;
    QMenu* PropMenu = nullptr;
    // The option text as it was given, shown in place of the grid when the
    // grid cannot show it (null until then).
    QLineEdit* TextEdit = nullptr;
    bool shownAsText() const { return TextEdit != nullptr; }

protected:
    void arrange() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct StoredOption {
        std::string name;
        std::string value;
    };
    const StoredOption* storedOption(const std::string& name) const;
    void addSpecRows();
    void rowResized();
    void columnResized(const std::string& field, int width);
    void setRowValue(int line, const std::string& value, bool activate);
    void showAsText(const std::string& text);

    std::vector<StoredOption> m_stored;
    bool m_allActive = false;
    int m_updateDepth = 0;
    int m_rows = 8;
    FontSpec m_pickFont;
};

// The position dialog of the popup actions (caption, left, top, width,
// height); true on OK. Installed by the editor's object position dialog;
// without one the position button does nothing.
using ObjectPositionEditor
    = std::function<bool(const std::string& caption, int& left, int& top, int& width, int& height)>;
void SetObjectPositionEditor(ObjectPositionEditor editor);

} // namespace omx::editor
