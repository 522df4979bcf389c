#pragma once

#include "imaging/image_view.h"
#include "report/model.h"

#include <array>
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

// Page: what Page Properties changed on a page (its paper, margins, columns
// and background) with the objects as they lay before (the paper change
// moves partitions onto a smaller page).
enum class UndoKind : std::uint8_t { Inserted = 0, Deleted = 1, Changed = 2, ZOrder = 3, Page = 4 };

// What Page Properties may change on a page, kept to be put back.
class PageSettings
{
public:
    explicit PageSettings(const report::TfrPage& page)
        : m_paperSize(page.PaperSize)
        , m_paperWidth(page.PaperWidth)
        , m_paperHeight(page.PaperHeight)
        , m_margins(page.Margins)
        , m_orientation(page.Orientation)
        , m_continueOnPrevious(page.ContinueOnPrevious)
        , m_useMargins(page.UseMargins)
        , m_prnInfo(page.PrnInfo)
        , m_columnCount(page.ColumnCount)
        , m_columnGap(page.ColumnGap)
        , m_backgroundMode(page.BackgroundMode)
    {
        if (page.Background) {
            m_background = std::make_unique<imaging::TTQImageView>();
            m_background->Assign(*page.Background);
        }
    }

    // The paper alone: size, orientation and what the printer made of them.
    void restorePaper(report::TfrPage& page) const
    {
        page.PaperSize = m_paperSize;
        page.PaperWidth = m_paperWidth;
        page.PaperHeight = m_paperHeight;
        page.Orientation = m_orientation;
        page.PrnInfo = m_prnInfo;
    }

    void restore(report::TfrPage& page) const
    {
        page.PaperSize = m_paperSize;
        page.PaperWidth = m_paperWidth;
        page.PaperHeight = m_paperHeight;
        page.Margins = m_margins;
        page.Orientation = m_orientation;
        page.ContinueOnPrevious = m_continueOnPrevious;
        page.UseMargins = m_useMargins;
        page.PrnInfo = m_prnInfo;
        page.ColumnCount = m_columnCount;
        page.ColumnGap = m_columnGap;
        page.BackgroundMode = m_backgroundMode;
        if (m_background)
            page.SetBackground(*m_background);
        else
            page.ClearBackground();
    }

private:
    int m_paperSize, m_paperWidth, m_paperHeight;
    std::array<int, 4> m_margins;
    std::uint8_t m_orientation;
    std::int16_t m_continueOnPrevious, m_useMargins;
    report::PrinterPageInfo m_prnInfo;
    int m_columnCount, m_columnGap;
    std::uint8_t m_backgroundMode;
    std::unique_ptr<imaging::TTQImageView> m_background;
};

struct UndoItem {
    int objectId = 0;
    std::unique_ptr<report::TfrView> copy; // Deleted and Changed
    int listIndex = 0;
    report::TfrView* remembered = nullptr; // while a z-order entry is applied
    // A sub-report whose insertion added its page (the last one): taking the
    // insertion back removes that page while it is still empty and last,
    // and putting it back adds it again.
    int addedPage = -1;
};

struct UndoEntry {
    UndoKind kind = UndoKind::Inserted;
    int page = 0;
    std::vector<UndoItem> items; // in the order of the page's object list
    std::shared_ptr<const PageSettings> settings; // Page: the page's settings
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
