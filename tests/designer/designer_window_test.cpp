// The designer window driven as an author would: the tools, the mouse on
// the design surface, the commands, the clipboard between pages and
// between two windows, undo and redo, and saving. The saved file loads
// back equal and prints its edits.

#include "designer/core/designer_dialogs.h"
#include "designer/widgets/design_surface.h"
#include "designer/widgets/designer_cursors.h"
#include "designer/widgets/designer_help.h"
#include "designer/widgets/designer_window.h"
#include "designer/widgets/vel_tab_set.h"
#include "gui/help_viewer.h"
#include "gui/print_pdf.h"
#include "report/prepared_pages.h"
#include "tests/designer/designer_test_support.h"
#include "tests/report/report_test_support.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFontComboBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace omx::designer
{
namespace
{

namespace fs = std::filesystem;
using report::TfrView;

// Stand-ins for the property dialogs: the partition type and the text
// editor answer as an author would.
class ScriptedDialogs : public DesignerDialogs
{
public:
    bool choosePartitionType(DesignerDocument&, bool, int& bandType) override
    {
        bandType = report::btReportTitle;
        return true;
    }
    bool editText(DesignerDocument& document, report::TfrMemoView& text, bool isNew) override
    {
        ++textEdits;
        if (!isNew)
            document.noteObjectsChanging();
        text.Lines = { nextText };
        return true;
    }
    bool pageProperties(DesignerDocument&, report::TfrPage& page) override
    {
        if (orientation >= 0)
            page.ChangePaper(page.PaperSize, page.PaperWidth, page.PaperHeight, orientation);
        return true;
    }
    std::string nextText = "Designed in layvane";
    int orientation = -1; // what Page Properties turns the paper to; -1 leaves it
    int textEdits = 0;
};

class DesignerWindowRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path()
            / ("layvane_gui_" + std::to_string(QCoreApplication::applicationPid()));
        fs::create_directories(dir);
        auto owned = std::make_unique<ScriptedDialogs>();
        dialogs = owned.get();
        SetDesignerDialogs(std::move(owned));
    }
    void TearDown() override
    {
        SetDesignerDialogs(nullptr);
        fs::remove_all(dir);
    }
    static void drag(QWidget* w, QPoint from, QPoint to, Qt::KeyboardModifiers mods = {})
    {
        QTest::mousePress(w, Qt::LeftButton, mods, from);
        QTest::mouseMove(w, (from + to) / 2);
        QTest::mouseMove(w, to);
        QTest::mouseRelease(w, Qt::LeftButton, mods, to);
    }
    // The window shown whole and active over a new report holding two
    // Arial text objects, Memo1 at (100, 100) and Memo2 at (100, 200).
    void showWithTwoMemos(
        DesignerWindow& w, report::TfrMemoView*& first, report::TfrMemoView*& second)
    {
        w.promptOverride = &prompts;
        w.show();
        w.start({});
        w.resize(1500, 900); // the palettes whole, none folded away
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        first = &static_cast<report::TfrMemoView&>(
            test::addObject(w.document(), report::gtMemo, "Memo1", 100, 100, 100, 20));
        second = &static_cast<report::TfrMemoView&>(
            test::addObject(w.document(), report::gtMemo, "Memo2", 100, 200, 100, 20));
        first->Font.name = second->Font.name = "Arial";
    }
    static TfrView* find(DesignerWindow& w, const std::string& name)
    {
        return w.document().report().FindObject(name);
    }
    test::ScopedSettingsFolder settings;
    fs::path dir;
    ScriptedDialogs* dialogs = nullptr;
    test::ScriptedPrompts prompts;
};

