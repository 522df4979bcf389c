// The designer window opens the property dialogs through its dialog seam:
// an edit records one undo entry and can be taken back, the preferences
// reach the design surface, the dialogs' folders and last table go into
// the designer's settings, and texts of any script entered in the dialogs
// are saved and read back.
#include "designer/dialogs/layvane_dialogs.h"

#include "designer/core/designer_document.h"
#include "designer/dialogs/report_properties_dialog.h"
#include "designer/widgets/design_surface.h"
#include "designer/widgets/designer_window.h"
#include "tests/db/db_test_support.h"
#include "tests/designer/designer_test_support.h"
#include "tests/designer/dialogs/dialog_test_support.h"
#include "tests/report/report_test_support.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>

#include <sqlite3.h>

#include <filesystem>
#include <functional>

namespace omx::designer::test
{
namespace
{

namespace fs = std::filesystem;

// Each test gets a designer window whose prompts are scripted, with the layvane dialogs installed
// and the invoices report loaded.
class LayvaneDialogsRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The override is set before the dialogs are installed and the file is loaded, so any
        // prompt from then on goes to the scripted answers.
        window.promptOverride = &prompts;
        InstallLayvaneDialogs(window);
        ASSERT_EQ(
            window.document().loadFromFile(DataFile("reports/invoices.omr")), OpenResult::Opened);
    }
    // Uninstalls the dialogs so that no later test reaches this fixture's destroyed window through
    // them.
    void TearDown() override { SetDesignerDialogs(nullptr); }

    // The settings folder is declared first, so it exists before the window is built and outlives
    // it.
    omx::test::ScopedSettingsFolder settings;
    omx::test::ScriptedPrompts prompts;
    DesignerWindow window;
};

