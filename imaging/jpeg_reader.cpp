// JPEG reader over libjpeg (release 6b interface, libjpeg-turbo's BGR
// output). Fatal library errors leave by longjmp into the C-style functions
// below, which hold no C++ object.
#include "base/engine_failure.h"
#include "imaging/image_stream.h"
#include "imaging/picture_types.h"
#include "imaging/readers.h"

#include <cstdio>
#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstring>
#include <exception>
#include <new>
#include <vector>

namespace omx::imaging
{

// Peeks at the first three bytes and steps back by as many as were read, so the stream is where it
// was even after a short read; the start-of-image marker FF D8 must be followed by the FF of the
// next marker.
bool IsJpegStream(ImageStream& stream)
{
    uint8_t b[3] = {};
    const size_t got = stream.read(b, 3);
    stream.skip(-static_cast<int64_t>(got));
    return got == 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF;
}

// Each of c, m and y is scaled by k / 255 with integer division, e.g. c = 200 with k = 128 gives
// 200 * 128 / 255 = 100 for that channel.
BgrColor ConvertCmykPixel(uint8_t c, uint8_t m, uint8_t y, uint8_t k)
{
    return BgrColor { uint8_t(y * k / 255), uint8_t(m * k / 255), uint8_t(c * k / 255) };
}

namespace
{

// Bytes read from the stream per refill of the library's input.
constexpr size_t kInputBufferSize = 4096;
// A picture with more scans than this is refused: every scan of a
// progressive file costs a pass over the whole coefficient buffer.
constexpr int kMaxScans = 1000;

// The library's manager must be the first member: errorExit casts the library's pointer back to
// this struct.
struct JpegErrorManager {
    jpeg_error_mgr pub;
    // Jump target for errorExit; each C-style function below sets it again, since a longjmp may
    // only go to a frame that is still running.
    jmp_buf jump;
    // The caller's abort flag, raised on every fatal error; jpegFinishC sets it to null so errors
    // while finishing do not raise it.
    bool* abort;
    bool outOfMemory = false; // the library's memory could not be had
};

// The library's source manager comes first, for the same cast as the error manager.
struct JpegSource {
    jpeg_source_mgr pub;
    ImageStream* stream;
    std::exception_ptr* failure; // where a failure of the program's kind waits
    JOCTET buffer[kInputBufferSize];
    // True until the first refill: an empty first read is a fatal error, a later one an early end.
    bool startOfFile;
};

// Records an out-of-memory code, raises abort and jumps back into whichever C-style function set
// the jump, which then returns false.
void errorExit(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    if (err->pub.msg_code == JERR_OUT_OF_MEMORY)
        err->outOfMemory = true;
    if (err->abort)
        *err->abort = true;
    longjmp(err->jump, 1);
}

// Warnings and traces, the early-end warning of fillInputBuffer included, are dropped.
void emitMessage(j_common_ptr, int)
{
}
void outputMessage(j_common_ptr)
{
}
// Leaves an empty message for any caller that formats one.
void formatMessage(j_common_ptr, char* buffer)
{
    buffer[0] = 0;
}
void resetErrorManager(j_common_ptr cinfo)
{
    cinfo->err->msg_code = 0;
    cinfo->err->num_warnings = 0;
}

void initSource(j_decompress_ptr cinfo)
{
    reinterpret_cast<JpegSource*>(cinfo->src)->startOfFile = true;
}

// Always returns TRUE with at least two bytes, so the library never suspends.
boolean fillInputBuffer(j_decompress_ptr cinfo)
{
    auto* src = reinterpret_cast<JpegSource*>(cinfo->src);
    size_t n = 0;
    try {
        n = src->stream->read(src->buffer, kInputBufferSize);
    } catch (...) {
        // No exception crosses the library: a failing stream ends the data;
        // out of memory is thrown once the library has returned.
        KeepEngineFailure(*src->failure);
        n = 0;
    }
    // Zero bytes also covers a stream that threw.
    if (n == 0) {
        if (src->startOfFile)
            ERREXIT(cinfo, JERR_INPUT_EMPTY);
        // A file that ends early gets an end marker, as the stdio source
        // does; the library then completes the picture itself.
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src->buffer[0] = 0xFF;
        src->buffer[1] = JPEG_EOI;
        n = 2;
    }
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = n;
    src->startOfFile = false;
    return TRUE;
}

// Skips `count` bytes by refilling as often as needed; e.g. 10000 bytes with 4096 buffered uses
// those 4096, a full refill of 4096, then skips 1808 of a third refill. Each refill yields bytes,
// so the loop always ends.
void skipInputData(j_decompress_ptr cinfo, long count)
{
    auto* src = reinterpret_cast<JpegSource*>(cinfo->src);
    if (count <= 0)
        return;
    while (count > static_cast<long>(src->pub.bytes_in_buffer)) {
        count -= static_cast<long>(src->pub.bytes_in_buffer);
        fillInputBuffer(cinfo);
    }
    src->pub.next_input_byte += count;
    src->pub.bytes_in_buffer -= static_cast<size_t>(count);
}

void termSource(j_decompress_ptr)
{
}

// Called by the library while it works; a file past kMaxScans scans ends as a fatal error through
// errorExit.
void progressMonitor(j_common_ptr cinfo)
{
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->input_scan_number > kMaxScans)
        ERREXIT(cinfo, JERR_NOTIMPL);
}

// Everything the library touches lives in one heap block owned by ReadJpegStream, so a longjmp
// never skips a C++ destructor and the pointers the library keeps into it stay valid.
struct JpegJob {
    jpeg_decompress_struct cinfo;
    JpegErrorManager err;
    JpegSource src;
    jpeg_progress_mgr progress;
    int scaleDenom = 1; // 0: chosen from the picture's size and autoArea
    int64_t autoArea = 0;
    J_DCT_METHOD dct = JDCT_ISLOW;
    // Filled by the header phase.
    int colorSpace = 0;
    bool cmykOutput = false;
    // Filled by the C++ side before decoding.
    uint8_t* base = nullptr;
    size_t stride = 0;
    // One CMYK row of four bytes a pixel; null when the output is BGR.
    JSAMPLE* work = nullptr;
    // Set when the scaled size is refused before decompression starts.
    bool tooLarge = false;
};

// Automatic scale: of 1, 2, 4 and 8, the denominator whose scaled area is
// closest to the wanted area (the first on a tie); 1 without a wanted area.
int automaticDenominator(j_decompress_ptr cinfo, int64_t area)
{
    if (area <= 0)
        return 1;
    int best = 1;
    int64_t bestDiff = INT64_MAX;
    // E.g. 4000 x 3000 wanting 1000000: areas 12000000, 3000000, 750000 and 187500 differ by
    // 11000000, 2000000, 250000 and 812500, so 4 is chosen.
    for (int d : { 1, 2, 4, 8 }) {
        const int64_t scaled = int64_t(cinfo->image_width / d) * (cinfo->image_height / d);
        const int64_t diff = scaled > area ? scaled - area : area - scaled;
        if (diff < bestDiff) {
            bestDiff = diff;
            best = d;
        }
    }
    return best;
}

// Header phase: false when the library gave up.
bool jpegHeaderC(JpegJob* job)
{
    // A fatal error anywhere below lands here.
    if (setjmp(job->err.jump))
        return false;
    j_decompress_ptr cinfo = &job->cinfo;
    jpeg_read_header(cinfo, TRUE);
    job->colorSpace = cinfo->jpeg_color_space;
    // CMYK and YCCK are decoded to CMYK and converted per row; any other space comes out as BGR
    // bytes, the 24-bit bitmap's own order.
    switch (cinfo->jpeg_color_space) {
    case JCS_CMYK:
    case JCS_YCCK:
        cinfo->out_color_space = JCS_CMYK;
        job->cmykOutput = true;
        break;
    default:
        cinfo->out_color_space = JCS_EXT_BGR;
        break;
    }
    cinfo->dct_method = job->dct;
    cinfo->scale_num = 1;
    cinfo->scale_denom = static_cast<unsigned>(
        job->scaleDenom ? job->scaleDenom : automaticDenominator(cinfo, job->autoArea));
    // Works out the scaled size, so the size check below sees what will actually be decoded.
    jpeg_calc_output_dimensions(cinfo);
    // Decoded into a bitmap of 24 bits a pixel.
    if (!pictureSizeAllowed(cinfo->output_width, cinfo->output_height, 24)) {
        job->tooLarge = true;
        return false;
    }
    jpeg_start_decompress(cinfo);
    return true;
}

// Scan lines straight into the bitmap's rows (top-down), or through the
// work row for CMYK.
bool jpegRowsC(JpegJob* job)
{
    if (setjmp(job->err.jump))
        return false;
    j_decompress_ptr cinfo = &job->cinfo;
    // Checks abort before every batch, so a raised flag stops decoding between rows.
    while (cinfo->output_scanline < cinfo->output_height) {
        if (*job->err.abort)
            return false;
        const JDIMENSION y = cinfo->output_scanline;
        uint8_t* row = job->base + job->stride * y;
        if (!job->cmykOutput) {
            // Up to 16 rows a call, no more than the library's preferred batch or the rows left,
            // each pointer aimed at its own bitmap row.
            JSAMPROW rows[16];
            const JDIMENSION n = std::min<JDIMENSION>(
                std::min<JDIMENSION>(cinfo->rec_outbuf_height, 16), cinfo->output_height - y);
            for (JDIMENSION i = 0; i < n; ++i)
                rows[i] = job->base + job->stride * (y + i);
            jpeg_read_scanlines(cinfo, rows, n);
            continue;
        }
        JSAMPROW work = job->work;
        // CMYK goes one row at a time through the work row and is converted into the bitmap row.
        if (jpeg_read_scanlines(cinfo, &work, 1) != 1)
            continue;
        for (JDIMENSION x = 0; x < cinfo->output_width; ++x) {
            const JSAMPLE* p = job->work + 4 * x;
            const BgrColor c = ConvertCmykPixel(p[0], p[1], p[2], p[3]);
            row[3 * x] = c.b;
            row[3 * x + 1] = c.g;
            row[3 * x + 2] = c.r;
        }
    }
    return true;
}

bool jpegCreateC(JpegJob* job)
{
    if (setjmp(job->err.jump))
        return false;
    jpeg_create_decompress(&job->cinfo);
    return true;
}

void jpegFinishC(JpegJob* job)
{
    if (setjmp(job->err.jump))
        return;
    // Every row has been read, so a failure while finishing no longer marks the load as aborted.
    job->err.abort = nullptr;
    jpeg_finish_decompress(&job->cinfo);
}

// Codes stored in params.JpegColorSpace; any space not listed, YCbCr among them, gives 2.
int colorSpaceCode(int space)
{
    switch (space) {
    case JCS_GRAYSCALE:
        return 1;
    case JCS_RGB:
        return 0;
    case JCS_CMYK:
        return 3;
    case JCS_YCCK:
        return 4;
    default:
        return 2;
    }
}

void setResolution(const jpeg_decompress_struct& cinfo, TIOParamsVals& params)
{
    // Unit 0 (aspect ratio only) and unit 1 (per inch) are copied as they are; unit 2 is per
    // centimetre, e.g. 118 becomes 299 (118 * 2.54 = 299.72, truncated). Other units leave the
    // params unchanged.
    if (cinfo.density_unit == 0 || cinfo.density_unit == 1) {
        params.DpiX = cinfo.X_density;
        params.DpiY = cinfo.Y_density;
    } else if (cinfo.density_unit == 2) {
        params.DpiX = static_cast<int>(cinfo.X_density * 2.54);
        params.DpiY = static_cast<int>(cinfo.Y_density * 2.54);
    }
}

// JpegScale 0 gives 0, the automatic choice; 1 to 4 give 1, 2, 4 and 8; anything else 1.
int scaleDenominator(const TIOParamsVals& params)
{
    static const int denominators[] = { 0, 1, 2, 4, 8 };
    return params.JpegScale >= 0 && params.JpegScale <= 4 ? denominators[params.JpegScale] : 1;
}

} // namespace

