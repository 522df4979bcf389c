// Row multi-selection of the grid widget: key sequences and mouse presses
// against the rows they leave selected, bookmarks that follow their records,
// Tab wrapping and the highlighted drawing of selected rows.

#include "grid_fixture.h"

#include <algorithm>
#include <vector>

namespace omx::controls
{
namespace
{

// Fixture over GridWidget that turns row multi-selection on before each test.
// ShiftSelectsNothingWithoutMultiSelect and the highlight test switch it off again.
class GridSelection : public GridWidget
{
protected:
    void SetUp() override
    {
        GridWidget::SetUp();
        // Set after the base SetUp so that each test here starts with multi-selection on.
        m_model.MultiSelect = true;
    }

    // The selected record numbers, in record order.
    std::vector<int> selected()
    {
        // Each bookmark is mapped to its current record number, and results of 0 or less are
        // dropped. The list is sorted so it compares with expectations written in record order,
        // whatever order the items come in.
        std::vector<int> rows;
        for (const auto& b : m_grid->SelectedRows().items())
            if (const int r = m_ds->recNoOf(b); r > 0)
                rows.push_back(r);
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    // A pixel of a cell's fill, left of and above where its text starts.
    unsigned fill(const QImage& image, int col, int row)
    {
        // One pixel up and to the left of the text start lies in the cell's background. The mask
        // drops the alpha byte so the result compares with 0xRRGGBB values.
        return image.pixel(cellPoint(col, row) - QPoint(1, 1)) & 0xFFFFFFu;
    }
};

struct Stroke {
    int key;
    Qt::KeyboardModifiers mods = Qt::NoModifier;
};

// One scenario: the record made current first, the keys pressed, the sorted record numbers
// expected selected, the record expected current, and the model's ClearSelection setting.
struct KeyCase {
    const char* name;
    int start; // current record before the keys
    std::vector<Stroke> keys;
    std::vector<int> selected;
    int current;
    bool clearSelection = true;
};

TEST_F(GridSelection, KeySequencesSelectRows)
{
    const auto shift = Qt::ShiftModifier;
    // Used for the Page Down case. One Shift+Down from record 1 makes 2 current, and Page Down
    // then moves by this many rows.
    const int rows = m_grid->visibleRowCount();
    const Stroke sDown { Qt::Key_Down, shift };
    const Stroke sUp { Qt::Key_Up, shift };
    // Trace of the third case. Starting at 5, two Shift+Up select 3 to 5 with 3 current. Three
    // Shift+Down then deselect 3 and 4, reach the anchor 5, and add 6, so 5 and 6 stay selected
    // with 6 current.
    const std::vector<KeyCase> cases = {
        { "Shift+Down selects from the anchor", 1, { sDown, sDown, sDown }, { 1, 2, 3, 4 }, 4 },
        { "back towards the anchor deselects", 1, { sDown, sDown, sDown, sUp, sUp }, { 1, 2 }, 2 },
        { "through the anchor to the other side", 5, { sUp, sUp, sDown, sDown, sDown }, { 5, 6 },
            6 },
        { "Shift+Up at the first record", 1, { sUp }, { 1 }, 1 },
        { "a plain move clears", 1, { sDown, sDown, { Qt::Key_Down } }, {}, 4 },
        { "without ClearSelection a plain move keeps it", 1, { sDown, sDown, { Qt::Key_Down } },
            { 1, 2, 3 }, 4, false },
        { "and the next Shift move starts a new anchor", 1,
            { sDown, { Qt::Key_Down }, sDown, sUp, sUp }, { 1, 2, 3 }, 2, false },
        { "Page Down clears", 1, { sDown, { Qt::Key_PageDown } }, {}, 2 + rows },
        { "Ctrl+Down clears", 1, { sDown, { Qt::Key_Down, Qt::ControlModifier } }, {}, 3 },
        { "Ctrl+Home clears", 3, { sDown, { Qt::Key_Home, Qt::ControlModifier } }, {}, 1 },
        { "Escape clears", 1, { sDown, sDown, { Qt::Key_Escape } }, {}, 3 },
        { "Right without row selection keeps it", 1, { sDown, { Qt::Key_Right } }, { 1, 2 }, 2 },
        { "Tab inside the record keeps it", 1, { sDown, { Qt::Key_Tab } }, { 1, 2 }, 2 },
        { "Tab wrapping to the next record clears", 1,
            { sDown, { Qt::Key_Tab }, { Qt::Key_Tab }, { Qt::Key_Tab } }, {}, 3 },
    };
    // The two Tab cases rely on Tab moving between cells.
    m_model.setOption(dgTabs, true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_model.ClearSelection = c.clearSelection;
        // Starting from column 0 matters for the Tab cases. Column 2 is the last one, so the third
        // Tab wraps to the next record.
        m_grid->setDataset(m_ds.get()); // a new selection
        m_grid->selectColumn(0, false);
        m_ds->setRecNo(c.start);
        for (const auto& k : c.keys)
            key(k.key, k.mods);
        EXPECT_EQ(selected(), c.selected);
        EXPECT_EQ(m_ds->recNo(), c.current);
    }
}

// Shift+Down still moves the current record, from 1 to 3, but without MultiSelect nothing is added
// to the selection.
TEST_F(GridSelection, ShiftSelectsNothingWithoutMultiSelect)
{
    m_model.MultiSelect = false;
    key(Qt::Key_Down, Qt::ShiftModifier);
    key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(m_ds->recNo(), 3);
    EXPECT_EQ(m_grid->SelectedRows().Count(), 0);
}

TEST_F(GridSelection, MousePressesToggleExtendAndReset)
{
    // Maps record r to a point in column 1 of visible row r-1. This holds while record 1 is the
    // top visible row.
    const auto row = [&](int r) { return cellPoint(1, r - 1); };
    click(row(2));
    EXPECT_EQ(selected(), (std::vector<int> { 2 })) << "a plain press selects the row";
    click(row(4), Qt::ControlModifier);
    click(row(6), Qt::ControlModifier);
    EXPECT_EQ(selected(), (std::vector<int> { 2, 4, 6 }));
    click(row(4), Qt::ControlModifier);
    EXPECT_EQ(selected(), (std::vector<int> { 2, 6 })) << "Ctrl toggles";
    EXPECT_EQ(m_ds->recNo(), 4);
    // Ctrl left record 4 current. The Shift press on 3 fills the range from 3 up to 6, adding 3, 4
    // and 5.
    click(row(3), Qt::ShiftModifier);
    EXPECT_EQ(selected(), (std::vector<int> { 2, 3, 4, 5, 6 }))
        << "Shift selects back to the last selected row";
    // A Shift press on a row that is already selected removes only that row.
    click(row(3), Qt::ShiftModifier);
    EXPECT_EQ(selected(), (std::vector<int> { 2, 4, 5, 6 })) << "and toggles a selected one off";
    click(row(1));
    EXPECT_EQ(selected(), (std::vector<int> { 1 }));
    m_model.ClearSelection = false;
    // With ClearSelection off, a plain press leaves no row selected, but record 5 still becomes
    // current.
    click(row(5));
    EXPECT_EQ(selected(), (std::vector<int> {})) << "without ClearSelection nothing stays";
    EXPECT_EQ(m_ds->recNo(), 5);

    // A press starts a new keyboard anchor at the pressed row.
    key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(selected(), (std::vector<int> { 5, 6 }));
}

TEST_F(GridSelection, SelectedRowsFollowTheirRecords)
{
    // From record 1, two Shift+Down select records 1, 2 and 3.
    key(Qt::Key_Down, Qt::ShiftModifier);
    key(Qt::Key_Down, Qt::ShiftModifier); // records 1 to 3
    // The table has 500 records. Sorted by descending id, ids 1 to 3 become records 498 to 500,
    // and isSelected is checked by record number.
    m_ds->sort("id DESC");
    EXPECT_EQ(selected(), (std::vector<int> { 498, 499, 500 }));
    EXPECT_FALSE(m_grid->SelectedRows().isSelected(1));
    EXPECT_TRUE(m_grid->SelectedRows().isSelected(500));

    // After the descending sort, record 499 holds id 2. Refresh drops the bookmark of the deleted
    // record, so two remain.
    m_ds->setRecNo(499); // id 2
    m_ds->deleteRecord();
    m_grid->SelectedRows().Refresh();
    EXPECT_EQ(m_grid->SelectedRows().Count(), 2) << "a deleted record leaves the selection";
    m_ds->requery();
    EXPECT_FALSE(m_grid->SelectedRows().isSelected(1))
        << "bookmarks of an old reading match nothing";
}

// Column 2 is the last column. Tab from it goes to column 0 of the next record, and Backtab
// reverses that move.
TEST_F(GridSelection, TabWrapsAcrossRecords)
{
    m_model.setOption(dgTabs, true);
    m_grid->selectColumn(2, false);
    key(Qt::Key_Tab);
    EXPECT_EQ(m_ds->recNo(), 2);
    EXPECT_EQ(m_grid->selectedColumn(), 0);
    key(Qt::Key_Backtab);
    EXPECT_EQ(m_ds->recNo(), 1);
    EXPECT_EQ(m_grid->selectedColumn(), 2);

    // On the last record Tab appends when records may be added.
    m_ds->last();
    m_model.EditOnly = true;
    key(Qt::Key_Tab);
    EXPECT_EQ(m_ds->state(), db::DatasetState::Browse) << "an edit-only grid adds nothing";
    EXPECT_EQ(m_grid->selectedColumn(), 0);
    m_model.EditOnly = false;
    // Back on the last column of the last record, a writable grid appends a record on Tab.
    m_grid->selectColumn(2, false);
    key(Qt::Key_Tab);
    EXPECT_EQ(m_ds->state(), db::DatasetState::Insert);
    // Three Tabs run across the new record's columns and wrap back to column 0 while the dataset
    // stays in Insert.
    key(Qt::Key_Tab);
    key(Qt::Key_Tab);
    key(Qt::Key_Tab);
    EXPECT_EQ(m_ds->state(), db::DatasetState::Insert) << "an untouched new record stays last";
    EXPECT_EQ(m_grid->selectedColumn(), 0);
    // Escape cancels the insert, so the count stays at 500.
    key(Qt::Key_Escape);
    EXPECT_EQ(m_ds->recordCount(), 500);
}

TEST_F(GridSelection, InsertKeyAddsARecordWhenWritable)
{
    // Records 1 and 2 are selected. An Insert key that does nothing must keep them, and a real
    // insert clears them.
    key(Qt::Key_Down, Qt::ShiftModifier);
    m_model.EditOnly = true;
    key(Qt::Key_Insert);
    EXPECT_EQ(m_ds->state(), db::DatasetState::Browse);
    EXPECT_EQ(selected(), (std::vector<int> { 1, 2 })) << "no insert, no clearing";
    m_model.EditOnly = false;
    key(Qt::Key_Insert);
    EXPECT_EQ(m_ds->state(), db::DatasetState::Insert);
    EXPECT_EQ(m_grid->SelectedRows().Count(), 0);
}

TEST_F(GridSelection, SelectedRowsAreDrawnHighlighted)
{
    const Color hc = ColorToRGB(clHighlight);
    // Packs the highlight colour as 0xRRGGBB to match the masked pixels from fill.
    const unsigned highlight = redOf(hc) << 16 | greenOf(hc) << 8 | blueOf(hc);
    m_grid->selectColumn(1, false);
    key(Qt::Key_Down, Qt::ShiftModifier);
    key(Qt::Key_Down, Qt::ShiftModifier); // records 1 to 3, the third current
    // Visible row 5 is record 6, added to the selection by Ctrl.
    click(cellPoint(0, 5), Qt::ControlModifier); // and record 6
    m_grid->selectColumn(1, false);
    const QImage image = paint();
    // Records 1 and 6 (visible rows 0 and 5) must be highlighted in every column. Record 4 (row 3)
    // was never selected.
    for (int col = 0; col < 3; ++col) {
        SCOPED_TRACE(col);
        EXPECT_EQ(fill(image, col, 0), highlight) << "every cell of a selected row";
        EXPECT_EQ(fill(image, col, 5), highlight);
        EXPECT_NE(fill(image, col, 3), highlight);
    }
    // The selection is unchanged, but with MultiSelect off record 1 is drawn without the
    // highlight.
    m_model.MultiSelect = false;
    const QImage plain = paint();
    EXPECT_NE(fill(plain, 0, 0), highlight) << "only while MultiSelect is on";
}

} // namespace
} // namespace omx::controls
