#pragma once

#include "base/color.h"
#include "base/font_spec.h"
#include "report/expr/report_expressions.h"
#include "report/model_types.h"
#include "report/page_limits.h"

#include <array>
#include <cassert>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The report model: a report with its design pages and objects, the named
// values, and the context objects are drawn in.
//
// There is no current report: what a build works with is the build's own
// (ReportBuild, page_builder.h; the run-time pages and bands in
// run_page.h), a build only reads the model, and objects are drawn,
// measured and evaluated in the ViewContext their caller passes.
//
// Where the code lives:
//   model.cpp            creation, Assign, pages, values
//   report_file.cpp      the stream records (LoadFromStream/SaveToStream)
//   prepared_pages.cpp   TfrEMFPages, PrintToStream, printing
//   prepare_passes.cpp   Prepare and BuildPages
//   page_builder.cpp     one pass of a build
//   view_draw.cpp        drawing side: frames, pictures, lines, shapes,
//                        band and sub-report objects, CalcDrawRect,
//                        EnterRect (filled in by the drawing code's owner)
//   memo_view.cpp        drawing side: text object layout, measuring,
//                        drawing and its PrintToStream

namespace omx
{
class Stream; // base/byte_stream.h
} // namespace omx

namespace omx::db
{
class Field;
class Dataset;
} // namespace omx::db

namespace omx::gui
{
class Canvas; // gui/canvas.h: the drawing surface objects draw on
class PrintTarget; // gui/print_target.h
} // namespace omx::gui

namespace omx::imaging
{
class TTQImageView; // imaging/image_view.h
} // namespace omx::imaging

namespace omx::report
{

class TfrDataset; // report/data_source.h: a report data source

class TfrBand;
class TfrEMFPages;
class TfrPage;
class TfrReport;
class TfrView;
class ReportViewServices; // report/view_draw.h
struct ReportBuild; // report/page_builder.h
class ReportPreviewPanel; // report/preview_window.h

using StringList = std::vector<std::string>;

// Lines joined by carriage return and line feed, each line followed by one
// (the class library's string list text); and its inverse, which splits at
// CR LF, CR or LF.
std::string StringListText(const StringList& lines);
StringList TextToStringList(const std::string& text);

// The report file format version written; versions 1 to 3 are read.
inline constexpr std::uint8_t kReportFileVersion = 3;

// Flag bits of the objects; see each class.
enum : std::uint16_t {
    // text objects
    flStretched = 1,
    flWordWrap = 2,
    flWordBreak = 4, // hyphenate
    flAutoSize = 8,
    flFormula = 16,
    // pictures
    flPictStretched = 1,
    flPictCenter = 2,
    flPictRatio = 4,
    // band objects
    flBandStretched = 1,
    flBandPageBreak = 2,
    flBandSplit = 8,
    flBandOnFirstPage = 0x10,
    flBandOnLastPage = 0x20,
    flBandRepeatHeader = 0x40,
    // any object: receives Notify after each object print
    flWantNotify = 0x8000,
};

// Frame line bits of FrameLines.
enum : std::uint16_t { frRight = 1, frBottom = 2, frLeft = 4, frTop = 8, frAll = 15 };

// What drawing, measuring and evaluating an object take beside the object
// itself. A build has one for its run-time objects; the drawing of
// prepared pages, the preview and the designer each make their own.
struct ViewContext {
    // Drawn as a built report is: sizes follow the content and no design
    // marks are drawn. False in the designer.
    bool building = false;
    // The counting pass of a build: objects measure but paint nothing.
    bool counting = false;
    // The designer's page (its paper width and columns give band objects
    // their look); nullptr elsewhere.
    const TfrPage* designPage = nullptr;
    // The report whose EnterRect fills objects before they print.
    TfrReport* report = nullptr;
    // Text evaluation and bound fields of a build; nullptr: texts are taken
    // as they stand, highlight conditions never hold.
    ReportViewServices* services = nullptr;
    // The text layout's scratch: the joined text of the text object last
    // evaluated, the lines of the last layout and the height it needed.
    std::string valueText;
    StringList wrapLines;
    int layoutHeight = 0;
};

// A report object: the common fields and the virtual operations. Geometry
// is in page units (points). Run-time copies made while a report is built
// and objects read back from prepared pages have PreparedMode set.
class TfrView
{
public:
    TfrView();
    virtual ~TfrView();
    TfrView(const TfrView&) = delete;
    TfrView& operator=(const TfrView&) = delete;

