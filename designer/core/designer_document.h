#pragma once

#include "base/color.h"
#include "db/connection.h"
#include "designer/core/designer_view.h"
#include "designer/core/undo_history.h"
#include "report/data_source.h"
#include "report/model.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// The designer's document and its commands, without widgets: one report
// with the design page shown, the selection, the undo history, the style
// of new objects and the file, page, arrangement and style commands. The
// designer window is a thin layer of widgets over it; tests drive it
// directly.
//
// The selected flag of an object is its Unplaced byte (building uses that
// byte for its own purpose, design pages never): copied by Assign, never
// stored in report files or clipboard records.

namespace omx::imaging
{
class TTQBitmap;
} // namespace omx::imaging

namespace omx::designer
{

// The questions and file choices of the file commands.
class DesignerPrompts
{
public:
    enum class Answer { Yes, No, Cancel };
    virtual ~DesignerPrompts() = default;
    // "This report has changed." question for the file `name` ("Untitled").
    virtual Answer askSaveChanges(const std::string& text) = 0;
    // The older-version notice: true on OK.
    virtual bool confirmOlderVersion(const std::string& text) = 0;
    // "Delete this page?": true on Yes.
    virtual bool confirmDeletePage() = 0;
    // The open and save dialogs; nullopt when cancelled.
    virtual std::optional<std::string> chooseOpenFile(const std::string& folder) = 0;
    virtual std::optional<std::string> chooseSaveFile(
        const std::string& folder, const std::string& proposed)
        = 0;
    // A message box (caption "Dedodi Doderizu").
    virtual void message(const std::string& text) = 0;
    // An error shown as the window's exception handler shows it.
    virtual void showError(std::exception_ptr error) = 0;
};

// Style of new objects and the values of the palettes.
struct DesignerStyle {
    Color lineColor = clBlack;
    Color fillColor = clWhite;
    Color fontColor = clBlack;
    int lineWidth = 1; // 1..10
    std::string fontName = "Arial";
    int fontSize = 9;
    int fontCharset = 1; // Default
    std::uint16_t defaultFrameLines = 0;
    std::int16_t defaultFontStyle = 0; // file bits: 1 italic, 2 bold, 4 underline
    std::int32_t defaultAlignment = 0;
};

// Tags of the style controls; each applies one change to the selected
// objects (partitions excepted).
enum StyleTag : int {
    tagTopBorder = 1,
    tagLeftBorder = 2,
    tagBottomBorder = 3,
    tagRightBorder = 4,
    tagFillColor = 5,
    tagLineWidth = 6,
    tagFontName = 7,
    tagFontSize = 8,
    tagBold = 9,
    tagItalic = 10,
    tagAlignLeft = 11,
    tagAlignRight = 12,
    tagAlignCenter = 13,
    tagVerticalAlign = 15,
    tagFontColor = 17,
    tagUnderline = 18,
    tagLineColor = 19,
    tagFullBorder = 20,
    tagNoBorder = 21,
    tagCharset = 31,
    tagHollowFill = 32,
};

// Bits of the selection kind.
enum SelectionKindBits : unsigned {
    skPartition = 1,
    skText = 2,
    skPicture = 4, // picture or sub-report
    skMany = 8,
    skLine = 16,
    skRectangle = 32,
    skOtherShape = 64,
};

// Controls and commands whose enabled state follows the selection.
enum class Control {
    SideBorders, // top, left, bottom, right border buttons
    FullNoBorderFill, // Full Border, No Border, Fill Color, Hollow Fill
    LineColorWidth,
    TextStyle, // font colour, lists, bold.. alignment
    Arrange, // front/back, cut, copy, delete, duplicate, centre on page
    Align, // the six alignment commands
    ObjectProperties,
    ObjectPosition,
};
bool ControlEnabled(Control control, unsigned selectionKind);

// What the palettes show for the selection (SyncStyleControls).
struct StyleControlsState {
    bool singleObject = false; // exactly one non-partition object
    bool many = false; // two or more selected
    bool borders[4] = { false, false, false, false }; // top, left, bottom, right
    int lineWidth = 1;
    Color lineColor = clBlack;
    Color fillColor = clWhite;
    bool hasTextStyle = false; // text values below are valid
    Color fontColor = clBlack;
    std::string fontName;
    int fontSize = 0;
    int fontCharset = -1; // -1: not in the character-set table
    bool bold = false, italic = false, underline = false;
    int horizontal = 0; // 0 left, 1 right, 2 centre, -1 unchanged
    int vertical = 0; // 0 top, 8 middle, 16 bottom
};

// The character sets of the list, by name and value.
struct CharsetEntry {
    const char* name;
    int value;
};
const std::vector<CharsetEntry>& CharsetTable();

// A text object's lines are stored in the code page of its character set.
// Where `text` holds a character that character set `charset` cannot hold
// (its byte offset), with a message naming the object `objectName`;
// nullopt when the set holds every character.
struct CharsetFault {
    std::size_t offset = 0;
    std::string message;
};
std::optional<CharsetFault> CheckCharsetText(
    const std::string& text, int charset, const std::string& objectName);

// The private clipboard format's name and the largest block the designer
// reads from it.
extern const char* const ClipboardFormatName;
constexpr std::size_t MaxClipboardBlock = 256u << 20;

// A clipboard block that is not a sequence of object records the designer
// can read: nothing is pasted.
class ClipboardError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

enum class AlignCommand { Left, Right, Center, Top, Bottom, Middle };

// The result of reading a report file.
enum class OpenResult {
    Opened,
    Missing, // no such file: the document names it and stays as it was
    NotAReport, // not a report file: nothing changed
    Failed, // unreadable or damaged: nothing changed, the error was shown
};

class DesignerDocument
{
public:
    DesignerDocument();
    ~DesignerDocument();
    DesignerDocument(const DesignerDocument&) = delete;
    DesignerDocument& operator=(const DesignerDocument&) = delete;

