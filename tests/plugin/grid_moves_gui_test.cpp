// Text typed into a grid cell goes into the record it was typed in, whoever
// moves or saves the table while the editor is open: the navigator's
// buttons, the script actions (also run by a subroutine of a grid event),
// the grid's own keys and a second grid on the same table. One table of
// moves, each started by real keys typed into the first record's cell.

#include "table_fixture.h"
#include "tests/plugin/object_windows.h"

#include "controls/vel_db_grid.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "plugin/core/action_table.h"
#include "plugin/core/dispatcher.h"
#include "plugin/ui/database/table_grid_actions.h"
#include "plugin/ui/database/table_grid_window.h"
#include "plugin/ui/vel_db_navigator.h"
#include "tests/gui/widgets_application.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QWidget>

using namespace omx::controls;
using namespace omx::plugin;

namespace omx
{
namespace
{

class GridMoves : public test::TableTest
{
protected:
    static void SetUpTestSuite() { omx::test::ensureWidgetsApplication(); }

    void SetUp() override
    {
        TableTest::SetUp();
        hostCallbacks().HostQuery = test::queryObjectWindows;
        // One page with two objects a grid can be shown in.
        m_page = std::make_unique<QWidget>();
        m_page->setGeometry(0, 0, 400, 620);
        for (const char* name : { "Rect1", "Rect2" }) {
            auto* w = new QWidget(m_page.get());
            w->setGeometry(0, name[4] == '1' ? 0 : 310, 400, 300);
            w->setAttribute(Qt::WA_NativeWindow);
            test::objectWindows()[name] = w;
        }
        m_page->show();
    }

    void TearDown() override
    {
        TableTest::TearDown();
        test::objectWindows().clear();
        m_page.reset();
    }