    // Drawing (view_draw.cpp).
    virtual void DrawBackground(const ViewContext& context);
    virtual void DrawFrame(const ViewContext& context);
    // Fills the object from a blob or memo field just before it prints.
    virtual void LoadFromBlob(const db::Field& field);
    // Called after each object print on objects with flWantNotify.
    virtual void Notify(TfrView& view);
    // Copies the design state of `source` (same class or a base of it).
    virtual void Assign(const TfrView& source);
    // Saves the geometry and computes DrawRect and the insets for the
    // current transformation (outside a build: scale 1 at the object's own
    // place); RestoreCoords puts the geometry back.
    virtual void CalcDrawRect(const ViewContext& context);
    virtual void RestoreCoords();
    // Sets the transformation a prepared page is drawn with: scaled by
    // (kx, ky), moved to (left, top), for a printer or the screen.
    void PlaceForDrawing(double kx, double ky, int left, int top, bool printing)
    {
        ScaleX = kx;
        ScaleY = ky;
        OffsetX = left;
        OffsetY = top;
        Printing = printing;
    }
    virtual void Draw(gui::Canvas& canvas, ViewContext& context) = 0;
    // Evaluates the object and appends its prepared record to `stream`.
    virtual void PrintToStream(Stream& stream, ViewContext& context);
    // The object's record in a report file or a prepared page (which form
    // follows PreparedMode). Throws ReportFileError or StreamError.
    virtual void LoadFromStream(Stream& stream);
    virtual void SaveToStream(Stream& stream);
    // The region the object covers on the design page (designer redraws).
    virtual TRect MakeClipRegion(bool enlarged) const;

    // Draws on `canvas` from now on.
    void SetCanvas(gui::Canvas* canvas) { CurrentCanvas = canvas; }
    // The object type byte a record of this object carries.
    int Type() const { return ObjectType; }
    bool IsStretcheable() const;

    // Design geometry saved by CalcDrawRect.
    int SavedLeft = 0, SavedTop = 0, SavedWidth = 0, SavedHeight = 0;
    float SavedFrameWidth = 0;
    std::string BaseName = "View";
    gui::Canvas* CurrentCanvas = nullptr;
    int InsetX = 0, InsetY = 0;
    StringList PreparedLines; // the evaluated text
    db::Dataset* DataSet = nullptr; // bound dataset and field (pictures, blob text)
    std::string DataField;
    bool PreparedMode = false;
    TfrBand* Parent = nullptr; // run-time band the object belongs to
    std::string Name;
    int ObjectId = 0;
    std::uint8_t ObjectType = 0;
    bool Unplaced = false;
    TRect SavedRect;
    int BuildHeight = 0; // height remembered while a band is measured and printed
    double ScaleX = 1.0, ScaleY = 1.0;
    int OffsetX = 0, OffsetY = 0;
    bool Printing = false;
    TRect DrawRect;
    int Left = 0, Top = 0, Width = 0, Height = 0;
    std::uint16_t Flags = 1;
    std::uint16_t FrameLines = 0;
    float FrameWidth = 1.0f;
    Color FrameColor = clBlack;
    std::int16_t FrameStyle = 0; // pen style; 5 = solid with a wider clip
    Color FillColor = ColorNone;
    std::int32_t FormatCode = 0; // set to 512 + decimal separator code
    std::string FormatText; // bands: data source name or group condition
    std::int16_t Visible = -1; // 0 = not printed
    StringList Lines; // the design text
    StringList ExtraLines; // stored and copied, nothing reads it

protected:
    // The class tail of the record after the common fields.
    virtual void LoadTail(Stream& stream) { }
    virtual void SaveTail(Stream& stream) { }
};

// An object whose height follows its content and that can be split across
// pages.
class TfrStretcheable : public TfrView
{
public:
    enum : std::uint8_t { ssNormal = 0, ssMeasuring = 2, ssPart = 3 };
    // Height in page units the content needs at the current width.
    virtual int ContentHeight(ViewContext& context) = 0;
    // The line step of the last layout and the height of all prepared lines.
    virtual int LineHeight() = 0;
    virtual int AllLinesHeight() = 0;

