#pragma once

#include <cstdint>
#include <string>

// Plain types the report model shares with the report printer, the drawing
// code and page building: rectangles, page metrics, band types and the
// report printer's paper interface.

namespace omx::report
{

// A rectangle in whatever unit its user works in; Right and Bottom are
// exclusive, as the drawing layer's rectangles are.
struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    int width() const { return Right - Left; }
    int height() const { return Bottom - Top; }
    bool operator==(const TRect&) const = default;
};

// Page metrics read back from the report printer once a paper is applied,
// in this order: physical size in device pixels, the same in points,
// unprintable offsets in device pixels, the same in points, printable size
// in device pixels, the same in points, dots per inch.
struct PrinterPageInfo {
    std::int32_t PPgw = 0, PPgh = 0; // physical width, height (pixels)
    std::int32_t Pgw = 0, Pgh = 0; // physical width, height (points)
    std::int32_t POfx = 0, POfy = 0; // unprintable left, top (pixels)
    std::int32_t Ofx = 0, Ofy = 0; // unprintable left, top (points)
    std::int32_t PPw = 0, PPh = 0; // printable width, height (pixels)
    std::int32_t Pw = 0, Ph = 0; // printable width, height (points)
    std::int32_t ResX = 0, ResY = 0; // dots per inch

    bool operator==(const PrinterPageInfo&) const = default;
};

// Band types: the index into a page's band table and into BandTypeNames.
enum TfrBandType : int {
    btReportTitle = 0,
    btReportSummary = 1,
    btPageHeader = 2,
    btPageFooter = 3,
    btMasterHeader = 4, // "Data Header"
    btMasterData = 5, // "Data Body"
    btMasterFooter = 6, // "Data Footer"
    btDetailHeader = 7,
    btDetailData = 8,
    btDetailFooter = 9,
    btSubDetailHeader = 10,
    btSubDetailData = 11,
    btSubDetailFooter = 12,
    btOverlay = 13,
    btColumnHeader = 14,
    btColumnFooter = 15,
    btGroupHeader = 16,
    btGroupFooter = 17,
    btCrossHeader = 18,
    btCrossData = 19,
    btCrossFooter = 20,
    btNone = 21,
};
constexpr int BandTypeCount = 22;

// Band types a page holds at most one band of: all but the data bands with
// their headers and footers and the group headers and footers.
constexpr bool IsOnceOnlyBandType(int type)
{
    return !((type >= btMasterHeader && type <= btSubDetailFooter) || type == btGroupHeader
        || type == btGroupFooter);
}

// Object types as stored in report files and prepared pages.
enum TfrObjectType : int {
    gtMemo = 0,
    gtPicture = 1,
    gtBand = 2,
    gtSubReport = 3,
    gtLine = 4,
    gtShape = 5,
    gtAddIn = 10, // an object of a class named in the record
};

// Paper orientation of design and prepared pages.
enum : std::uint8_t { poPortrait = 0, poLandscape = 1 };
constexpr int PaperCustom = 256; // paper id of a custom size

// A paper as a printer takes it: the paper it reports (id, width and
// height in tenths of a millimetre, orientation) and its page metrics.
struct PaperPage {
    int PaperSize = 0, PaperWidth = 0, PaperHeight = 0;
    int Orientation = poPortrait;
    PrinterPageInfo PrnInfo;
};

// What design and prepared pages need of the report printer: applying a
// paper and reading back what the printer made of it. The report printer
// implements this; PaperPrinter() is the one in use.
class ReportPaperPrinter
{
public:
    virtual ~ReportPaperPrinter() = default;
    // Applies a paper (id, width and height in tenths of a millimetre,
    // orientation); may throw when the printer rejects it.
    virtual void SetPrinterPage(int paperSize, int width, int height, int orientation) = 0;
    // True when the paper in use is this one (sizes only compared for 256).
    virtual bool IsEqualSize(int paperSize, int width, int height, int orientation) const = 0;
    virtual void FillPrnInfo(PrinterPageInfo& info) = 0;
    // The paper in use, as the printer reports it.
    virtual int CurrentPaperSize() const = 0;
    virtual int CurrentPaperWidth() const = 0;
    virtual int CurrentPaperHeight() const = 0;
    virtual int CurrentOrientation() const = 0;
    // Name of the current printer (stored in report files) and selecting a
    // printer by name; false when no printer of that name is installed.
    virtual std::string CurrentPrinterName() const = 0;
    virtual bool SelectPrinterByName(const std::string& name) = 0;
    // What the printer named `printerName` makes of a paper (retried as a
    // custom size when it rejects the paper); the printer in use when the
    // name is empty or names no installed printer. The printer in use and
    // its paper stay as they are.
    virtual PaperPage PaperOn(
        const std::string& printerName, int paperSize, int width, int height, int orientation)
        = 0;
};

} // namespace omx::report
