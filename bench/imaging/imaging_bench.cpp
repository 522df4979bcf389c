// Decoding speed of our readers against independent decoders, in one run
// on the same pictures (4000 x 3000 by default; "--size W H" to change,
// "--runs N" for the number of timed runs, the median is reported).
//
//   TIFF LZW (RGB, horizontal predictor), TIFF PackBits (RGB) and TIFF
//   CCITT G4 (bilevel): ReadTiffStream against libtiff's strip decoding;
//   GIF (256 colours): ReadGifStream against giflib's DGifSlurp plus the
//   palette lookup into 24-bit pixels;
//   BMP (24-bit): ReadBmpStream against Qt's BMP reader.
// Pictures are made in memory by the reference libraries' encoders.
#include "imaging/bitmap.h"
#include "imaging/image_stream.h"
#include "imaging/params.h"
#include "imaging/readers.h"

#include <gif_lib.h>
#include <tiffio.h>

#include <QByteArray>
#include <QImage>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace omx::imaging;

namespace
{

using Bytes = std::vector<uint8_t>;

// ---- test pictures ----------------------------------------------------------------

// A picture with smooth areas, edges and some texture, as photographs and
// scanned documents mix them.
std::vector<uint8_t> makeRgb(int w, int h)
{
    // The picture is w × h pixels of three bytes each, row by row, and the fixed seed makes every
    // run build the same bytes, so ours and the reference decode identical input.
    std::vector<uint8_t> rgb(size_t(w) * h * 3);
    uint32_t seed = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // A linear congruential step. Bits 16 to 18 of the new seed give noise from 0 to 7 per
            // pixel.
            seed = seed * 1103515245u + 12345u;
            const int noise = (seed >> 16) & 7;
            uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
            // Tiles of 250 × 200 pixels, where every third tile along the diagonals is a block. In
            // a block, red has 0x40 flipped and blue is a flat 200, which makes sharp edges
            // against the gradients around it.
            const bool block = ((x / 250) + (y / 200)) % 3 == 0;
            // Adding the noise wraps in uint8_t: a gradient value of 254 plus noise 5 gives 3.
            p[0] = uint8_t((x * 255 / w) ^ (block ? 0x40 : 0)) + uint8_t(noise);
            p[1] = uint8_t(y * 255 / h) + uint8_t(noise);
            p[2] = uint8_t(block ? 200 : ((x + y) / 16) & 0xFF);
        }
    return rgb;
}

// A bilevel page: text-like strokes on white, one bit per pixel, 1 = black.
std::vector<uint8_t> makeBilevel(int w, int h)
{
    // Rows are rounded up to whole bytes: a width of 4000 gives 500 bytes, 4001 gives 501. Zero
    // bytes are white.
    const size_t row = (size_t(w) + 7) / 8;
    std::vector<uint8_t> bits(row * h, 0);
    for (int y = 0; y < h; ++y) {
        // Rows come in bands of 30. Odd bands stay blank, as do rows 23 to 29 of even bands,
        // leaving lines of "text" 23 rows high. For example, y = 45 is in band 1 and is skipped.
        if ((y / 30) % 2 == 1 || y % 30 > 22)
            continue;
        // A 100-pixel white margin on both sides.
        for (int x = 100; x < w - 100; ++x) {
            const int cell = x % 18;
            // In each 18-pixel cell: a 3-pixel vertical stroke, two-row horizontal strokes every 7
            // rows within the first 12 pixels, and in every fifth cell a solid 9-pixel patch.
            const bool ink = cell < 3 || (cell < 12 && (y % 30) % 7 < 2)
                || ((x / 18 + y / 30) % 5 == 0 && cell < 9);
            // Every seventh 200-pixel column stays white, like a gap between words. Bits are set
            // most significant first, so x % 8 == 0 is 0x80.
            if (ink && (x / 200) % 7 != 6)
                bits[row * y + x / 8] |= uint8_t(0x80 >> (x % 8));
        }
    }
    return bits;
}

// ---- libtiff in memory --------------------------------------------------------------

// Writes go to `data`; reads come from `source` (the caller's bytes, not copied).
struct MemFile {
    // Writes grow `data`. Reads come from `source`, which points at `data` unless the caller sets
    // it to bytes of its own.
    Bytes data;
    const Bytes* source = &data;
    toff_t pos = 0;
};