TEST_F(LayvaneDialogsRun, TextEditTakesOneUndoStepAndIsTakenBack)
{
    DesignerDocument& doc = window.document();
    report::TfrView* title = doc.report().FindObject("Title");
    ASSERT_NE(title, nullptr);
    // A copy is taken, since the edit replaces the Lines.
    const report::StringList before = title->Lines;
    doc.setSelected(*title, true);
    DialogScript script { [](QDialog& d) {
        child<QPlainTextEdit>(d, "Caption")->setPlainText("Edited in the designer");
        return ok(d);
    } };
    // The second argument is false for an existing object, unlike the true given to freshly
    // inserted ones in the next test.
    doc.editObject(title, false);
    EXPECT_EQ(title->Lines, report::StringList { "Edited in the designer" });
    EXPECT_EQ(doc.undoHistory().count(true), 1);
    doc.undo();
    // The object is looked up again after Undo rather than trusting the old pointer.
    title = doc.report().FindObject("Title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->Lines, before);
}

TEST_F(LayvaneDialogsRun, ANewObjectIsOneUndoStepAndTakesTheFlagsOfANewObject)
{
    DesignerDocument& doc = window.document();
    // A second, empty page is added and shown, so each inserted object lands on a page of its own.
    doc.report().Pages->Add();
    doc.showPage(1);
    struct Case {
        const char* what;
        std::function<std::unique_ptr<report::TfrView>()> make;
        DialogStep answer;
        std::uint16_t flags; // what the dialog writes for a new object
    };
    const Case cases[] = {
        { "text", [] { return report::CreateViewByType(report::gtMemo); },
            [](QDialog& d) {
                child<QPlainTextEdit>(d, "Caption")->setPlainText("New words");
                return ok(d);
            },
            0 },
        { "formula",
            [] {
                auto view = report::CreateViewByType(report::gtMemo);
                // Setting flFormula makes the memo a formula object, so the formula dialog opens
                // instead of the text dialog.
                view->Flags = report::flFormula;
                return view;
            },
            [](QDialog& d) {
                child<QLineEdit>(d, "Formula")->setText("1 + 1");
                return ok(d);
            },
            std::uint16_t(report::flStretched | report::flFormula) },
        { "partition",
            [] {
                auto view = report::CreateViewByType(report::gtBand);
                static_cast<report::TfrBandView&>(*view).SetBandType(report::btReportTitle);
                return view;
            },
            [](QDialog& d) { return ok(d); }, std::uint16_t(report::flBandStretched) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Insert and edit together must add exactly one undo entry on top of whatever is already
        // recorded.
        const int steps = doc.undoHistory().count(true);
        DialogScript script { c.answer };
        report::TfrView& inserted = doc.insertObject(c.make(), 36, 100, 150, 40);
        // The name is copied because the object is gone after Undo, and then only a lookup by name
        // can tell.
        const std::string name = inserted.Name;
        doc.editObject(&inserted, true);
        EXPECT_TRUE(script.done());
        ASSERT_NE(doc.report().FindObject(name), nullptr);
        EXPECT_EQ(doc.report().FindObject(name)->Flags, c.flags);
        EXPECT_EQ(doc.undoHistory().count(true), steps + 1);
        doc.undo();
        // One Undo removes the object altogether, which shows that insert and edit were recorded
        // as a single step.
        EXPECT_EQ(doc.report().FindObject(name), nullptr);
    }
}

// Each kind of object drawn with its tool in the window: its dialog opens
// for a new object (one box changed, so that a dialog that took it for an
// existing one would record a second undo entry), writes the flags of a new
// object, and one Undo takes the object away.
TEST_F(LayvaneDialogsRun, EachKindDrawnWithItsToolIsOneUndoStepWithTheFlagsOfANewObject)
{
    DesignerDocument& doc = window.document();
    doc.report().Pages->Add();
    // The window must be exposed before the simulated mouse drags reach the surface.
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    doc.showPage(1);
    ASSERT_EQ(doc.pageIndex(), 1);
    QWidget* surface = window.surfaceWidget();
    // Makes a step that clicks the named box near its left edge, where a check indicator sits,
    // then presses OK. A missing box is skipped, and the flag check then reports the case.
    auto click = [](const char* box) {
        return [box](QDialog& d) {
            auto* button = child<QAbstractButton>(d, box);
            if (button)
                QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, button->height() / 2));
            return ok(d);
        };
    };
    // Makes a step that picks the radio button "Type" plus the band type's number, for example
    // btGroupHeader gives "Type" followed by that value.
    auto partition = [](int bandType) {
        return [bandType](QDialog& d) {
            auto* button = child<QRadioButton>(d, QString("Type%1").arg(bandType).toLatin1());
            if (button)
                QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, button->height() / 2));
            return ok(d);
        };
    };
    using namespace report;
    // These are the flags a partition keeps when only its type is chosen, as with the data and
    // column footers. For example, the page footer's LastPage click takes flBandOnLastPage out,
    // leaving flBandStretched | flBandOnFirstPage.
    const std::uint16_t initialBand = flBandStretched | flBandOnFirstPage | flBandOnLastPage;
    struct Case {
        const char* what;
        const char* tool;
        std::vector<DialogStep> steps;
        std::uint16_t flags;
        std::string text; // FormatText of a partition
    };
    const std::vector<Case> cases = {
        { "text", "Text/Field", { click("WordWrap") }, flWordWrap, "" },
        { "formula", "Formula", { click("AutoSize") },
            std::uint16_t(flStretched | flFormula | flAutoSize), "" },
        { "picture", "Picture", { click("Center") },
            std::uint16_t(flPictStretched | flPictCenter | flPictRatio), "" },
        { "line", "Line", {}, flStretched, "" },
        { "report title", "Partition", { partition(btReportTitle), click("AutoSize") }, 0, "" },
        { "report summary", "Partition", { partition(btReportSummary), click("Split") },
            std::uint16_t(flBandStretched | flBandSplit), "" },
        { "page header", "Partition", { partition(btPageHeader), click("AutoSize") },
            flBandOnFirstPage, "" },
        { "page footer", "Partition", { partition(btPageFooter), click("LastPage") },
            std::uint16_t(flBandStretched | flBandOnFirstPage), "" },
        { "data header", "Partition", { partition(btMasterHeader), click("AutoSize") }, 0, "" },
        { "data body", "Partition", { partition(btMasterData), click("Split") },
            std::uint16_t(flBandStretched | flBandSplit), "" },
        { "data footer", "Partition", { partition(btMasterFooter) }, initialBand, "" },
        { "column header", "Partition", { partition(btColumnHeader), click("AutoSize") }, 0, "" },
        { "column footer", "Partition", { partition(btColumnFooter) }, initialBand, "" },
        { "group header", "Partition",
            { partition(btGroupHeader),
                [](QDialog& d) {
                    // The field is typed without brackets; the expected FormatText shows the
                    // dialog stores it as "[Customers.City]".
                    if (auto* field = child<QLineEdit>(d, "Field"))
                        QTest::keyClicks(field, "Customers.City");
                    return ok(d);
                } },
            flBandStretched, "[Customers.City]" },
        { "group footer", "Partition", { partition(btGroupFooter), click("PageBreak") },
            std::uint16_t(flBandStretched | flBandPageBreak), "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case must start on an empty page, which the Undo and clearUndo at the end of the
        // loop keep true.
        ASSERT_TRUE(doc.page().Objects.empty());
        // The script is filled from the case's steps. The line case has none, so done() holds only
        // if drawing a line opens no dialog.
        DialogScript script {};
        for (const DialogStep& step : c.steps)
            script.add(step);
        window.action(c.tool)->trigger();
        // Press, two moves and a release from (60,100) to (200,160) draw the object with the
        // active tool; the release opens its dialog.
        QTest::mousePress(surface, Qt::LeftButton, {}, QPoint(60, 100));
        QTest::mouseMove(surface, QPoint(120, 130));
        QTest::mouseMove(surface, QPoint(200, 160));
        QTest::mouseRelease(surface, Qt::LeftButton, {}, QPoint(200, 160));
        EXPECT_TRUE(script.done());
        ASSERT_EQ(doc.page().Objects.size(), 1u);
        const TfrView& made = *doc.page().Objects[0];
        EXPECT_EQ(made.Flags, c.flags);
        // Only partitions carry FormatText, so it is checked just for bands.
        if (made.ObjectType == gtBand) {
            EXPECT_EQ(made.FormatText, c.text);
        }
        EXPECT_EQ(doc.undoHistory().count(true), 1);
        window.action("Undo")->trigger();
        EXPECT_TRUE(doc.page().Objects.empty());
        // The undo history is cleared so that the next case's count of one starts from zero.
        doc.clearUndo();
    }
    doc.setModified(false);
}