    std::unique_ptr<QWidget> m_page;
};

bool act(int id, std::vector<std::string> more = {})
{
    std::vector<std::string> params { "M", "L" };
    params.insert(params.end(), more.begin(), more.end());
    return ExecAction(ActionCall { id, params });
}

// A click on the navigator's button (found by its glyph).
void click(TADOTableForm& t, TNavigateBtn button)
{
    static const char* const glyphs[]
        = { "|<", "<", ">", ">|", "+", "-", "^", "\u2713", "x", "\u21bb" };
    QToolButton* found = nullptr;
    for (auto* b : GridWindowOf(t).window()->findChildren<QToolButton*>())
        if (b->text() == QString::fromUtf8(glyphs[button]))
            found = b;
    ASSERT_NE(found, nullptr);
    QTest::mouseClick(found, Qt::LeftButton);
}

// Types `text` key by key into whatever has the focus (the editor once
// the first key opened it).
void typeKeys(const char* text)
{
    for (const char* c = text; *c; ++c)
        QTest::keyClick(QApplication::focusWidget(), *c);
}

void key(int k)
{
    QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(k));
}

TEST_F(GridMoves, WhatIsTypedGoesIntoTheRecordItWasTypedIn)
{
    const std::filesystem::path csv = m_dir / "out.csv";
    struct Case {
        const char* name;
        int typedAt; // the record typed in
        std::function<void(TADOTableForm&, TVelDBGrid&)> move;
        const char* stored; // the values of c by id once the table is closed
    };
    const Case cases[] = {
        { "navigator First", 2, [](auto& t, auto&) { click(t, nbFirst); }, "a,zzz,c,d" },
        { "navigator Prior", 2, [](auto& t, auto&) { click(t, nbPrior); }, "a,zzz,c,d" },
        { "navigator Next", 1, [](auto& t, auto&) { click(t, nbNext); }, "zzz,b,c,d" },
        { "navigator Last", 1, [](auto& t, auto&) { click(t, nbLast); }, "zzz,b,c,d" },
        { "navigator Post", 2, [](auto& t, auto&) { click(t, nbPost); }, "a,zzz,c,d" },
        { "navigator Refresh", 2, [](auto& t, auto&) { click(t, nbRefresh); }, "a,zzz,c,d" },
        { "navigator Cancel drops it", 2, [](auto& t, auto&) { click(t, nbCancel); }, "a,b,c,d" },
        { "navigator Delete drops it with its record", 2,
            [](auto& t, auto&) { click(t, nbDelete); }, "a,c,d" },
        // The next typing goes into the new record, on its own.
        { "navigator Insert", 1,
            [](auto& t, auto&) {
                click(t, nbInsert);
                typeKeys("new");
                click(t, nbPost);
            },
            "zzz,b,c,d,new" },
        { "omxNext", 1, [](auto&, auto&) { act(aidNext); }, "zzz,b,c,d" },
        { "omxPrev", 2, [](auto&, auto&) { act(aidPrev); }, "a,zzz,c,d" },
        { "omxFirst", 2, [](auto&, auto&) { act(aidFirst); }, "a,zzz,c,d" },
        { "omxLast", 1, [](auto&, auto&) { act(aidLast); }, "zzz,b,c,d" },
        { "omxGotoRecord", 1, [](auto&, auto&) { act(aidGotoRecord, { "3" }); }, "zzz,b,c,d" },
        { "omxAddRecord", 1, [](auto&, auto&) { act(aidAddRecord); }, "zzz,b,c,d" },
        { "omxSort", 1, [](auto&, auto&) { act(aidSort, { "c=DESC" }); }, "zzz,b,c,d" },
        { "omxFind", 1,
            [](auto&, auto&) {
                act(aidFind, { "c", "d", "" });
            },
            "zzz,b,c,d" },
        { "omxSum", 1,
            [](auto&, auto&) {
                act(aidSum, { "id", "s" });
            },
            "zzz,b,c,d" },
        { "omxExportToCSV", 1,
            [&](auto&, auto&) {
                act(aidExportToCSV, { csv.string(), "" });
            },
            "zzz,b,c,d" },
        { "omxRefresh", 1, [](auto&, auto&) { act(aidRefresh); }, "zzz,b,c,d" },
        { "omxSaveEdits", 2, [](auto&, auto&) { act(aidSaveEdits); }, "a,zzz,c,d" },
        { "omxCancelEdits", 2, [](auto&, auto&) { act(aidCancelEdits); }, "a,b,c,d" },
        // A subroutine of a grid event moving the table: a right click on
        // the grid below its rows runs it.
        { "omxNext from OnRightClick", 1,
            [](auto& t, auto& grid) {
                t.setRightClickSubroutine("Moved");
                test::scripts().actions["GoSub \"Moved\""] = [] { act(aidNext); };
                const QPoint below(20, grid.viewport()->height() - 5);
                QTest::mouseClick(grid.viewport(), Qt::RightButton, {}, below);
            },
            "zzz,b,c,d" },
        { "grid Down", 1, [](auto&, auto&) { key(Qt::Key_Down); }, "zzz,b,c,d" },
        { "grid Insert", 1,
            [](auto&, auto&) {
                key(Qt::Key_Insert);
                typeKeys("new");
                key(Qt::Key_Return);
            },
            "zzz,b,c,d,new" },
        // A click into a second grid on the same table (another table
        // object over the same file) takes the focus from the editor.
        { "a second grid on the same table", 1,
            [this](auto&, auto&) {
                OpenDatabase("M2", (m_dir / "M.sqlite").string());
                auto& other = openTable(*FindDatabase("M2"), "L");
                ShowGrid(other, "Rect2");
                TVelDBGrid& second = *GridWindowOf(other).grid();
                QTest::mouseClick(second.viewport(), Qt::LeftButton, {}, QPoint(100, 50));
                QApplication::processEvents();
                typeKeys("y");
                key(Qt::Key_Return);
                other.Next();
                CloseDatabase("M2");
            },
            "zzz,y,c,d" },
    };
    for (const Case& c : cases) {
        std::filesystem::remove(m_dir / "M.sqlite");
        auto& db = openNew("M",
            "CREATE TABLE L (id INTEGER PRIMARY KEY, c TEXT);"
            "INSERT INTO L (c) VALUES ('a'), ('b'), ('c'), ('d');");
        auto& t = openTable(db, "L");
        t.SetAutoEdit(false); // nothing but the grid saves the typing
        ShowGrid(t, "Rect1");
        GridWindowOf(t).setConfirmDelete(false);
        ASSERT_EQ(lastError(), "") << c.name;
        m_page->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_page.get()));
        TVelDBGrid& grid = *GridWindowOf(t).grid();
        grid.setFocus();
        t.dataset().setRecNo(c.typedAt);
        grid.selectColumn(1, false);
        typeKeys("zzz"); // the first key opens the editor
        ASSERT_TRUE(grid.editorActive()) << c.name;
        c.move(t, grid);
        EXPECT_FALSE(grid.editorActive()) << c.name;
        EXPECT_EQ(lastError(), "") << c.name;
        CloseDatabase("M");
        db::Connection check((m_dir / "M.sqlite").string());
        EXPECT_EQ(
            check.scalar("SELECT group_concat(c) FROM (SELECT c FROM L ORDER BY id)").asText(),
            c.stored)
            << c.name;
        test::scripts() = {};
    }
}

} // namespace
} // namespace omx
