/*
 * Builds a run page and answers its margins: the constructor clamps the design's margins, column
 * count and gap into the pass's ranges, and each margin comes from those margins when UseMargins
 * is set, otherwise from the printer offsets and printable size.
 */
#include "report/run_page.h"

#include "report/page_limits.h"

#include <algorithm>

namespace omx::report
{

TfrBand::~TfrBand()
{
    // Free the chain behind iteratively so a long chain cannot exhaust the
    // stack.
    auto next = std::move(NextOwned);
    while (next) {
        auto after = std::move(next->NextOwned);
        next.reset();
        next = std::move(after);
    }
}

namespace
{

int clampUnits(int value)
{
    return std::clamp(value, -kMaxUnits, kMaxUnits);
}

} // namespace

RunPage::RunPage(const TfrPage& design)
    : Design(design)
    , Margins(design.Margins)
    , ColumnCount(std::clamp(design.ColumnCount, 0, kMaxColumns))
    , ColumnGap(clampUnits(design.ColumnGap))
{
    for (int& margin : Margins)
        margin = clampUnits(margin);
}

int RunPage::LeftMargin() const
{
    return Design.UseMargins ? Margins[0] : Design.PrnInfo.Ofx;
}

int RunPage::TopMargin() const
{
    return Design.UseMargins ? Margins[1] : Design.PrnInfo.Ofy;
}

int RunPage::RightMargin() const
{
    const PrinterPageInfo& info = Design.PrnInfo;
    // Right and bottom are positions, not widths: without design margins, Ofx 20 and Pw 500 give a
    // right margin of 520.
    return Design.UseMargins ? info.Pgw - Margins[2] : info.Ofx + info.Pw;
}

int RunPage::BottomMargin() const
{
    const PrinterPageInfo& info = Design.PrnInfo;
    int bottom = Design.UseMargins ? info.Pgh - Margins[3] : info.Ofy + info.Ph;
    const TfrBand* footer = Bands[btPageFooter].get();
    // Only once the bands are arranged does a page footer with objects raise the bottom by its
    // design height.
    if (BandsReady && footer && footer->HasObjects())
        bottom -= footer->DesignHeight;
    return bottom;
}

} // namespace omx::report
