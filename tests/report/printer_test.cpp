/*
 * Tests the printer layer of the report engine: the fixed table of paper sizes, the TfrPrinter
 * that lists installed printers ahead of one virtual printer, and how reports apply their pages'
 * paper when a printer is chosen. FakePrinterSystem plays the driver side. It records every paper
 * it is asked to apply and answers reads with plainMetrics at 600 dpi, so tests can compare what
 * TfrPrinter sends with what it reads back. Tests that use ReportPrinter() share one printer
 * object, so they set its system themselves and, where they install one, clear it at the end.
 */
#include "base/byte_stream.h"
#include "report/model.h"
#include "report/paper_table.h"
#include "report/printer.h"

#include <gtest/gtest.h>

#include <set>

using namespace omx;
using namespace omx::gui;
using namespace omx::report;

namespace
{

// Two installed printers; the second is the default. Paper changes are
// recorded; metrics are those of a 600 dpi device with 0.25 inch offsets.
class FakePrinterSystem : public PrinterSystem
{
public:
    std::vector<std::string> printerNames() const override { return { "Laser", "Inkjet" }; }
    // An index into printerNames, so Inkjet is the default.
    int defaultPrinter() const override { return 1; }
    std::vector<PrinterPaperEntry> papers(int) const override { return paperList; }
    // When fail is set it returns false and leaves its outputs untouched. Otherwise the metrics
    // come from the current paper, or from a default PrintPaper while no width is known. 150
    // pixels, a quarter inch at 600 dpi, then become the offset, so each printable size is 300
    // less than the physical one.
    bool currentSettings(int printer, PrintPaper& paper, PrintDeviceMetrics& m) override
    {
        if (fail)
            return false;
        paper = current;
        m = plainMetrics(current.paperWidth ? current : PrintPaper {}, 600);
        m.offsetX = m.offsetY = 150;
        m.printableWidth = m.physicalWidth - 300;
        m.printableHeight = m.physicalHeight - 300;
        (void)printer;
        return true;
    }
    bool applySettings(int printer, const PrintPaper& paper) override
    {
        applied.push_back(paper);
        current = paper;
        // Applying id 9 by id alone fills in 2100 by 2970, so a later read of the settings reports
        // that size; every other paper keeps the size it was sent with.
        if (paper.paperSize == 9 && paper.paperWidth == 0) {
            current.paperWidth = 2100;
            current.paperHeight = 2970;
        }
        (void)printer;
        return true;
    }
    std::unique_ptr<PrintTarget> createTarget(int) override { return nullptr; }

    // Id 1 at 2159 by 2794 matches the table's Letter row, so a newly attached TfrPrinter reads
    // Letter.
    PrintPaper current { 1, 2159, 2794, 0 };
    // Each paper applySettings received, in order; tests clear it so they count only their own
    // calls.
    std::vector<PrintPaper> applied;
    std::vector<PrinterPaperEntry> paperList { { 1, "Letter" }, { 9, "A4" } };
    bool fail = false;
};

} // namespace