    int SplitOffset = 0; // height already printed of a split object
    std::uint8_t SplitState = ssNormal;
};

// Text object (type 0). Layout, measuring, drawing and PrintToStream are in
// memo_view.cpp.
class TfrMemoView : public TfrStretcheable
{
public:
    TfrMemoView();
    void Assign(const TfrView& source) override;
    void Draw(gui::Canvas& canvas, ViewContext& context) override;
    void PrintToStream(Stream& stream, ViewContext& context) override;
    void LoadFromBlob(const db::Field& field) override;
    int ContentHeight(ViewContext& context) override;
    int LineHeight() override;
    int AllLinesHeight() override;

    // Evaluates the design lines into PreparedLines (bracket blocks or one
    // formula per line) and sets the context's valueText.
    void ExpandVariables(ViewContext& context);
    // Lays PreparedLines out into the context's wrapLines. Unless
    // `measureLines`, lines that need no wrapping are not measured and keep
    // width 0 (only a report being built spreads a line to its width);
    // unless `measureLinesWithoutBlanks`, neither are those of them that
    // hold no blank (drawing spreads a line's width over its blanks only).
    void WrapText(
        ViewContext& context, bool measureLines = true, bool measureLinesWithoutBlanks = true);
    // Width the lines need on the object's canvas, frame included.
    int MeasureWidth(const StringList& lines);
    // Draws (or, in CountMode, counts) the lines of PreparedLines. Drawing
    // draws only the lines that can show in the frame. PreparedLines may be
    // lines `firstLine` on of a layout of `lineTotal` lines (-1: of its
    // own size), placed where that layout puts them.
    void DrawLines(ViewContext& context, int lineTotal = -1, int firstLine = 0);

    FontSpec Font; // Arial 10 black at creation
    bool CountMode = false;
    int LineCount = 0;
    bool ExportMode = false;
    std::int32_t Alignment = 0; // bits 0-2 horizontal, bits 3-4 vertical
    // Conditional formatting: font style bits (1 italic, 2 bold,
    // 4 underline as in the file), font colour, fill colour.
    std::int16_t HighlightStyle = 2;
    Color HighlightFontColor = clBlack;
    Color HighlightFillColor = clWhite;
    std::string HighlightCondition;
    std::int32_t LineSpacing = 0; // always 0
    std::int32_t Reserved = 0; // always 0

protected:
    void LoadTail(Stream& stream) override;
    void SaveTail(Stream& stream) override;
    int m_lineHeight = 0; // line step of the last layout
};

// Picture object (type 1).
class TfrPictureView : public TfrView
{
public:
    TfrPictureView();
    ~TfrPictureView() override;
    void Assign(const TfrView& source) override;
    void Draw(gui::Canvas& canvas, ViewContext& context) override;
    void LoadFromBlob(const db::Field& field) override;
    // Loads the file named by `name` after expanding its bracket blocks
    // through `services` (when any); errors leave the picture cleared or
    // bad.
    void LoadFromFileName(const std::string& name, ReportViewServices* services);
    // An object that prints (PreparedMode: a run-time copy or an object of
    // a prepared page) keeps its picture no larger than the frame draws it
    // at kPicturePrintDpi (page_limits.h): a stretched picture is reduced to
    // that size; one drawn at its own size is kept whole. The copies of one
    // object (Assign) share what the first of them decoded and reduced for
    // the same frame. A design object keeps its picture as loaded, to be
    // saved.
    void FitPictureToFrame();

