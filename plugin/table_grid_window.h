#pragma once

// The grid side of a table object: the grid's settings and columns
// (TVelGridModel), which exist whether or not a display does, and, once the
// table is shown in a host object, the table window itself (the grid and
// the navigator bar) parented into that object's widget.

#include "controls/table_grid_view.h"
#include "controls/vel_grid_model.h"

#include <memory>
#include <string>

class QImage;
class QWidget;

namespace omx
{

class TADOTableForm;
class TVelDBGrid;

class TableGridWindow : public TableGridView
{
public:
    explicit TableGridWindow(TADOTableForm& table);
    ~TableGridWindow() override;

    TVelGridModel& model() { return m_model; }
    // The widget grid, null until the window is created (needs a display).
    TVelDBGrid* grid() const;
    // The table window; created on first use when a QApplication exists.
    QWidget* window();
    bool navigatorVisible() const { return m_navigatorVisible; }
    void setNavigatorVisible(bool on);
    // Navigator buttons (bit n: button n of First, Prior, Next, Last,
    // Insert, Delete, Edit, Post, Cancel, Refresh) and width.
    void setNavigatorButtons(unsigned buttons, int width);
    void setConfirmDelete(bool on) { m_confirmDelete = on; }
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
    void setScrollBarMode(int mode);

    // ---- TableGridView ---------------------------------------------------------------
    std::vector<TableColumn> columns() const override;
    bool editorActive() const override;
    void leaveEditorMode() override;
    bool scrolling() const override;
    bool shown() const override;
    void selectColumn(int column, bool focus) override;
    int selectedColumn() const override;
    void clearCellEditors() override { }
    void setupCellEditors() override { }
    void applyColumnProps(const std::vector<TFieldPropsRec>& props) override;
    void sortChanged() override;
    void datasetDataChanged(db::Field* field) override;
    void datasetStateChanged() override;
    void datasetReopened() override;
    void setBound(bool bound) override;

    // Column order: every column hidden, then the named ones shown in order.
    void applyColumnOrder(const std::string& fields);

private:
    void createWindow();
    void layoutWindow();

    TADOTableForm& m_table;
    TVelGridModel m_model;
    std::string m_columnOrder;
    int m_selectedCol = -1; // while there is no widget
    bool m_navigatorVisible = true;
    bool m_confirmDelete = true;
    unsigned m_navigatorButtons = 0x3FF;
    int m_navigatorWidth = 240;
    struct Widgets;
    std::unique_ptr<Widgets> w;
};

// The grid side of a table object, created and attached on first use.
TableGridWindow& GridWindowOf(TADOTableForm& table);

} // namespace omx