TEST(PaperTable, SixtySixPapersWithTheirIdsSizesAndNames)
{
    const auto& t = PaperInfos();
    std::set<int> ids;
    for (const TPaperInfo& p : t) {
        ids.insert(p.id);
        EXPECT_FALSE(p.name.empty()) << p.id;
        EXPECT_GT(p.width, 0);
        EXPECT_GT(p.height, 0);
    }
    // There are 66 distinct ids, yet the highest checked is 68. Ids 48 and 49 are absent, so from
    // index 47 on the index trails the id by three: id 50 sits at index 47 and id 68 at index 65.
    EXPECT_EQ(ids.size(), 66u);
    EXPECT_EQ(ids.count(48), 0u);
    EXPECT_EQ(ids.count(49), 0u);
    struct Case {
        int index, id, width, height;
        const char* name;
    };
    // Names are compared exactly, doubled blanks included.
    const Case cases[] = {
        { 0, 1, 2159, 2794, "Letter, 8 1/2 x 11\"" },
        { 8, 9, 2100, 2970, "A4 210 x 297 mm" },
        { 19, 20, 1048, 2413, "#10 Envelope, 4 1/8  x 9 1/2\"" },
        { 28, 29, 3240, 4580, "C3 Envelope,  324 x 458 mm" },
        { 34, 35, 1760, 1250, "B6 Envelope,  176 x 125 mm" },
        { 46, 47, 2200, 2200, "Envelope Invite 220 x 220 mm" },
        { 47, 50, 2355, 3048, "Letter Extra 9/275 x 12\"" },
        { 54, 57, 2270, 3560, "SuperASuperAA4 227 x 356 mm" },
        { 65, 68, 3220, 4450, "A3 Extra Transverse 322 x 445 mm" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(t[c.index].id, c.id);
        EXPECT_EQ(t[c.index].width, c.width) << c.id;
        EXPECT_EQ(t[c.index].height, c.height) << c.id;
        EXPECT_EQ(t[c.index].name, c.name);
        EXPECT_EQ(PaperInfoIndex(c.id), c.index);
    }
    // 256 is the id that the other tests use for custom sizes, and it has no row in the table.
    EXPECT_EQ(PaperInfoIndex(256), -1);
}

TEST(TfrPrinter, WithoutPrintersOnlyTheVirtualPrinter)
{
    TfrPrinter p;
    p.SetPrinter(nullptr);
    // With no printer system only the virtual printer exists, at index 0, offering the whole
    // table. PaperIndexById maps an id to its row, so id 9 is row 8 and the absent id 49 gives -1.
    EXPECT_EQ(p.Printers, std::vector<std::string> { "Generic Printer" });
    EXPECT_EQ(p.PrinterIndex, 0);
    EXPECT_EQ(p.VirtualPrinterIndex, 0);
    EXPECT_EQ(p.PaperSizesNum, 66);
    EXPECT_EQ(p.PaperNames.size(), 66u);
    EXPECT_EQ(p.PaperIndexById(9), 8);
    EXPECT_EQ(p.PaperIndexById(49), -1);
    EXPECT_EQ(p.CreatePrintTarget(), nullptr);
}

TEST(TfrPrinter, VirtualPrinterPapersAndMetrics)
{
    struct Case {
        int id, width, height, orientation;
        int wantWidth, wantHeight;
        int pointsW, pointsH;
    };
    // Sizes are in tenths of a millimetre at 254 per inch, and points are 72 per inch. So A4's
    // 2100 gives 2100 * 72 / 254 = 595.3, stored as 595. The fixed offset of 64 becomes 18 points,
    // and Pw and Ph lose both offsets, 36 points. Landscape exchanges width and height, which is
    // why id 35, listed as 1760 by 1250, comes out as 1250 by 1760.
    const Case cases[] = {
        { 9, 0, 0, 0, 2100, 2970, 595, 842 },
        { 8, 0, 0, 1, 4200, 2970, 1191, 842 },
        { 1, 0, 0, 0, 2159, 2794, 612, 792 },
        { 35, 0, 0, 1, 1250, 1760, 354, 499 },
        { 256, 1000, 500, 0, 1000, 500, 283, 142 },
        // A custom sheet in landscape is turned as a real printer turns it.
        { 256, 1000, 500, 1, 500, 1000, 142, 283 },
    };
    for (const Case& c : cases) {
        TfrPrinter p;
        p.SetPrinterPage(c.id, c.width, c.height, c.orientation);
        EXPECT_EQ(p.PaperWidth, c.wantWidth) << c.id;
        EXPECT_EQ(p.PaperHeight, c.wantHeight) << c.id;
        PrinterPageInfo info;
        p.FillPrnInfo(info);
        EXPECT_EQ(info.ResX, 254);
        EXPECT_EQ(info.ResY, 254);
        EXPECT_EQ(info.PPgw, c.wantWidth);
        EXPECT_EQ(info.PPgh, c.wantHeight);
        EXPECT_EQ(info.Pgw, c.pointsW) << c.id;
        EXPECT_EQ(info.Pgh, c.pointsH) << c.id;
        EXPECT_EQ(info.POfx, 64);
        EXPECT_EQ(info.POfy, 64);
        EXPECT_EQ(info.Ofx, 18);
        EXPECT_EQ(info.Ofy, 18);
        EXPECT_EQ(info.PPw, c.wantWidth);
        EXPECT_EQ(info.PPh, c.wantHeight);
        EXPECT_EQ(info.Pw, c.pointsW - 36);
        EXPECT_EQ(info.Ph, c.pointsH - 36);
    }
}

TEST(TfrPrinter, IsEqualSizeComparesSizesOnlyForCustomPaper)
{
    TfrPrinter p;
    p.SetPrinterPage(9, 0, 0, 0);
    // For a standard id only the id and the orientation count, so id 9 with sizes 1 by 2 equals
    // the A4 that was set. For id 256 the sizes must match exactly.
    EXPECT_TRUE(p.IsEqualSize(9, 1, 2, 0));
    EXPECT_FALSE(p.IsEqualSize(9, 2100, 2970, 1));
    EXPECT_FALSE(p.IsEqualSize(8, 2100, 2970, 0));
    p.SetPrinterPage(256, 1000, 500, 0);
    EXPECT_TRUE(p.IsEqualSize(256, 1000, 500, 0));
    EXPECT_FALSE(p.IsEqualSize(256, 1000, 501, 0));
}

TEST(TfrPrinter, InstalledPrintersComeFirstAndTheDefaultIsSelected)
{
    FakePrinterSystem sys;
    TfrPrinter p;
    p.SetPrinter(&sys);
    // Installed printers keep the system's order and the virtual printer is appended after them.
    // So the default index 1 stays 1, and the virtual printer is index 2.
    EXPECT_EQ(p.Printers, (std::vector<std::string> { "Laser", "Inkjet", "Generic Printer" }));
    EXPECT_EQ(p.PrinterIndex, 1);
    EXPECT_EQ(p.VirtualPrinterIndex, 2);
    EXPECT_EQ(p.CurrentPrinterName(), "Inkjet");
    // Settings read from the driver: paper id, size from the metrics.
    EXPECT_EQ(p.PaperSize, 1);
    EXPECT_EQ(p.PaperWidth, 2159);
    EXPECT_EQ(p.PaperHeight, 2794);
    EXPECT_EQ(p.PaperNames, (std::vector<std::string> { "Letter", "A4" }));
    EXPECT_EQ(p.PaperSizesNum, 2);

    // A standard paper goes to the driver by id, a custom one with its size.
    p.SetPrinterPage(9, 0, 0, 0);
    ASSERT_EQ(sys.applied.size(), 1u);
    EXPECT_EQ(sys.applied[0], (PrintPaper { 9, 0, 0, 0 }));
    EXPECT_EQ(p.PaperWidth, 2100);
    p.SetPrinterPage(9, 5, 5, 0); // equal: nothing applied
    EXPECT_EQ(sys.applied.size(), 1u);
    p.SetPrinterPage(256, 1500, 1000, 1);
    EXPECT_EQ(sys.applied.back(), (PrintPaper { 256, 1500, 1000, 1 }));

    PrinterPageInfo info;
    p.SetPrinterPage(9, 0, 0, 0);
    // Worked through the fake's 600 dpi: 2100 / 254 * 600 = 4960.6, so PPgw is 4961. PPw removes
    // the 300 pixels of offsets, giving 4661, and 4661 * 72 / 600 = 559.3, so Pw is 559. The
    // 150-pixel offset is again 18 points.
    p.FillPrnInfo(info);
    EXPECT_EQ(info.ResX, 600);
    EXPECT_EQ(info.PPgw, 4961);
    EXPECT_EQ(info.Pgw, 595);
    EXPECT_EQ(info.POfx, 150);
    EXPECT_EQ(info.Ofx, 18);
    EXPECT_EQ(info.PPw, 4661);
    EXPECT_EQ(info.Pw, 559);

    // Selecting by name switches to the virtual printer and its 66 papers. An unknown name returns
    // false and keeps the current selection.
    EXPECT_TRUE(p.SelectPrinterByName("Generic Printer"));
    EXPECT_TRUE(p.isVirtual());
    EXPECT_EQ(p.PaperSizesNum, 66);
    EXPECT_FALSE(p.SelectPrinterByName("Nowhere"));
    EXPECT_TRUE(p.isVirtual());
}

TEST(TfrPrinter, DriverErrorsLeaveTheValuesAndThePaperListIsBounded)
{
    FakePrinterSystem sys;
    sys.paperList.clear();
    for (int i = 0; i < 600; ++i)
        sys.paperList.push_back({ i + 1, "Paper " + std::to_string(i + 1) });
    TfrPrinter p;
    p.SetPrinter(&sys);
    // The driver's 600 papers are cut down to kMaxPaperSizes.
    EXPECT_EQ(p.PaperSizesNum, TfrPrinter::kMaxPaperSizes);
    EXPECT_EQ(p.PaperNames.size(), size_t(TfrPrinter::kMaxPaperSizes));

    // Reading the settings back fails: the values set stay.
    sys.fail = true;
    // With the read-back failing, SetPrinterPage keeps the values it was given. FillPrnInfo then
    // leaves the info untouched, which the 123 placed in Pgw beforehand shows.
    p.SetPrinterPage(256, 1234, 567, 0);
    EXPECT_EQ(p.PaperSize, 256);
    EXPECT_EQ(p.PaperWidth, 1234);
    EXPECT_EQ(p.PaperHeight, 567);
    PrinterPageInfo info;
    info.Pgw = 123;
    p.FillPrnInfo(info);
    EXPECT_EQ(info.Pgw, 123);
}

// A prepared report switched to another printer: every design page applies
// its paper on the new printer; an index that names no printer is refused
// with the engine's message and the previous printer stays selected.
TEST(TfrReportChangePrinter, AppliesThePapersAgainOrKeepsTheOldPrinter)
{
    FakePrinterSystem sys;
    TfrPrinter& printer = ReportPrinter();
    printer.SetPrinter(&sys);
    InstallReportPrinter();
    std::vector<std::string> errors;
    SetReportErrorHandler([&](const std::string& text) { errors.push_back(text); });

    TfrReport report;
    report.Pages->Add().ChangePaper(9, 2100, 2970, poPortrait);
    report.Pages->Add().ChangePaper(256, 1500, 1000, poLandscape);
    ASSERT_EQ(printer.PrinterIndex, 1);
    // Cleared so that only the papers applied by ChangePrinter are counted.
    sys.applied.clear();

    // Moving from printer 1 to printer 0 applies both design pages' papers on the new printer, in
    // page order, the landscape custom sheet with orientation 1.
    EXPECT_TRUE(report.ChangePrinter(1, 0));
    EXPECT_EQ(printer.PrinterIndex, 0);
    ASSERT_EQ(sys.applied.size(), 2u);
    EXPECT_EQ(sys.applied[0].paperSize, 9);
    EXPECT_EQ(sys.applied[1].paperSize, 256);
    EXPECT_EQ(sys.applied[1].orientation, 1);
    EXPECT_TRUE(errors.empty());

    // Index 7 names no printer. The engine's message goes to the handler, and printer 0 stays
    // selected.
    EXPECT_FALSE(report.ChangePrinter(0, 7));
    EXPECT_EQ(errors, (std::vector<std::string> { "Selected printer is not valid." }));
    EXPECT_EQ(printer.PrinterIndex, 0);

    SetReportErrorHandler({});
    printer.SetPrinter(nullptr);
}

TEST(TfrReportChangePrinter, CustomLandscapePaperKeepsItsShape)
{
    TfrPrinter& printer = ReportPrinter();
    printer.SetPrinter(nullptr);
    TfrReport report;
    TfrPage& page = report.Pages->Add();
    page.ChangePaper(256, 1500, 1000, poLandscape);
    ASSERT_EQ(page.PaperWidth, 1000);
    ASSERT_EQ(page.PaperHeight, 1500);
    // Run twice to show that switching again to the same virtual printer does not turn the sheet a
    // second time. ChangePaper with poLandscape already stored it as 1000 wide by 1500 high.
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(report.ChangePrinter(printer.VirtualPrinterIndex, printer.VirtualPrinterIndex));
        EXPECT_EQ(page.PaperWidth, 1000);
        EXPECT_EQ(page.PaperHeight, 1500);
    }
}

