/*
 * Holds one report being designed and carries out the designer's commands on it: opening and
 * saving, the recent-file list, pages, selection, editing, layout and undo. Questions go to the
 * user through m_prompts and Dialogs(), and changes are reported to m_view through its
 * notification calls, so the document draws nothing itself. The selection lives in each object's
 * Unplaced flag, and m_selectedCount is kept equal to the number of flagged objects on the shown
 * page. Commands that change objects record an undo entry before the change. A paper change is
 * checked by planning the page's partitions so they stay on the paper, moving them and the objects
 * in them upward when needed.
 */
#include "designer/core/designer_document.h"

#include "base/byte_stream.h"
#include "base/text.h"
#include "designer/core/designer_dialogs.h"
#include "designer/core/designer_values.h"
#include "imaging/image_view.h"
#include "report/printer.h"
#include "report/report_file.h"
#include "report/view_draw.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <stdexcept>

namespace omx::designer
{

using report::TfrBandView;
using report::TfrMemoView;
using report::TfrPage;
using report::TfrReport;
using report::TfrSubReportView;
using report::TfrView;

// The fixed start of the window title that title() builds.
const char* const CaptionBase = "Ombrexa Dedodi Doderizu";

namespace
{

// Text and formula objects share this object type; editObject tells them apart by the flFormula
// flag.
bool isText(const TfrView& view)
{
    return view.ObjectType == report::gtMemo;
}

std::string fileNameOnly(const std::string& path)
{
    return std::filesystem::path(path).filename().string();
}

// The size comes from the stream first. An empty file gives an empty vector without any read, and
// a short read throws instead of returning a partial report.
std::vector<std::uint8_t> readFileBytes(const std::string& path)
{
    FileStream file(path, FileStream::Mode::Read);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.size()));
    if (!bytes.empty() && file.read(bytes.data(), bytes.size()) != bytes.size())
        throw StreamError("The report file could not be read whole: " + path, 0);
    return bytes;
}

// A bare file name with no folder gives an empty string here.
std::string folderOf(const std::string& path)
{
    return std::filesystem::path(path).parent_path().string();
}

} // namespace

// `kind` is the bit set from selectionKind(). For example, a single line (skLine) enables
// LineColorWidth, ObjectProperties, ObjectPosition and Arrange, but not SideBorders or TextStyle.
// Any non-empty selection enables Arrange, and only a multiple selection enables Align.
bool ControlEnabled(Control control, unsigned kind)
{
    switch (control) {
    case Control::SideBorders:
        return kind & (skText | skPicture | skMany | skRectangle);
    case Control::FullNoBorderFill:
        return kind & (skText | skPicture | skMany | skRectangle | skOtherShape);
    case Control::LineColorWidth:
        return kind & (skText | skPicture | skMany | skLine | skRectangle | skOtherShape);
    case Control::TextStyle:
        return kind & (skText | skMany);
    case Control::Arrange:
        return kind != 0;
    case Control::Align:
        return kind & skMany;
    case Control::ObjectProperties:
        return kind & (skPartition | skText | skPicture | skLine);
    case Control::ObjectPosition:
        return kind & (skText | skPicture | skLine | skRectangle | skOtherShape);
    }
    return false;
}

// Built once on first use and shared by every caller. The order here is the order lists show, and
// lookups compare only `value`.
const std::vector<CharsetEntry>& CharsetTable()
{
    static const std::vector<CharsetEntry> table = {
        { "Default", 1 },
        { "Western", 0 },
        { "Greek", 161 },
        { "Turkish", 162 },
        { "Hebrew", 177 },
        { "Arabic", 178 },
        { "Baltic", 186 },
        { "Russian", 204 },
        { "Central European", 238 },
    };
    return table;
}

// Returns nullopt when the whole text converts to the charset's code page. Otherwise the fault
// names the refused characters and the set. The set's name is looked up by the low byte of
// `charset`, and a value not in the table keeps the numeric form: 300 has low byte 44 and reads
// "character set 300". If the refused text cannot be found, the position is clamped to the text's
// length.
std::optional<CharsetFault> CheckCharsetText(
    const std::string& text, int charset, const std::string& objectName)
{
    std::string bytes, refused;
    if (toCodePage(text, CharsetCodePage(charset), bytes, &refused))
        return std::nullopt;
    std::string set = "character set " + std::to_string(charset);
    for (const auto& entry : CharsetTable())
        if (entry.value == (charset & 0xFF))
            set = std::string(entry.name) + " character set";
    // The same character is refused wherever it stands: its first place is
    // the first refused.
    return CharsetFault { std::min(text.find(refused), text.size()),
        "\"" + refused + "\" is not a character of the " + set + " of " + objectName };
}

// The report's value request (the date and time names) and its tables: a
// band or field naming a table of the design connection reads that table,
// as the report runner's tables are read where it prints.
void DesignerDocument::attachReport()
{
    // The value handler keeps a pointer to this report so it reads its ReportDate; replaceReport
    // calls attachReport again so that each new report gets its own handlers.
    TfrReport* self = m_report.get();
    m_report->OnGetValue = [self](const std::string& name, Variant& value) {
        value = Variant(DesignerValueText(name, self->ReportDate));
    };
    // While the connection is closed, `source` is left as the caller passed it.
    m_report->OnCreateDataset = [this](const std::string& name, report::TfrDataset*& source) {
        if (m_connection.isOpen())
            source = m_designConnection.DatasetForTableName(name);
    };
}

// Free accessor for code that holds only the document.
DesignerView& ViewOf(DesignerDocument& document)
{
    return document.view();
}

// A new document starts with one empty page, and its handlers are attached before any other use.
DesignerDocument::DesignerDocument()
    : m_report(std::make_unique<TfrReport>())
{
    attachReport();
    m_report->Pages->Add();
}

DesignerDocument::~DesignerDocument() = default;

// "Untitled" stands in for a report that has no file yet; otherwise only the file name is shown,
// without its folder.
std::string DesignerDocument::title() const
{
    return std::string(CaptionBase) + " - "
        + (m_currentFile.empty() ? std::string("Untitled") : fileNameOnly(m_currentFile));
}

// The view is told only about a real change. Some commands set m_modified directly and send their
// own notification instead.
void DesignerDocument::setModified(bool modified)
{
    if (m_modified == modified)
        return;
    m_modified = modified;
    m_view->commandStatesChanged();
}

// ---- recent files -----------------------------------------------------------

void DesignerDocument::removeRecentFile(const std::string& path)
{
    // Both sides are compared as upper-cased full paths, so a relative name and its full path, or
    // two spellings that differ only in case, remove the same entry.
    const std::string key = upperCase(fullPath(path));
    std::erase_if(m_recentFiles, [&](const std::string& p) { return upperCase(p) == key; });
}

// Removing first keeps each path in the list at most once; `atTop` puts it first, as the most
// recent.
void DesignerDocument::addRecentFile(const std::string& path, bool atTop)
{
    removeRecentFile(path);
    if (atTop)
        m_recentFiles.insert(m_recentFiles.begin(), fullPath(path));
    else
        m_recentFiles.push_back(fullPath(path));
}

// ---- file -------------------------------------------------------------------

