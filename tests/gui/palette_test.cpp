// The shared palette and the display flags.
#include "gui/tessary_palette.h"

#include "imaging/picture_types.h"

#include <gtest/gtest.h>

using namespace omx::gui;
using namespace omx::imaging;

namespace omx
{
namespace
{

PaletteEntry rgb(int r, int g, int b)
{
    return PaletteEntry { uint8_t(r), uint8_t(g), uint8_t(b), PC_NOCOLLAPSE };
}

TEST(TessaryPalette, DisplayDepthDecidesColoursAndTable)
{
    InitTessaryPalette(8);
    EXPECT_EQ(ScreenColorCount, 256);
    EXPECT_FALSE(IsHiColorDisplay);
    EXPECT_EQ(RealizedPalette(), SharedPalette); // realized on a 256-colour display
    ASSERT_TRUE(SharedPalette);
    EXPECT_EQ(*SharedPalette, Standard256Entries);
    EXPECT_EQ(screenFacts().colorCount, 256);

    InitTessaryPalette(16);
    EXPECT_EQ(ScreenColorCount, 16777216);
    EXPECT_TRUE(IsHiColorDisplay);
    EXPECT_EQ(RealizedPalette(), nullptr);

    InitTessaryPalette(4);
    EXPECT_EQ(ScreenColorCount, 16);
    EXPECT_EQ(PaletteMode, 16);
    EXPECT_EQ(*SharedPalette, Standard16Entries);
    EXPECT_EQ(screenColorCountForDepth(32), 16777216);
    EXPECT_EQ(screenColorCountForDepth(1), 2);
    InitTessaryPalette(24);
}

TEST(TessaryPalette, StandardTables)
{
    EXPECT_EQ(Standard16Entries[4], rgb(191, 0, 0));
    EXPECT_EQ(Standard16Entries[7], rgb(192, 192, 192));
    EXPECT_EQ(Standard16Entries[16], rgb(0, 0, 0));
    EXPECT_EQ(Standard256Entries[9], rgb(166, 202, 240));
    EXPECT_EQ(Standard256Entries[18], rgb(85, 85, 85));
    EXPECT_EQ(Standard256Entries[22], rgb(255, 124, 128));
    EXPECT_EQ(Standard256Entries[29], rgb(51, 0, 0));
    EXPECT_EQ(Standard256Entries[60], rgb(0, 0, 51));
    EXPECT_EQ(Standard256Entries[232], rgb(102, 255, 255));
    EXPECT_EQ(Standard256Entries[233], rgb(165, 0, 33));
    EXPECT_EQ(Standard256Entries[245], rgb(248, 248, 248));
    EXPECT_EQ(Standard256Entries[255], rgb(255, 255, 255));
    for (const PaletteEntry& e : Standard256Entries)
        EXPECT_EQ(e.flags, PC_NOCOLLAPSE);
}

TEST(TessaryPalette, PalettesFromEntriesNeedTheSharedPalette)
{
    InitTessaryPalette(24);
    PaletteEntries grey;
    for (int i = 0; i < 256; ++i)
        grey[i] = rgb(i, i, i);
    TPalette made;
    ASSERT_TRUE(CreatePaletteFromEntries(made, grey));
    EXPECT_EQ((*made)[200], rgb(200, 200, 200));
    EXPECT_NE(made, SharedPalette);

    SharedPalette.reset();
    TPalette none = made;
    EXPECT_FALSE(CreatePaletteFromEntries(none, grey));
    EXPECT_EQ(none, nullptr);
    EXPECT_FALSE(CopySharedPalette(none));
    PaletteEntries untouched = grey;
    GetSharedPaletteEntries(untouched);
    EXPECT_EQ(untouched, grey);
    InitTessaryPalette(24);
}

} // namespace
} // namespace omx
