/*
 * Keeps a grid's multi-selection as dataset bookmarks in two containers kept in step: m_items in
 * selection order, and m_index, a set of (generation, slot) keys used for lookups and duplicate
 * checks. Every change passes through add and remove. Record numbers are turned into bookmarks
 * through the dataset at call time, and Refresh drops from both containers the bookmarks the
 * dataset no longer accepts.
 */
#include "controls/bookmark_list.h"

#include <algorithm>

namespace omx::controls
{

void TBookmarkList::setDataset(db::Dataset* dataset)
{
    m_dataset = dataset;
    // Rebinding drops every bookmark, even when the same dataset is set again.
    Clear();
}

bool TBookmarkList::CurrentRowSelected() const
{
    if (!m_dataset || !m_dataset->active())
        return false;
    const db::Bookmark b = m_dataset->bookmark();
    // An unset bookmark, as when there is no current record, counts as not selected.
    return b.isSet() && m_index.count(keyOf(b)) != 0;
}

void TBookmarkList::SetCurrentRowSelected(bool selected)
{
    if (!m_dataset || !m_dataset->active())
        return;
    const db::Bookmark b = m_dataset->bookmark();
    if (!b.isSet())
        return;
    if (selected)
        add(b);
    else
        remove(b);
}

bool TBookmarkList::isSelected(int recNo) const
{
    if (m_index.empty() || !m_dataset || !m_dataset->active() || recNo < 1
        || recNo > m_dataset->recordCount())
        return false;
    return m_index.count(keyOf(m_dataset->bookmarkAt(recNo))) != 0;
}

void TBookmarkList::select(int recNo, bool selected)
{
    if (!m_dataset || !m_dataset->active() || recNo < 1 || recNo > m_dataset->recordCount())
        return;
    const db::Bookmark b = m_dataset->bookmarkAt(recNo);
    if (selected)
        add(b);
    else
        remove(b);
}

void TBookmarkList::selectRange(int fromRecNo, int toRecNo)
{
    if (!m_dataset || !m_dataset->active())
        return;
    // The range is clamped to the records, so selectRange(8, 3) on 5 records adds records 3 to 5,
    // and add skips any that are already selected.
    const int lo = std::max(1, std::min(fromRecNo, toRecNo));
    const int hi = std::min(m_dataset->recordCount(), std::max(fromRecNo, toRecNo));
    for (int r = lo; r <= hi; ++r)
        add(m_dataset->bookmarkAt(r));
}

void TBookmarkList::Clear()
{
    m_items.clear();
    m_index.clear();
}

void TBookmarkList::Refresh()
{
    if (!m_dataset) {
        Clear();
        return;
    }
    // One pass removes each invalid bookmark from m_items and its key from m_index.
    std::erase_if(m_items, [&](const db::Bookmark& b) {
        if (m_dataset->bookmarkValid(b))
            return false;
        m_index.erase(keyOf(b));
        return true;
    });
}

int TBookmarkList::lastSelectedRecNo() const
{
    if (!m_dataset)
        return 0;
    // Walks newest first, passing over bookmarks whose record number is 0 or less.
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it)
        if (const int r = m_dataset->recNoOf(*it); r > 0)
            return r;
    return 0;
}

void TBookmarkList::add(const db::Bookmark& b)
{
    // insert reports false for a key already present, so m_items never gets a second copy.
    if (m_index.insert(keyOf(b)).second)
        m_items.push_back(b);
}

void TBookmarkList::remove(const db::Bookmark& b)
{
    if (m_index.erase(keyOf(b)) == 0)
        return;
    m_items.erase(std::find(m_items.begin(), m_items.end(), b));
}

} // namespace omx::controls