std::string DesignerDocument::fullPath(const std::string& path)
{
    // An empty path stays empty, and a path that cannot be made absolute is returned as given. A
    // relative path is resolved against the working folder and then normalised, so "/r/x/../a.omr"
    // becomes "/r/a.omr".
    if (path.empty())
        return path;
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(path, ec);
    return ec ? path : full.lexically_normal().string();
}

void DesignerDocument::setCurrentFile(const std::string& name)
{
    // The current file and the recent files are full paths: a relative name
    // would name another file once the working folder changes.
    const std::string path = fullPath(name);
    // The file being left goes to the top of the recent files, and the new one is taken out of
    // them, so the current file never appears in its own recent list.
    if (!m_currentFile.empty())
        addRecentFile(m_currentFile, true);
    m_currentFile = path;
    if (!path.empty())
        removeRecentFile(path);
    m_view->titleChanged();
}

// The selection is cleared while the old report still exists, because clearSelection walks its
// pages. m_reference points into the old report, so it is dropped. The view is not notified here;
// callers follow with showPage.
void DesignerDocument::replaceReport(std::unique_ptr<TfrReport> report)
{
    clearSelection();
    m_reference = nullptr;
    m_report = std::move(report);
    attachReport();
    if (m_report->Pages->Count() == 0)
        m_report->Pages->Add();
    m_pageIndex = 0;
}

// On any failure the document keeps its report, its file name and its history, and only the
// returned result and a prompt tell what happened. Missing is returned only when `allowMissing`
// lets a name that does not exist yet become the current file.
OpenResult DesignerDocument::loadFromFile(const std::string& path, bool allowMissing)
{
    std::error_code ec;
    // An error while checking counts as "does not exist", since `ec` makes exists() return false
    // instead of throwing.
    if (!std::filesystem::exists(path, ec)) {
        if (allowMissing) {
            // A new report under the name given at start: nothing exists
            // there that a save could destroy.
            clearUndo();
            setCurrentFile(path);
            // Nothing older was read: the report is saved in this format.
            m_fileVersion = report::kReportFileVersion;
            if (m_prompts)
                m_prompts->message(
                    path + "\n\nThis file does not exist yet: it is written on Save.");
            return OpenResult::Missing;
        }
        if (m_prompts)
            m_prompts->message(path + "\n\nThis file does not exist.");
        return OpenResult::Failed;
    }
    const auto status = std::filesystem::status(path, ec);
    if (std::filesystem::is_directory(status)) {
        if (m_prompts)
            m_prompts->showError(std::make_exception_ptr(
                std::runtime_error(path + "\n\nThis is a folder, not a report file.")));
        return OpenResult::Failed;
    }
    // A named pipe, a device or a socket is not read: opening a pipe waits
    // for a writer, and reading a device may never end.
    if (!std::filesystem::is_regular_file(status)) {
        if (m_prompts)
            m_prompts->showError(std::make_exception_ptr(std::runtime_error(
                path + "\n\nThis is not a regular file, so it cannot be a report file.")));
        return OpenResult::Failed;
    }
    // Kept so the design connection is reopened only when the loaded report brings a different
    // connection text.
    const std::string oldConnection = m_report->ConnectionString;
    // Parsed into a separate report, so a file that fails halfway leaves the shown report
    // untouched.
    auto fresh = std::make_unique<TfrReport>();
    try {
        // The file is read whole first, then parsed from memory.
        MemoryStream file(readFileBytes(path));
        if (!fresh->ReadFromStream(file)) {
            if (m_prompts)
                m_prompts->showError(std::make_exception_ptr(
                    std::runtime_error(path + "\n\nThis file is not a report file.")));
            return OpenResult::NotAReport;
        }
    } catch (const std::exception& e) {
        // The document keeps its report and its file name; the error names
        // the file.
        if (m_prompts)
            m_prompts->showError(
                std::make_exception_ptr(std::runtime_error(path + "\n\n" + e.what())));
        return OpenResult::Failed;
    } catch (...) {
        // The document keeps its report and its file name.
        if (m_prompts)
            m_prompts->showError(std::current_exception());
        return OpenResult::Failed;
    }
    fresh->FileName = fullPath(path);
    m_fileVersion = fresh->FileVersion;
    // The history is cleared before the report is replaced, because its entries name page indices
    // and objects of the old report.
    clearUndo();
    setCurrentFile(path);
    replaceReport(std::move(fresh));
    // Set directly rather than through setModified, and the view is refreshed once after showPage.
    m_modified = false;
    showPage(0);
    m_view->commandStatesChanged();
    // A non-empty connection that differs from the old one is opened. An empty one closes an open
    // design connection. An unchanged text leaves the connection as it stands.
    if (!connectionString().empty() && !sameText(connectionString(), oldConnection))
        connectReport();
    else if (connectionString().empty() && m_connection.isOpen())
        closeConnection();
    return OpenResult::Opened;
}

// On failure the error is shown and the status bar shows the connection closed; the exception does
// not leave this method.
void DesignerDocument::connectReport()
{
    try {
        m_designConnection.SetReportConnection(connectionString(), m_currentFile, reportDir);
        m_view->statusConnection(m_connection.isOpen());
    } catch (...) {
        // The report keeps its connection as it was (it is saved unchanged);
        // only the design connection stays closed.
        m_view->statusConnection(false);
        if (m_prompts)
            m_prompts->showError(std::current_exception());
    }
}

// Passing empty connection text is how the design connection is closed.
void DesignerDocument::closeConnection()
{
    // The data sources on the connection go with it; the report keeps its
    // connection text.
    m_designConnection.SetReportConnection({}, m_currentFile, reportDir);
    m_view->statusConnection(false);
}

// If SaveToFile throws, FileName and m_fileVersion stay as they were. After a successful save the
// report is in the current format, so the older-version question in save() is not asked again.
void DesignerDocument::saveToFile(const std::string& path)
{
    m_report->SaveToFile(path);
    m_report->FileName = fullPath(path);
    m_fileVersion = 3;
}

// commandDone tells callers such as saveChanges whether the report really was saved. An untitled
// report goes to Save As. A file version below 2 asks for confirmation first, but only when
// prompts exist; without prompts it is saved directly.
void DesignerDocument::save()
{
    commandDone = false;
    if (m_currentFile.empty()) {
        saveAs();
        return;
    }
    if (m_fileVersion < 2 && m_prompts
        && !m_prompts->confirmOlderVersion(
            "This report was originally created with an older version of Report\n"
            "Designer. Saving with this version will make the report incompatible\n"
            "with Dedodi Doderizu and Ombix versions prior to v1.4. If this is\n"
            "acceptable, click OK. Otherwise, click Cancel and use Save As to\n"
            "save the report under a different name."))
        return;
    try {
        saveToFile(m_currentFile);
    } catch (...) {
        if (m_prompts)
            m_prompts->showError(std::current_exception());
        return;
    }
    setModified(false);
    commandDone = true;
}

