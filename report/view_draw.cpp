// Drawing side of the report objects: CalcDrawRect and RestoreCoords,
// backgrounds and frames, clip regions, the drawing of pictures, lines,
// shapes, band and sub-report objects, picture loading and
// TfrReport::EnterRect.

#include "report/view_draw.h"

#include "base/rounding.h"
#include "base/string_table.h"
#include "db/field.h"
#include "gui/canvas.h"
#include "imaging/image_draw.h"
#include "imaging/image_view.h"
#include "report/engine_failure.h"
#include "report/model.h"
#include "report/page_limits.h"
#include "report/picture_source_p.h"
#include "report/read_blob_picture.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

using namespace omx::gui;
using namespace omx::imaging;

namespace omx::report
{

// Band fill colour that is shared by the whole process. TfrBandView::Draw, the middle of the title
// tab's gradient and the column hatch (through contrastColour) all read it each time a band is
// drawn.
Color BandColour = 0xDDDDDD;

namespace
{

// Device coordinates are held to a range whose sums and differences stay
// inside an int: a stored position at the far end of the range draws off
// the page instead of wrapping.
constexpr std::int64_t kMaxDeviceCoordinate = std::int64_t(1) << 28;

// Rounds to the nearest integer, then clamps to plus or minus 2^28 before narrowing to int. For
// example, 3e9 becomes 268435456 rather than an overflowed int.
int rnd(double v)
{
    return int(std::clamp(Round(v), -kMaxDeviceCoordinate, kMaxDeviceCoordinate));
}

// Turns a left/top/right/bottom rectangle into Qt's x, y, width, height form. A negative extent
// becomes a zero-size rectangle instead of a flipped one.
QRect qrect(const TRect& r)
{
    return QRect(r.Left, r.Top, std::max(0, r.width()), std::max(0, r.height()));
}

// Copies the four edges one for one; the right and bottom edges are not changed.
CanvasRect crect(const TRect& r)
{
    return { r.Left, r.Top, r.Right, r.Bottom };
}

// These types are read by EnterRect as a picture file name. Memo is also in isBlobField, but
// EnterRect tests this list first, so a memo field is always used as a file name.
bool isTextField(db::FieldType t)
{
    using db::FieldType;
    return t == FieldType::String || t == FieldType::Memo || t == FieldType::FixedChar;
}

bool isBlobField(db::FieldType t)
{
    using db::FieldType;
    return t == FieldType::Blob || t == FieldType::Memo || t == FieldType::Picture
        || t == FieldType::FmtMemo || t == FieldType::ParadoxOle || t == FieldType::dBaseOle
        || t == FieldType::TypedBinary;
}

// The height is -11 pixels: 8 points at 96 pixels per inch is 10.67, which rounds to 11.
CanvasFont arial8()
{
    CanvasFont f;
    f.spec.name = "Arial";
    f.spec.size = 8;
    f.spec.color = 0x000000;
    f.height = -int(Round(8 * 96.0 / 72.0));
    return f;
}

} // namespace

// Widths of 2 or more make a geometric pen and force a solid style, replacing any dash style
// already set on the pen. Widths 0 and 1 keep the style. As a result, DrawFrame's dotted or dashed
// frames only survive at those widths.
void SetFramePen(Canvas& canvas, int width, Color color)
{
    CanvasPen& pen = canvas.pen();
    pen.color = color;
    pen.width = width;
    pen.geometric = width >= 2;
    if (pen.geometric)
        pen.style = PenStyle::Solid;
}

// ---- geometry -------------------------------------------------------------

void TfrView::LoadFromBlob(const db::Field&)
{
}

// Turns the design coordinates into device coordinates in place, and must be followed by
// RestoreCoords. DrawRect lies inside the frame lines. For example, at scale 1 with frame width 3
// and a left line, DrawRect.Left is Left + 1. With frame width 6, Left 10, Width 100 and a right
// line, DrawRect.Right is 111 - 3 = 108.
void TfrView::CalcDrawRect(const ViewContext& context)
{
    // The far edges below are rounded from the unscaled far coordinate, not from the rounded Left
    // plus the rounded Width, so neighbouring objects meet without one-pixel gaps.
    SavedLeft = Left;
    SavedTop = Top;
    SavedWidth = Width;
    SavedHeight = Height;
    SavedFrameWidth = FrameWidth;
    // Outside a build (the designer), any scale and offset left over from building are discarded,
    // so objects draw at their design position.
    if (!context.building) {
        ScaleX = ScaleY = 1.0;
        OffsetX = OffsetY = 0;
    }
    const double w = SavedFrameWidth;
    Left = rnd(Left * ScaleX) + OffsetX;
    Top = rnd(Top * ScaleY) + OffsetY;
    Width = rnd(ScaleX * Width);
    Height = rnd(ScaleY * Height);
    FrameWidth = float(ScaleX * FrameWidth);
    const int hx = rnd(ScaleX * w / 2);
    const int hy = rnd(ScaleY * w / 2);
    // With a half frame width of 3 pixels, InsetX is 5 and InsetY is 3 / 2 + 1 = 2 (integer
    // division).
    InsetX = hx + 2;
    InsetY = hy / 2 + 1;
    DrawRect.Left = Left + ((FrameLines & frLeft) ? rnd((ScaleX * w - 1) / 2) : 0);
    DrawRect.Top = Top + ((FrameLines & frTop) ? rnd((ScaleY * w - 1) / 2) : 0);
    // The +1 makes the right and bottom edges exclusive, while still covering the last pixel
    // column and row of the object.
    DrawRect.Right = rnd(ScaleX * (double(SavedLeft) + SavedWidth) + OffsetX) + 1
        - ((FrameLines & frRight) ? hx : 0);
    DrawRect.Bottom = rnd(ScaleY * (double(SavedTop) + SavedHeight) + OffsetY) + 1
        - ((FrameLines & frBottom) ? hy : 0);
}

// Every Draw ends here, so the next draw or save sees the design values again. Any field changed
// before CalcDrawRect (such as a forced frame width) was saved with that change and stays.
void TfrView::RestoreCoords()
{
    Left = SavedLeft;
    Top = SavedTop;
    Width = SavedWidth;
    Height = SavedHeight;
    FrameWidth = SavedFrameWidth;
}

// Nothing is drawn while counting, when there is no fill, or without a canvas. A build fills out
// to the far edge plus one, under the frame lines. The designer fills only DrawRect.
void TfrView::DrawBackground(const ViewContext& context)
{
    if (context.counting || FillColor == ColorNone || !CurrentCanvas)
        return;
    Canvas& c = *CurrentCanvas;
    c.brush() = { FillColor, BrushStyle::Solid };
    if (context.building)
        c.FillRect({ Left, Top, rnd(ScaleX * (double(SavedLeft) + SavedWidth) + OffsetX) + 1,
            rnd(ScaleY * (double(SavedTop) + SavedHeight) + OffsetY) + 1 });
    else
        c.FillRect(crect(DrawRect));
}

namespace
{

// Draws small L-shaped marks, 4 pixels long, at each corner with a default pen. They show an
// object's bounds in the designer even when it has no frame.
void drawCornerMarks(Canvas& c, int l, int t, int r, int b)
{
    c.pen() = CanvasPen {};
    const int d = 4;
    c.Polyline({ { l, t + d }, { l, t }, { l + d, t } });
    c.Polyline({ { r - d, t }, { r, t }, { r, t + d } });
    c.Polyline({ { r, b - d }, { r, b }, { r - d, b } });
    c.Polyline({ { l + d, b }, { l, b }, { l, b - d } });
}

} // namespace

// In a build, an object without frame lines returns before the canvas is touched. In the designer,
// the corner marks are drawn first, for objects with a positive size only.
void TfrView::DrawFrame(const ViewContext& context)
{
    if (context.counting || !CurrentCanvas)
        return;
    if (context.building && (FrameLines & frAll) == 0)
        return;
    Canvas& c = *CurrentCanvas;
    c.brush().style = BrushStyle::Clear;
    // R and B are the device far edges without the +1. The lines are drawn at R + 1 and B + 1 so
    // that they sit on the pixel just outside the object.
    const int R = rnd((double(SavedLeft) + SavedWidth) * ScaleX + OffsetX);
    const int B = rnd((double(SavedTop) + SavedHeight) * ScaleY + OffsetY);
    if (!context.building && Width > 0 && Height > 0)
        drawCornerMarks(c, Left, Top, R, B);
    if ((FrameLines & frAll) == 0)
        return;
    c.pen() = CanvasPen {};
    c.pen().color = FrameColor;
    c.pen().width = std::max(0, rnd(FrameWidth));
    // Styles 0 to 4 map directly to pen styles; any other value draws solid. SetFramePen may then
    // still replace the style with solid.
    c.pen().style = FrameStyle >= 0 && FrameStyle <= 4 ? PenStyle(FrameStyle) : PenStyle::Solid;
    SetFramePen(c, c.pen().width, FrameColor);
    if (c.pen().width <= 0)
        c.pen().width = 1;

    // The brush was cleared above, so this Rectangle draws only the outline and does not cover the
    // picture or background.
    if ((FrameLines & frAll) == frAll && FrameStyle == 0) {
        c.Rectangle(Left, Top, R + 1, B + 1);
        return;
    }
    struct Side {
        std::uint16_t bit;
        CanvasPoint from, to;
    };
    // The sides are ordered right, bottom, left, top, and each starts where the previous one
    // ended. Set sides next to each other therefore chain into one polyline, and an unset side
    // ends the chain. For example, with right and bottom set, one polyline runs (R+1,Top),
    // (R+1,B+1), (Left,B+1).
    const Side sides[4] = {
        { frRight, { R + 1, Top }, { R + 1, B + 1 } },
        { frBottom, { R + 1, B + 1 }, { Left, B + 1 } },
        { frLeft, { Left, B + 1 }, { Left, Top } },
        { frTop, { Left, Top }, { R + 1, Top } },
    };
    std::vector<CanvasPoint> line;
    for (const Side& s : sides) {
        if (FrameLines & s.bit) {
            if (line.empty())
                line.push_back(s.from);
            line.push_back(s.to);
            continue;
        }
        if (!line.empty())
            c.Polyline(line);
        line.clear();
    }
    if (!line.empty()) {
        // The top side continues down the right one when both are set.
        if ((FrameLines & frTop) && (FrameLines & frRight))
            line.push_back({ R + 1, B + 1 });
        c.Polyline(line);
    }
}

// Covers the object plus how far its frame lines reach outside it. Without style 5, the left and
// top sides grow by half the width: frame width 4 gives 2. Style 5 uses one and a half widths:
// frame width 2 gives 3. Enlarged regions add 10 pixels on every side. The result is built from
// the current Left, Top, Width and Height.
TRect TfrView::MakeClipRegion(bool enlarged) const
{
    const double f = FrameWidth;
    int a, b;
    if (FrameStyle == 5) {
        b = rnd(1.5 * f);
        a = rnd(f + (f - 1) / 2);
    } else {
        b = rnd(f / 2);
        a = rnd((f - 1) / 2);
    }
    TRect r { Left - ((FrameLines & frLeft) ? b : 0), Top - ((FrameLines & frTop) ? b : 0),
        Left + Width + 1 + ((FrameLines & frRight) ? a : 0),
        Top + Height + 1 + ((FrameLines & frBottom) ? a : 0) };
    if (enlarged) {
        r.Left -= 10;
        r.Top -= 10;
        r.Right += 10;
        r.Bottom += 10;
    }
    return r;
}

// ---- pictures -------------------------------------------------------------

void TfrPictureView::Draw(Canvas& canvas, ViewContext& context)
{
    // Order matters: the background goes under the picture, and the frame is drawn after it so it
    // lies on top. RestoreCoords comes last.
    SetCanvas(&canvas);
    CalcDrawRect(context);
    DrawBackground(context);
    const TTQImageView& picture = Picture();
    const bool good = !picture.BadImage() && !picture.IsEmpty();
    if (good) {
        TRect target = DrawRect;
        if (Flags & flPictStretched) {
            // The smaller scale wins and only the other side shrinks. For example, a 200x100 box
            // with a 400x100 image gives kx 0.5 and ky 1. The bottom becomes Top + 50, and the
            // full width is kept.
            if (Flags & flPictRatio) {
                const double kx = double(Width) / picture.ImageWidth();
                const double ky = double(Height) / picture.ImageHeight();
                if (kx >= ky)
                    target.Right = target.Left + rnd(picture.ImageWidth() * ky);
                else
                    target.Bottom = target.Top + rnd(picture.ImageHeight() * kx);
                // Centring applies only with the ratio flag. It shifts the target by half of what
                // is left over; in the example above, that is half of the 50 unused rows.
                if (Flags & flPictCenter) {
                    const int dx = (DrawRect.width() - target.width()) / 2;
                    const int dy = (DrawRect.height() - target.height()) / 2;
                    target = { target.Left + dx, target.Top + dy, target.Right + dx,
                        target.Bottom + dy };
                }
            }
            // In the preview, pictures with alpha are shown over white. When printing, this fill
            // is skipped.
            if (!Printing && picture.HasAlphaChannel())
                canvas.painter().fillRect(qrect(target), Qt::white);
            StretchDraw(picture, canvas.painter(), qrect(target), 255, !Printing);
        } else {
            // At its natural size the picture starts at DrawRect's top-left corner, or is centred.
            // A picture larger than the box gets negative offsets and is clipped to DrawRect. The
            // guard restores the clip at the end of the block.
            int x = DrawRect.Left;
            int y = DrawRect.Top;
            if (Flags & flPictCenter) {
                x += (DrawRect.width() - picture.ImageWidth()) / 2;
                y += (DrawRect.height() - picture.ImageHeight()) / 2;
            }
            CanvasClipGuard guard(canvas);
            canvas.intersectClipRect(crect(DrawRect));
            omx::imaging::Draw(picture, canvas.painter(), x, y, 255);
        }
    } else if (!context.building) {
        const int fw = rnd(FrameWidth);
        CanvasRect r { DrawRect.Left + fw / 2 + 2, DrawRect.Top + fw / 2 + 1, 0, 0 };
        r.right = r.left + DrawRect.width() - (fw + 4);
        r.bottom = r.top + DrawRect.height() - (fw + 4);
        std::string text = LoadStr(6002) + " ";
        if (!Lines.empty())
            text += Lines.front();
        canvas.font() = arial8();
        canvas.brush().style = BrushStyle::Clear;
        canvas.DrawText(text, r, DT_WORDBREAK | DT_NOPREFIX);
    }
    DrawFrame(context);
    RestoreCoords();
}

namespace
{

// Device pixels of a length of page units (points) at the print
// resolution: at least one.
int printPixels(int units)
{
    // The result is ceil(units × kPicturePrintDpi / 72). Negative lengths count as 0, and the
    // result is at least 1, so 72 units give exactly kPicturePrintDpi pixels.
    return std::max(1, int(std::ceil(std::max(units, 0) * (kPicturePrintDpi / 72.0))));
}

// The raster picture reduced to width x height, its alpha channel with it;
// the rest of its description as it was.
std::shared_ptr<TTQImageView> reducedPicture(const TTQImageView& picture, int width, int height)
{
    // Params are copied first and only the width and height are overwritten afterwards. An 8-bit
    // source hands its palette to the reduced bitmap.
    auto reduced = std::make_shared<TTQImageView>();
    reduced->Params() = picture.Params();
    const TTQBitmap& source = picture.Bitmap();
    reduced->Bitmap() = omx::imaging::stretchBitmap(source, width, height);
    if (source.pixelFormat() == TPixelFormat::pf8bit)
        reduced->Bitmap().setPalette(source.palette());
    if (const TTQBitmap* a = picture.AlphaChannel())
        reduced->AssignAlphaChannel(omx::imaging::stretchBitmap(*a, width, height));
    reduced->Params().Width = width;
    reduced->Params().Height = height;
    return reduced;
}

// The size a stretched picture of pictureWidth x pictureHeight is kept at
// in a frame of frameWidth x frameHeight device pixels; its own size when
// it is not larger.
std::pair<int, int> fittedSize(
    int pictureWidth, int pictureHeight, int frameWidth, int frameHeight, bool keepRatio)
{
    // For example, a 1000x500 picture in a 300x300 frame: with the ratio kept, the scale is
    // min(0.3, 0.6) and the result is 300x150 (rounded up). Without the ratio, each side is
    // clamped on its own, giving 300x300. Pictures are never enlarged.
    if (keepRatio) {
        // Drawn at one scale on both sides: the smaller of the two.
        const double scale
            = std::min(double(frameWidth) / pictureWidth, double(frameHeight) / pictureHeight);
        if (scale >= 1)
            return { pictureWidth, pictureHeight };
        return { std::max(1, int(std::ceil(pictureWidth * scale))),
            std::max(1, int(std::ceil(pictureHeight * scale))) };
    }
    return { std::min(pictureWidth, frameWidth), std::min(pictureHeight, frameHeight) };
}

} // namespace

// Runs only in prepared mode. The cache is keyed by Width, Height and the stretch and ratio flags,
// so copies with a different frame size fit on their own. The lock is held only to read or write
// the cache, not while decoding.
void TfrPictureView::FitPictureToFrame()
{
    if (!PreparedMode)
        return;
    // The copies of one object print its picture in frames of one size:
    // what the first decoded (and reduced) the others take as it is.
    const Source::FrameKey frame { Width, Height,
        std::uint16_t(Flags & (flPictStretched | flPictRatio)) };
    // This local reference keeps the original Source alive and locked through the same object,
    // even after m_source is replaced further down.
    std::shared_ptr<Source> source = m_source;
    {
        std::lock_guard lock(source->mutex);
        if (source->hasFitted && source->fittedFrame == frame) {
            m_picture = source->fitted;
            if (source->fittedSource)
                m_source = source->fittedSource;
            return;
        }
    }
    // One decoding at a time: the whole picture lives only until it is
    // reduced.
    const TTQImageView& picture = Picture();
    std::shared_ptr<TTQImageView> fitted = m_picture;
    std::shared_ptr<Source> fittedSource;
    // A picture drawn at its own size shows a part that grows with the
    // printer's resolution: it is kept whole, as are metafiles.
    const int pictureWidth = picture.Bitmap().width();
    const int pictureHeight = picture.Bitmap().height();
    // Only stretched raster pictures of positive size are reduced; metafiles and bad pictures are
    // left whole.
    if ((Flags & flPictStretched) && !picture.IsMeta() && !picture.BadImage() && pictureWidth > 0
        && pictureHeight > 0) {
        const auto [width, height] = fittedSize(pictureWidth, pictureHeight, printPixels(Width),
            printPixels(Height), (Flags & flPictRatio) != 0);
        // Only when the size changes does this object switch to the reduced picture and a new
        // empty Source. After that, it no longer refers to the whole decoded picture.
        if (width != pictureWidth || height != pictureHeight) {
            fitted = reducedPicture(picture, width, height);
            fittedSource = std::make_shared<Source>();
            m_picture = fitted;
            m_source = fittedSource;
        }
    }
    // The result is recorded even when nothing was reduced. Later copies with the same frame then
    // reuse the current picture without checking the size again.
    std::lock_guard lock(source->mutex);
    source->hasFitted = true;
    source->fittedFrame = frame;
    source->fitted = std::move(fitted);
    source->fittedSource = std::move(fittedSource);
}

// Bracket expressions in the name are expanded first, so a name can depend on report values.
// NewPicture replaces any earlier picture before loading.
void TfrPictureView::LoadFromFileName(const std::string& name, ReportViewServices* services)
{
    try {
        std::string fileName = name;
        if (services)
            services->ExpandBracketExpressions(fileName);
        CheckEngineStep(EngineStep::PictureFile);
        TTQImageView& picture = NewPicture();
        picture.LoadFromFile(fileName);
        // A picture that cannot be read prints as none, not as the reader's
        // bad-picture mark.
        if (picture.BadImage())
            picture.Clear();
        FitPictureToFrame();
    } catch (...) {
        // A picture that cannot be loaded prints as no picture; one the
        // engine has no memory for stops the build.
        RethrowEngineFailure();
        NewPicture();
    }
}

// A null field gives an empty picture. Success needs both a true result and a non-null view,
// because LoadBlobPicture can replace the pointer it is given.
void TfrPictureView::LoadFromBlob(const db::Field& field)
{
    try {
        if (field.isNull()) {
            NewPicture();
            return;
        }
        std::unique_ptr<TTQImageView> view = std::make_unique<TTQImageView>();
        CheckEngineStep(EngineStep::PictureBlob);
        if (LoadBlobPicture(field.asBlob(), view) && view) {
            NewPicture() = std::move(*view);
            FitPictureToFrame();
        } else {
            NewPicture();
        }
    } catch (...) {
        RethrowEngineFailure();
        NewPicture();
    }
}

// ---- lines, shapes, sub-reports -----------------------------------------------

void TfrLineView::Draw(Canvas& canvas, ViewContext& context)
{
    // The longer side decides the orientation, and equal sides make a vertical line. For example,
    // 100x3 becomes a horizontal line of height 0 with only its top line set. These changes
    // persist after RestoreCoords, because CalcDrawRect saves the values after they are made.
    SetCanvas(&canvas);
    if (Height < Width) {
        Height = 0;
        FrameLines = frTop;
    } else {
        Width = 0;
        FrameLines = frLeft;
    }
    CalcDrawRect(context);
    DrawFrame(context);
    RestoreCoords();
}

// Only the thickness across the line widens the region; along the line it keeps its exact length.
TRect TfrLineView::MakeClipRegion(bool enlarged) const
{
    const int d = FrameStyle == 5 ? rnd(1.5 * FrameWidth) : rnd(FrameWidth / 2.0);
    TRect r { Left, Top, Left + Width + 1, Top + Height + 1 };
    if (Width == 0) {
        r.Left -= d;
        r.Right += d;
    } else {
        r.Top -= d;
        r.Bottom += d;
    }
    if (enlarged) {
        r.Left -= 10;
        r.Top -= 10;
        r.Right += 10;
        r.Bottom += 10;
    }
    return r;
}

void TfrShapeView::Draw(Canvas& canvas, ViewContext& context)
{
    SetCanvas(&canvas);
    // PreparedLines is refreshed from Lines on every draw.
    PreparedLines = Lines;
    CalcDrawRect(context);
    // Rectangles use the ordinary background and frame drawing, so they honour frame styles and
    // single sides. The other shapes draw with one pen and one brush.
    if (ShapeKind == skRectangle) {
        DrawBackground(context);
        DrawFrame(context);
        RestoreCoords();
        return;
    }
    const int R = rnd((double(SavedLeft) + SavedWidth) * ScaleX + OffsetX);
    const int B = rnd((double(SavedTop) + SavedHeight) * ScaleY + OffsetY);
    canvas.pen() = CanvasPen {};
    canvas.pen().width = std::max(1, rnd(FrameWidth));
    canvas.pen().color = FrameColor;
    // Any set frame line gives an outline; with none set the pen is clear, and only the fill
    // shows.
    canvas.pen().style = (FrameLines & frAll) ? PenStyle::Solid : PenStyle::Clear;
    canvas.brush() = { FillColor, FillColor == ColorNone ? BrushStyle::Clear : BrushStyle::Solid };
    switch (ShapeKind) {
    case skRoundRectangle: {
        // The corner radius is a quarter of the smaller scaled side; for example, 80x40 gives 10.
        const int corner = std::min(Width, Height) / 4;
        canvas.RoundRect(Left, Top, R + 1, B + 1, corner, corner);
        break;
    }
    case skEllipse:
        canvas.Ellipse(Left, Top, R + 1, B + 1);
        break;
    case skTriangle:
        // The outline with the inside filled by the brush in one step.
        canvas.Polygon({ { R, B }, { Left, B }, { Left + (R - Left) / 2, Top } });
        break;
    default:
        break;
    }
    // The brush style is put back to solid for whatever draws next on this canvas.
    canvas.brush().style = BrushStyle::Solid;
    RestoreCoords();
}

void TfrSubReportView::Draw(Canvas& canvas, ViewContext& context)
{
    SetCanvas(&canvas);
    // Set before CalcDrawRect, so it is saved and stays 1 after RestoreCoords.
    FrameWidth = 1;
    CalcDrawRect(context);
    canvas.font() = arial8();
    canvas.pen() = CanvasPen {};
    // The box is filled white only when a fill colour is set; the colour itself is not used.
    canvas.brush() = { 0xFFFFFF, FillColor == ColorNone ? BrushStyle::Clear : BrushStyle::Solid };
    canvas.Rectangle(Left, Top, Left + Width + 1, Top + Height + 1);
    canvas.brush().style = BrushStyle::Clear;
    {
        CanvasClipGuard guard(canvas);
        canvas.intersectClipRect(crect(DrawRect));
        // SubPage is shown counting from 1. The text is clipped to DrawRect so a small box does
        // not spill.
        canvas.TextOut(Left + 2, Top + 2, LoadStr(6001) + " " + std::to_string(SubPage + 1));
    }
    RestoreCoords();
}

// ---- band objects (designer) -------------------------------------------------

namespace
{

// A hatch colour that stands out from the band colour.
Color contrastColour(Color base)
{
    // Luminance uses the 30/59/11 weights. Light colours are darkened by 70 per channel and dark
    // ones lightened, with each channel clamped to 0..255. For example, (200,200,200) becomes
    // (130,130,130).
    const Color rgb = ColorToRGB(base);
    const int lum = int(redOf(rgb) * 30 + greenOf(rgb) * 59 + blueOf(rgb) * 11) / 100;
    const int d = lum >= 128 ? -70 : 70;
    auto ch = [d](unsigned v) { return unsigned(std::clamp(int(v) + d, 0, 255)); };
    return rgbColor(ch(redOf(rgb)), ch(greenOf(rgb)), ch(blueOf(rgb)));
}

// The title tab above a band: a rounded grey-edged tab whose face runs
// from near white through the band colour and back.
void drawTitleTab(Canvas& c, int left, int top)
{
    QPainter& p = c.painter();
    const Color band = ColorToRGB(BandColour);
    const QColor mid(int(redOf(band)), int(greenOf(band)), int(blueOf(band)));
    const QColor light(0xFC, 0xFC, 0xFC);
    // Row i gets the first colour plus i/(count-1) of the way to the second. A count of 1 uses a
    // divisor of 1 to avoid dividing by zero.
    auto rows = [&](int y0, int count, const QColor& bottomColour, const QColor& topColour) {
        for (int i = 0; i < count; ++i) {
            const int k = count > 1 ? count - 1 : 1;
            const int fromBottom = count - 1 - i;
            auto mix = [&](int a, int b) { return a + (b - a) * (count - 1 - fromBottom) / k; };
            const QColor c2(mix(bottomColour.red(), topColour.red()),
                mix(bottomColour.green(), topColour.green()),
                mix(bottomColour.blue(), topColour.blue()));
            p.fillRect(QRect(left + 1, y0 + i, 98, 1), c2);
        }
    };
    // From top to bottom, the face runs from near white to the band colour over rows 1 to 9, then
    // back to near white over rows 10 to 17. It is 98 pixels wide, between the side lines at left
    // and left + 99.
    rows(top + 1, 9, light, mid);
    rows(top + 10, 8, mid, light);
    p.setPen(QColor(0xAA, 0xAA, 0xAA));
    p.setBrush(Qt::NoBrush);
    p.drawLine(left, top + 1, left, top + 17);
    p.drawLine(left + 99, top + 1, left + 99, top + 17);
    p.drawLine(left + 1, top, left + 98, top);
}

} // namespace

void TfrBandView::Draw(Canvas& canvas, ViewContext& context)
{
    const TfrPage* designPage = context.designPage;
    // The band always starts at x = 0 and, when the design page is known, spans its width. These
    // values persist after RestoreCoords.
    FrameWidth = 1;
    Left = 0;
    if (designPage)
        Width = designPage->PrnInfo.Pgw;
    SetCanvas(&canvas);
    CalcDrawRect(context);
    canvas.pen() = CanvasPen { rgbColor(128, 128, 128), 1, PenStyle::Solid, false };
    canvas.brush() = { BandColour, BrushStyle::Solid };
    canvas.Rectangle(Left, Top, Left + Width, Top + Height + 1);

    const int type = GetBandType();
    if (designPage && designPage->ColumnCount > 1 && type != btReportTitle && type != btPageHeader
        && type != btPageFooter) {
        const TfrPage& page = *designPage;
        // Columns are hatched outside the first column. For example, with margins 50..550, 2
        // columns and a gap of 20, c is 250 and x2 is 290.
        const int c = (page.RightMargin() - page.LeftMargin()) / page.ColumnCount;
        const int x2 = c + page.LeftMargin() - page.ColumnGap / 2;
        const Color hatch = contrastColour(BandColour);
        canvas.pen() = CanvasPen {};
        const CanvasRect areas[2] = { { Left + 1, Top + 1, page.LeftMargin() - 1, Top + Height },
            { x2 + 1, Top + 1, Left + Width - 1, Top + Height } };
        for (const CanvasRect& r : areas) {
            canvas.brush() = { BandColour, BrushStyle::Solid };
            canvas.FillRect(r);
            canvas.brush() = { hatch, BrushStyle::BDiagonal };
            canvas.FillRect(r);
        }
        canvas.pen() = CanvasPen { hatch, 1, PenStyle::Dot, false };
        for (int x : { page.LeftMargin(), x2 }) {
            canvas.MoveTo(x, Top + 1);
            canvas.LineTo(x, Top + Height);
        }
        canvas.pen().style = PenStyle::Solid;
        canvas.brush().style = BrushStyle::Solid;
    }

    // The tab sits 18 pixels above the band, matching TitleTabRect. The name is centred near the
    // tab's middle at Left + 51.
    drawTitleTab(canvas, Left + 2, Top - 18);
    canvas.font() = arial8();
    canvas.brush().style = BrushStyle::Clear;
    const std::string& name = BandTypeName(type);
    canvas.TextOut(Left + 51 - canvas.TextWidth(name) / 2, Top - 16, name);
    RestoreCoords();
}

TRect TfrBandView::BandRect(bool enlarged) const
{
    // The +1 includes the right column and bottom row. Enlarged regions add 10 pixels on every
    // side.
    const int e = enlarged ? 10 : 0;
    return { Left - e, Top - e, Left + Width + 1 + e, Top + Height + 1 + e };
}

TRect TfrBandView::TitleTabRect() const
{
    return { Left + 2, Top - 18, Left + 102, Top };
}

bool TfrBandView::HitTest(int x, int y) const
{
    auto in = [x, y](const TRect& r) {
        // Rectangles are half-open, so the right and bottom edges themselves are outside. Clicks
        // on the title tab also count as hits on the band.
        return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
    };
    return in(BandRect(false)) || in(TitleTabRect());
}

TRect TfrBandView::MakeClipRegion(bool enlarged) const
{
    // The union of the band and its tab. The tab is never enlarged, but the enlarged band already
    // covers most of it.
    const TRect band = BandRect(enlarged);
    const TRect tab = TitleTabRect();
    return { std::min(band.Left, tab.Left), std::min(band.Top, tab.Top),
        std::max(band.Right, tab.Right), std::max(band.Bottom, tab.Bottom) };
}

// ---- filling objects before they print ----------------------------------------

void TfrReport::EnterRect(StringList& lines, TfrView& view, ReportViewServices* services)
{
    // A bound field is looked up only with services and a non-empty DataField.
    const db::Field* field = nullptr;
    if (services && !view.DataField.empty())
        field = services->BoundField(view);
    if (auto* picture = dynamic_cast<TfrPictureView*>(&view)) {
        if (!field) {
            // With no field, the first line is the file name. A blank line leaves the current
            // picture as it is.
            std::string name = view.Lines.empty() ? std::string() : view.Lines.front();
            const auto first = name.find_first_not_of(" \t");
            if (first != std::string::npos) {
                // The length runs from the first to the last non-blank character inclusive, so "
                // a.png " becomes "a.png".
                name = name.substr(first, name.find_last_not_of(" \t") - first + 1);
                picture->LoadFromFileName(name, services);
            }
        } else if (isTextField(field->type())) {
            picture->LoadFromFileName(field->asString(), services);
        } else if (isBlobField(field->type())) {
            picture->LoadFromBlob(*field);
        }
    } else if (field && isBlobField(field->type())) {
        view.LoadFromBlob(*field);
    }
    // The callback runs last, so it sees the picture already loaded.
    if (OnEnterRect)
        OnEnterRect(lines, view);
}

} // namespace omx::report
