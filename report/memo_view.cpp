// Drawing side of the text object: evaluation of its lines, layout,
// measuring, drawing and PrintToStream. The bodies below are placeholders
// that keep the engine linking until the text layout code lands here: the
// text is taken as it stands and measured as one design-height block.

#include "report/model.h"

namespace omx
{

void TfrMemoView::Draw(Canvas&)
{
}

void TfrMemoView::PrintToStream(Stream& stream)
{
    TfrView::PrintToStream(stream);
}

void TfrMemoView::LoadFromBlob(const db::Field&)
{
}

int TfrMemoView::ContentHeight()
{
    return Visible ? Height : 0;
}

int TfrMemoView::LineHeight()
{
    return m_lineHeight;
}

int TfrMemoView::AllLinesHeight()
{
    return static_cast<int>(PreparedLines.size()) * m_lineHeight;
}

void TfrMemoView::ExpandVariables()
{
    PreparedLines = Lines;
}

void TfrMemoView::WrapText()
{
}

int TfrMemoView::MeasureWidth(const StringList&)
{
    return Width;
}

void TfrMemoView::DrawLines()
{
}

} // namespace omx
