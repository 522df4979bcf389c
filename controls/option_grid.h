#pragma once

// The key/value option grid: two columns that edit lines of the form name,
// "=", value. The left column shows each key (or a caption given for it)
// behind a mark that tells whether the row's option is on (a click on the
// mark switches it), the right column the value, edited in place in the way
// the row's settings (TItemProp) ask for. Rows are grid rows: the line of a
// row is row - FixedRows().

#include "base/color.h"
#include "controls/option_grid_editor.h"
#include "controls/value_list_strings.h"

#include <QAbstractScrollArea>
#include <QImage>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace omx::controls
{

// The grid options of the class library's grids that this grid reads.
enum TGridOption : unsigned {
    goFixedVertLine = 0x1,
    goFixedHorzLine = 0x2,
    goVertLine = 0x4,
    goHorzLine = 0x8,
    goRangeSelect = 0x10,
    goDrawFocusSelected = 0x20,
    goRowSizing = 0x40,
    goColSizing = 0x80,
    goRowMoving = 0x100,
    goColMoving = 0x200,
    goEditing = 0x400,
    goTabs = 0x800,
    goRowSelect = 0x1000,
    goAlwaysShowEditor = 0x2000,
    goThumbTracking = 0x4000,
};
using TGridOptions = unsigned;

class TTessaryPropertyGrid : public QAbstractScrollArea, private TValueListOwner
{
public:
    explicit TTessaryPropertyGrid(QWidget* parent = nullptr);
    ~TTessaryPropertyGrid() override;

    // ---- properties ----------------------------------------------------------
    TValueListStrings& Strings() { return m_strings; }
    const TValueListStrings& Strings() const { return m_strings; }
    // Copies the lines and their settings.
    virtual void SetStrings(const TValueListStrings& strings);
    const std::vector<std::string>& TitleCaptions() const { return m_titleCaptions; }
    void SetTitleCaptions(const std::vector<std::string>& captions);
    TDisplayOptions DisplayOptions() const { return m_displayOptions; }
    void SetDisplayOptions(TDisplayOptions options);
    TKeyOptions KeyOptions() const { return m_keyOptions; }
    void SetKeyOptions(TKeyOptions options);
    TGridOptions Options() const { return m_options; }
    // Raises for goColMoving.
    void SetOptions(TGridOptions options);
    int DropDownRows() const { return m_dropDownRows; }
    void SetDropDownRows(int rows);
    Color FixedColor() const { return m_fixedColor; }
    void SetFixedColor(Color color);
    Color FixedFontColor() const { return m_fixedFontColor; }
    void SetFixedFontColor(Color color);
    Color GridLineColor() const { return m_gridLineColor; }
    void SetGridLineColor(Color color);
    bool CustomTitleSpacing() const { return m_customTitleSpacing; }
    void SetCustomTitleSpacing(bool on);
    int DefaultRowHeight() const { return m_defaultRowHeight; }
    void SetDefaultRowHeight(int height);
    int GridLineWidth() const { return 1; }

    int FixedRows() const { return m_fixedRows; }
    int ColCount() const { return 2; }
    int RowCount() const { return m_rowCount; }
    int ColWidth(int col) const { return m_colWidths[col == 0 ? 0 : 1]; }
    void SetColWidth(int col, int width);
    int Col() const { return m_col; }
    int Row() const { return m_row; }
    int TopRow() const { return m_topRow; }
    // Moves to a cell through the selection rules; false when refused.
    bool FocusCell(int col, int row);

    // ---- rows ----------------------------------------------------------------
    virtual std::string GetCell(int col, int row) const;
    virtual void SetCell(int col, int row, const std::string& value);
    // The row of a key (name lookup without case); false when missing.
    bool FindRow(std::string_view keyName, int& row) const;
    std::string GetKey(int row) const { return GetCell(0, row); }
    std::string GetValue(std::string_view keyName) const;
    // Sets the key's value, or appends an active row for a missing key.
    void SetValue(std::string_view keyName, const std::string& value);
    // Fills the current row when it is an empty row; else appends (Append)
    // or inserts before the current row. Returns the row.
    int InsertRow(const std::string& keyName, const std::string& value, bool append, bool active);
    // The settings of a grid row or of a key, created when missing; an
    // unknown key raises.
    TItemProp& GetItemProp(int row);
    TItemProp& GetItemProp(std::string_view keyName);
    void InvalidateCell(int col, int row);
    void DeleteRow(int row);
    // Moves a row's line (with its settings) to another row.
    void MoveRow(int fromRow, int toRow);
    void BeginUpdate();
    void EndUpdate();

    // ---- the edit-text path --------------------------------------------------
    std::string GetEditText(int col, int row) const;
    // Writes an edited text (the key through the pending-key rule).
    void SetEditText(int col, int row, const std::string& value);
    std::string GetEditMask(int col, int row) const;
    int GetEditLimit() const;
    // The current row holds a password (TItemProp::Secret).
    bool EditSecret() const;
    bool CanEditModify() const;
    // How the editor edits a cell: column 0 always esSimple.
    TEditStyleEx EditStyleFor(int col, int row) const;
    // The items of a row's drop-down: its PickList, then OnGetPickList.
    void FillPickList(int col, int row, std::vector<std::string>& items) const;
    // The pending key: a refused key text that a second entry writes.
    const std::string& PendingKey() const { return m_pendingKey; }

    // ---- editor --------------------------------------------------------------
    TCustomInplaceEdit* InplaceEditor() const { return m_editor.get(); }
    bool EditorShowing() const;
    // Writes the editor's text into its cell when it was modified.
    void CommitEditor();
    // Escape: a modified editor is reset to the cell's value; else an
    // empty current row is deleted.
    void RestoreCurrentRow();
    // Keys the editor does not handle itself; true when consumed.
    bool HandleGridKey(int key, Qt::KeyboardModifiers modifiers);

    // The rectangle of a cell in viewport coordinates (empty when hidden).
    QRect CellRect(int col, int row) const;

    // ---- events --------------------------------------------------------------
    std::function<void(const std::string& keyName, std::vector<std::string>& values)> OnGetPickList;
    // May throw to refuse the value.
    std::function<void(int col, int row, const std::string& keyName, const std::string& keyValue)>
        OnValidate;
    std::function<void()> OnEditButtonClick;
    std::function<void()> OnStringsChange;
    std::function<void()> OnStringsChanging;
    std::function<void(int col, int row, std::string& mask)> OnGetEditMask;
    std::function<void(int col, int row, std::string& text)> OnGetEditText;
    // The grid's own double-click handler.
    std::function<void()> OnDblClick;

protected:
    virtual void AdjustColWidths();
    virtual void AdjustRowCount();
    virtual void DoOnValidate();
    // The selection rule; may delete an empty current row.
    virtual bool SelectCell(int col, int row);

    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    TKeyOptions valueListKeyOptions() const override { return m_keyOptions; }
    void valueListChanging() override;
    void valueListChanged() override;
    void itemPropChanged() override;

    void paintGrid(QPainter& p);
    void drawCell(QPainter& p, int col, int row, const QRect& rect);
    void drawKeyCell(QPainter& p, int row, const QRect& rect, TItemProp* prop);
    void drawValueCell(QPainter& p, int row, const QRect& rect, TItemProp* prop, bool selected);
    int rowTop(int row) const;
    int visibleRowCount() const;
    void scrollToCurrent();
    void moveTo(int col, int row);
    void setCurrent(int col, int row);
    bool currentRowEmpty() const;
    void refreshAfterChange();
    void updateEditor();
    void hideEditor();
    void onFocusChanged(QWidget* old, QWidget* now);
    void exitGrid();
    void clickCell(const QPoint& pos);
    bool insideGrid(QWidget* widget) const;

    TValueListStrings m_strings;
    std::vector<std::string> m_titleCaptions { "Key", "Value" };
    TDisplayOptions m_displayOptions = doColumnTitles | doAutoColResize | doKeyColFixed;
    TKeyOptions m_keyOptions = 0;
    TGridOptions m_options = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine
        | goColSizing | goEditing | goAlwaysShowEditor | goThumbTracking;
    int m_dropDownRows = 8;
    Color m_fixedColor;
    Color m_fixedFontColor;
    Color m_gridLineColor;
    bool m_customTitleSpacing = true;
    int m_defaultRowHeight = 18;
    int m_fixedRows = 1;
    int m_rowCount = 2;
    int m_colWidths[2] = { 150, 150 };
    int m_col = 1;
    int m_row = 1;
    int m_topRow = 1;
    int m_updateCount = 0;
    int m_updateLineCount = 0;
    bool m_adjustingCols = false;
    bool m_deleting = false;
    bool m_exiting = false;
    std::string m_pendingKey;
    bool m_sizing = false; // a drag of the line after column 0
    int m_sizingOffset = 0;
    QImage m_activeMark;
    QImage m_inactiveMark;
    std::unique_ptr<TCustomInplaceEdit> m_editor;
    bool m_editorShown = false;
    QMetaObject::Connection m_focusConnection;
};

} // namespace omx::controls
