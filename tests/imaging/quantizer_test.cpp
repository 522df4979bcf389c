// Colour quantizers.
#include "imaging/quantizer.h"

#include <gtest/gtest.h>

using namespace omx::imaging;

namespace omx
{
namespace
{

// Fills each pixel from colour. It is a plain function pointer, so only lambdas without captures
// fit.
TTQBitmap picture(int w, int h, BgrColor (*colour)(int x, int y))
{
    TTQBitmap b;
    b.Allocate(w, h, TPixelFormat::pf24bit);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.setPixel(x, y, colour(x, y));
    return b;
}

TEST(Quantizer, SingleColourGivesOneEntryOnTheFiveBitGrid)
{
    const TTQBitmap b = picture(8, 8, [](int, int) { return bgrFromRgb(100, 150, 201); });
    std::vector<BgrColor> pal;
    TIEQuantizer q(b, -1, 256, pal);
    EXPECT_EQ(q.method(), 1);
    ASSERT_EQ(pal.size(), 1u);
    // Each channel keeps only its top five bits: 100, 150 and 201 become 96, 144 and 200.
    EXPECT_EQ(pal[0], bgrFromRgb(96, 144, 200));
    // ColorIndex takes blue, green and red, the reverse of bgrFromRgb.
    EXPECT_EQ(q.ColorIndex(201, 150, 100), 0);
}

TEST(Quantizer, NoMoreEntriesThanCellsAndTheRestUntouched)
{
    // Ten distinct 5-bit cells.
    const TTQBitmap b = picture(
        10, 4, [](int x, int) { return bgrFromRgb(uint8_t(x * 24), 0, uint8_t(255 - x * 20)); });
    const BgrColor sentinel { 1, 2, 3 };
    // Entries the quantizer does not fill keep the sentinel, so counting the other entries counts
    // the used ones.
    std::vector<BgrColor> pal(256, sentinel);
    TIEQuantizer q(b, -1, 256, pal);
    int used = 0;
    for (const BgrColor& c : pal)
        used += c == sentinel ? 0 : 1;
    EXPECT_LE(used, 10);
    EXPECT_GE(used, 2);
    EXPECT_EQ(pal[200], sentinel);
    // Colours of one cell share an index; every index names an entry.
    EXPECT_EQ(q.ColorIndex(0, 0, 48), q.ColorIndex(7, 7, 55));
    for (int x = 0; x < 10; ++x) {
        const BgrColor c = b.pixel(x, 0);
        EXPECT_LT(q.ColorIndex(c.b, c.g, c.r), used);
    }
}

TEST(Quantizer, MoreThan256ColoursUseTheNeuralNetwork)
{
    const TTQBitmap b = picture(64, 64, [](int x, int y) {
        return bgrFromRgb(uint8_t(x * 4), uint8_t(y * 4), uint8_t((x + y) * 2));
    });
    std::vector<BgrColor> pal;
    // Asking for 300 entries, more than 256, selects method 0 and fills exactly 300 entries.
    TIEQuantizer q(b, -1, 300, pal);
    EXPECT_EQ(q.method(), 0);
    ASSERT_EQ(pal.size(), 300u);
    // A colour maps to an entry close to it.
    const int i = q.ColorIndex(64, 128, 0);
    ASSERT_GE(i, 0);
    ASSERT_LT(i, 300);
    // The distance is summed over the channels from the asked colour: red 0, green 128, blue 64.
    EXPECT_LT(std::abs(pal[i].r - 0) + std::abs(pal[i].g - 128) + std::abs(pal[i].b - 64), 60);
}

} // namespace
} // namespace omx
