// PNG reader and writer over libpng. libpng leaves its error paths by
// longjmp, so every call into it that may fail sits in a small C-style
// function below that holds no C++ object; the C++ code around them only
// sees return codes.
#include "base/engine_failure.h"
#include "imaging/image_error.h"
#include "imaging/image_stream.h"
#include "imaging/picture_types.h"
#include "imaging/quantizer.h"
#include "imaging/readers.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <vector>

namespace omx::imaging
{

// Reads eight bytes and then steps back by the count actually read, so the position is unchanged
// even on a short stream. All eight bytes must be present, but only the first four are compared
// with the signature.
bool IsPngStream(ImageStream& stream)
{
    uint8_t sig[8] = {};
    const size_t got = stream.read(sig, 8);
    stream.skip(-static_cast<int64_t>(got));
    return got == 8 && png_sig_cmp(sig, 0, 4) == 0;
}

namespace
{

// ---- reading ---------------------------------------------------------

enum class PngOutcome { Ok, Error, ShortRead };

// Everything the C-style read functions touch: plain data only.
struct PngReadJob {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ImageStream* stream = nullptr;
    // Set by pngReadData before it jumps, so outcomeAfterJump can tell a truncated stream apart
    // from a libpng error.
    bool shortRead = false;
    // A failure of the program's kind, thrown once libpng has returned.
    std::exception_ptr* failure = nullptr;
    bool outOfMemory = false; // an allocation within the bound failed
    // Header facts.
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0, interlace = 0, passes = 1, channels = 0;
    png_uint_32 ppmX = 0, ppmY = 0;
    // Row destinations, filled by the C++ side between the two phases.
    uint8_t* bitmapBase = nullptr;
    size_t bitmapStride = 0;
    uint8_t* alphaBase = nullptr;
    size_t alphaStride = 0;
    uint8_t* work = nullptr; // 4-channel row buffer or whole picture
    bool alphaFull = false;
    // Points at the caller's flag. pngReadError sets it, and the row loop stops at its next check
    // once it is set.
    bool* abort = nullptr;
};

// libpng calls this for every read. A stream exception is kept in *failure rather than unwinding
// through libpng's frames, and is then treated as a short read: shortRead is set and control jumps
// back to the setjmp of the running phase.
void pngReadData(png_structp png, png_bytep data, png_size_t length)
{
    auto* job = static_cast<PngReadJob*>(png_get_io_ptr(png));
    size_t got = 0;
    try {
        got = job->stream->read(data, length);
    } catch (...) {
        KeepEngineFailure(*job->failure);
        got = 0;
    }
    if (got != length) {
        job->shortRead = true;
        png_longjmp(png, 1);
    }
}

// Setting the caller's abort flag before the jump makes ReadPngStream refuse the picture as
// damaged data at its end.
void pngReadError(png_structp png, png_const_charp)
{
    auto* job = static_cast<PngReadJob*>(png_get_error_ptr(png));
    *job->abort = true;
    png_longjmp(png, 1);
}

// Warnings are ignored, so they never stop a read or a write.
void pngWarning(png_structp, png_const_charp)
{
}

// libpng's allocations while reading: a chunk that claims more bytes than
// any picture needs (a text of a gigabyte) is refused, and libpng then
// skips the chunk instead of clearing that much memory.
constexpr png_alloc_size_t kMaxLibpngAllocation = 32u << 20;

// A malloc failure within the bound is recorded in outOfMemory. ReadPngStream turns it into
// std::bad_alloc after libpng is destroyed, unless another failure was already kept.
png_voidp pngBoundedMalloc(png_structp png, png_alloc_size_t size)
{
    if (size > kMaxLibpngAllocation)
        return nullptr;
    png_voidp p = std::malloc(size);
    if (!p)
        if (auto* job = static_cast<PngReadJob*>(png_get_mem_ptr(png)))
            job->outOfMemory = true;
    return p;
}

void pngFree(png_structp, png_voidp p)
{
    std::free(p);
}

PngOutcome outcomeAfterJump(const PngReadJob* job)
{
    return job->shortRead ? PngOutcome::ShortRead : PngOutcome::Error;
}

// Phase 1: header, transformations, picture facts.
PngOutcome pngReadHeaderC(PngReadJob* job)
{
    // setjmp returns nonzero when pngReadData or pngReadError jumps back. This function holds no
    // C++ object, so nothing needs destroying on that path.
    if (setjmp(png_jmpbuf(job->png)))
        return outcomeAfterJump(job);
    png_structp png = job->png;
    png_infop info = job->info;
    png_set_read_fn(png, job, pngReadData);
    // Width and height are limited before png_read_info, so an oversized header fails inside
    // libpng and lands at the setjmp above.
    const PictureLimits& limits = pictureLimits();
    png_set_user_limits(png, static_cast<png_uint_32>(limits.maxDimension),
        static_cast<png_uint_32>(limits.maxDimension));
    png_read_info(png, info);
    png_get_IHDR(png, info, &job->width, &job->height, &job->bitDepth, &job->colorType,
        &job->interlace, nullptr, nullptr);
    // The transforms below aim at one channel of 1 bit or at 8-bit BGR(A). For example, a 4-bit
    // palette picture is expanded to RGB, 16-bit samples are stripped to 8, and 8-bit gray becomes
    // RGB. 1-bit gray and 1-bit palette pictures stay packed in one channel.
    const int depth = job->bitDepth, type = job->colorType;
    if ((type == PNG_COLOR_TYPE_PALETTE && depth >= 2)
        || (type == PNG_COLOR_TYPE_GRAY && depth >= 2 && depth <= 7))
        png_set_expand(png);
    if (depth == 16)
        png_set_strip_16(png);
    if (depth >= 2 && depth <= 7)
        png_set_packing(png);
    if ((type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) && depth > 1)
        png_set_gray_to_rgb(png);
    if (depth > 1)
        png_set_bgr(png);
    // With interlace handling libpng returns whole rows on every pass: seven for Adam7, one
    // otherwise. Phase 2 therefore loops passes times over every row.
    job->passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // The channel count is read after png_read_update_info, so it reflects the transforms set
    // above.
    job->channels = png_get_channels(png, info);
    job->ppmX = png_get_x_pixels_per_meter(png, info);
    job->ppmY = png_get_y_pixels_per_meter(png, info);
    return PngOutcome::Ok;
}

// Splits a BGRA work row into the 3-byte bitmap row and the alpha row. alphaFull becomes true as
// soon as any pixel is not fully opaque.
void splitBgra(PngReadJob* job, const uint8_t* src, png_uint_32 y)
{
    uint8_t* dst = job->bitmapBase + job->bitmapStride * y;
    uint8_t* a = job->alphaBase + job->alphaStride * y;
    for (png_uint_32 x = 0; x < job->width; ++x) {
        dst[3 * x] = src[4 * x];
        dst[3 * x + 1] = src[4 * x + 1];
        dst[3 * x + 2] = src[4 * x + 2];
        a[x] = src[4 * x + 3];
        if (src[4 * x + 3] != 255)
            job->alphaFull = true;
    }
}

// Phase 2: the rows of every pass, then the end of the file.
PngOutcome pngReadRowsC(PngReadJob* job)
{
    if (setjmp(png_jmpbuf(job->png)))
        return outcomeAfterJump(job);
    const bool four = job->channels == 4;
    const size_t workRow = size_t(job->width) * 4;
    for (int pass = 0; pass < job->passes; ++pass) {
        for (png_uint_32 y = 0; y < job->height; ++y) {
            if (*job->abort)
                return PngOutcome::Ok;
            if (four) {
                // For interlaced files each pass writes only its own pixels into the row, so every
                // row keeps its own slot in the whole-picture buffer. Otherwise one slot is
                // reused. splitBgra runs after every pass, so the last pass leaves the final
                // values.
                uint8_t* row = job->work + (job->interlace ? workRow * y : 0);
                png_read_row(job->png, row, nullptr);
                splitBgra(job, row, y);
            } else {
                // Three-channel and one-bit rows are decoded directly into the bitmap's scan
                // lines.
                png_read_row(job->png, job->bitmapBase + job->bitmapStride * y, nullptr);
            }
        }
    }
    // png_read_end reads the chunks that follow the image data. It is skipped once the read is
    // aborted.
    if (!*job->abort)
        png_read_end(job->png, nullptr);
    return PngOutcome::Ok;
}

// Texts are copied as key/value pairs in libpng's order. A null key or text becomes an empty
// string, and text_length keeps values that contain zero bytes.
void copyTexts(PngReadJob& job, TIOParamsVals& params)
{
    params.PngTextKeys.clear();
    params.PngTextValues.clear();
    png_textp texts = nullptr;
    int count = 0;
    png_get_text(job.png, job.info, &texts, &count);
    for (int i = 0; i < count; ++i) {
        params.PngTextKeys.emplace_back(texts[i].key ? texts[i].key : "");
        params.PngTextValues.emplace_back(
            texts[i].text ? std::string(texts[i].text, texts[i].text_length) : std::string());
    }
}

// The palette stays empty for non-palette types. Colours are stored in BGR form.
void copyPalette(PngReadJob& job, TIOParamsVals& params)
{
    params.Palette.clear();
    if (job.colorType != PNG_COLOR_TYPE_PALETTE)
        return;
    png_colorp pal = nullptr;
    int n = 0;
    if (png_get_PLTE(job.png, job.info, &pal, &n) & PNG_INFO_PLTE)
        for (int i = 0; i < n; ++i)
            params.Palette.push_back(bgrFromRgb(pal[i].red, pal[i].green, pal[i].blue));
}

// Example: 3780 ppm gives 3780 / 100 × 2.54 = 96.01, which rounds to 96. A missing pHYs (0 ppm),
// or any value below 20 ppm, rounds to 0 and is reported as 300.
int dpiFromPpm(png_uint_32 ppm)
{
    const int dpi = static_cast<int>(std::nearbyint(double(ppm) / 100.0 * 2.54));
    return dpi == 0 ? 300 : dpi;
}

// These are the samples of the stored file, not of the decoded bitmap: palette and gray types
// report 1.
int samplesForColorType(int type)
{
    switch (type) {
    case PNG_COLOR_TYPE_RGB:
        return 3;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return 2;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return 4;
    default:
        return 1;
    }
}

// Sizes the bitmap and alpha and points the job at them. False when the
// picture is out of range.
bool preparePicture(PngReadJob& job, TTQBitmap& bitmap, TIOParamsVals& params,
    std::unique_ptr<TTQBitmap>& alpha, std::vector<uint8_t>& work)
{
    // params is filled before the range checks, so a refused picture still reports its header
    // facts and palette.
    params.Width = static_cast<int>(job.width);
    params.Height = static_cast<int>(job.height);
    params.BitsPerSample = job.bitDepth;
    params.SamplesPerPixel = samplesForColorType(job.colorType);
    params.DpiX = dpiFromPpm(job.ppmX);
    params.DpiY = dpiFromPpm(job.ppmY);
    copyPalette(job, params);
    params.PngInterlaced = job.interlace != PNG_INTERLACE_NONE;
    // Deflate makes at most 1032 bytes from one, eight pixels a byte at most.
    if (!pictureSizeAllowed(job.width, job.height, job.bitDepth == 1 ? 1 : 24)
        || !pictureFitsData(job.width, job.height, job.stream->size(), 8256)) {
        params.Refusal = ImageRefusal::TooLarge;
        return false;
    }
    const bool oneBit = job.bitDepth == 1;
    // Only the layouts the transforms should produce are accepted: one channel at 1 bit, otherwise
    // three or four. Anything else is Unsupported. For example, 8-bit gray with alpha reaches 4
    // channels through gray_to_rgb and passes.
    if (job.channels != (oneBit ? 1 : job.channels == 4 ? 4 : 3)) {
        params.Refusal = ImageRefusal::Unsupported;
        return false;
    }
    bitmap.Allocate(1, 1, oneBit ? TPixelFormat::pf1bit : TPixelFormat::pf24bit);
    bitmap.Allocate(params.Width, params.Height);
    job.bitmapBase = bitmap.bits();
    job.bitmapStride = bitmap.stride();
    if (job.channels == 4) {
        // Four-channel pictures decode through a separate BGRA buffer. It holds one row, or width
        // × 4 × height bytes when the file is interlaced.
        work.assign(size_t(job.width) * 4 * (job.interlace ? job.height : 1), 0);
        job.work = work.data();
        if (!alpha)
            alpha = std::make_unique<TTQBitmap>();
        alpha->Allocate(params.Width, params.Height, TPixelFormat::pf8bit);
        // Alpha starts fully opaque with Full false. ReadPngStream copies alphaFull into Full
        // after the rows are read.
        alpha->Fill(255);
        alpha->Full = false;
        job.alphaBase = alpha->bits();
        job.alphaStride = alpha->stride();
    }
    return true;
}

} // namespace

void ReadPngStream(ImageStream& stream, TTQBitmap& bitmap, TIOParamsVals& params,
    std::unique_ptr<TTQBitmap>& alphaChannel, bool& abort)
{
    if (!IsPngStream(stream)) {
        refuse(abort, params.Refusal, ImageRefusal::BadSignature);
        return;
    }
    PngReadJob job;
    job.stream = &stream;
    job.abort = &abort;
    job.failure = &params.Failure;
    // &job is passed as both the error pointer and the memory pointer, so pngReadError and
    // pngBoundedMalloc can find the job.
    job.png = png_create_read_struct_2(
        PNG_LIBPNG_VER_STRING, &job, pngReadError, pngWarning, &job, pngBoundedMalloc, pngFree);
    if (job.png)
        job.info = png_create_info_struct(job.png);
    // A creation failure is reported as std::bad_alloc, after whatever was created has been freed.
    if (!job.png || !job.info) {
        png_destroy_read_struct(job.png ? &job.png : nullptr, nullptr, nullptr);
        throw std::bad_alloc();
    }
    std::vector<uint8_t> work;
    // preparePicture runs between the two C-style phases, so any exception it raises is caught
    // here, outside any setjmp frame.
    if (pngReadHeaderC(&job) == PngOutcome::Ok) {
        params.PngColorType = job.colorType;
        copyTexts(job, params);
        bool prepared = false;
        try {
            prepared = preparePicture(job, bitmap, params, alphaChannel, work);
        } catch (...) {
            KeepEngineFailure(params.Failure);
            params.Refusal = ImageRefusal::OutOfMemory;
            prepared = false;
        }
        if (!prepared)
            refuse(abort, params.Refusal, ImageRefusal::DamagedData);
        else {
            // The outcome of the rows phase is not inspected. Errors show up through abort, the
            // kept failure or outOfMemory.
            pngReadRowsC(&job);
            if (job.channels == 4 && alphaChannel)
                alphaChannel->Full = job.alphaFull;
        }
    }
    // libpng is destroyed before anything is thrown, so its memory is freed on every path.
    png_destroy_read_struct(&job.png, &job.info, nullptr);
    if (job.outOfMemory && !params.Failure)
        params.Failure = std::make_exception_ptr(std::bad_alloc());
    ThrowKeptFailure(params.Failure);
    if (abort)
        refuse(abort, params.Refusal, ImageRefusal::DamagedData);
}

// ---- writing ---------------------------------------------------------------

namespace
{

// Plain data read by pngWriteC and its callbacks. setupJob fills it completely before the libpng
// structs exist.
struct PngWriteJob {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ImageStream* stream = nullptr;
    bool* abort = nullptr;
    std::exception_ptr failure; // of the program's kind, thrown after libpng
    // Header.
    png_uint_32 width = 0, height = 0;
    int bitDepth = 8, colorType = PNG_COLOR_TYPE_RGB;
    bool interlace = false;
    png_uint_32 ppmX = 0, ppmY = 0;
    // The value -1 leaves the filter choice to libpng.
    int filter = -1;
    int compression = 5;
    bool bgr = true;
    bool packing = false; // rows of one byte per pixel for depths below 8
    png_color palette[256];
    int paletteCount = 0;
    // When set, a tRNS chunk makes palette entry 0 fully transparent.
    bool hasTrns = false;
    png_color_16 background {};
    png_text* texts = nullptr;
    int textCount = 0;
    // Row source: fills and returns row y.
    const uint8_t* (*row)(void* ctx, png_uint_32 y) = nullptr;
    void* rowCtx = nullptr;
};

// Once abort is set, further data is dropped, and the row loop in pngWriteC stops at its next
// check.
void pngWriteData(png_structp png, png_bytep data, png_size_t length)
{
    auto* job = static_cast<PngWriteJob*>(png_get_io_ptr(png));
    if (*job->abort)
        return;
    // No exception may cross libpng's frames: a failing stream stops the
    // writing as a short write does.
    size_t written = 0;
    try {
        written = job->stream->write(data, length);
    } catch (...) {
        KeepEngineFailure(job->failure);
        written = 0;
    }
    if (written != length)
        *job->abort = true;
}

void pngFlush(png_structp)
{
}

// A libpng error jumps back to pngWriteC, which then returns false.
void pngWriteError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

// Returns false on a libpng error.
bool pngWriteC(PngWriteJob* job)
{
    if (setjmp(png_jmpbuf(job->png)))
        return false;
    png_structp png = job->png;
    png_infop info = job->info;
    png_set_write_fn(png, job, pngWriteData, pngFlush);
    png_set_IHDR(png, info, job->width, job->height, job->bitDepth, job->colorType,
        job->interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
        PNG_FILTER_TYPE_DEFAULT);
    if (job->paletteCount > 0)
        png_set_PLTE(png, info, job->palette, job->paletteCount);
    // A single tRNS value of 0 makes palette entry 0 transparent and leaves every other entry
    // opaque.
    if (job->hasTrns) {
        png_byte trans[1] = { 0 };
        png_set_tRNS(png, info, trans, 1, nullptr);
    }
    png_set_pHYs(png, info, job->ppmX, job->ppmY, PNG_RESOLUTION_METER);
    if (job->filter >= 0)
        png_set_filter(png, PNG_FILTER_TYPE_BASE, job->filter);
    // bKGD is always written. Palette pictures use only background.index; the other types use the
    // 16-bit colour fields.
    png_set_bKGD(png, info, &job->background);
    png_set_compression_level(png, job->compression);
    // Bitmap rows are in BGR order, so libpng swaps them to RGB while writing. setupJob clears
    // this flag for gray and palette rows.
    if (job->bgr)
        png_set_bgr(png);
    if (job->packing)
        png_set_packing(png);
    if (job->textCount > 0)
        png_set_text(png, info, job->texts, job->textCount);
    png_write_info(png, info);
    const int passes = png_set_interlace_handling(png);
    // With Adam7 the row source is asked for every row once per pass, seven times in all.
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < job->height; ++y) {
            // Returning true on abort means WritePngStream throws only a kept stream failure, not
            // EInvalidGraphic.
            if (*job->abort)
                return true;
            png_write_row(png, const_cast<png_bytep>(job->row(job->rowCtx, y)));
        }
    if (!*job->abort)
        png_write_end(png, info);
    return true;
}

// The row source of the writer: turns bitmap rows into PNG rows.
struct RowMaker {
    enum class Kind { Straight, Rgba, PaletteFrom24, PaletteFrom8 };
    Kind kind = Kind::Straight;
    const TTQBitmap* bitmap = nullptr;
    const TTQBitmap* alpha = nullptr;
    const TIEQuantizer* quantizer = nullptr;
    int replaceIndex0 = 0; // for 8-bit pictures with alpha
    std::vector<uint8_t> buffer;

