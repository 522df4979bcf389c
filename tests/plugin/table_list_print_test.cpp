// Printing a table as a listing: when the printer dialog is asked, and what
// is taken from it (the printer, a PDF file instead, the copies).

#include "table_fixture.h"

#include "db/dataset.h"
#include "gui/message_box.h"
#include "gui/print_paged.h"
#include "gui/print_recording.h"
#include "plugin/ui/database/table_grid_actions.h"
#include "plugin/ui/report_print_dialog.h"
#include "report/printer.h"
#include "tests/gui/recording_printers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <new>

using namespace omx::gui;
using namespace omx::plugin;
using namespace omx::report;

namespace omx
{
namespace
{

// Tests plugin::ListPrint, the action that prints an open table as a listing: when the print
// dialog is shown, what it is opened with, and how the printer, copies and PDF file chosen in it
// are used. FakeDialog stands in for the dialog; it keeps every choice it was opened with and can
// change or decline that choice. The ListPrint fixture installs recording printers and the fake
// dialog as the report printer and dialog, opens a two-row Items table, and removes both hooks in
// TearDown. jobsOn counts the jobs that reached each printer.
class FakeDialog : public ReportPrintDialog
{
public:
    bool Execute(ReportPrintChoice& choice) override
    {
        // The choice is stored before answer edits it, so tests see what the dialog was offered.
        opened.push_back(choice);
        if (answer)
            answer(choice);
        // Returning false acts as cancelling the dialog.
        return confirm;
    }
    std::vector<ReportPrintChoice> opened;
    bool confirm = true;
    // Empty by default, which leaves the proposed choice unchanged, so confirming prints on the
    // current printer.
    std::function<void(ReportPrintChoice&)> answer;
};

class ListPrint : public test::TableTest
{
protected:
    void SetUp() override
    {
        TableTest::SetUp();
        // Not headless, so the dialog may be asked; each case in the first test sets its own
        // value.
        setHeadless(false);
        ReportPrinter().SetPrinter(&printers);
        SetReportPrintDialog(&dialog);
        auto& db = openNew("Shop",
            "CREATE TABLE Items (id INTEGER PRIMARY KEY, name TEXT);"
            "INSERT INTO Items (name) VALUES ('pen'), ('ink');");
        items = &openTable(db, "Items");
    }
    void TearDown() override
    {
        // The hooks point at this fixture's members, so they are cleared before those members go
        // away.
        SetReportPrintDialog(nullptr);
        ReportPrinter().SetPrinter(nullptr);
        setHeadless(false);
        TableTest::TearDown();
    }
    // The jobs printer `i` received, each as "begin Items ... end".
    int jobsOn(int i) const
    {
        const auto it = printers.jobs.find(i);
        if (it == printers.jobs.end())
            return 0;
        // Each completed job records one "end" call, so counting those calls counts jobs; a
        // printer that was never used gives 0.
        return int(std::count(it->second.calls().begin(), it->second.calls().end(), "end"));
    }