// Without prompts nothing is saved and commandDone stays false. The dialog opens in reportDir for
// an untitled report, otherwise in the current file's folder.
void DesignerDocument::saveAs()
{
    commandDone = false;
    if (!m_prompts)
        return;
    std::string folder = m_currentFile.empty() ? reportDir : folderOf(m_currentFile);
    std::string proposed = m_currentFile;
    std::string name;
    for (;;) {
        const auto chosen = m_prompts->chooseSaveFile(folder, proposed);
        if (!chosen)
            return;
        // The extension is always forced: a chosen "C:/r/sales.txt" becomes "C:/r/sales.omr". If
        // that file exists, the dialog is shown again proposing it, so the overwrite question is
        // asked about the name actually written.
        name = std::filesystem::path(*chosen).replace_extension(".omr").string();
        // The dialog asked about the name it was given; a changed name that
        // exists was not asked about: the dialog comes again with it.
        std::error_code ec;
        if (name == *chosen || !std::filesystem::exists(name, ec))
            break;
        proposed = name;
        folder = folderOf(name);
    }
    try {
        saveToFile(name);
    } catch (...) {
        m_prompts->showError(std::current_exception());
        return;
    }
    setCurrentFile(name);
    // Later open and save dialogs start in the folder just saved to.
    reportDir = folderOf(name);
    setModified(false);
    commandDone = true;
}

// True means the caller may go on and discard the report. An unmodified report always passes. A
// modified one fails when there are no prompts, so changes are never dropped without asking. Yes
// passes only if the save succeeded; Cancel fails.
bool DesignerDocument::saveChanges()
{
    if (!m_modified)
        return true;
    if (!m_prompts)
        return false;
    const std::string name = m_currentFile.empty() ? "Untitled" : fileNameOnly(m_currentFile);
    switch (m_prompts->askSaveChanges(
        name + "\n\nThis report has changed.\nDo you want to save the changes?")) {
    case DesignerPrompts::Answer::Yes:
        save();
        return commandDone;
    case DesignerPrompts::Answer::No:
        return true;
    case DesignerPrompts::Answer::Cancel:
        break;
    }
    return false;
}

// The same report object is reused with its pages cleared, so the handlers from attachReport stay
// bound and the connection text stays. Passing true to the properties dialog keeps the new report
// unmodified even when the dialog changes settings.
void DesignerDocument::newReport()
{
    if (!saveChanges())
        return;
    clearUndo();
    clearSelection();
    m_reference = nullptr;
    m_report->Pages->Clear();
    m_report->Pages->Add();
    m_pageIndex = 0;
    showPage(0);
    setCurrentFile({});
    m_fileVersion = report::kReportFileVersion;
    setModified(false);
    editReportProperties(true);
}

// reportDir follows the chosen file even when loading it then fails.
void DesignerDocument::open()
{
    if (!saveChanges() || !m_prompts)
        return;
    const auto path = m_prompts->chooseOpenFile(reportDir);
    if (!path)
        return;
    reportDir = folderOf(*path);
    loadFromFile(*path);
}

void DesignerDocument::reopen(const std::string& path)
{
    std::error_code ec;
    // A recent-file entry that no longer names a regular file is dropped at once, before the user
    // is asked to save, and the command states are refreshed so the recent list updates.
    if (!std::filesystem::is_regular_file(path, ec)) {
        if (m_prompts)
            m_prompts->message(path + "\n\nThis file does not exist.");
        removeRecentFile(path);
        m_view->commandStatesChanged();
        return;
    }
    if (saveChanges())
        loadFromFile(path);
}

// Returns false only when the dialog is cancelled. The printer flag and connection text are
// written back even if nothing changed; the modified flag is set only for a real change, and never
// for a new report.
bool DesignerDocument::editReportProperties(bool newReport)
{
    ReportPropertiesValues values;
    values.connectionString = connectionString();
    // The dialogs about printer and paper show the report's own printer.
    m_report->SelectPrinter();
    values.printerIndex = report::ReportPrinter().PrinterIndex;
    values.printerFlag = m_report->PrinterFlag;
    const std::string oldConnection = connectionString();
    // Kept so a refused printer change can be undone through ChangePrinter in the reverse
    // direction.
    const int oldPrinter = values.printerIndex;
    if (!Dialogs().reportProperties(*this, values, newReport))
        return false;
    // Confirmed without a change, the report stays as it was: not modified,
    // its papers not applied again.
    const bool printerChanged = values.printerIndex != oldPrinter;
    const bool changed = printerChanged || values.printerFlag != m_report->PrinterFlag
        || values.connectionString != oldConnection;
    m_report->PrinterFlag = values.printerFlag;
    if (printerChanged) {
        // Every page's paper is applied again on the new printer; a printer
        // whose papers leave some page's partitions no room is refused.
        std::vector<PageSettings> before;
        for (int i = 0; i < pageCount(); ++i)
            before.emplace_back(m_report->Pages->GetPage(i));
        m_report->ChangePrinter(oldPrinter, values.printerIndex);
        int crowded = -1;
        // Finds the first page whose partitions cannot be stacked on its new paper; one such page
        // refuses the change for all pages.
        for (int i = 0; i < pageCount() && crowded < 0; ++i)
            if (!planPartitionsOnPage(m_report->Pages->GetPage(i)).fits)
                crowded = i;
        if (crowded >= 0) {
            // The pages keep the papers they had (the new printer may have
            // put its own paper in place of theirs).
            m_report->ChangePrinter(values.printerIndex, oldPrinter);
            for (int i = 0; i < pageCount(); ++i)
                before[std::size_t(i)].restore(m_report->Pages->GetPage(i));
            partitionsDoNotFit(crowded);
        } else {
            for (int i = 0; i < pageCount(); ++i)
                keepPartitionsOnPage(i);
        }
        showPage(m_pageIndex);
    }
    if (changed && !newReport)
        setModified(true);
    m_report->ConnectionString = values.connectionString;
    // A confirmed dialog also retries a connection that is set but not open, even when its text is
    // unchanged.
    if (connectionString() != oldConnection
        || (!connectionString().empty() && !m_connection.isOpen()))
        connectReport();
    return true;
}

// ---- pages ------------------------------------------------------------------

int DesignerDocument::indexOfPage(const TfrPage& page) const
{
    for (int i = 0; i < pageCount(); ++i)
        if (&m_report->Pages->GetPage(i) == &page)
            return i;
    return -1;
}

void DesignerDocument::partitionsDoNotFit(int pageIndex)
{
    // Uses the tab caption, so a page shown by a sub-report is named by that sub-report.
    if (m_prompts)
        m_prompts->message("The partitions of " + pageTabCaptions()[std::size_t(pageIndex)]
            + " do not fit one below the other on that paper, so the page keeps the paper it "
              "had. Make the partitions lower, or choose a larger paper.");
}

// Returns false only on cancel. `before` is shared because the undo entry keeps the same snapshot.
// A page outside the report returns true without any partition check.
bool DesignerDocument::editPageProperties(TfrPage& page, bool undoable)
{
    auto before = std::make_shared<const PageSettings>(page);
    if (!Dialogs().pageProperties(*this, page))
        return false;
    const int index = indexOfPage(page);
    if (index < 0)
        return true;
    // The change is an undo step of its own, with the objects as they lay
    // before it: undoing it puts back the paper and what it moved.
    undoable = undoable && index == m_pageIndex;
    if (undoable) {
        // As in addUndoAction, the other stack is cleared and an entry is pushed, here with every
        // object of the page and its list position.
        m_undo.clear(false);
        std::vector<std::pair<TfrView*, int>> pairs;
        for (std::size_t i = 0; i < page.Objects.size(); ++i)
            pairs.emplace_back(page.Objects[i].get(), static_cast<int>(i));
        m_undo.push(true, UndoKind::Page, index, pairs);
        m_undo.top(true).settings = before;
        m_modified = true;
        m_view->commandStatesChanged();
    }
    if (!planPartitionsOnPage(page).fits) {
        // Only the paper is refused: the margins, columns and background
        // set in the same dialog stay.
        before->restorePaper(page);
        partitionsDoNotFit(index);
        return true;
    }
    // Undone, the step puts the objects back itself: the earlier entries
    // keep the places they knew.
    keepPartitionsOnPage(index, !undoable);
    return true;
}

