// The designer window driven as an author would: the tools, the mouse on
// the design surface, the commands, the clipboard between pages and
// between two windows, undo and redo, and saving. The saved file loads
// back equal and prints its edits.

#include "designer/core/designer_dialogs.h"
#include "designer/widgets/design_surface.h"
#include "designer/widgets/designer_window.h"
#include "designer/widgets/vel_tab_set.h"
#include "gui/print_pdf.h"
#include "tests/designer/designer_test_support.h"
#include "tests/report/report_test_support.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMimeData>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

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
    bool editText(DesignerDocument& document, report::TfrMemoView& text) override
    {
        ++textEdits;
        document.noteObjectsChanging();
        text.Lines = { nextText };
        return true;
    }
    bool pageProperties(DesignerDocument&, report::TfrPage&) override { return true; }
    std::string nextText = "Designed in layvane";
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

} // namespace
} // namespace omx::designer
