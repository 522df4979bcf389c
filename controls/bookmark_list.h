#pragma once

// The rows of a grid's multi-selection, kept as the dataset's bookmarks so
// that a selected row stays selected when records are sorted, inserted or
// deleted around it. A bookmark that is no longer valid (its record was
// deleted, the dataset re-queried or closed) counts as not selected and is
// dropped by Refresh. The list does not own the dataset; it must outlive the
// list or be unbound first (setDataset(nullptr)).

#include "db/dataset.h"

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

namespace omx::controls
{

class TBookmarkList
{
public:
    // Binds the list to a dataset and clears it.
    void setDataset(db::Dataset* dataset);
    db::Dataset* dataset() const { return m_dataset; }

    // Whether the current record is selected; setting it adds or removes it.
    bool CurrentRowSelected() const;
    void SetCurrentRowSelected(bool selected);
    // Whether record `recNo` (1-based) is selected; false outside the
    // dataset's records.
    bool isSelected(int recNo) const;
    void select(int recNo, bool selected);
    // Selects every record from `fromRecNo` to `toRecNo` (either order,
    // both included).
    void selectRange(int fromRecNo, int toRecNo);
    void Clear();

    // Drops the bookmarks that are no longer valid.
    void Refresh();
    // The selected bookmarks in the order they were selected (invalid ones
    // included until Refresh).
    const std::vector<db::Bookmark>& items() const { return m_items; }
    int Count() const { return static_cast<int>(m_items.size()); }
    // The record number of the most recently selected row that is still
    // selected and valid; 0 when none.
    int lastSelectedRecNo() const;

private:
    using Key = std::pair<std::uint64_t, std::uint32_t>;
    static Key keyOf(const db::Bookmark& b) { return { b.generation, b.slot }; }
    void add(const db::Bookmark& b);
    void remove(const db::Bookmark& b);

    db::Dataset* m_dataset = nullptr;
    std::vector<db::Bookmark> m_items;
    std::set<Key> m_index;
};

} // namespace omx::controls
