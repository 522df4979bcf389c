/*
 * Implements the report model: converting string lists to and from text, the process-wide error
 * handler and paper printer, band type names, unit conversion, object constructors and Assign,
 * design pages, named values and object lookup. The two process-wide settings sit in
 * function-local statics, and pages take their paper through PaperPrinter(). Picture objects share
 * their decoded image and source bytes through shared pointers; a copy gets its own before it
 * changes anything. A report numbers the objects it creates from NextObjectId.
 */
#include "report/model.h"

#include "base/rounding.h"
#include "base/string_table.h"
#include "base/text.h"
#include "imaging/image_stream.h"
#include "imaging/image_view.h"
#include "report/picture_source_p.h"
#include "report/prepared_pages.h"
#include "report/printer.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <mutex>
#include <stdexcept>

using namespace omx::gui;
using namespace omx::imaging;

namespace omx::report
{

// Every line gets its own CR LF, so {"a","b"} gives "a\r\nb\r\n" and an empty list gives an empty
// string.
std::string StringListText(const StringList& lines)
{
    std::string text;
    for (const auto& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

// The inverse adds no empty line after a final terminator: "a\r\nb\n" gives {"a","b"}, and
// "a\n\nb" gives {"a","","b"}.
StringList TextToStringList(const std::string& text)
{
    StringList lines;
    std::size_t start = 0;
    const std::size_t n = text.size();
    // An empty text gives an empty list.
    while (start < n) {
        std::size_t end = start;
        while (end < n && text[end] != '\r' && text[end] != '\n')
            ++end;
        lines.push_back(text.substr(start, end - start));
        // A CR directly followed by an LF counts as one break. "\n\r" is two breaks and gives two
        // empty lines.
        if (end < n && text[end] == '\r')
            ++end;
        if (end < n && text[end] == '\n')
            ++end;
        start = end;
    }
    return lines;
}

// ---- process-wide settings ------------------------------------------------

namespace
{

std::function<void(const std::string&)>& errorHandler()
{
    // This is a function-local static, so it is built on first use. An empty handler means errors
    // are dropped.
    static std::function<void(const std::string&)> handler;
    return handler;
}

ReportPaperPrinter*& installedPaperPrinter()
{
    // This pointer is not owned. Null means ReportPrinter() is used.
    static ReportPaperPrinter* printer = nullptr;
    return printer;
}

} // namespace

ReportPaperPrinter& PaperPrinter()
{
    ReportPaperPrinter* printer = installedPaperPrinter();
    return printer ? *printer : ReportPrinter();
}

void SetPaperPrinter(ReportPaperPrinter* printer)
{
    installedPaperPrinter() = printer;
}

const std::string& BandTypeName(int type)
{
    // The table is built once, on the first call. Each name is stored at the index of its band
    // type, so the enum values must lie in 0..BandTypeCount-1. A string-table text is used only
    // when the entry's id is non-zero and the table holds that id; otherwise the literal is used.
    static const std::array<std::string, BandTypeCount> names = [] {
        // The string table's entry (0 for none) and the literal name.
        struct Entry {
            TfrBandType type;
            int id;
            const char* literal;
        };
        constexpr Entry entries[] = { { btReportTitle, 6008, "Report Title" },
            { btReportSummary, 6009, "Report Summary" }, { btPageHeader, 6010, "Page Header" },
            { btPageFooter, 6011, "Page Footer" }, { btMasterHeader, 6039, "Data Header" },
            { btMasterData, 6040, "Data Body" }, { btMasterFooter, 6041, "Data Footer" },
            { btDetailHeader, 0, "Detail Header" }, { btDetailData, 0, "Detail Data" },
            { btDetailFooter, 0, "Detail Footer" }, { btSubDetailHeader, 0, "Subdetail Header" },
            { btSubDetailData, 0, "Subdetail Data" }, { btSubDetailFooter, 0, "Subdetail Footer" },
            { btOverlay, 0, "Overlay" }, { btColumnHeader, 6012, "Column Header" },
            { btColumnFooter, 6013, "Column Footer" }, { btGroupHeader, 6014, "Group Header" },
            { btGroupFooter, 6015, "Group Footer" }, { btCrossHeader, 0, "Cross Header" },
            { btCrossData, 0, "Cross Data" }, { btCrossFooter, 0, "Cross Footer" },
            { btNone, 1408, "None" } };
        static_assert(std::size(entries) == BandTypeCount);
        std::array<std::string, BandTypeCount> n;
        for (const Entry& e : entries)
            n[e.type] = (e.id != 0 && HasStr(e.id)) ? LoadStr(e.id) : e.literal;
        return n;
    }();
    static const std::string none;
    // An out-of-range type returns a reference to a static empty string, never a dangling one.
    return (type >= 0 && type < BandTypeCount) ? names[type] : none;
}

void ShowReportError(const std::string& text)
{
    if (errorHandler())
        errorHandler()(text);
}

void SetReportErrorHandler(std::function<void(const std::string&)> handler)
{
    errorHandler() = std::move(handler);
}

// For centimetres, value × resolution / 2.54 is rounded: 2.54 cm at 96 dpi gives 96. Any unit
// other than 1 or 2 is taken as pixels and only rounded.
int UnitsToPixels(double resolution, int unit, double value)
{
    switch (unit) {
    case 1:
        return static_cast<int>(Round(value * resolution / 2.54));
    case 2:
        return static_cast<int>(Round(value * resolution));
    default:
        return static_cast<int>(Round(value));
    }
}

// Unlike UnitsToPixels, an unknown unit gives 0 here. Units 1 and 2 divide by the resolution: 96
// px at 96 dpi is 2.54 cm or 1 inch.
double PixelsToUnits(int pixels, double resolution, int unit)
{
    switch (unit) {
    case 0:
        return pixels;
    case 1:
        return pixels / (resolution / 2.54);
    case 2:
        return pixels / resolution;
    default:
        return 0;
    }
}

// ---- objects ---------------------------------------------------------------

TfrView::TfrView() = default;
TfrView::~TfrView() = default;

// Does nothing by default.
void TfrView::Notify(TfrView&)
{
}

// Copies only the design fields. ObjectId, BaseName, the bound dataset, Parent and all run-time
// drawing state stay as they were on the target.
void TfrView::Assign(const TfrView& s)
{
    Name = s.Name;
    ObjectType = s.ObjectType;
    Unplaced = s.Unplaced;
    Left = s.Left;
    Top = s.Top;
    Width = s.Width;
    Height = s.Height;
    Flags = s.Flags;
    FrameLines = s.FrameLines;
    FrameWidth = s.FrameWidth;
    FrameColor = s.FrameColor;
    FrameStyle = s.FrameStyle;
    FillColor = s.FillColor;
    FormatCode = s.FormatCode;
    FormatText = s.FormatText;
    Visible = s.Visible;
    Lines = s.Lines;
    ExtraLines = s.ExtraLines;
}

bool TfrView::IsStretcheable() const
{
    return dynamic_cast<const TfrStretcheable*>(this) != nullptr;
}

namespace
{
// 512 + the code of the decimal separator of the fixed format settings.
constexpr std::int32_t defaultFormatCode = 512 + '.';
} // namespace

// Flags 0 replaces the base default of 1, so a new text object has no stretch or wrap bits set.
TfrMemoView::TfrMemoView()
{
    BaseName = "Memo";
    ObjectType = gtMemo;
    Flags = 0;
    FormatCode = defaultFormatCode;
    Font.name = "Arial";
    Font.size = 10;
    Font.color = clBlack;
}

void TfrMemoView::Assign(const TfrView& source)
{
    TfrView::Assign(source);
    // The text fields are copied only from another text object; a plain TfrView source leaves them
    // as they are. CountMode, LineCount, ExportMode and Reserved are never copied.
    if (const auto* m = dynamic_cast<const TfrMemoView*>(&source)) {
        Font = m->Font;
        Alignment = m->Alignment;
        HighlightStyle = m->HighlightStyle;
        HighlightFontColor = m->HighlightFontColor;
        HighlightFillColor = m->HighlightFillColor;
        HighlightCondition = m->HighlightCondition;
        LineSpacing = m->LineSpacing;
    }
}

// A new picture object already holds an empty decoded image, so PictureDecoded is true until a
// load clears it.
TfrPictureView::TfrPictureView()
    : m_source(std::make_shared<Source>())
    , m_picture(std::make_shared<TTQImageView>())
{
    BaseName = "Picture";
    ObjectType = gtPicture;
    Flags = flPictStretched | flPictRatio;
    FormatCode = defaultFormatCode;
}

TfrPictureView::~TfrPictureView() = default;

void TfrPictureView::Assign(const TfrView& source)
{
    TfrView::Assign(source);
    // The copy shares the picture and what it is saved from: neither is
    // changed while shared (EditPicture, NewPicture and FitPictureToFrame
    // put their own in place).
    if (const auto* p = dynamic_cast<const TfrPictureView*>(&source); p && p != this) {
        m_source = p->m_source;
        m_picture = p->m_picture;
    }
}

const TTQImageView& TfrPictureView::Picture() const
{
    // Decoding happens only when no image is held. Copies assigned before any decode also hold
    // null, so each one decodes its own image from the shared bytes.
    if (!m_picture) {
        // Decoded from the bytes read, once; a picture that does not decode
        // is a bad picture, as when it was read.
        auto picture = std::make_shared<TTQImageView>();
        {
            // The source's mutex serialises decoding among copies that share one Source.
            std::lock_guard lock(m_source->mutex);
            MemoryImageStream bytes(m_source->bytes.data(), m_source->bytes.size());
            picture->LoadFromStream(bytes);
        }
        // m_picture is mutable, so this const accessor can cache the decoded image.
        m_picture = std::move(picture);
    }
    return *m_picture;
}

// Decodes first if needed, because the edit must start from the current image.
TTQImageView& TfrPictureView::EditPicture()
{
    Picture();
    // use_count above 1 means another copy holds this image, so it is cloned and the other copies
    // keep the original.
    if (m_picture.use_count() > 1) {
        auto own = std::make_shared<TTQImageView>();
        own->Assign(*m_picture);
        m_picture = std::move(own);
    }
    // A fresh Source makes this object stop saving from the shared bytes, which no longer match
    // the edited image.
    m_source = std::make_shared<Source>();
    return *m_picture;
}

TTQImageView& TfrPictureView::NewPicture()
{
    // Both the image and the source are replaced without decoding or copying anything.
    m_picture = std::make_shared<TTQImageView>();
    m_source = std::make_shared<Source>();
    return *m_picture;
}

bool TfrPictureView::KeepsPictureBytes() const
{
    // hasBytes is read under the same lock that decoding takes.
    std::lock_guard lock(m_source->mutex);
    return m_source->hasBytes;
}

TfrBandView::TfrBandView()
{
    BaseName = "Band";
    ObjectType = gtBand;
    Flags = flBandStretched | flBandOnFirstPage | flBandOnLastPage;
    // Bands get FormatCode 0; the other object types get defaultFormatCode.
    FormatCode = 0;
}

TfrSubReportView::TfrSubReportView()
{
    // An empty string-table entry falls back to the literal name.
    BaseName = LoadStr(6000);
    if (BaseName.empty())
        BaseName = "SubReport";
    ObjectType = gtSubReport;
    FormatCode = defaultFormatCode;
}

void TfrSubReportView::Assign(const TfrView& source)
{
    TfrView::Assign(source);
    if (const auto* s = dynamic_cast<const TfrSubReportView*>(&source))
        SubPage = s->SubPage;
}

TfrLineView::TfrLineView()
{
    BaseName = "Line";
    ObjectType = gtLine;
    // A new line object has only its left frame bit set.
    FrameLines = frLeft;
    FormatCode = defaultFormatCode;
}

TfrShapeView::TfrShapeView()
{
    BaseName = "Shape";
    ObjectType = gtShape;
    FormatCode = defaultFormatCode;
}

void TfrShapeView::Assign(const TfrView& source)
{
    TfrView::Assign(source);
    if (const auto* s = dynamic_cast<const TfrShapeView*>(&source))
        ShapeKind = s->ShapeKind;
}

// The class name is ignored and the id is left at 0.
std::unique_ptr<TfrView> CreateViewByType(int type, const std::string&)
{
    std::unique_ptr<TfrView> view;
    switch (type) {
    case gtMemo:
        view = std::make_unique<TfrMemoView>();
        break;
    case gtPicture:
        view = std::make_unique<TfrPictureView>();
        break;
    case gtBand:
        view = std::make_unique<TfrBandView>();
        break;
    case gtSubReport:
        view = std::make_unique<TfrSubReportView>();
        break;
    case gtLine:
        view = std::make_unique<TfrLineView>();
        break;
    case gtShape:
        view = std::make_unique<TfrShapeView>();
        break;
    default:
        return nullptr;
    }
    return view;
}

// ---- pages -----------------------------------------------------------------

TfrPage::TfrPage(int paperSize, int paperWidth, int paperHeight, int orientation)
{
    // Report is still null here, so the paper is asked of the printer in use, not one the report
    // names.
    ChangePaper(paperSize, paperWidth, paperHeight, orientation);
}

// No paper is applied; PrnInfo keeps its defaults.
TfrPage::TfrPage() = default;

TfrPage::~TfrPage() = default;

void TfrPage::ChangePaper(int paperSize, int paperWidth, int paperHeight, int orientation)
{
    const std::string printer = Report ? Report->PaperPrinterName() : std::string();
    // The fields are set from what PaperOn answers, which can differ from the arguments asked for.
    const PaperPage paper
        = PaperPrinter().PaperOn(printer, paperSize, paperWidth, paperHeight, orientation);
    PrnInfo = paper.PrnInfo;
    PaperSize = paper.PaperSize;
    PaperWidth = paper.PaperWidth;
    PaperHeight = paper.PaperHeight;
    Orientation = static_cast<std::uint8_t>(paper.Orientation);
}

void TfrPage::SetBackground(const TTQImageView& picture)
{
    // An existing background image object is reused and its content replaced.
    if (!Background)
        Background = std::make_unique<TTQImageView>();
    Background->Assign(picture);
}

void TfrPage::ClearBackground()
{
    Background.reset();
}

void TfrPage::Clear()
{
    Objects.clear();
}

void TfrPage::Delete(int index)
{
    // An out-of-range index is ignored. Erasing destroys the object through its unique_ptr.
    if (index >= 0 && index < static_cast<int>(Objects.size()))
        Objects.erase(Objects.begin() + index);
}

int TfrPage::FindObjectById(int id) const
{
    // A linear search that returns the first match, or -1 if none matches.
    for (std::size_t i = 0; i < Objects.size(); ++i)
        if (Objects[i]->ObjectId == id)
            return static_cast<int>(i);
    return -1;
}

int TfrPage::LeftMargin() const
{
    // When UseMargins is non-zero, the design margins are used; otherwise the printer's offsets
    // are used.
    return UseMargins ? Margins[0] : PrnInfo.Ofx;
}

int TfrPage::TopMargin() const
{
    return UseMargins ? Margins[1] : PrnInfo.Ofy;
}

int TfrPage::RightMargin() const
{
    // The result is the right edge as a coordinate, not a width: with Pgw 595 and a right margin
    // of 36 it is 559.
    return UseMargins ? PrnInfo.Pgw - Margins[2] : PrnInfo.Ofx + PrnInfo.Pw;
}

int TfrPage::BottomMargin() const
{
    return UseMargins ? PrnInfo.Pgh - Margins[3] : PrnInfo.Ofy + PrnInfo.Ph;
}

void TfrPages::Clear()
{
    m_pages.clear();
}

std::string TfrReport::PaperPrinterName() const
{
    // A non-zero PrinterFlag means the printer in use.
    return PrinterFlag == 0 ? PrinterName : std::string();
}

TfrPage& TfrPages::Add()
{
    auto page = std::make_unique<TfrPage>();
    // Report must be set before ChangePaper so that the page asks the report's named printer.
    page->Report = Parent;
    page->ChangePaper(1, 0, 0, poPortrait);
    m_pages.push_back(std::move(page));
    return *m_pages.back();
}

void TfrPages::Delete(int index)
{
    // An out-of-range index is ignored.
    if (index >= 0 && index < Count())
        m_pages.erase(m_pages.begin() + index);
}

// ---- values ----------------------------------------------------------------

void TfrValues::Clear()
{
    m_items.clear();
}

int TfrValues::AddValue()
{
    m_items.push_back({});
    // The new item is last, so its index is Count() - 1.
    return Count() - 1;
}

TfrValue* TfrValues::FindVariable(const std::string& name)
{
    // Returns the first case-insensitive match. The pointer is invalidated when AddValue
    // reallocates the vector.
    for (auto& item : m_items)
        if (sameText(item.name, name))
            return &item.value;
    return nullptr;
}

void TfrValues::SetSorted(bool sorted)
{
    m_sorted = sorted;
    // The stable sort keeps values with equal upper-cased names in list order. Clearing the flag
    // does not restore the earlier order.
    if (sorted)
        std::stable_sort(m_items.begin(), m_items.end(),
            [](const Item& a, const Item& b) { return upperCase(a.name) < upperCase(b.name); });
}

bool TfrValues::operator==(const TfrValues& other) const
{
    // Compares position by position. Names are compared case-sensitively here, unlike
    // FindVariable, and the sorted flag is not compared.
    if (m_items.size() != other.m_items.size())
        return false;
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        const auto &a = m_items[i], &b = other.m_items[i];
        if (a.name != b.name || a.value.Kind != b.value.Kind
            || a.value.OtherKind != b.value.OtherKind || a.value.DataSet != b.value.DataSet
            || a.value.Field != b.value.Field)
            return false;
    }
    return true;
}

// ---- report ----------------------------------------------------------------

TfrReport::TfrReport()
    : Pages(std::make_unique<TfrPages>(this))
    , EMFPages(std::make_unique<TfrEMFPages>(this))
    , Values(std::make_unique<TfrValues>())
{
}

TfrReport::~TfrReport()
{
    // Detaches any preview panel through SetPreview before the members are destroyed.
    SetPreview(nullptr);
}

std::unique_ptr<TfrView> TfrReport::CreateView(int type)
{
    // An id is used only when an object is made: with NextObjectId 5, a memo gets id 5 and the
    // counter moves to 6; an unknown type returns nullptr and the counter stays at 5.
    auto view = CreateViewByType(type);
    if (view)
        view->ObjectId = NextObjectId++;
    return view;
}

TfrView* TfrReport::FindObject(const std::string& name) const
{
    // Pages are searched in order and their objects in list order; the first case-insensitive name
    // match is returned, else nullptr.
    for (int i = 0; i < Pages->Count(); ++i)
        for (const auto& view : Pages->GetPage(i).Objects)
            if (sameText(view->Name, name))
                return view.get();
    return nullptr;
}

} // namespace omx::report