    // The buffer is reused for every row, so each returned pointer is valid only until the next
    // call.
    const uint8_t* make(png_uint_32 y)
    {
        const uint8_t* src = bitmap->scanLine(static_cast<int>(y));
        const int w = bitmap->width();
        switch (kind) {
        case Kind::Straight:
            return src;
        // Joins BGR and alpha into BGRA, which png_set_bgr writes as RGBA.
        case Kind::Rgba: {
            const uint8_t* a = alpha->scanLine(static_cast<int>(y));
            for (int x = 0; x < w; ++x) {
                std::memcpy(&buffer[4 * x], src + 3 * x, 3);
                buffer[4 * x + 3] = a[x];
            }
            return buffer.data();
        }
        // With alpha, opaque pixels take the quantizer index shifted up by one, because entry 0 is
        // the transparent background. Every other pixel becomes 0. Example: index 3 gives 4, and
        // 254 and 255 both give 255.
        case Kind::PaletteFrom24: {
            const uint8_t* a = alpha ? alpha->scanLine(static_cast<int>(y)) : nullptr;
            for (int x = 0; x < w; ++x) {
                const int idx = quantizer->ColorIndex(src[3 * x], src[3 * x + 1], src[3 * x + 2]);
                buffer[x]
                    = static_cast<uint8_t>(a ? (a[x] == 255 ? std::min(idx + 1, 255) : 0) : idx);
            }
            return buffer.data();
        }
        // Source values are used as palette indexes. With alpha, value 0 would hit the transparent
        // entry, so it is replaced by replaceIndex0.
        case Kind::PaletteFrom8:
            for (int x = 0; x < w; ++x)
                buffer[x] = (alpha && src[x] == 0) ? static_cast<uint8_t>(replaceIndex0) : src[x];
            return buffer.data();
        }
        return src;
    }

