// Out of memory, or another failure of the program's kind, met while a
// picture is decoded is no bad picture: every reader lets it through to
// whoever loads (the view is left empty, never with the bad-picture mark),
// by file name and from memory alike. Other errors keep their fallback.
#include "imaging/bitmap.h"
#include "imaging/image_stream.h"
#include "imaging/image_view.h"

#include "base/byte_stream.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

using namespace omx::imaging;

namespace omx::test
{
namespace
{

const std::string kImages = std::string(OMBREXA_DATA_DIR) + "/images/";

std::vector<uint8_t> bytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

struct PlantGuard {
    ~PlantGuard() { PlantPixelAllocationFailure(nullptr); }
};

TEST(PictureEngineFailure, EveryReaderLetsTheFailureThrough)
{
    // One picture of each reader.
    const char* pictures[] = { "png/basn2c08.png", "png/basi0g01.png", "jpeg/baseline.jpg",
        "bmp/g/pal1.bmp", "gif/chi.gif", "pcx/24bit.pcx", "tiff/lzw-single-strip.tiff",
        "ico/bmp-24bpp-mask.ico", "ico/png-32bpp-alpha.ico" };
    PlantGuard guard;
    for (const char* name : pictures) {
        SCOPED_TRACE(name);
        const std::string path = kImages + name;
        {
            TTQImageView view;
            view.LoadFromFile(path);
            ASSERT_FALSE(view.BadImage()) << "the picture itself reads";
        }
        const std::vector<uint8_t> bytes = bytesOf(path);
        // std::length_error is of the same kind: a size no container holds.
        for (int kind = 0; kind < 2; ++kind) {
            const auto plant = [kind] {
                PlantPixelAllocationFailure(kind == 0
                        ? std::make_exception_ptr(std::bad_alloc())
                        : std::make_exception_ptr(std::length_error("vector")));
            };
            const auto expectKind = [kind](const std::function<void()>& load) {
                if (kind == 0)
                    EXPECT_THROW(load(), std::bad_alloc);
                else
                    EXPECT_THROW(load(), std::length_error);
            };
            TTQImageView byName;
            plant();
            expectKind([&] { byName.LoadFromFile(path); });
            EXPECT_EQ(byName.refusal(), ImageRefusal::OutOfMemory);
            EXPECT_TRUE(byName.IsEmpty()) << "no bad-picture mark";

            TTQImageView fromMemory;
            MemoryImageStream stream(bytes.data(), bytes.size());
            plant();
            expectKind([&] { fromMemory.LoadFromStream(stream); });
            EXPECT_TRUE(fromMemory.IsEmpty()) << "no bad-picture mark";
        }
        PlantPixelAllocationFailure(nullptr);
        // Another error of the reader keeps its fallback: the mark.
        TTQImageView damaged;
        PlantPixelAllocationFailure(std::make_exception_ptr(std::runtime_error("damaged")));
        EXPECT_NO_THROW(damaged.LoadFromFile(path));
        EXPECT_TRUE(damaged.BadImage());
        PlantPixelAllocationFailure(nullptr);
    }
}

// A bitmap whose pixels cannot be had keeps no size of its own: nothing
// reads or writes past what it holds.
TEST(PictureEngineFailure, AFailedAllocationLeavesAnEmptyBitmap)
{
    PlantGuard guard;
    TTQBitmap bitmap;
    bitmap.Allocate(4, 4);
    PlantPixelAllocationFailure(std::make_exception_ptr(std::bad_alloc()));
    EXPECT_THROW(bitmap.Allocate(3000, 3000), std::bad_alloc);
    EXPECT_TRUE(bitmap.empty());
    EXPECT_EQ(bitmap.stride(), 0u);
}

} // namespace
} // namespace omx::test
