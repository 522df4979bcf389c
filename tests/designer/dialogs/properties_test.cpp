// Page properties and background, picture properties, report properties
// and object position: lengths in every unit, pictures through our codecs,
// the connection's masked password and the connection history.
#include "controls/data_link_dialog.h"
#include "designer/dialogs/about_form.h"
#include "designer/dialogs/des_options_form.h"
#include "designer/dialogs/formula_editor_form.h"
#include "designer/dialogs/g_editor_form.h"
#include "designer/dialogs/obj_pos_form.h"
#include "designer/dialogs/page_bknd_form.h"
#include "designer/dialogs/pgopt_form.h"
#include "designer/dialogs/report_properties_dialog.h"
#include "designer/widgets/color_palette.h"
#include "designer/widgets/picture_preview.h"
#include "designer/widgets/vel_color_button.h"
#include "tests/designer/dialogs/dialog_test_support.h"

#include "base/data_protection.h"
#include "base/settings_store.h"
#include "db/odbc_sources.h"
#include "gui/spin_edit.h"
#include "imaging/image_view.h"
#include "report/printer.h"
#include "report/text_utils.h"
#include "tests/db/db_test_support.h"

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
#include <QTimer>

namespace omx::designer::test
{
namespace
{

using namespace report;

TEST(PageProperties, LengthConversions)
{
    struct Case {
        int points, unit, dpi;
        double shown;
        double typed;
        int stored;
    } cases[] = {
        { 36, 2, 600, 0.5, 1.25, 90 }, // inches
        { 36, 0, 600, 300, 300, 36 }, // pixels: printer dots
        { 36, 1, 600, 1.27, 2.54, 72 }, // centimetres
        { 37, 0, 72, 37, 37, 37 },
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(MarginToUnits(c.points, c.unit, c.dpi), c.shown, 1e-9);
        EXPECT_EQ(MarginFromUnits(c.typed, c.unit, c.dpi), c.stored);
    }
    // Paper sides take no dpi. 2159 equals 8.5 inches, which unit 0 shows as 8.5 × 72 = 612.
    // Typing 8.5 in inches stores 2159 again.
    EXPECT_DOUBLE_EQ(PaperToUnits(2159, 0), 612);
    EXPECT_DOUBLE_EQ(PaperToUnits(2794, 0), 792);
    EXPECT_EQ(PaperFromUnits(8.5, 2), 2159);
}

TEST(PageProperties, ShowsAndStoresInTheRulerUnit)
{
    TfrReport r;
    TfrPage& page = r.Pages->Add();
    // UseMargins at -1 is the value the dialog leaves once Custom Margins is checked, so the
    // margin boxes open enabled here.
    page.UseMargins = -1;
    page.Margins = { 36, 36, 36, 36 };
    // The script answers the dialog that EditPageProperties opens. Its contents are read in unit
    // 2, inches, so 36 points show as "0.50". The paper boxes are greyed because the page has no
    // custom size.
    DialogScript script { [](QDialog& d) {
        auto& form = static_cast<TfrPgoptForm&>(d);
        EXPECT_EQ(form.MarginSection->title(), "Margins: (inches)");
        EXPECT_EQ(form.MarginBoxes[0]->text(), "0.50");
        EXPECT_TRUE(form.MarginBoxes[0]->isEnabled());
        EXPECT_FALSE(form.WidthBox->isEnabled());
        form.MarginBoxes[0]->setText("1.25");
        form.MarginBoxes[1]->setText("abc"); // not a number: the least value
        form.ColumnBox->setText("40"); // beyond the range: its top
        return ok(d);
    } };
    // After OK, 1.25 in is stored as 90 points. The unreadable second box falls to 0, the
    // untouched third box keeps 36, and a column count of 40 is clamped to 10.
    EXPECT_TRUE(EditPageProperties(page, 2));
    EXPECT_EQ(page.Margins[0], 90);
    EXPECT_EQ(page.Margins[1], 0);
    EXPECT_EQ(page.Margins[2], 36);
    EXPECT_EQ(page.ColumnCount, 10);
}

TEST(PageProperties, EachMarginTypedIsStoredAndTheOthersKept)
{
    const char* names[4] = { "Left", "Top", "Right", "Bottom" };
    // Each side in turn gets 2 inches typed into its box alone. That side must store 2 × 72 = 144
    // points while the other three keep their distinct starting values, which catches a box
    // written to the wrong side.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(names[i]);
        TfrReport r;
        TfrPage& page = r.Pages->Add();
        page.UseMargins = -1;
        page.Margins = { 36, 45, 54, 63 };
        const auto before = page.Margins;
        DialogScript script { [i](QDialog& d) {
            auto& form = static_cast<TfrPgoptForm&>(d);
            form.MarginBoxes[i]->setText("2.00");
            return ok(d);
        } };
        EXPECT_TRUE(EditPageProperties(page, 2));
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(page.Margins[k], k == i ? 144 : before[k]) << names[k];
    }
}

TEST(PageProperties, EnterInANumberBoxPressesTheDefaultButton)
{
    TfrReport r;
    TfrPage& page = r.Pages->Add();
    page.UseMargins = -1;
    page.Margins = { 36, 36, 36, 36 };
    DialogScript script { [](QDialog& d) {
        auto& form = static_cast<TfrPgoptForm&>(d);
        form.MarginBoxes[0]->setFocus();
        form.MarginBoxes[0]->setText("1.00");
        // Presetting the result to Rejected means the dialog reports acceptance only if Return in
        // the number box really pressed the default button. The script hands back whatever result
        // the key left.
        d.setResult(QDialog::Rejected);
        QTest::keyClick(form.MarginBoxes[0], Qt::Key_Return);
        return d.result();
    } };
    EXPECT_TRUE(EditPageProperties(page, 2));
    // The page got 1.00 inch as 72 points, so the box's text was read before the dialog closed.
    EXPECT_EQ(page.Margins[0], 72);
}

TEST(PageProperties, CustomPaperInPixelsAndLandscapeBoxesExchanged)
{
    TfrReport r;
    TfrPage& page = r.Pages->Add();
    // The custom page is 2159 × 2794, which is 8.5 × 11 inches. Unit 0 shows that as 612 × 792,
    // with the standard paper list greyed.
    page.ChangePaper(PaperCustom, 2159, 2794, poPortrait);
    ASSERT_EQ(page.PaperSize, PaperCustom);
    DialogScript script { [](QDialog& d) {
        auto& form = static_cast<TfrPgoptForm&>(d);
        EXPECT_TRUE(form.CustomSize->isChecked());
        EXPECT_EQ(form.WidthBox->text(), "612.00");
        EXPECT_EQ(form.HeightBox->text(), "792.00");
        EXPECT_FALSE(form.PaperList->isEnabled());
        EXPECT_EQ(form.SizeUnit->text(), "(pixels)");
        form.Landscape->setChecked(true);
        return ok(d);
    } };
    EXPECT_TRUE(EditPageProperties(page, 0));
    EXPECT_EQ(page.Orientation, poLandscape);
    // The sheet lies turned, and the dialog shows it upright again.
    EXPECT_EQ(page.PaperWidth, 2794);
    EXPECT_EQ(page.PaperHeight, 2159);
    DialogScript again { [](QDialog& d) {
        auto& form = static_cast<TfrPgoptForm&>(d);
        EXPECT_TRUE(form.Landscape->isChecked());
        EXPECT_EQ(form.WidthBox->text(), "612.00");
        EXPECT_EQ(form.HeightBox->text(), "792.00");
        return cancel(d);
    } };
    // Cancel makes EditPageProperties return false and leaves the reopened page untouched.
    EXPECT_FALSE(EditPageProperties(page, 0));
}

TEST(PageProperties, TooSmallOnlyWhenThePrinterDidNotTakeTheCustomSize)
{
    const std::string tooSmall = "Specified paper size is too small for selected printer.";
    struct Case {
        bool landscape;
        const char *width, *height;
        bool message;
    } cases[] = {
        { false, "8.50", "11.00", false },
        { true, "8.50", "11.00", false },
        { true, "11.00", "8.50", false },
        { true, "5.00", "5.00", false },
        // A zero side is not a paper: the printer gives the least it takes.
        { false, "0.00", "11.00", true },
        { true, "0.00", "11.00", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            std::string(c.landscape ? "landscape " : "portrait ") + c.width + " x " + c.height);
        TfrReport r;
        TfrPage& page = r.Pages->Add();
        // Every case starts from a custom page of 1000 × 1500, so each one goes through the
        // custom-size path. The sides are typed in inches.
        page.ChangePaper(PaperCustom, 1000, 1500, poPortrait);
        DialogScript script { [&](QDialog& d) {
            auto& form = static_cast<TfrPgoptForm&>(d);
            (c.landscape ? form.Landscape : form.Portrait)->setChecked(true);
            form.WidthBox->setText(c.width);
            form.HeightBox->setText(c.height);
            return ok(d);
        } };
        // The dialog's message text is caught on standard error. Only a zero side must produce the
        // too-small message.
        testing::internal::CaptureStderr();
        EXPECT_TRUE(EditPageProperties(page, 2));
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said.find(tooSmall) != std::string::npos, c.message) << said;
        // Without the message, the stored sides are the typed inches converted by PaperFromUnits
        // and exchanged in landscape. For example, 8.50 × 11.00 in landscape stores width 2794 and
        // height 2159.
        if (!c.message) {
            // The sheet lies as asked: turned in landscape.
            const int width = PaperFromUnits(std::stod(c.width), 2);
            const int height = PaperFromUnits(std::stod(c.height), 2);
            EXPECT_EQ(page.PaperWidth, c.landscape ? height : width);
            EXPECT_EQ(page.PaperHeight, c.landscape ? width : height);
        }
    }
}