    test::RecordingPrinters printers { 0 };
    FakeDialog dialog;
    TADOTableForm* items = nullptr;
};

TEST_F(ListPrint, AsksForThePrinterOnlyWhenAPersonCanAnswerForAPrinter)
{
    const struct {
        const char* options;
        bool headless;
        bool asked;
    } cases[] = {
        { "", false, true },
        { "PrintDialog=Yes", false, true },
        { "PrintDialog=No", false, false },
        { "PrintDialog=Yes;PdfFile=list.pdf", false, false },
        { "PrintDialog=Yes", true, false },
    };
    for (const auto& c : cases) {
        // Each case starts with no dialog calls, no jobs and no PDF file left over from the case
        // before.
        dialog.opened.clear();
        printers.jobs.clear();
        std::filesystem::remove(m_dir / "list.pdf");
        setHeadless(c.headless);
        plugin::ListPrint(*items, c.options);
        EXPECT_EQ(lastError(), "") << c.options;
        EXPECT_EQ(dialog.opened.size(), c.asked ? 1u : 0u) << c.options;
        // A PdfFile option never asks and writes the file in place of a job on printer 0; every
        // other case prints one job there, whether the dialog was asked or not.
        const bool toPdf = std::string(c.options).find("PdfFile") != std::string::npos;
        EXPECT_EQ(std::filesystem::exists(m_dir / "list.pdf"), toPdf) << c.options;
        EXPECT_EQ(jobsOn(0), toPdf ? 0 : 1) << c.options;
    }
}

TEST_F(ListPrint, OpensOnTheCurrentPrinterWithoutAPageRange)
{
    // The dialog should open on whichever printer is current, here index 1.
    ReportPrinter().SetPrinterIndex(1);
    plugin::ListPrint(*items, "");
    ASSERT_EQ(dialog.opened.size(), 1u);
    EXPECT_EQ(dialog.opened[0].printerIndex, 1);
    EXPECT_EQ(dialog.opened[0].pageCount, 0) << "a listing's pages are not known before it prints";
    EXPECT_EQ(dialog.opened[0].copies, 1);
    EXPECT_EQ(dialog.opened[0].proposedFile, (m_dir / "Items.pdf").string())
        << "printing into a file proposes one named after the table, in the publication folder";
    // Confirming the choice unchanged prints one job on printer 1.
    EXPECT_EQ(jobsOn(1), 1);
}

TEST_F(ListPrint, TheProposedFileStaysInThePublicationFolder)
{
    // Slashes and the leading ! become _, and spaces stay, so "../" cannot leave the folder. An
    // empty title falls back to print.pdf.
    const std::pair<const char*, const char*> cases[] = {
        { "Items", "Items.pdf" },
        { "../up/and away", ".._up_and away.pdf" },
        { "!bang", "_bang.pdf" },
        { "", "print.pdf" },
    };
    for (const auto& [title, file] : cases)
        EXPECT_EQ(ProposedPdfFile(title), (m_dir / file).string()) << title;
}

TEST_F(ListPrint, PrintsOnThePrinterAndCopiesChosen)
{
    dialog.answer = [](ReportPrintChoice& c) {
        c.printerIndex = 1;
        c.copies = 3;
    };
    plugin::ListPrint(*items, "");
    EXPECT_EQ(lastError(), "");
    EXPECT_EQ(jobsOn(0), 0);
    // Three copies become three jobs on printer 1, and printer 0 gets none.
    EXPECT_EQ(jobsOn(1), 3);
    EXPECT_EQ(dialog.opened.size(), 1u) << "asked once for all copies";
    EXPECT_EQ(ReportPrinter().PrinterIndex, 1) << "the chosen printer stays the current one";
    const auto& pages = printers.jobs[1].pages();
    // There is one page per copy, since both rows fit on a single page.
    ASSERT_EQ(pages.size(), 3u);
    for (const auto& page : pages) {
        const bool hasInk = std::any_of(page.texts.begin(), page.texts.end(),
            [](const RecordedText& t) { return t.text == "ink"; });
        EXPECT_TRUE(hasInk) << "every copy holds every record";
    }
}

TEST_F(ListPrint, PrintsIntoThePdfFileChosen)
{
    const std::string pdf = (m_dir / "chosen.pdf").string();
    // Naming a file in the dialog sends the listing into it in place of any printer.
    dialog.answer = [&](ReportPrintChoice& c) { c.outputFile = pdf; };
    plugin::ListPrint(*items, "");
    EXPECT_EQ(lastError(), "");
    EXPECT_GT(std::filesystem::file_size(pdf), 0u);
    EXPECT_EQ(jobsOn(0), 0);
}

TEST_F(ListPrint, WithoutAPrinterTheDialogIsStillOfferedForAFile)
{
    ReportPrinter().SetPrinter(nullptr); // the virtual printer alone cannot print
    const std::string pdf = (m_dir / "chosen.pdf").string();
    dialog.answer = [&](ReportPrintChoice& c) { c.outputFile = pdf; };
    // With no printer the dialog is still asked, and a file chosen in it is written.
    plugin::ListPrint(*items, "");
    EXPECT_EQ(lastError(), "");
    ASSERT_EQ(dialog.opened.size(), 1u);
    EXPECT_GT(std::filesystem::file_size(pdf), 0u);

    // Confirming the printer that cannot print says so (the action reports it).
    dialog.answer = nullptr;
    // Without an answer the choice stays on the printer, which fails with an error pointing to the
    // PdfFile option.
    try {
        plugin::ListPrint(*items, "");
        ADD_FAILURE() << "printed without a printer";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()),
            "No printer is installed: name a PDF file with the option PdfFile to print the "
            "listing into it.");
    }
    // Both attempts opened the dialog.
    EXPECT_EQ(dialog.opened.size(), 2u);
}

