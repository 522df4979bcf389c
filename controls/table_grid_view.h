#pragma once

#include "controls/table_column.h"
#include "controls/table_field_props.h"

#include <string>
#include <vector>

namespace omx::db
{
class Field;
} // namespace omx::db

namespace omx::controls
{

// The contract between a table object and the grid that shows it: what the
// table object needs from the grid. A table object works without one (headless: one visible column
// per field, no editor, no scrolling); a grid attaches itself to the table object (AttachView) and
// is then told about every change of the dataset through the notify calls, which arrive after the
// table object's own handling (record variables) and never while the dataset's controls are
// disabled, except for datasetReopened.
class TableGridView
{
public:
    virtual ~TableGridView() = default;

    // The grid's columns in display order.
    virtual std::vector<TableColumn> columns() const = 0;
    // The in-place editor is shown (its text may not be in the record yet).
    virtual bool editorActive() const = 0;
    // Leaves editor mode, writing the editor's text into the field.
    virtual void leaveEditorMode() = 0;
    // Leaves editor mode, dropping what the editor holds.
    virtual void cancelEditorMode() = 0;
    // The scroll bar's thumb is being dragged: record changes then run no
    // subroutine until the drag ends (the grid calls RunRecordChangeSub).
    virtual bool scrolling() const = 0;
    // The window has a parent (is shown inside a host object).
    virtual bool shown() const = 0;
    // The grid selects the column of a search match (index into columns())
    // and, with `focus`, takes the keyboard focus.
    virtual void selectColumn(int column, bool focus) = 0;
    // The grid's selected column (index into columns()), -1 when none.
    virtual int selectedColumn() const = 0;
    // Whole rows are selected (a continued search goes on at the next record).
    virtual bool rowSelect() const = 0;
    // The data row (1: the first shown) on which the current record shows;
    // 0 when the grid is not on screen.
    virtual int currentRow() const = 0;
    // Scrolls so that the current record shows on data row `row`.
    virtual void showCurrentOnRow(int row) = 0;
    // The keyboard focus is in the table window (the grid or its editors).
    virtual bool hasFocusInside() const = 0;
    // The in-cell editors are taken off before a re-query and set up after.
    virtual void clearCellEditors() = 0;
    virtual void setupCellEditors() = 0;
    // The saved column settings are applied after every open.
    virtual void applyColumnProps(const std::vector<TFieldPropsRec>& props) = 0;
    // The sort list changed (title markers).
    virtual void sortChanged() = 0;
    // The navigator's hints changed (omxTranslateHints): a shown navigator
    // takes them at once.
    virtual void navigatorHintsChanged() { }

    // Dataset notifications (see above).
    virtual void datasetDataChanged(db::Field* field) = 0;
    virtual void datasetStateChanged() = 0;
    virtual void datasetReopened() = 0;
    // Report runs unbind the grid from the dataset and bind it again.
    virtual void setBound(bool bound) = 0;
};

} // namespace omx::controls