// Partitions are found by id. Other objects follow the partition their top lies in. With spans
// [0,100) dy -20 and [100,150) dy 0, a top of 100 takes 0 and a top of 150 also takes 0, through
// the bottom-edge rule. An object starting at or below the foot is lifted to end on it: foot 1000,
// height 50, top 1020 gives max(0, 950) - 1020 = -70. Anything else stays.
int DesignerDocument::PartitionPlan::moveOf(const TfrView& view) const
{
    if (view.ObjectType == report::gtBand) {
        for (const Span& span : partitions)
            if (span.objectId == view.ObjectId)
                return span.dy;
    } else {
        // The partition its top lies in; a top on the line where one
        // partition ends and the next begins belongs to the next.
        for (const Span& span : partitions)
            if (view.Top >= span.top && view.Top < span.bottom)
                return span.dy;
        for (const Span& span : partitions)
            if (view.Top == span.bottom)
                return span.dy;
    }
    if (view.Top >= foot)
        return std::max(0, foot - view.Height) - view.Top;
    return 0;
}

// Only partition spans count; objects lifted by the foot rule alone do not.
bool DesignerDocument::PartitionPlan::movesAnything() const
{
    return std::any_of(
        partitions.begin(), partitions.end(), [](const Span& s) { return s.dy != 0; });
}

// The foot is the paper height. Partitions are walked lowest first. One ending below the foot is
// raised until its bottom meets the foot, and the foot rises to its new top; one ending above the
// foot is left where it is. With Pgh 1000, A at 900 with height 200 moves to 800 (dy -100), then B
// at 700 with height 150 (bottom 850) moves to 650.
DesignerDocument::PartitionPlan DesignerDocument::planPartitionsOnPage(const TfrPage& page)
{
    PartitionPlan plan;
    plan.foot = page.PrnInfo.Pgh;
    for (const auto& v : page.Objects)
        if (v->ObjectType == report::gtBand)
            plan.partitions.push_back({ v->ObjectId, v->Top, v->Top + v->Height, 0 });
    // Lowest first; of two at one height the later in the list first.
    std::stable_sort(plan.partitions.begin(), plan.partitions.end(),
        [](const auto& a, const auto& b) { return a.top > b.top; });
    int foot = plan.foot;
    bool roomAbove = true;
    for (auto& span : plan.partitions) {
        if (span.bottom <= foot)
            continue;
        const int top = foot - (span.bottom - span.top);
        // A partition taller than the room left above the foot ends the first pass.
        if (top < 0) {
            roomAbove = false;
            break;
        }
        if (top < span.top)
            span.dy = top - span.top;
        foot = top;
    }
    if (roomAbove)
        return plan;
    // No room above the partitions that had to move: all of them from the
    // foot up, when their heights together fit the paper.
    foot = plan.foot;
    for (auto& span : plan.partitions) {
        const int top = foot - (span.bottom - span.top);
        if (top < 0) {
            // On failure every dy is reset, so a refused plan moves no partition.
            plan.fits = false;
            for (auto& s : plan.partitions)
                s.dy = 0;
            return plan;
        }
        // Each partition moves up only, never down, and the next one must end at or above this
        // one's new top.
        span.dy = std::min(0, top - span.top);
        foot = span.top + span.dy;
    }
    return plan;
}

// Returns whether any object moved, and false also when the partitions do not fit. All moves are
// worked out before any object moves, so every decision is taken on the layout as it was; moveOf
// reads each object's Top.
bool DesignerDocument::keepPartitionsOnPage(int pageIndex, bool adjustHistory)
{
    TfrPage& page = m_report->Pages->GetPage(pageIndex);
    const PartitionPlan plan = planPartitionsOnPage(page);
    if (!plan.fits)
        return false;
    bool moved = false;
    std::vector<int> moves;
    moves.reserve(page.Objects.size());
    for (const auto& v : page.Objects)
        moves.push_back(plan.moveOf(*v));
    for (std::size_t i = 0; i < moves.size(); ++i)
        if (moves[i] != 0) {
            page.Objects[i]->Top += moves[i];
            moved = true;
        }
    // The copies the history keeps of this page's objects move as the
    // objects did: an undo takes back the author's change, not this one.
    if (adjustHistory)
        m_undo.forEachEntry([&](UndoEntry& entry) {
            // Only entries for this page hold its objects' copies, and the same plan is applied to
            // them.
            if (entry.page != pageIndex)
                return;
            for (UndoItem& item : entry.items)
                if (item.copy)
                    item.copy->Top += plan.moveOf(*item.copy);
        });
    return moved;
}

// An index out of range falls back to page 0. The selection on every page is cleared and
// partitions are sorted to the front before the view is told.
void DesignerDocument::showPage(int index)
{
    if (index < 0 || index >= pageCount())
        index = 0;
    m_pageIndex = index;
    clearSelection();
    m_reference = nullptr;
    partitionsFirst();
    m_view->pageShown();
    m_view->pageTabsChanged();
    m_view->selectionChanged();
    m_view->repaintPage();
}

// Tabs read "Page1", "Page2" and so on by default. A page that a sub-report shows takes that
// sub-report's name; the first one found, in page order and then list order, wins. Targets outside
// the page range are ignored.
std::vector<std::string> DesignerDocument::pageTabCaptions() const
{
    std::vector<std::string> captions;
    const int count = pageCount();
    captions.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        captions.push_back("Page" + std::to_string(i + 1));
    std::vector<bool> named(static_cast<std::size_t>(count), false);
    for (int p = 0; p < count; ++p)
        for (const auto& view : m_report->Pages->GetPage(p).Objects)
            if (view->ObjectType == report::gtSubReport) {
                const int target = static_cast<const TfrSubReportView&>(*view).SubPage;
                if (target >= 0 && target < count && !named[static_cast<std::size_t>(target)]) {
                    named[static_cast<std::size_t>(target)] = true;
                    captions[static_cast<std::size_t>(target)] = view->Name;
                }
            }
    return captions;
}

void DesignerDocument::addPage()
{
    clearSelection();
    m_view->selectionChanged();
    // The new page is told its report before the dialog reads it, and the report's printer is made
    // current so the dialog shows its papers.
    TfrPage& added = m_report->Pages->Add();
    added.Report = m_report.get();
    m_report->SelectPrinter();
    // No undo entry is made for a page that is not shown, and a cancelled dialog takes the new
    // page away again.
    commandDone = editPageProperties(added, false);
    if (commandDone) {
        setModified(true);
        showPage(pageCount() - 1);
    } else {
        m_report->Pages->Delete(pageCount() - 1);
        showPage(m_pageIndex);
    }
}

void DesignerDocument::deletePage()
{
    // Without prompts the page is deleted without asking.
    if (m_prompts && !m_prompts->confirmDeletePage())
        return;
    deleteCurrentPage();
}