TEST(PageProperties, StandardPaperChosenFromThePrintersList)
{
    TfrReport r;
    TfrPage& page = r.Pages->Add();
    // The paper's position in the printer's list is looked up from its id 9. The dialog's list is
    // indexed by that position, as the count check inside the script confirms.
    const int a4 = ReportPrinter().PaperIndexById(9);
    ASSERT_GE(a4, 0);
    DialogScript script { [&](QDialog& d) {
        auto& form = static_cast<TfrPgoptForm&>(d);
        EXPECT_EQ(form.PaperList->count(), int(ReportPrinter().PaperNames.size()));
        form.PaperList->setCurrentIndex(a4);
        // Checking Custom Margins is what makes OK set UseMargins to -1.
        form.CustomMargins->setChecked(true);
        return ok(d);
    } };
    EXPECT_TRUE(EditPageProperties(page, 1));
    EXPECT_EQ(page.PaperSize, 9);
    EXPECT_EQ(page.UseMargins, -1);

    // A standard paper shows its size greyed (through page units, as the
    // custom sizes); choosing Custom Size starts from it and keeps the
    // page's size.
    DialogScript custom { [](QDialog& d) {
        auto& form = static_cast<TfrPgoptForm&>(d);
        EXPECT_FALSE(form.WidthBox->isEnabled());
        // The box shows 20.99 rather than 21.00, yet the stored width stays 2100. So switching to
        // Custom Size does not read the size back from the greyed text.
        EXPECT_EQ(form.WidthBox->text(), "20.99");
        EXPECT_EQ(form.HeightBox->text(), "29.70");
        form.CustomSize->setChecked(true);
        return ok(d);
    } };
    EXPECT_TRUE(EditPageProperties(page, 1));
    EXPECT_EQ(page.PaperSize, PaperCustom);
    EXPECT_EQ(page.PaperWidth, 2100);
    EXPECT_EQ(page.PaperHeight, 2970);
}