TEST_F(DesignerWindowRun, AuthorsAReportThatSavesLoadsAndPrints)
{
    DesignerWindow a;
    a.promptOverride = &prompts;
    a.show();
    a.start({});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&a));
    QWidget* surface = a.surfaceWidget();
    DesignerDocument& doc = a.document();

    // A partition, then two text objects inside it.
    a.action("Partition")->trigger();
    drag(surface, QPoint(50, 100), QPoint(50, 400));
    ASSERT_NE(find(a, "ReportTitle1"), nullptr);
    a.action("Text/Field")->trigger();
    QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(100, 130));
    TfrView* first = find(a, "Memo1");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Lines, report::StringList { "Designed in layvane" });
    EXPECT_EQ(first->Width, 150);
    dialogs->nextText = "Second line of text";
    a.action("Text/Field")->trigger();
    drag(surface, QPoint(300, 200), QPoint(480, 240));
    TfrView* second = find(a, "Memo2");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Width, 180);

    // Move the first, resize it by its bottom-right handle.
    drag(surface, QPoint(110, 140), QPoint(137, 176));
    EXPECT_EQ(first->Left, 126);
    EXPECT_EQ(first->Top, 162);
    const QPoint corner(first->Left + first->Width, first->Top + first->Height);
    QTest::mouseMove(surface, corner);
    drag(surface, corner, corner + QPoint(36, 18));
    EXPECT_EQ(first->Width, 180); // the right edge snapped to 306

    // Align both on the first one's left edge, then restack.
    QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(first->Left + 5, first->Top + 5));
    QTest::mouseClick(surface, Qt::LeftButton, Qt::ShiftModifier, QPoint(310, 210));
    EXPECT_EQ(doc.selectedCount(), 2);
    ASSERT_TRUE(a.action("Align Left")->isEnabled());
    a.action("Align Left")->trigger();
    EXPECT_EQ(second->Left, first->Left);
    QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(50, 600));
    EXPECT_EQ(doc.selectedCount(), 0);
    QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(first->Left + 5, first->Top + 5));
    a.action("Bring to Front")->trigger();
    EXPECT_EQ(
        test::objectNames(doc), (std::vector<std::string> { "ReportTitle1", "Memo2", "Memo1" }));
    a.action("Send to Back")->trigger(); // partitions stay first
    EXPECT_EQ(
        test::objectNames(doc), (std::vector<std::string> { "ReportTitle1", "Memo1", "Memo2" }));

    // Edit the text by a double click; undo and redo it.
    dialogs->nextText = "Edited twice";
    QTest::mouseDClick(surface, Qt::LeftButton, {}, QPoint(first->Left + 5, first->Top + 5));
    EXPECT_EQ(first->Lines, report::StringList { "Edited twice" });
    a.action("Undo")->trigger();
    EXPECT_EQ(first->Lines, report::StringList { "Designed in layvane" });
    a.action("Redo")->trigger();
    EXPECT_EQ(first->Lines, report::StringList { "Edited twice" });
    a.action("Undo")->trigger();

    // Copy to a new page and to a second designer window.
    QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(first->Left + 5, first->Top + 5));
    a.action("Copy")->trigger();
    EXPECT_TRUE(a.action("Paste")->isEnabled());
    a.action("Add Page")->trigger();
    EXPECT_EQ(doc.pageCount(), 2);
    EXPECT_EQ(doc.pageIndex(), 1);
    a.action("Paste")->trigger();
    ASSERT_EQ(doc.page().Objects.size(), 1u);
    EXPECT_EQ(doc.page().Objects[0]->Name, "Memo3");
    EXPECT_EQ(a.pageTabs()->count(), 2);
    a.pageTabs()->setTabIndex(0);
    EXPECT_EQ(doc.pageIndex(), 0);

    DesignerWindow b;
    b.promptOverride = &prompts;
    b.show();
    b.start({});
    b.action("Paste")->trigger();
    ASSERT_EQ(b.document().page().Objects.size(), 1u);
    EXPECT_EQ(b.document().page().Objects[0]->Name, "Memo1");
    EXPECT_EQ(b.document().page().Objects[0]->Lines, report::StringList { "Designed in layvane" });
    b.document().setModified(false);
    b.close();

    // Save As (the extension becomes .omr), load back, print.
    prompts.saveFiles = { (dir / "edited.rpt").string() };
    a.action("Save As")->trigger();
    const fs::path saved = dir / "edited.omr";
    ASSERT_TRUE(fs::exists(saved));
    EXPECT_FALSE(doc.modified());
    EXPECT_NE(a.windowTitle().indexOf(QStringLiteral("edited.omr")), -1);

    DesignerDocument check;
    ASSERT_EQ(check.loadFromFile(saved.string()), OpenResult::Opened);
    EXPECT_TRUE(test::reportDifferences(doc.report(), check.report()).empty());

    ASSERT_TRUE(check.report().Prepare());
    const fs::path pdf = dir / "edited.pdf";
    {
        gui::PdfPrintTarget target(pdf.string());
        check.report().PrintPreparedTo(target, "", 1);
    }
    QProcess text;
    text.start(
        QStringLiteral("pdftotext"), { QString::fromStdString(pdf.string()), QStringLiteral("-") });
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(printed.contains(QStringLiteral("Designed in layvane"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("Second line of text"))) << printed.toStdString();

    a.close();
}