// Runs after page `index` is gone. Sub-reports that showed it are removed, and later targets shift
// down by one so they keep their page: with page 2 deleted, a target of 2 is removed and a target
// of 4 becomes 3.
void DesignerDocument::deleteSubReportsTargeting(int index)
{
    for (int p = 0; p < pageCount(); ++p) {
        auto& objects = m_report->Pages->GetPage(p).Objects;
        std::erase_if(objects, [&](const std::unique_ptr<TfrView>& v) {
            return v->ObjectType == report::gtSubReport
                && static_cast<const TfrSubReportView&>(*v).SubPage == index;
        });
        for (auto& v : objects)
            if (v->ObjectType == report::gtSubReport) {
                auto& sub = static_cast<TfrSubReportView&>(*v);
                if (sub.SubPage > index)
                    --sub.SubPage;
            }
    }
}

// The last remaining page is never removed, only emptied. The history is cleared either way, since
// its entries name pages and objects that have gone or moved.
void DesignerDocument::deleteCurrentPage()
{
    setModified(true);
    if (pageCount() == 1) {
        page().Clear();
        m_selectedCount = 0;
        m_reference = nullptr;
        m_view->selectionChanged();
        m_view->repaintPage();
    } else {
        m_report->Pages->Delete(m_pageIndex);
        deleteSubReportsTargeting(m_pageIndex);
        showPage(0);
    }
    clearUndo();
}

// ---- selection --------------------------------------------------------------

void DesignerDocument::setSelected(TfrView& view, bool selected)
{
    // The count changes only when the flag really changes, so it stays equal to the flagged
    // objects on the page.
    if (view.Unplaced == selected)
        return;
    view.Unplaced = selected;
    m_selectedCount += selected ? 1 : -1;
}

// Flags on every page are cleared, so none remain on a page shown later. The view is not notified
// here.
void DesignerDocument::clearSelection()
{
    for (int p = 0; p < pageCount(); ++p)
        for (auto& view : m_report->Pages->GetPage(p).Objects)
            view->Unplaced = false;
    m_selectedCount = 0;
}

void DesignerDocument::selectAll()
{
    for (auto& view : page().Objects)
        view->Unplaced = true;
    m_selectedCount = static_cast<int>(page().Objects.size());
    m_view->selectionChanged();
}

// Recounts from the flags after bulk changes that bypass setSelected.
void DesignerDocument::recountSelection()
{
    m_selectedCount = 0;
    for (auto& view : page().Objects)
        if (view->Unplaced)
            ++m_selectedCount;
}

// Returned in list order.
std::vector<TfrView*> DesignerDocument::selectedObjects() const
{
    std::vector<TfrView*> result;
    result.reserve(static_cast<std::size_t>(m_selectedCount));
    for (auto& view : page().Objects)
        if (view->Unplaced)
            result.push_back(view.get());
    return result;
}

// The last selected object in the list. When nothing is selected it falls back to the page's last
// object, so callers check m_selectedCount; the result is null only on an empty page.
TfrView* DesignerDocument::selectedObject() const
{
    const auto& objects = page().Objects;
    for (auto it = objects.rbegin(); it != objects.rend(); ++it)
        if ((*it)->Unplaced)
            return it->get();
    return objects.empty() ? nullptr : objects.back().get();
}

// A sub-report counts as a picture, and shapes split into rectangles and other shapes. Any other
// single object gives 0.
unsigned DesignerDocument::selectionKind() const
{
    if (m_selectedCount == 0)
        return 0;
    if (m_selectedCount > 1)
        return skMany;
    const TfrView* view = selectedObject();
    if (!view)
        return 0;
    switch (view->ObjectType) {
    case report::gtBand:
        return skPartition;
    case report::gtMemo:
        return skText;
    case report::gtPicture:
    case report::gtSubReport:
        return skPicture;
    case report::gtLine:
        return skLine;
    case report::gtShape:
        return static_cast<const report::TfrShapeView&>(*view).ShapeKind
                == report::TfrShapeView::skRectangle
            ? skRectangle
            : skOtherShape;
    default:
        return 0;
    }
}

// Several objects show fixed values: width 1, no fill, both alignments 0. No selection or a lone
// partition gives the default state. A line has no side borders to show. A font charset that is
// not in the table shows as -1, and a horizontal value of 3 in the low two bits shows as -1.
StyleControlsState DesignerDocument::styleControlsState() const
{
    StyleControlsState state;
    if (m_selectedCount > 1) {
        state.many = true;
        state.lineWidth = 1;
        state.fillColor = ColorNone;
        state.horizontal = 0;
        state.vertical = 0;
        return state;
    }
    if (m_selectedCount != 1)
        return state;
    const TfrView* view = selectedObject();
    if (!view || view->ObjectType == report::gtBand)
        return state;
    state.singleObject = true;
    if (view->ObjectType != report::gtLine) {
        state.borders[0] = view->FrameLines & report::frTop;
        state.borders[1] = view->FrameLines & report::frLeft;
        state.borders[2] = view->FrameLines & report::frBottom;
        state.borders[3] = view->FrameLines & report::frRight;
    }
    state.lineWidth = static_cast<int>(std::lround(view->FrameWidth));
    state.lineColor = view->FrameColor;
    state.fillColor = view->FillColor;
    if (isText(*view)) {
        const auto& memo = static_cast<const TfrMemoView&>(*view);
        state.hasTextStyle = true;
        state.fontColor = memo.Font.color;
        state.fontName = memo.Font.name;
        state.fontSize = memo.Font.size;
        state.fontCharset = -1;
        for (const auto& entry : CharsetTable())
            if (entry.value == memo.Font.charset)
                state.fontCharset = entry.value;
        state.bold = memo.Font.style & fsBold;
        state.italic = memo.Font.style & fsItalic;
        state.underline = memo.Font.style & fsUnderline;
        state.vertical = memo.Alignment & 0x18;
        const int h = memo.Alignment & 3;
        state.horizontal = h == 3 ? -1 : h;
    }
    return state;
}

// ---- commands ---------------------------------------------------------------

void DesignerDocument::partitionsFirst()
{
    auto& objects = page().Objects;
    std::stable_partition(objects.begin(), objects.end(),
        [](const std::unique_ptr<TfrView>& v) { return v->ObjectType == report::gtBand; });
}

// The entry is recorded before the erase so it can still reach the deleted objects. Tabs are
// refreshed because a deleted sub-report may have named a page.
void DesignerDocument::deleteSelection()
{
    if (m_selectedCount == 0)
        return;
    addUndoAction(UndoKind::Deleted);
    std::erase_if(page().Objects, [](const std::unique_ptr<TfrView>& v) { return v->Unplaced; });
    m_selectedCount = 0;
    m_reference = nullptr;
    m_view->pageTabsChanged();
    m_view->selectionChanged();
    m_view->repaintPage();
}

// Only the first blank is removed, and a lowercase letter after it is capitalised: a name "Master
// data" gives "MasterData".
std::string DesignerDocument::partitionBaseName(int bandType)
{
    std::string name = report::BandTypeName(bandType);
    const auto blank = name.find(' ');
    if (blank != std::string::npos) {
        name.erase(blank, 1);
        if (blank < name.size() && name[blank] >= 'a' && name[blank] <= 'z')
            name[blank] = static_cast<char>(name[blank] - 'a' + 'A');
    }
    return name;
}