TEST(PageBackground, PictureWithoutAFileLeavesNoBackground)
{
    TfrReport r;
    TfrPage& page = r.Pages->Add();
    // Scripts answer dialogs in the order they open. The first clicks Background, which opens the
    // background dialog answered by the second script. That dialog's OK returns before Page
    // Properties gets its own OK.
    DialogScript script {
        [](QDialog& d) {
            child<QPushButton>(d, "Background")->click();
            return ok(d);
        },
        [](QDialog& d) {
            child<QRadioButton>(d, "Picture")->setChecked(true);
            child<QRadioButton>(d, "AlignPaper")->setChecked(true);
            return ok(d);
        },
    };
    // Choosing Picture with nothing loaded leaves no background object at all.
    EXPECT_TRUE(EditPageProperties(page, 2));
    EXPECT_EQ(page.Background, nullptr);
}

TEST(PageBackground, LoadedPictureBecomesTheBackgroundUnreadableOneIsAMessage)
{
    TfrReport r;
    TfrPage& page = r.Pages->Add();
    // The stub hands out these paths one per Browse click: an unreadable PNG, a file that is not
    // there, then a readable PNG 32 pixels wide.
    std::vector<std::string> files = { DataFile("images/png/bad/xc1n0g08.png"),
        DataFile("images/gif/") + "missing.gif", DataFile("images/png/basn2c08.png") };
    DialogServices().OpenFileName
        = [&](QWidget*, const std::string&, const std::string&, const std::string&) {
              std::string next = files.front();
              files.erase(files.begin());
              return next;
          };
    DialogScript script {
        [](QDialog& d) {
            child<QPushButton>(d, "Background")->click();
            return ok(d);
        },
        [](QDialog& d) {
            auto& form = static_cast<TPageBkndForm&>(d);
            // Both failing clicks are captured together. At least one must say the file could not
            // be read, and None stays checked because nothing was loaded.
            testing::internal::CaptureStderr();
            form.BrowseButton->click();
            form.BrowseButton->click();
            const std::string messages = testing::internal::GetCapturedStderr();
            EXPECT_NE(messages.find("could not be read"), std::string::npos) << messages;
            EXPECT_TRUE(form.NoneOption->isChecked());
            form.BrowseButton->click();
            EXPECT_TRUE(form.PictureOption->isChecked());
            form.AlignPaper->setChecked(true);
            return ok(d);
        },
    };
    EXPECT_TRUE(EditPageProperties(page, 2));
    // The stub holds files by reference, so it is cleared before the vector goes out of scope and
    // before later tests call the service.
    DialogServices().OpenFileName = nullptr;
    ASSERT_NE(page.Background, nullptr);
    EXPECT_EQ(page.Background->ImageWidth(), 32);
    // AlignPaper is stored as mode 2. The folder of the loaded file is remembered as ImageDir.
    EXPECT_EQ(page.BackgroundMode, 2);
    EXPECT_EQ(DialogServices().ImageDir, DataFile("images/png"));
}

