// The designer's clipboard records: Copy writes the selected objects as
// type byte + object record pairs; Paste reads them back onto the current
// page, and also takes text and bitmaps other programs put there.

#include "base/byte_stream.h"
#include "base/text.h"
#include "designer/core/designer_document.h"
#include "imaging/image_view.h"
#include "report/report_file.h"

#include <algorithm>

namespace omx::designer
{

using report::TfrView;

const char* const ClipboardFormatName = "CF_TESSARYRPTDATA";

std::vector<std::uint8_t> DesignerDocument::copyRecords() const
{
    MemoryStream out;
    for (const auto& view : page().Objects) {
        if (!view->Unplaced)
            continue;
        const std::uint8_t type = view->ObjectType;
        out.write(&type, 1);
        const bool prepared = view->PreparedMode;
        view->PreparedMode = false;
        view->SaveToStream(out);
        view->PreparedMode = prepared;
    }
    return out.data();
}

void DesignerDocument::pasteRecords(const std::vector<std::uint8_t>& block)
{
    if (block.size() > MaxClipboardBlock)
        throw ClipboardError("The clipboard holds more report data than the designer reads ("
            + std::to_string(block.size() >> 20) + " MB).");
    // Everything is read before anything is pasted: a damaged or hostile
    // block pastes nothing. Reading is bounded by the block like a file.
    std::vector<std::unique_ptr<TfrView>> read;
    MemoryStream in(block);
    try {
        while (in.position() < in.size()) {
            std::uint8_t type = 0;
            in.read(&type, 1);
            auto view = m_report->CreateView(type);
            if (!view)
                throw ClipboardError("object type " + std::to_string(type));
            view->LoadFromStream(in);
            view->Unplaced = false;
            read.push_back(std::move(view));
        }
    } catch (const std::exception& error) {
        throw ClipboardError(
            std::string("The clipboard does not hold report objects the designer can read: ")
            + error.what());
    }

    clearSelection();
    m_reference = nullptr;
    auto& objects = page().Objects;
    ObjectNames names(*m_report);
    int droppedSubReports = 0;
    std::vector<std::unique_ptr<TfrView>> pasted;
    for (auto& view : read) {
        if (view->ObjectType == report::gtBand) {
            const int bandType = static_cast<report::TfrBandView&>(*view).GetBandType();
            const auto sameType = [&](const auto& v) {
                return v->ObjectType == report::gtBand
                    && static_cast<report::TfrBandView&>(*v).GetBandType() == bandType;
            };
            if (report::IsOnceOnlyBandType(bandType)
                && (std::any_of(objects.begin(), objects.end(), sameType)
                    || std::any_of(pasted.begin(), pasted.end(), sameType)))
                continue;
        }
        if (view->ObjectType == report::gtSubReport) {
            // A sub-report prints another page of this report; one that
            // names the page it stands on, or no page, is not pasted.
            const int target = static_cast<report::TfrSubReportView&>(*view).SubPage;
            if (target < 0 || target >= pageCount() || target == m_pageIndex) {
                ++droppedSubReports;
                continue;
            }
        }
        pasted.push_back(std::move(view));
    }
    // Names free in the report are kept, all of them before any object is
    // named anew, so that no new name takes one a later object keeps.
    std::vector<bool> kept(pasted.size());
    for (std::size_t i = 0; i < pasted.size(); ++i)
        if (!pasted[i]->Name.empty() && !names.contains(pasted[i]->Name)) {
            names.add(pasted[i]->Name);
            kept[i] = true;
        }
    // Objects copied from a larger page land on this one: they move up
    // together until the lowest ends at the page's foot (the highest at most
    // up to the top), and one still reaching below the foot ends at it.
    const int foot = page().PrnInfo.Pgh;
    int lowest = 0, highest = foot;
    for (const auto& view : pasted) {
        lowest = std::max(lowest, view->Top + view->Height);
        highest = std::min(highest, view->Top);
    }
    const int dy = lowest > foot ? std::max(foot - lowest, -std::max(0, highest)) : 0;
    // Likewise leftwards from a wider page, partitions aside (they span
    // whatever page they are on).
    const int edge = page().PrnInfo.Pgw;
    int rightmost = 0, leftmost = edge;
    for (const auto& view : pasted)
        if (view->ObjectType != report::gtBand) {
            rightmost = std::max(rightmost, view->Left + view->Width);
            leftmost = std::min(leftmost, view->Left);
        }
    const int dx = rightmost > edge ? std::max(edge - rightmost, -std::max(0, leftmost)) : 0;
    // Each object then lies wholly on the page where its size allows.
    for (auto& view : pasted) {
        view->Top += dy;
        if (view->Top + view->Height > foot)
            view->Top = std::max(0, foot - view->Height);
        if (view->ObjectType == report::gtBand)
            continue;
        view->Left += dx;
        if (view->Left + view->Width > edge)
            view->Left = std::max(0, edge - view->Width);
    }
    for (std::size_t i = 0; i < pasted.size(); ++i) {
        if (!kept[i])
            names.nameUniquely(*pasted[i]);
        pasted[i]->Unplaced = true;
        objects.push_back(std::move(pasted[i]));
        ++m_selectedCount;
    }
    if (droppedSubReports > 0)
        m_view->statusText(std::to_string(droppedSubReports)
            + " sub-report object(s) not pasted: a sub-report must print another page of this "
              "report.");
    m_view->pageTabsChanged();
    afterPaste();
}

void DesignerDocument::afterPaste()
{
    partitionsFirst();
    m_view->selectionChanged();
    m_view->repaintPage();
    addUndoAction(UndoKind::Inserted);
}

namespace
{

bool blankOrControl(unsigned char c)
{
    return c <= ' ' || c == 127;
}

} // namespace

void DesignerDocument::pasteText(const std::string& text)
{
    std::size_t begin = 0, end = text.size();
    while (begin < end && blankOrControl(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && blankOrControl(static_cast<unsigned char>(text[end - 1])))
        --end;
    const std::string pasted = text.substr(begin, end - begin);
    // The text object's lines are kept in its character set's code page: the
    // current set when it holds the text, else the first set that does.
    int charset = m_style.fontCharset;
    if (CheckCharsetText(pasted, charset, {})) {
        const auto& sets = CharsetTable();
        const auto holding = std::find_if(sets.begin(), sets.end(),
            [&](const CharsetEntry& set) { return !CheckCharsetText(pasted, set.value, {}); });
        if (holding == sets.end())
            throw ClipboardError("The text holds characters that no character set of a text "
                                 "object can hold together; nothing was pasted.");
        charset = holding->value;
    }
    auto view = m_report->CreateView(report::gtMemo);
    view->Lines = report::TextToStringList(pasted);
    const int width = 150, height = 150;
    insertObject(std::move(view), page().PrnInfo.Pgw / 2 - width / 2,
        page().PrnInfo.Pgh / 2 - height / 2, width, height, [charset](TfrView& memo) {
            static_cast<report::TfrMemoView&>(memo).Font.charset = charset;
        });
}

void DesignerDocument::pasteBitmap(const imaging::TTQBitmap& bitmap)
{
    auto view = m_report->CreateView(report::gtPicture);
    auto& picture = static_cast<report::TfrPictureView&>(*view);
    picture.NewPicture().Assign(bitmap);
    int width = picture.Picture().ImageWidth();
    int height = picture.Picture().ImageHeight();
    // The frame takes room from the drawing rectangle: the object grows by
    // what it would lose.
    picture.Left = 0;
    picture.Top = 0;
    picture.Width = width;
    picture.Height = height;
    picture.FrameWidth = static_cast<float>(m_style.lineWidth);
    picture.FrameLines = m_style.defaultFrameLines;
    picture.CalcDrawRect(report::ViewContext {});
    const int drawWidth = picture.DrawRect.Right - picture.DrawRect.Left;
    const int drawHeight = picture.DrawRect.Bottom - picture.DrawRect.Top;
    picture.RestoreCoords();
    if (drawWidth < width)
        width += width - drawWidth;
    if (drawHeight < height)
        height += height - drawHeight;
    insertObject(std::move(view), page().PrnInfo.Pgw / 2 - width / 2,
        page().PrnInfo.Pgh / 2 - height / 2, width, height);
}

} // namespace omx::designer