// Gathers every name on every page, upper-cased, so later comparisons ignore the case that
// upperCase folds.
DesignerDocument::ObjectNames::ObjectNames(const report::TfrReport& report)
{
    for (int i = 0; i < report.Pages->Count(); ++i)
        for (const auto& view : report.Pages->GetPage(i).Objects)
            add(view->Name);
}

bool DesignerDocument::ObjectNames::contains(std::string_view name) const
{
    return m_names.contains(upperCase(name));
}

void DesignerDocument::ObjectNames::add(std::string_view name)
{
    m_names.insert(upperCase(name));
}

// A partition's base name is taken from its band type. Each base keeps its next number, starting
// at 1. With TEXT1 and TEXT2 taken, base "Text" skips both, names the object "Text3", and the next
// call starts at 4.
void DesignerDocument::ObjectNames::nameUniquely(TfrView& view)
{
    if (view.ObjectType == report::gtBand)
        view.BaseName = partitionBaseName(static_cast<const TfrBandView&>(view).GetBandType());
    const std::string base = upperCase(view.BaseName);
    std::uint64_t& number = m_nextNumber.try_emplace(base, 1).first->second;
    while (m_names.contains(base + std::to_string(number)))
        ++number;
    view.Name = view.BaseName + std::to_string(number);
    m_names.insert(base + std::to_string(number));
    ++number;
}

// Builds the set of names from the whole report on each call.
void DesignerDocument::createUniqueName(TfrView& view) const
{
    ObjectNames(*m_report).nameUniquely(view);
}

// Only objects present before the loop are visited, so new copies are not copied again. Each
// source is deselected and its copy selected, so the selection moves to the copies. A once-only
// partition ends up deselected and uncopied. One name set serves the whole loop, so two partition
// copies never get the same name.
void DesignerDocument::duplicateSelection(int dx, int dy)
{
    auto& objects = page().Objects;
    const std::size_t before = objects.size();
    ObjectNames names(*m_report);
    for (std::size_t i = 0; i < before; ++i) {
        TfrView& source = *objects[i];
        if (!source.Unplaced)
            continue;
        source.Unplaced = false;
        // A partition whose band type may appear once per page is not
        // copied onto the page that holds it.
        if (source.ObjectType == report::gtBand
            && report::IsOnceOnlyBandType(static_cast<TfrBandView&>(source).GetBandType()))
            continue;
        auto copy = m_report->CreateView(source.ObjectType);
        copy->Assign(source);
        copy->Left += dx;
        copy->Top += dy;
        copy->Unplaced = true;
        // A copy keeps its source's name; a partition's copy is named anew,
        // since the engine finds partitions by name (totals name the data
        // partition they add up).
        if (copy->ObjectType == report::gtBand)
            names.nameUniquely(*copy);
        objects.push_back(std::move(copy));
    }
    recountSelection();
    partitionsFirst();
    m_view->pageTabsChanged();
    m_view->selectionChanged();
    m_view->repaintPage();
    // Recorded after the insertion, since undoPairs takes the selected objects, which are now the
    // copies; nothing copied means no entry.
    if (m_selectedCount > 0)
        addUndoAction(UndoKind::Inserted);
}

void DesignerDocument::moveSelection(int dx, int dy)
{
    if (m_selectedCount == 0)
        return;
    // Recorded before the move, so the entry holds the old positions.
    addUndoAction(UndoKind::Changed);
    for (auto& view : page().Objects)
        if (view->Unplaced) {
            view->Left += dx;
            view->Top += dy;
        }
    m_view->repaintPage();
}

// Selected objects go to the end of the list and the rest keep their order; partitionsFirst then
// puts partitions back at the start. The ZOrder entry records every object with its list position.
void DesignerDocument::bringToFront()
{
    if (m_selectedCount == 0)
        return;
    addUndoAction(UndoKind::ZOrder);
    auto& objects = page().Objects;
    std::stable_partition(objects.begin(), objects.end(),
        [](const std::unique_ptr<TfrView>& v) { return !v->Unplaced; });
    partitionsFirst();
    m_view->repaintPage();
}

// Same as bringToFront, but with the selected objects placed first.
void DesignerDocument::sendToBack()
{
    if (m_selectedCount == 0)
        return;
    addUndoAction(UndoKind::ZOrder);
    auto& objects = page().Objects;
    std::stable_partition(objects.begin(), objects.end(),
        [](const std::unique_ptr<TfrView>& v) { return v->Unplaced; });
    partitionsFirst();
    m_view->repaintPage();
}

// The reference is m_reference while it is still selected, otherwise the last selected object. Its
// box is read before the loop. Center and Middle use integer halves: a reference at Left 100 with
// Width 60 puts a view of Width 20 at 30 + 100 - 10 = 120.
void DesignerDocument::align(AlignCommand command)
{
    if (m_selectedCount < 2)
        return;
    TfrView* ref = m_reference && m_reference->Unplaced ? m_reference : selectedObject();
    if (!ref)
        return;
    noteObjectsChanging();
    const int rl = ref->Left, rt = ref->Top, rw = ref->Width, rh = ref->Height;
    for (TfrView* view : selectedObjects()) {
        switch (command) {
        case AlignCommand::Left:
            view->Left = rl;
            break;
        case AlignCommand::Right:
            view->Left = rl + rw - view->Width;
            break;
        case AlignCommand::Center:
            view->Left = rw / 2 + rl - view->Width / 2;
            break;
        case AlignCommand::Top:
            view->Top = rt;
            break;
        case AlignCommand::Bottom:
            view->Top = rt + rh - view->Height;
            break;
        case AlignCommand::Middle:
            view->Top = rh / 2 + rt - view->Height / 2;
            break;
        }
    }
    m_view->repaintPage();
}

// Takes the bounding span of the selection along one axis and shifts every object alike. With low
// 100, high 300 and a page of 1000, d is -400, each object moves by +300, and the span becomes 400
// to 600.
void DesignerDocument::centerOnPage(bool horizontally)
{
    const auto selected = selectedObjects();
    if (selected.empty())
        return;
    noteObjectsChanging();
    int low = 0, high = 0;
    bool first = true;
    for (TfrView* v : selected) {
        const int a = horizontally ? v->Left : v->Top;
        const int b = a + (horizontally ? v->Width : v->Height);
        low = first ? a : std::min(low, a);
        high = first ? b : std::max(high, b);
        first = false;
    }
    const int extent = horizontally ? page().PrnInfo.Pgw : page().PrnInfo.Pgh;
    const int d = (high - low - extent) / 2;
    for (TfrView* v : selected)
        (horizontally ? v->Left : v->Top) -= low + d;
    m_view->repaintPage();
}

