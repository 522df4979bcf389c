// The designer window opens the property dialogs through its dialog seam:
// an edit records one undo entry and can be taken back, the preferences
// reach the design surface, the dialogs' folders and last table go into
// the designer's settings.
#include "designer/dialogs/layvane_dialogs.h"

#include "designer/core/designer_document.h"
#include "designer/widgets/designer_window.h"
#include "tests/designer/designer_test_support.h"
#include "tests/designer/dialogs/dialog_test_support.h"
#include "tests/report/report_test_support.h"

#include <QAction>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <functional>

namespace omx::designer::test
{
namespace
{

class LayvaneDialogsRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.promptOverride = &prompts;
        InstallLayvaneDialogs(window);
        ASSERT_EQ(
            window.document().loadFromFile(DataFile("reports/invoices.omr")), OpenResult::Opened);
    }
    void TearDown() override { SetDesignerDialogs(nullptr); }

    omx::test::ScopedSettingsFolder settings;
    omx::test::ScriptedPrompts prompts;
    DesignerWindow window;
};

TEST_F(LayvaneDialogsRun, TextEditTakesOneUndoStepAndIsTakenBack)
{
    DesignerDocument& doc = window.document();
    report::TfrView* title = doc.report().FindObject("Title");
    ASSERT_NE(title, nullptr);
    const report::StringList before = title->Lines;
    doc.setSelected(*title, true);
    DialogScript script { [](QDialog& d) {
        child<QPlainTextEdit>(d, "Caption")->setPlainText("Edited in the designer");
        return ok(d);
    } };
    doc.editObject(title, false);
    EXPECT_EQ(title->Lines, report::StringList { "Edited in the designer" });
    EXPECT_EQ(doc.undoHistory().count(true), 1);
    doc.undo();
    title = doc.report().FindObject("Title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->Lines, before);
}

TEST_F(LayvaneDialogsRun, ANewObjectIsOneUndoStepAndTakesTheFlagsOfANewObject)
{
    DesignerDocument& doc = window.document();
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
        const int steps = doc.undoHistory().count(true);
        DialogScript script { c.answer };
        report::TfrView& inserted = doc.insertObject(c.make(), 36, 100, 150, 40);
        const std::string name = inserted.Name;
        doc.editObject(&inserted, true);
        EXPECT_TRUE(script.done());
        ASSERT_NE(doc.report().FindObject(name), nullptr);
        EXPECT_EQ(doc.report().FindObject(name)->Flags, c.flags);
        EXPECT_EQ(doc.undoHistory().count(true), steps + 1);
        doc.undo();
        EXPECT_EQ(doc.report().FindObject(name), nullptr);
    }
}

TEST_F(LayvaneDialogsRun, PreferencesReachTheSurfaceAndFoldersTheSettings)
{
    DialogScript script { [](QDialog& d) {
        child<QRadioButton>(d, "Pixels")->setChecked(true);
        return ok(d);
    } };
    window.action("Set Preferences")->trigger();
    EXPECT_EQ(window.surface().rulerFormat(), 0);

    DialogServices().LastTable = "Stale";
    window.settings().lastTable = "Invoice";
    window.settings().fieldSortOrder = 1;
    std::string seen;
    DialogScript page { [&](QDialog& d) {
        seen = DialogServices().LastTable;
        return cancel(d);
    } };
    window.action("Page Properties")->trigger();
    EXPECT_EQ(seen, "Invoice");
    EXPECT_FALSE(window.document().modified());
}

} // namespace
} // namespace omx::designer::test