TEST(PageBackground, SubReportTargetHasNoBackgroundButton)
{
    TfrReport r;
    r.Pages->Add();
    r.Pages->Add();
    // A subreport view on page 0 that points at page 1 makes page 1 a subreport target, and only
    // page 1.
    auto sub = std::make_unique<TfrSubReportView>();
    sub->SubPage = 1;
    r.Pages->GetPage(0).Objects.push_back(std::move(sub));
    EXPECT_TRUE(IsSubReportTarget(r.Pages->GetPage(1)));
    EXPECT_FALSE(IsSubReportTarget(r.Pages->GetPage(0)));
    DialogScript script { [](QDialog& d) {
        // For a subreport target the Background button is hidden; the script cancels, so the call
        // returns false.
        EXPECT_FALSE(child<QPushButton>(d, "Background")->isVisible());
        return cancel(d);
    } };
    EXPECT_FALSE(EditPageProperties(r.Pages->GetPage(1), 2));
}

TEST(PictureProperties, FileAndFieldSourcesAndAnUnreadableFile)
{
    TfrPictureView view;
    // A bracketed text opens the dialog on the Field source with that text in the field box.
    view.Lines = { "[Artist.Photo]" };
    view.Flags = flPictStretched;
    std::vector<std::string> files
        = { DataFile("images/png/bad/xcrn0g04.png"), DataFile("images/metafile/shapes.wmf") };
    DialogServices().OpenFileName
        = [&](QWidget*, const std::string&, const std::string&, const std::string&) {
              std::string next = files.front();
              files.erase(files.begin());
              return next;
          };
    DialogScript script { [](QDialog& d) {
        auto& form = static_cast<TfrGEditorForm&>(d);
        EXPECT_TRUE(form.FieldOption->isChecked());
        EXPECT_EQ(form.FieldBox->text(), "[Artist.Photo]");
        testing::internal::CaptureStderr();
        form.BrowseButton->click(); // unreadable: a message, nothing loaded
        EXPECT_NE(
            testing::internal::GetCapturedStderr().find("could not be read"), std::string::npos);
        // The unreadable PNG leaves the picture empty. The second click loads a metafile, switches
        // the source to File and gives the preview a non-empty picture rect.
        EXPECT_TRUE(form.Picture->IsEmpty());
        form.BrowseButton->click();
        EXPECT_TRUE(form.FileOption->isChecked());
        EXPECT_FALSE(form.Preview->pictureRect().isEmpty());
        form.CenterBox->setChecked(true);
        return ok(d);
    } };
    // Choosing a file clears the object's field text and keeps the metafile. With Center checked,
    // the flags come out as 3.
    EXPECT_TRUE(EditPictureObject(view, false));
    EXPECT_TRUE(view.Lines.empty());
    EXPECT_TRUE(view.Picture().IsMeta());
    EXPECT_EQ(view.Flags, 3);

    // An unreadable file keeps the picture the object had.
    files = { DataFile("images/png/bad/xc9n2c08.png") };
    DialogScript keep { [](QDialog& d) {
        testing::internal::CaptureStderr();
        child<QPushButton>(d, "Browse")->click();
        // The message is captured and dropped, since only the kept metafile matters here.
        testing::internal::GetCapturedStderr();
        return ok(d);
    } };
    EXPECT_TRUE(EditPictureObject(view, false));
    EXPECT_TRUE(view.Picture().IsMeta());
    DialogServices().OpenFileName = nullptr;

    // Neither a file nor a field: an empty picture and an empty text.
    TfrPictureView empty;
    empty.Flags = flPictStretched;
    DialogScript none { ok };
    // With neither source chosen, OK leaves an empty picture and no text, and the flags come out
    // as 1.
    EXPECT_TRUE(EditPictureObject(empty, true));
    EXPECT_TRUE(empty.Picture().IsEmpty());
    EXPECT_TRUE(empty.Lines.empty());
    EXPECT_EQ(empty.Flags, 1);
}

