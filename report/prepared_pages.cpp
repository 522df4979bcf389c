#include "report/prepared_pages.h"

#include "base/rounding.h"
#include "imaging/image_view.h"
#include "report/model.h"
#include "report/report_file.h"

namespace omx
{

TfrPreparedPage::TfrPreparedPage() = default;
TfrPreparedPage::~TfrPreparedPage() = default;

TfrEMFPages::TfrEMFPages(TfrReport* parent)
    : Parent(parent)
{
}

TfrEMFPages::~TfrEMFPages() = default;

void TfrEMFPages::Clear()
{
    m_pages.clear();
}

void TfrEMFPages::Delete(int index)
{
    if (index >= 0 && index < Count())
        m_pages.erase(m_pages.begin() + index);
}

namespace
{

// Pages built from one design page share one copy of its background.
std::shared_ptr<const TTQImageView> sharedBackground(
    const TfrPage& page, std::vector<std::unique_ptr<TfrPreparedPage>>& pages)
{
    if (!page.Background)
        return nullptr;
    for (auto it = pages.rbegin(); it != pages.rend(); ++it) {
        if ((*it)->Background && (*it)->BackgroundSource == page.Background.get())
            return (*it)->Background;
    }
    auto copy = std::make_shared<TTQImageView>();
    copy->Assign(*page.Background);
    return copy;
}

} // namespace

void TfrEMFPages::Insert(int index, TfrPage& page)
{
    auto p = std::make_unique<TfrPreparedPage>();
    WriteReportHeader(p->Stream);
    p->PaperSize = static_cast<std::int16_t>(page.PaperSize);
    p->PaperWidth = page.PaperWidth;
    p->PaperHeight = page.PaperHeight;
    p->Orientation = page.Orientation;
    p->PrnInfo = page.PrnInfo;
    p->Margins = page.Margins;
    p->Background = sharedBackground(page, m_pages);
    p->BackgroundSource = page.Background.get();
    p->BackgroundMode = page.BackgroundMode;
    if (index < 0 || index >= Count())
        m_pages.push_back(std::move(p));
    else
        m_pages.insert(m_pages.begin() + index, std::move(p));
}

void TfrEMFPages::Add(TfrPage& page)
{
    Insert(Count(), page);
    auto& engine = Engine();
    if (engine.CurrentReport && engine.CurrentReport->OnBeginPage)
        engine.CurrentReport->OnBeginPage(engine.PageNo);
    if (engine.CurrentMasterReport && engine.CurrentMasterReport != engine.CurrentReport
        && engine.CurrentMasterReport->OnBeginPage)
        engine.CurrentMasterReport->OnBeginPage(engine.PageNo);
}

void TfrEMFPages::RebuildPage(int index)
{
    TfrPreparedPage& p = GetPage(index);
    p.Page.reset();
    p.Page = std::make_unique<TfrPage>(p.PaperSize, p.PaperWidth, p.PaperHeight, p.Orientation);
    p.Page->Margins = p.Margins;
    p.Stream.setPosition(0);
    if (!ReadReportHeader(p.Stream))
        return;
    try {
        while (p.Stream.position() < p.Stream.size()) {
            const std::uint8_t type = readU8(p.Stream);
            if (type == gtAddIn)
                ReadShortString(p.Stream);
            auto view = CreateViewByType(type == gtAddIn ? int(gtMemo) : int(type));
            if (!view)
                throw ReportFileError("prepared object of type " + std::to_string(type), -1);
            view->PreparedMode = true;
            view->LoadFromStream(p.Stream);
            view->PreparedMode = false;
            p.Page->Objects.push_back(std::move(view));
        }
    } catch (const std::exception&) {
        // Our own records: damage here keeps what was read so far.
    }
}

void TfrEMFPages::Draw(int index, Canvas& canvas, const TRect& rect)
{
    TfrPreparedPage& p = GetPage(index);
    Engine().BuildingReport = true;
    if (!p.Visible) {
        p.Page.reset();
        return;
    }
    if (!p.Page)
        RebuildPage(index);
    const double kx = p.PrnInfo.Pgw > 0 ? double(rect.width()) / p.PrnInfo.Pgw : 1.0;
    const double ky = p.PrnInfo.Pgh > 0 ? double(rect.height()) / p.PrnInfo.Pgh : 1.0;
    for (auto& view : p.Page->Objects) {
        view->ScaleX = kx;
        view->ScaleY = ky;
        view->OffsetX = rect.Left;
        view->OffsetY = rect.Top;
        view->Draw(canvas);
    }
}

// The record of an evaluated object, appended to the page being written.
void TfrView::PrintToStream(Stream& stream)
{
    SetCanvas(CurrentCanvas);
    PreparedLines = Lines;
    if (auto* report = Engine().CurrentReport)
        report->EnterRect(PreparedLines, *this);
    if (Visible == 0)
        return;
    writeU8(stream, ObjectType);
    SaveToStream(stream);
}

void TfrReport::PrintPrepared(const std::string&, int)
{
    // The print loop lands with the print targets.
}

} // namespace omx
