/*
 * Checks the colour helpers: the two-way mapping between cl identifiers and Color values, the
 * fixed RGB values that system colours resolve to, and the text forms used for colour properties.
 * It then checks channel packing, the system-colour test, the font charset identifiers and the
 * defaults of a FontSpec.
 */
#include "base/color.h"
#include "base/font_spec.h"

#include <gtest/gtest.h>

namespace omx
{
namespace
{

TEST(Color, IdentifierTable)
{
    const struct {
        const char* name;
        Color value;
    } cases[] = {
        { "clBlack", 0x000000 },
        { "clMaroon", 0x000080 },
        { "clNavy", 0x800000 },
        { "clRed", 0x0000FF },
        { "clBlue", 0xFF0000 },
        { "clMoneyGreen", 0xC0DCC0 },
        { "clSkyBlue", 0xF0CAA6 },
        { "clCream", 0xF0FBFF },
        { "clMedGray", 0xA4A0A0 },
        { "clNone", 0x1FFFFFFF },
        { "clDefault", 0x20000000 },
        { "clScrollBar", 0xFF000000 },
        { "clBtnFace", 0xFF00000F },
        { "clMenuBar", 0xFF00001E },
        { "cl3DDkShadow", 0xFF000015 },
        { "clInfoBk", 0xFF000018 },
    };
    // Each identifier and value must convert both ways, so the table also checks that ColorToIdent
    // picks these names.
    for (const auto& c : cases) {
        EXPECT_EQ(IdentToColor(c.name), c.value) << c.name;
        EXPECT_EQ(ColorToIdent(c.value), c.name) << c.name;
    }
    // The lookup ignores case, but it needs the cl prefix ("Red" is rejected).
    EXPECT_EQ(IdentToColor("CLRED"), clRed);
    EXPECT_FALSE(IdentToColor("clPink"));
    EXPECT_FALSE(IdentToColor("Red"));
    EXPECT_FALSE(ColorToIdent(0x123456));
    // The older 0x80000000 form names the same system colour.
    EXPECT_EQ(ColorToIdent(0x8000000F), "clBtnFace");
}

TEST(Color, SystemColoursResolveToFixedValues)
{
    EXPECT_EQ(ColorToRGB(clBtnFace), rgbColor(240, 240, 240));
    // The older 0x8000000F form of clBtnFace resolves to the same RGB value.
    EXPECT_EQ(ColorToRGB(0x8000000F), rgbColor(240, 240, 240));
    EXPECT_EQ(ColorToRGB(clWindow), clWhite);
    EXPECT_EQ(ColorToRGB(clWindowText), clBlack);
    EXPECT_EQ(ColorToRGB(clHighlight), rgbColor(51, 153, 255));
    EXPECT_EQ(ColorToRGB(clInfoBk), rgbColor(255, 255, 225));
    EXPECT_EQ(ColorToRGB(ColorNone), ColorNone);
    // A plain RGB value is returned as it is.
    EXPECT_EQ(ColorToRGB(0x00123456), 0x00123456u);
    EXPECT_EQ(systemColorRgb(200), clBlack);
}

TEST(Color, PropertyTexts)
{
    // A colour with no identifier is written as $ followed by eight hex digits, and a named colour
    // as its identifier.
    EXPECT_EQ(ColorToString(0x00FF8000), "$00FF8000");
    EXPECT_EQ(ColorToString(clTeal), "clTeal");
    EXPECT_EQ(StringToColor("$00FF8000"), 0x00FF8000u);
    EXPECT_EQ(StringToColor("0xFF"), 0xFFu);
    // Decimal 255 is clRed because red is the low byte, 0x0000FF.
    EXPECT_EQ(StringToColor("255"), clRed);
    EXPECT_EQ(StringToColor("-16777201"), clBtnFace); // signed form of 0xFF00000F
    EXPECT_EQ(StringToColor(" clNavy "), clNavy);
    EXPECT_FALSE(StringToColor("navy"));
    EXPECT_FALSE(StringToColor(""));
}

TEST(Color, Channels)
{
    const Color c = rgbColor(1, 2, 3);
    // rgbColor puts red in the low byte: (1, 2, 3) packs to 0x030201.
    EXPECT_EQ(c, 0x030201u);
    EXPECT_EQ(redOf(c), 1u);
    EXPECT_EQ(greenOf(c), 2u);
    EXPECT_EQ(blueOf(c), 3u);
    EXPECT_TRUE(isSystemColor(0x80000005));
    EXPECT_FALSE(isSystemColor(ColorNone));
}

TEST(FontSpec, CharsetIdentifiersAndDefaults)
{
    EXPECT_EQ(CharsetToIdent(ANSI_CHARSET), "ANSI_CHARSET");
    EXPECT_EQ(CharsetToIdent(204), "RUSSIAN_CHARSET");
    // Charset 3 has no identifier, so the lookup gives an empty result.
    EXPECT_FALSE(CharsetToIdent(3));
    EXPECT_EQ(IdentToCharset("default_charset"), DEFAULT_CHARSET);
    EXPECT_FALSE(IdentToCharset("UTF8_CHARSET"));
    const FontSpec f;
    EXPECT_EQ(f.name, "MS Sans Serif");
    EXPECT_EQ(f.size, 8);
    EXPECT_EQ(f.color, clWindowText);
    EXPECT_EQ(f.charset, DEFAULT_CHARSET);
}

} // namespace
} // namespace omx
