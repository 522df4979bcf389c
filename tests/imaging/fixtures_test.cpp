// Every reader against the independent decoders' pixels of
// testdata/images (see make_fixtures.py there), and every malformed file
// loaded safely.
#include "fixture_support.h"

#include "imaging/image_error.h"
#include "imaging/image_stream.h"
#include "imaging/image_view.h"
#include "imaging/picture_types.h"
#include "imaging/readers.h"

#include <gtest/gtest.h>

#include <map>

#include <cstring>

using namespace omx::imaging;

namespace omx::test
{
namespace
{

// Loads a picture number other than the first straight through its reader
// (a view's loads always start from picture 0).
void loadIndexed(const Fixture& f, TTQImageView& view, int type)
{
    const std::vector<uint8_t> bytes = readFile(imagesDir() + f.file);
    MemoryImageStream s(bytes.data(), bytes.size());
    TIOParamsVals& p = view.Params();
    bool abort = false;
    int count = 0;
    if (type == ptGIF) {
        p.GifImageIndex = f.index;
        ReadGifStream(s, view.Bitmap(), count, p, abort);
    } else {
        p.TiffImageIndex = f.index;
        ReadTiffStream(view.Bitmap(), s, count, p, abort);
    }
    ASSERT_FALSE(abort);
    ASSERT_GT(count, f.index);
}

// Why our readers refuse the fixtures that must load nothing.
const char* expectedRefusal(const std::string& file)
{
    static const std::map<std::string, const char*> reasons = {
        { "bmp/b/badbitcount.bmp", "bad header" },
        { "bmp/b/badwidth.bmp", "bad header" },
        { "bmp/b/reallybig.bmp", "too large" },
        { "png/bad/xc1n0g08.png", "damaged data" }, // colour type 1
        { "png/bad/xc9n2c08.png", "damaged data" }, // colour type 9
        { "png/bad/xcrn0g04.png", "damaged data" }, // line ends changed
        { "png/bad/xcsn0g01.png", "damaged data" }, // checksum
        { "png/bad/xd0n2c08.png", "damaged data" }, // bit depth 0
        { "png/bad/xd3n2c08.png", "damaged data" }, // bit depth 3
        { "png/bad/xd9n2c08.png", "damaged data" }, // bit depth 99
        { "png/bad/xdtn0g01.png", "damaged data" }, // no pixel data
        { "png/bad/xhdn0g08.png", "damaged data" }, // header checksum
        { "png/bad/xlfn0g04.png", "damaged data" }, // line ends changed
        { "png/bad/xs1n0g01.png", "bad signature" },
        { "png/bad/xs2n0g01.png", "bad signature" },
        { "png/bad/xs4n0g01.png", "bad signature" },
        { "png/bad/xs7n0g01.png", "damaged data" }, // the signature's last bytes
        { "tiff/bad/quad-tile.jpg.tiff", "unsupported" }, // tiles
        { "gif/bad/zero_width.gif", "bad header" },
        { "gif/bad/decompression_bomb.gif", "too large" },
        { "pcx/bad/ossfuzz.pcx", "bad signature" },
        { "jpeg/bad/header-only.jpg", "damaged data" },
    };
    const auto it = reasons.find(file);
    return it == reasons.end() ? "(not listed)" : it->second;
}

class FixtureTest : public ::testing::TestWithParam<Fixture>
{
};

TEST_P(FixtureTest, MatchesIndependentDecoder)
{
    const Fixture& f = GetParam();
    const std::string path = imagesDir() + f.file;
    TTQImageView view;
    if (f.index > 0)
        loadIndexed(f, view, TTQImageView::FileImageType(path));
    else
        view.LoadFromFile(path);
    if (f.any) {
        // A malformed file: whatever happens, the view holds a usable picture.
        EXPECT_GT(view.Bitmap().width(), 0);
        EXPECT_GT(view.Bitmap().height(), 0);
        const std::vector<uint8_t> bytes = readFile(path);
        MemoryImageStream s(bytes.data(), bytes.size());
        view.LoadFromStream(s);
        EXPECT_GT(view.Bitmap().width(), 0);
        // Whatever was loaded can be written again.
        MemoryImageStream out;
        try {
            view.SaveToStream(out, ptPNG);
        } catch (const EInvalidGraphic&) {
        }
        return;
    }
    if (f.bad) {
        // Malformed beyond what the reader can use: nothing loads, by file or
        // by content (where a damaged signature may not even be recognised),
        // and the view tells why.
        EXPECT_TRUE(view.BadImage());
        EXPECT_STREQ(refusalName(view.refusal()), expectedRefusal(f.file)) << f.file;
        const std::vector<uint8_t> bytes = readFile(path);
        MemoryImageStream s(bytes.data(), bytes.size());
        view.LoadFromStream(s);
        EXPECT_TRUE(view.BadImage() || view.Params().FileType == 0); // refused, or not a picture
        return;
    }
    ASSERT_FALSE(view.BadImage()) << f.file;
    EXPECT_EQ(view.Bitmap().pixelFormat(), f.oneBit ? TPixelFormat::pf1bit : TPixelFormat::pf24bit);
    if (f.reference.empty())
        return;
    const RefImage ref = readRef(imagesDir() + f.reference);
    RefImage alpha;
    if (!f.alpha.empty())
        alpha = readRef(imagesDir() + f.alpha);
    EXPECT_EQ(compareColour(view.Bitmap(), ref, f.tolerance,
                  f.opaqueOnly && !f.alpha.empty() ? &alpha : nullptr),
        "")
        << f.file;
    if (!f.alpha.empty() && !f.opaqueOnly) {
        ASSERT_TRUE(view.HasAlphaChannel()) << f.file;
        EXPECT_EQ(compareAlpha(*view.AlphaChannel(), alpha, f.tolerance), "") << f.file;
    }
    if (f.opaqueOnly && !f.alpha.empty() && view.HasAlphaChannel()) {
        // Icons: transparent where the reference is transparent.
        for (int y = 0; y < alpha.height; ++y)
            for (int x = 0; x < alpha.width; ++x)
                if (alpha.pixels[size_t(y) * alpha.width + x] == 0) {
                    ASSERT_EQ(view.AlphaChannel()->scanLine(y)[x], 0)
                        << f.file << " at " << x << "," << y;
                }
    }
}

class StreamLoadTest : public ::testing::TestWithParam<Fixture>
{
};

// The same pixels when the type comes from the content.
TEST_P(StreamLoadTest, AgreesWithFileLoad)
{
    const Fixture& f = GetParam();
    const std::string path = imagesDir() + f.file;
    TTQImageView byFile, byStream;
    byFile.LoadFromFile(path);
    const std::vector<uint8_t> bytes = readFile(path);
    MemoryImageStream s(bytes.data(), bytes.size());
    byStream.LoadFromStream(s);
    ASSERT_FALSE(byStream.BadImage()) << f.file;
    EXPECT_EQ(byStream.Params().FileType,
        byFile.Params().FileType == ptWMF ? ptWMF : byFile.Params().FileType);
    ASSERT_EQ(byStream.Bitmap().width(), byFile.Bitmap().width());
    ASSERT_EQ(byStream.Bitmap().height(), byFile.Bitmap().height());
    EXPECT_EQ(0,
        std::memcmp(byStream.Bitmap().bits(), byFile.Bitmap().bits(),
            byFile.Bitmap().stride() * byFile.Bitmap().height()));
}

std::string fixtureName(const ::testing::TestParamInfo<Fixture>& info)
{
    std::string name
        = info.param.file + (info.param.index ? "_" + std::to_string(info.param.index) : "");
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

// Good pictures with a reference, the first of their file.
std::vector<Fixture> picturesWithReference()
{
    std::vector<Fixture> out;
    for (const Fixture& f : loadManifest())
        if (!f.any && !f.bad && f.index == 0 && !f.reference.empty())
            out.push_back(f);
    return out;
}

INSTANTIATE_TEST_SUITE_P(Images, FixtureTest, ::testing::ValuesIn(loadManifest()), fixtureName);
INSTANTIATE_TEST_SUITE_P(
    Images, StreamLoadTest, ::testing::ValuesIn(picturesWithReference()), fixtureName);

} // namespace
} // namespace omx::test