    // The picture. One read from a stream is kept as the bytes the stream
    // held, decoded when it is first asked for (by one thread at a time for
    // one object), and saved as those bytes while nothing changes it.
    const imaging::TTQImageView& Picture() const;
    // The picture to change: the object's own (no copy shares it), saved
    // from then on as it is.
    imaging::TTQImageView& EditPicture();
    // An empty picture in place of the one held, to load or assign.
    imaging::TTQImageView& NewPicture();
    // Whether the picture is held decoded, and whether it is kept as the
    // bytes it is saved as (for tests and benchmarks).
    bool PictureDecoded() const { return m_picture != nullptr; }
    bool KeepsPictureBytes() const;

protected:
    void LoadTail(Stream& stream) override;
    void SaveTail(Stream& stream) override;

private:
    struct Source;
    // What the picture was read from or is saved as, shared by the copies
    // of the object until one changes its picture; never null.
    std::shared_ptr<Source> m_source;
    // The picture decoded; null until it is asked for. Shared with copies
    // and never changed while shared.
    mutable std::shared_ptr<imaging::TTQImageView> m_picture;
};

// Band object of a design page (type 2); its band type is kept in the low
// seven bits of FrameLines and its data source or group condition in
// FormatText.
class TfrBandView : public TfrView
{
public:
    TfrBandView();
    void Draw(gui::Canvas& canvas, ViewContext& context) override;
    // The bounding box of the band's region: the band joined with its title
    // tab. A point is in the region when it is in either (HitTest).
    TRect MakeClipRegion(bool enlarged) const override;
    TRect BandRect(bool enlarged) const;
    TRect TitleTabRect() const;
    bool HitTest(int x, int y) const;
    int GetBandType() const { return FrameLines & 0xFF; }
    void SetBandType(int type) { FrameLines = static_cast<std::uint16_t>(type & 0x7F); }
};

// Sub-report object (type 3): prints design page SubPage at its place.
class TfrSubReportView : public TfrView
{
public:
    TfrSubReportView();
    void Assign(const TfrView& source) override;
    void Draw(gui::Canvas& canvas, ViewContext& context) override;
    std::int32_t SubPage = 0;

protected:
    void LoadTail(Stream& stream) override;
    void SaveTail(Stream& stream) override;
};

// Line object (type 4): horizontal or vertical.
class TfrLineView : public TfrView
{
public:
    TfrLineView();
    void Draw(gui::Canvas& canvas, ViewContext& context) override;
    TRect MakeClipRegion(bool enlarged) const override;
};

// Shape object (type 5).
class TfrShapeView : public TfrView
{
public:
    enum : std::uint8_t { skRectangle = 0, skRoundRectangle = 1, skEllipse = 2, skTriangle = 3 };
    TfrShapeView();
    void Assign(const TfrView& source) override;
    void Draw(gui::Canvas& canvas, ViewContext& context) override;
    std::uint8_t ShapeKind = skRectangle;

protected:
    void LoadTail(Stream& stream) override;
    void SaveTail(Stream& stream) override;
};

// A new object of type 0..5 with object id 0 (TfrReport::CreateView gives
// a report's objects their ids); nullptr for any other type.
std::unique_ptr<TfrView> CreateViewByType(int type, const std::string& className = {});

// A design page: paper, margins, columns, objects and background. A build
// only reads it: what a pass makes of it is the pass's (RunPage,
// run_page.h).
class TfrPage
{
public:
    // Creates the page on the paper as the printer in use takes it.
    TfrPage(int paperSize, int paperWidth, int paperHeight, int orientation);
    // A page that only holds objects (a prepared page's, rebuilt to be
    // drawn): no paper is applied.
    TfrPage();
    ~TfrPage();
    TfrPage(const TfrPage&) = delete;
    TfrPage& operator=(const TfrPage&) = delete;

