/*
 * Holds a picture as a bitmap with an optional 8-bit alpha bitmap, or as a metafile, and loads,
 * copies and saves it. LoadFromFile and LoadFromStream take a type number from the extension or
 * the content, then LoadByType runs that type's reader. The reader fills m_bitmap, m_params and
 * m_alpha and sets m_abort when it refuses. A failed load leaves m_badImage set and shows a fixed
 * marker bitmap, while an out-of-memory failure clears the view and rethrows. m_refusal keeps the
 * reason readable afterwards.
 */
#include "imaging/image_view.h"

#include "base/engine_failure.h"
#include "imaging/image_stream.h"
#include "imaging/picture_types.h"
#include "imaging/readers.h"

#include <array>
#include <filesystem>
#include <new>

namespace omx::imaging
{

const TTQBitmap& badImageBitmap()
{
    // A small grey-framed white square with a red cross.
    static const TTQBitmap bitmap = [] {
        TTQBitmap b;
        constexpr int n = 24;
        b.Allocate(n, n, TPixelFormat::pf24bit);
        b.Fill(255);
        for (int i = 0; i < n; ++i) {
            const BgrColor grey { 128, 128, 128 };
            b.setPixel(i, 0, grey);
            b.setPixel(i, n - 1, grey);
            b.setPixel(0, i, grey);
            b.setPixel(n - 1, i, grey);
        }
        // The diagonals run from 4 to n - 5, leaving a four-pixel margin inside the frame.
        for (int i = 4; i < n - 4; ++i) {
            b.setPixel(i, i, BgrColor { 0, 0, 255 });
            b.setPixel(n - 1 - i, i, BgrColor { 0, 0, 255 });
        }
        return b;
    }();
    return bitmap;
}

TTQImageView::TTQImageView()
{
    // A new view holds a 1 x 1 bitmap rather than an empty one.
    m_bitmap.Allocate(1, 1, TPixelFormat::pf24bit);
}

int TTQImageView::ImageWidth() const
{
    return m_isMeta && m_meta ? m_meta->width() : m_bitmap.width();
}

int TTQImageView::ImageHeight() const
{
    return m_isMeta && m_meta ? m_meta->height() : m_bitmap.height();
}

void TTQImageView::Assign(const TTQImageView& source)
{
    // Clear would wipe the source if it were this view, so assigning a view to itself does
    // nothing.
    if (&source == this)
        return;
    Clear();
    // Only these description fields are copied; the other fields of m_params keep this view's
    // values.
    m_params.BitsPerSample = source.m_params.BitsPerSample;
    m_params.SamplesPerPixel = source.m_params.SamplesPerPixel;
    m_params.Width = source.m_params.Width;
    m_params.Height = source.m_params.Height;
    m_params.FileType = source.m_params.FileType;
    m_isMeta = source.m_isMeta;
    m_badImage = source.m_badImage;
    if (source.m_isMeta && source.m_meta) {
        // A metafile source is deep-copied, and the bitmap stays the 1 x 1 one Clear left.
        m_meta = std::make_unique<TMetafile>(*source.m_meta);
        return;
    }
    m_bitmap = source.m_bitmap;
    if (source.m_alpha)
        m_alpha = std::make_unique<TTQBitmap>(*source.m_alpha);
}

void TTQImageView::Assign(const TTQBitmap& source)
{
    Clear();
    m_badImage = false;
    m_params.Width = source.width();
    m_params.Height = source.height();
    // A bitmap assigned directly counts as a BMP picture.
    m_params.FileType = ptBMP;
    m_bitmap = source;
}

void TTQImageView::Clear()
{
    m_meta.reset();
    m_isMeta = false;
    // Clearing leaves a 1 x 1 bitmap, not an empty one.
    m_bitmap.Allocate(1, 1);
    m_alpha.reset();
}

void TTQImageView::AssignAlphaChannel(const TTQBitmap& bitmap)
{
    RemoveAlphaChannel();
    auto alpha = std::make_unique<TTQBitmap>();
    const int w = m_bitmap.width(), h = m_bitmap.height();
    // The alpha always takes the current bitmap's size. A source of another size is resampled
    // nearest-neighbour: source width 2 onto bitmap width 4 gives source columns 0, 0, 1, 1.
    alpha->Allocate(w, h, TPixelFormat::pf8bit);
    const int sw = bitmap.width(), sh = bitmap.height();
    if (sw > 0 && sh > 0) {
        const bool same = sw == w && sh == h;
        for (int y = 0; y < h; ++y) {
            const int sy = same ? y : static_cast<int>(int64_t(y) * sh / h);
            uint8_t* dst = alpha->scanLine(y);
            for (int x = 0; x < w; ++x) {
                const int sx = same ? x : static_cast<int>(int64_t(x) * sw / w);
                // 8-bit sources give their raw byte; any other format gives the green channel of
                // each pixel.
                dst[x] = bitmap.pixelFormat() == TPixelFormat::pf8bit ? bitmap.scanLine(sy)[sx]
                                                                      : bitmap.pixel(sx, sy).g;
            }
        }
    }
    m_alpha = std::move(alpha);
}

void TTQImageView::FillWhite()
{
    m_bitmap.Fill(255);
}

int TTQImageView::FileImageType(const std::string& fileName)
{
    // The extension is passed with its leading dot.
    return ImageTypeFromExtension(std::filesystem::path(fileName).extension().string());
}

int TTQImageView::StreamImageType(ImageStream& stream)
{
    return ImageTypeFromStream(stream);
}

void TTQImageView::loadMetafile(ImageStream& stream)
{
    m_meta = std::make_unique<TMetafile>();
    // A metafile that fails to load, or loads empty, is refused as damaged data and dropped.
    if (!m_meta->loadFromStream(stream) || m_meta->empty()) {
        refuse(m_abort, m_params.Refusal, ImageRefusal::DamagedData);
        m_meta.reset();
        return;
    }
    m_isMeta = true;
    m_params.BitsPerSample = 8;
    m_params.SamplesPerPixel = 3;
    m_params.Width = m_meta->width() - 1;
    m_params.Height = m_meta->height() - 1;
}

void TTQImageView::LoadByType(ImageStream& stream, int type)
{
    using Loader = void (*)(TTQImageView&, ImageStream&);
    // Indexed by type number; 0 and 7 have no reader, and 9 and 10 both load metafiles.
    static const std::array<Loader, 11> loaders = {
        nullptr,
        [](TTQImageView& v, ImageStream& s) {
            int count = 0;
            ReadTiffStream(v.m_bitmap, s, count, v.m_params, v.m_abort);
        },
        [](TTQImageView& v, ImageStream& s) {
            int count = 0;
            ReadGifStream(s, v.m_bitmap, count, v.m_params, v.m_abort);
        },
        [](TTQImageView& v, ImageStream& s) {
            ReadJpegStream(s, v.m_bitmap, v.m_params, v.m_abort);
        },
        [](TTQImageView& v, ImageStream& s) {
            ReadPcxStream(s, v.m_bitmap, v.m_params, v.m_abort, s.remaining());
        },
        [](TTQImageView& v, ImageStream& s) {
            ReadBmpStream(s, v.m_bitmap, 0, v.m_params, v.m_abort);
        },
        [](TTQImageView& v, ImageStream& s) {
            ReadIcoStream(s, v.m_bitmap, v.m_params, v.m_alpha, v.m_abort);
        },
        nullptr,
        [](TTQImageView& v, ImageStream& s) {
            ReadPngStream(s, v.m_bitmap, v.m_params, v.m_alpha, v.m_abort);
            // A PNG alpha is kept only for colour types 6 and 4 when the reader marked it Full;
            // otherwise it is dropped.
            const bool hasAlphaType = v.m_params.PngColorType == 6 || v.m_params.PngColorType == 4;
            if (!(hasAlphaType && v.m_alpha && v.m_alpha->Full))
                v.m_alpha.reset();
        },
        [](TTQImageView& v, ImageStream& s) { v.loadMetafile(s); },
        [](TTQImageView& v, ImageStream& s) { v.loadMetafile(s); },
    };
    RemoveAlphaChannel();
    m_refusal = ImageRefusal::UnknownType;
    // Type 0 leaves the reason as UnknownType and the view's bitmap untouched.
    if (type == 0)
        return;
    m_isMeta = false;
    m_meta.reset();
    // The abort flag and the reader's reason are reset, so each load reports only its own refusal.
    m_abort = false;
    m_params.Refusal = ImageRefusal::None;
    if (type > 0 && type < static_cast<int>(loaders.size()) && loaders[type]) {
        loaders[type](*this, stream);
        // Not aborted means None; aborted takes the reader's reason, or DamagedData when the
        // reader gave none.
        m_refusal = !m_abort                         ? ImageRefusal::None
            : m_params.Refusal != ImageRefusal::None ? m_params.Refusal
                                                     : ImageRefusal::DamagedData;
    }
}

void TTQImageView::showBadImage()
{
    m_bitmap = badImageBitmap();
}

void TTQImageView::LoadFromFile(const std::string& fileName)
{
    // The view counts as bad until a load succeeds, so an unknown extension or a file that does
    // not open ends with the marker shown.
    m_badImage = true;
    RemoveAlphaChannel();
    m_abort = false;
    m_refusal = ImageRefusal::UnknownType;
    try {
        m_params.SetDefaults();
        m_params.FileType = FileImageType(fileName);
        if (m_params.FileType != 0) {
            FileImageStream file(fileName, FileImageStream::Mode::Read);
            if (file.isOpen()) {
                LoadByType(file, m_params.FileType);
                if (!m_abort) {
                    // The file name is kept only after a successful load.
                    m_params.FileName = fileName;
                    m_badImage = false;
                }
            }
        }
    } catch (...) {
        m_badImage = true;
        if (IsEngineFailure(std::current_exception())) {
            // Out of memory is no bad picture: the view is left empty and
            // the failure goes on to whoever loads.
            m_refusal = ImageRefusal::OutOfMemory;
            m_params.Failure = nullptr;
            Clear();
            throw;
        }
        // An exception that came after no refusal was recorded is reported as damaged data.
        if (m_refusal == ImageRefusal::None)
            m_refusal = ImageRefusal::DamagedData;
    }
    if (m_badImage)
        showBadImage();
}

void TTQImageView::LoadFromStream(ImageStream& stream)
{
    m_badImage = true;
    RemoveAlphaChannel();
    m_abort = false;
    m_refusal = ImageRefusal::UnknownType;
    try {
        m_params.SetDefaults();
        m_params.FileType = StreamImageType(stream);
        // The type comes from the content, and the reader then reads from the stream's current
        // position.
        LoadByType(stream, m_params.FileType);
        if (!m_abort)
            m_badImage = false;
    } catch (...) {
        m_badImage = true;
        if (IsEngineFailure(std::current_exception())) {
            // Out of memory is no bad picture: the view is left empty and
            // the failure goes on to whoever loads.
            m_refusal = ImageRefusal::OutOfMemory;
            m_params.Failure = nullptr;
            Clear();
            throw;
        }
        if (m_refusal == ImageRefusal::None)
            m_refusal = ImageRefusal::DamagedData;
    }
    if (m_badImage)
        showBadImage();
}

void TTQImageView::SaveToStream(ImageStream& stream, int type)
{
    if (type == 0)
        return;
    m_abort = false;
    const TPixelFormat pf = m_bitmap.pixelFormat();
    // Device and 32-bit bitmaps are converted to 24-bit in place, changing the view's own bitmap
    // before it is written.
    if (pf == TPixelFormat::pfDevice || pf == TPixelFormat::pf32bit)
        m_bitmap.setPixelFormat(TPixelFormat::pf24bit);
    if (m_bitmap.pixelFormat() == TPixelFormat::pf24bit) {
        m_params.BitsPerSample = 8;
        m_params.SamplesPerPixel = 3;
    }
    m_refusal = ImageRefusal::None;
    // Every type from 1 to 8, and 11, is written by WritePngStream; 9 and 10 save the metafile
    // when there is one, and any other type writes nothing.
    if ((type >= 1 && type <= 8) || type == 11) {
        WritePngStream(stream, m_bitmap, m_params, m_alpha.get(), m_abort);
        if (m_abort)
            m_refusal = ImageRefusal::WriteFailed;
    } else if (type == 9 || type == 10) {
        if (m_meta)
            m_meta->saveToStream(stream);
    }
}

} // namespace omx::imaging