// Reading a report selects no printer: its pages take their paper as the
// printer the file names makes of it (as the printer in use does when the
// file names none that is installed), and printing selects that printer.
TEST(TfrReportPrinter, ReadingSelectsNoPrinterAndPagesTakeTheNamedPrintersMetrics)
{
    FakePrinterSystem sys;
    TfrPrinter& printer = ReportPrinter();
    printer.SetPrinter(&sys);
    InstallReportPrinter();
    // Built as the fake's currentSettings builds its metrics, so it equals what the Laser printer
    // reports for A4.
    PrintDeviceMetrics laser = plainMetrics(PrintPaper {}, 600);
    laser.offsetX = laser.offsetY = 150;
    laser.printableWidth = laser.physicalWidth - 300;
    laser.printableHeight = laser.physicalHeight - 300;
    struct Case {
        const char* stored;
        PrinterPageInfo metrics; // of the A4 page read
        int selectedForPrinting;
    };
    const int generic = printer.VirtualPrinterIndex;
    // Laser is installed, so the A4 page takes Laser's metrics. Nowhere is not installed, so the
    // page takes those of the printer in use, which here is the virtual one.
    for (const Case& c : { Case { "Laser", PageInfoOf(laser), 0 },
             Case { "Nowhere", VirtualPageInfo(2100, 2970), generic } }) {
        // Starting from the virtual printer each time shows that loading leaves the selection
        // alone. Only SelectPrinter changes it, to the printer the file names when that printer
        // exists.
        printer.SetPrinterIndex(generic);
        MemoryStream file;
        {
            TfrReport written;
            written.PrinterName = c.stored;
            written.Pages->Add().ChangePaper(9, 2100, 2970, poPortrait);
            // The written report is destroyed before reading, so the loaded report shares nothing
            // with it but the stream.
            written.SaveToStream(file);
        }
        file.setPosition(0);
        TfrReport report;
        report.LoadFromStream(file);
        ASSERT_EQ(report.Pages->Count(), 1) << c.stored;
        EXPECT_EQ(report.PrinterName, c.stored);
        EXPECT_EQ(report.Pages->GetPage(0).PrnInfo, c.metrics) << c.stored;
        EXPECT_EQ(report.Pages->GetPage(0).PaperSize, 9) << c.stored;
        EXPECT_EQ(printer.PrinterIndex, generic) << c.stored;
        report.SelectPrinter();
        EXPECT_EQ(printer.PrinterIndex, c.selectedForPrinting) << c.stored;
    }
    printer.SetPrinter(nullptr);
}
