// The text, formula and conditional formatting editors, and the partition
// dialogs: what OK stores, what Cancel keeps, and texts refused before
// anything is stored.
#include "designer/dialogs/band_editor_form.h"
#include "designer/dialogs/band_types_form.h"
#include "designer/dialogs/editor_form.h"
#include "designer/dialogs/formula_editor_form.h"
#include "designer/dialogs/group_editor_form.h"
#include "designer/dialogs/header_editor_form.h"
#include "designer/dialogs/highlight_form.h"
#include "designer/widgets/vel_color_button.h"
#include "tests/designer/dialogs/dialog_test_support.h"

#include "report/expr/expr_parser.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

namespace omx::designer::test
{
namespace
{

using namespace report;

// Counts undo entries while it lives.
struct UndoCounter {
    // Number of times the designer announced an undoable change while this counter was installed.
    int count = 0;
    UndoCounter()
    {
        // Replaces the global NoteObjectsChanging hook. Only one counter can be active at a time,
        // and the destructor clears the hook.
        DialogServices().NoteObjectsChanging = [this] { ++count; };
    }
    ~UndoCounter() { DialogServices().NoteObjectsChanging = nullptr; }
};

TEST(TextEditor, FlagsFromWordWrapAndAutoSize)
{
    struct Case {
        bool wrap, autoSize;
        std::uint16_t flags;
    } cases[] = { { true, true, 3 }, { false, true, 8 }, { false, false, 0 }, { true, false, 2 } };
    for (const Case& c : cases) {
        TfrMemoView memo;
        memo.Flags = flFormula | flWordBreak; // neither survives a change
        DialogScript script { [&](QDialog& d) {
            child<QCheckBox>(d, "WordWrap")->setChecked(c.wrap);
            child<QCheckBox>(d, "AutoSize")->setChecked(c.autoSize);
            return ok(d);
        } };
        EXPECT_TRUE(EditTextObject(memo, true));
        EXPECT_EQ(memo.Flags, c.flags) << c.wrap << c.autoSize;
    }
}

TEST(TextEditor, StoresTheTrimmedTextAndRecordsOneUndoEntry)
{
    UndoCounter undo;
    TfrMemoView memo;
    memo.Lines = { "old" };
    DialogScript script { [](QDialog& d) {
        EXPECT_EQ(child<QPlainTextEdit>(d, "Caption")->toPlainText(), "old");
        child<QPlainTextEdit>(d, "Caption")
            ->setPlainText("\n\n  Dear [Customer.Name],\nthanks  \n\n");
        return ok(d);
    } };
    EXPECT_TRUE(EditTextObject(memo, false));
    EXPECT_EQ(memo.Lines, (StringList { "Dear [Customer.Name],", "thanks" }));
    // One confirmed edit records exactly one undo entry.
    EXPECT_EQ(undo.count, 1);
}

TEST(TextEditor, SpecialCodeReplacesTheSelection)
{
    TfrMemoView memo;
    memo.Lines = { "Page of all" };
    DialogScript script { [](QDialog& d) {
        auto& form = static_cast<TfrEditorForm&>(d);
        QTextCursor cursor = form.TextBox->textCursor();
        // Positions 8 to 11 select "all" in "Page of all"; the menu action then replaces the
        // selection rather than inserting beside it.
        cursor.setPosition(8);
        cursor.setPosition(11, QTextCursor::KeepAnchor); // "all"
        form.TextBox->setTextCursor(cursor);
        form.CodeMenu->actions().at(2)->trigger(); // TotalPages
        return ok(d);
    } };
    EXPECT_TRUE(EditTextObject(memo, false));
    EXPECT_EQ(memo.Lines, StringList { "Page of [TotalPages]" });
}

TEST(TextEditor, AnUnclosedBracketIsShownWhereItIsAndNothingStored)
{
    UndoCounter undo;
    TfrMemoView memo;
    memo.Lines = { "kept" };
    DialogScript script { [](QDialog& d) {
        auto* box = child<QPlainTextEdit>(d, "Caption");
        box->setPlainText("Total:\n  [Invoice.Total");
        EXPECT_NE(ok(d), QDialog::Accepted); // stays open
        EXPECT_TRUE(child<QLabel>(d, "Fault")->isVisible());
        EXPECT_EQ(child<QLabel>(d, "Fault")->text(), "Line 2, column 3: Missing closing bracket");
        EXPECT_EQ(box->textCursor().position(), 9);
        return cancel(d);
    } };
    EXPECT_FALSE(EditTextObject(memo, false));
    EXPECT_EQ(memo.Lines, StringList { "kept" });
    // A refused OK followed by Cancel leaves the lines unchanged and records no undo entry.
    EXPECT_EQ(undo.count, 0);
}

// A text object's lines are stored in its character set's code page: a
// character the set cannot hold is refused where it is typed, naming the
// object, and nothing is stored.
TEST(TextEditor, ACharacterTheObjectsSetCannotHoldIsRefusedNamingTheObject)
{
    UndoCounter undo;
    TfrMemoView memo;
    memo.Name = "Greeting";
    memo.Lines = { "kept" };
    DialogScript script { [](QDialog& d) {
        auto* box = child<QPlainTextEdit>(d, "Caption");
        box->selectAll();
        typeText(box, "Hello\nПривет мир");
        EXPECT_NE(ok(d), QDialog::Accepted);
        EXPECT_EQ(child<QLabel>(d, "Fault")->text(),
            "Line 2, column 1: \"П\" is not a character of the Western character set of "
            "Greeting");
        EXPECT_EQ(box->textCursor().position(), 6);
        return cancel(d);
    } };
    // The expected fault text names this set as Western; charset 204 below is named as Russian.
    memo.Font.charset = 0;
    EXPECT_FALSE(EditTextObject(memo, false));
    EXPECT_EQ(memo.Lines, StringList { "kept" });
    EXPECT_EQ(undo.count, 0);

    // A formula the same.
    DialogScript formula { [](QDialog& d) {
        auto* box = child<QLineEdit>(d, "Formula");
        box->selectAll();
        // "UPPERCASE(\"" is 11 characters long, so the Greek letter it names sits at column 12.
        typeText(box, "UPPERCASE(\"Ελλάδα\")");
        EXPECT_NE(ok(d), QDialog::Accepted);
        EXPECT_EQ(child<QLabel>(d, "Fault")->text(),
            "Column 12: \"Ε\" is not a character of the Russian character set of Greeting");
        return cancel(d);
    } };
    memo.Font.charset = 204;
    // The same character-set check refuses the formula, so the formula editor also returns false.
    EXPECT_FALSE(EditFormulaObject(memo, false));

    // In a Russian text object the Russian text is taken.
    DialogScript russian { [](QDialog& d) {
        auto* box = child<QPlainTextEdit>(d, "Caption");
        box->selectAll();
        typeText(box, "Привет мир, Ёлка");
        return ok(d);
    } };
    // With the Russian set still in place, Cyrillic including Ё is accepted and stored unchanged.
    EXPECT_TRUE(EditTextObject(memo, false));
    EXPECT_EQ(memo.Lines, StringList { "Привет мир, Ёлка" });
}

TEST(FormulaEditor, FunctionsGoInWithTheCaretBetweenTheBlanks)
{
    TfrMemoView memo;
    memo.Flags = flStretched | flFormula;
    DialogScript script { [](QDialog& d) {
        auto& form = static_cast<TfrFormulaEditorForm&>(d);
        // SUM is inserted as "SUM(  )" with the caret at 5, between the two blanks, so the
        // inserted field lands inside them.
        form.FunctionMenu->actions().at(2)->trigger(); // SUM
        EXPECT_EQ(form.FormulaBox->text(), "SUM(  )");
        EXPECT_EQ(form.FormulaBox->cursorPosition(), 5);
        form.FormulaBox->insert("[Invoice.Total]");
        form.FormulaBox->end(false);
        // MOD is inserted at the caret after end(), with no blanks added around it, giving ")MOD"
        // once " 7" follows.
        form.FunctionMenu->actions().at(8)->trigger(); // MOD
        EXPECT_EQ(form.FormulaBox->cursorPosition(), form.FormulaBox->text().size());
        form.FormulaBox->insert(" 7");
        child<QCheckBox>(d, "AutoSize")->setChecked(true);
        return ok(d);
    } };
    EXPECT_TRUE(EditFormulaObject(memo, true));
    EXPECT_EQ(memo.Lines, StringList { "SUM( [Invoice.Total] )MOD 7" });
    // 25 is the stored result of the starting flags plus the checked AutoSize box.
    EXPECT_EQ(memo.Flags, 25);
}

TEST(FormulaEditor, AFormulaThatDoesNotParseIsRefusedAtItsColumn)
{
    TfrMemoView memo;
    memo.Lines = { "1" };
    memo.Flags = 17;
    DialogScript script { [](QDialog& d) {
        auto* box = child<QLineEdit>(d, "Formula");
        // "[Invoice.Total] * " is 18 characters, so the unclosed "(" is at column 19 and the caret
        // is placed at index 18.
        box->setText("[Invoice.Total] * (2 + |#0.00");
        EXPECT_NE(ok(d), QDialog::Accepted);
        EXPECT_EQ(child<QLabel>(d, "Fault")->text(), "Column 19: Missing closing parenthesis");
        EXPECT_EQ(box->cursorPosition(), 18);
        box->setText(
            "[Invoice.Total] * (2 + 1)|#0.00"); // the format after "|" is not an expression
        return ok(d);
    } };
    EXPECT_TRUE(EditFormulaObject(memo, false));
    EXPECT_EQ(memo.Lines, StringList { "[Invoice.Total] * (2 + 1)|#0.00" });
    // The boxes were not touched, so the flags come back as they were.
    EXPECT_EQ(memo.Flags, 17);
}

TEST(ConditionalFormatting, OkStoresStyleColoursAndConditionCancelKeepsTheCopy)
{
    TfrMemoView memo;
    memo.HighlightCondition = "VALUE > 1";
    memo.HighlightStyle = 2;
    memo.HighlightFillColor = clWhite;
    DialogScript script {
        [](QDialog& d) {
            // Changed in Conditional Formatting, then the editor is cancelled.
            child<QPushButton>(d, "Formatting")->click();
            return cancel(d);
        },
        [](QDialog& d) {
            child<QLineEdit>(d, "Condition")->setText("VALUE >");
            // This step runs while the first step's click is still inside it, because the nested
            // dialog takes the next step in the queue.
            return ok(d); // refused, then cancelled by the step below
        },
    };
    // The first step's click opened the second dialog before it returned:
    // the refused condition leaves the copy as it was.
    EXPECT_FALSE(EditTextObject(memo, false));
    // The refused condition never reached the copy, and cancelling the text editor kept the object
    // itself unchanged.
    EXPECT_EQ(memo.HighlightCondition, "VALUE > 1");

    // The style starts at 2, with black font and white fill.
    HighlightBlock block { 2, clBlack, clWhite };
    std::string condition = "VALUE > 1";
    DialogScript second { [](QDialog& d) {
        auto& form = static_cast<THighlightForm&>(d);
        // The surrounding blanks are trimmed before the condition is stored.
        form.ConditionBox->setText("  VALUE <= 100 ");
        form.BoldButton->setChecked(false);
        form.ItalicButton->setChecked(true);
        form.UnderlineButton->setChecked(true);
        form.FontColorButton->SetFillColor(clRed);
        form.HollowButton->click();
        return ok(d);
    } };
    EXPECT_TRUE(EditHighlight(block, condition));
    EXPECT_EQ(condition, "VALUE <= 100");
    // With bold cleared and italic and underline set, the style reads 5.
    EXPECT_EQ(block.FontStyle, 5);
    EXPECT_EQ(block.FontColor, clRed);
    // The Hollow button sets the fill to ColorNone.
    EXPECT_EQ(block.FillColor, ColorNone);

    DialogScript third { [](QDialog& d) {
        child<QLineEdit>(d, "Condition")->setText("x");
        return cancel(d);
    } };
    // Cancel leaves both the condition and the block as the previous OK left them.
    EXPECT_FALSE(EditHighlight(block, condition));
    EXPECT_EQ(condition, "VALUE <= 100");
}

// What the designer's dialogs take as an expression is read as the engine
// reads it when it prints (a group's condition is a bracket block, a name,
// and is checked by the same reader): typed and confirmed with Enter, what
// the engine cannot read keeps the dialog open and says why, at its place.
TEST(ExpressionCheck, HighlightAndFormulaAreReadAsTheEngineReadsThem)
{
    struct Row {
        const char* dialog;
        std::function<bool()> open; // runs the dialog; true on OK
        const char* box;
    };
    HighlightBlock block;
    std::string condition;
    TfrMemoView formula;
    formula.Lines = { "1" };
    const Row rows[] = {
        { "Conditional Formatting", [&] { return EditHighlight(block, condition); }, "Condition" },
        { "Formula", [&] { return EditFormulaObject(formula, false); }, "Formula" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.dialog);
        // keyClicks is enough here because the texts are ASCII. The Return key stands in for
        // pressing OK.
        DialogScript script { [&row](QDialog& d) {
            auto* box = child<QLineEdit>(d, row.box);
            box->setFocus();
            box->selectAll();
            QTest::keyClicks(box, "A = 'x' or VALUE > 20");
            QTest::keyClick(box, Qt::Key_Return);
            EXPECT_NE(d.result(), QDialog::Accepted);
            EXPECT_TRUE(d.isVisible());
            EXPECT_EQ(child<QLabel>(d, "Fault")->text().toStdString(),
                "Column 5: 'x' is not a number, which OR takes (OR and AND bind before the "
                "comparisons: put each comparison in parentheses)");
            // The quoted 'x' begins at index 4, which is column 5 in the fault text.
            EXPECT_EQ(box->cursorPosition(), 4);
            // The dialog grew to hold the fault's lines: no control is cut off.
            QApplication::processEvents();
            // Every button visible in the dialog must end at or above its bottom edge once the
            // fault label has grown.
            for (const QAbstractButton* b : d.findChildren<QAbstractButton*>())
                if (b->isVisibleTo(&d)) {
                    EXPECT_LE(b->mapTo(&d, QPoint(0, b->height())).y(), d.height())
                        << b->objectName().toStdString() << " " << b->text().toStdString();
                }
            box->selectAll();
            QTest::keyClicks(box, "(A = 'x') or (VALUE > 20)");
            return ok(d);
        } };
        // The corrected text passes the check, so each dialog returns true.
        EXPECT_TRUE(row.open());
    }
    EXPECT_EQ(condition, "(A = 'x') or (VALUE > 20)");
    EXPECT_EQ(formula.Lines, StringList { "(A = 'x') or (VALUE > 20)" });
}

// ------------------------------------------------------------------ partitions

TEST(InsertPartition, OfferedTypesFollowThePage)
{
    TfrReport r;
    TfrPage& page = r.Pages->Add();
    auto header = std::make_unique<TfrBandView>();
    header->SetBandType(btPageHeader);
    page.Objects.push_back(std::move(header));
    int chosen = -1;
    DialogScript script {
        [](QDialog& d) {
            auto& form = static_cast<TfrBandTypesForm&>(d);
            // The page already holds a Page Header, so Type2 is disabled.
            EXPECT_EQ(form.Buttons.size(), 11u);
            EXPECT_FALSE(child<QRadioButton>(d, "Type2")->isEnabled()); // Page Header taken
            EXPECT_TRUE(child<QRadioButton>(d, "Type5")->isEnabled()); // not once-only
            EXPECT_TRUE(child<QRadioButton>(d, "Type0")->isChecked());
            EXPECT_EQ(child<QRadioButton>(d, "Type17")->text(), "Group Footer");
            // The expected top computes to 26 + 140 - 6 = 160.
            EXPECT_EQ(child<QRadioButton>(d, "Type14")->geometry().top(), 26 + 7 * 20 - 6);
            return ok(d);
        },
        [](QDialog& d) {
            auto& form = static_cast<TfrBandTypesForm&>(d);
            for (QRadioButton* b : form.Buttons) {
                const int type = b->property("tag").toInt();
                // With the second argument true, only types 4 to 6 are enabled, and Type4 starts
                // out checked.
                EXPECT_EQ(b->isEnabled(), type >= 4 && type <= 6) << type;
            }
            EXPECT_TRUE(child<QRadioButton>(d, "Type4")->isChecked());
            child<QRadioButton>(d, "Type6")->setChecked(true);
            return ok(d);
        },
    };
    // The first dialog confirms the default Type0, which comes back as btReportTitle.
    EXPECT_TRUE(ChoosePartitionType(page, false, chosen));
    EXPECT_EQ(chosen, btReportTitle);
    EXPECT_TRUE(ChoosePartitionType(page, true, chosen));
    EXPECT_EQ(chosen, btMasterFooter);
}

TEST(HeaderPartition, BoxesByBandTypeAndFlagsRewrittenWhole)
{
    struct Case {
        int type;
        bool first, last, autoSize;
    } cases[] = { { btPageFooter, true, true, false }, { btPageHeader, true, false, true },
        { btReportTitle, false, false, true }, { btMasterHeader, false, false, true } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        TfrBandView band;
        band.SetBandType(c.type);
        band.Flags = flBandRepeatHeader;
        DialogScript script { [&](QDialog& d) {
            auto& form = static_cast<TfrHeaderEditorForm&>(d);
            EXPECT_EQ(form.FirstPageBox->isVisible(), c.first);
            EXPECT_EQ(form.LastPageBox->isVisible(), c.last);
            EXPECT_EQ(form.AutoSizeBox->isVisible(), c.autoSize);
            const int shown = c.first + c.last + c.autoSize;
            // Each visible box adds 20 to the height; for example, a page footer shows two boxes,
            // so 20 * 2 + 29 = 69.
            EXPECT_EQ(form.Options->height(), 20 * shown + 29);
            for (QCheckBox* box : { form.FirstPageBox, form.LastPageBox, form.AutoSizeBox }) {
                if (box->isVisible())
                    box->setChecked(true);
            }
            return ok(d);
        } };
        EXPECT_TRUE(EditHeaderPartition(band, false));
        // The flags are rebuilt from the boxes alone, so the flBandRepeatHeader set before is
        // gone. For a page header, 1 | 16 gives 17.
        EXPECT_EQ(band.Flags, (c.autoSize ? 1 : 0) | (c.first ? 16 : 0) | (c.last ? 32 : 0));
    }
}

TEST(DataPartition, TableNotInTheListIsKeptAndNoneClearsIt)
{
    TfrBandView band;
    band.SetBandType(btMasterData);
    band.FormatText = "Elsewhere";
    band.Flags = 1;
    DialogScript script { [](QDialog& d) {
        auto& form = static_cast<TfrBandEditorForm&>(d);
        // A table name that is not in the list is still shown as the current text, and it is kept
        // on OK.
        EXPECT_EQ(form.TableList->currentText(), "Elsewhere");
        EXPECT_TRUE(form.WarningGlyph->isVisible()); // no connection
        EXPECT_EQ(form.TableList->itemText(0), "[None]");
        form.PageBreakBox->setChecked(true);
        return ok(d);
    } };
    EXPECT_TRUE(EditDataPartition(band, false));
    EXPECT_EQ(band.FormatText, "Elsewhere");
    // Flags go from 1 to 3 with the page break box checked.
    EXPECT_EQ(band.Flags, 3);

    DialogScript none { [](QDialog& d) {
        auto& form = static_cast<TfrBandEditorForm&>(d);
        form.TableList->setCurrentIndex(0);
        form.SplitBox->setChecked(true);
        return ok(d);
    } };
    EXPECT_TRUE(EditDataPartition(band, false));
    EXPECT_EQ(band.FormatText, "");
    // Picking [None] clears the table name, and checking Split takes the flags from 3 to 11.
    EXPECT_EQ(band.Flags, 11);

    TfrBandView summary;
    summary.SetBandType(btReportSummary);
    summary.FormatText = "Untouched";
    DialogScript summaryScript { [](QDialog& d) {
        auto& form = static_cast<TfrBandEditorForm&>(d);
        EXPECT_FALSE(form.TableSection->isVisible());
        EXPECT_FALSE(form.PageBreakBox->isVisible());
        form.SplitBox->setChecked(true);
        return ok(d);
    } };
    EXPECT_TRUE(EditDataPartition(summary, true));
    EXPECT_EQ(summary.Flags, 9);
    // A summary shows no table section, so its FormatText is left as it was; Split alone gives 9.
    EXPECT_EQ(summary.FormatText, "Untouched");
}

TEST(GroupPartition, ConditionGetsItsBracketsAndMustRead)
{
    UndoCounter undo;
    TfrBandView header;
    header.SetBandType(btGroupHeader);
    header.Flags = 0;
    DialogScript script { [](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Group Header Properties");
        auto& form = static_cast<TfrGroupEditorForm&>(d);
        EXPECT_FALSE(form.PageBreakBox->isVisible());
        form.FieldBox->setText("Invoice.Name = 'abc");
        EXPECT_NE(ok(d), QDialog::Accepted);
        EXPECT_EQ(form.Fault->text(), "Missing closing bracket");
        // The field is trimmed and wrapped in brackets on storing, as the FormatText check below
        // shows.
        form.FieldBox->setText(" Invoice.CustomerId ");
        form.AutoSizeBox->setChecked(true);
        return ok(d);
    } };
    EXPECT_TRUE(EditGroupPartition(header, false));
    EXPECT_EQ(header.FormatText, "[Invoice.CustomerId]");
    EXPECT_EQ(header.Flags, 1);
    // The refused first OK recorded nothing, so only the accepted edit counts.
    EXPECT_EQ(undo.count, 1);

    TfrBandView footer;
    footer.SetBandType(btGroupFooter);
    footer.Flags = 1;
    DialogScript footerScript {
        [](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), "Group Footer Properties");
            auto& form = static_cast<TfrGroupEditorForm&>(d);
            EXPECT_FALSE(form.FieldSection->isVisible());
            EXPECT_FALSE(form.AutoSizeBox->isVisible());
            form.PageBreakBox->setChecked(true);
            return cancel(d);
        },
    };
    EXPECT_FALSE(EditGroupPartition(footer, false));
    // Cancel discards the page break tick, so the flags stay 1.
    EXPECT_EQ(footer.Flags, 1);
    EXPECT_EQ(undo.count, 1); // Cancel records nothing
}

} // namespace
} // namespace omx::designer::test
