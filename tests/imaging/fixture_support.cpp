/*
 * Reads the fixture data for the imaging tests and compares decoded bitmaps with it. loadManifest
 * turns each non-blank, non-# line of manifest.txt into a Fixture. readRef gunzips a binary PPM or
 * PGM reference into a RefImage. The compare functions walk a TTQBitmap row by row against a
 * reference or another bitmap and return the first mismatch as text, or an empty string when all
 * pixels match. readFile, gunzip and readRef throw std::runtime_error when a file cannot be opened
 * or does not hold what is expected.
 */
#include "fixture_support.h"

#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

using namespace omx::imaging;

namespace omx::test
{

std::string imagesDir()
{
    // Ends in a slash, so callers append relative names such as manifest.txt or a fixture path
    // directly.
    return std::string(OMBREXA_DATA_DIR) + "/images/";
}

std::vector<uint8_t> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot open " + path);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

static std::vector<uint8_t> gunzip(const std::string& path)
{
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f)
        throw std::runtime_error("cannot open " + path);
    std::vector<uint8_t> out;
    uint8_t buf[65536];
    int n;
    // gzread returns 0 at the end and a negative count on error, and either ends the loop. A read
    // error therefore keeps only the bytes read so far, which readRef's length check may then
    // report as a short reference.
    while ((n = gzread(f, buf, sizeof buf)) > 0)
        out.insert(out.end(), buf, buf + n);
    gzclose(f);
    return out;
}

RefImage readRef(const std::string& path)
{
    const std::vector<uint8_t> data = gunzip(path);
    // Header: magic, width, height, maxval, one whitespace byte.
    size_t pos = 0;
    // Skips leading whitespace, then gathers the next run of non-whitespace bytes. Past the end of
    // the data it returns an empty string, on which std::stoi throws std::invalid_argument.
    auto token = [&] {
        while (pos < data.size() && std::isspace(data[pos]))
            ++pos;
        std::string t;
        while (pos < data.size() && !std::isspace(data[pos]))
            t += static_cast<char>(data[pos++]);
        return t;
    };
    const std::string magic = token();
    RefImage r;
    r.width = std::stoi(token());
    r.height = std::stoi(token());
    const int maxval = std::stoi(token());
    // token stops on the single separator after maxval. That byte is stepped over by hand because
    // pixel bytes may themselves have whitespace values.
    ++pos;
    if ((magic != "P6" && magic != "P5") || maxval != 255)
        throw std::runtime_error("unexpected reference format in " + path);
    r.channels = magic == "P6" ? 3 : 1;
    const size_t bytes = size_t(r.width) * r.height * r.channels;
    // For example, a 4 x 2 P6 needs 24 bytes after the header; extra trailing bytes are ignored,
    // and fewer throw.
    if (data.size() < pos + bytes)
        throw std::runtime_error("short reference " + path);
    r.pixels.assign(data.begin() + pos, data.begin() + pos + bytes);
    return r;
}

std::vector<Fixture> loadManifest()
{
    std::ifstream in(imagesDir() + "manifest.txt");
    std::vector<Fixture> out;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        Fixture f;
        std::string ref, flag;
        words >> f.file >> ref;
        if (ref != "-")
            f.reference = ref;
        // Unknown flags are ignored. tol=3 sets tolerance 3, index= works the same way, and alpha=
        // keeps the rest of the word as a path under imagesDir.
        while (words >> flag) {
            if (flag == "1bit")
                f.oneBit = true;
            else if (flag == "opaque-only")
                f.opaqueOnly = true;
            else if (flag == "any")
                f.any = true;
            else if (flag == "bad")
                f.bad = true;
            else if (flag.rfind("tol=", 0) == 0)
                f.tolerance = std::stoi(flag.substr(4));
            else if (flag.rfind("index=", 0) == 0)
                f.index = std::stoi(flag.substr(6));
            else if (flag.rfind("alpha=", 0) == 0)
                f.alpha = flag.substr(6);
        }
        out.push_back(f);
    }
    return out;
}

std::string compareColour(
    const TTQBitmap& bitmap, const RefImage& ref, int tolerance, const RefImage* alphaMask)
{
    std::ostringstream why;
    // A size mismatch is reported before any pixel is read, so the loops below never index past
    // either image.
    if (bitmap.width() != ref.width || bitmap.height() != ref.height) {
        why << "size " << bitmap.width() << "x" << bitmap.height() << ", reference " << ref.width
            << "x" << ref.height;
        return why.str();
    }
    for (int y = 0; y < ref.height; ++y)
        for (int x = 0; x < ref.width; ++x) {
            const size_t i = (size_t(y) * ref.width + x) * ref.channels;
            // The mask is read as one byte per pixel with the reference's width, and only pixels
            // at 255 are compared.
            if (alphaMask && alphaMask->pixels[size_t(y) * ref.width + x] != 255)
                continue;
            const BgrColor c = bitmap.pixel(x, y);
            // For a one-channel PGM all three reads hit the same byte, so grey 128 with tolerance
            // 2 accepts 126 to 130 in each of r, g and b.
            const int r = ref.pixels[i], g = ref.pixels[i + (ref.channels == 3 ? 1 : 0)],
                      b = ref.pixels[i + (ref.channels == 3 ? 2 : 0)];
            if (std::abs(c.r - r) > tolerance || std::abs(c.g - g) > tolerance
                || std::abs(c.b - b) > tolerance) {
                why << "pixel (" << x << "," << y << ") is " << int(c.r) << "," << int(c.g) << ","
                    << int(c.b) << ", reference " << r << "," << g << "," << b;
                return why.str();
            }
        }
    return {};
}

std::string comparePixels(const TTQBitmap& a, const TTQBitmap& b)
{
    std::ostringstream why;
    if (a.width() != b.width() || a.height() != b.height() || a.pixelFormat() != b.pixelFormat())
        return "size or form differs";
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (!(a.pixel(x, y) == b.pixel(x, y))) {
                why << "pixel (" << x << "," << y << ") differs";
                return why.str();
            }
    return {};
}

std::string compareAlpha(const TTQBitmap& alpha, const RefImage& ref, int tolerance)
{
    std::ostringstream why;
    if (alpha.width() != ref.width || alpha.height() != ref.height)
        return "alpha size differs";
    for (int y = 0; y < ref.height; ++y)
        for (int x = 0; x < ref.width; ++x) {
            const int a = alpha.scanLine(y)[x], r = ref.pixels[size_t(y) * ref.width + x];
            if (std::abs(a - r) > tolerance) {
                why << "alpha (" << x << "," << y << ") is " << a << ", reference " << r;
                return why.str();
            }
        }
    return {};
}

} // namespace omx::test
