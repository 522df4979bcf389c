// Drawing side of the report objects: CalcDrawRect and RestoreCoords,
// backgrounds and frames, clip regions, the drawing of pictures, lines,
// shapes, band and sub-report objects, picture loading and
// TfrReport::EnterRect. The bodies below are placeholders that keep the
// engine linking until the drawing code lands here; they draw nothing.

#include "report/model.h"

namespace omx
{

void TfrView::DrawBackground()
{
}
void TfrView::DrawFrame()
{
}
void TfrView::LoadFromBlob(const db::Field&)
{
}

void TfrView::CalcDrawRect()
{
    SavedLeft = Left;
    SavedTop = Top;
    SavedWidth = Width;
    SavedHeight = Height;
    SavedFrameWidth = FrameWidth;
    DrawRect = { Left, Top, Left + Width + 1, Top + Height + 1 };
}

void TfrView::RestoreCoords()
{
    Left = SavedLeft;
    Top = SavedTop;
    Width = SavedWidth;
    Height = SavedHeight;
    FrameWidth = SavedFrameWidth;
}

TRect TfrView::MakeClipRegion(bool enlarged) const
{
    const int e = enlarged ? 10 : 0;
    return { Left - e, Top - e, Left + Width + 1 + e, Top + Height + 1 + e };
}

void TfrPictureView::Draw(Canvas&)
{
}
void TfrPictureView::LoadFromBlob(const db::Field&)
{
}
void TfrPictureView::LoadFromFileName(const std::string&)
{
}
void TfrBandView::Draw(Canvas&)
{
}
TRect TfrBandView::MakeClipRegion(bool enlarged) const
{
    return TfrView::MakeClipRegion(enlarged);
}
void TfrSubReportView::Draw(Canvas&)
{
}
void TfrLineView::Draw(Canvas&)
{
}
TRect TfrLineView::MakeClipRegion(bool enlarged) const
{
    return TfrView::MakeClipRegion(enlarged);
}
void TfrShapeView::Draw(Canvas&)
{
}

void TfrReport::EnterRect(StringList& lines, TfrView& view)
{
    if (OnEnterRect)
        OnEnterRect(lines, view);
}

} // namespace omx