tsize_t memRead(thandle_t h, tdata_t buf, tsize_t n)
{
    auto* m = static_cast<MemFile*>(h);
    const Bytes& d = *m->source;
    // The count is clamped to what is left after `pos`, and to 0 when `pos` is at or past the end,
    // so a read at the end returns 0.
    const tsize_t k
        = std::max<tsize_t>(0, std::min<tsize_t>(n, tsize_t(d.size()) - tsize_t(m->pos)));
    std::memcpy(buf, d.data() + m->pos, size_t(k));
    m->pos += toff_t(k);
    return k;
}
tsize_t memWrite(thandle_t h, tdata_t buf, tsize_t n)
{
    auto* m = static_cast<MemFile*>(h);
    // A write past the end grows the buffer first. A gap left by seeking past the end is filled
    // with zeros.
    if (m->pos + toff_t(n) > m->data.size())
        m->data.resize(m->pos + toff_t(n));
    std::memcpy(m->data.data() + m->pos, buf, size_t(n));
    m->pos += toff_t(n);
    return n;
}
toff_t memSeek(thandle_t h, toff_t off, int whence)
{
    auto* m = static_cast<MemFile*>(h);
    // SEEK_END is counted from the size of `source`, the same bytes that reads see.
    m->pos = whence == SEEK_SET ? off : whence == SEEK_CUR ? m->pos + off : m->source->size() + off;
    return m->pos;
}
int memClose(thandle_t)
{
    return 0;
}
toff_t memSize(thandle_t h)
{
    return static_cast<MemFile*>(h)->source->size();
}
// Returning 0 tells libtiff the file is not mapped, so every read goes through memRead.
int memMap(thandle_t, tdata_t*, toff_t*)
{
    return 0;
}
void memUnmap(thandle_t, tdata_t, toff_t)
{
}

TIFF* openMem(MemFile& m, const char* mode)
{
    return TIFFClientOpen(
        "mem", mode, &m, memRead, memWrite, memSeek, memClose, memSize, memMap, memUnmap);
}

// The bytes are taken from `m.data` only after TIFFClose, which writes the directory and the last
// strip.
Bytes encodeTiff(const std::vector<uint8_t>& pixels, int w, int h, int compression, bool bilevel)
{
    MemFile m;
    TIFF* t = openMem(m, "w");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bilevel ? 1 : 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, bilevel ? 1 : 3);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, bilevel ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
    if (compression == COMPRESSION_LZW)
        TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    // A bilevel page is one strip. RGB uses strips of 64 rows: 3000 rows give 47 strips, the last
    // of 56 rows.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, bilevel ? h : 64);
    const size_t row = bilevel ? (size_t(w) + 7) / 8 : size_t(w) * 3;
    // Each row is copied into a scratch line because TIFFWriteScanline takes a writable buffer and
    // the source pixels are const.
    std::vector<uint8_t> line(row);
    for (int y = 0; y < h; ++y) {
        std::memcpy(line.data(), &pixels[row * y], row);
        TIFFWriteScanline(t, line.data(), uint32_t(y), 0);
    }
    TIFFClose(t);
    return m.data;
}

// libtiff's decoding of every strip into one buffer.
void decodeLibtiff(const Bytes& file, std::vector<uint8_t>& out)
{
    MemFile m;
    m.source = &file;
    TIFF* t = openMem(m, "r");
    const tstrip_t strips = TIFFNumberOfStrips(t);
    const tmsize_t stripSize = TIFFStripSize(t);
    // Every strip gets the size of a full strip, so a shorter last strip fits with room to spare.
    out.resize(size_t(stripSize) * strips);
    for (tstrip_t s = 0; s < strips; ++s)
        TIFFReadEncodedStrip(t, s, out.data() + size_t(stripSize) * s, stripSize);
    TIFFClose(t);
}

// ---- giflib in memory ------------------------------------------------------------------

struct GifMem {
    Bytes data;
    const Bytes* source = &data;
    size_t pos = 0;
};

int gifWrite(GifFileType* g, const GifByteType* b, int n)
{
    auto* m = static_cast<GifMem*>(g->UserData);
    m->data.insert(m->data.end(), b, b + n);
    return n;
}

int gifRead(GifFileType* g, GifByteType* b, int n)
{
    auto* m = static_cast<GifMem*>(g->UserData);
    const size_t k = std::min(size_t(n), m->source->size() - m->pos);
    std::memcpy(b, m->source->data() + m->pos, k);
    m->pos += k;
    return int(k);
}

