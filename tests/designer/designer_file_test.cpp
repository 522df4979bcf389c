// Opening and saving reports, the recent files and the settings.

#include "base/byte_stream.h"
#include "base/settings_store.h"
#include "designer/core/designer_dialogs.h"
#include "designer/core/designer_document.h"
#include "designer/core/designer_settings.h"
#include "report/report_file.h"
#include "tests/designer/designer_test_support.h"
#include "tests/report/report_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include <unistd.h>

namespace omx::designer
{
namespace
{

namespace fs = std::filesystem;
using Answer = DesignerPrompts::Answer;

const std::string kSample = std::string(OMBREXA_DATA_DIR) + "/reports/invoices.omr";

// Reads the whole file as raw bytes, so saved reports can be compared byte for byte. A file that
// cannot be opened gives an empty vector, because the stream iterator starts at its end.
std::vector<std::uint8_t> fileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// Truncates and overwrites the file. The tests use it to plant report bytes, cut-down copies or
// plain text under a report extension.
void writeBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(
        reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Lists only the folder's direct entries and sorts them, so a test can compare the exact contents
// whatever order the directory is read in. Any extra file, such as a database created as a side
// effect, makes the comparison fail.
std::vector<std::string> namesOf(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Each test gets an empty temporary folder and a document whose view and prompts record what it
// shows. The tests then check those records instead of real windows.
class DesignerFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id in the folder name keeps test processes that run at the same time from
        // sharing or deleting each other's files.
        dir = fs::temp_directory_path() / ("layvane_test_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        // Both are wired in before any load or save. Every question, error and status change of
        // the document then lands in the recording objects the tests inspect.
        doc.setView(&view);
        doc.setPrompts(&prompts);
    }
    void TearDown() override { fs::remove_all(dir); }
    // A report file of `version` with one text object.
    fs::path smallReport(const std::string& name, int version = 3)
    {
        // The report is built in a separate document and written out, so the fixture's own
        // document starts with no report loaded.
        DesignerDocument source;
        test::addObject(source, report::gtMemo, "Memo1", 10, 10, 100, 20).Lines = { "Hi" };
        auto bytes = test::reportBytes(source);
        // The code treats byte 3 as the format version and patches it in place. The rest of the
        // layout is then trimmed below to match what that version stores.
        bytes[3] = static_cast<std::uint8_t>(version);
        if (version < 3) {
            // Versions 1 and 2 keep the connection text as it is: empty.
            const std::size_t connection = bytes[4] | (bytes[5] << 8);
            // Bytes 4 and 5 hold the connection text length, low byte first. For example, a length
            // of 12 means the text sits in bytes 6 to 17; those bytes are erased and the length is
            // set to 0.
            bytes.erase(
                bytes.begin() + 6, bytes.begin() + 6 + static_cast<std::ptrdiff_t>(connection));
            bytes[4] = bytes[5] = 0;
        }
        if (version < 2) {
            // Version 1 pages have no background field: drop its byte (after
            // the header, the empty connection text, the printer flag and
            // name, the page marker and the 41 bytes of the page record).
            const std::size_t nameLength = bytes[9] | (bytes[10] << 8);
            // This runs after the connection text was removed, so offsets 9 and 10 already point
            // at the printer name length in the shortened layout. With an empty printer name, the
            // erased byte is at 7 + 2 + 3 + 0 + 1 + 41 = 54.
            bytes.erase(
                bytes.begin() + static_cast<std::ptrdiff_t>(7 + 2 + 3 + nameLength + 1 + 41));
        }
        // The name may include a subfolder, as in "elsewhere/a.omr". That folder must already
        // exist, since only the file is written here.
        const fs::path path = dir / name;
        writeBytes(path, bytes);
        return path;
    }
    fs::path dir;
    test::RecordingView view;
    test::ScriptedPrompts prompts;
    // Declared last, so it is destroyed before the view and prompts whose addresses it holds.
    DesignerDocument doc;
};

TEST_F(DesignerFiles, SampleReportSavedUnchangedReadsBackEqual)
{
    ASSERT_EQ(doc.loadFromFile(kSample), OpenResult::Opened);
    EXPECT_FALSE(doc.modified());
    EXPECT_EQ(doc.currentFile(), kSample);
    const fs::path copy = dir / "copy.omr";
    // The second save is compared with the first, not with the sample. This proves that one load
    // and save cycle reaches a stable form that saves back identically.
    doc.saveToFile(copy.string());

    DesignerDocument again;
    ASSERT_EQ(again.loadFromFile(copy.string()), OpenResult::Opened);
    EXPECT_TRUE(test::reportDifferences(doc.report(), again.report()).empty());
    again.saveToFile((dir / "copy2.omr").string());
    EXPECT_EQ(fileBytes(copy), fileBytes(dir / "copy2.omr"));
}

TEST_F(DesignerFiles, FailedOpenKeepsTheReportAndTheFileName)
{
    const fs::path good = smallReport("good.omr");
    ASSERT_EQ(doc.loadFromFile(good.string()), OpenResult::Opened);
    test::selectOnly(doc, { "Memo1" });
    // Moving the memo marks the report modified. The test can then check that failed opens keep
    // both the changed report and its modified mark.
    doc.moveSelection(1, 1);
    const auto before = test::reportBytes(doc);

    auto damaged = fileBytes(good);
    // Cutting the last 10 bytes keeps a valid-looking start. That is why this file gives Failed,
    // while the plain-text file gives NotAReport.
    damaged.resize(damaged.size() - 10);
    writeBytes(dir / "damaged.omr", damaged);
    writeBytes(dir / "notes.omr", { 'h', 'e', 'l', 'l', 'o' });
    // A directory named like a report must fail to open rather than be taken as an empty or new
    // report.
    fs::create_directories(dir / "folder.omr");

    EXPECT_EQ(doc.loadFromFile((dir / "damaged.omr").string()), OpenResult::Failed);
    EXPECT_EQ(doc.loadFromFile((dir / "notes.omr").string()), OpenResult::NotAReport);
    EXPECT_EQ(doc.loadFromFile((dir / "folder.omr").string()), OpenResult::Failed);
    // Each is an error (shown with the error icon) that names the file.
    ASSERT_EQ(prompts.errors.size(), 3u);
    const char* names[] = { "damaged.omr", "notes.omr", "folder.omr" };
    // rfind with position 0 is a prefix test: each error must begin with the full path, followed
    // by a blank line, before its message.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(prompts.errors[i].rfind((dir / names[i]).string() + "\n\n", 0), 0u)
            << prompts.errors[i];
    EXPECT_EQ(doc.currentFile(), good.string());
    EXPECT_TRUE(doc.modified());
    EXPECT_EQ(test::reportBytes(doc), before);

    // Save writes the report to its own file, never over the damaged one.
    doc.save();
    EXPECT_TRUE(doc.commandDone);
    EXPECT_EQ(fileBytes(dir / "damaged.omr"), damaged);
}

TEST_F(DesignerFiles, OlderVersionNoticeFollowsTheLoadedFile)
{
    for (int version : { 1, 2, 3 }) {
        const fs::path path = smallReport("v" + std::to_string(version) + ".omr", version);
        ASSERT_EQ(doc.loadFromFile(path.string()), OpenResult::Opened) << version;
        EXPECT_EQ(doc.fileVersion(), version);
        prompts.asked.clear();
        // Declining the older-version question must cancel the save, so a version 1 file is left
        // with exactly its original bytes.
        prompts.olderVersionAnswer = false;
        const auto original = fileBytes(path);
        doc.setModified(true);
        doc.save();
        // Only version 1 triggers the question. Version 2 files and current ones are saved without
        // asking.
        EXPECT_EQ(prompts.asked.size(), version < 2 ? 1u : 0u) << version;
        EXPECT_EQ(doc.commandDone, version >= 2) << version;
        if (version < 2) {
            EXPECT_EQ(fileBytes(path), original);
            // A pending close does not go on.
            prompts.saveChangesAnswer = Answer::Yes;
            // With Yes, saveChanges tries to save again. The older-version refusal makes it return
            // false, so a close waiting on it stops.
            EXPECT_FALSE(doc.saveChanges());
        }
    }
    // A second report loaded afterwards has its own version.
    EXPECT_EQ(doc.fileVersion(), 3);
}

TEST_F(DesignerFiles, SaveAsNormalisesTheExtensionAndAsksAgainForAnExistingName)
{
    doc.setModified(true);
    // The chosen name ends in .txt, yet the report is written as report.omr and no .txt file
    // appears.
    prompts.saveFiles = { (dir / "report.txt").string() };
    doc.saveAs();
    EXPECT_TRUE(doc.commandDone);
    EXPECT_EQ(doc.currentFile(), (dir / "report.omr").string());
    EXPECT_TRUE(fs::exists(dir / "report.omr"));
    EXPECT_FALSE(fs::exists(dir / "report.txt"));
    EXPECT_FALSE(doc.modified());

    // report.omr exists now: choosing report.dat shows the dialog again
    // with report.omr; cancelling there writes nothing.
    const auto saved = fileBytes(dir / "report.omr");
    test::addObject(doc, report::gtMemo, "Memo9", 0, 0, 5, 5);
    prompts.saveFiles = { (dir / "report.dat").string() };
    doc.saveAs();
    EXPECT_FALSE(doc.commandDone);
    // proposedNames records the name each save dialog was opened with. The last entry is the
    // normalised name that already exists, which shows the dialog was reopened for it.
    EXPECT_EQ(prompts.proposedNames.back(), (dir / "report.omr").string());
    EXPECT_EQ(fileBytes(dir / "report.omr"), saved);
}

TEST_F(DesignerFiles, SaveChangesQuestion)
{
    doc.setModified(true);
    // saveChanges returns true when a pending close may go on, and false when it must stop. Cancel
    // stops it.
    prompts.saveChangesAnswer = Answer::Cancel;
    EXPECT_FALSE(doc.saveChanges());
    // A report never saved has no file name, so the question names it "Untitled".
    EXPECT_NE(prompts.asked.back().find("Untitled\n\nThis report has changed."), std::string::npos);
    prompts.saveChangesAnswer = Answer::No;
    EXPECT_TRUE(doc.saveChanges());
    prompts.saveChangesAnswer = Answer::Yes; // Save As, then cancelled
    EXPECT_FALSE(doc.saveChanges());
    doc.setModified(false);
    prompts.asked.clear();
    // An unmodified report lets the close go on without asking anything.
    EXPECT_TRUE(doc.saveChanges());
    EXPECT_TRUE(prompts.asked.empty());
}

TEST_F(DesignerFiles, MissingStartFileNamesANewReport)
{
    const fs::path path = dir / "new.omr";
    // The second argument marks this as the file named at start. Such a missing file is not an
    // error; its name is adopted for a new report.
    EXPECT_EQ(doc.loadFromFile(path.string(), true), OpenResult::Missing);
    EXPECT_EQ(doc.currentFile(), path.string());
    EXPECT_EQ(doc.title(), std::string(CaptionBase) + " - new.omr");
    // The new report takes the current file format version. A first save therefore never meets the
    // older-version check.
    EXPECT_EQ(doc.fileVersion(), report::kReportFileVersion);
    // Saved at once in this format: no older-version question, whose
    // default answer (Cancel) would save nothing.
    doc.setModified(true);
    prompts.olderVersionAnswer = false;
    doc.save();
    EXPECT_TRUE(prompts.asked.empty());
    EXPECT_TRUE(doc.commandDone);
    EXPECT_TRUE(fs::exists(path));
    EXPECT_FALSE(doc.modified());
    // A report begun with New and saved under a name is no older report either.
    prompts.saveChangesAnswer = Answer::No;
    doc.newReport();
    EXPECT_EQ(doc.fileVersion(), report::kReportFileVersion);
}

TEST_F(DesignerFiles, RecentFilesFollowTheCurrentFile)
{
    const fs::path a = smallReport("a.omr");
    const fs::path b = smallReport("b.omr");
    // recentFiles() returns the list by reference, so it can be seeded directly.
    doc.recentFiles() = { b.string(), (dir / "gone.omr").string() };
    doc.loadFromFile(b.string());
    // Opening b removes b from the list, since the current file is not listed, and keeps the
    // missing entry.
    EXPECT_EQ(doc.recentFiles(), (std::vector<std::string> { (dir / "gone.omr").string() }));
    doc.loadFromFile(a.string());
    // Leaving b for a puts b at the front of the list.
    EXPECT_EQ(doc.recentFiles().front(), b.string());

    // Reopening a file that no longer exists shows a message naming it and drops it from the list.
    // The report already open stays current.
    doc.reopen((dir / "gone.omr").string());
    EXPECT_EQ(
        prompts.messages.back(), (dir / "gone.omr").string() + "\n\nThis file does not exist.");
    EXPECT_EQ(doc.recentFiles(), (std::vector<std::string> { b.string() }));
    EXPECT_EQ(doc.currentFile(), a.string());
}

// Report Properties answered by the test: `answer` changes the values.
class AnsweringDialogs : public DesignerDialogs
{
public:
    explicit AnsweringDialogs(std::function<void(ReportPropertiesValues&)> answer)
        : m_answer(std::move(answer))
    {
    }
    // Ignores the document and the last flag, lets the callback edit the values, and always
    // reports the dialog as confirmed.
    bool reportProperties(DesignerDocument&, ReportPropertiesValues& values, bool) override
    {
        m_answer(values);
        return true;
    }

private:
    std::function<void(ReportPropertiesValues&)> m_answer;
};

TEST_F(DesignerFiles, ConnectionRefusedByTheDataLayerIsShownAndKept)
{
    DesignerDocument source;
    // The data layer refuses this text because it names a driver by a library path.
    source.setConnectionString("Driver=/tmp/evil.so;Database=x");
    const fs::path path = dir / "conn.omr";
    writeBytes(path, test::reportBytes(source));
    ASSERT_EQ(doc.loadFromFile(path.string()), OpenResult::Opened);
    ASSERT_EQ(prompts.errors.size(), 1u);
    // The refusal is shown once as an error while the report still opens. It stays unconnected and
    // keeps the text unchanged, so a later save writes it back.
    EXPECT_NE(prompts.errors[0].find("library path"), std::string::npos);
    EXPECT_FALSE(doc.connected());
    // The report keeps its connection text as it was.
    EXPECT_EQ(doc.connectionString(), "Driver=/tmp/evil.so;Database=x");
}

TEST_F(DesignerFiles, AConnectionThatFailsIsKeptSavedAndNeverCreatesADatabase)
{
    // Two spellings of a connection to a database file that does not exist: a full connection
    // string and a bare file path.
    const std::string texts[] = {
        "DRIVER=SQLite3;Database=%SOURCEDIR%\\missing.db",
        "%SOURCEDIR%\\missing.sqlite",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        DesignerDocument source;
        test::addObject(source, report::gtMemo, "Memo1", 10, 10, 100, 20).Lines = { "Hi" };
        source.setConnectionString(text);
        const fs::path path = dir / "conn.omr";
        writeBytes(path, test::reportBytes(source));

        // A fresh document and its own recording view are used each round, so status updates from
        // the previous text cannot count. The prompts are shared, so their error list is cleared
        // first.
        DesignerDocument opened;
        test::RecordingView status;
        opened.setView(&status);
        opened.setPrompts(&prompts);
        prompts.errors.clear();
        ASSERT_EQ(opened.loadFromFile(path.string()), OpenResult::Opened);
        EXPECT_EQ(prompts.errors.size(), 1u);
        EXPECT_FALSE(opened.connected());
        ASSERT_FALSE(status.connection.empty());
        // The view's connection history records each connected state it was told. The last state
        // must be unconnected.
        EXPECT_FALSE(status.connection.back());
        EXPECT_EQ(opened.connectionString(), text);
        // The folder still holds only the report, so the failed connection attempt created no
        // database file. This holds even under a name containing the backslash.
        EXPECT_EQ(namesOf(dir), (std::vector<std::string> { "conn.omr" }));

        // Another edit saved keeps the connection.
        test::selectOnly(opened, { "Memo1" });
        // The move marks the report modified, so save really rewrites the file.
        opened.moveSelection(1, 0);
        opened.save();
        ASSERT_TRUE(opened.commandDone);
        DesignerDocument again;
        ASSERT_EQ(again.loadFromFile(path.string()), OpenResult::Opened);
        EXPECT_EQ(again.connectionString(), text);
        EXPECT_EQ(namesOf(dir), (std::vector<std::string> { "conn.omr" }));
    }
}

TEST_F(DesignerFiles, TheStatusSaysConnectedOnlyWithAConnection)
{
    const std::string database = (dir / "chinook.sqlite").string();
    // The sample database is copied into the temporary folder, so connecting to it can never
    // change the shared data folder.
    fs::copy_file(std::string(OMBREXA_DATA_DIR) + "/chinook/Chinook_Sqlite.sqlite", database);
    std::string next = database;
    SetDesignerDialogs(std::make_unique<AnsweringDialogs>(
        [&next](ReportPropertiesValues& v) { v.connectionString = next; }));
    EXPECT_TRUE(doc.editReportProperties(false));
    EXPECT_TRUE(doc.connected());
    ASSERT_FALSE(view.connection.empty());
    EXPECT_TRUE(view.connection.back());
    next.clear();
    EXPECT_TRUE(doc.editReportProperties(false));
    // The global dialogs are reset before the checks that follow.
    SetDesignerDialogs(nullptr);
    EXPECT_FALSE(doc.connected());
    EXPECT_FALSE(view.connection.back());
}

TEST_F(DesignerFiles, ReportPropertiesConfirmedUnchangedLeaveTheReportUnmodified)
{
    ASSERT_EQ(doc.loadFromFile(kSample), OpenResult::Opened);
    // The paper is changed and the modified mark cleared, giving a baseline that differs from the
    // file on disk.
    doc.page().ChangePaper(report::PaperCustom, 2794, 2159, report::poLandscape);
    doc.setModified(false);
    const auto before = test::reportBytes(doc);
    const int repaints = view.repaints;
    const std::int16_t flag = doc.report().PrinterFlag;
    struct Case {
        const char* what;
        std::function<void(ReportPropertiesValues&)> answer;
        bool modified;
    };
    // The order matters: only the unchanged case runs while the report still equals the baseline.
    // The printer flag change made by the second case stays in the report.
    const Case cases[] = {
        { "unchanged", [](ReportPropertiesValues&) {}, false },
        { "printer flag", [](ReportPropertiesValues& v) { v.printerFlag = 1 - v.printerFlag; },
            true },
        { "connection",
            [this](ReportPropertiesValues& v) { v.connectionString = (dir / "x.db").string(); },
            true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        doc.setModified(false);
        SetDesignerDialogs(std::make_unique<AnsweringDialogs>(c.answer));
        EXPECT_TRUE(doc.editReportProperties(false));
        EXPECT_EQ(doc.modified(), c.modified);
        // Confirming without changes must leave the report bytes and the repaint count as they
        // were.
        if (!c.modified) {
            EXPECT_EQ(test::reportBytes(doc), before);
            EXPECT_EQ(view.repaints, repaints); // the page was not shown again
        }
    }
    SetDesignerDialogs(nullptr);
    // Only the second case flipped the printer flag, so it ends opposite to its starting value.
    EXPECT_EQ(doc.report().PrinterFlag, 1 - flag);
}

TEST_F(DesignerFiles, RelativeNamesBecomeFullPaths)
{
    const fs::path a = smallReport("a.omr");
    const fs::path b = smallReport("b.omr");
    const fs::path elsewhere = dir / "elsewhere";
    fs::create_directories(elsewhere);
    smallReport("elsewhere/a.omr");
    const fs::path before = fs::current_path();
    // The working directory is changed, so plain and "./" names must be resolved against it. The
    // results are stored and checked only after the directory is restored.
    fs::current_path(dir);
    const OpenResult first = doc.loadFromFile("a.omr");
    const OpenResult second = doc.loadFromFile("./b.omr");
    fs::current_path(elsewhere);
    // Reopen from another folder opens the report opened before.
    doc.reopen(doc.recentFiles().front());
    // Restored before any ASSERT can return early, so later code never runs inside the folder
    // TearDown removes.
    fs::current_path(before);
    ASSERT_EQ(first, OpenResult::Opened);
    ASSERT_EQ(second, OpenResult::Opened);
    EXPECT_EQ(doc.currentFile(), a.string());
    EXPECT_EQ(doc.report().FileName, a.string());
    EXPECT_EQ(doc.recentFiles().front(), b.string());
}

TEST_F(DesignerFiles, SaveAndSaveAsClearTheChangedMark)
{
    const fs::path path = smallReport("mark.omr");
    const std::function<void()> saves[] = {
        [&] { doc.save(); },
        [&] {
            // The second command saves under a new name through the scripted save dialog.
            prompts.saveFiles = { (dir / "other.omr").string() };
            doc.saveAs();
        },
    };
    for (const auto& saveCommand : saves) {
        // Each round reloads the same file, so both commands start from an unmodified report.
        ASSERT_EQ(doc.loadFromFile(path.string()), OpenResult::Opened);
        test::selectOnly(doc, { "Memo1" });
        doc.moveSelection(0, 1);
        ASSERT_TRUE(doc.modified());
        saveCommand();
        EXPECT_TRUE(doc.commandDone);
        EXPECT_FALSE(doc.modified());
        // No later question asks to save again.
        prompts.asked.clear();
        // Cancel would stop a close if any question came up. A true result with nothing asked
        // proves the save cleared the modified mark.
        prompts.saveChangesAnswer = Answer::Cancel;
        EXPECT_TRUE(doc.saveChanges());
        EXPECT_TRUE(prompts.asked.empty());
    }
}

TEST_F(DesignerFiles, OpeningAReportStartsAFreshUndoHistory)
{
    const fs::path a = smallReport("a.omr");
    const fs::path b = smallReport("b.omr");
    ASSERT_EQ(doc.loadFromFile(a.string()), OpenResult::Opened);
    test::selectOnly(doc, { "Memo1" });
    doc.moveSelection(5, 5);
    doc.deleteSelection();
    // The move and the delete leave two undo steps. Undoing one moves it to the redo stack, giving
    // one step on each, as counted by count(true) and count(false).
    doc.undo(); // one step on the redo stack as well
    ASSERT_EQ(doc.undoHistory().count(true), 1);
    ASSERT_EQ(doc.undoHistory().count(false), 1);
    ASSERT_EQ(doc.loadFromFile(b.string()), OpenResult::Opened);
    EXPECT_EQ(doc.undoHistory().count(true), 0);
    EXPECT_EQ(doc.undoHistory().count(false), 0);
    const auto opened = test::reportBytes(doc);
    // With an empty history, undo and redo change nothing and do not mark the report modified.
    doc.undo();
    doc.redo();
    EXPECT_EQ(test::reportBytes(doc), opened);
    EXPECT_FALSE(doc.modified());
}

// A word of each script, the bytes its code page gives it.
struct ScriptWord {
    const char* charset;
    const char* text;
    // The encoded bytes the word must appear as in the saved file.
    std::string bytes;
};

TEST_F(DesignerFiles, TextObjectsKeepTheirTextsInTheCodePageOfTheirCharacterSet)
{
    const ScriptWord words[] = {
        { "Default", "Straße", "\x53\x74\x72\x61\xDF\x65" },
        { "Western", "Café €", "\x43\x61\x66\xE9\x20\x80" },
        { "Central European", "Łódź", "\xA3\xF3\x64\x9F" },
        { "Russian", "Привет", "\xCF\xF0\xE8\xE2\xE5\xF2" },
        { "Greek", "Ελλάδα", "\xC5\xEB\xEB\xDC\xE4\xE1" },
        { "Turkish", "Işık", "\x49\xFE\xFD\x6B" },
        { "Hebrew", "שלום", "\xF9\xEC\xE5\xED" },
        { "Arabic", "مرحبا", "\xE3\xD1\xCD\xC8\xC7" },
        { "Baltic", "Ąžuolas", "\xC0\xFE\x75\x6F\x6C\x61\x73" },
    };
    // One word is required for each entry of CharsetTable, so adding an entry makes this check
    // fail until a word is added for it.
    ASSERT_EQ(std::size(words), CharsetTable().size());
    DesignerDocument source;
    int row = 0;
    for (const ScriptWord& w : words) {
        const auto entry = std::find_if(CharsetTable().begin(), CharsetTable().end(),
            [&](const CharsetEntry& e) { return std::string(e.name) == w.charset; });
        ASSERT_NE(entry, CharsetTable().end()) << w.charset;
        auto& memo = static_cast<report::TfrMemoView&>(test::addObject(
            source, report::gtMemo, "Memo" + std::to_string(row), 10, 10 + 30 * row, 200, 20));
        memo.Font.charset = entry->value;
        // The ASCII second line checks that multi-line text is kept alongside the encoded first
        // line.
        memo.Lines = { w.text, "second line" };
        ++row;
    }
    const fs::path path = dir / "scripts.omr";
    source.saveToFile(path.string());
    const auto bytes = fileBytes(path);
    // The bytes are copied into a string, so each encoded word can be searched for as a substring.
    const std::string file(bytes.begin(), bytes.end());
    DesignerDocument opened;
    ASSERT_EQ(opened.loadFromFile(path.string()), OpenResult::Opened);
    for (std::size_t i = 0; i < std::size(words); ++i) {
        SCOPED_TRACE(words[i].charset);
        // The file holds the single-byte text of the object's code page.
        EXPECT_NE(file.find(words[i].bytes), std::string::npos);
        const report::TfrView* memo = opened.report().FindObject("Memo" + std::to_string(i));
        ASSERT_NE(memo, nullptr);
        // Reading the file decodes each memo back to its original text, in both lines.
        EXPECT_EQ(memo->Lines, (report::StringList { words[i].text, "second line" }));
    }
}

TEST_F(DesignerFiles, ACharacterTheCharacterSetCannotHoldIsRefusedNamingTheText)
{
    const fs::path path = smallReport("kept.omr");
    ASSERT_EQ(doc.loadFromFile(path.string()), OpenResult::Opened);
    const auto before = fileBytes(path);
    auto& memo = static_cast<report::TfrMemoView&>(*doc.report().FindObject("Memo1"));
    memo.Font.charset = 204; // Russian
    // The text mixes two scripts, so not every character fits the single code page chosen above.
    memo.Lines = { "Привет, Ελλάδα" };
    doc.setModified(true);
    doc.save();
    // The save is refused: the error quotes the text, the file keeps its old bytes and the report
    // stays modified.
    EXPECT_FALSE(doc.commandDone);
    ASSERT_EQ(prompts.errors.size(), 1u);
    EXPECT_NE(prompts.errors[0].find("Привет, Ελλάδα"), std::string::npos) << prompts.errors[0];
    EXPECT_EQ(fileBytes(path), before);
    EXPECT_TRUE(doc.modified());
}

// ---- settings ---------------------------------------------------------------

TEST(DesignerSettingsStore, DefaultsRoundTripAndTenRecentFiles)
{
    test::ScopedSettingsFolder folder;
    SettingsStore store;
    // The second argument is the report folder used when the store holds none.
    auto s = LoadDesignerSettings(store, "/opt/layvane");
    EXPECT_TRUE(s.showGrid);
    EXPECT_TRUE(s.gridSnap);
    EXPECT_EQ(s.rulerFormat, 2);
    EXPECT_EQ(s.partitionColor, 0xDDDDDDu);
    EXPECT_EQ(s.reportDir, "/opt/layvane");
    // No main window position is stored yet, so none is given.
    EXPECT_FALSE(s.mainWindowPos);

    // The folders default to the image folder just read.
    store.writeString(SettingsKey, "ImageDir", "/pictures");
    s = LoadDesignerSettings(store, "/opt/layvane");
    EXPECT_EQ(s.databaseDir, "/pictures");
    EXPECT_EQ(s.reportDir, "/pictures");

    s.rulerFormat = 1;
    s.showGrid = false;
    s.reportDir = "/reports";
    s.mainWindowPos = "1,2,640,480";
    // Twelve names are saved and all twelve are written, since key "11" holds the last. Loading
    // keeps only the first ten.
    for (int i = 0; i < 12; ++i)
        s.recentFiles.push_back("/r/" + std::to_string(i) + ".omr");
    SaveDesignerSettings(store, s);
    EXPECT_EQ(store.readString(SettingsKey, "RulerFormat"), "1");
    EXPECT_EQ(store.readString(HistoryKey, "11"), "/r/11.omr");

    const auto back = LoadDesignerSettings(store, "/opt/layvane");
    EXPECT_EQ(back.rulerFormat, 1);
    EXPECT_FALSE(back.showGrid);
    EXPECT_EQ(back.imageDir, "/pictures");
    EXPECT_EQ(back.reportDir, "/reports");
    EXPECT_EQ(back.recentFiles.size(), 10u);
    EXPECT_EQ(back.mainWindowPos, "1,2,640,480");

    // A ruler format that is not a number falls back to the default 2.
    store.writeString(SettingsKey, "RulerFormat", "abc");
    EXPECT_EQ(LoadDesignerSettings(store, "").rulerFormat, 2);
}

TEST(DesignerSettingsStore, WindowPlacement)
{
    const PlacementRect work { 0, 0, 1280, 1024 };
    const PlacementRect current { 100, 100, 800, 600 };
    // A left edge of 5000 is off the work area, so it is pulled back to 1280 - 800 = 480 using the
    // current width. The width itself comes from the text, 640.
    auto r = PlaceFromSettings("5000,10,640,480", current, work);
    EXPECT_EQ(r.left, 1280 - 800);
    EXPECT_EQ(r.top, 10);
    EXPECT_EQ(r.width, 640);
    // From this loose text only left 5 and width 300 are taken. Top becomes 0 and the height keeps
    // the current 600.
    r = PlaceFromSettings("5; x 300", current, work);
    EXPECT_EQ(r.left, 5);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.width, 300);
    EXPECT_EQ(r.height, 600);
    // On a 1024 by 768 work area, the first run opens an 800 by 600 window.
    const auto first = FirstRunPlacement({ 0, 0, 1024, 768 });
    EXPECT_EQ(first.width, 800);
    EXPECT_EQ(first.height, 600);
}

} // namespace
} // namespace omx::designer