// `tag` picks the property, and its value comes from m_style. Partitions are skipped. Text-only
// tags pass over other objects. Some tags also set the default a new object takes, such as the
// full or no border setting.
void DesignerDocument::applyStyle(int tag, bool checked, int vertical)
{
    if (m_selectedCount == 0)
        return;
    addUndoAction(UndoKind::Changed);
    if (tag == tagHollowFill)
        m_style.fillColor = ColorNone;
    for (TfrView* view : selectedObjects()) {
        if (view->ObjectType == report::gtBand)
            continue;
        auto setBit = [&](std::uint16_t bit) {
            view->FrameLines = checked ? (view->FrameLines | bit) : (view->FrameLines & ~bit);
        };
        TfrMemoView* memo = isText(*view) ? static_cast<TfrMemoView*>(view) : nullptr;
        auto styleBit = [&](std::int16_t bit) {
            if (!memo)
                return;
            // The text's own style is read back in file form, so only the one bit changes, and the
            // result also becomes the default style for new text.
            m_style.defaultFontStyle = report::FontStyleToFile(memo->Font.style);
            m_style.defaultFontStyle = checked
                ? static_cast<std::int16_t>(m_style.defaultFontStyle | bit)
                : static_cast<std::int16_t>(m_style.defaultFontStyle & ~bit);
            memo->Font.style = report::FontStyleFromFile(m_style.defaultFontStyle);
        };
        switch (tag) {
        case tagTopBorder:
            setBit(report::frTop);
            break;
        case tagLeftBorder:
            setBit(report::frLeft);
            break;
        case tagBottomBorder:
            setBit(report::frBottom);
            break;
        case tagRightBorder:
            setBit(report::frRight);
            break;
        case tagFillColor:
        case tagHollowFill:
            view->FillColor = m_style.fillColor;
            break;
        case tagLineWidth:
            view->FrameWidth = static_cast<float>(m_style.lineWidth);
            break;
        case tagLineColor:
            view->FrameColor = m_style.lineColor;
            break;
        case tagFullBorder:
            view->FrameLines |= report::frAll;
            m_style.defaultFrameLines = report::frAll;
            break;
        case tagNoBorder:
            view->FrameLines &= static_cast<std::uint16_t>(~report::frAll);
            m_style.defaultFrameLines = 0;
            break;
        case tagFontName:
            if (memo)
                memo->Font.name = m_style.fontName;
            break;
        case tagFontSize:
            if (memo)
                memo->Font.size = m_style.fontSize;
            break;
        case tagCharset:
            if (memo)
                memo->Font.charset = m_style.fontCharset;
            break;
        case tagFontColor:
            if (memo)
                memo->Font.color = m_style.fontColor;
            break;
        case tagBold:
            styleBit(2);
            break;
        case tagItalic:
            styleBit(1);
            break;
        case tagUnderline:
            styleBit(4);
            break;
        case tagAlignLeft:
        case tagAlignRight:
        case tagAlignCenter:
            if (memo) {
                // The low two bits hold the horizontal value, which is the tag's distance from
                // tagAlignLeft; the other bits are kept.
                memo->Alignment = (memo->Alignment & 0xFC) + (tag - tagAlignLeft);
                m_style.defaultAlignment = memo->Alignment;
            }
            break;
        case tagVerticalAlign:
            if (memo) {
                // Only the bits masked by 0x18 are replaced from `vertical`.
                memo->Alignment = (memo->Alignment & 0xE7) + (vertical & 0x18);
                m_style.defaultAlignment = memo->Alignment;
            }
            break;
        default:
            break;
        }
    }
    m_view->repaintPage();
    // The border buttons read the objects' state again, so the selection controls are refreshed.
    if (tag == tagFullBorder || tag == tagNoBorder)
        m_view->selectionChanged();
}

// With no object given, the last selected one is used. The dialogs' results are not checked, and
// tabs and the page are refreshed afterwards. A sub-report opens the page it shows, and any other
// object type returns without a refresh.
void DesignerDocument::editObject(TfrView* view, bool isNew)
{
    if (!view)
        view = selectedObject();
    if (!view)
        return;
    auto& dialogs = Dialogs();
    switch (view->ObjectType) {
    case report::gtMemo: {
        auto& memo = static_cast<TfrMemoView&>(*view);
        if (memo.Flags & report::flFormula)
            dialogs.editFormula(*this, memo, isNew);
        else
            dialogs.editText(*this, memo, isNew);
        break;
    }
    case report::gtPicture:
        dialogs.editPicture(*this, static_cast<report::TfrPictureView&>(*view), isNew);
        break;
    case report::gtBand: {
        auto& band = static_cast<TfrBandView&>(*view);
        switch (band.GetBandType()) {
        case report::btReportTitle:
        case report::btPageHeader:
        case report::btPageFooter:
        case report::btMasterHeader:
        case report::btColumnHeader:
        case report::btReportSummary:
        case report::btMasterData:
        case report::btDetailData:
        case report::btSubDetailData:
        case report::btGroupHeader:
        case report::btGroupFooter:
            dialogs.editPartition(*this, band, isNew);
            break;
        default:
            break;
        }
        break;
    }
    case report::gtSubReport: {
        const int target = static_cast<TfrSubReportView&>(*view).SubPage;
        if (target >= 0 && target < pageCount())
            showPage(target);
        return;
    }
    default:
        return;
    }
    m_view->pageTabsChanged();
    m_view->repaintPage();
}

void DesignerDocument::objectPosition(int rulerUnit)
{
    TfrView* view = selectedObject();
    // Needs a selection, and repaints only when the dialog ends with OK.
    if (view && m_selectedCount > 0 && Dialogs().objectPosition(*this, *view, rulerUnit))
        m_view->repaintPage();
}

// The object is named first, then placed and given the current style defaults. Shapes get all
// borders; partitions and lines keep theirs. `finish` runs last, so it can override any default.
// The object then becomes the only selection, and its Inserted entry is recorded after it is on
// the page, since undoPairs takes the selected objects.
TfrView& DesignerDocument::insertObject(std::unique_ptr<TfrView> view, int left, int top, int width,
    int height, const std::function<void(TfrView&)>& finish)
{
    createUniqueName(*view);
    view->Left = left;
    view->Top = top;
    view->Width = width;
    view->Height = height;
    view->FrameWidth = static_cast<float>(m_style.lineWidth);
    view->FrameColor = m_style.lineColor;
    view->FillColor = m_style.fillColor;
    if (view->ObjectType == report::gtShape)
        view->FrameLines = report::frAll;
    else if (view->ObjectType != report::gtBand && view->ObjectType != report::gtLine)
        view->FrameLines = m_style.defaultFrameLines;
    if (isText(*view)) {
        auto& memo = static_cast<TfrMemoView&>(*view);
        memo.Font.name = m_style.fontName;
        memo.Font.size = m_style.fontSize;
        memo.Font.charset = m_style.fontCharset;
        memo.Font.color = m_style.fontColor;
        memo.Font.style = report::FontStyleFromFile(m_style.defaultFontStyle);
        memo.Alignment = m_style.defaultAlignment;
    }
    if (finish)
        finish(*view);
    clearSelection();
    view->Unplaced = true;
    TfrView& inserted = *view;
    page().Objects.push_back(std::move(view));
    m_selectedCount = 1;
    partitionsFirst();
    if (inserted.ObjectType == report::gtSubReport)
        m_view->pageTabsChanged();
    m_view->selectionChanged();
    m_view->repaintPage();
    addUndoAction(UndoKind::Inserted);
    // A sub-report drawn with its tool comes with a new, empty last page:
    // its undo takes the page with it.
    if (inserted.ObjectType == report::gtSubReport) {
        const int target = static_cast<const TfrSubReportView&>(inserted).SubPage;
        // The page is tied to the entry only while it is the empty last page and not the shown
        // one, so undo deletes it through removeAddedPage.
        if (target == pageCount() - 1 && target != m_pageIndex
            && m_report->Pages->GetPage(target).Objects.empty())
            for (UndoItem& item : m_undo.top(true).items)
                if (item.objectId == inserted.ObjectId)
                    item.addedPage = target;
    }
    return inserted;
}

