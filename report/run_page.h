#pragma once

#include "report/expr/report_expressions.h"
#include "report/model.h"

#include <array>
#include <cassert>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// What one pass of a build makes of a design page: the run-time bands and
// objects, the page's layout as the pass uses it and where the pass is on
// it. The pass owns them (PageBuilder); the design page is only read.

namespace omx::report
{

class RunPage;

// A band of a design page while the report is built: one per band object,
// chained per band type in order of Top.
class TfrBand : public ExpressionBand
{
public:
    TfrBand() = default;
    ~TfrBand() override;
    TfrBand(const TfrBand&) = delete;
    TfrBand& operator=(const TfrBand&) = delete;

    bool HasObjects() const { return !Objects.empty(); }

    // As expressions see the band.
    int bandType() const override { return BandType; }
    bool visible() const override { return Visible; }
    std::string objectName() const override { return View ? View->Name : std::string(); }
    std::vector<std::string>& values() override { return Values; }
    int valueRounds() const override { return ValueRounds; }

    RunPage* Page = nullptr;
    TfrView* View = nullptr; // the band object's run-time copy
    std::int16_t Flags = 0;
    std::unique_ptr<TfrBand> NextOwned; // owns the band chained behind
    TfrBand* Next = nullptr; // == NextOwned.get()
    TfrBand* Prev = nullptr;
    int SubReportIndex = 0;
    int SubReportBottom = 0;
    bool Complete = false;
    std::vector<bool> SubReportDone; // one per sub-report object of the band
    int Counter = 0; // record counter of the band
    int Counter2 = 0;
    std::string LastGroupValue;
    TfrBand* HeaderBand = nullptr;
    TfrBand* FooterBand = nullptr;
    TfrBand* Last = nullptr; // on the first band of a chain
    StringList Values; // aggregate accumulators ("key=running text")
    int ValueRounds = 0;
    bool KeepValues = false;
    int ActualHeight = -1;
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int DesignHeight = 0;
    int PrintedHeight = 0;
    std::uint8_t BandType = btNone;
    bool PrintChildIfNotVisible = true;
    bool PageBreak = false;
    bool Stretch = false;
    bool Split = false;
    bool Visible = true;
    std::vector<TfrView*> Objects; // not owned
    StringList BandLines;
    StringList BandExtraLines;
    TfrDataset* Dataset = nullptr;
    std::string GroupCondition;
    bool NewPageRequest = false;
    bool NewColumnRequest = false;
};

// One entry of a page's deferred list (pages built inside a sub-report).
struct TfrDeferredAction {
    enum : std::uint8_t { daPrint = 0, daFirst = 1, daNext = 2 };
    TfrBand* Band = nullptr;
    std::uint8_t Action = daPrint;
};

// A design page as one pass builds it. The margins and columns are the
// design's held to the ranges the pass can sum in; the paper, metrics and
// objects are read from the design page.
class RunPage
{
public:
    explicit RunPage(const TfrPage& design);
    RunPage(const RunPage&) = delete;
    RunPage& operator=(const RunPage&) = delete;

    const TfrPage& Design;

    // Margins in page units; once the bands are arranged, the bottom one is
    // above the page footer.
    int LeftMargin() const;
    int TopMargin() const;
    int RightMargin() const;
    int BottomMargin() const;

    // The first band of a type's chain (nullptr before the bands are made).
    TfrBand* Band(int type) const
    {
        assert(type >= 0 && type < BandTypeCount && "a band type past the band table");
        return Bands[type].get();
    }

    std::array<int, 4> Margins; // left, top, right, bottom
    int ColumnCount = 1;
    int ColumnWidth = 0;
    int ColumnGap = 0;
    // One chain head per band type.
    std::array<std::unique_ptr<TfrBand>, BandTypeCount> Bands;
    std::vector<std::unique_ptr<TfrView>> RunObjects;
    int CurY = 0, CurBottomY = 0;
    int CurColumn = 0;
    int XAdjust = 0;
    int ColumnTop = 0;
    int RecNo = 0;
    std::vector<TfrDeferredAction> DeferredList;
    std::size_t DeferredPos = 0;
    TfrBand* PendingSubReportBand = nullptr;
    bool IsSubReportTarget = false;
    bool BuildingAsSubReport = false;
    // How many sub-reports deep the page prints now (0: as a page of its
    // own), and the page whose sub-report prints it.
    int SubReportLevel = 0;
    RunPage* SubReportMaster = nullptr;
    // For a further run of a design page (PageBuilder::FreeRunOf), the
    // design page's index; -1 for its first run.
    int MoreRunOf = -1;
    // Where the deferred list left the data sources it walks (source,
    // its RecNo), while a sub-report prints the page.
    std::vector<std::pair<TfrDataset*, int>> PlayedPositions;
    bool BandsReady = false;
};

} // namespace omx::report
