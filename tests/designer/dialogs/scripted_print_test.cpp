// Each dialog driven as an author would over the sample report: values
// changed, confirmed, the report saved and printed by the plug-in's report
// runner (tqhost with the run-time library, omxPrintReport into a PDF file
// over the Chinook database); the PDF shows the change.
#include "designer/dialogs/band_editor_form.h"
#include "designer/dialogs/band_types_form.h"
#include "designer/dialogs/editor_form.h"
#include "designer/dialogs/formula_editor_form.h"
#include "designer/dialogs/g_editor_form.h"
#include "designer/dialogs/group_editor_form.h"
#include "designer/dialogs/header_editor_form.h"
#include "designer/dialogs/highlight_form.h"
#include "designer/dialogs/obj_pos_form.h"
#include "designer/dialogs/page_bknd_form.h"
#include "designer/dialogs/pgopt_form.h"
#include "designer/dialogs/report_properties_dialog.h"
#include "designer/widgets/vel_color_button.h"
#include "tests/designer/dialogs/dialog_test_support.h"

#include "db/connection.h"
#include "gui/spin_edit.h"
#include "report/data_source.h"
#include "report/printer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTextCursor>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace omx::designer::test
{
namespace
{

namespace fs = std::filesystem;
using namespace report;

// Path of the report runner, built from a directory fixed at compile time; print() starts it with
// the script it writes into the test folder.
const std::string kTqhost = std::string(OMBREXA_BIN_DIR) + "/tqhost";

// Standard output of a program (empty when it could not run).
QString runProgram(const QString& program, const QStringList& arguments, const fs::path& folder)
{
    // Only standard output is collected; standard error is dropped, so a failing tool shows up as
    // missing or empty text in the caller's match.
    QProcess process;
    // Relative names in the arguments resolve against this folder; the Printed helpers pass an
    // empty path, which leaves the test's own working directory.
    process.setWorkingDirectory(QString::fromStdString(folder.string()));
    process.start(program, arguments);
    // Waits up to 120000 ms, that is two minutes; a program that does not start or runs longer
    // yields an empty string, so every regex match on it fails.
    if (!process.waitForFinished(120000))
        return {};
    // Read after the process has ended, as UTF-8.
    return QString::fromUtf8(process.readAllStandardOutput());
}

// What a printed PDF file shows.
struct Printed {
    fs::path file;
    // Stays 0 when pdfinfo printed no page count.
    int pages = 0;
    // Stays an empty size when pdfinfo printed no page size line.
    QSizeF pageSize; // points
    QString text(int page) const
    {
        // The same number after -f and -l restricts the text to that one page; "-" sends it to
        // standard output.
        return runProgram("pdftotext",
            { "-f", QString::number(page), "-l", QString::number(page), path(), "-" }, {});
    }
    // The left edge of the first word `word` on `page`, in points; -1 when
    // it is not there.
    double wordLeft(int page, const QString& word) const
    {
        // With -bbox the text comes back as word elements carrying their coordinates, one element
        // per word.
        const QString boxes = runProgram("pdftotext",
            { "-bbox", "-f", QString::number(page), "-l", QString::number(page), path(), "-" }, {});
        // The word is escaped so its characters match literally; the pattern needs xMin as the
        // first attribute and skips the rest with [^>]*. For <word xMin="40.12"
        // ...>Chinook</word>, it returns 40.12.
        const QRegularExpression re(
            "<word xMin=\"([0-9.]+)\"[^>]*>" + QRegularExpression::escape(word) + "</word>");
        // match() stops at the first occurrence, so a word printed twice reports its first
        // position in the SVG/text order.
        const auto m = re.match(boxes);
        return m.hasMatch() ? m.captured(1).toDouble() : -1;
    }
    // The colours drawn on `page` as "r,g,b" bytes.
    QStringList colours(int page) const
    {
        // The SVG output writes fill and stroke colours as rgb() percentages, which the loop below
        // collects.
        const QString svg = runProgram("pdftocairo",
            { "-svg", "-f", QString::number(page), "-l", QString::number(page), path(), "-" }, {});
        QStringList out;
        const QRegularExpression re("rgb\\(([0-9.]+)%,([0-9.]+)%,([0-9.]+)%\\)");
        for (auto it = re.globalMatch(svg); it.hasNext();) {
            const auto m = it.next();
            QStringList bytes;
            for (int i = 1; i <= 3; ++i)
                bytes << QString::number(qRound(m.captured(i).toDouble() * 255 / 100));
            // Each colour is kept once, in the order it first appears.
            if (!out.contains(bytes.join(',')))
                out << bytes.join(',');
        }
        return out;
    }
    // Pictures placed on `page`.
    int images(int page) const
    {
        // pdfimages -list prints two heading lines and then one line per image.
        const QString list = runProgram("pdfimages",
            { "-list", "-f", QString::number(page), "-l", QString::number(page), path() }, {});
        // Three non-empty lines mean one image; empty output, from a tool that could not run, is
        // floored at 0 instead of -2.
        return std::max(0, int(list.split('\n', Qt::SkipEmptyParts).size()) - 2);
    }
    // Handed to every tool above as the file argument.
    QString path() const { return QString::fromStdString(file.string()); }
};

// Each test gets a private folder holding the database copy, the saved report, the runner script
// and the PDF, with the dialog service hooks pointed at this fixture.
class ScriptedPrint : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Process id plus test name keep concurrent runs and different tests from sharing a
        // folder.
        dir = fs::temp_directory_path()
            / ("layvane_print_" + std::to_string(::getpid()) + "_"
                + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears whatever an earlier run with the same id and name left behind.
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The runner script opens the database by the relative name chinook.sqlite, so it must sit
        // in this folder.
        fs::copy_file(DataFile("chinook/Chinook_Sqlite.sqlite"), dir / "chinook.sqlite");
        // Every test starts from the sample report; print() saves the edited state it ends up in.
        report.LoadFromFile(DataFile("reports/invoices.omr"));
        // raw is declared before connection, so it is destroyed after it; TearDown also resets
        // connection explicitly.
        connection = std::make_unique<TfrDesignConnection>(raw);
        connection->SetReportConnection((dir / "chinook.sqlite").string(), "", "");
        DialogServices().DesignerConnection = connection.get();
        DialogServices().FieldSortOrder = 1;
        // Any Browse button gets this PNG from the test data without a file dialog opening.
        DialogServices().OpenFileName
            = [](QWidget*, const std::string&, const std::string&, const std::string&) {
                  return DataFile("images/png/basn2c08.png");
              };
        // Answers colour requests from the front of chosenColors, one per call; an empty queue
        // answers false. With {blue, red}, the first request gets blue and the second red.
        DialogServices().ChooseColor = [this](QWidget*, Color& color) {
            if (chosenColors.empty())
                return false;
            color = chosenColors.front();
            chosenColors.erase(chosenColors.begin());
            return true;
        };
    }
    // The hooks live beyond the fixture and ChooseColor captures this, so they are cleared before
    // the fixture goes away.
    void TearDown() override
    {
        DialogServices().DesignerConnection = nullptr;
        DialogServices().OpenFileName = nullptr;
        DialogServices().ChooseColor = nullptr;
        // Released before the folder holding its database file is removed.
        connection.reset();
        fs::remove_all(dir);
    }

    // Saves the report and prints it through the runner into a PDF file.
    Printed print()
    {
        // Saved under the name the script prints from.
        report.SaveToFile((dir / "edited.omr").string());
        std::ofstream script(dir / "print.tqs");
        // The script opens the database under the alias "Music", prints the saved report to
        // out.pdf without a print dialog, and echoes the runner's error text.
        script << "omxOpenDatabase \"Music\" \"chinook.sqlite\"\n"
                  "omxPrintReport \"Music\" \"edited.omr\" \"PrintDialog=No;PdfFile=out.pdf\"\n"
                  "Echo \"error: [[omxError]]\"\n";
        // Closing flushes the script to disk before the runner reads it.
        script.close();
        // Run in the test folder so chinook.sqlite, edited.omr, print.tqs and out.pdf resolve
        // there.
        const QString output = runProgram(QString::fromStdString(kTqhost), { "print.tqs" }, dir);
        // An empty error echoes exactly "error: []"; EXPECT rather than ASSERT lets the PDF checks
        // still run and report.
        EXPECT_EQ(output.trimmed(), "error: []");
        Printed p;
        p.file = dir / "out.pdf";
        const QString info = runProgram("pdfinfo", { p.path() }, {});
        const auto pages = QRegularExpression("Pages: *([0-9]+)").match(info);
        p.pages = pages.hasMatch() ? pages.captured(1).toInt() : 0;
        // A line such as "Page size: 595 x 842 pts" gives QSizeF(595, 842).
        const auto size = QRegularExpression("Page size: *([0-9.]+) x ([0-9.]+) pts").match(info);
        if (size.hasMatch())
            p.pageSize = QSizeF(size.captured(1).toDouble(), size.captured(2).toDouble());
        return p;
    }

    template <typename T> T& object(const char* name)
    {
        // A missing name or an object of another type fails the test, with the name in the
        // message.
        T* found = dynamic_cast<T*>(report.FindObject(name));
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }

    // Moves the objects from `top` to the page footer down by `by` points.
    void makeRoom(int top, int by)
    {
        for (const auto& view : report.Pages->GetPage(0).Objects)
            if (view->Top >= top && view->Top < 800)
                view->Top += by;
    }

    fs::path dir;
    TfrReport report;
    db::Connection raw;
    std::unique_ptr<TfrDesignConnection> connection;
    // Queue of answers consumed, front first, by the ChooseColor hook.
    std::vector<Color> chosenColors;
};

// The field chooser, answered with a table and a field.
DialogStep chooseField(const QString& table, const QString& field)
{
    // setCurrentIndex does not emit activated, which only user picks raise, so the signal is
    // emitted by hand to let the dialog react to the new table. A table not listed gives index -1,
    // which clears the combo.
    return [table, field](QDialog& d) {
        auto* tables = child<QComboBox>(d, "Table");
        const int index = tables->findText(table);
        tables->setCurrentIndex(index);
        emit tables->activated(index);
        auto items = child<QListWidget>(d, "Fields")->findItems(field, Qt::MatchExactly);
        // Exactly one field must match the name exactly; otherwise the selection is left
        // untouched.
        EXPECT_EQ(items.size(), 1) << field.toStdString();
        if (!items.isEmpty())
            child<QListWidget>(d, "Fields")->setCurrentItem(items[0]);
        return ok(d);
    };
}

TEST_F(ScriptedPrint, UnchangedReportPrintsAsBefore)
{
    const Printed p = print();
    // The baseline the edited reports are compared with: 9 pages of 595 by 842 points, with no
    // pictures.
    EXPECT_EQ(p.pages, 9);
    EXPECT_EQ(p.pageSize, QSizeF(595, 842));
    EXPECT_TRUE(p.text(1).contains("Chinook invoices"));
    EXPECT_TRUE(p.text(1).contains("Country"));
    EXPECT_EQ(p.images(1), 0);
}

TEST_F(ScriptedPrint, ReportPropertiesKeepTheConnectionAndThePrintout)
{
    // The connection is the designer's: stored (enciphered) in the file,
    // while the runner prints over the database of the script.
    ReportPropertiesSettings values { report.ConnectionString, 0, report.PrinterFlag, "" };
    DialogScript script { [this](QDialog& d) {
        child<QRadioButton>(d, "FileOption")->setChecked(true);
        child<QLineEdit>(d, "File")->setText(
            QString::fromStdString((dir / "chinook.sqlite").string()));
        child<QCheckBox>(d, "SelectPrinter")->setChecked(false);
        return ok(d);
    } };
    // Returns false unless the dialog was confirmed; the chosen values then come back in `values`.
    ASSERT_TRUE(ShowReportProperties(values));
    report.ConnectionString = values.Connection;
    report.PrinterFlag = std::int16_t(values.PrinterFlag);
    const Printed p = print();
    TfrReport back;
    // Reloading the saved file checks what was stored, not what is held in memory.
    back.LoadFromFile((dir / "edited.omr").string());
    EXPECT_NE(back.ConnectionString.find("chinook.sqlite"), std::string::npos)
        << back.ConnectionString;
    EXPECT_EQ(back.PrinterFlag, 1);
    EXPECT_EQ(p.pages, 9);
    EXPECT_TRUE(p.text(1).contains("Stuttgart"));
}

TEST_F(ScriptedPrint, PagePropertiesPaperOrientationAndBackground)
{
    const int letter = ReportPrinter().PaperIndexById(1);
    // A negative index means the printer lists no paper with that id, and the test stops.
    ASSERT_GE(letter, 0);
    // The steps answer dialogs in the order they open: the page dialog first, then the background
    // dialog its button opens.
    DialogScript script { [&](QDialog& d) {
                             auto& form = static_cast<TfrPgoptForm&>(d);
                             form.PaperList->setCurrentIndex(letter);
                             form.Landscape->setChecked(true);
                             form.BackgroundButton->click();
                             return ok(d);
                         },
        [](QDialog& d) {
            auto& form = static_cast<TPageBkndForm&>(d);
            // Browse takes the PNG from the OpenFileName hook, which is expected to switch the
            // background to the picture option.
            form.BrowseButton->click();
            EXPECT_TRUE(form.PictureOption->isChecked());
            form.AlignPaper->setChecked(true);
            return ok(d);
        } };
    ASSERT_TRUE(EditPageProperties(report.Pages->GetPage(0), 2));
    const Printed p = print();
    // Width above height shows the landscape setting reached the printout.
    EXPECT_EQ(p.pageSize, QSizeF(792, 612));
    // On failure the message lists every image in the file.
    EXPECT_EQ(p.images(1), 1) << runProgram("pdfimages", { "-list", p.path() }, {}).toStdString();
    EXPECT_TRUE(p.text(1).contains("Chinook invoices"));
}

TEST_F(ScriptedPrint, HeaderPartitionNotOnTheFirstPage)
{
    DialogScript script { [](QDialog& d) {
        child<QCheckBox>(d, "FirstPage")->setChecked(false);
        return ok(d);
    } };
    ASSERT_TRUE(EditHeaderPartition(object<TfrBandView>("PageHeader1"), false));
    const Printed p = print();
    // The header carries "Country", so it is missing on page 1 and present on page 2.
    EXPECT_FALSE(p.text(1).contains("Country"));
    EXPECT_TRUE(p.text(2).contains("Country"));
}

TEST_F(ScriptedPrint, DataPartitionWithoutATablePrintsNoRecords)
{
    DialogScript script { [](QDialog& d) {
        auto* tables = child<QComboBox>(d, "Table");
        EXPECT_EQ(tables->currentText(), "Invoice");
        tables->setCurrentIndex(0); // "[None]"
        return ok(d);
    } };
    ASSERT_TRUE(EditDataPartition(object<TfrBandView>("MasterData1"), false));
    const Printed p = print();
    EXPECT_LT(p.pages, 9);
    EXPECT_FALSE(p.text(1).contains("Stuttgart"));
}

TEST_F(ScriptedPrint, InsertedGroupHeaderWithAChosenField)
{
    TfrPage& page = report.Pages->GetPage(0);
    int type = -1;
    {
        DialogScript script { [](QDialog& d) {
            child<QRadioButton>(d, "Type16")->setChecked(true);
            return ok(d);
        } };
        // ChoosePartitionType writes the picked partition type into `type`.
        ASSERT_TRUE(ChoosePartitionType(page, false, type));
    }
    ASSERT_EQ(type, btGroupHeader);
    // Clears 18 points from 120 down; the new band spans 120 to 138, and the memo at 121 with
    // height 16 lies inside it.
    makeRoom(120, 18);
    auto band = std::make_unique<TfrBandView>();
    band->SetBandType(type);
    band->Name = "GroupHeader1";
    band->Width = 595;
    band->Top = 120;
    band->Height = 18;
    auto memo = std::make_unique<TfrMemoView>();
    memo->Name = "GroupTitle";
    memo->Left = 40;
    memo->Top = 121;
    memo->Width = 300;
    memo->Height = 16;
    memo->Font = FontSpec { "Arial", 9, fsBold, clBlack, 1 };
    {
        DialogScript script { [](QDialog& d) {
                                 child<QPushButton>(d, "InsertField")->click();
                                 return ok(d);
                             },
            chooseField("Invoice", "BillingCountry") };
        // InsertField opens the field chooser, which the second step answers; the chosen field
        // becomes the group's FormatText.
        ASSERT_TRUE(EditGroupPartition(*band, true));
    }
    EXPECT_EQ(band->FormatText, "[Invoice.BillingCountry]");
    {
        DialogScript script { [](QDialog& d) {
            // The bracketed field is filled in per group when printed, as in "Sold to Germany".
            child<QPlainTextEdit>(d, "Caption")->setPlainText("Sold to [Invoice.BillingCountry]");
            return ok(d);
        } };
        ASSERT_TRUE(EditTextObject(*memo, true));
    }
    // After these moves the page owns band and memo and both pointers are null, so every check on
    // them comes before.
    page.Objects.push_back(std::move(band));
    page.Objects.push_back(std::move(memo));
    const Printed p = print();
    const QString first = p.text(1);
    EXPECT_TRUE(first.contains("Sold to Germany")) << first.toStdString();
    EXPECT_TRUE(first.contains("Sold to Norway")) << first.toStdString();
}

TEST_F(ScriptedPrint, TextEditorCodesFieldsAndConditionalFormatting)
{
    {
        // A special code from the menu after typed text.
        DialogScript script { [](QDialog& d) {
            auto& form = static_cast<TfrEditorForm&>(d);
            form.TextBox->setPlainText("Chinook invoices on ");
            // Moved to the end so the code from the menu lands after the typed text.
            form.TextBox->moveCursor(QTextCursor::End);
            for (QAction* a : form.CodeMenu->actions())
                if (a->text() == "TotalPages")
                    a->trigger();
            form.TextBox->moveCursor(QTextCursor::End);
            form.TextBox->insertPlainText(" pages");
            return ok(d);
        } };
        ASSERT_TRUE(EditTextObject(object<TfrMemoView>("Title"), false));
    }
    {
        // A field from the chooser in place of the city.
        DialogScript script { [](QDialog& d) {
                                 auto& form = static_cast<TfrEditorForm&>(d);
                                 // With everything selected, the inserted field replaces the whole
                                 // text, so the city is no longer printed.
                                 form.TextBox->selectAll();
                                 form.FieldButton->click();
                                 return ok(d);
                             },
            chooseField("Invoice", "BillingPostalCode") };
        ASSERT_TRUE(EditTextObject(object<TfrMemoView>("City"), false));
    }
    {
        // Totals above 13 on red with blue figures.
        chosenColors = { rgbColor(0, 0, 255), rgbColor(255, 0, 0) };
        DialogScript script { [](QDialog& d) {
                                 child<QPushButton>(d, "Formatting")->click();
                                 return ok(d);
                             },
            [](QDialog& d) {
                auto& form = static_cast<THighlightForm&>(d);
                form.ConditionBox->setText("VALUE > 13");
                form.FontColorButton->OnButtonClick();
                form.FillColorButton->OnButtonClick();
                EXPECT_EQ(form.FillColorButton->FillColor(), rgbColor(255, 0, 0));
                return ok(d);
            } };
        ASSERT_TRUE(EditTextObject(object<TfrMemoView>("Total"), false));
    }
    const Printed p = print();
    const QString first = p.text(1);
    // The code inserted from the menu prints the page count, 9 as in the unchanged report.
    EXPECT_TRUE(first.contains("Chinook invoices on 9 pages")) << first.toStdString();
    EXPECT_TRUE(first.contains("70174")) << first.toStdString(); // Stuttgart's
    EXPECT_FALSE(first.contains("Stuttgart"));
    const QStringList colours = p.colours(1);
    EXPECT_TRUE(colours.contains("255,0,0")) << colours.join(' ').toStdString();
    EXPECT_TRUE(colours.contains("0,0,255")) << colours.join(' ').toStdString();
}

TEST_F(ScriptedPrint, FormulaEditorFunctionFromTheMenu)
{
    DialogScript script { [](QDialog& d) {
        auto& form = static_cast<TfrFormulaEditorForm&>(d);
        form.FormulaBox->clear();
        // The inserted function leaves the cursor inside its brackets, so the band name typed next
        // lands between them.
        for (QAction* a : form.FunctionMenu->actions())
            if (a->text() == "COUNT")
                a->trigger();
        form.FormulaBox->insert("MasterData1");
        EXPECT_EQ(form.FormulaBox->text(), "COUNT( MasterData1 )");
        return ok(d);
    } };
    ASSERT_TRUE(EditFormulaObject(object<TfrMemoView>("SumTotal"), false));
    const Printed p = print();
    const QString last = p.text(p.pages);
    // The count of the data band's records, 412, shows on the last page.
    EXPECT_TRUE(last.contains("412")) << last.toStdString();
}

TEST_F(ScriptedPrint, PicturePropertiesFromAFile)
{
    auto picture = std::make_unique<TfrPictureView>();
    picture->Name = "Logo";
    picture->Left = 480;
    picture->Top = 32;
    picture->Width = 60;
    picture->Height = 40;
    DialogScript script { [](QDialog& d) {
        child<QPushButton>(d, "Browse")->click();
        // Browse takes its picture from the OpenFileName hook.
        child<QCheckBox>(d, "Aspect")->setChecked(true);
        return ok(d);
    } };
    ASSERT_TRUE(EditPictureObject(*picture, true));
    report.Pages->GetPage(0).Objects.push_back(std::move(picture));
    const Printed p = print();
    EXPECT_EQ(p.images(1), 1);
    // Page 1 carries the picture, page 2 does not.
    EXPECT_EQ(p.images(2), 0);
}

TEST_F(ScriptedPrint, ObjectPositionInInches)
{
    // The title's printed position before the edit, in points.
    const double before = print().wordLeft(1, "Chinook");
    ASSERT_GE(before, 0);
    DialogScript script { [](QDialog& d) {
        auto& form = static_cast<TObjPosForm&>(d);
        // 40 points in inches: 40 / 72 = 0.5556, shown as 0.56.
        EXPECT_EQ(form.Boxes[0]->text(), "0.56"); // 40 points
        form.Boxes[0]->setText("4.00");
        return ok(d);
    } };
    ASSERT_TRUE(EditViewPosition(object<TfrView>("Title"), 2, 254));
    // 4.00 inches at 72 points each gives 288.
    EXPECT_EQ(object<TfrView>("Title").Left, 288);
    const double after = print().wordLeft(1, "Chinook");
    // The printed word moves by the same 248 points the object moved, within one point.
    EXPECT_NEAR(after - before, 288 - 40, 1.0);
}

} // namespace
} // namespace omx::designer::test