    void setView(DesignerView* view) { m_view = view ? view : &m_noView; }
    void setPrompts(DesignerPrompts* prompts) { m_prompts = prompts; }
    DesignerView& view() const { return *m_view; }

    report::TfrReport& report() const { return *m_report; }
    int pageIndex() const { return m_pageIndex; }
    report::TfrPage& page() const { return m_report->Pages->GetPage(m_pageIndex); }
    int pageCount() const { return m_report->Pages->Count(); }

    DesignerStyle& style() { return m_style; }
    const DesignerStyle& style() const { return m_style; }

    // ---- file --------------------------------------------------------------
    const std::string& currentFile() const { return m_currentFile; }
    // CaptionBase + " - " + the file name without folder, or "Untitled".
    std::string title() const;
    bool modified() const { return m_modified; }
    void setModified(bool modified);
    // Version of the report file last read or written (0: none yet).
    int fileVersion() const { return m_fileVersion; }
    // The report's connection string (kept in memory only, never shown).
    const std::string& connectionString() const { return m_report->ConnectionString; }
    void setConnectionString(std::string text) { m_report->ConnectionString = std::move(text); }
    // Recent files: the document adds the file it leaves and removes the
    // file it takes (SetCurrentFile).
    std::vector<std::string>& recentFiles() { return m_recentFiles; }
    void addRecentFile(const std::string& path, bool atTop);
    void removeRecentFile(const std::string& path);
    std::string reportDir; // folder of the last report file dialog
    int commandDone = false; // the last Save, Save As or Page Properties completed

    // Reads a report file. The report is replaced only by a report read
    // without error; otherwise the document, its file name included, stays
    // as it was, so Save never writes over the file that failed. A missing
    // file at start-up is taken as the name of a new report (allowMissing).
    OpenResult loadFromFile(const std::string& path, bool allowMissing = false);
    // Writes the report (throws what the engine throws; nothing changes then).
    void saveToFile(const std::string& path);
    void setCurrentFile(const std::string& path);