TEST_F(DesignerWindowRun, DrawingToolsShowTheDesignersCrossOverThePage)
{
    DesignerWindow w;
    w.promptOverride = &prompts;
    w.show();
    w.start({});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QWidget* surface = w.surfaceWidget();
    const QImage cross = ScreenCursor(crDrawCross).pixmap().toImage();
    ASSERT_FALSE(cross.isNull()); // loaded when the window started
    // Every drawing tool shows the cross; the Selection tool the arrow.
    for (const char* tool : { "Partition", "Text/Field", "Formula", "Picture", "Line", "Rectangle",
             "Ellipse", "Sub-Report" }) {
        SCOPED_TRACE(tool);
        QAction* action = w.action(tool);
        ASSERT_NE(action, nullptr);
        action->trigger();
        QTest::mouseMove(surface, QPoint(120, 150));
        QTest::mouseMove(surface, QPoint(121, 151));
        EXPECT_EQ(surface->cursor().shape(), Qt::BitmapCursor);
        EXPECT_EQ(surface->cursor().pixmap().toImage(), cross);
        EXPECT_EQ(surface->cursor().hotSpot(), QPoint(15, 15));
        w.action("Selection Tool")->trigger();
        QTest::mouseMove(surface, QPoint(122, 152));
        EXPECT_EQ(surface->cursor().shape(), Qt::ArrowCursor);
    }
}

TEST_F(DesignerWindowRun, OpenButtonShowsItsDropDownOnlyWithRecentFiles)
{
    DesignerWindow w;
    w.promptOverride = &prompts;
    w.show();
    w.start({});
    auto* open = w.findChild<QToolButton*>(QStringLiteral("OpenButton"));
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->menu(), nullptr);
    EXPECT_EQ(open->popupMode(), QToolButton::DelayedPopup);
    w.document().addRecentFile((dir / "a.omr").string(), true);
    w.document().newReport();
    ASSERT_NE(open->menu(), nullptr);
    EXPECT_EQ(open->menu()->actions().size(), 1);
    EXPECT_EQ(open->popupMode(), QToolButton::MenuButtonPopup);
    w.document().setModified(false);
    w.close();
}

TEST_F(DesignerWindowRun, FontBoxKeepsTheNameOfAFontTheMachineLacks)
{
    DesignerWindow w;
    w.promptOverride = &prompts;
    w.show();
    w.start({});
    auto& memo = static_cast<report::TfrMemoView&>(
        test::addObject(w.document(), report::gtMemo, "Memo1", 100, 100, 50, 20));
    auto* box = w.findChild<QFontComboBox*>();
    ASSERT_NE(box, nullptr);
    ASSERT_GT(box->count(), 1);
    for (const QString& family : { QStringLiteral("Nowhere Sans Zq"), box->itemText(1),
             QStringLiteral("Nowhere Serif Zq"), box->itemText(1) }) {
        memo.Font.name = family.toStdString();
        w.document().selectAll();
        EXPECT_EQ(box->currentText(), family);
    }
    EXPECT_EQ(memo.Font.name, box->itemText(1).toStdString()); // showing it changed nothing
    w.document().setModified(false);
    w.close();
}