void ReadJpegStream(ImageStream& stream, TTQBitmap& bitmap, TIOParamsVals& params, bool& abort)
{
    // A wrong signature is refused before any library state exists.
    if (!IsJpegStream(stream)) {
        refuse(abort, params.Refusal, ImageRefusal::BadSignature);
        return;
    }
    auto job = std::make_unique<JpegJob>();
    std::memset(&job->cinfo, 0, sizeof job->cinfo);
    job->cinfo.err = jpeg_std_error(&job->err.pub);
    job->err.pub.error_exit = errorExit;
    job->err.pub.emit_message = emitMessage;
    job->err.pub.output_message = outputMessage;
    job->err.pub.format_message = formatMessage;
    job->err.pub.reset_error_mgr = resetErrorManager;
    job->err.abort = &abort;
    // JpegDctMethod 0 to 2 picks the method; any other value falls back to the first.
    static const J_DCT_METHOD methods[] = { JDCT_ISLOW, JDCT_IFAST, JDCT_FLOAT };
    job->dct
        = methods[(params.JpegDctMethod >= 0 && params.JpegDctMethod <= 2) ? params.JpegDctMethod
                                                                           : 0];
    job->scaleDenom = scaleDenominator(params);
    // The size wanted by the caller, used only when JpegScale asks for the automatic denominator.
    job->autoArea = int64_t(params.Width) * params.Height;

    // Creation can fail only through errorExit, which is taken here as out of memory.
    if (!jpegCreateC(job.get()))
        throw std::bad_alloc();
    // Caps the library's own memory at 1 GiB.
    job->cinfo.mem->max_memory_to_use = 1024L * 1024L * 1024L;
    job->progress.progress_monitor = progressMonitor;
    job->cinfo.progress = &job->progress;
    job->src.stream = &stream;
    // Stream failures caught in fillInputBuffer wait in params.Failure and are thrown after the
    // library is destroyed.
    job->src.failure = &params.Failure;
    job->src.pub.init_source = initSource;
    job->src.pub.fill_input_buffer = fillInputBuffer;
    job->src.pub.skip_input_data = skipInputData;
    job->src.pub.resync_to_restart = jpeg_resync_to_restart;
    job->src.pub.term_source = termSource;
    job->cinfo.src = &job->src.pub;

    std::vector<JSAMPLE> work;
    bool ok = jpegHeaderC(job.get());
    // A flat 8 x 8 block costs a few bits: a byte fills some hundred pixels.
    if (job->tooLarge
        || (ok && !abort
            && !pictureFitsData(
                job->cinfo.output_width, job->cinfo.output_height, stream.size(), 4096)))
        refuse(abort, params.Refusal, ImageRefusal::TooLarge);
    if (ok && !abort) {
        const jpeg_decompress_struct& c = job->cinfo;
        // Header facts are recorded only after a good header and no abort.
        params.JpegColorSpace = colorSpaceCode(job->colorSpace);
        setResolution(c, params);
        params.BitsPerSample = 8;
        params.SamplesPerPixel = 3;
        params.Palette.clear();
        params.JpegProgressive = c.progressive_mode != 0;
        params.Width = static_cast<int>(c.output_width);
        params.Height = static_cast<int>(c.output_height);
        try {
            bitmap.Allocate(1, 1, TPixelFormat::pf24bit);
            bitmap.Allocate(params.Width, params.Height);
            if (job->cmykOutput)
                work.resize(size_t(c.output_width) * 4);
        } catch (...) {
            // An allocation failure raises abort through refuse, so the rows phase is skipped.
            KeepEngineFailure(params.Failure);
            refuse(abort, params.Refusal, ImageRefusal::OutOfMemory);
        }
        job->base = bitmap.bits();
        job->stride = bitmap.stride();
        job->work = work.data();
        // Finishing only follows a complete set of rows with no abort raised.
        if (!abort && jpegRowsC(job.get()) && !abort)
            jpegFinishC(job.get());
    }
    // Destroyed after success and failure alike, freeing the library's memory.
    jpeg_destroy_decompress(&job->cinfo);
    // A library out-of-memory error becomes bad_alloc unless a stream failure is already kept.
    if (job->err.outOfMemory && !params.Failure)
        params.Failure = std::make_exception_ptr(std::bad_alloc());
    // Rethrows any kept failure; no library state remains by now.
    ThrowKeptFailure(params.Failure);
    // Any abort still raised, whatever its cause, is passed to refuse as DamagedData.
    if (abort)
        refuse(abort, params.Refusal, ImageRefusal::DamagedData);
}

} // namespace omx::imaging
