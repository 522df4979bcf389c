/*
 * Tests the print targets. plainMetrics turns a paper size and resolution into device pixels. The
 * PDF target is checked by reading the /MediaBox entries back from the written file. The file
 * target writes only when commit succeeds. The recording target logs calls, pages and texts, and
 * the CUPS printer system refuses printer indexes it does not have. Each PDF test writes into its
 * own QTemporaryDir, so the files go with the test.
 */
#include "gui/canvas.h"
#include "gui/print_cups.h"
#include "gui/print_pdf.h"
#include "gui/print_recording.h"

#include "tests/gui/qt_gui_env.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace omx;
using namespace omx::gui;

namespace
{

// Width and height are in tenths of a millimetre, as the 2100 / 254 x 600 conversion below shows;
// setting the last field to 1 makes plainMetrics swap width and height.
const PrintPaper kA4 { 9, 2100, 2970, 0 };
const PrintPaper kA4Landscape { 9, 2100, 2970, 1 };
const PrintPaper kLetter { 1, 2159, 2794, 0 };

// The /MediaBox of every page object of a PDF, in file order.
QStringList mediaBoxes(const QString& path)
{
    // Returns an empty list when the file cannot be opened, so a missing PDF fails the size checks
    // rather than crashing.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Latin-1 maps every byte to one character, so the binary parts of the PDF cannot break the
    // decoding before the text search.
    const QString text = QString::fromLatin1(f.readAll());
    QStringList out;
    QRegularExpression re(QStringLiteral("/MediaBox \\[([^\\]]*)\\]"));
    for (auto it = re.globalMatch(text); it.hasNext();)
        out << it.next().captured(1).simplified();
    return out;
}

} // namespace

TEST(PlainMetrics, PaperSizeAtResolution)
{
    const PrintDeviceMetrics m = plainMetrics(kA4, 600);
    EXPECT_EQ(m.physicalWidth, 4961); // 2100 / 254 x 600
    // 2970 / 254 x 600 = 7015.7, rounded to 7016, as 4960.6 rounds to 4961 for the width.
    EXPECT_EQ(m.physicalHeight, 7016);
    // The plain device has no margins: the printable area is the whole sheet and the offsets are
    // zero.
    EXPECT_EQ(m.printableWidth, m.physicalWidth);
    EXPECT_EQ(m.offsetX, 0);
    const PrintDeviceMetrics l = plainMetrics(kA4Landscape, 600);
    EXPECT_EQ(l.physicalWidth, 7016);
    EXPECT_EQ(l.physicalHeight, 4961);
}

// Each NewPage takes its own paper, and the three pages of one job must each keep the size they
// were started with.
TEST(PdfPrintTarget, PaperChangesKeepEveryPage)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("out.pdf");
    PdfPrintTarget target(path.toStdString(), 300);
    target.BeginJob("Paper changes", kA4);
    target.canvas().TextOut(100, 100, "one");
    target.NewPage(kA4Landscape);
    // At 300 dpi the landscape width is the A4 height: 2970 / 254 x 300 = 3507.9, rounded to 3508.
    EXPECT_EQ(target.currentMetrics().physicalWidth, 3508);
    target.canvas().TextOut(100, 100, "two");
    target.NewPage(kLetter);
    target.canvas().TextOut(100, 100, "three");
    target.EndJob();
    EXPECT_FALSE(target.printing());

    const QStringList boxes = mediaBoxes(path);
    // On failure the boxes that were found are printed, to show which page went missing.
    ASSERT_EQ(boxes.size(), 3) << boxes.join(" | ").toStdString();
    // Points: A4 595.3 x 841.9, landscape swapped, Letter 612 x 792.
    auto size = [](const QString& box) {
        const QStringList p = box.split(' ');
        // The third and fourth numbers of a box are its upper-right corner; with the origin at
        // zero they are the width and height, rounded to whole points.
        return std::pair(qRound(p[2].toDouble()), qRound(p[3].toDouble()));
    };
    EXPECT_EQ(size(boxes[0]), std::pair(595, 842));
    EXPECT_EQ(size(boxes[1]), std::pair(842, 595));
    EXPECT_EQ(size(boxes[2]), std::pair(612, 792));
}

TEST(PdfPrintTarget, UnwritableFileFailsToBegin)
{
    PdfPrintTarget target("/nonexistent-folder/x/out.pdf");
    // The folder does not exist, so opening the output fails inside BeginJob, which throws and
    // leaves the target not printing.
    EXPECT_THROW(target.BeginJob("x", kA4), std::runtime_error);
    EXPECT_FALSE(target.printing());
}

TEST(PdfPrintTarget, AbortKeepsThePagesPrinted)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("aborted.pdf");
    PdfPrintTarget target(path.toStdString(), 300);
    target.BeginJob("Aborted", kA4);
    target.NewPage(kA4);
    target.AbortJob();
    // Two boxes remain: the page BeginJob opened and the one NewPage added.
    EXPECT_EQ(mediaBoxes(path).size(), 2);
}