    // Takes a paper as the report's printer makes of it (PaperOn: the
    // printer the report names, else the one in use; retried as a custom
    // size when the printer rejects it): the paper the printer reports and
    // its metrics. No printer is selected and no printer's paper changes.
    void ChangePaper(int paperSize, int paperWidth, int paperHeight, int orientation);
    void SetBackground(const imaging::TTQImageView& picture);
    void ClearBackground();
    void Clear(); // frees all objects
    void Delete(int index);
    int FindObjectById(int id) const;

    // Margins in page units.
    int LeftMargin() const;
    int TopMargin() const;
    int RightMargin() const;
    int BottomMargin() const;

    // The page record of the report file (after its marker byte), in the
    // format version the file declares.
    void LoadFromStream(Stream& stream, std::uint8_t fileVersion);
    void SaveToStream(Stream& stream);

    int PaperSize = 0, PaperWidth = 0, PaperHeight = 0;
    std::array<int, 4> Margins { 36, 36, 36, 36 }; // left, top, right, bottom
    std::uint8_t Orientation = poPortrait;
    std::int16_t ContinueOnPrevious = 0;
    std::int16_t UseMargins = -1;
    PrinterPageInfo PrnInfo;
    int ColumnCount = 1;
    int ColumnGap = 0;
    std::vector<std::unique_ptr<TfrView>> Objects;
    std::unique_ptr<imaging::TTQImageView> Background;
    std::uint8_t BackgroundMode = 1; // 0 none, 1 inside margins, 2 paper
    TfrReport* Report = nullptr; // the owning report, when any
};

// The design pages of a report.
class TfrPages
{
public:
    explicit TfrPages(TfrReport* parent)
        : Parent(parent)
    {
        assert(parent && "pages without a report");
    }
    int Count() const { return static_cast<int>(m_pages.size()); }
    TfrPage& GetPage(int index) const { return *m_pages.at(static_cast<std::size_t>(index)); }
    TfrPage& operator[](int index) const { return GetPage(index); }
    void Clear();
    // Appends a Letter page (paper id 1) whose size the printer supplies.
    TfrPage& Add();
    void Delete(int index);
    // The pages, objects and values of a report file; the format version and
    // the printer are the parent report's (FileVersion, PrinterName).
    void LoadFromStream(Stream& stream);
    void SaveToStream(Stream& stream);

    TfrReport* Parent;

private:
    std::vector<std::unique_ptr<TfrPage>> m_pages;
};

// A named value of a report: its kind and the data source and field it
// refers to.
struct TfrValue {
    std::uint8_t Kind = 0; // 1 = field of a data source
    std::int32_t OtherKind = 0;
    std::string DataSet;
    std::string Field;
};

// Named values, in list order; sorted by name while a report is built.
class TfrValues
{
public:
    void Clear();
    int Count() const { return static_cast<int>(m_items.size()); }
    // Appends a value with an empty name; returns its index.
    int AddValue();
    const std::string& Name(int index) const { return m_items.at(index).name; }
    void SetName(int index, std::string name) { m_items.at(index).name = std::move(name); }
    TfrValue& Items(int index) { return m_items.at(index).value; }
    const TfrValue& Items(int index) const { return m_items.at(index).value; }
    // The value of `name` (case-insensitive), or nullptr.
    TfrValue* FindVariable(const std::string& name);
    void SetSorted(bool sorted);
    bool Sorted() const { return m_sorted; }
    void WriteToStream(Stream& stream) const;
    void ReadFromStream(Stream& stream);
    bool operator==(const TfrValues& other) const;

private:
    struct Item {
        std::string name;
        TfrValue value;
    };
    std::vector<Item> m_items;
    bool m_sorted = false;
};

enum class TfrReportType { rtSimple, rtMultiple };
enum class TfrPreviewZoom {
    pzDefault,
    pz200,
    pz150,
    pz100,
    pz75,
    pz50,
    pz25,
    pz10,
    pzPageWidth,
    pzOnePage,
    pzTwoPages
};
enum TfrPreviewButton : unsigned {
    pbZoom = 1,
    pbLoad = 2,
    pbSave = 4,
    pbPrint = 8,
    pbFind = 16,
    pbHelp = 32,
    pbExit = 64
};

// A report: design pages, named values and variables, and the prepared
// pages of its last build.
class TfrReport
{
public:
    TfrReport();
    virtual ~TfrReport();
    TfrReport(const TfrReport&) = delete;
    TfrReport& operator=(const TfrReport&) = delete;