Bytes encodeGif(const std::vector<uint8_t>& rgb, int w, int h)
{
    // 6 x 7 x 6 levels: a fixed palette of 252 colours.
    ColorMapObject* map = GifMakeMapObject(256, nullptr);
    for (int i = 0; i < 256; ++i) {
        // Index 252 gives r = 0, g = 0 and b = 6 % 6 = 0, so entries 252 to 255 repeat entries 0
        // to 3.
        const int r = i % 6, g = (i / 6) % 7, b = (i / 42) % 6;
        map->Colors[i]
            = GifColorType { GifByteType(r * 51), GifByteType(g * 42), GifByteType(b * 51) };
    }
    GifMem m;
    int err = 0;
    GifFileType* g = EGifOpen(&m, gifWrite, &err);
    // 8 bits of colour resolution and background index 0, with the palette as the global map.
    EGifPutScreenDesc(g, w, h, 8, 0, map);
    // Not interlaced and with no local map, so a decoder falls back to the global one.
    EGifPutImageDesc(g, 0, 0, w, h, false, nullptr);
    std::vector<GifPixelType> line(w);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
            // The channels map to levels 0–5, 0–6 and 0–5: white gives 5 + 6·6 + 42·5 = 251, the
            // highest index used.
            line[x] = GifPixelType(p[0] / 51 + 6 * (p[1] / 42) + 42 * (p[2] / 51));
        }
        EGifPutLine(g, line.data(), w);
    }
    EGifCloseFile(g, &err);
    GifFreeMapObject(map);
    return m.data;
}

void decodeGiflib(const Bytes& file, std::vector<uint8_t>& out)
{
    GifMem m;
    m.source = &file;
    int err = 0;
    GifFileType* g = DGifOpen(&m, gifRead, &err);
    DGifSlurp(g);
    const SavedImage& img = g->SavedImages[0];
    // The image's own map wins over the screen's global map when it has one.
    const ColorMapObject* map = img.ImageDesc.ColorMap ? img.ImageDesc.ColorMap : g->SColorMap;
    const size_t n = size_t(img.ImageDesc.Width) * img.ImageDesc.Height;
    out.resize(n * 3);
    for (size_t i = 0; i < n; ++i) {
        const GifColorType c = map->Colors[img.RasterBits[i]];
        // Pixels are written blue first, three bytes each.
        out[3 * i] = c.Blue;
        out[3 * i + 1] = c.Green;
        out[3 * i + 2] = c.Red;
    }
    DGifCloseFile(g, &err);
}

// ---- BMP ---------------------------------------------------------------------------------

Bytes encodeBmp(const std::vector<uint8_t>& rgb, int w, int h)
{
    // BMP rows are padded to a multiple of 4 bytes: a width of 4000 gives 12000 bytes, a width of
    // 5 gives 15 rounded up to 16.
    const size_t row = ((size_t(w) * 24 + 31) / 32) * 4;
    // 54 bytes of headers, 14 for the file and 40 for the info block, then the pixels. Zero bytes
    // leave the compression at none.
    Bytes b(54 + row * h, 0);
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); };
    b[0] = 'B';
    b[1] = 'M';
    // The file size at offset 2, the pixel offset at 10, the info size at 14, then width and
    // height. Planes (1) go at 26 and bits per pixel (24) at 28.
    put32(2, uint32_t(b.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(w));
    put32(22, uint32_t(h));
    b[26] = 1;
    b[28] = 24;
    for (int y = 0; y < h; ++y) {
        // A positive height means bottom-up rows, so picture row 0 goes into the last stored row.
        uint8_t* dst = &b[54 + row * (h - 1 - y)];
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
            // BMP stores each pixel as blue, green, red.
            dst[3 * x] = p[2];
            dst[3 * x + 1] = p[1];
            dst[3 * x + 2] = p[0];
        }
    }
    return b;
}

// ---- timing -------------------------------------------------------------------------------

double msOf(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    // For an even count this takes the upper of the two middle values.
    return v[v.size() / 2];
}

// Runs the two alternately, so that both see the same machine load; the
// medians of their times.
std::pair<double, double> medianPairMs(
    int runs, const std::function<void()>& a, const std::function<void()>& b)
{
    // The warm-up calls are not timed. They fault in code and allocator pages before the counted
    // runs.
    a(); // warm-up
    b();
    std::vector<double> ta, tb;
    for (int i = 0; i < runs; ++i) {
        ta.push_back(msOf(a));
        tb.push_back(msOf(b));
    }
    return { median(ta), median(tb) };
}

struct Row {
    std::string name;
    size_t bytes;
    double ours, reference;
};