TEST(ReportProperties, EveryPasswordMaskedAndGivenBackOnOk)
{
    // Two passwords (the user's and the database's): neither shows in clear.
    const std::string jet = "Provider=Microsoft.Jet.OLEDB.4.0;User ID=u;Password=a1;"
                            "Jet OLEDB:Database Password={b;2};Data Source=x.mdb";
    // ShowConnection writes one property per line with each password value replaced by six
    // asterisks. BuildConnection joins the lines with semicolons and puts the real values back, so
    // showing then building returns the input exactly.
    TfrDocOptForm form;
    form.ShowConnection(jet);
    EXPECT_EQ(form.StringBox->toPlainText().toStdString(),
        "Provider=Microsoft.Jet.OLEDB.4.0\nUser ID=u\nPassword=******\n"
        "Jet OLEDB:Database Password=******\nData Source=x.mdb");
    EXPECT_EQ(form.BuildConnection(), jet);

    // OK as shown gives the connection back unchanged; an edit elsewhere
    // keeps both passwords in their places.
    ReportPropertiesSettings values;
    values.Connection = jet;
    // OK with no edits must return the stored connection as it was.
    DialogScript asShown { ok };
    EXPECT_TRUE(ShowReportProperties(values));
    EXPECT_EQ(values.Connection, jet);
    // Replacing x.mdb edits a line that holds no mask. Both passwords still come back in their
    // places, including the braced one with a semicolon inside.
    DialogScript edited { [](QDialog& d) {
        auto* box = static_cast<TfrDocOptForm&>(d).StringBox;
        box->setPlainText(box->toPlainText().replace("x.mdb", "y.mdb"));
        return ok(d);
    } };
    EXPECT_TRUE(ShowReportProperties(values));
    EXPECT_EQ(values.Connection,
        "Provider=Microsoft.Jet.OLEDB.4.0;User ID=u;Password=a1;"
        "Jet OLEDB:Database Password={b;2};Data Source=y.mdb");

    // A value the connection reads up to its closing brace, with text after
    // the brace: one mask for all of it, given back as written by OK.
    for (const std::string braced : { "DRIVER={SQLite3};Database=shop.db;PWD={s3cr3t} ;UID=u",
             "DRIVER={SQLite3};Database=shop.db;PWD={a;b}=c" }) {
        SCOPED_TRACE(braced);
        // The memo must hold a masked PWD and no trace of the braced value. Building, and OK
        // through the full dialog, must return the string exactly, including the space or text
        // after the closing brace.
        form.ShowConnection(braced);
        const std::string memo = form.StringBox->toPlainText().toStdString();
        EXPECT_NE(memo.find("PWD=******"), std::string::npos) << memo;
        EXPECT_EQ(memo.find("s3cr3t"), std::string::npos) << memo;
        EXPECT_EQ(memo.find("a;b"), std::string::npos) << memo;
        EXPECT_EQ(form.BuildConnection(), braced);
        ReportPropertiesSettings given;
        given.Connection = braced;
        DialogScript unchanged { ok };
        EXPECT_TRUE(ShowReportProperties(given));
        EXPECT_EQ(given.Connection, braced);
    }

    // ODBC's PWD, and keys that only contain the word, which stay.
    form.ShowConnection("DSN=x;UID=pwdx;PasswordHint=h;PWD=p");
    EXPECT_EQ(
        form.StringBox->toPlainText().toStdString(), "DSN=x\nUID=pwdx\nPasswordHint=h\nPWD=******");
    EXPECT_EQ(form.BuildConnection(), "DSN=x;UID=pwdx;PasswordHint=h;PWD=p");

    // One key twice, in two letter cases or in one: the masked line the
    // author deletes with the keys takes its password with it, whichever of
    // the two it is, though the two lines read alike.
    struct Case {
        const char* connection;
        const char* shown;
        const char* withoutFirst;
        const char* withoutSecond;
    };
    // Each case gives the connection, its masked text, and what BuildConnection must return after
    // deleting the first or the second masked line.
    const Case cases[] = {
        { "DSN=x;Pwd=a;PWD=b", "DSN=x\nPwd=******\nPWD=******", "DSN=x;PWD=b", "DSN=x;Pwd=a" },
        { "DSN=x;PWD=a;PWD=b", "DSN=x\nPWD=******\nPWD=******", "DSN=x;PWD=b", "DSN=x;PWD=a" },
    };
    for (const Case& c : cases)
        for (const int line : { 1, 2 }) {
            SCOPED_TRACE(std::string(c.connection) + " line " + std::to_string(line));
            form.ShowConnection(c.connection);
            ASSERT_EQ(form.StringBox->toPlainText().toStdString(), c.shown);
            form.StringBox->setFocus();
            QTest::keyClick(form.StringBox, Qt::Key_Home, Qt::ControlModifier);
            for (int i = 0; i < line; ++i)
                QTest::keyClick(form.StringBox, Qt::Key_Down);
            QTest::keyClick(form.StringBox, Qt::Key_End, Qt::ShiftModifier);
            QTest::keyClick(form.StringBox, Qt::Key_Delete);
            QTest::keyClick(form.StringBox, line == 1 ? Qt::Key_Delete : Qt::Key_Backspace);
            // The remaining password must be the one whose line still stands, so the masks are
            // told apart by their place and not by their text.
            EXPECT_EQ(form.BuildConnection(), line == 1 ? c.withoutFirst : c.withoutSecond);
        }
}

