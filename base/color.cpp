/*
 * Converts the class library's colour values to and from their property texts, and resolves system
 * colours to fixed RGB values. One identifier table pairs each named colour, clNone, clDefault and
 * each system colour (in its 0xFF000000 form) with its identifier. IdentToColor searches that
 * table by name without case. ColorToIdent searches it by value after folding the 0x80000000 form
 * into the 0xFF000000 one. ColorToString and StringToColor build on these two and fall back to a
 * "$" hex text or a number, while system colour RGB comes from a table of defaults indexed by the
 * low byte.
 */
#include "base/color.h"

#include "base/number_format.h"
#include "base/text.h"

#include <cstdio>

namespace omx
{
namespace
{

// One row of the identifier table: a colour value and the identifier written for it.
struct ColorIdent {
    Color value;
    const char* name;
};

// The class library's identifier table.
constexpr ColorIdent kIdents[] = {
    { clBlack, "clBlack" },
    { clMaroon, "clMaroon" },
    { clGreen, "clGreen" },
    { clOlive, "clOlive" },
    { clNavy, "clNavy" },
    { clPurple, "clPurple" },
    { clTeal, "clTeal" },
    { clGray, "clGray" },
    { clSilver, "clSilver" },
    { clRed, "clRed" },
    { clLime, "clLime" },
    { clYellow, "clYellow" },
    { clBlue, "clBlue" },
    { clFuchsia, "clFuchsia" },
    { clAqua, "clAqua" },
    { clWhite, "clWhite" },
    { clMoneyGreen, "clMoneyGreen" },
    { clSkyBlue, "clSkyBlue" },
    { clCream, "clCream" },
    { clMedGray, "clMedGray" },
    { systemColor(ActiveBorderIndex), "clActiveBorder" },
    { systemColor(ActiveCaptionIndex), "clActiveCaption" },
    { systemColor(AppWorkSpaceIndex), "clAppWorkSpace" },
    { systemColor(BackgroundIndex), "clBackground" },
    { systemColor(BtnFaceIndex), "clBtnFace" },
    { systemColor(BtnHighlightIndex), "clBtnHighlight" },
    { systemColor(BtnShadowIndex), "clBtnShadow" },
    { systemColor(BtnTextIndex), "clBtnText" },
    { systemColor(CaptionTextIndex), "clCaptionText" },
    { ColorDefault, "clDefault" },
    { systemColor(GradientActiveCaptionIndex), "clGradientActiveCaption" },
    { systemColor(GradientInactiveCaptionIndex), "clGradientInactiveCaption" },
    { systemColor(GrayTextIndex), "clGrayText" },
    { systemColor(HighlightIndex), "clHighlight" },
    { systemColor(HighlightTextIndex), "clHighlightText" },
    { systemColor(HotLightIndex), "clHotLight" },
    { systemColor(InactiveBorderIndex), "clInactiveBorder" },
    { systemColor(InactiveCaptionIndex), "clInactiveCaption" },
    { systemColor(InactiveCaptionTextIndex), "clInactiveCaptionText" },
    { systemColor(InfoBkIndex), "clInfoBk" },
    { systemColor(InfoTextIndex), "clInfoText" },
    { systemColor(MenuIndex), "clMenu" },
    { systemColor(MenuBarIndex), "clMenuBar" },
    { systemColor(MenuHighlightIndex), "clMenuHighlight" },
    { systemColor(MenuTextIndex), "clMenuText" },
    { ColorNone, "clNone" },
    { systemColor(ScrollBarIndex), "clScrollBar" },
    { systemColor(DkShadow3DIndex), "cl3DDkShadow" },
    { systemColor(Light3DIndex), "cl3DLight" },
    { systemColor(WindowIndex), "clWindow" },
    { systemColor(WindowFrameIndex), "clWindowFrame" },
    { systemColor(WindowTextIndex), "clWindowText" },
};

// Windows default values of the system colours, by index.
constexpr Color kSystemRgb[] = {
    rgbColor(200, 200, 200), // 0 scroll bar
    rgbColor(0, 0, 0), // 1 background (desktop)
    rgbColor(153, 180, 209), // 2 active caption
    rgbColor(191, 205, 219), // 3 inactive caption
    rgbColor(240, 240, 240), // 4 menu
    rgbColor(255, 255, 255), // 5 window
    rgbColor(100, 100, 100), // 6 window frame
    rgbColor(0, 0, 0), // 7 menu text
    rgbColor(0, 0, 0), // 8 window text
    rgbColor(0, 0, 0), // 9 caption text
    rgbColor(180, 180, 180), // 10 active border
    rgbColor(244, 247, 252), // 11 inactive border
    rgbColor(171, 171, 171), // 12 application workspace
    rgbColor(51, 153, 255), // 13 highlight
    rgbColor(255, 255, 255), // 14 highlight text
    rgbColor(240, 240, 240), // 15 button face
    rgbColor(160, 160, 160), // 16 button shadow
    rgbColor(109, 109, 109), // 17 grey text
    rgbColor(0, 0, 0), // 18 button text
    rgbColor(67, 78, 84), // 19 inactive caption text
    rgbColor(255, 255, 255), // 20 button highlight
    rgbColor(105, 105, 105), // 21 3-D dark shadow
    rgbColor(227, 227, 227), // 22 3-D light
    rgbColor(0, 0, 0), // 23 tooltip text
    rgbColor(255, 255, 225), // 24 tooltip background
    rgbColor(0, 0, 0), // 25 (no colour)
    rgbColor(0, 102, 204), // 26 hot-tracked item
    rgbColor(185, 209, 234), // 27 gradient active caption
    rgbColor(215, 228, 242), // 28 gradient inactive caption
    rgbColor(51, 153, 255), // 29 menu highlight
    rgbColor(240, 240, 240), // 30 menu bar
};

// System colours in the 0x80000000 form become the 0xFF000000 form.
Color canonical(Color c)
{
    // Keeps the low byte as the index and sets the whole top byte, so 0x8000000F becomes
    // 0xFF00000F (clBtnFace) and matches its table row; ColorNone, ColorDefault and plain RGB
    // values have the top bit clear and pass unchanged.
    return isSystemColor(c) ? systemColor(c & 0xFF) : c;
}

} // namespace

Color systemColorRgb(unsigned index)
{
    // The table has rows for indexes 0 to 30, including 25, which no enumerator names and which
    // gives black; index 31 or more also gives clBlack.
    return index < std::size(kSystemRgb) ? kSystemRgb[index] : clBlack;
}

Color ColorToRGB(Color color)
{
    // Only the low byte is used as the index, so both system forms give the same RGB: 0x80000005
    // and 0xFF000005 both give white (255, 255, 255).
    return isSystemColor(color) ? systemColorRgb(color & 0xFF) : color;
}

std::optional<Color> IdentToColor(std::string_view ident)
{
    // Linear search in table order; the first row whose identifier matches, ignoring case, gives
    // the value.
    for (const auto& e : kIdents) {
        if (sameText(ident, e.name))
            return e.value;
    }
    return std::nullopt;
}

std::optional<std::string> ColorToIdent(Color color)
{
    // Folding first lets a value in the older 0x80000000 form find the row stored in the
    // 0xFF000000 form.
    const Color c = canonical(color);
    for (const auto& e : kIdents) {
        // Values are compared exactly, so a plain RGB value that equals some system colour's
        // default RGB gets no identifier.
        if (e.value == c)
            return std::string(e.name);
    }
    return std::nullopt;
}

std::string ColorToString(Color color)
{
    if (auto ident = ColorToIdent(color))
        return *ident;
    char buf[16];
    // Without an identifier the whole 32-bit value is written as "$" and eight upper-case hex
    // digits: rgbColor(0, 128, 255) is 0x00FF8000 and gives "$00FF8000". The 16-byte buffer holds
    // these nine characters and the terminator.
    std::snprintf(buf, sizeof buf, "$%08X", color);
    return buf;
}

std::optional<Color> StringToColor(std::string_view text)
{
    // Identifiers are tried first, on the trimmed text, and case does not matter, so "clred" gives
    // clRed.
    if (auto c = IdentToColor(trim(text)))
        return c;
    std::int64_t value = 0;
    // The range from INT32_MIN to UINT32_MAX admits both signed and unsigned 32-bit texts; the
    // cast below keeps the bit pattern, so -1 gives 0xFFFFFFFF.
    if (!TryStrToInt(text, value) || value < INT32_MIN || value > UINT32_MAX)
        return std::nullopt;
    return static_cast<Color>(value);
}

} // namespace omx
