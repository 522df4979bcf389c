#pragma once

#include "report/model.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

// The designer's bounded history of object changes on the design pages:
// an undo and a redo stack of at most 100 entries each. An entry keeps the
// object id of objects that were inserted, a copy of each object that was
// deleted or changed, and the list position of every object for a stacking
// change. Applying an entry pushes its opposite onto the other stack
// (DesignerDocument does that), so one routine serves undo and redo.

namespace omx::designer
{

enum class UndoKind : std::uint8_t { Inserted = 0, Deleted = 1, Changed = 2, ZOrder = 3 };

struct UndoItem {
    int objectId = 0;
    std::unique_ptr<report::TfrView> copy; // Deleted and Changed
    int listIndex = 0;
    report::TfrView* remembered = nullptr; // while a z-order entry is applied
};

struct UndoEntry {
    UndoKind kind = UndoKind::Inserted;
    int page = 0;
    std::vector<UndoItem> items; // in the order of the page's object list
};

class UndoHistory
{
public:
    static constexpr int MaxEntries = 100;

    // A copy of `view` for an entry: same class, settings and object id.
    static std::unique_ptr<report::TfrView> copyOf(const report::TfrView& view);

    // Builds an entry from (object, list index) pairs and pushes it; the
    // oldest entry goes when the stack is full.
    void push(bool undoStack, UndoKind kind, int page,
        const std::vector<std::pair<report::TfrView*, int>>& pairs);
    bool empty(bool undoStack) const { return stack(undoStack).empty(); }
    int count(bool undoStack) const { return static_cast<int>(stack(undoStack).size()); }
    UndoEntry& top(bool undoStack) { return stack(undoStack).back(); }
    UndoEntry pop(bool undoStack);
    void clear(bool undoStack) { stack(undoStack).clear(); }
    // Every entry of both stacks (a change that moves objects for the
    // author updates the copies they keep).
    template <typename F> void forEachEntry(F&& f)
    {
        for (auto& e : m_undo)
            f(e);
        for (auto& e : m_redo)
            f(e);
    }
    void clearAll()
    {
        m_undo.clear();
        m_redo.clear();
    }

private:
    std::deque<UndoEntry>& stack(bool undoStack) { return undoStack ? m_undo : m_redo; }
    const std::deque<UndoEntry>& stack(bool undoStack) const { return undoStack ? m_undo : m_redo; }
    std::deque<UndoEntry> m_undo;
    std::deque<UndoEntry> m_redo;
};

} // namespace omx::designer
