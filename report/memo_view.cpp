// Drawing side of the text object: evaluation of its lines, layout,
// measuring, drawing and PrintToStream. Until the text layout code lands
// here these bodies evaluate the text and keep it unwrapped, measure it as
// its design height and draw nothing.

#include "base/byte_stream.h"
#include "report/model.h"

namespace omx
{

void TfrMemoView::Draw(Canvas&)
{
}

void TfrMemoView::PrintToStream(Stream& stream)
{
    SetCanvas(CurrentCanvas);
    CountMode = true;
    if (SplitState == ssNormal) {
        PreparedLines = Lines;
        if (auto* report = Engine().CurrentReport)
            report->EnterRect(PreparedLines, *this);
        if (PreparedLines == Lines)
            ExpandVariables();
    }
    if (Visible != 0) {
        writeU8(stream, ObjectType);
        SaveToStream(stream);
    }
    SplitState = ssNormal;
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
    auto& e = Engine();
    std::string text;
    for (const auto& line : Lines) {
        std::string value = line;
        if (!line.empty() && e.Evaluator) {
            if (Flags & flFormula) {
                try {
                    value = e.Evaluator->CalcExpressionText(line);
                } catch (const std::exception&) {
                    value = "Error";
                }
            } else {
                e.Evaluator->ExpandBracketExpressions(value);
            }
        }
        text += value + "\r\n";
    }
    PreparedLines = TextToStringList(text);
    e.ValueText = StringListText(PreparedLines);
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