// ---- undo -------------------------------------------------------------------

std::vector<std::pair<TfrView*, int>> DesignerDocument::undoPairs(UndoKind kind) const
{
    // ZOrder keeps every object so the whole order can be restored; other kinds keep only the
    // selected objects. Each is paired with its list position.
    std::vector<std::pair<TfrView*, int>> pairs;
    const auto& objects = page().Objects;
    for (std::size_t i = 0; i < objects.size(); ++i)
        if (kind == UndoKind::ZOrder || objects[i]->Unplaced)
            pairs.emplace_back(objects[i].get(), static_cast<int>(i));
    return pairs;
}

void DesignerDocument::addUndoAction(UndoKind kind)
{
    // Called before the change. Any new step clears the stack that undo and redo fill on the other
    // side.
    m_undo.clear(false);
    m_undo.push(true, kind, m_pageIndex, undoPairs(kind));
    m_modified = true;
    m_view->commandStatesChanged();
}

void DesignerDocument::clearUndo()
{
    m_undo.clearAll();
    m_view->commandStatesChanged();
}

// A negative index, such as a -1 for an item with no added page, falls out at the first test.
void DesignerDocument::removeAddedPage(int index)
{
    // Only the page as the insertion left it: last, empty, and the target of
    // no other sub-report.
    if (index < 0 || index != pageCount() - 1 || index == m_pageIndex
        || !m_report->Pages->GetPage(index).Objects.empty())
        return;
    for (int p = 0; p < pageCount(); ++p)
        for (const auto& v : m_report->Pages->GetPage(p).Objects)
            if (v->ObjectType == report::gtSubReport
                && static_cast<const TfrSubReportView&>(*v).SubPage == index)
                return;
    m_report->Pages->Delete(index);
}

void DesignerDocument::undo()
{
    applyUndo(true);
}

void DesignerDocument::redo()
{
    applyUndo(false);
}

// `undoStack` true undoes and false redoes. An entry for a page that is not shown is left on its
// stack. The opposite entry is built from the page as it is now and pushed before the entry is
// popped and applied: Inserted and Deleted swap, and the other kinds keep their own.
void DesignerDocument::applyUndo(bool undoStack)
{
    if (m_undo.empty(undoStack))
        return;
    UndoEntry& top = m_undo.top(undoStack);
    if (top.page != m_pageIndex)
        return;
    auto& objects = page().Objects;
    // Gives the object's list position, or a negative value when it is gone.
    auto find = [&](int id) { return page().FindObjectById(id); };

    // The opposite entry, from the page as it is now.
    std::vector<std::pair<TfrView*, int>> pairs;
    std::vector<int> addedPages; // of each pair
    UndoKind opposite = top.kind;
    for (UndoItem& item : top.items) {
        switch (top.kind) {
        case UndoKind::Inserted: {
            const int at = find(item.objectId);
            if (at >= 0) {
                pairs.emplace_back(objects[static_cast<std::size_t>(at)].get(), at);
                addedPages.push_back(item.addedPage);
            }
            opposite = UndoKind::Deleted;
            break;
        }
        case UndoKind::Deleted:
            if (item.copy) {
                pairs.emplace_back(item.copy.get(), item.listIndex);
                addedPages.push_back(item.addedPage);
            }
            opposite = UndoKind::Inserted;
            break;
        case UndoKind::Changed:
        case UndoKind::Page:
        case UndoKind::ZOrder: {
            const int at = find(item.objectId);
            if (at >= 0) {
                pairs.emplace_back(objects[static_cast<std::size_t>(at)].get(), at);
                // The live object is remembered so the copy can be assigned back onto it, or put
                // back in order, after the pop.
                item.remembered = objects[static_cast<std::size_t>(at)].get();
            }
            break;
        }
        }
    }
    // Added pages travel with their items, so a redo of an undone sub-report insertion removes the
    // page again.
    m_undo.push(!undoStack, opposite, m_pageIndex, pairs);
    {
        std::vector<UndoItem>& items = m_undo.top(!undoStack).items;
        for (std::size_t i = 0; i < items.size() && i < addedPages.size(); ++i)
            items[i].addedPage = addedPages[i];
        if (top.kind == UndoKind::Page)
            m_undo.top(!undoStack).settings = std::make_shared<const PageSettings>(page());
    }
    UndoEntry entry = m_undo.pop(undoStack);

    switch (entry.kind) {
    case UndoKind::Inserted:
        for (const UndoItem& item : entry.items) {
            const int at = find(item.objectId);
            if (at >= 0)
                page().Delete(at);
            // The page is removed only while it is still the empty last page that no sub-report
            // shows.
            removeAddedPage(item.addedPage);
        }
        break;
    case UndoKind::Deleted:
        for (UndoItem& item : entry.items) {
            if (!item.copy)
                continue;
            // The page that undoing the insertion removed comes back as a new empty last page.
            if (item.addedPage >= 0 && item.addedPage == pageCount())
                m_report->Pages->Add();
            // Each copy goes back to its recorded position, clamped to the list: index 7 on a
            // five-object list puts it at the end.
            const auto at = std::min<std::size_t>(
                static_cast<std::size_t>(std::max(0, item.listIndex)), objects.size());
            objects.insert(objects.begin() + static_cast<std::ptrdiff_t>(at), std::move(item.copy));
        }
        break;
    case UndoKind::Page:
        if (entry.settings)
            entry.settings->restore(page());
        [[fallthrough]];
    case UndoKind::Changed:
        for (const UndoItem& item : entry.items)
            if (item.remembered && item.copy)
                item.remembered->Assign(*item.copy); // keeps the object's id
        break;
    case UndoKind::ZOrder: {
        // Recorded objects take back their old slots, and the rest fill the free slots in their
        // current order. With live [A, B, C] and B recorded at 0, the result is [B, A, C].
        std::vector<std::unique_ptr<TfrView>> ordered(objects.size());
        for (const UndoItem& item : entry.items) {
            if (!item.remembered || item.listIndex < 0
                || item.listIndex >= static_cast<int>(ordered.size()))
                continue;
            auto& slot = ordered[static_cast<std::size_t>(item.listIndex)];
            if (slot)
                continue;
            for (auto& live : objects)
                if (live.get() == item.remembered) {
                    slot = std::move(live);
                    break;
                }
        }
        std::size_t next = 0;
        for (auto& live : objects) {
            if (!live)
                continue;
            while (ordered[next])
                ++next;
            ordered[next] = std::move(live);
        }
        objects = std::move(ordered);
        break;
    }
    }
    // Afterwards nothing is selected, and the report counts as modified even when the undo brings
    // it back to its saved state.
    clearSelection();
    m_reference = nullptr;
    m_modified = true;
    m_view->commandStatesChanged();
    m_view->pageTabsChanged();
    if (entry.kind == UndoKind::Page)
        m_view->pageShown();
    m_view->selectionChanged();
    m_view->repaintPage();
}

} // namespace omx::designer