    // A plain function usable as PngWriteJob::row, with ctx being the RowMaker.
    static const uint8_t* call(void* ctx, png_uint_32 y)
    {
        return static_cast<RowMaker*>(ctx)->make(y);
    }
};

// Example: 96 dpi gives 9600 / 2.54 = 3779.53, which rounds to 3780. A negative dpi clamps to 0.
png_uint_32 ppmFromDpi(int dpi)
{
    // pHYs holds at most 2^31 - 1 pixels per metre.
    const double ppm = std::nearbyint(dpi * 100.0 / 2.54);
    return static_cast<png_uint_32>(std::clamp(ppm, 0.0, 2147483647.0));
}

// Entry 1..254 of the palette nearest to entry 0 (first on a tie); 0 when
// none is nearer than 100000 by squared distance.
int nearestToEntry0(const png_color* pal, int count)
{
    int best = 0;
    int bestDist = 100000;
    for (int i = 1; i < std::min(count, 255); ++i) {
        const int dr = pal[i].red - pal[0].red, dg = pal[i].green - pal[0].green,
                  db = pal[i].blue - pal[0].blue;
        const int d = dr * dr + dg * dg + db * db;
        if (d < bestDist) {
            bestDist = d;
            best = i;
        }
    }
    return best;
}

// Owns everything the job points at: the converted copy, the quantizer, the row buffer and the
// text records. It must outlive pngWriteC.
struct WriterSetup {
    TTQBitmap copy; // working copy when the bitmap's format does not fit
    const TTQBitmap* work = nullptr;
    std::unique_ptr<TIEQuantizer> quantizer;
    RowMaker rows;
    std::vector<png_text> texts;
};

// A copy is made only when the format does not fit. A 1-bit request on a non-1-bit bitmap gives a
// 1-bit copy. Other requests on a 1-bit bitmap, and any 32-bit bitmap, give 24-bit copies.
// Otherwise the caller's bitmap is used as it is.
void chooseWorkingBitmap(WriterSetup& w, const TTQBitmap& bitmap, const TIOParamsVals& params)
{
    w.work = &bitmap;
    const bool oneBit = bitmap.pixelFormat() == TPixelFormat::pf1bit;
    if (params.BitsPerSample == 1 && !oneBit) {
        w.copy = bitmap;
        w.copy.setPixelFormat(TPixelFormat::pf1bit);
        w.work = &w.copy;
    } else if (params.BitsPerSample != 1 && oneBit) {
        w.copy = bitmap;
        w.copy.setPixelFormat(TPixelFormat::pf24bit);
        w.work = &w.copy;
    } else if (bitmap.pixelFormat() == TPixelFormat::pf32bit) {
        w.copy = bitmap;
        w.copy.setPixelFormat(TPixelFormat::pf24bit);
        w.work = &w.copy;
    }
}

void setupPalette(
    PngWriteJob& job, WriterSetup& w, const TIOParamsVals& params, const TTQBitmap* alpha)
{
    std::vector<BgrColor> pal;
    if (!alpha) {
        // A palette may hold no more entries than the bit depth can index.
        const int n = 1 << job.bitDepth;
        w.quantizer = std::make_unique<TIEQuantizer>(*w.work, -1, n, pal);
        for (int i = 0; i < n; ++i) {
            const BgrColor c = size_t(i) < pal.size() ? pal[i] : BgrColor {};
            job.palette[i] = png_color { c.r, c.g, c.b };
        }
        job.paletteCount = n;
    } else {
        // With alpha the file is always 8-bit. Entry 0 is the background, made transparent by
        // tRNS, and the quantizer's colours follow from entry 1. Example: BitsPerSample 4 gives 16
        // colours and 17 entries; 8 gives 255 colours and 256 entries.
        job.bitDepth = 8;
        const int n = std::min(1 << std::clamp(params.BitsPerSample, 0, 8), 255);
        w.quantizer = std::make_unique<TIEQuantizer>(*w.work, -1, n, pal);
        const BgrColor bg = params.PngBackground;
        job.palette[0] = png_color { bg.r, bg.g, bg.b };
        for (int i = 1; i < 256; ++i) {
            const BgrColor c = size_t(i - 1) < pal.size() ? pal[i - 1] : BgrColor {};
            job.palette[i] = png_color { c.r, c.g, c.b };
        }
        job.paletteCount = std::min(n + 1, 256);
        job.hasTrns = true;
    }
    // The index comes from the quantizer's own numbering, looked up in the same b, g, r order as
    // the pixel rows.
    job.background.index = static_cast<png_byte>(w.quantizer->ColorIndex(
        params.PngBackground.b, params.PngBackground.g, params.PngBackground.r));
    const bool from24 = w.work->pixelFormat() == TPixelFormat::pf24bit;
    w.rows.kind = from24 ? RowMaker::Kind::PaletteFrom24 : RowMaker::Kind::PaletteFrom8;
    w.rows.quantizer = w.quantizer.get();
    w.rows.alpha = alpha;
    // replaceIndex0 is needed only for 8-bit sources with alpha, where it stands in for value 0.
    if (!from24 && alpha)
        w.rows.replaceIndex0 = nearestToEntry0(job.palette, job.paletteCount);
}

void setupJob(PngWriteJob& job, WriterSetup& w, const TIOParamsVals& params, const TTQBitmap* alpha)
{
    const TTQBitmap& work = *w.work;
    job.width = static_cast<png_uint_32>(work.width());
    job.height = static_cast<png_uint_32>(work.height());
    const bool oneBit = work.pixelFormat() == TPixelFormat::pf1bit;
    w.rows.bitmap = &work;
    // width × 4 + 4 bytes holds the longest row the RowMaker builds, which is four bytes a pixel
    // for RGBA.
    w.rows.buffer.assign(size_t(work.width()) * 4 + 4, 0);
    // Three layouts are possible. One sample from a 1-bit bitmap gives 1-bit gray. One sample
    // otherwise gives a palette. Everything else gives 8-bit RGB, or RGBA when alpha is present.
    if (params.SamplesPerPixel == 1 && oneBit) {
        job.colorType = PNG_COLOR_TYPE_GRAY;
        job.bitDepth = 1;
        job.bgr = false;
    } else if (params.SamplesPerPixel == 1) {
        job.colorType = PNG_COLOR_TYPE_PALETTE;
        job.bitDepth = std::clamp(params.BitsPerSample, 1, 8);
        // Depths a palette cannot use become 8: BitsPerSample 3 or 6 gives 8, and 0 or below gives
        // 1.
        if (job.bitDepth != 1 && job.bitDepth != 2 && job.bitDepth != 4)
            job.bitDepth = 8;
        job.bgr = false;
        setupPalette(job, w, params, alpha);
        // packing is decided after setupPalette, because setupPalette may force the depth to 8.
        job.packing = job.bitDepth < 8;
    } else {
        job.colorType = alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
        job.bitDepth = 8;
        w.rows.kind = alpha ? RowMaker::Kind::Rgba : RowMaker::Kind::Straight;
        w.rows.alpha = alpha;
    }
    if (job.colorType != PNG_COLOR_TYPE_PALETTE) {
        const BgrColor bg = params.PngBackground;
        // Multiplying by 257 maps 0..255 onto 0..65535 (255 × 257 = 65535). 1-bit gray takes 1
        // when green is above 127.
        job.background.red = static_cast<png_uint_16>(bg.r * 257);
        job.background.green = static_cast<png_uint_16>(bg.g * 257);
        job.background.blue = static_cast<png_uint_16>(bg.b * 257);
        job.background.gray = static_cast<png_uint_16>(
            (job.colorType == PNG_COLOR_TYPE_GRAY && job.bitDepth == 1) ? (bg.g > 127 ? 1 : 0)
                                                                        : bg.g * 257);
    }
    job.interlace = params.PngInterlaced;
    job.ppmX = ppmFromDpi(params.DpiX);
    job.ppmY = ppmFromDpi(params.DpiY);
    static const int filters[] = { PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_PAETH };
    // PngFilter 0, 1 and 2 pick none, sub and Paeth. Any other value keeps -1.
    job.filter = (params.PngFilter >= 0 && params.PngFilter <= 2) ? filters[params.PngFilter] : -1;
    job.compression = std::clamp(params.PngCompression, 0, 9);
    // Keys and values are paired by index, and extra entries in the longer list are dropped. The
    // records point into the strings held by params, so params must stay unchanged until writing
    // ends.
    const size_t n = std::min(params.PngTextKeys.size(), params.PngTextValues.size());
    for (size_t i = 0; i < n; ++i) {
        png_text t {};
        t.compression = PNG_TEXT_COMPRESSION_NONE;
        t.key = const_cast<char*>(params.PngTextKeys[i].c_str());
        t.text = const_cast<char*>(params.PngTextValues[i].c_str());
        t.text_length = params.PngTextValues[i].size();
        w.texts.push_back(t);
    }
    job.texts = w.texts.data();
    job.textCount = static_cast<int>(w.texts.size());
    job.row = &RowMaker::call;
    job.rowCtx = &w.rows;
}

} // namespace

