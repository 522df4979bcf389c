/*
 * Maps picture type codes to three-letter names and finds a picture's type from a file extension
 * or from the first bytes of a stream. ImageTypeFromStream saves the stream position and runs
 * detect, which tries JPEG, the first byte-test table, PNG, the late table, ICO and then the
 * metafile tests, in that order. The first test that matches wins, so the order settles any
 * overlap between formats. The position is restored afterwards, and an exception that
 * RethrowEngineFailure lets return gives type 0. screenFacts hands out one shared ScreenFacts
 * instance.
 */
#include "imaging/picture_types.h"

#include "base/engine_failure.h"
#include "imaging/image_stream.h"
#include "imaging/metafile.h"
#include "imaging/readers.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <utility>

namespace omx::imaging
{

const std::array<const char*, 12> PictureTypeExtensions
    = { "$$$", "TIF", "GIF", "JPG", "PCX", "BMP", "ICO", "CUR", "PNG", "WMF", "EMF", "TGA" };

ScreenFacts& screenFacts()
{
    static ScreenFacts facts;
    return facts;
}

int ImageTypeFromExtension(const std::string& extension)
{
    // The match works on a lowercased copy, so ".JPG" and ".jpg" both give 3. ".emf" gives 9, the
    // same as ".wmf". An empty or unlisted extension gives 0.
    static const std::pair<const char*, int> table[] = { { ".jpg", 3 }, { ".jpeg", 3 },
        { ".jpe", 3 }, { ".pcx", 4 }, { ".png", 8 }, { ".gif", 2 }, { ".tif", 1 }, { ".tiff", 1 },
        { ".wmf", 9 }, { ".emf", 9 }, { ".ico", 6 }, { ".bmp", 5 } };
    std::string lower = extension;
    std::transform(lower.begin(), lower.end(), lower.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const auto& [ext, type] : table)
        if (lower == ext)
            return type;
    return 0;
}

namespace
{

// The text of the first `count` bytes, ending at the first zero byte.
std::string textOf(const uint8_t* bytes, size_t count)
{
    // memchr never looks past count, so a run with no zero byte yields exactly count characters.
    const auto* end = static_cast<const uint8_t*>(std::memchr(bytes, 0, count));
    return std::string(
        reinterpret_cast<const char*>(bytes), end ? static_cast<size_t>(end - bytes) : count);
}

// One content test: needs more than `minSize` remaining bytes, reads
// `count` bytes from the start position and judges them.
struct ContentTest {
    int64_t minSize;
    size_t count;
    bool (*judge)(const uint8_t* bytes);
    int type;
};

// Each entry is tried in turn. For example, the JFIF test matches only when bytes 0 to 3 are
// "JFIF" and byte 4 is zero.
const ContentTest kContentTests[] = {
    { 12, 12, [](const uint8_t* b) { return textOf(b, 5) == "JFIF"; }, 3 },
    { 13, 13, [](const uint8_t* b) { return b[0] == 'G' && b[1] == 'I' && b[2] == 'F'; }, 2 },
    { 14, 14, [](const uint8_t* b) { return le16(b) == 0x4D42; }, 5 },
    { 12, 12, [](const uint8_t* b) { return textOf(b, 5) == "TIFF"; }, 1 },
    { 8, 8, [](const uint8_t* b) { return le16(b) == 0x4949 || le16(b) == 0x4D4D; }, 1 },
};

// The first test needs more than 128 bytes. Its byte 0 must be 0x0A and its byte 1 at most 5.
const ContentTest kLateContentTests[] = {
    { 128, 128, [](const uint8_t* b) { return b[0] == 0x0A && b[1] <= 5; }, 4 },
    { 12, 12, [](const uint8_t* b) { return textOf(b, 5) == "PCX2"; }, 4 },
    { 4, 4, [](const uint8_t* b) { return textOf(b, 4) == "PCX"; }, 4 },
};

const ContentTest kMetaContentTests[] = {
    { 100, 100, [](const uint8_t* b) { return le32(b) == 1 && le32(b + 40) == kEmfSignature; },
        10 },
    { 22, 22, [](const uint8_t* b) { return le32(b) == kPlaceableKey; }, 9 },
};

// Each test seeks back to start first, so no test depends on where an earlier read stopped. A test
// is skipped unless more than minSize bytes remain: a 100-byte stream never runs the 128-byte PCX
// test. The 128-byte buffer fits the largest count.
int runTests(ImageStream& stream, int64_t start, int64_t size, const ContentTest* tests, size_t n)
{
    uint8_t buffer[128];
    for (size_t i = 0; i < n; ++i) {
        const ContentTest& t = tests[i];
        if (size <= t.minSize)
            continue;
        stream.seek(start);
        if (stream.readExact(buffer, t.count) && t.judge(buffer))
            return t.type;
    }
    return 0;
}

int detect(ImageStream& stream, int64_t start, int64_t size)
{
    if (IsJpegStream(stream))
        return 3;
    if (int t = runTests(stream, start, size, kContentTests, std::size(kContentTests)))
        return t;
    // runTests leaves the position wherever its last read ended, so it is reset before the PNG
    // check.
    stream.seek(start);
    if (size > 8 && IsPngStream(stream))
        return 8;
    if (int t = runTests(stream, start, size, kLateContentTests, std::size(kLateContentTests)))
        return t;
    stream.seek(start);
    if (IsIcoStream(stream))
        return 6;
    return runTests(stream, start, size, kMetaContentTests, std::size(kMetaContentTests));
}

} // namespace

int ImageTypeFromStream(ImageStream& stream)
{
    const int64_t start = stream.position();
    // size counts only the bytes from the current position to the end, not the whole stream.
    const int64_t size = stream.size() - start;
    int type = 0;
    try {
        type = detect(stream, start, size);
    } catch (...) {
        RethrowEngineFailure();
        type = 0;
    }
    // The position is restored on the failing path as well as on success.
    stream.seek(start);
    return type;
}

} // namespace omx::imaging