// The names of the files in a folder.
QStringList filesIn(const QTemporaryDir& dir)
{
    // Hidden files are listed too, so a leftover temporary file of the target would be counted.
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

QByteArray contentOf(const QString& path)
{
    QFile f(path);
    // Unreadable files compare as an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(PdfFileTarget, ReplacesAnEarlierFileOnlyWhenCommitted)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("out.pdf");
    {
        // The inner scope closes the earlier file before the target touches the path.
        QFile earlier(path);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier file");
    }
    PdfFileTarget target(path.toStdString(), 150);
    target.BeginJob("Two jobs", kA4);
    target.EndJob();
    target.BeginJob("Two jobs", kA4);
    target.NewPage(kLetter);
    target.EndJob();
    // Two ended jobs still leave the earlier file's content until commit.
    EXPECT_EQ(contentOf(path), "earlier file");
    target.commit();
    // Two pages, not three: the committed file holds only the last job (its A4 page and the Letter
    // page), not the first job's page.
    EXPECT_EQ(mediaBoxes(path).size(), 2);
    // Only out.pdf remains, so commit leaves no working file behind.
    EXPECT_EQ(filesIn(dir), QStringList { "out.pdf" });
}

// Whatever keeps the print from completing leaves the earlier file as it
// was and no file of the target's own.
TEST(PdfFileTarget, AnIncompletePrintLeavesTheEarlierFile)
{
    const struct {
        const char* what;
        std::function<void(PdfFileTarget&)> print;
        // A substring the commit's message must contain.
        const char* error; // of commit, or nullptr when none is called
    } cases[] = {
        { "aborted after a page",
            [](PdfFileTarget& t) {
                t.BeginJob("x", kA4);
                t.NewPage(kA4);
                t.AbortJob();
            },
            "cancelled" },
        { "aborted in a later job",
            [](PdfFileTarget& t) {
                t.BeginJob("x", kA4);
                t.EndJob();
                t.BeginJob("x", kA4);
                t.AbortJob();
            },
            "cancelled" },
        { "no job", [](PdfFileTarget&) {}, "No page was printed" },
        { "destroyed while printing", [](PdfFileTarget& t) { t.BeginJob("x", kA4); }, nullptr },
        { "ended but never committed",
            [](PdfFileTarget& t) {
                t.BeginJob("x", kA4);
                t.EndJob();
            },
            nullptr },
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        // Every case gets a fresh folder and a fresh earlier file, so one case's leftovers cannot
        // hide another's.
        const QString path = dir.filePath("out.pdf");
        {
            QFile earlier(path);
            ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
            earlier.write("earlier file");
        }
        {
            // The inner scope destroys the target before the file checks, which is what the
            // destroyed-while-printing case relies on.
            PdfFileTarget target(path.toStdString(), 150);
            c.print(target);
            if (c.error) {
                try {
                    target.commit();
                    // Reaching this line means commit returned, which counts as a failure.
                    ADD_FAILURE() << c.what << ": committed";
                } catch (const std::runtime_error& e) {
                    EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos)
                        << c.what << ": " << e.what();
                    // The message must also name the file.
                    EXPECT_NE(std::string(e.what()).find("out.pdf"), std::string::npos);
                }
            }
        }
        EXPECT_EQ(contentOf(path), "earlier file") << c.what;
        EXPECT_EQ(filesIn(dir), QStringList { "out.pdf" }) << c.what;
    }
}

TEST(RecordingPrintTarget, RecordsCallsPagesAndTexts)
{
    RecordingPrintTarget target(72, 10);
    // At 72 dpi A4 is 595 points wide; with 10 as the second argument the printable width is 20
    // less.
    EXPECT_EQ(target.metrics(kA4).printableWidth, 595 - 20);
    target.BeginJob("Job", kA4);
    target.canvas().TextOut(5, 6, "first");
    target.NewPage(kA4Landscape);
    target.canvas().TextOut(7, 8, "second");
    target.EndJob();
    // Two "page" entries for two pages: the first page, which BeginJob opens, is logged as a page
    // call too.
    EXPECT_EQ(target.calls(), (std::vector<std::string> { "begin Job", "page", "page", "end" }));
    ASSERT_EQ(target.pages().size(), 2u);
    EXPECT_EQ(target.pages()[1].paper, kA4Landscape);
    ASSERT_EQ(target.pages()[1].texts.size(), 1u);
    EXPECT_EQ(target.pages()[1].texts[0].text, "second");
    EXPECT_EQ(target.pages()[1].texts[0].x, 7);
    // The landscape page's image is wider than it is tall.
    EXPECT_GT(target.pages()[1].image.width(), target.pages()[1].image.height());
    // Once the job has ended there is no canvas, and asking for one throws.
    EXPECT_THROW(target.canvas(), std::logic_error);
}

// The printers found depend on the machine; names.size() is one past the last index and -1 is
// below the first, so both must be refused whatever is installed.
TEST(CupsPrinterSystem, EnumeratesWhateverIsInstalledAndRefusesUnknownPrinters)
{
    CupsPrinterSystem system;
    const std::vector<std::string> names = system.printerNames();
    if (names.empty())
        EXPECT_EQ(system.defaultPrinter(), -1);
    else
        EXPECT_LT(system.defaultPrinter(), int(names.size()));
    PrintPaper paper;
    PrintDeviceMetrics metrics;
    EXPECT_FALSE(system.currentSettings(int(names.size()), paper, metrics));
    EXPECT_FALSE(system.applySettings(-1, kA4));
    EXPECT_EQ(system.createTarget(int(names.size())), nullptr);
    EXPECT_TRUE(system.papers(-1).empty());
}