TEST_F(DesignerWindowRun, ANamedPipeIsRefusedAtStartAndAtOpen)
{
    const fs::path pipe = dir / "pipe.omr";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // A reader stuck opening the pipe is let go (and the fault recorded), so
    // that the test ends either way.
    std::atomic<bool> finished { false }, readerWaited { false };
    std::thread watchdog([&] {
        for (int i = 0; i < 300 && !finished; ++i) {
            const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                readerWaited = true;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });

    DesignerWindow w;
    w.promptOverride = &prompts;
    w.show();
    w.start(QString::fromStdString(pipe.string()));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_EQ(prompts.errors.size(), 1u);
    EXPECT_EQ(prompts.errors[0].rfind(pipe.string() + "\n\n", 0), 0u) << prompts.errors[0];
    EXPECT_TRUE(w.document().currentFile().empty());
    EXPECT_EQ(w.document().pageCount(), 1);
    EXPECT_FALSE(w.document().modified());

    // File > Open (Ctrl+O) of the pipe over an opened report keeps the report.
    const fs::path good = dir / "good.omr";
    {
        DesignerDocument other;
        test::addObject(other, report::gtMemo, "Memo1", 10, 10, 100, 20);
        other.saveToFile(good.string());
    }
    ASSERT_EQ(w.document().loadFromFile(good.string()), OpenResult::Opened);
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    prompts.openFile = pipe.string();
    QTest::keyClick(&w, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(prompts.errors.size(), 2u);
    EXPECT_EQ(w.document().currentFile(), good.string());
    EXPECT_NE(find(w, "Memo1"), nullptr);
    finished = true;
    watchdog.join();
    EXPECT_FALSE(readerWaited) << "the designer waited for a writer on the pipe";
    w.close();
}

// The font name box takes a name when the author ends it: Enter on the name
// of an installed font (in any letter case) or a pick from the list. The
// letters typed before change nothing; a name no installed font has is not
// taken.
TEST_F(DesignerWindowRun, FontBoxAppliesANameWhenTheAuthorEndsIt)
{
    DesignerWindow w;
    w.promptOverride = &prompts;
    w.show();
    w.start({});
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w)); // focus changes reach the box
    auto& memo = static_cast<report::TfrMemoView&>(
        test::addObject(w.document(), report::gtMemo, "Memo1", 100, 100, 50, 20));
    memo.Font.name = "Liberation Sans";
    w.document().selectAll();
    auto* box = w.findChild<QFontComboBox*>();
    ASSERT_NE(box, nullptr);
    const int serif = box->findText("Liberation Serif");
    const int mono = box->findText("Liberation Mono");
    ASSERT_GE(serif, 0) << "the Liberation fonts are installed";
    ASSERT_GE(mono, 0);
    const int undoBefore = w.document().undoHistory().count(true);

    auto type = [&](const QString& text) {
        box->lineEdit()->setFocus();
        box->lineEdit()->selectAll();
        QTest::keyClicks(box->lineEdit(), text);
    };
    type("L");
    EXPECT_EQ(memo.Font.name, "Liberation Sans");
    type("Liberation Serif");
    EXPECT_EQ(memo.Font.name, "Liberation Sans") << "unchanged while typing";
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(memo.Font.name, "Liberation Serif");
    EXPECT_EQ(w.document().undoHistory().count(true), undoBefore + 1);

    // A name no installed font has is not taken; the box shows the font in
    // force again.
    type("Nowhere Sans Zq");
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(memo.Font.name, "Liberation Serif");
    EXPECT_EQ(box->currentText(), QStringLiteral("Liberation Serif"));

    // Typed in another letter case, the installed font's own name is taken.
    type("liberation mono");
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(memo.Font.name, "Liberation Mono");

    // Left without Enter, the name typed is dropped.
    type("Liberation Se");
    w.surfaceWidget()->setFocus();
    EXPECT_EQ(memo.Font.name, "Liberation Mono");
    EXPECT_EQ(box->currentText(), QStringLiteral("Liberation Mono"));

    // A pick from the list.
    box->showPopup();
    QAbstractItemView* list = box->view();
    ASSERT_TRUE(list->isVisible());
    const QModelIndex item = list->model()->index(serif, 0);
    list->scrollTo(item);
    list->setCurrentIndex(item);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(memo.Font.name, "Liberation Serif");
    EXPECT_EQ(w.document().undoHistory().count(true), undoBefore + 3);

    // Saved with the name as taken.
    const std::string file = (dir / "fonts.omr").string();
    prompts.saveFiles = { file };
    w.document().saveAs();
    report::TfrReport loaded;
    loaded.LoadFromFile(file);
    const auto* back = dynamic_cast<const report::TfrMemoView*>(loaded.FindObject("Memo1"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Font.name, "Liberation Serif");
    w.close();
}

// A name typed and left with Tab is dropped; back in the box, the first
// Enter on an installed font's name takes it.
TEST_F(DesignerWindowRun, FontBoxTakesTheFirstEnterAfterANameWasLeftWithTab)
{
    DesignerWindow w;
    w.promptOverride = &prompts;
    w.show();
    w.start({});
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    auto& memo = static_cast<report::TfrMemoView&>(
        test::addObject(w.document(), report::gtMemo, "Memo1", 100, 100, 50, 20));
    memo.Font.name = "Liberation Mono";
    w.document().selectAll();
    auto* box = w.findChild<QFontComboBox*>();
    ASSERT_NE(box, nullptr);
    ASSERT_GE(box->findText("Liberation Serif"), 0) << "the Liberation fonts are installed";
    std::string inForce = "Liberation Mono";
    for (const char* left : { "Liberation Se", "Nowhere", "Liberation Serif", "Liberation Sans" }) {
        SCOPED_TRACE(left);
        const std::string wanted
            = inForce == "Liberation Serif" ? "Liberation Sans" : "Liberation Serif";
        box->lineEdit()->setFocus(Qt::MouseFocusReason);
        box->lineEdit()->selectAll();
        QTest::keyClicks(box->lineEdit(), left);
        QTest::keyClick(box->lineEdit(), Qt::Key_Tab);
        EXPECT_FALSE(box->hasFocus());
        EXPECT_EQ(memo.Font.name, inForce);
        EXPECT_EQ(box->currentText().toStdString(), inForce);
        // back with a click, the text selected with Ctrl+A, a name, Enter
        const int undoBefore = w.document().undoHistory().count(true);
        QTest::mouseClick(box->lineEdit(), Qt::LeftButton);
        EXPECT_EQ(w.document().undoHistory().count(true), undoBefore) << "nothing applied";
        ASSERT_TRUE(box->hasFocus());
        QTest::keyClick(box->lineEdit(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box->lineEdit(), QString::fromStdString(wanted));
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        EXPECT_EQ(memo.Font.name, wanted);
        EXPECT_EQ(box->currentText().toStdString(), wanted);
        inForce = memo.Font.name;
    }
    w.document().setModified(false);
    w.close();
}

// A text object keeps a character set that cannot hold its text: the
// author is told which object, and the set stays.
TEST_F(DesignerWindowRun, CharacterSetThatCannotHoldTheTextIsRefusedNamingTheObject)
{
    DesignerWindow w;
    w.promptOverride = &prompts;
    w.show();
    w.start({});
    auto& memo = static_cast<report::TfrMemoView&>(
        test::addObject(w.document(), report::gtMemo, "Greeting", 100, 100, 80, 20));
    memo.Font.charset = 204;
    memo.Lines = { "Привет мир" };
    w.document().selectAll();
    QComboBox* charset = nullptr;
    for (auto* box : w.findChildren<QComboBox*>())
        if (box->findText("Russian") >= 0)
            charset = box;
    ASSERT_NE(charset, nullptr);
    ASSERT_EQ(charset->currentText(), QStringLiteral("Russian"));

    charset->setFocus();
    QTest::keyClick(charset, 'w');
    EXPECT_EQ(memo.Font.charset, 204);
    EXPECT_EQ(charset->currentText(), QStringLiteral("Russian"));
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(
        prompts.messages[0], "\"П\" is not a character of the Western character set of Greeting");

    // A set that holds the text is taken.
    memo.Lines = { "Hello" };
    QTest::qWait(QApplication::keyboardInputInterval() + 50); // a new search
    charset->setFocus();
    QTest::keyClick(charset, 'g');
    EXPECT_EQ(memo.Font.charset, 161);
    EXPECT_EQ(prompts.messages.size(), 1u);
    w.document().setModified(false);
    w.close();
}

// Text pasted with Ctrl+V in a set the current one cannot hold becomes an
// object of the set that holds it, and the box says so at once.
TEST_F(DesignerWindowRun, PastedTextShowsItsCharacterSetInTheBox)
{
    DesignerWindow w;
    w.promptOverride = &prompts;
    w.show();
    w.start({});
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QComboBox* charset = nullptr;
    for (auto* box : w.findChildren<QComboBox*>())
        if (box->findText("Greek") >= 0)
            charset = box;
    ASSERT_NE(charset, nullptr);
    ASSERT_EQ(charset->currentText(), QStringLiteral("Default"));
    QApplication::clipboard()->setText(QStringLiteral("Καλημέρα"));
    w.surfaceWidget()->setFocus();
    QTest::keyClick(w.surfaceWidget(), Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(w.document().page().Objects.size(), 1u);
    const auto& memo = static_cast<const report::TfrMemoView&>(*w.document().page().Objects[0]);
    EXPECT_EQ(memo.Font.charset, 161);
    EXPECT_EQ(charset->currentText(), QStringLiteral("Greek"));
    // Undone and done again, the object keeps its set.
    w.action("Undo")->trigger();
    w.action("Redo")->trigger();
    ASSERT_EQ(w.document().page().Objects.size(), 1u);
    EXPECT_EQ(
        static_cast<const report::TfrMemoView&>(*w.document().page().Objects[0]).Font.charset, 161);
    w.document().setModified(false);
    w.close();
}

TEST_F(DesignerWindowRun, SecondHalfDialogsSayTheyAreMissing)
{
    SetDesignerDialogs(nullptr);
    DesignerWindow w;
    w.promptOverride = &prompts;
    w.show();
    w.start({});
    w.action("Report Properties")->trigger();
    EXPECT_TRUE(w.statusLabel()->text().contains(QStringLiteral("Report Properties")));
    w.action("Page Properties")->trigger();
    EXPECT_TRUE(w.statusLabel()->text().contains(QStringLiteral("Page Properties")));
    w.close();
}

TEST_F(DesignerWindowRun, ArrowKeysMoveTheSelectionAndPasteTakesText)
{
    DesignerWindow w;
    w.promptOverride = &prompts;
    w.show();
    w.start({});
    QApplication::clipboard()->setText(QStringLiteral("  pasted words  "));
    w.action("Paste")->trigger();
    ASSERT_EQ(w.document().page().Objects.size(), 1u);
    TfrView& v = *w.document().page().Objects[0];
    EXPECT_EQ(v.Lines, report::StringList { "pasted words" });
    const int left = v.Left;
    // The keys reach the surface that has the focus (not the scroll area).
    w.surfaceWidget()->setFocus();
    QTest::keyClick(w.surfaceWidget(), Qt::Key_Right);
    QTest::keyClick(w.surfaceWidget(), Qt::Key_Right);
    EXPECT_EQ(v.Left, left + 2);
    w.action("Undo")->trigger();
    EXPECT_EQ(v.Left, left + 1);

    // A clipboard block that is not report data is refused with a message.
    auto* mime = new QMimeData();
    mime->setData(QStringLiteral("application/x-cf-tessaryrptdata"), QByteArray("\x00\xff\xff", 3));
    QApplication::clipboard()->setMimeData(mime);
    prompts.messages.clear();
    w.action("Paste")->trigger();
    EXPECT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(w.document().page().Objects.size(), 1u);
    w.document().setModified(false);
    w.close();
}

TEST_F(DesignerWindowRun, ArrowKeysMoveTheSelectionWhereverTheFocusIs)
{
    DesignerWindow w;
    report::TfrMemoView *firstMemo = nullptr, *secondMemo = nullptr;
    ASSERT_NO_FATAL_FAILURE(showWithTwoMemos(w, firstMemo, secondMemo));
    DesignerDocument& doc = w.document();
    auto& first = *firstMemo;
    auto& second = *secondMemo;
    auto* fontBox = w.findChild<QFontComboBox*>();
    ASSERT_NE(fontBox, nullptr);
    ASSERT_NE(fontBox->lineEdit(), nullptr);

    // Select All chosen with the mouse enables the font box, which takes
    // the focus: the arrow keys still move the objects.
    w.action("Select All")->trigger();
    ASSERT_EQ(doc.selectedCount(), 2);
    fontBox->setFocus();
    ASSERT_TRUE(fontBox->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(fontBox, Qt::Key_Right);
    // A selection change takes the focus back from the palettes.
    w.action("Select All")->trigger();
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_FALSE(focus == fontBox || fontBox->isAncestorOf(focus));
    QTest::keyClick(focus, Qt::Key_Down);
    EXPECT_EQ(first.Top, 102);
    EXPECT_EQ(second.Top, 202);
    EXPECT_EQ(first.Left, 101);
    EXPECT_EQ(first.Font.name, "Arial");
    EXPECT_EQ(second.Font.name, "Arial");
    EXPECT_EQ(doc.undoHistory().count(true), 3);
    w.action("Undo")->trigger();
    EXPECT_EQ(first.Left, 101);
    EXPECT_EQ(first.Top, 101);
    doc.setModified(false);
    w.close();
}

TEST_F(DesignerWindowRun, EachArrowKeyMovesTheSelectionItsOwnWayFromEveryControl)
{
    DesignerWindow w;
    report::TfrMemoView *firstMemo = nullptr, *secondMemo = nullptr;
    ASSERT_NO_FATAL_FAILURE(showWithTwoMemos(w, firstMemo, secondMemo));
    DesignerDocument& doc = w.document();
    auto& first = *firstMemo;
    auto& second = *secondMemo;
    first.Font.size = second.Font.size = 9;
    auto* fontBox = w.findChild<QFontComboBox*>();
    ASSERT_NE(fontBox, nullptr);
    QComboBox* sizeBox = nullptr;
    for (auto* box : w.findChildren<QComboBox*>())
        if (box->isEditable() && qobject_cast<const QIntValidator*>(box->validator()))
            sizeBox = box;
    ASSERT_NE(sizeBox, nullptr);

    struct Key {
        Qt::Key key;
        const char* name;
        int dx, dy;
    } keys[] = {
        { Qt::Key_Left, "Left", -1, 0 },
        { Qt::Key_Right, "Right", 1, 0 },
        { Qt::Key_Up, "Up", 0, -1 },
        { Qt::Key_Down, "Down", 0, 1 },
    };
    struct Focus {
        const char* name;
        QWidget* widget;
    } places[] = {
        { "font box", fontBox },
        { "font size box", sizeBox },
        { "design surface", w.surfaceWidget() },
    };
    for (const Focus& place : places)
        for (const Key& key : keys) {
            SCOPED_TRACE(std::string(key.name) + " in the " + place.name);
            w.action("Select All")->trigger();
            ASSERT_EQ(doc.selectedCount(), 2);
            place.widget->setFocus();
            QWidget* focus = QApplication::focusWidget();
            ASSERT_TRUE(focus == place.widget || place.widget->isAncestorOf(focus));
            const QString fontShown = fontBox->currentText(), sizeShown = sizeBox->currentText();
            const int steps = doc.undoHistory().count(true);
            QTest::keyClick(focus, key.key);
            EXPECT_EQ(first.Left, 100 + key.dx);
            EXPECT_EQ(first.Top, 100 + key.dy);
            EXPECT_EQ(second.Left, 100 + key.dx);
            EXPECT_EQ(second.Top, 200 + key.dy);
            for (const auto* memo : { &first, &second }) {
                EXPECT_EQ(memo->Width, 100);
                EXPECT_EQ(memo->Height, 20);
                EXPECT_EQ(memo->Font.name, "Arial");
                EXPECT_EQ(memo->Font.size, 9);
            }
            EXPECT_EQ(fontBox->currentText(), fontShown);
            EXPECT_EQ(sizeBox->currentText(), sizeShown);
            EXPECT_EQ(doc.undoHistory().count(true), steps + 1);
            w.action("Undo")->trigger();
            EXPECT_EQ(first.Left, 100);
            EXPECT_EQ(first.Top, 100);
            EXPECT_EQ(second.Top, 200);
        }
    doc.setModified(false);
    w.close();
}

TEST_F(DesignerWindowRun, PreviewShowsTheRecordsOfTheDesignConnection)
{
    const fs::path database = dir / "chinook.sqlite";
    fs::copy_file(std::string(OMBREXA_DATA_DIR) + "/chinook/Chinook_Sqlite.sqlite", database);
    DesignerWindow w;
    w.promptOverride = &prompts;
    w.show();
    w.start({});
    DesignerDocument& doc = w.document();
    doc.setConnectionString(database.string());
    doc.connectReport();
    ASSERT_TRUE(doc.connected());
    auto& body = test::addPartition(doc, report::btMasterData, "MasterData1", 100, 20);
    body.FormatText = "Artist";
    test::addObject(doc, report::gtMemo, "Memo1", 20, 102, 300, 16).Lines = { "[Artist.Name]" };
    test::addObject(doc, report::gtMemo, "Memo2", 320, 102, 100, 16).Lines
        = { "[Artist.ArtistId]" };

    w.action("Preview")->trigger();
    auto& report = doc.report();
    ASSERT_NE(report.EMFPages, nullptr);
    ASSERT_GT(report.EMFPages->Count(), 1); // 275 artists
    report.EMFPages->RebuildPage(0);
    std::vector<std::string> texts;
    for (const auto& v : report.EMFPages->GetPage(0).Page->Objects)
        if (v->ObjectType == report::gtMemo)
            texts.push_back(report::StringListText(v->Lines));
    auto printed = [&](const std::string& text) {
        return std::any_of(texts.begin(), texts.end(),
            [&](const std::string& t) { return t.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(printed("AC/DC"));
    EXPECT_TRUE(printed("Accept"));
    EXPECT_TRUE(printed("Aerosmith"));
    doc.setModified(false);
    w.close();
}

TEST_F(DesignerWindowRun, CommandsHaveIconsAndMenusAccelerators)
{
    DesignerWindow w;
    w.promptOverride = &prompts;
    // The speed bar's commands each show an icon of their own.
    const char* commands[] = { "New", "Open", "Save", "Preview", "Cut", "Copy", "Paste", "Undo",
        "Delete", "Bring to Front", "Send to Back" };
    std::vector<QImage> icons;
    for (const char* name : commands) {
        SCOPED_TRACE(name);
        ASSERT_NE(w.action(name), nullptr);
        const QImage icon = w.action(name)->icon().pixmap(16, 16).toImage();
        ASSERT_FALSE(icon.isNull());
        for (const QImage& other : icons)
            EXPECT_NE(icon, other);
        icons.push_back(icon);
    }
    // Each menu of the menu bar has an accelerator no other menu has.
    std::vector<QChar> keys;
    for (QAction* menu : w.menuBar()->actions()) {
        const QString text = menu->text();
        const auto amp = text.indexOf(QLatin1Char('&'));
        ASSERT_GE(amp, 0) << text.toStdString();
        const QChar key = text.at(amp + 1).toLower();
        EXPECT_EQ(std::count(keys.begin(), keys.end(), key), 0) << text.toStdString();
        keys.push_back(key);
    }
    EXPECT_GE(keys.size(), 8u);
}

// The author opens the help with F1, then closes the designer window: the
// program ends, although the help window is still open.
TEST_F(DesignerWindowRun, ClosingTheWindowEndsTheProgramWithTheHelpOpen)
{
    SetDesignerHelpFolder(std::string(OMBREXA_SOURCE_DIR) + "/resources/help/layvane");
    bool helpShown = false;
    int code = -1;
    {
        DesignerWindow w;
        w.promptOverride = &prompts;
        w.show();
        QTimer::singleShot(0, &w, [&] {
            QApplication::setActiveWindow(&w);
            QTest::keyClick(&w, Qt::Key_F1);
            helpShown = gui::HelpViewer::instance() && gui::HelpViewer::instance()->isVisible();
            w.close();
        });
        // A program that does not end is stopped with another code.
        QTimer stop;
        stop.setSingleShot(true);
        QObject::connect(&stop, &QTimer::timeout, [] { QCoreApplication::exit(2); });
        stop.start(10000);
        code = QApplication::exec();
    }
    EXPECT_TRUE(helpShown);
    EXPECT_EQ(code, 0) << "the program went on running with the help window";
    delete gui::HelpViewer::instance();
    SetDesignerHelpFolder({});
}

} // namespace
} // namespace omx::designer

namespace omx::designer
{
namespace
{

std::string fileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// A sub-report drawn with its tool brings its page; Ctrl+Z takes both, so
// the file saved after the undo is the file saved before, and redo brings
// both back.
TEST_F(DesignerWindowRun, UndoOfASubReportTakesThePageItAdded)
{
    DesignerWindow w;
    w.promptOverride = &prompts;
    w.show();
    w.start({});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QWidget* surface = w.surfaceWidget();
    DesignerDocument& doc = w.document();
    test::addObject(doc, report::gtMemo, "Memo1", 100, 100, 100, 20);
    prompts.saveFiles = { (dir / "before.omr").string() };
    w.action("Save As")->trigger();
    const std::string before = fileBytes(dir / "before.omr");
    ASSERT_FALSE(before.empty());

    w.action("Sub-Report")->trigger();
    drag(surface, QPoint(100, 300), QPoint(300, 340));
    ASSERT_EQ(doc.pageCount(), 2);
    EXPECT_EQ(w.pageTabs()->count(), 2);
    // The new sub-report's page is shown; back on Page1, Ctrl+Z.
    EXPECT_EQ(doc.pageIndex(), 1);
    w.pageTabs()->setTabIndex(0);
    ASSERT_EQ(doc.pageIndex(), 0);
    surface->setFocus(); // the keys of the page, not of a box
    QTest::keyClick(surface, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(doc.pageCount(), 1);
    EXPECT_EQ(w.pageTabs()->count(), 1);
    prompts.saveFiles = { (dir / "after.omr").string() };
    w.action("Save As")->trigger();
    EXPECT_EQ(fileBytes(dir / "after.omr"), before);

    w.action("Redo")->trigger();
    ASSERT_EQ(doc.pageCount(), 2);
    EXPECT_EQ(w.pageTabs()->count(), 2);
    const report::TfrSubReportView* sub = nullptr;
    for (const auto& v : doc.report().Pages->GetPage(0).Objects)
        if (v->ObjectType == report::gtSubReport)
            sub = static_cast<const report::TfrSubReportView*>(v.get());
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->SubPage, 1);
    w.action("Undo")->trigger();
    EXPECT_EQ(doc.pageCount(), 1);
    doc.setModified(false);
    w.close();
}

// Objects copied on one paper and pasted on a page of another lie wholly on
// that page: a portrait page's footer on a landscape page, a landscape
// page's right-hand text on a portrait page.
TEST_F(DesignerWindowRun, PastedObjectsLieWhollyOnAPageOfOtherPaper)
{
    DesignerWindow w;
    w.promptOverride = &prompts;
    w.show();
    w.start({});
    w.resize(1500, 900);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    DesignerDocument& doc = w.document();
    const int portraitFoot = doc.page().PrnInfo.Pgh;
    const int portraitWidth = doc.page().PrnInfo.Pgw;
    ASSERT_GT(portraitFoot, portraitWidth);
    // A footer text near the foot of the portrait page.
    test::addObject(doc, report::gtMemo, "Footer", 200, portraitFoot - 40, 300, 18);
    test::selectOnly(doc, { "Footer" });
    doc.view().selectionChanged();
    ASSERT_TRUE(w.action("Copy")->isEnabled());
    w.action("Copy")->trigger(); // Edit > Copy
    dialogs->orientation = report::poLandscape;
    w.action("Add Page")->trigger();
    ASSERT_EQ(doc.pageIndex(), 1);
    ASSERT_LT(doc.page().PrnInfo.Pgh, portraitFoot);
    ASSERT_TRUE(w.action("Paste")->isEnabled());
    w.action("Paste")->trigger(); // Edit > Paste
    ASSERT_EQ(doc.page().Objects.size(), 1u);
    const auto onPage = [&doc](const TfrView& v) {
        EXPECT_GE(v.Top, 0);
        EXPECT_GE(v.Left, 0);
        EXPECT_LE(v.Top + v.Height, doc.page().PrnInfo.Pgh);
        EXPECT_LE(v.Left + v.Width, doc.page().PrnInfo.Pgw);
    };
    onPage(*doc.page().Objects[0]);

    // Back: a text at the right of the landscape page onto a portrait one.
    const int landscapeWidth = doc.page().PrnInfo.Pgw;
    test::addObject(doc, report::gtMemo, "Right", landscapeWidth - 120, 40, 100, 18);
    test::selectOnly(doc, { "Right" });
    doc.view().selectionChanged();
    ASSERT_TRUE(w.action("Copy")->isEnabled());
    w.action("Copy")->trigger(); // Edit > Copy
    dialogs->orientation = report::poPortrait;
    w.action("Add Page")->trigger();
    ASSERT_EQ(doc.pageIndex(), 2);
    ASSERT_TRUE(w.action("Paste")->isEnabled());
    w.action("Paste")->trigger(); // Edit > Paste
    ASSERT_EQ(doc.page().Objects.size(), 1u);
    onPage(*doc.page().Objects[0]);
    doc.setModified(false);
    w.close();
}

} // namespace
} // namespace omx::designer