TEST(ReportProperties, ConnectionShownOnePropertyPerLineAndBuiltBack)
{
    const std::string jet
        = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=x.mdb;Jet OLEDB:Database Password=pw";
    TfrDocOptForm form;
    form.ShowConnection(jet);
    // A string of properties selects the string option and enables Test. A bare path selects the
    // file option, disables Test and builds the connection that ConnectionStringForFile makes for
    // it.
    EXPECT_TRUE(form.StringOption->isChecked());
    EXPECT_TRUE(form.TestButton->isEnabled());
    EXPECT_EQ(form.StringBox->toPlainText().toStdString(),
        "Provider=Microsoft.Jet.OLEDB.4.0\nData Source=x.mdb\nJet OLEDB:Database Password=******");
    EXPECT_EQ(form.BuildConnection(), jet);

    form.ShowConnection("/data/sales.mdb");
    EXPECT_TRUE(form.FileOption->isChecked());
    EXPECT_FALSE(form.TestButton->isEnabled());
    EXPECT_EQ(form.BuildConnection(), ConnectionStringForFile("/data/sales.mdb"));

    // Tessary variables cannot be used here: OK keeps the dialog open.
    ReportPropertiesSettings values;
    // A bracketed name makes the first OK write the message and return a result other than
    // Accepted. The same script can then correct the text and press OK again, and the two lines
    // come back joined by a semicolon.
    DialogScript script { [](QDialog& d) {
        auto& f = static_cast<TfrDocOptForm&>(d);
        f.StringBox->setPlainText("DSN=[MyDsn]");
        testing::internal::CaptureStderr();
        const int result = ok(d);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("contains Tessary variables"),
            std::string::npos);
        EXPECT_NE(result, QDialog::Accepted);
        f.StringBox->setPlainText("DSN=Sales\nUID=me");
        return ok(d);
    } };
    EXPECT_TRUE(ShowReportProperties(values));
    EXPECT_EQ(values.Connection, "DSN=Sales;UID=me");
}

TEST(ReportProperties, WizardRunsTheSharedDataLinkDialogOnTheFullString)
{
    // The test needs the SQLite3 ODBC driver to be registered and is skipped without it.
    bool sqliteDriver = false;
    for (const auto& driver : db::odbcDrivers())
        sqliteDriver = sqliteDriver || driver.name == "SQLite3";
    if (!sqliteDriver)
        GTEST_SKIP() << "the SQLite3 ODBC driver is not registered";
    TfrDocOptForm form;
    form.ShowConnection("DRIVER={SQLite3};Database=/data/a.db;PWD=old");
    // The dialog gets the password back and speaks with this dialog's
    // messages; its result is shown like an imported connection. Cancel
    // leaves the box as it was.
    DialogScript script { [](QDialog& d) {
                             // The first script answers the data link dialog opened by the first
                             // Wizard click. It must receive the full string with the real
                             // password, and it sets a new password containing a semicolon.
                             auto& link = dynamic_cast<controls::TDataLinkDialog&>(d);
                             EXPECT_EQ(link.GetConnection(),
                                 "DRIVER={SQLite3};Database=/data/a.db;PWD=old");
                             link.SetKey("PWD", "n;ew");
                             link.OkBtn->click();
                             return link.result();
                         },
        [](QDialog& d) {
            // The second Wizard click gets this script. Using a data source with none chosen is
            // refused with a message, and returning Rejected must leave the box untouched.
            auto& link = dynamic_cast<controls::TDataLinkDialog&>(d);
            link.UseDataSource->setChecked(true); // nothing chosen there: refused
            testing::internal::CaptureStderr();
            link.OkBtn->click();
            EXPECT_NE(testing::internal::GetCapturedStderr().find("Dedodi Doderizu: "),
                std::string::npos);
            EXPECT_NE(link.result(), QDialog::Accepted);
            return int(QDialog::Rejected);
        } };
    form.WizardButton->click();
    // The new password is masked in the box and braced in the built string because it holds a
    // semicolon.
    EXPECT_EQ(form.StringBox->toPlainText().toStdString(),
        "DRIVER={SQLite3}\nDatabase=/data/a.db\nPWD=******");
    EXPECT_EQ(form.BuildConnection(), "DRIVER={SQLite3};Database=/data/a.db;PWD={n;ew}");
    form.WizardButton->click();
    // After the refused run, the built string is still the one from the first run.
    EXPECT_EQ(form.BuildConnection(), "DRIVER={SQLite3};Database=/data/a.db;PWD={n;ew}");
}