    // Report streams and files (report_file.cpp). LoadFromStream reports a
    // damaged stream through ShowReportError and keeps one empty page; an
    // unrecognised header changes nothing. Both answer what was read, so
    // that a caller can refuse to go on with a report that did not load.
    // Save throws ReportFileError for what the format cannot hold.
    enum class LoadResult { Loaded, NotAReport, Damaged };
    LoadResult LoadFromStream(Stream& stream);
    void SaveToStream(Stream& stream);
    // LoadFromStream without its error handling, for callers that keep the
    // report they had when a file fails: false for an unrecognised header
    // (nothing read), ReportFileError or StreamError for a damaged stream
    // (the pages then hold what was read before the damage).
    bool ReadFromStream(Stream& stream);
    LoadResult LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName);
    // The ReportForm property: a report embedded in a form file.
    void WriteReportForm(Stream& stream);
    void ReadReportForm(Stream& stream);

    // Page building (prepare_passes.cpp, page_builder.cpp). Prepare is true
    // when the pages were built: false after a processing error, a
    // cancelled pass or an error. BuildPages is one pass of the build that
    // Prepare runs (std::logic_error outside one).
    bool Prepare();
    void BuildPages();

    // Printing prepared pages (prepared_pages.cpp): the pages of the list
    // ("1,3-5"; empty for all), each `copies` times in a row, as one job on
    // the report printer or on `target`. A page list entry that is not a
    // number throws std::invalid_argument before the job begins.
    void PrintPrepared(const std::string& pageList, int copies);
    void PrintPreparedTo(gui::PrintTarget& target, const std::string& pageList, int copies);
    // Switches the report printer from printer `oldIndex` to `newIndex`
    // and has every design page apply its paper again. On failure it shows
    // "Selected printer is not valid.", goes back to the old printer and
    // returns false.
    bool ChangePrinter(int oldIndex, int newIndex);
    // The printer the report's pages take their paper on: the one the
    // report names when its file asks for it (PrinterFlag 0), else empty
    // (the printer in use).
    std::string PaperPrinterName() const;
    // Makes that printer the one in use, when it is installed; printing and
    // the print dialogs call it first (reading a file selects no printer).
    void SelectPrinter();

    // Preview (preview_window.cpp): ShowPrepared hands the prepared pages
    // to the report's Preview panel when it has one, else shows them in the
    // installed preview window (nothing without pages, or without either);
    // PrepareAndShow builds first, shows a processing error and drops the
    // pages of a failed or cancelled build.
    void ShowPrepared();
    void PrepareAndShow();
    // The panel of an application's form that shows the prepared pages
    // (not owned; nullptr: a preview window). It clears itself when the
    // panel goes away.
    ReportPreviewPanel* Preview() const { return m_preview; }
    void SetPreview(ReportPreviewPanel* panel);

    // Objects and values.
    TfrView* FindObject(const std::string& name) const;
    // Called before an object is written to a prepared page: pictures and
    // blob-bound objects take their content (their names and fields through
    // `services`, when any), then OnEnterRect (view_draw.cpp).
    void EnterRect(StringList& lines, TfrView& view, ReportViewServices* services);
    // A new object of type 0..5 with this report's next object id; nullptr
    // (and no id used) for any other type.
    std::unique_ptr<TfrView> CreateView(int type);

    std::unique_ptr<TfrPages> Pages;
    std::unique_ptr<TfrEMFPages> EMFPages;
    StringList Variables;
    std::unique_ptr<TfrValues> Values;

