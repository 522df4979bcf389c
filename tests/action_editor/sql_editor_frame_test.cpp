// The SQL editor frame of omxExecSQL: the stored one-line text and the
// editor's lines, what cannot be stored as written, ".sql" files, printing
// and the insert buttons.

#include "action_editor/action_wizard_form.h"
#include "action_editor/connection_history.h"
#include "action_editor/editor_services.h"
#include "action_editor/sql_editor_frame.h"
#include "base/data_protection.h"
#include "base/settings_store.h"
#include "db/connection.h"
#include "gui/headless.h"
#include "gui/list_controls.h"
#include "gui/print_recording.h"
#include "plugin/core/action_table.h"
#include "plugin/core/host_helpers.h"
#include "plugin/ui/plain_text_print.h"
#include "plugin/ui/report_print_dialog.h"
#include "tests/action_editor/editor_dialog_fixture.h"
#include "tests/gui/widgets_application.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace omx::editor
{
namespace
{

namespace fs = std::filesystem;
using namespace omx::plugin;

// The UTF-8 bytes of the pilcrow, which the stored form writes as [#182].
const std::string kPilcrow = "\xC2\xB6";

// Each case must map both ways exactly. A bar is a line break and [#182] a pilcrow; other codes
// such as [#13][#10], and characters such as a non-breaking space, pass through untouched.
// Trailing or doubled bars survive as empty lines.
TEST(SqlEditorText, LineBreaksAndPilcrowsBothWays)
{
    struct Case {
        std::string stored;
        std::string editor;
    } cases[] = {
        { "SELECT 1|SELECT 2", "SELECT 1\nSELECT 2" },
        { "a[#182]b", "a" + kPilcrow + "b" },
        { "||", "\n\n" },
        { "x|", "x\n" },
        { "[#13][#10]", "[#13][#10]" }, // other codes stay as written
        { "non\xC2\xA0"
          "breaking",
            "non\xC2\xA0"
            "breaking" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SqlEditorText(c.stored), c.editor) << c.stored;
        EXPECT_EQ(SqlStoredText(c.editor), c.stored) << c.stored;
    }
    // This works one way only: a CR LF pair is one line break and so one bar, but a bar comes back
    // as a plain newline.
    EXPECT_EQ(SqlStoredText("a\r\nb"), "a|b");
}

// m_dir, remember and m_alerts, used below, come from EditorDialogFixture.
class SqlEditorFrameTest : public EditorDialogFixture
{
protected:
    void SetUp() override
    {
        EditorDialogFixture::SetUp();
        ResetHostHelpers(); // no host: the frame's own texts only
    }
    void TearDown() override
    {
        // Both hooks are reset so a stub that captures this test's locals is never called after
        // those locals are gone.
        SetPlainTextPrintDialog({});
        SetSqlFileDialog({});
        EditorDialogFixture::TearDown();
    }

    // Opens omxExecSQL with `params`, runs `step` on its SQL frame, OK.
    bool edit(std::vector<std::string>& params, const std::function<void(TSQLEditorFrame&)>& step)
    {
        // ran proves the step reached a frame, so a missing frame fails the test instead of
        // passing silently.
        bool ran = false;
        SetEditorShownHook([&](TActionWizardForm& form) {
            // Page 2 of the wizard is expected to be the SQL frame, and the cast checks it.
            auto* frame = dynamic_cast<TSQLEditorFrame*>(form.frame(2));
            EXPECT_NE(frame, nullptr);
            if (frame && step) {
                ran = true;
                step(*frame);
            }
            // The dialog is always accepted, so params hold whatever the step left, and the result
            // is that of EditActionTexts.
            form.accept();
        });
        const bool ok = EditActionTexts(aidExecSQL, params);
        EXPECT_TRUE(ran);
        return ok;
    }
    static std::string editorText(TSQLEditorFrame& f)
    {
        return f.CodeEditor->toPlainText().toStdString();
    }
    static std::string read(const fs::path& file)
    {
        // Binary mode keeps CR LF pairs as written, so exports can be compared byte for byte.
        std::ifstream in(file, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void rememberShop()
    {
        const std::string path = (m_dir / "shop.sqlite").string();
        db::createDatabaseFile(path);
        // Two tables with known columns give the insert menus something to list in a fixed order.
        db::Connection(path).executeScript(
            "CREATE TABLE Album (AlbumId INTEGER PRIMARY KEY, Title TEXT, Price REAL);"
            "CREATE TABLE People (Name TEXT, Age INTEGER);");
        // Remembered under the name Shop, which a test then gives as the action's database.
        remember({ { "Shop", path } });
    }
};

TEST_F(SqlEditorFrameTest, StatementsShowAsLinesAndComeBackUnchanged)
{
    // The stored text holds a bar per line break, [#34] quotes and a [#182] pilcrow. The editor
    // shows them as real characters, and OK without edits must return the text byte for byte.
    const std::string stored
        = "CREATE TABLE T (A TEXT)|INSERT INTO T VALUES ([#34]x[#34])[#182]|  -- end";
    std::vector<std::string> params { "DB", stored, "" };
    ASSERT_TRUE(edit(params, [&](TSQLEditorFrame& f) {
        EXPECT_EQ(editorText(f),
            "CREATE TABLE T (A TEXT)\nINSERT INTO T VALUES (\"x\")" + kPilcrow + "\n  -- end");
        EXPECT_FALSE(f.StoreWarning->isVisibleTo(&f));
        // The editor uses a fixed-width font.
        EXPECT_EQ(f.CodeEditor->font().family(), QStringLiteral("Liberation Mono"));
    }));
    EXPECT_EQ(params[1], stored);

    // A pilcrow typed is stored coded; a line break as "|".
    params = { "DB", "", "" };
    ASSERT_TRUE(edit(params, [&](TSQLEditorFrame& f) {
        f.CodeEditor->setFocus();
        // On storing, the typed pilcrow and quotes are coded as [#182] and [#34], and the Return
        // becomes a bar.
        QTest::keyClicks(f.CodeEditor, QString::fromUtf8("SELECT 1\xC2\xB6"));
        QTest::keyClick(f.CodeEditor, Qt::Key_Return);
        QTest::keyClicks(f.CodeEditor, QStringLiteral("SELECT \"2\""));
    }));
    EXPECT_EQ(params[1], "SELECT 1[#182]|SELECT [#34]2[#34]");
}

TEST_F(SqlEditorFrameTest, ABarThatCannotBeStoredAsWrittenIsSaidPlainly)
{
    std::vector<std::string> params { "DB", "SELECT 1", "" };
    ASSERT_TRUE(edit(params, [&](TSQLEditorFrame& f) {
        EXPECT_FALSE(f.StoreWarning->isVisibleTo(&f));
        f.CodeEditor->moveCursor(QTextCursor::End);
        // A typed bar cannot be stored as one, since a stored bar reads back as a line break. The
        // warning says so and quotes the character.
        QTest::keyClicks(f.CodeEditor, QStringLiteral(" || 'x'"));
        EXPECT_TRUE(f.StoreWarning->isVisibleTo(&f));
        EXPECT_NE(f.StoreWarning->text().toStdString().find("\"|\""), std::string::npos);
        // The editor gives room to the line; nothing overlaps it.
        EXPECT_LE(f.CodeEditor->geometry().bottom(), f.StoreWarning->geometry().top());
        // Removing the bars removes the warning.
        for (int i = 0; i < 7; ++i)
            QTest::keyClick(f.CodeEditor, Qt::Key_Backspace);
        // Seven backspaces remove exactly the seven typed characters of " || 'x'".
        EXPECT_FALSE(f.StoreWarning->isVisibleTo(&f));
        // Typed again so the stored result below shows what OK does with the bars.
        QTest::keyClicks(f.CodeEditor, QStringLiteral(" || 'x'"));
    }));
    // Stored as typed, not changed behind the author's back.
    EXPECT_EQ(params[1], "SELECT 1 || 'x'");

    // Opened again, the bars are line breaks, as the action reads them.
    ASSERT_TRUE(edit(params, [&](TSQLEditorFrame& f) {
        // Each of the two bars became a line break, so the line splits into three, with an empty
        // one between.
        EXPECT_EQ(editorText(f), "SELECT 1 \n\n 'x'");
        EXPECT_FALSE(f.StoreWarning->isVisibleTo(&f));
    }));
}

TEST_F(SqlEditorFrameTest, SqlFilesStartInTheDatabaseFolderAndMoveIt)
{
    const fs::path folder = m_dir / "sql";
    fs::create_directories(folder);
    {
        // Lines end in CR LF and in LF, and the last has no ending, so the import must normalise
        // all three.
        std::ofstream(folder / "in.sql", std::ios::binary) << "SELECT 1;\r\nSELECT 2;\nSELECT 3;";
    }
    std::vector<std::string> asked;
    SetSqlFileDialog([&](bool save, const std::string& title, const std::string& start,
                         const std::string& filter, std::string& file) {
        asked.push_back(title + " @ " + start);
        EXPECT_EQ(filter, "SQL Files|*.sql|Any File (*.*)|*.*");
        // The stub answers without a real dialog: out.sql for saving, in.sql for opening.
        file = (folder / (save ? "out.sql" : "in.sql")).string();
        return true;
    });
    std::vector<std::string> params { "DB", "-- head|", "" };
    ASSERT_TRUE(edit(params, [&](TSQLEditorFrame& f) {
        f.session().DatabaseDir = "/start/here";
        f.CodeEditor->moveCursor(QTextCursor::End);
        // The file goes in at the caret, after "-- head", with its lines turned into plain
        // newlines and a final newline added.
        f.Import();
        EXPECT_EQ(editorText(f), "-- head\nSELECT 1;\nSELECT 2;\nSELECT 3;\n");
        // Opening a file moves the database folder to the file's folder.
        EXPECT_EQ(f.session().DatabaseDir, folder.string());

        // Without a selection: the whole text without surrounding blank lines.
        f.CodeEditor->setPlainText(QStringLiteral("\n\n  SELECT 1;\nSELECT 2;\n\n"));
        // Leading and trailing blank lines and the first line's indent are dropped, and each line
        // is written with CR LF.
        f.Export();
        EXPECT_EQ(read(folder / "out.sql"), "SELECT 1;\r\nSELECT 2;\r\n");
        // With one: only the selection.
        QTextCursor c = f.CodeEditor->textCursor();
        c.setPosition(4);
        // Positions 4 to 13 cover "SELECT 1;", after the two newlines and the two spaces.
        c.setPosition(13, QTextCursor::KeepAnchor);
        f.CodeEditor->setTextCursor(c);
        f.Export();
        EXPECT_EQ(read(folder / "out.sql"), "SELECT 1;\r\n");
    }));
    // One import and two exports; the second export also starts in folder.
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0], "Import @ /start/here");
    EXPECT_EQ(asked[1], "Export @ " + folder.string());
    // The folder is the editor's start folder from now on.
    SettingsStore store;
    // Read back through a new SettingsStore, so the value was written out and not just kept in the
    // session.
    EXPECT_EQ(
        store.readString("Software\\Varnel\\Tessary\\Ombrexa", "DatabaseDir", ""), folder.string());
}

// The SQL files of the Import and Export buttons follow the file rule: a
// pipe, a link to one, a folder or a read-only file is refused at once,
// naming the file, and left as it was.
TEST_F(SqlEditorFrameTest, SqlFilesThatAreNoRegularFilesAreRefusedAndKept)
{
    const fs::path folder = m_dir / "rule";
    fs::create_directories(folder);
    const fs::path pipe = folder / "pipe.sql";
    ::mkfifo(pipe.c_str(), 0666);
    fs::create_symlink("pipe.sql", folder / "link.sql");
    fs::create_directory(folder / "folder.sql");
    const fs::path readOnly = folder / "kept.sql";
    std::ofstream(readOnly, std::ios::binary) << "SELECT 0;\r\n";
    ::chmod(readOnly.c_str(), 0444);
    std::vector<std::string> params { "DB", "SELECT 1", "" };
    ASSERT_TRUE(edit(params, [&](TSQLEditorFrame& f) {
        for (const char* name : { "pipe.sql", "link.sql", "folder.sql", "kept.sql" })
            for (const bool save : { false, true }) {
                const std::string file = (folder / name).string();
                if (!save && std::string(name) == "kept.sql")
                    continue; // a read-only file is read
                try {
                    if (save)
                        f.ExportFile(file);
                    else
                        f.ImportFile(file);
                    // Reached only when the call did not throw.
                    ADD_FAILURE() << name << (save ? " written" : " read");
                } catch (const std::runtime_error& e) {
                    // The message must hold the full path, so the user sees which file was
                    // refused.
                    EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << e.what();
                }
            }
        // No refused import may change the editor's text.
        EXPECT_EQ(editorText(f), "SELECT 1");
    }));
    EXPECT_EQ(fs::status(pipe).type(), fs::file_type::fifo);
    EXPECT_TRUE(fs::is_symlink(folder / "link.sql"));
    EXPECT_TRUE(fs::is_directory(folder / "folder.sql"));
    EXPECT_EQ(read(readOnly), "SELECT 0;\r\n");
    // Exactly the four entries made above, so a refused save leaves no temporary or partial file
    // behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 4)
        << "nothing is left beside them";
}

TEST_F(SqlEditorFrameTest, EachCopyIsAJobOfItsOwnAndTheSelectionCanPrintAlone)
{
    // One recording is shared through ForwardingPrintTarget, so every job, including a second
    // copy, lands in the same list of calls.
    gui::RecordingPrintTarget recording(72);
    bool offered = false;
    bool chooseSelection = false;
    SetPlainTextPrintDialog([&](const std::string&, PlainTextPrintJob& job) {
        // selectionOffered tells whether the dialog would have offered printing only the
        // selection.
        offered = job.selectionOffered;
        job.copies = 2;
        job.selection = chooseSelection;
        job.target = std::make_unique<gui::ForwardingPrintTarget>(recording);
        return true;
    });
    std::string lines;
    for (int i = 1; i <= 80; ++i)
        lines += "SELECT " + std::to_string(i) + ";|";
    std::vector<std::string> params { "DB", lines, "" };
    ASSERT_TRUE(edit(params, [&](TSQLEditorFrame& f) {
        f.Print();
        // Nothing was selected, so printing the selection was not offered.
        EXPECT_FALSE(offered);
        // Two jobs of two pages, each numbered from 1.
        std::vector<std::string> ends;
        for (const auto& call : recording.calls())
            if (call == "end" || call.rfind("begin", 0) == 0)
                ends.push_back(call);
        // A begin and an end per copy: two copies make two jobs, not one job printed twice.
        EXPECT_EQ(ends, (std::vector<std::string> { "begin ", "end", "begin ", "end" }));
        ASSERT_EQ(recording.pages().size(), 4u);
        // The last text on a page is its page number.
        auto footer = [&](std::size_t page) { return recording.pages()[page].texts.back().text; };
        EXPECT_EQ(footer(0), "1");
        EXPECT_EQ(footer(1), "2");
        EXPECT_EQ(footer(2), "1");
        EXPECT_EQ(recording.pages()[0].texts.front().text, "SELECT 1;");

        QTextCursor c = f.CodeEditor->textCursor();
        c.setPosition(0);
        // 19 characters cover "SELECT 1;", the line break and "SELECT 2;".
        c.setPosition(19, QTextCursor::KeepAnchor);
        f.CodeEditor->setTextCursor(c);
        chooseSelection = true;
        f.Print();
        EXPECT_TRUE(offered);
        // Two more pages, one for each copy of the two selected lines.
        ASSERT_EQ(recording.pages().size(), 6u);
        std::vector<std::string> texts;
        for (const auto& t : recording.pages()[4].texts)
            texts.push_back(t.text);
        EXPECT_EQ(texts, (std::vector<std::string> { "SELECT 1;", "SELECT 2;", "1" }));
    }));

    // A failing printer is an action error, and the dialog stays usable.
    SetPlainTextPrintDialog([&](const std::string&, PlainTextPrintJob& job) {
        auto target = std::make_unique<gui::RecordingPrintTarget>(72);
        // This target fails when a job begins.
        target->setFailOnBegin(true);
        job.target = std::move(target);
        return true;
    });
    // Static so that the host callback, which captures nothing, can write it.
    static std::string reported;
    reported.clear();
    hostCallbacks().HostSetVariable = [](const char* name, const char* value) {
        if (std::string(name) == "[omxError]")
            reported = value;
    };
    ShowErrorsCounter() = -1; // no message box
    ASSERT_TRUE(edit(params, [&](TSQLEditorFrame& f) { f.Print(); }));
    // Restored at once so later tests show errors as usual.
    ShowErrorsCounter() = 0;
    // The failure came back as an [omxError] value, and the dialog still closed with OK.
    EXPECT_FALSE(reported.empty());
}

TEST_F(SqlEditorFrameTest, PrintsIntoThePdfFileChosenInThePluginsPrintDialog)
{
    // Stands in for the plugin's print dialog, choosing a PDF file and three copies.
    struct Dialog : ReportPrintDialog {
        std::string file;
        // Starts true, so the check below proves Execute set it.
        bool offered = true;
        bool Execute(ReportPrintChoice& choice) override
        {
            offered = choice.selectionOffered;
            choice.outputFile = file;
            choice.copies = 3;
            return true;
        }
    } dialog;
    dialog.file = (m_dir / "sql.pdf").string();
    SetReportPrintDialog(&dialog);
    // Routes the frame's printing through the report print dialog above, so the output goes to the
    // file it chooses.
    SetPlainTextPrintDialog(PlainTextPrintOutput);
    std::vector<std::string> params { "DB", "SELECT 1;|SELECT 2;", "" };
    ASSERT_TRUE(edit(params, [&](TSQLEditorFrame& f) { f.Print(); }));
    SetReportPrintDialog(nullptr);
    EXPECT_FALSE(dialog.offered);
    const std::string pdf = read(dialog.file);
    EXPECT_EQ(pdf.rfind("%PDF", 0), 0u);
    // One page: a PDF file takes one copy.
    std::size_t pages = 0;
    // The newline after "/Type /Page" keeps "/Type /Pages" from being counted.
    for (std::size_t at = pdf.find("/Type /Page\n"); at != std::string::npos;
         at = pdf.find("/Type /Page\n", at + 1))
        ++pages;
    // The three copies asked for still give one page in the file.
    EXPECT_EQ(pages, 1u);
    // No alert was raised on the way.
    EXPECT_TRUE(m_alerts.empty());
}

TEST_F(SqlEditorFrameTest, InsertButtonsFollowTheTablesAndInsertAtTheCaret)
{
    std::vector<std::string> params { "Nowhere", "", "" };
    ASSERT_TRUE(edit(params, [&](TSQLEditorFrame& f) {
        // "Nowhere" is no remembered connection, so there are no tables to insert. Cut is off
        // because nothing is selected.
        EXPECT_FALSE(f.TableBtn->isEnabled());
        EXPECT_FALSE(f.FieldBtn->isEnabled());
        EXPECT_FALSE(f.CutBtn->isEnabled());
    }));

    rememberShop();
    params = { "Shop", "SELECT  FROM x", "" };
    ASSERT_TRUE(edit(params, [&](TSQLEditorFrame& f) {
        EXPECT_TRUE(f.TableBtn->isEnabled());
        EXPECT_TRUE(f.FieldBtn->isEnabled());
        std::vector<std::string> tables;
        for (QAction* a : f.TableMenu->actions())
            tables.push_back(a->text().toStdString());
        EXPECT_EQ(tables, (std::vector<std::string> { "Album", "People" }));

        QTextCursor c = f.CodeEditor->textCursor();
        // Position 7 lies between the two spaces of "SELECT  FROM x".
        c.setPosition(7);
        f.CodeEditor->setTextCursor(c);
        // With true, picking a table leads to that table's field menu. With false, used below, the
        // table's name itself is inserted.
        f.ShowTableMenu(true);
        // Hidden at once; the test calls the item handlers directly.
        f.TableMenu->hide();
        f.TableItemClick("Album");
        f.FieldMenu->hide();
        std::vector<std::string> fields;
        for (QAction* a : f.FieldMenu->actions())
            fields.push_back(a->text().toStdString());
        // The fields come in the table's column order.
        EXPECT_EQ(fields, (std::vector<std::string> { "AlbumId", "Title", "Price" }));
        f.FieldMenu->actions()[1]->trigger();
        // The field name is inserted at the caret and left selected.
        EXPECT_EQ(f.CodeEditor->textCursor().selectedText(), QStringLiteral("Title"));
        EXPECT_TRUE(f.CutBtn->isEnabled()); // the inserted text is selected
        EXPECT_TRUE(f.DeleteBtn->isEnabled());

        c = f.CodeEditor->textCursor();
        // Selects the final "x" so the inserted table name replaces it.
        c.setPosition(f.CodeEditor->toPlainText().size() - 1);
        c.setPosition(f.CodeEditor->toPlainText().size(), QTextCursor::KeepAnchor);
        f.CodeEditor->setTextCursor(c);
        f.ShowTableMenu(false);
        f.TableMenu->hide();
        f.TableMenu->actions()[1]->trigger();
        EXPECT_EQ(editorText(f), "SELECT Title FROM People");
    }));
    EXPECT_EQ(params[1], "SELECT Title FROM People");
}

} // namespace
} // namespace omx::editor