TEST(ReportProperties, DatabaseIdsFromTheConnectionHistory)
{
    db::test::TempDir dir;
    // The store and both protectors keep their files in a temporary folder. The stranger protector
    // has its own key file, so data it protects cannot be unprotected with protector.
    SettingsStore store(dir.file("settings.ini"));
    DataProtector protector(dir.file("user.key"));
    DataProtector stranger(dir.file("other.key"));
    const char* key = "Software\\Varnel\\Tessary\\Ombrexa\\ConnectionHistory";
    // History entries are numbered from 0 and each holds name=connection, with the connection
    // either protected or plain.
    store.writeString(key, "0", "Sales=" + protector.protect("DSN=Sales;PWD=x"));
    store.writeString(key, "1", "Old=/data/old.mdb"); // plain, from an earlier version
    store.writeString(key, "2", "Lost=" + stranger.protect("DSN=Lost")); // cannot be unprotected
    store.writeString(key, "3", "Last=/data/last.db");
    store.writeString(key, "5", "AfterAGap=x");
    // Reading keeps protected and plain entries and drops the one protected under the other key.
    // It stops at the first missing number, so "5" after the gap at "4" is never read, and entries
    // 0, 1 and 3 remain.
    const auto ids = ReadDatabaseIdHistory(store, protector);
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(ids[0], (DatabaseIdEntry { "Sales", "DSN=Sales;PWD=x" }));
    EXPECT_EQ(ids[1], (DatabaseIdEntry { "Old", "/data/old.mdb" }));
    EXPECT_EQ(ids[2], (DatabaseIdEntry { "Last", "/data/last.db" }));

    TfrDocOptForm form;
    // The form is shown so that isVisible reflects the import button's own state; under a hidden
    // parent it would be false anyway.
    form.show();
    form.LoadConnectionHistory(store, protector);
    EXPECT_TRUE(form.ImportButton->isVisible());
    ASSERT_EQ(form.ImportMenu->actions().size(), 3);
    // Triggering the first history action loads its connection as ShowConnection would: the
    // password is masked in the box and built back in full.
    form.ImportMenu->actions().at(0)->trigger();
    EXPECT_EQ(form.StringBox->toPlainText().toStdString(), "DSN=Sales\nPWD=******");
    EXPECT_EQ(form.BuildConnection(), "DSN=Sales;PWD=x");

    SettingsStore empty(dir.file("empty.ini"));
    // Loading from a store with no history hides the import button again.
    form.LoadConnectionHistory(empty, protector);
    EXPECT_FALSE(form.ImportButton->isVisible());
}

TEST(ObjectPosition, InchesPixelsAndLines)
{
    TfrMemoView memo;
    memo.Left = 36;
    memo.Top = 10;
    memo.Width = 100;
    memo.Height = 20;
    // undo counts calls to NoteObjectsChanging, and one OK with a change must make exactly one.
    int undo = 0;
    DialogServices().NoteObjectsChanging = [&] { ++undo; };
    DialogScript script { [](QDialog& d) {
        // In inches, 36 points show as "0.50". Typing 1 stores 72 points and leaves Top at 10.
        EXPECT_EQ(d.windowTitle(), "Object Position (Inches)");
        EXPECT_EQ(child<QLineEdit>(d, "Left")->text(), "0.50");
        child<QLineEdit>(d, "Left")->setText("1");
        return ok(d);
    } };
    EXPECT_TRUE(EditViewPosition(memo, 2, 600));
    EXPECT_EQ(memo.Left, 72);
    EXPECT_EQ(memo.Top, 10);
    EXPECT_EQ(undo, 1);
    DialogServices().NoteObjectsChanging = nullptr;

    // In unit 0 at 600 dpi, the width of 100 points shows as 833 (100 / 72 × 600 ≈ 833.3). Typing
    // 300 dots stores 300 × 72 / 600 = 36.
    DialogScript pixels { [](QDialog& d) {
        EXPECT_EQ(child<QLineEdit>(d, "Width")->text(), "833");
        child<QLineEdit>(d, "Width")->setText("300");
        return ok(d);
    } };
    EXPECT_TRUE(EditViewPosition(memo, 0, 600));
    EXPECT_EQ(memo.Width, 36);

    // A line with only a width hides the Height box, and one with only a height hides Width. Both
    // dialogs are cancelled, so both calls return false.
    TfrLineView horizontal, vertical;
    horizontal.Width = 100;
    vertical.Height = 100;
    DialogScript lines {
        [](QDialog& d) {
            EXPECT_FALSE(child<QLineEdit>(d, "Height")->isVisible());
            EXPECT_TRUE(child<QLineEdit>(d, "Width")->isVisible());
            return cancel(d);
        },
        [](QDialog& d) {
            EXPECT_FALSE(child<QLineEdit>(d, "Width")->isVisible());
            return cancel(d);
        },
    };
    EXPECT_FALSE(EditViewPosition(horizontal, 1, 600));
    EXPECT_FALSE(EditViewPosition(vertical, 1, 600));
}

// Answers the colour popup that opens next, once it shows.
void answerColorPopup(std::function<void(TColorPalette&)> answer)
{
    // The zero-delay timer fires once an event loop runs again, which is inside the popup's own
    // loop after the click that opens it. It answers the first visible palette among the top-level
    // widgets and fails the test if none is showing.
    QTimer::singleShot(0, [answer] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* palette = dynamic_cast<TColorPalette*>(w); palette && w->isVisible()) {
                answer(*palette);
                return;
            }
        ADD_FAILURE() << "no colour popup";
    });
}

