// Every way the paper, the page size or the partitions of a design page
// change, applied to the sample invoice report: afterwards every partition
// lies on its paper in its order without overlap, every object's top is on
// its page, undo and redo take back what the author did, and the report
// saved and printed to PDF still lists every invoice.

#include "base/format_settings.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "designer/core/designer_dialogs.h"
#include "designer/core/designer_document.h"
#include "designer/core/surface_controller.h"
#include "gui/gui_application.h"
#include "gui/print_target.h"
#include "report/data_source.h"
#include "report/expr/function_library.h"
#include "report/model.h"
#include "report/print_pdf_file.h"
#include "report/printer.h"
#include "tests/db/db_test_support.h"
#include "tests/designer/designer_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>

namespace omx::designer
{
namespace
{

using report::TfrView;

const std::string kInvoices = std::string(OMBREXA_DATA_DIR) + "/reports/invoices.omr";

// Page Properties as the author leaves them: the paper turned.
class TurningDialogs : public DesignerDialogs
{
public:
    bool pageProperties(DesignerDocument&, report::TfrPage& page) override
    {
        ++pageDialogs;
        if (alsoSet)
            alsoSet(page);
        page.ChangePaper(page.PaperSize, page.PaperWidth, page.PaperHeight, orientation);
        return true;
    }
    bool reportProperties(DesignerDocument&, ReportPropertiesValues& values, bool) override
    {
        values.printerIndex = printer;
        return true;
    }
    int orientation = report::poLandscape;
    // What else the author sets in the same dialog.
    std::function<void(report::TfrPage&)> alsoSet;
    int printer = 0;
    int pageDialogs = 0;
};

// One installed printer whose only paper is A5, upright.
class SmallPrinter : public gui::PrinterSystem
{
public:
    std::vector<std::string> printerNames() const override { return { "Small" }; }
    int defaultPrinter() const override { return 0; }
    std::vector<gui::PrinterPaperEntry> papers(int) const override { return { { 11, "A5" } }; }
    bool currentSettings(int, gui::PrintPaper& paper, gui::PrintDeviceMetrics& metrics) override
    {
        paper = gui::PrintPaper { 11, 1480, 2100, 0 };
        metrics = gui::plainMetrics(paper, 72);
        return true;
    }
    bool applySettings(int, const gui::PrintPaper&) override { return true; }
    std::unique_ptr<gui::PrintTarget> createTarget(int) override { return nullptr; }
};

TfrView* named(DesignerDocument& doc, const std::string& name)
{
    for (int p = 0; p < doc.pageCount(); ++p)
        for (const auto& v : doc.report().Pages->GetPage(p).Objects)
            if (v->Name == name)
                return v.get();
    return nullptr;
}

// The partitions of a page lie on it, in their order, none over another,
// and the top of every object is on the page.
void expectReachable(const report::TfrPage& page, const std::string& where)
{
    SCOPED_TRACE(where);
    const int foot = page.PrnInfo.Pgh;
    std::vector<const TfrView*> bands;
    for (const auto& v : page.Objects) {
        EXPECT_GE(v->Top, 0) << v->Name;
        EXPECT_LT(v->Top, foot) << v->Name;
        if (v->ObjectType == report::gtBand) {
            bands.push_back(v.get());
            EXPECT_LE(v->Top + v->Height, foot) << v->Name;
        }
    }
    std::sort(bands.begin(), bands.end(), [](auto* a, auto* b) { return a->Top < b->Top; });
    for (std::size_t i = 1; i < bands.size(); ++i)
        EXPECT_GE(bands[i]->Top, bands[i - 1]->Top + bands[i - 1]->Height)
            << bands[i - 1]->Name << " lies over " << bands[i]->Name;
}

// What the saved report prints over Chinook, read back from its PDF: the
// invoice lines (number and date) and the page-number lines.
struct Printed {
    int invoices = 0;
    int pageNumbers = 0;
    int footers = 0;
};

Printed printSaved(const std::string& reportFile, const db::test::TempDir& dir)
{
    EXPECT_TRUE(gui::EnsureGuiApplication());
    SetDefaultFormatSettings(FormatSettings::fixed());
    report::ResetFunctionLibraries();
    db::Connection connection;
    connection.open(db::test::copyChinook(dir));
    db::Dataset invoices(connection);
    invoices.openTable("Invoice");
    report::TfrDBDataSet source;
    source.SetDataSet(&invoices);
    report::TfrReport report;
    report.LoadFromFile(reportFile);
    report.OnCreateDataset = [&](const std::string& name, report::TfrDataset*& ds) {
        if (name == "Invoice")
            ds = &source;
    };
    EXPECT_TRUE(report.Prepare()) << report.ProcessingErrorText;
    const std::string pdf = dir.file("printed.pdf");
    report::PrintPreparedToPdfFile(report, pdf, "", 1);
    Printed printed;
    FILE* text = popen(("pdftotext -raw '" + pdf + "' -").c_str(), "r");
    EXPECT_NE(text, nullptr);
    if (!text)
        return printed;
    std::string all;
    char buffer[4096];
    while (const std::size_t n = fread(buffer, 1, sizeof buffer, text))
        all.append(buffer, n);
    pclose(text);
    std::istringstream lines(all);
    const std::regex invoiceLine(R"(^\d+ \d{4}-\d{2}-\d{2} .*)");
    const std::regex pageLine(R"(.*Page \d+ of \d+.*)");
    for (std::string line; std::getline(lines, line);) {
        if (std::regex_match(line, invoiceLine))
            ++printed.invoices;
        if (std::regex_match(line, pageLine))
            ++printed.pageNumbers;
        if (line.find("Chinook music store") != std::string::npos)
            ++printed.footers;
    }
    return printed;
}

struct Way {
    const char* name;
    bool tallSummary; // the Report Summary about 8 in tall
    bool tallPageNumber; // the page number reaching below its partition
    std::function<void(DesignerDocument&, SurfaceController&, TurningDialogs&)> change;
    bool turned; // the first page ends in landscape
    bool told; // the author is told the partitions do not fit
};

void doubleClickPaper(DesignerDocument& doc, SurfaceController& surface)
{
    MouseState dbl;
    dbl.doubleClick = true;
    surface.mouseDown(doc.page().PrnInfo.Pgw + 5, 5, dbl);
}

// Every way paper, page size or partitions change, each applied to the
// sample report, the result saved and printed.
TEST(PageChange, EveryWayKeepsEveryPartitionReachableAndEveryInvoicePrinted)
{
    const auto byDoubleClick = [](DesignerDocument& doc, SurfaceController& s, TurningDialogs&) {
        doubleClickPaper(doc, s);
    };
    const auto byMenu = [](DesignerDocument& doc, SurfaceController&, TurningDialogs&) {
        // The menu command and the toolbar button call this.
        doc.editPageProperties(doc.page());
    };
    const auto byPrinter = [](DesignerDocument& doc, SurfaceController&, TurningDialogs& dialogs) {
        dialogs.printer = 0; // "Small"
        doc.editReportProperties(false);
    };
    const auto undoRedoAcross
        = [](DesignerDocument& doc, SurfaceController& s, TurningDialogs& dialogs) {
              // Nudged and deleted before the paper turns; the turn is an
              // undo step of its own, with what it moved.
              const int band = named(doc, "PageFooter1")->Top;
              const int number = named(doc, "PageNumber")->Top;
              const int footer = named(doc, "Footer")->Top;
              test::selectOnly(doc, { "PageNumber" });
              doc.moveSelection(0, 9);
              test::selectOnly(doc, { "Footer" });
              doc.deleteSelection();
              doubleClickPaper(doc, s);
              ASSERT_EQ(doc.page().Orientation, report::poLandscape);
              const int turned = named(doc, "PageFooter1")->Top;
              ASSERT_LT(turned, band);
              EXPECT_EQ(named(doc, "PageNumber")->Top, turned + number + 9 - band);
              doc.undo(); // the paper and what it moved
              EXPECT_EQ(doc.page().Orientation, report::poPortrait);
              EXPECT_EQ(named(doc, "PageFooter1")->Top, band);
              EXPECT_EQ(named(doc, "PageNumber")->Top, number + 9);
              EXPECT_EQ(named(doc, "Footer"), nullptr);
              doc.undo(); // the Footer text back
              ASSERT_NE(named(doc, "Footer"), nullptr);
              EXPECT_EQ(named(doc, "Footer")->Top, footer);
              doc.undo(); // the nudge taken back
              EXPECT_EQ(named(doc, "PageNumber")->Top, number);
              doc.redo();
              doc.redo();
              doc.redo(); // the nudge, the delete and the paper again
              EXPECT_EQ(doc.page().Orientation, report::poLandscape);
              EXPECT_EQ(named(doc, "PageFooter1")->Top, turned);
              EXPECT_EQ(named(doc, "PageNumber")->Top, turned + number + 9 - band);
              doc.undo();
              doc.undo(); // upright, the Footer text back
              // Turned upright again by the dialog, the history still fits.
              dialogs.orientation = report::poPortrait;
              doubleClickPaper(doc, s);
              doc.undo();
              EXPECT_EQ(named(doc, "PageNumber")->Top, number + 9);
              doc.undo();
              EXPECT_EQ(named(doc, "PageNumber")->Top, number);
          };
    const auto addPageAndPaste = [](DesignerDocument& doc, SurfaceController&, TurningDialogs&) {
        // The page footer of the portrait page pasted onto a landscape one.
        test::selectOnly(doc, { "PageFooter1", "Footer", "PageNumber" });
        const auto records = doc.copyRecords();
        doc.addPage();
        ASSERT_EQ(doc.pageIndex(), 1);
        doc.pasteRecords(records);
        EXPECT_EQ(doc.selectedCount(), 3);
        doc.undo(); // the paste
        doc.redo();
        doc.showPage(0);
    };
    const Way ways[] = {
        { "Page Properties by double click", false, false, byDoubleClick, true, false },
        { "Page Properties by double click, no room", true, false, byDoubleClick, false, true },
        { "Page Properties from the menu", false, true, byMenu, true, false },
        { "Page Properties from the menu, no room", true, true, byMenu, false, true },
        { "a smaller printer's paper", false, false, byPrinter, false, false },
        { "a smaller printer's paper, no room", true, false, byPrinter, false, true },
        { "undo and redo across paper changes", false, false, undoRedoAcross, false, false },
        { "Add Page, then a paste from the other page", false, false, addPageAndPaste, false,
            false },
    };
    report::TfrPrinter& printer = report::ReportPrinter();
    SmallPrinter small;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        printer.SetPrinter(&small);
        printer.SetPrinterIndex(printer.VirtualPrinterIndex);
        auto dialogs = std::make_unique<TurningDialogs>();
        TurningDialogs& dialogsRef = *dialogs;
        SetDesignerDialogs(std::move(dialogs));
        test::RecordingView view;
        test::ScriptedPrompts prompts;
        DesignerDocument doc;
        doc.setView(&view);
        doc.setPrompts(&prompts);
        SurfaceController surface { doc };
        ASSERT_EQ(doc.loadFromFile(kInvoices), OpenResult::Opened);
        const int portraitFoot = doc.page().PrnInfo.Pgh;
        if (way.tallSummary) {
            // About 8 in: portrait A4 still holds every partition.
            TfrView& summary = *named(doc, "ReportSummary1");
            summary.Height = 576;
            named(doc, "PageFooter1")->Top = summary.Top + summary.Height + 10;
            for (const char* text : { "Footer", "PageNumber" })
                named(doc, text)->Top = named(doc, "PageFooter1")->Top + 2;
        }
        if (way.tallPageNumber)
            named(doc, "PageNumber")->Height = named(doc, "PageFooter1")->Height + 14;
        expectReachable(doc.page(), "as loaded");

        way.change(doc, surface, dialogsRef);

        EXPECT_EQ(doc.page().Orientation == report::poLandscape, way.turned);
        EXPECT_EQ(!prompts.messages.empty(), way.told);
        if (way.told) {
            EXPECT_EQ(doc.page().PrnInfo.Pgh, portraitFoot) << "the page keeps its paper";
        }
        for (int p = 0; p < doc.pageCount(); ++p)
            expectReachable(doc.report().Pages->GetPage(p), "page " + std::to_string(p + 1));

        db::test::TempDir dir;
        const std::string saved = dir.file("saved.omr");
        doc.saveToFile(saved);
        const Printed printed = printSaved(saved, dir);
        EXPECT_EQ(printed.invoices, 412);
        EXPECT_GT(printed.footers, 0) << "the page footers print";
        const TfrView& number = *named(doc, "PageNumber");
        if (number.Left + number.Width <= doc.page().PrnInfo.Pgw) {
            EXPECT_GT(printed.pageNumbers, 0) << "the page numbers print";
        }
        SetDesignerDialogs(nullptr);
        printer.SetPrinter(nullptr);
    }
}

// A paper the partitions do not fit is refused alone: the margins, columns
// and background set in the same dialog stay, and the whole change is one
// undo step.
TEST(PageChange, ARefusedPaperKeepsWhatElseTheDialogSet)
{
    auto owned = std::make_unique<TurningDialogs>();
    TurningDialogs& dialogs = *owned;
    SetDesignerDialogs(std::move(owned));
    test::RecordingView view;
    test::ScriptedPrompts prompts;
    DesignerDocument doc;
    doc.setView(&view);
    doc.setPrompts(&prompts);
    ASSERT_EQ(doc.loadFromFile(kInvoices), OpenResult::Opened);
    // About 8 in of summary: portrait holds every partition, landscape not.
    TfrView& summary = *named(doc, "ReportSummary1");
    summary.Height = 576;
    named(doc, "PageFooter1")->Top = summary.Top + summary.Height + 10;
    for (const char* text : { "Footer", "PageNumber" })
        named(doc, text)->Top = named(doc, "PageFooter1")->Top + 2;
    const report::TfrPage& page = doc.page();
    const int foot = page.PrnInfo.Pgh;
    const int columns = page.ColumnCount;
    const auto margins = page.Margins;
    const auto useMargins = page.UseMargins;
    dialogs.alsoSet = [&](report::TfrPage& p) {
        p.ColumnCount = 2;
        p.ColumnGap = 18;
        p.UseMargins = 0;
        p.Margins = { 72, 54, 72, 54 };
        p.BackgroundMode = 2;
    };
    EXPECT_TRUE(doc.editPageProperties(doc.page()));
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(page.Orientation, report::poPortrait);
    EXPECT_EQ(page.PrnInfo.Pgh, foot);
    EXPECT_EQ(page.ColumnCount, 2);
    EXPECT_EQ(page.ColumnGap, 18);
    EXPECT_EQ(page.UseMargins, 0);
    EXPECT_EQ(page.Margins[0], 72);
    EXPECT_EQ(page.BackgroundMode, 2);
    doc.undo();
    EXPECT_EQ(page.ColumnCount, columns);
    EXPECT_EQ(page.Margins, margins);
    EXPECT_EQ(page.UseMargins, useMargins);
    doc.redo();
    EXPECT_EQ(page.ColumnCount, 2);
    SetDesignerDialogs(nullptr);
}

} // namespace
} // namespace omx::designer