void WritePngStream(ImageStream& stream, const TTQBitmap& bitmap, const TIOParamsVals& params,
    const TTQBitmap* alphaChannel, bool& abort)
{
    if (alphaChannel
        && (alphaChannel->width() != bitmap.width() || alphaChannel->height() != bitmap.height()
            || alphaChannel->pixelFormat() != TPixelFormat::pf8bit))
        alphaChannel = nullptr; // an alpha bitmap that does not fit the picture is not written
    PngWriteJob job;
    job.stream = &stream;
    job.abort = &abort;
    WriterSetup setup;
    // Setup runs before libpng is created, so an exception from copying or quantizing leaves no
    // libpng struct behind.
    chooseWorkingBitmap(setup, bitmap, params);
    setupJob(job, setup, params, alphaChannel);
    job.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngWriteError, pngWarning);
    if (job.png)
        job.info = png_create_info_struct(job.png);
    if (!job.png || !job.info) {
        png_destroy_write_struct(job.png ? &job.png : nullptr, nullptr);
        throw std::bad_alloc();
    }
    const bool ok = pngWriteC(&job);
    png_destroy_write_struct(&job.png, &job.info);
    // A kept stream failure is thrown first, ahead of the libpng error.
    ThrowKeptFailure(job.failure);
    if (!ok)
        throw EInvalidGraphic("Error on creating PNG");
}

} // namespace omx::imaging