TEST(Preferences, ChosenValuesComeBackAndTheAboutBoxShowsTheVersion)
{
    // The ruler value 2 opens Units[2] checked, and clBtnFace is the colour the button starts
    // with.
    DesignerPreferences prefs { true, false, 2, clBtnFace };
    DialogScript script { [](QDialog& d) {
        auto& form = static_cast<TfrDesOptionsForm&>(d);
        EXPECT_TRUE(form.Units[2]->isChecked());
        form.Units[0]->setChecked(true);
        form.GridSnapBox->setChecked(true);
        // The arrow of the colour button opens the designer's colour popup
        // below the button, on the button's colour.
        EXPECT_EQ(form.ColorButton->FillColor(), clBtnFace);
        answerColorPopup([](TColorPalette& palette) {
            EXPECT_EQ(palette.CurrentColor, clBtnFace);
            // Closing the palette with OK hands its colour to the button. The preferences OK then
            // stores unit 0, grid snap and that colour.
            palette.CurrentColor = rgbColor(1, 2, 3);
            palette.close(TPopUpPalette::OK);
        });
        QTest::mouseClick(form.ColorButton->button(), Qt::LeftButton);
        return ok(d);
    } };
    EXPECT_TRUE(EditPreferences(prefs));
    EXPECT_EQ(prefs.RulerFormat, 0);
    EXPECT_TRUE(prefs.GridSnap);
    EXPECT_EQ(prefs.PartitionColor, rgbColor(1, 2, 3));

    // The popup cancelled: the colour stays.
    DialogScript cancelled { [](QDialog& d) {
        answerColorPopup([](TColorPalette& palette) {
            palette.CurrentColor = clRed;
            palette.hide(); // as a click outside does
        });
        QTest::mouseClick(static_cast<TfrDesOptionsForm&>(d).ColorButton->button(), Qt::LeftButton);
        return ok(d);
    } };
    EXPECT_TRUE(EditPreferences(prefs));
    // Because the palette was only hidden, PartitionColor keeps the colour chosen before.
    EXPECT_EQ(prefs.PartitionColor, rgbColor(1, 2, 3));

    // The about box is built without being run; its title and version label are read directly.
    TfrAboutForm about;
    EXPECT_EQ(about.windowTitle(), "About Dedodi Doderizu");
    EXPECT_EQ(about.VersionLabel->text(), "Version: 1.6a");
}

} // namespace
} // namespace omx::designer::test

namespace omx::designer::test
{
namespace
{

using namespace report;

// Alt with a letter reaches the control the letter marks: Landscape and
// Columns on Page Properties, the box and Formatting on Formula Properties.
TEST(AltLetters, ReachTheControlTheyMark)
{
    TfrReport r;
    TfrPage& page = r.Pages->Add();
    DialogScript pageScript { [](QDialog& d) {
        auto& form = static_cast<TfrPgoptForm&>(d);
        // The dialog is activated and awaited so that the Alt shortcuts are delivered to it.
        d.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
        QTest::keyClick(&d, Qt::Key_L, Qt::AltModifier);
        // A button's letter clicks it as a short animation ends.
        EXPECT_TRUE(QTest::qWaitFor([&] { return form.Landscape->isChecked(); }, 2000));
        QTest::keyClick(&d, Qt::Key_O, Qt::AltModifier);
        // Focus may land on a child inside the column box, so a focused widget within the box also
        // counts.
        EXPECT_TRUE(form.ColumnBox->hasFocus() || form.ColumnBox->isAncestorOf(d.focusWidget()));
        return cancel(d);
    } };
    EXPECT_FALSE(EditPageProperties(page, 2));

    TfrMemoView formula;
    formula.Lines = { "1" };
    // The second script sets formatting when it answers the Formatting dialog that Alt+F opens
    // from the formula editor.
    bool formatting = false;
    DialogScript formulaScript {
        [&formatting](QDialog& d) {
            auto& form = static_cast<TfrFormulaEditorForm&>(d);
            d.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
            QTest::keyClick(&d, Qt::Key_R, Qt::AltModifier);
            EXPECT_TRUE(form.FormulaBox->hasFocus());
            QTest::keyClick(&d, Qt::Key_F, Qt::AltModifier); // opens Formatting
            EXPECT_TRUE(QTest::qWaitFor([&] { return formatting; }, 2000))
                << "Alt+F opened no Formatting dialog";
            return cancel(d);
        },
        [&formatting](QDialog& d) {
            formatting = true;
            return cancel(d);
        },
    };
    // Both dialogs are cancelled, so EditFormulaObject returns false.
    EXPECT_FALSE(EditFormulaObject(formula, false));
}

} // namespace
} // namespace omx::designer::test