    // The file commands with their questions (through the prompts).
    void newReport();
    void open();
    void reopen(const std::string& path);
    void save();
    void saveAs();
    bool saveChanges();
    // Report Properties: true on OK.
    bool editReportProperties(bool newReport);

    // The design connection of the report: opened through the data layer
    // (which refuses driver paths and extension loading, and never creates a
    // database file); its errors are shown, the design connection stays
    // closed and the report keeps its connection string.
    void connectReport();
    void closeConnection();
    bool connected() const { return m_connection.isOpen(); }
    report::TfrDesignConnection& designConnection() { return m_designConnection; }

    // ---- pages -------------------------------------------------------------
    void showPage(int index);
    // Page Properties for `page` (the dialog of Dialogs()): true on OK, and
    // then every partition of the page is where the author can reach it on
    // its paper (keepPartitionsOnPage). When the partitions cannot all lie on
    // the paper chosen, one below the other, the author is told and the page
    // keeps the paper it had; the margins, columns and background set in the
    // dialog stay. On the page shown, with `undoable`, the change is an undo
    // step of its own (UndoKind::Page); a page just added is not (Add Page is
    // no undo step). Every way to the dialog goes here.
    bool editPageProperties(report::TfrPage& page, bool undoable = true);

    // Where the objects of a page go when its paper changes. Each partition
    // reaching below the page's foot moves up: the lowest ends at the foot,
    // each one further up ends where the one below it now begins; partitions
    // that fit stay. When that would take a partition above the top of the
    // page but their heights together fit the paper, all of them are stacked
    // from the foot up. Their order is kept and none lies over another. An
    // object moves with the partition its top lies in (the partition the
    // engine prints it with), whatever it reaches below; an object in no
    // partition whose top lies below the foot moves up to end at it.
    struct PartitionPlan {
        struct Span {
            int objectId = 0;
            int top = 0, bottom = 0; // before the move
            int dy = 0;
        };
        bool fits = true; // false: the partitions cannot all lie on the paper
        int foot = 0;
        std::vector<Span> partitions; // every partition, moved or not
        // The vertical move of `view` (a page object or a copy of one).
        int moveOf(const report::TfrView& view) const;
        bool movesAnything() const;
    };
    static PartitionPlan planPartitionsOnPage(const report::TfrPage& page);
    // Applies planPartitionsOnPage to page `pageIndex` and to the copies the
    // undo history keeps of that page's objects, so that an undo or redo
    // afterwards takes back what the author did in the new places. False
    // (nothing moved) when the partitions do not fit the paper.
    bool keepPartitionsOnPage(int pageIndex, bool adjustHistory = true);
    // Page tab captions: the name of the first sub-report targeting the page,
    // else "Page" + number.
    std::vector<std::string> pageTabCaptions() const;
    void addPage();
    void deletePage(); // asks first
    void deleteCurrentPage(); // without asking

    // ---- selection ---------------------------------------------------------
    static bool isSelected(const report::TfrView& view) { return view.Unplaced; }
    int selectedCount() const { return m_selectedCount; }
    report::TfrView* referenceObject() const { return m_reference; }
    void setReferenceObject(report::TfrView* view) { m_reference = view; }
    void setSelected(report::TfrView& view, bool selected);
    void clearSelection();
    void selectAll();
    std::vector<report::TfrView*> selectedObjects() const;
    // The last selected object in list order, else the last object.
    report::TfrView* selectedObject() const;
    unsigned selectionKind() const;
    StyleControlsState styleControlsState() const;
    // Recounts the selected flags (after an external change).
    void recountSelection();

    // ---- commands ----------------------------------------------------------
    void deleteSelection();
    void duplicateSelection(int dx, int dy);
    void moveSelection(int dx, int dy);
    void bringToFront();
    void sendToBack();
    void align(AlignCommand command);
    void centerOnPage(bool horizontally);
    void partitionsFirst();
    // One style change to the selected objects; `checked` for the check
    // buttons, `vertical` (0, 8, 16) for the vertical alignment buttons.
    void applyStyle(int tag, bool checked = false, int vertical = 0);
    // The property dialog of `view` (or the selected object); `isNew` for
    // an object just inserted.
    void editObject(report::TfrView* view, bool isNew);
    void objectPosition(int rulerUnit);

