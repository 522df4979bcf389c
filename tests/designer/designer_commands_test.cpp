// Selection, arrangement, style, undo and clipboard commands of the
// designer's document, driven without widgets.

#include "base/byte_stream.h"
#include "base/text.h"
#include "designer/core/designer_document.h"
#include "imaging/bitmap.h"
#include "report/report_file.h"
#include "tests/designer/designer_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace omx::designer
{
namespace
{

using report::gtBand;
using report::gtMemo;
using report::gtShape;
using report::TfrMemoView;
using report::TfrView;
using test::addObject;
using test::addPartition;
using test::objectNames;
using test::selectOnly;

// Gives each test a fresh document whose view records status messages. It also provides a helper
// that adds a named text object at a given place, 50 by 20 unless stated. The view is attached in
// SetUp, before any test adds objects, so the subreport paste test can read view.status.
class DesignerCommands : public ::testing::Test
{
protected:
    void SetUp() override { doc.setView(&view); }
    TfrView& text(const std::string& name, int left, int top, int width = 50, int height = 20)
    {
        // Returns the added object so tests can check its fields after a command moves or restyles
        // it.
        return addObject(doc, gtMemo, name, left, top, width, height);
    }
    test::RecordingView view;
    DesignerDocument doc;
};

// ---- undo -------------------------------------------------------------------

TEST_F(DesignerCommands, DeletingThreeAndUndoingRestoresPlacesIdsAndNoSelection)
{
    for (int i = 0; i < 5; ++i)
        text("Memo" + std::to_string(i + 1), 10 * i, 10);
    // The ids are saved so the test can show that undo brings back the same objects with their old
    // ids, not new ones.
    std::vector<int> ids;
    for (auto& v : doc.page().Objects)
        ids.push_back(v->ObjectId);
    // The deleted objects are not adjacent, so undo must put each back at its own place in the
    // list, between the survivors Memo2 and Memo4.
    selectOnly(doc, { "Memo1", "Memo3", "Memo5" });
    doc.deleteSelection();
    EXPECT_EQ(objectNames(doc), (std::vector<std::string> { "Memo2", "Memo4" }));
    EXPECT_TRUE(doc.modified());

    doc.undo();
    ASSERT_EQ(objectNames(doc),
        (std::vector<std::string> { "Memo1", "Memo2", "Memo3", "Memo4", "Memo5" }));
    for (std::size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(doc.page().Objects[i]->ObjectId, ids[i]);
        EXPECT_FALSE(DesignerDocument::isSelected(*doc.page().Objects[i]));
    }
    // Undo restores the objects but leaves nothing selected.
    EXPECT_EQ(doc.selectedCount(), 0);

    doc.redo();
    EXPECT_EQ(objectNames(doc), (std::vector<std::string> { "Memo2", "Memo4" }));
}

TEST_F(DesignerCommands, HistoryKeepsTheLastHundredEntries)
{
    // Deleting 101 memos one at a time makes 101 undo entries. Only 100 are kept, so after 100
    // undos the list is empty and the oldest deletion, Memo101, cannot come back.
    for (int i = 0; i < 101; ++i)
        text("Memo" + std::to_string(i + 1), i, 0);
    for (int i = 101; i >= 1; --i) {
        selectOnly(doc, { "Memo" + std::to_string(i) });
        doc.deleteSelection();
    }
    EXPECT_TRUE(doc.page().Objects.empty());
    for (int i = 0; i < 100; ++i)
        doc.undo();
    EXPECT_TRUE(doc.undoHistory().empty(true));
    EXPECT_EQ(doc.page().Objects.size(), 100u);
    // The first deletion (Memo101) is gone from the history.
    EXPECT_EQ(doc.report().FindObject("Memo101"), nullptr);
    EXPECT_NE(doc.report().FindObject("Memo1"), nullptr);
}

TEST_F(DesignerCommands, UndoWaitsForThePageItBelongsTo)
{
    doc.report().Pages->Add();
    // The insert is recorded against page 0. The undo made while page 1 is shown leaves page 0
    // untouched, and only the undo after returning to page 0 removes the memo.
    doc.insertObject(report::CreateViewByType(gtMemo), 10, 10, 50, 20);
    doc.showPage(1);
    doc.undo();
    doc.showPage(0);
    EXPECT_EQ(doc.page().Objects.size(), 1u);
    doc.undo();
    EXPECT_TRUE(doc.page().Objects.empty());
}

TEST_F(DesignerCommands, ZOrderUndoAndANewChangeEmptiesRedo)
{
    text("A", 0, 0);
    text("B", 0, 0);
    text("C", 0, 0);
    selectOnly(doc, { "A" });
    // Bring to front moves A to the end of the object list. After undo, that step sits in the redo
    // list, and the next change (the move) empties it.
    doc.bringToFront();
    EXPECT_EQ(objectNames(doc), (std::vector<std::string> { "B", "C", "A" }));
    doc.undo();
    EXPECT_EQ(objectNames(doc), (std::vector<std::string> { "A", "B", "C" }));
    EXPECT_FALSE(doc.undoHistory().empty(false));
    selectOnly(doc, { "B" });
    doc.moveSelection(1, 0);
    EXPECT_TRUE(doc.undoHistory().empty(false));
}

TEST_F(DesignerCommands, ChangedEntryPutsTheSettingsBack)
{
    auto& memo = static_cast<TfrMemoView&>(text("Memo1", 10, 20));
    selectOnly(doc, { "Memo1" });
    // Two entries are recorded: a move, then a style change. Undos run in reverse, so bold goes
    // first, then the place goes back from (15, 17) to (10, 20); redo moves it forward again.
    doc.moveSelection(5, -3);
    doc.applyStyle(tagBold, true);
    EXPECT_TRUE(memo.Font.style & fsBold);
    doc.undo();
    EXPECT_FALSE(memo.Font.style & fsBold);
    doc.undo();
    EXPECT_EQ(memo.Left, 10);
    EXPECT_EQ(memo.Top, 20);
    doc.redo();
    EXPECT_EQ(memo.Left, 15);
}

// ---- arrangement ------------------------------------------------------------

TEST_F(DesignerCommands, AlignCenterUsesTheReferenceObject)
{
    auto& ref = text("Ref", 100, 0, 50);
    auto& other = text("Other", 7, 30, 21);
    selectOnly(doc, { "Ref", "Other" });
    doc.setReferenceObject(&ref);
    // Ref's centre is 100 + 50 / 2 = 125. Other is 21 wide, so its left becomes 125 - 21 / 2 = 115
    // with integer division. Right then lines up right edges at 150, giving 150 - 21 = 129.
    doc.align(AlignCommand::Center);
    EXPECT_EQ(other.Left, 115); // 25 + 100 - 10
    doc.align(AlignCommand::Right);
    EXPECT_EQ(other.Left, 129);
    doc.align(AlignCommand::Top);
    EXPECT_EQ(other.Top, 0);
}

TEST_F(DesignerCommands, CenterHorizontallyCentresTheGroupOnThePaper)
{
    auto& t = text("T", 10, 0, 100);
    selectOnly(doc, { "T" });
    // Centring uses the paper width PrnInfo.Pgw, so a 100-wide object gets left (Pgw - 100) / 2.
    doc.centerOnPage(true);
    EXPECT_EQ(t.Left, (doc.page().PrnInfo.Pgw - 100) / 2);
}

TEST_F(DesignerCommands, SendToBackKeepsPartitionsFirst)
{
    addPartition(doc, report::btMasterData, "Body", 100, 50);
    text("Memo1", 10, 110);
    selectOnly(doc, { "Memo1" });
    // Sending to back places Memo1 behind everything except partitions, so the band stays first.
    doc.sendToBack();
    EXPECT_EQ(objectNames(doc), (std::vector<std::string> { "Body", "Memo1" }));
}

TEST_F(DesignerCommands, DuplicateCopiesKeepTheirNamesAndPartitionCopiesAreNamedAnew)
{
    text("Memo1", 10, 10);
    text("Memo2", 20, 20);
    addObject(doc, gtShape, "Shape1", 30, 30, 10, 10);
    addPartition(doc, report::btPageHeader, "PageHeader1", 0, 40);
    addPartition(doc, report::btMasterData, "MasterData1", 60, 40);
    doc.selectAll();
    // Five objects are selected, but the page header is not copied. Four copies are made, the page
    // ends with 9 objects, and only the copies are selected, each shifted 8 to the right (Memo1
    // from 10 to 18). One undo removes all four.
    doc.duplicateSelection(8, 8);
    // The page header stays alone on its page; the data partition is copied
    // under a name of its own, as totals find partitions by name.
    EXPECT_EQ(doc.page().Objects.size(), 9u);
    EXPECT_EQ(doc.selectedCount(), 4);
    std::vector<std::string> names;
    for (TfrView* v : doc.selectedObjects())
        names.push_back(v->Name + "@" + std::to_string(v->Left));
    EXPECT_EQ(
        names, (std::vector<std::string> { "DataBody1@8", "Memo1@18", "Memo2@28", "Shape1@38" }));
    doc.undo();
    EXPECT_EQ(doc.page().Objects.size(), 5u);
}

// ---- style ------------------------------------------------------------------

TEST_F(DesignerCommands, StyleClicksSkipPartitionsAndFollowTheLastObject)
{
    auto& a = static_cast<TfrMemoView&>(text("A", 0, 0));
    auto& b = static_cast<TfrMemoView&>(text("B", 0, 0));
    auto& band = addPartition(doc, report::btMasterData, "Body", 0, 30);
    const auto bandLines = band.FrameLines;
    // Two memos and a band make a mixed selection of kind many. Borders and alignment read as off
    // or 0 because the objects do not share one value.
    doc.selectAll();
    EXPECT_EQ(doc.selectionKind(), skMany);
    EXPECT_TRUE(ControlEnabled(Control::TextStyle, doc.selectionKind()));
    const auto state = doc.styleControlsState();
    EXPECT_TRUE(state.many);
    EXPECT_FALSE(state.borders[0]);
    EXPECT_EQ(state.horizontal, 0);

    doc.applyStyle(tagBold, true);
    doc.applyStyle(tagFullBorder);
    doc.applyStyle(tagAlignCenter);
    doc.applyStyle(tagVerticalAlign, false, 16);
    for (auto* m : { &a, &b }) {
        EXPECT_TRUE(m->Font.style & fsBold);
        EXPECT_EQ(m->FrameLines, report::frAll);
        EXPECT_EQ(m->Alignment, 2 + 16);
    }
    // Style clicks skip partitions, so the band keeps the frame lines it had before.
    EXPECT_EQ(band.FrameLines, bandLines);
    EXPECT_EQ(doc.style().defaultFrameLines, report::frAll);
    EXPECT_EQ(doc.style().defaultFontStyle, 2);
    // The default style follows the last values applied: 18 is the 2 + 16 alignment the memos
    // received.
    EXPECT_EQ(doc.style().defaultAlignment, 18);

    // Hollow fill clears the fill both on the objects and in the document's current style.
    doc.applyStyle(tagHollowFill);
    EXPECT_EQ(a.FillColor, ColorNone);
    EXPECT_EQ(doc.style().fillColor, ColorNone);
}

TEST_F(DesignerCommands, SelectionKindAndControlStates)
{
    // Each row adds one object of a type, alone on the page. It then checks the kind that object's
    // selection gives and which controls that kind enables. Align stays off for any single object,
    // and Arrange stays off when nothing is selected.
    struct Case {
        int type;
        unsigned kind;
        bool objectProperties, objectPosition, sideBorders;
    };
    const Case cases[] = {
        { report::gtMemo, skText, true, true, true },
        { report::gtPicture, skPicture, true, true, true },
        { report::gtLine, skLine, true, true, false },
        { report::gtShape, skRectangle, false, true, true },
        { report::gtBand, skPartition, true, false, false },
    };
    for (const auto& c : cases) {
        doc.page().Clear();
        addObject(doc, c.type, "X", 0, 0, 10, 10);
        selectOnly(doc, { "X" });
        const unsigned kind = doc.selectionKind();
        EXPECT_EQ(kind, c.kind) << c.type;
        EXPECT_EQ(ControlEnabled(Control::ObjectProperties, kind), c.objectProperties) << c.type;
        EXPECT_EQ(ControlEnabled(Control::ObjectPosition, kind), c.objectPosition) << c.type;
        EXPECT_EQ(ControlEnabled(Control::SideBorders, kind), c.sideBorders) << c.type;
        EXPECT_FALSE(ControlEnabled(Control::Align, kind));
    }
    doc.clearSelection();
    EXPECT_FALSE(ControlEnabled(Control::Arrange, doc.selectionKind()));
}

TEST_F(DesignerCommands, SingleTextObjectShowsItsStyle)
{
    auto& memo = static_cast<TfrMemoView&>(text("Memo1", 0, 0));
    memo.Font.size = 11;
    memo.Font.style = fsItalic;
    memo.Font.charset = 204;
    // The alignment 1 + 8 is read back split into horizontal 1 and vertical 8. The two frame sides
    // set show in borders[0] and borders[3], while borders[1] stays false.
    memo.Alignment = 1 + 8;
    memo.FrameLines = report::frTop | report::frRight;
    selectOnly(doc, { "Memo1" });
    const auto s = doc.styleControlsState();
    EXPECT_TRUE(s.singleObject);
    EXPECT_EQ(s.fontSize, 11);
    EXPECT_TRUE(s.italic);
    EXPECT_FALSE(s.bold);
    EXPECT_EQ(s.fontCharset, 204);
    EXPECT_EQ(s.horizontal, 1);
    EXPECT_EQ(s.vertical, 8);
    EXPECT_TRUE(s.borders[0]);
    EXPECT_FALSE(s.borders[1]);
    EXPECT_TRUE(s.borders[3]);
}

// ---- pages ------------------------------------------------------------------

TEST_F(DesignerCommands, PageTabsNameSubReportTargetsAndDeletePageRenumbers)
{
    doc.report().Pages->Add();
    doc.report().Pages->Add();
    auto& sub = static_cast<report::TfrSubReportView&>(
        addObject(doc, report::gtSubReport, "Details", 0, 0, 50, 50));
    sub.SubPage = 2;
    auto& toSecond = static_cast<report::TfrSubReportView&>(
        addObject(doc, report::gtSubReport, "Second", 0, 0, 50, 50));
    toSecond.SubPage = 1;
    // A page that a subreport prints takes its tab caption from that subreport's name. Page 0,
    // which nothing prints, keeps its default caption.
    EXPECT_EQ(doc.pageTabCaptions(), (std::vector<std::string> { "Page1", "Second", "Details" }));

    doc.showPage(1);
    // Deleting page 1 also removes the subreport Second, which printed it. Details' target shifts
    // from page 2 to 1, the shown page falls back to 0, and the undo list is empty afterwards.
    doc.deleteCurrentPage();
    EXPECT_EQ(doc.pageCount(), 2);
    EXPECT_EQ(doc.pageIndex(), 0);
    EXPECT_EQ(objectNames(doc), (std::vector<std::string> { "Details" }));
    EXPECT_EQ(sub.SubPage, 1);
    EXPECT_TRUE(doc.undoHistory().empty(true));

    // The only page is emptied, not removed.
    doc.deleteCurrentPage();
    // With two pages left, the first call removes the shown page. The second call, on the sole
    // remaining page, empties it.
    doc.deleteCurrentPage();
    EXPECT_EQ(doc.pageCount(), 1);
    EXPECT_TRUE(doc.page().Objects.empty());
}

TEST_F(DesignerCommands, UniqueNameTakesTheFirstFreeNumber)
{
    text("Memo1", 0, 0);
    text("Memo3", 0, 0);
    auto memo = report::CreateViewByType(gtMemo);
    // Memo1 and Memo3 are taken, so the lowest free number is 2.
    doc.createUniqueName(*memo);
    EXPECT_EQ(memo->Name, "Memo2");
}

TEST_F(DesignerCommands, DuplicateAndPasteNameEveryObjectUniquelyPastTenThousand)
{
    // Memo1..Memo10000 are taken, and MEMO10002 in another letter case.
    for (int i = 1; i <= 10000; ++i)
        text("Memo" + std::to_string(i), 0, 0);
    // MEMO10002 differs only in case, yet it still blocks the name Memo10002 while it exists.
    text("MEMO10002", 0, 0);
    text("Other", 0, 0);
    selectOnly(doc, { "Memo7", "Memo10", "Other" });
    const auto records = doc.copyRecords();

    // Copies keep the names of their sources.
    doc.duplicateSelection(0, 0);
    std::vector<std::string> names;
    for (const auto* view : doc.selectedObjects())
        names.push_back(view->Name);
    EXPECT_EQ(names, (std::vector<std::string> { "Memo7", "Memo10", "Other" }));

    // Pasting into the same report renames what clashes; a new name is the
    // base name of the kind with a number.
    doc.deleteSelection();
    // Deleting MEMO10002 frees that number. The three pasted objects all clash with existing names
    // and are numbered as memos from 10001 on, including the copy of Other.
    selectOnly(doc, { "MEMO10002" });
    doc.deleteSelection();
    doc.pasteRecords(records);
    names.clear();
    for (const auto* view : doc.selectedObjects())
        names.push_back(view->Name);
    EXPECT_EQ(names, (std::vector<std::string> { "Memo10001", "Memo10002", "Memo10003" }));
    // A second paste of the same block continues from the next free numbers, 10004 to 10006.
    doc.pasteRecords(records);
    names.clear();
    for (const auto* view : doc.selectedObjects())
        names.push_back(view->Name);
    EXPECT_EQ(names, (std::vector<std::string> { "Memo10004", "Memo10005", "Memo10006" }));
}

// Every way the designer names objects, one row each: what the report
// holds, what is done, the names the new objects get. Names are unique in
// the report without regard to letter case, a name free in the report is
// kept, and no generated name takes one that is kept. (Duplicate's copies
// of objects other than partitions keep their sources' names: see the
// Duplicate test.)
TEST_F(DesignerCommands, EveryWayOfNamingGivesEachObjectItsOwnName)
{
    // A clipboard block of text objects with these names.
    auto block = [](const std::vector<std::string>& names) {
        // The block is built in a separate document, so its names clash with nothing while it is
        // made.
        DesignerDocument source;
        for (const std::string& n : names)
            addObject(source, gtMemo, n, 0, 0, 10, 10);
        selectOnly(source, names);
        return source.copyRecords();
    };
    struct Row {
        const char* member;
        std::vector<std::string> held;
        std::function<void(DesignerDocument&)> act;
        std::vector<std::string> named; // the new objects, in list order
    };
    const Row rows[] = {
        { "paste keeps a free name, renames a taken one", { "Memo2" },
            [&](DesignerDocument& d) {
                d.pasteRecords(block({ "Memo1", "Memo2" }));
            },
            { "Memo1", "Memo3" } },
        { "paste: a renamed object takes no name kept after it", { "Memo1" },
            [&](DesignerDocument& d) {
                // Memo1 clashes and must be renamed, but not to Memo2, because the block keeps
                // that name for its second object, so it becomes Memo3.
                d.pasteRecords(block({ "Memo1", "Memo2" }));
            },
            { "Memo3", "Memo2" } },
        { "paste: a name taken in another letter case", { "MEMO1" },
            [&](DesignerDocument& d) { d.pasteRecords(block({ "memo1" })); }, { "Memo2" } },
        { "paste: one name twice in the block", {},
            [&](DesignerDocument& d) {
                // When a block holds one name twice, the first object keeps Memo4 and the second
                // takes the lowest free number, 1.
                d.pasteRecords(block({ "Memo4", "Memo4" }));
            },
            { "Memo4", "Memo1" } },
        { "duplicate: a partition's copy", {},
            [](DesignerDocument& d) {
                addPartition(d, report::btMasterData, "MasterData1", 0, 20);
                selectOnly(d, { "MasterData1" });
                // The copy of a data partition is named DataBody1 rather than given a new
                // MasterData number.
                d.duplicateSelection(0, 0);
            },
            { "MasterData1", "DataBody1" } },
        { "insert", { "Memo1", "Memo3" },
            [](DesignerDocument& d) {
                d.insertObject(report::CreateViewByType(gtMemo), 0, 0, 5, 5);
            },
            { "Memo2" } },
        { "paste text", { "Memo1" }, [](DesignerDocument& d) { d.pasteText("words"); },
            { "Memo2" } },
    };
    // Each row starts from its own document holding the row's memos. The new objects are those
    // past the old count, and every name on the page must be unique once upper-cased.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.member);
        DesignerDocument d;
        for (const std::string& n : row.held)
            addObject(d, gtMemo, n, 0, 0, 10, 10);
        const std::size_t before = d.page().Objects.size();
        row.act(d);
        std::vector<std::string> named;
        for (std::size_t i = before; i < d.page().Objects.size(); ++i)
            named.push_back(d.page().Objects[i]->Name);
        EXPECT_EQ(named, row.named);
        std::set<std::string> seen;
        for (const auto& v : d.page().Objects)
            EXPECT_TRUE(seen.insert(upperCase(v->Name)).second) << v->Name << " twice";
    }
}

// ---- clipboard --------------------------------------------------------------

TEST_F(DesignerCommands, PastedOnceOnlyPartitionsAndDataBodies)
{
    addPartition(doc, report::btPageHeader, "PageHeader1", 0, 40);
    addPartition(doc, report::btMasterData, "DataBody1", 60, 40);
    selectOnly(doc, { "PageHeader1", "DataBody1" });
    const auto records = doc.copyRecords();

    // On the same page the page header is not pasted again, because the page already has one. The
    // data partition is pasted as DataBody2, and only it is selected.
    doc.pasteRecords(records);
    EXPECT_EQ(
        objectNames(doc), (std::vector<std::string> { "PageHeader1", "DataBody1", "DataBody2" }));
    EXPECT_EQ(doc.selectedCount(), 1);

    doc.report().Pages->Add();
    doc.showPage(1);
    // On an empty page both are pasted, and the header is renamed PageHeader2 because names are
    // unique across the whole report. One undo removes both objects.
    doc.pasteRecords(records);
    EXPECT_EQ(objectNames(doc), (std::vector<std::string> { "PageHeader2", "DataBody3" }));
    doc.undo();
    EXPECT_TRUE(doc.page().Objects.empty());
}

TEST_F(DesignerCommands, PasteIntoAnotherReportKeepsFreeNames)
{
    auto& memo = static_cast<TfrMemoView&>(text("Memo1", 12, 34));
    memo.Lines = { "Hello", "World" };
    memo.Font.size = 14;
    selectOnly(doc, { "Memo1" });
    const auto records = doc.copyRecords();

    DesignerDocument other;
    // In another document Memo1 is free, so the pasted copy keeps its name along with its text,
    // font size and place. It ends up selected.
    other.pasteRecords(records);
    ASSERT_EQ(other.page().Objects.size(), 1u);
    const auto& pasted = static_cast<const TfrMemoView&>(*other.page().Objects[0]);
    EXPECT_EQ(pasted.Name, "Memo1");
    EXPECT_EQ(pasted.Lines, memo.Lines);
    EXPECT_EQ(pasted.Font.size, 14);
    EXPECT_EQ(pasted.Left, 12);
    EXPECT_TRUE(DesignerDocument::isSelected(pasted));
}

TEST_F(DesignerCommands, DamagedClipboardPastesNothing)
{
    text("Memo1", 0, 0);
    selectOnly(doc, { "Memo1" });
    const auto good = doc.copyRecords();
    // Each damaged block starts from a good one-object copy. It is either cut short by three
    // bytes, given a changed first byte, or given 0xFF in both bytes of the name length.
    auto truncated = good;
    truncated.resize(good.size() - 3);
    auto badType = good;
    badType[0] = 9;
    auto hugeLength = good;
    hugeLength[1] = 0xFF; // the name's length
    hugeLength[2] = 0xFF;
    std::vector<std::uint8_t> twoObjectsOneDamaged = good;
    // Here a good record is followed by a cut one. Nothing from the block is added, not even the
    // good first object, so the whole block is checked before anything is pasted.
    twoObjectsOneDamaged.insert(twoObjectsOneDamaged.end(), truncated.begin(), truncated.end());

    for (const auto* block : { &truncated, &badType, &hugeLength, &twoObjectsOneDamaged }) {
        doc.clearSelection();
        EXPECT_THROW(doc.pasteRecords(*block), ClipboardError);
        EXPECT_EQ(doc.page().Objects.size(), 1u);
    }
    // A block one byte over MaxClipboardBlock is refused whatever its content.
    EXPECT_THROW(
        doc.pasteRecords(std::vector<std::uint8_t>(MaxClipboardBlock + 1)), ClipboardError);
}

TEST_F(DesignerCommands, PastedSubReportMustPrintAnotherExistingPage)
{
    doc.report().Pages->Add();
    auto& sub = static_cast<report::TfrSubReportView&>(
        addObject(doc, report::gtSubReport, "Sub1", 0, 0, 50, 50));
    sub.SubPage = 1;
    selectOnly(doc, { "Sub1" });
    const auto toPage2 = doc.copyRecords();
    sub.SubPage = 7;
    const auto toMissingPage = doc.copyRecords();

    // Page 7 does not exist, so the subreport is not pasted.
    doc.pasteRecords(toMissingPage);
    EXPECT_EQ(doc.page().Objects.size(), 1u);
    doc.showPage(1);
    doc.pasteRecords(toPage2); // would print itself
    EXPECT_TRUE(doc.page().Objects.empty());
    // The refusal leaves a status message on the view.
    EXPECT_FALSE(view.status.empty());
    doc.showPage(0);
    // On page 0 the paste is allowed. Sub1 already holds that name, so the copy becomes
    // SubReport1.
    doc.pasteRecords(toPage2);
    EXPECT_EQ(objectNames(doc), (std::vector<std::string> { "Sub1", "SubReport1" }));
}

// Pasted text becomes a text object whose character set holds it, so Save
// stores what the author pasted: the current set when it holds the text,
// else the first set that does. Text no set holds is refused, nothing
// pasted.
TEST_F(DesignerCommands, PastedTextTakesACharacterSetThatHoldsIt)
{
    struct Case {
        const char* text;
        int charset;
    } cases[] = {
        { "Hello", DEFAULT_CHARSET }, { "Привет мир", 204 }, // Russian
        { "Καλημέρα", 161 }, // Greek
        { "Příliš žluťoučký kůň", 238 }, // Central European (Baltic lacks ř)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Each text goes into a new memo at the end of the list, so objects.back() is the one just
        // pasted.
        doc.pasteText(c.text);
        const auto& memo = static_cast<const report::TfrMemoView&>(*doc.page().Objects.back());
        EXPECT_EQ(memo.Lines, (report::StringList { c.text }));
        EXPECT_EQ(memo.Font.charset, c.charset);
    }
    omx::MemoryStream file;
    // Saving and loading through a memory stream checks that each memo's lines come back unchanged
    // in the set it was given. The position must be reset to 0 before loading.
    ASSERT_NO_THROW(doc.report().SaveToStream(file));
    report::TfrReport back;
    file.setPosition(0);
    ASSERT_EQ(back.LoadFromStream(file), report::TfrReport::LoadResult::Loaded);
    ASSERT_EQ(back.Pages->Count(), 1);
    const auto& objects = back.Pages->GetPage(0).Objects;
    ASSERT_EQ(objects.size(), std::size(cases));
    for (std::size_t i = 0; i < objects.size(); ++i)
        EXPECT_EQ(objects[i]->Lines, (report::StringList { cases[i].text }));

    const std::size_t before = doc.page().Objects.size();
    // No single set holds both Cyrillic and Greek letters, so this paste throws and adds nothing.
    EXPECT_THROW(doc.pasteText("Привет Καλημέρα"), ClipboardError);
    EXPECT_EQ(doc.page().Objects.size(), before);
}

TEST_F(DesignerCommands, PastedTextAndBitmapAreCentred)
{
    // Leading spaces and the tab, the CR LF pairs and the trailing space are trimmed, leaving two
    // lines. The memo is 150 by 150 and centred on the paper at Pgw / 2 - 75.
    doc.pasteText("  \t Hello\r\nthere \r\n");
    ASSERT_EQ(doc.page().Objects.size(), 1u);
    const TfrView& t = *doc.page().Objects[0];
    EXPECT_EQ(t.Lines, (report::StringList { "Hello", "there" }));
    EXPECT_EQ(t.Width, 150);
    EXPECT_EQ(t.Height, 150);
    EXPECT_EQ(t.Left, doc.page().PrnInfo.Pgw / 2 - 75);

    imaging::TTQBitmap bitmap;
    bitmap.Allocate(300, 200, imaging::TPixelFormat::pf24bit);
    // A 300 by 200 bitmap becomes a picture at least that large. It alone is selected afterwards,
    // not the text pasted before it.
    doc.pasteBitmap(bitmap);
    ASSERT_EQ(doc.page().Objects.size(), 2u);
    const TfrView& p = *doc.page().Objects[1];
    EXPECT_EQ(p.ObjectType, report::gtPicture);
    EXPECT_GE(p.Width, 300);
    EXPECT_GE(p.Height, 200);
    EXPECT_EQ(doc.selectedCount(), 1);
    EXPECT_TRUE(DesignerDocument::isSelected(p));
}

} // namespace
} // namespace omx::designer