// The decoded bitmap is thrown away. Only the time of ReadTiffStream matters, and an abort is
// reported on stderr.
void ourTiff(const Bytes& file)
{
    omx::imaging::MemoryImageStream s(file.data(), file.size());
    omx::imaging::TTQBitmap bmp;
    omx::imaging::TIOParamsVals params;
    int count = 0;
    bool abort = false;
    omx::imaging::ReadTiffStream(bmp, s, count, params, abort);
    if (abort)
        std::fprintf(stderr, "TIFF reader aborted\n");
}

} // namespace

int main(int argc, char** argv)
{
    int w = 4000, h = 3000, runs = 5;
    std::string only; // a word of the format names: run only those rows
    for (int i = 1; i < argc; ++i) {
        // "--size" needs two values after it. Arguments that match no option are ignored.
        if (std::string(argv[i]) == "--size" && i + 2 < argc) {
            w = std::atoi(argv[++i]);
            h = std::atoi(argv[++i]);
        } else if (std::string(argv[i]) == "--only" && i + 1 < argc) {
            only = argv[++i];
        } else if (std::string(argv[i]) == "--runs" && i + 1 < argc) {
            // At least one run, so median never reads an empty vector.
            runs = std::max(1, std::atoi(argv[++i]));
        }
    }
    // A null handler silences libtiff's warnings while the pictures are encoded and decoded.
    TIFFSetWarningHandler(nullptr);
    // Large buffers always come fresh from the system, for every decoder
    // alike (the allocator would otherwise switch strategies between runs).
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    const std::vector<uint8_t> rgb = makeRgb(w, h);
    const std::vector<uint8_t> bilevel = makeBilevel(w, h);
    const Bytes lzw = encodeTiff(rgb, w, h, COMPRESSION_LZW, false);
    const Bytes packbits = encodeTiff(rgb, w, h, COMPRESSION_PACKBITS, false);
    const Bytes g4 = encodeTiff(bilevel, w, h, COMPRESSION_CCITTFAX4, true);
    const Bytes gif = encodeGif(rgb, w, h);
    const Bytes bmp = encodeBmp(rgb, w, h);

    // Every decoder, ours and the references, makes a new picture buffer in
    // every run, as loading a picture does.
    std::vector<Row> rows;
    auto measure = [&](const char* name, size_t bytes, const std::function<void()>& ours,
                       const std::function<void()>& reference) {
        // Plain case-sensitive substring match: "--only TIFF" keeps the three TIFF rows, "--only
        // G4" keeps one.
        if (!only.empty() && std::string(name).find(only) == std::string::npos)
            return;
        const auto [o, r] = medianPairMs(runs, ours, reference);
        rows.push_back({ name, bytes, o, r });
    };
    // The lambdas capture the loop's bindings by reference. That holds only because measure runs
    // them before the loop moves on.
    for (const auto& [name, file] : { std::pair { "TIFF LZW + predictor", &lzw },
             std::pair { "TIFF PackBits", &packbits }, std::pair { "TIFF CCITT G4", &g4 } })
        measure(
            name, file->size(), [&] { ourTiff(*file); },
            [&] {
                std::vector<uint8_t> out;
                decodeLibtiff(*file, out);
            });
    measure(
        "GIF 256 colours", gif.size(),
        [&] {
            omx::imaging::MemoryImageStream s(gif.data(), gif.size());
            omx::imaging::TTQBitmap b;
            omx::imaging::TIOParamsVals p;
            int count = 0;
            bool abort = false;
            omx::imaging::ReadGifStream(s, b, count, p, abort);
        },
        [&] {
            std::vector<uint8_t> out;
            decodeGiflib(gif, out);
        });
    measure(
        "BMP 24-bit", bmp.size(),
        [&] {
            omx::imaging::MemoryImageStream s(bmp.data(), bmp.size());
            omx::imaging::TTQBitmap b;
            omx::imaging::TIOParamsVals p;
            bool abort = false;
            omx::imaging::ReadBmpStream(s, b, 0, p, abort);
        },
        [&] {
            QImage img;
            // Qt's reader makes a new QImage each run, and the result is discarded.
            img.loadFromData(bmp.data(), int(bmp.size()), "BMP");
        });

    std::printf("picture %d x %d, median of %d runs\n", w, h, runs);
    std::printf(
        "%-22s %10s %10s %12s %7s\n", "format", "bytes", "ours ms", "reference ms", "ratio");
    for (const Row& r : rows)
        std::printf("%-22s %10zu %10.1f %12.1f %7.2f\n", r.name.c_str(), r.bytes, r.ours,
            r.reference, r.ours / r.reference);
    return 0;
}