    // Properties.
    TfrDataset* Dataset = nullptr;
    bool GrayedButtons = false;
    TfrReportType ReportType = TfrReportType::rtSimple;
    std::string Title;
    bool ShowProgress = true;
    bool ModalPreview = true;
    bool ModifyPrepared = true;
    bool StoreInDFM = false;
    unsigned PreviewButtons = pbZoom | pbPrint | pbExit;
    TfrPreviewZoom InitialZoom = TfrPreviewZoom::pzDefault;
    int InitialPage = 1;

    // Events.
    std::function<void()> OnBeginDoc;
    std::function<void()> OnEndDoc;
    std::function<void(int pgNo)> OnBeginPage;
    std::function<void(int pgNo)> OnEndPage;
    std::function<void(TfrBand& band)> OnBeginBand;
    std::function<void(TfrBand& band)> OnEndBand;
    std::function<void(const std::string& parName, Variant& parValue)> OnGetValue;
    std::function<void(const std::string& name, const Variant& p1, const Variant& p2,
        const Variant& p3, std::string& val)>
        OnUserFunction;
    std::function<void(StringList& memo, TfrView& view)> OnEnterRect;
    std::function<void(int n)> OnProgress;
    std::function<void(TfrPage& page)> OnManualBuild;
    std::function<void(const std::string& tableName, TfrDataset*& dataSet)> OnCreateDataset;

    // State of the print job, the build and the file.
    std::string PrintPageList;
    int PrintCopies = 1;
    double ReportDate = 0; // the class library's date-time
    bool Prepared = false;
    bool Terminated = false;
    bool Cancelled = false;
    std::int16_t PrinterFlag = 0;
    std::int16_t TwoPass = -1;
    bool FinalPass = false;
    std::string FileName;
    // The processing error of the last build: a text object that could not
    // be evaluated ends the build with this text. An empty text: the host
    // told the error itself (a table that could not be opened) and stopped
    // the build.
    bool ProcessingError = false;
    std::string ProcessingErrorText;
    // The most bands sub-reports print in one pass of a build (see
    // kMaxSubReportBands); a test may set fewer.
    long long MaxSubReportBands = kMaxSubReportBands;
    // Set by a host whose tables are a database's: a data band naming a
    // table that OnCreateDataset does not give (no table of that name)
    // stops the build with an error instead of printing without it.
    bool DataBandsNeedTables = false;
    // The id the next object created for this report takes.
    int NextObjectId = 0;

    // What the report file holds beside the pages, read and written with
    // this report alone: the connection string (kept in memory only: it may
    // hold a password and is never logged or shown), the format version the
    // report was read from, and the printer the file names (empty for a
    // report never read or given a printer: the report printer's current
    // one is written).
    std::string ConnectionString;
    std::uint8_t FileVersion = kReportFileVersion;
    std::string PrinterName;

private:
    void PrintPages(gui::PrintTarget& target, const std::string& pageList, int copies);
    // The build Prepare runs, while it runs (prepare_passes.cpp).
    ReportBuild* m_build = nullptr;
    friend class ReportPreviewPanel;
    ReportPreviewPanel* m_preview = nullptr;
};

// The printer the pages apply their paper through: ReportPrinter() unless
// another is installed (nullptr: ReportPrinter() again).
ReportPaperPrinter& PaperPrinter();
void SetPaperPrinter(ReportPaperPrinter* printer);

// "Report Title", ... "None": the band type names, from the string table
// where it has them.
const std::string& BandTypeName(int type);

// Shows a report error through the installed handler (the error display
// of the preview target or the plug-in's report runner); by default writes
// nothing anywhere.
void ShowReportError(const std::string& text);
void SetReportErrorHandler(std::function<void(const std::string&)> handler);

// Units: 0 pixels, 1 centimetres, 2 inches; rounding halves to even.
int UnitsToPixels(double resolution, int unit, double value);
double PixelsToUnits(int pixels, double resolution, int unit);

} // namespace omx::report
