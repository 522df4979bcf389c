/*
 * Helpers for driving the designer's dialogs in tests without a person at the keyboard. A global
 * test environment switches the GUI to headless mode once, before any test runs. DialogScript
 * swaps DialogServices().RunDialog for a lambda that takes the next queued step, shows the dialog,
 * checks its Alt letters, lets the step act and answer, then hides it. ok() presses the dialog's
 * own OK button so its checks run, and reads back the result. Because the runner is one global
 * hook, a script must be alive while the code under test opens dialogs, and whichever script was
 * constructed last is the one that receives them.
 */
#include "tests/designer/dialogs/dialog_test_support.h"

#include "base/byte_stream.h"
#include "gui/headless.h"
#include "imaging/image_view.h"
#include "tests/gui/mnemonics.h"
#include "tests/gui/qt_widgets_env.h"

#include <QApplication>
#include <QTest>

namespace omx::designer::test
{
namespace
{

// Messages of the dialogs go to standard error, where tests read them,
// instead of waiting for a person.
struct MessagesToStandardError : ::testing::Environment {
    // Registered through AddGlobalTestEnvironment, so this runs once before the first test, and
    // every dialog in the binary is built in headless mode.
    void SetUp() override { gui::setHeadless(true); }
};
::testing::Environment* const messagesEnvironment
    = ::testing::AddGlobalTestEnvironment(new MessagesToStandardError);

} // namespace

void typeText(QWidget* widget, const QString& text)
{
    // Each character is sent as its own key click carrying the character as event text, so
    // characters outside ASCII reach the widget as typed text. A newline is sent as the Return key
    // with empty text; for example, "a\nП" becomes three clicks: text a, Return, text П.
    for (const QChar c : text) {
        const auto key = c == QLatin1Char('\n') ? Qt::Key_Return : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Click, widget, key,
            c == QLatin1Char('\n') ? QString() : QString(c), Qt::NoModifier);
    }
}

int ok(QDialog& dialog)
{
    // The button is looked up by its object name "OK". If it is missing, the test is marked failed
    // and Rejected is returned, so the caller sees a refused dialog.
    QPushButton* button = dialog.findChild<QPushButton*>("OK");
    EXPECT_NE(button, nullptr);
    if (!button)
        return QDialog::Rejected;
    // The result is preset to Rejected. If the OK handler refuses the input and leaves the dialog
    // open without accepting, result() then reads Rejected rather than whatever the dialog held
    // before the click.
    dialog.setResult(QDialog::Rejected);
    button->click();
    return dialog.result();
}

DialogScript::DialogScript(std::initializer_list<DialogStep> steps)
    : m_steps(steps)
{
    // The lambda captures this, so the script must outlive every dialog it runs. The destructor
    // unhooks it, and constructing another script replaces this runner.
    DialogServices().RunDialog = [this](QDialog& dialog) {
        // Counts every dialog that reaches the runner, including unexpected ones that find no step
        // left.
        ++m_run;
        if (m_steps.empty()) {
            ADD_FAILURE() << "unexpected dialog " << dialog.windowTitle().toStdString();
            return int(QDialog::Rejected);
        }
        // Steps are used in order. The step is removed from the queue before it runs, so a dialog
        // opened from inside a step takes the following step.
        DialogStep step = std::move(m_steps.front());
        m_steps.pop_front();
        // Showing the dialog and processing events first lets layout and visibility settle before
        // the Alt letters are checked and the step reads geometry or isVisible().
        dialog.show();
        QApplication::processEvents();
        // Every dialog the designer opens marks each Alt letter once.
        for (const std::string& clash : omx::test::clashingMnemonics(dialog))
            ADD_FAILURE() << dialog.windowTitle().toStdString() << ": Alt " << clash;
        // The step's return value is what RunDialog hands back to the code under test, standing in
        // for the user's answer.
        const int result = step(dialog);
        dialog.hide();
        return result;
    };
}

DialogScript::~DialogScript()
{
    // The hook is cleared before the leftover check, so no later dialog is routed to a destroyed
    // script.
    DialogServices().RunDialog = nullptr;
    EXPECT_TRUE(m_steps.empty()) << m_steps.size() << " dialog steps not used";
}

std::vector<std::uint8_t> SavedBytes(report::TfrReport& report)
{
    MemoryStream stream;
    report.SaveToStream(stream);
    // The report's saved form is returned as the bytes written to an in-memory stream.
    return stream.data();
}

std::string DataFile(const std::string& relative)
{
    // OMBREXA_DATA_DIR comes from the build as a string literal; the relative path is joined to it
    // with "/".
    return std::string(OMBREXA_DATA_DIR) + "/" + relative;
}