// Texts beyond the Western code page as an author enters them: a database
// in a folder named "Отчёты" (Report Properties), a table named "Клиенты"
// picked from the Data Body's own list, and a condition in a Russian text
// object. Save stores them and the file gives them back.
TEST_F(LayvaneDialogsRun, TextsBeyondWesternAreTakenSavedAndReadBack)
{
    db::test::TempDir temp;
    // A folder and a file name outside the Western code page.
    const fs::path folder = fs::path(temp.path()) / "Отчёты";
    fs::create_directories(folder);
    const std::string database = (folder / "база.db").string();
    sqlite3* created = nullptr;
    // The database and its Cyrillic table are made directly with sqlite3 and closed before the
    // designer connects to them.
    ASSERT_EQ(sqlite3_open(database.c_str(), &created), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(created, "CREATE TABLE \"Клиенты\" (\"Имя\" TEXT)", nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(created);
    DesignerDocument& doc = window.document();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QWidget* surface = window.surfaceWidget();

    DialogScript properties { [&](QDialog& d) {
        auto& form = static_cast<TfrDocOptForm&>(d);
        // File mode is chosen, then selectAll makes the typed path replace whatever the box held.
        form.FileOption->click();
        form.FileBox->setFocus();
        form.FileBox->selectAll();
        typeText(form.FileBox, QString::fromStdString(database));
        return ok(d);
    } };
    window.action("Report Properties")->trigger();
    EXPECT_TRUE(properties.done());
    // On failure, the errors the scripted prompts collected are printed.
    ASSERT_TRUE(doc.connected()) << ::testing::PrintToString(prompts.errors);

    DialogScript partition { [](QDialog& d) {
        auto* tables = child<QComboBox>(d, "Table");
        const int at = tables->findText("Клиенты");
        EXPECT_GE(at, 1);
        // The table is taken through the popup and Return as a user would, so the combo's own
        // selection path runs.
        tables->showPopup();
        QAbstractItemView* list = tables->view();
        list->setCurrentIndex(list->model()->index(at, 0));
        QTest::keyClick(list, Qt::Key_Return);
        EXPECT_EQ(tables->currentText(), "Клиенты");
        return ok(d);
    } };
    // A double click on the Data Body left of its fields (page units are
    // the surface's pixels).
    const report::TfrView* body = doc.report().FindObject("MasterData1");
    ASSERT_NE(body, nullptr);
    // x = 10 lies left of the body's fields, and Top + 5 lies within the band.
    QTest::mouseDClick(surface, Qt::LeftButton, {}, QPoint(10, body->Top + 5));
    EXPECT_TRUE(partition.done());

    // The title becomes Russian through the palette's character set list,
    // then takes its text and condition.
    auto* title = dynamic_cast<report::TfrMemoView*>(doc.report().FindObject("Title"));
    ASSERT_NE(title, nullptr);
    const QPoint onTitle(title->Left + 5, title->Top + 5);
    QTest::mouseClick(surface, Qt::LeftButton, {}, onTitle);
    // A single click must select the title alone, so the palette's character set applies to it.
    ASSERT_EQ(doc.selectedObjects(), std::vector<report::TfrView*> { title });
    QComboBox* charset = nullptr;
    // The palette's character set box is the combo that lists "Russian"; the last such box found
    // is used.
    for (auto* box : window.findChildren<QComboBox*>())
        if (box->findText("Russian") >= 0)
            charset = box;
    ASSERT_NE(charset, nullptr);
    charset->setFocus();
    // Typing 'r' jumps the focused combo to its first entry beginning with r.
    QTest::keyClick(charset, 'r');
    EXPECT_EQ(title->Font.charset, 204);
    DialogScript text {
        [](QDialog& d) {
            auto* box = child<QPlainTextEdit>(d, "Caption");
            box->selectAll();
            typeText(box, "Привет мир");
            // The Formatting button opens a second dialog, which the second scripted step answers
            // with the condition.
            child<QPushButton>(d, "Formatting")->click();
            return ok(d);
        },
        [](QDialog& d) {
            auto* condition = child<QLineEdit>(d, "Condition");
            condition->selectAll();
            typeText(condition, "VALUE = \"Привет мир\"");
            return ok(d);
        },
    };
    QTest::mouseDClick(surface, Qt::LeftButton, {}, onTitle);
    EXPECT_TRUE(text.done());
    EXPECT_EQ(title->HighlightCondition, "VALUE = \"Привет мир\"");

    const fs::path file = fs::path(temp.path()) / "Отчёт.omr";
    // The next Save dialog is answered with this file name.
    prompts.saveFiles = { file.string() };
    window.action("Save As")->trigger();
    EXPECT_TRUE(prompts.errors.empty()) << ::testing::PrintToString(prompts.errors);
    ASSERT_TRUE(fs::exists(file));
    // A successful Save As clears the modified flag.
    EXPECT_FALSE(doc.modified());

    // A separate document reads the saved file, so whatever it shows came through the file.
    DesignerDocument check;
    ASSERT_EQ(check.loadFromFile(file.string()), OpenResult::Opened);
    EXPECT_EQ(check.report().ConnectionString, doc.report().ConnectionString);
    // The stored connection text keeps the Cyrillic folder and file name joined by "/".
    EXPECT_NE(check.report().ConnectionString.find("Отчёты/база.db"), std::string::npos);
    EXPECT_EQ(check.report().FindObject("MasterData1")->FormatText, "Клиенты");
    const auto* back = dynamic_cast<report::TfrMemoView*>(check.report().FindObject("Title"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Lines, report::StringList { "Привет мир" });
    EXPECT_EQ(back->HighlightCondition, "VALUE = \"Привет мир\"");
    // Beyond the checked fields, the whole report must match after the round trip.
    EXPECT_TRUE(omx::test::reportDifferences(doc.report(), check.report()).empty());
}

TEST_F(LayvaneDialogsRun, PreferencesReachTheSurfaceAndFoldersTheSettings)
{
    DialogScript script { [](QDialog& d) {
        // Choosing Pixels must show on the surface as ruler format 0.
        child<QRadioButton>(d, "Pixels")->setChecked(true);
        return ok(d);
    } };
    window.action("Set Preferences")->trigger();
    EXPECT_EQ(window.surface().rulerFormat(), 0);

    // The stale LastTable in the services and the window's settings differ on purpose. Seeing
    // "Invoice" inside the dialog proves the settings are copied into the services before the
    // dialog opens.
    DialogServices().LastTable = "Stale";
    window.settings().lastTable = "Invoice";
    window.settings().fieldSortOrder = 1;
    std::string seen;
    DialogScript page { [&](QDialog& d) {
        seen = DialogServices().LastTable;
        // Cancel must leave the document unmodified.
        return cancel(d);
    } };
    window.action("Page Properties")->trigger();
    EXPECT_EQ(seen, "Invoice");
    EXPECT_FALSE(window.document().modified());
}

} // namespace
} // namespace omx::designer::test