// A listing that fails part way into its PDF file leaves an earlier file of
// that name as it was and no file of its own; a complete one replaces it.
TEST_F(ListPrint, AFailedListingKeepsTheEarlierPdfFile)
{
    const std::filesystem::path folder = m_dir / "out";
    std::filesystem::create_directories(folder);
    const std::filesystem::path pdf = folder / "list.pdf";
    std::ofstream(pdf, std::ios::binary) << "earlier file";
    auto names = [&] {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(folder))
            out.push_back(e.path().filename().string());
        return out;
    };
    auto content = [&] {
        std::ifstream in(pdf, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // The margins leave no room for a row: the job has begun when it fails.
    const std::string tooSmall
        = "PrintDialog=No;TopMargin=6;BottomMargin=6;PdfFile=" + pdf.string();
    // The failure comes out as a runtime_error; afterwards list.pdf is the only name in the folder
    // and it holds its old bytes.
    EXPECT_THROW(plugin::ListPrint(*items, tooSmall), std::runtime_error);
    EXPECT_EQ(content(), "earlier file");
    EXPECT_EQ(names(), std::vector<std::string> { "list.pdf" });

    plugin::ListPrint(*items, "PrintDialog=No;PdfFile=" + pdf.string());
    // A complete listing replaces the earlier bytes, and %PDF at the start shows a PDF file.
    EXPECT_EQ(content().rfind("%PDF", 0), 0u) << "the complete listing replaced the file";
    EXPECT_EQ(names(), std::vector<std::string> { "list.pdf" });
}

// Out of memory while the end of the PDF is written fails the listing with
// one error and keeps the earlier file; the output's end writes nothing.
TEST_F(ListPrint, MemoryRunningOutAtTheEndOfThePdfKeepsTheEarlierFile)
{
    const std::filesystem::path pdf = m_dir / "list.pdf";
    std::ofstream(pdf, std::ios::binary) << "earlier file";
    const auto entries = [&] {
        // Counts the entries of the test folder, to check that the failed job adds none.
        return std::distance(
            std::filesystem::directory_iterator(m_dir), std::filesystem::directory_iterator {});
    };
    const auto before = entries();
    // The planted bad_alloc is thrown when the end of the job is written, and is expected to come
    // out as the runtime_error below.
    PlantPrintEndFailure(std::make_exception_ptr(std::bad_alloc()));
    try {
        plugin::ListPrint(*items, "PrintDialog=No;PdfFile=" + pdf.string());
        ADD_FAILURE() << "printed although the end of the job failed";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Not enough memory to print the report.");
    }
    // Removed again so that no later job fails at its end.
    PlantPrintEndFailure(nullptr);
    std::ifstream in(pdf, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "earlier file");
    EXPECT_EQ(entries(), before) << "no file of its own is left";
}

TEST_F(ListPrint, CancellingTheDialogPrintsNothing)
{
    dialog.confirm = false;
    // Moving to the second record first shows that cancelling leaves the current record where it
    // was.
    items->Next();
    plugin::ListPrint(*items, "");
    EXPECT_EQ(lastError(), "");
    EXPECT_EQ(jobsOn(0), 0);
    EXPECT_EQ(items->dataset().recNo(), 2) << "the current record stays";
}

TEST_F(ListPrint, DecimalsPrintAsPeopleReadThem)
{
    // As a double, 1278 * 0.01 written with 17 significant digits is 12.780000000000001; the
    // listing must print it as 12.78.
    auto& db = openNew("Pay",
        "CREATE TABLE P (id INTEGER PRIMARY KEY, amount FLOAT);"
        "INSERT INTO P VALUES (1278, 1278 * 0.01);");
    plugin::ListPrint(openTable(db, "P"), "PrintDialog=No");
    EXPECT_EQ(lastError(), "");
    ASSERT_EQ(jobsOn(0), 1);
    std::vector<std::string> texts;
    // Gathers the texts of the first page of printer 0's single job.
    for (const auto& t : printers.jobs[0].pages().at(0).texts)
        texts.push_back(t.text);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "12.78"), texts.end());
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "12.780000000000001"), texts.end());
}

} // namespace
} // namespace omx