std::unique_ptr<report::TfrReport> MakeSampleReport()
{
    using namespace report;
    auto r = std::make_unique<TfrReport>();
    // The default pages are removed, so the report holds exactly the two pages added below.
    r->Pages->Clear();
    TfrPage& custom = r->Pages->Add();
    // Custom paper of 2000 by 2500, turned to landscape.
    custom.ChangePaper(PaperCustom, 2000, 2500, poLandscape);
    custom.UseMargins = -1;
    custom.Margins = { 37, 21, 13, 50 };
    custom.ColumnCount = 2;
    custom.ColumnGap = 17;
    custom.BackgroundMode = 2;
    imaging::TTQImageView background;
    background.LoadFromFile(DataFile("images/png/basn2c08.png"));
    custom.SetBackground(background);

    // Appends a band 500 wide and 20 high. It is named "Band" plus its type number. The ten bands
    // added below all have different types, so their names are distinct across the report.
    auto band = [&](TfrPage& page, int type, int top, std::uint16_t flags, const char* text = "") {
        auto b = std::make_unique<TfrBandView>();
        b->SetBandType(type);
        b->Name = "Band" + std::to_string(type);
        b->Top = top;
        b->Width = 500;
        b->Height = 20;
        b->Flags = flags;
        b->FormatText = text;
        page.Objects.push_back(std::move(b));
    };
    // Tops step by 20, the band height, so the bands stack on the page without overlapping.
    band(custom, btReportTitle, 0, 1);
    band(custom, btPageHeader, 20, 0x11);
    band(custom, btMasterData, 40, 0x0B, "Invoice");
    band(custom, btGroupHeader, 60, 0x41, "[Invoice.CustomerId]");
    band(custom, btGroupFooter, 80, 3);
    band(custom, btReportSummary, 100, 9);
    band(custom, btPageFooter, 120, 0x30);

    auto memo = std::make_unique<TfrMemoView>();
    memo->Name = "Memo1";
    memo->Left = 13;
    memo->Top = 41;
    memo->Width = 211;
    memo->Height = 17;
    // Leading and trailing blanks are kept in the lines, so editors that trim text have something
    // to remove.
    memo->Lines = { "  Total: [Invoice.Total]", "second line  " };
    memo->Flags = flWordWrap | flWordBreak | flWantNotify;
    memo->Font = FontSpec { "Times New Roman", 11, fsBold | fsItalic, rgbColor(10, 20, 30), 1 };
    memo->FillColor = rgbColor(250, 240, 200);
    memo->HighlightCondition = " VALUE > 5 ";
    memo->HighlightStyle = 5;
    memo->HighlightFontColor = clRed;
    memo->HighlightFillColor = ColorNone;
    custom.Objects.push_back(std::move(memo));

    auto formula = std::make_unique<TfrMemoView>();
    formula->Name = "Memo2";
    formula->Left = 250;
    formula->Top = 41;
    formula->Width = 90;
    formula->Height = 17;
    // The part after "|" is a display format, not part of the expression.
    formula->Lines = { "SUM([Invoice.Total])|#,##0.00" };
    formula->Flags = flStretched | flFormula | flAutoSize | flWantNotify;
    custom.Objects.push_back(std::move(formula));

    auto picture = std::make_unique<TfrPictureView>();
    picture->Name = "Picture1";
    picture->Left = 350;
    picture->Top = 0;
    picture->Width = 40;
    picture->Height = 30;
    picture->Flags = flPictStretched | flPictRatio;
    // This picture gets its image from a file. Picture2 below has none and instead names a field
    // in its Lines.
    picture->NewPicture().LoadFromFile(DataFile("images/png/basn2c08.png"));
    custom.Objects.push_back(std::move(picture));

    auto fieldPicture = std::make_unique<TfrPictureView>();
    fieldPicture->Name = "Picture2";
    fieldPicture->Left = 400;
    fieldPicture->Width = 40;
    fieldPicture->Height = 30;
    fieldPicture->Lines = { "[Artist.Photo]" };
    fieldPicture->Flags = flPictStretched | flPictCenter;
    custom.Objects.push_back(std::move(fieldPicture));

    auto line = std::make_unique<TfrLineView>();
    line->Name = "Line1";
    line->Left = 3;
    line->Top = 59;
    line->Width = 333;
    // Height 0 makes a horizontal line.
    line->Height = 0;
    custom.Objects.push_back(std::move(line));

    // The second page keeps the default paper and is given equal margins of 36.
    TfrPage& letter = r->Pages->Add();
    letter.UseMargins = 0;
    letter.Margins = { 36, 36, 36, 36 };
    band(letter, btMasterHeader, 0, 1);
    band(letter, btColumnHeader, 20, 0);
    band(letter, btDetailData, 40, 0x0F, "Track");
    auto shape = std::make_unique<TfrShapeView>();
    shape->Name = "Shape1";
    shape->Left = 17;
    shape->Top = 63;
    shape->Width = 51;
    shape->Height = 27;
    shape->ShapeKind = TfrShapeView::skEllipse;
    letter.Objects.push_back(std::move(shape));
    return r;
}

} // namespace omx::designer::test
