#pragma once

#include "designer/core/designer_document.h"
#include "designer/core/designer_settings.h"
#include "designer/core/surface_controller.h"
#include "designer/widgets/window_command.h"

#include <QMainWindow>

#include <map>
#include <memory>

class QAction;
class QActionGroup;
class QComboBox;
class QFontComboBox;
class QLabel;
class QMenu;
class QScrollArea;
class QToolBar;
class QToolButton;

// The designer window: menus, toolbars, tool palette, rulers, the design
// surface in its scroll area, the page tabs and the status bar over one
// DesignerDocument. Every command goes to the document; the window shows
// its questions and file dialogs and keeps the widgets in step.

namespace omx::designer
{

class DesignSurface;
class Ruler;
class TColorPalette;
class TVelTabSet;

class DesignerWindow : public QMainWindow, public DesignerView, public DesignerPrompts
{
public:
    explicit DesignerWindow(QWidget* parent = nullptr);
    ~DesignerWindow() override;

    DesignerDocument& document() { return m_doc; }
    SurfaceController& surface() { return m_surface; }
    // The one colour popup of the window, lent to the dialogs too.
    TColorPalette& colorPalette() { return *m_palette; }
    DesignSurface* surfaceWidget() const { return m_surfaceWidget; }
    TVelTabSet* pageTabs() const { return m_tabs; }
    // A command by its menu caption without "&" and "..." ("Save As").
    QAction* action(const QString& name) const;
    // The table of the window's commands and the menus and toolbars that
    // place them.
    static const std::vector<WindowCommand>& commands();
    static const std::vector<CommandPlace>& commandPlaces();
    QLabel* statusLabel() const { return m_status; }

    // Start-up: settings, the first page, then the report of the command
    // line (a missing file names a new report).
    void start(const QString& reportPath);
    // Loads and applies the settings; SaveSettings writes them.
    void LoadSettings();
    void SaveSettings();
    // The settings as loaded (the property dialogs keep their folders, last
    // table and field order here).
    DesignerSettings& settings() { return m_settings; }
    // The Preferences: grid, snapping and ruler unit of the design surface.
    void setRulerFormat(int unit);
    void setShowGrid(bool on);
    void setGridSnap(bool on);

    // The clipboard commands.
    void copyToClipboard();
    void cutToClipboard();
    void pasteFromClipboard();
    bool canPaste() const;

    // DesignerView
    void pageShown() override;
    void repaintPage() override;
    void selectionChanged() override;
    void pageTabsChanged() override;
    void commandStatesChanged() override;
    void titleChanged() override;
    void statusText(const std::string& text) override;
    void statusConnection(bool connected) override;
    void beep() override;

    // DesignerPrompts
    Answer askSaveChanges(const std::string& text) override;
    bool confirmOlderVersion(const std::string& text) override;
    bool confirmDeletePage() override;
    std::optional<std::string> chooseOpenFile(const std::string& folder) override;
    std::optional<std::string> chooseSaveFile(
        const std::string& folder, const std::string& proposed) override;
    void message(const std::string& text) override;
    void showError(std::exception_ptr error) override;

    // Tests and scripted runs answer the questions themselves.
    DesignerPrompts* promptOverride = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    // The window's key preview: with objects selected, the arrow keys move
    // them whichever control of the window has the focus.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildActions();
    void buildMenus();
    void buildToolbars();
    void fillMenu(QMenu* menu, const CommandPlace& place);
    void fillToolbar(QToolBar* bar, const CommandPlace& place);
    QWidget* makeToolbarWidget(QToolBar* bar, const QString& name);
    QWidget* makeFontNameBox(QToolBar* bar);
    QWidget* makeFontSizeBox(QToolBar* bar);
    QWidget* makeCharsetBox(QToolBar* bar);
    QToolButton* makeColorButton(
        QToolBar* bar, const QString& tip, Color DesignerStyle::*color, int tag);
    bool commandEnabled(CommandEnabled rule, unsigned selectionKind);
    void buildCentre();
    void buildStatusBar();
    void pageProperties();
    void place();
    void updateRulers();
    void syncStyleControls();
    void updateControlStates();
    void rebuildRecentMenus();
    void styleClick(int tag, bool checked = false, int vertical = 0);
    void chooseColor(QToolButton* button, Color& target, int tag);
    void chooseLineWidth();
    void preview();
    void updateReadouts();
    void deleteSelectionCommand();
    bool handleKey(QKeyEvent* event);
    // The palettes give the focus back to the design surface.
    void releasePaletteFocus();

    DesignerDocument m_doc;
    SurfaceController m_surface { m_doc };
    DesignerSettings m_settings;
    DesignSurface* m_surfaceWidget = nullptr;
    QWidget* m_surfaceHolder = nullptr;
    QScrollArea* m_scroll = nullptr;
    Ruler* m_hRuler = nullptr;
    Ruler* m_vRuler = nullptr;
    QToolButton* m_unitButton = nullptr;
    TVelTabSet* m_tabs = nullptr;
    QLabel* m_position = nullptr;
    QLabel* m_size = nullptr;
    QLabel* m_connection = nullptr;
    QToolButton* m_closeConnection = nullptr;
    QLabel* m_status = nullptr;
    std::map<QString, QAction*> m_actions;
    std::map<CommandGroup, QActionGroup*> m_groups;
    std::map<Tool, QAction*> m_toolActions;
    QMenu* m_reopenMenu = nullptr;
    QMenu* m_openDropDown = nullptr;
    QToolBar* m_speedBar = nullptr;
    QToolBar* m_textStyles = nullptr;
    QToolBar* m_objectStyles = nullptr;
    QToolBar* m_tools = nullptr;
    QFontComboBox* m_fontName = nullptr;
    QComboBox* m_fontSize = nullptr;
    QComboBox* m_charset = nullptr;
    QToolButton* m_fillColor = nullptr;
    QToolButton* m_lineColor = nullptr;
    QToolButton* m_fontColor = nullptr;
    QToolButton* m_lineWidth = nullptr;
    TColorPalette* m_palette = nullptr;
    bool m_updatingControls = false;
    bool m_closing = false;
};

} // namespace omx::designer
