/*
 * Builds and removes entries of the designer's two bounded stacks of object changes. push turns
 * (object, list index) pairs into one entry. Deleted, Changed and Page entries also keep a full
 * copy of each object, while Inserted and ZOrder entries keep only ids and positions. When a stack
 * already holds MaxEntries entries, its oldest entry is dropped before the new one goes on top.
 */
#include "designer/core/undo_history.h"

namespace omx::designer
{

using report::TfrView;

std::unique_ptr<TfrView> UndoHistory::copyOf(const TfrView& view)
{
    // The copy carries the source's id: a history never uses up ids.
    auto copy = report::CreateViewByType(view.ObjectType);
    copy->Assign(view);
    copy->ObjectId = view.ObjectId;
    return copy;
}

void UndoHistory::push(
    bool undoStack, UndoKind kind, int page, const std::vector<std::pair<TfrView*, int>>& pairs)
{
    auto& s = stack(undoStack);
    if (static_cast<int>(s.size()) >= MaxEntries)
        s.pop_front();
    UndoEntry entry;
    entry.kind = kind;
    entry.page = page;
    entry.items.reserve(pairs.size());
    for (const auto& [view, index] : pairs) {
        UndoItem item;
        item.objectId = view->ObjectId;
        item.listIndex = index;
        if (kind == UndoKind::Deleted || kind == UndoKind::Changed || kind == UndoKind::Page)
            item.copy = copyOf(*view);
        entry.items.push_back(std::move(item));
    }
    s.push_back(std::move(entry));
}

UndoEntry UndoHistory::pop(bool undoStack)
{
    auto& s = stack(undoStack);
    // The stack must not be empty: back() on an empty deque is undefined, so callers check empty()
    // before popping.
    UndoEntry entry = std::move(s.back());
    s.pop_back();
    return entry;
}

} // namespace omx::designer
