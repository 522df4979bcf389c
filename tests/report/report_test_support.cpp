/*
 * Builds fixtures for the report engine tests. Bytes appends little-endian integers and
 * length-prefixed strings to a buffer through chained calls. ScopedSettingsFolder and
 * CapturedReportErrors each change a process-wide hook on construction and undo it on destruction:
 * the config-folder environment variable and the report error handler. Differ walks two reports
 * page by page and object by object, collecting the dotted path of every field that differs.
 * StretchedBandReport adds a stretched band and memo to page 0, and preparedPageStreams copies out
 * each prepared page's bytes.
 */
#include "report_test_support.h"

#include "imaging/image_view.h"
#include "report/prepared_pages.h"

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <unistd.h>

using namespace omx::imaging;
using namespace omx::report;

namespace omx::test
{

Bytes& Bytes::u8(std::uint8_t v)
{
    m_data.push_back(v);
    return *this;
}

Bytes& Bytes::i16(std::int16_t v)
{
    // Converting to unsigned first keeps the shifts well defined for negative values; -2 becomes
    // 0xFFFE and is written FE FF.
    const auto u = static_cast<std::uint16_t>(v);
    m_data.push_back(std::uint8_t(u));
    m_data.push_back(std::uint8_t(u >> 8));
    return *this;
}

Bytes& Bytes::i32(std::int32_t v)
{
    const auto u = static_cast<std::uint32_t>(v);
    // The least significant byte goes first, so 0x01020304 is written as 04 03 02 01.
    for (int k = 0; k < 4; ++k)
        m_data.push_back(std::uint8_t(u >> (8 * k)));
    return *this;
}

Bytes& Bytes::raw(const std::string& text)
{
    m_data.insert(m_data.end(), text.begin(), text.end());
    return *this;
}

Bytes& Bytes::raw(const std::vector<std::uint8_t>& bytes)
{
    m_data.insert(m_data.end(), bytes.begin(), bytes.end());
    return *this;
}

Bytes& Bytes::shortString(const std::string& text)
{
    // The length counts only the text, not the trailing 0, so "ab" gives 02 00 61 62 00.
    u16(static_cast<std::uint16_t>(text.size()));
    raw(text);
    return u8(0);
}

Bytes& Bytes::stringList(const std::vector<std::string>& items)
{
    // The count comes first, then each item with its own u16 length. 13 goes only between items,
    // so {"a","b"} gives 02 00 01 00 61 0D 01 00 62 00 and an empty list gives 00 00 00.
    u16(static_cast<std::uint16_t>(items.size()));
    for (std::size_t i = 0; i < items.size(); ++i) {
        u16(static_cast<std::uint16_t>(items[i].size()));
        raw(items[i]);
        if (i + 1 < items.size())
            u8(13);
    }
    return u8(0);
}

Bytes& Bytes::byteString(const std::string& text)
{
    u8(static_cast<std::uint8_t>(text.size()));
    return raw(text);
}

ScopedSettingsFolder::ScopedSettingsFolder()
{
    // mkdtemp rewrites the XXXXXX in place, so the template must be a writable array.
    char tmpl[] = "/tmp/omx-report-settings-XXXXXX";
    m_path = ::mkdtemp(tmpl);
    // The previous value is kept so the destructor can put it back; m_hadValue separates an unset
    // variable from one set to an empty string.
    if (const char* old = std::getenv("OMBREXA_CONFIG_DIR")) {
        m_saved = old;
        m_hadValue = true;
    }
    ::setenv("OMBREXA_CONFIG_DIR", m_path.c_str(), 1);
}

ScopedSettingsFolder::~ScopedSettingsFolder()
{
    if (m_hadValue)
        ::setenv("OMBREXA_CONFIG_DIR", m_saved.c_str(), 1);
    else
        ::unsetenv("OMBREXA_CONFIG_DIR");
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

CapturedReportErrors::CapturedReportErrors()
{
    // The handler captures this, so the object must stay in place while it is installed. The
    // destructor clears the handler to nullptr and does not bring back any earlier one.
    SetReportErrorHandler([this](const std::string& text) { messages.push_back(text); });
}

CapturedReportErrors::~CapturedReportErrors()
{
    SetReportErrorHandler(nullptr);
}

namespace
{

// Comparison goes on after a mismatch, so one pass lists every differing field as a path such as
// Pages[0].Objects[1].Left.
class Differ
{
public:
    std::vector<std::string> out;

    // Only the path is recorded, not the two values; T needs operator==.
    template <class T> void same(const std::string& where, const T& a, const T& b)
    {
        if (!(a == b)) {
            std::ostringstream s;
            s << where;
            out.push_back(s.str());
        }
    }

    void picture(const std::string& where, const TTQImageView& a, const TTQImageView& b)
    {
        same(where + ".BadImage", a.BadImage(), b.BadImage());
        // If either image is bad, its size and pixels are not compared, so only the BadImage line
        // can report it.
        if (a.BadImage() || b.BadImage())
            return;
        same(where + ".width", a.ImageWidth(), b.ImageWidth());
        same(where + ".height", a.ImageHeight(), b.ImageHeight());
        const auto &ba = a.Bitmap(), &bb = b.Bitmap();
        // Pixel rows are compared only when both bitmaps share width, height and format; a format
        // difference alone adds no line.
        if (ba.width() != bb.width() || ba.height() != bb.height()
            || ba.pixelFormat() != bb.pixelFormat())
            return;
        // Bits are rounded up to whole bytes (width 10 at 1 bit per pixel gives (10+7)/8 = 2), and
        // only the first differing row is reported.
        const std::size_t rowBytes = (std::size_t(ba.width()) * ba.bitsPerPixel() + 7) / 8;
        for (int y = 0; y < ba.height(); ++y)
            if (std::memcmp(ba.scanLine(y), bb.scanLine(y), rowBytes) != 0) {
                out.push_back(where + ".pixels row " + std::to_string(y));
                return;
            }
    }

    void view(const std::string& w, const TfrView& a, const TfrView& b)
    {
        same(w + ".ObjectType", a.ObjectType, b.ObjectType);
        same(w + ".Name", a.Name, b.Name);
        same(w + ".Left", a.Left, b.Left);
        same(w + ".Top", a.Top, b.Top);
        same(w + ".Width", a.Width, b.Width);
        same(w + ".Height", a.Height, b.Height);
        same(w + ".Flags", a.Flags, b.Flags);
        same(w + ".FrameLines", a.FrameLines, b.FrameLines);
        same(w + ".FrameWidth", a.FrameWidth, b.FrameWidth);
        same(w + ".FrameColor", a.FrameColor, b.FrameColor);
        same(w + ".FrameStyle", a.FrameStyle, b.FrameStyle);
        same(w + ".FillColor", a.FillColor, b.FillColor);
        same(w + ".FormatCode", a.FormatCode, b.FormatCode);
        same(w + ".FormatText", a.FormatText, b.FormatText);
        same(w + ".Visible", a.Visible, b.Visible);
        same(w + ".Lines", a.Lines, b.Lines);
        same(w + ".ExtraLines", a.ExtraLines, b.ExtraLines);
        // The kind is chosen from a, and b is cast to the same type by reference, which throws
        // std::bad_cast if b's dynamic type differs.
        if (auto* m = dynamic_cast<const TfrMemoView*>(&a)) {
            auto& n = dynamic_cast<const TfrMemoView&>(b);
            same(w + ".Font", m->Font, n.Font);
            same(w + ".Alignment", m->Alignment, n.Alignment);
            same(w + ".HighlightStyle", m->HighlightStyle, n.HighlightStyle);
            same(w + ".HighlightFontColor", m->HighlightFontColor, n.HighlightFontColor);
            same(w + ".HighlightFillColor", m->HighlightFillColor, n.HighlightFillColor);
            same(w + ".HighlightCondition", m->HighlightCondition, n.HighlightCondition);
        } else if (auto* p = dynamic_cast<const TfrPictureView*>(&a)) {
            picture(w + ".Picture", p->Picture(), dynamic_cast<const TfrPictureView&>(b).Picture());
        } else if (auto* s = dynamic_cast<const TfrSubReportView*>(&a)) {
            same(w + ".SubPage", s->SubPage, dynamic_cast<const TfrSubReportView&>(b).SubPage);
        } else if (auto* sh = dynamic_cast<const TfrShapeView*>(&a)) {
            same(w + ".ShapeKind", sh->ShapeKind, dynamic_cast<const TfrShapeView&>(b).ShapeKind);
        }
    }

    void page(const std::string& w, const TfrPage& a, const TfrPage& b)
    {
        same(w + ".PaperSize", a.PaperSize, b.PaperSize);
        same(w + ".PaperWidth", a.PaperWidth, b.PaperWidth);
        same(w + ".PaperHeight", a.PaperHeight, b.PaperHeight);
        same(w + ".Margins", a.Margins, b.Margins);
        same(w + ".Orientation", a.Orientation, b.Orientation);
        same(w + ".ContinueOnPrevious", a.ContinueOnPrevious, b.ContinueOnPrevious);
        same(w + ".UseMargins", a.UseMargins, b.UseMargins);
        same(w + ".ColumnCount", a.ColumnCount, b.ColumnCount);
        same(w + ".ColumnGap", a.ColumnGap, b.ColumnGap);
        // Presence is compared as a bool; the mode and pixels are compared only when both pages
        // have a background.
        same(w + ".has Background", a.Background != nullptr, b.Background != nullptr);
        if (a.Background && b.Background) {
            same(w + ".BackgroundMode", a.BackgroundMode, b.BackgroundMode);
            picture(w + ".Background", *a.Background, *b.Background);
        }
        same(w + ".Objects.size", a.Objects.size(), b.Objects.size());
        // The loop covers only the shared prefix, so unequal counts never index past the shorter
        // list; the size line already records the mismatch.
        for (std::size_t i = 0; i < std::min(a.Objects.size(), b.Objects.size()); ++i)
            view(w + ".Objects[" + std::to_string(i) + "]", *a.Objects[i], *b.Objects[i]);
    }
};

} // namespace

std::vector<std::string> reportDifferences(const TfrReport& a, const TfrReport& b)
{
    Differ d;
    d.same("Pages.Count", a.Pages->Count(), b.Pages->Count());
    // Pages are paired by index over the shorter count, as with objects.
    for (int i = 0; i < std::min(a.Pages->Count(), b.Pages->Count()); ++i)
        d.page("Pages[" + std::to_string(i) + "]", a.Pages->GetPage(i), b.Pages->GetPage(i));
    // Values is compared by content through the pointers, not by address.
    d.same("Values", *a.Values, *b.Values);
    d.same("Variables", a.Variables, b.Variables);
    d.same("PrinterFlag", a.PrinterFlag, b.PrinterFlag);
    return d.out;
}

StretchedBandReport::StretchedBandReport(TfrReport& report, int rows)
{
    // The dataset yields exactly rows records. report.Dataset then points at this member, so this
    // object must outlive the report's use of it.
    records.RangeEnd = reCount;
    records.RangeEndCount = rows;
    report.Dataset = &records;
    // An existing page 0 is reused, and the band and memo are appended after whatever objects it
    // already holds.
    if (report.Pages->Count() == 0)
        report.Pages->Add();
    TfrPage& page = report.Pages->GetPage(0);
    page.ChangePaper(9, 2100, 2970, poPortrait); // A4
    auto band = std::make_unique<TfrBandView>();
    band->SetBandType(btMasterData);
    band->Name = "MasterData1";
    // The band covers rows 60 to 80, and the memo at Top 62, Height 16 sits inside it.
    band->Top = 60;
    band->Height = 20;
    band->Width = 500;
    band->Flags = flBandStretched;
    page.Objects.push_back(std::move(band));
    auto text = std::make_unique<TfrMemoView>();
    text->Name = "Memo1";
    text->Left = 40;
    text->Top = 62;
    text->Width = 300;
    text->Height = 16;
    // The stretched memo can grow to fit its five lines, and the band, flagged flBandStretched,
    // can grow with it.
    text->Flags = flStretched;
    text->Lines = { "Record on page [PAGE#] of [TOTALPAGES]", "two", "three", "four", "five" };
    page.Objects.push_back(std::move(text));
}

std::vector<std::vector<std::uint8_t>> preparedPageStreams(TfrReport& report)
{
    std::vector<std::vector<std::uint8_t>> pages;
    // Each prepared page becomes its own byte vector, in EMFPages index order.
    for (int i = 0; i < report.EMFPages->Count(); ++i)
        pages.push_back(report.EMFPages->PageStream(i).data());
    return pages;
}

} // namespace omx::test
