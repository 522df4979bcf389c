#pragma once

// The grid side of a table object: the grid's settings and columns
// (TVelGridModel), which exist whether or not a display does, and, once the
// table is shown in a host object, the table window itself (the grid and
// the navigator bar) parented into that object's widget.

#include "controls/table_grid_view.h"
#include "controls/vel_grid_model.h"
#include "db/connection_string.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QImage;
class QWidget;

namespace omx::controls
{
class TPrintReport;
class TVelDBGrid;
} // namespace omx::controls

namespace omx::db
{
class Value;
} // namespace omx::db

namespace omx::plugin
{

class TADOTableForm;

class TableGridWindow : public controls::TableGridView
{
public:
    explicit TableGridWindow(TADOTableForm& table);
    ~TableGridWindow() override;

    controls::TVelGridModel& model() { return m_model; }
    // The widget grid, null until the window is created (needs a display).
    controls::TVelDBGrid* grid() const;
    // The table window; created on first use when a QApplication exists.
    QWidget* window();
    bool navigatorVisible() const { return m_navigatorVisible; }
    void setNavigatorVisible(bool on);
    // Navigator buttons (bit n: button n of First, Prior, Next, Last,
    // Insert, Delete, Edit, Post, Cancel, Refresh) and width.
    void setNavigatorButtons(unsigned buttons, int width);
    // The navigator's delete button asks first.
    void setConfirmDelete(bool on);
    const std::string& savedColumnOrder() const { return m_columnOrder; }
    void setSavedColumnOrder(const std::string& order) { m_columnOrder = order; }
    // Moves and sizes the window to fill its parent (the fit code); false
    // when nothing had to change.
    bool fitToParent();
    // The window's answer to the host object's message codes.
    int hostObjectMessage(int code, QImage* image);
    // Changes of the model's settings reach the widget.
    void settingsChanged();
    void setBackgroundPicture(const std::string& fileName);

    // ---- TableGridView ---------------------------------------------------------------
    std::vector<controls::TableColumn> columns() const override;
    bool editorActive() const override;
    void leaveEditorMode() override;
    void cancelEditorMode() override;
    bool scrolling() const override;
    bool shown() const override;
    void selectColumn(int column, bool focus) override;
    int selectedColumn() const override;
    bool rowSelect() const override;
    int currentRow() const override;
    void showCurrentOnRow(int row) override;
    bool hasFocusInside() const override;
    void clearCellEditors() override { }
    void setupCellEditors() override { }
    void applyColumnProps(const std::vector<controls::TFieldPropsRec>& props) override;
    void sortChanged() override;
    void navigatorHintsChanged() override;
    void datasetDataChanged(db::Field* field) override;
    void datasetStateChanged() override;
    void datasetReopened() override;
    void setBound(bool bound) override;

    // A value list for `field`: the grid edits it with a list of the lookup
    // table's `displayField`, storing its `keyField`. The lookup table is
    // found by its Table ID in the same database each time (it may close).
    // A second list for the same field replaces the first.
    void defineValueList(const std::string& field, const std::string& lookupTableId,
        const std::string& keyField, const std::string& displayField);
    // The items and keys of the value list of column `col`; false when none.
    bool valueList(int col, std::vector<std::string>& items, std::vector<db::Value>& keys);

    // Column order: every column hidden, then the named ones shown in order.
    void applyColumnOrder(const std::string& fields);

    // The list printer of the table, made on first use and kept with its
    // header and footer lines until the table closes.
    controls::TPrintReport& listPrinter();

private:
    void createWindow();
    // The in-cell control of column `col` (made on first use): a date or
    // time picker, or a memo editor for a memo field; null for a column of
    // another type.
    QWidget* cellControl(int col);
    QWidget* cellMemo(const controls::TGridColumn& c);
    void layoutWindow();

    TADOTableForm& m_table;
    controls::TVelGridModel m_model;
    std::string m_columnOrder;
    int m_selectedCol = -1; // while there is no widget
    bool m_navigatorVisible = true;
    bool m_confirmDelete = true;
    unsigned m_navigatorButtons = 0x3FF;
    int m_navigatorWidth = 240;
    struct ValueList {
        std::string field;
        std::string lookupTableId;
        std::string keyField;
        std::string displayField;
    };
    std::vector<ValueList> m_valueLists;
    std::unique_ptr<controls::TPrintReport> m_listPrinter;
    struct Widgets;
    std::unique_ptr<Widgets> w;
};

// The grid side of a table object, created and attached on first use.
TableGridWindow& GridWindowOf(TADOTableForm& table);

// The editor a date-time column gets: Date or Time for a column of an
// Access or Excel database whose display format names only dates
// (C, D, M, Y) or only times (C, H, N, S, T); the type itself otherwise.
db::FieldType DateTimeEditorKind(
    db::DatabaseKind databaseKind, const std::string& displayFormat, db::FieldType type);

} // namespace omx::plugin