    // A new object of the type (0..5) with the style of new objects, named,
    // appended to the page and made the only selected object; recorded as an
    // insertion. Geometry as given. `finish` sets what the caller keeps
    // beyond the style (a pasted text's character set); it runs before the
    // view and the undo history hear of the object, so that both see it whole.
    report::TfrView& insertObject(std::unique_ptr<report::TfrView> view, int left, int top,
        int width, int height, const std::function<void(report::TfrView&)>& finish = {});
    // The name of `view` made unique in the report: BaseName with the least
    // number from 1 up that no object of any page bears (letter case
    // ignored). Never empty.
    void createUniqueName(report::TfrView& view) const;

    // ---- clipboard ---------------------------------------------------------
    // The selected objects as clipboard records.
    std::vector<std::uint8_t> copyRecords() const;
    // Pastes clipboard records; throws ClipboardError for a damaged or too
    // large block (objects read before the damage stay, as in a file).
    void pasteRecords(const std::vector<std::uint8_t>& block);
    // Plain text as a new text object in the middle of the page, in the
    // current character set when it holds the text, else in the first set
    // that does; throws ClipboardError (nothing pasted) when none does.
    void pasteText(const std::string& text);
    void pasteBitmap(const imaging::TTQBitmap& bitmap);

    // ---- undo --------------------------------------------------------------
    UndoHistory& undoHistory() { return m_undo; }
    // Records the selected objects (all objects for z-order) before a change.
    void addUndoAction(UndoKind kind);
    void noteObjectsChanging() { addUndoAction(UndoKind::Changed); }
    void undo();
    void redo();
    void clearUndo();

    // The base name of partitions of a band type: its name with the first
    // blank removed and the letter after it upper-cased ("PageHeader").
    static std::string partitionBaseName(int bandType);

    // `path` made absolute ("" stays "").
    static std::string fullPath(const std::string& path);

private:
    // The names of every page's objects, read once, for a command that names
    // many objects (Duplicate, Paste): each name it gives is taken at once,
    // and the search for a base name goes on where its last one stopped.
    class ObjectNames
    {
    public:
        explicit ObjectNames(const report::TfrReport& report);
        bool contains(std::string_view name) const;
        void add(std::string_view name);
        // createUniqueName() against these names; the name given is added.
        void nameUniquely(report::TfrView& view);

    private:
        std::unordered_set<std::string> m_names; // upper-cased
        std::unordered_map<std::string, std::uint64_t> m_nextNumber; // by upper-cased base
    };

    void attachReport();
    void replaceReport(std::unique_ptr<report::TfrReport> report);
    void afterPaste();
    void applyUndo(bool undoStack);
    // Removes the page a sub-report's insertion added (undone).
    void removeAddedPage(int index);
    std::vector<std::pair<report::TfrView*, int>> undoPairs(UndoKind kind) const;
    void deleteSubReportsTargeting(int pageIndex);
    int indexOfPage(const report::TfrPage& page) const;
    void partitionsDoNotFit(int pageIndex);

    std::unique_ptr<report::TfrReport> m_report;
    db::Connection m_connection;
    report::TfrDesignConnection m_designConnection { m_connection };
    int m_pageIndex = 0;
    int m_selectedCount = 0;
    report::TfrView* m_reference = nullptr;
    std::string m_currentFile;
    bool m_modified = false;
    int m_fileVersion = report::kReportFileVersion;
    std::vector<std::string> m_recentFiles;
    DesignerStyle m_style;
    UndoHistory m_undo;
    DesignerView m_noView;
    DesignerView* m_view = &m_noView;
    DesignerPrompts* m_prompts = nullptr;
};

// The engine's names of the designer: the window caption base, "Untitled".
extern const char* const CaptionBase;

} // namespace omx::designer
