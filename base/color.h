#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace omx
{

// The class library's 32-bit colour value. Plain colours are 0x00BBGGRR
// (red in the low byte). Special values:
//   ColorNone (0x1FFFFFFF)     no colour
//   ColorDefault (0x20000000)  the control's default colour
//   system colours             top bit set, Windows colour index in the low
//                              byte; the class library writes them as
//                              0xFF000000 | index, older code as
//                              0x80000000 | index. Both forms are accepted.
using Color = std::uint32_t;

constexpr Color ColorNone = 0x1FFFFFFF;
constexpr Color ColorDefault = 0x20000000;
constexpr Color SystemColorBase = 0xFF000000;

constexpr Color rgbColor(unsigned r, unsigned g, unsigned b)
{
    return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16);
}
constexpr unsigned redOf(Color c)
{
    return c & 0xFF;
}
constexpr unsigned greenOf(Color c)
{
    return (c >> 8) & 0xFF;
}
constexpr unsigned blueOf(Color c)
{
    return (c >> 16) & 0xFF;
}
constexpr bool isSystemColor(Color c)
{
    return (c & 0x80000000u) != 0;
}

// Windows system colour indexes (clScrollBar .. clMenuBar).
enum SystemColorIndex : unsigned {
    ScrollBarIndex = 0,
    BackgroundIndex = 1,
    ActiveCaptionIndex = 2,
    InactiveCaptionIndex = 3,
    MenuIndex = 4,
    WindowIndex = 5,
    WindowFrameIndex = 6,
    MenuTextIndex = 7,
    WindowTextIndex = 8,
    CaptionTextIndex = 9,
    ActiveBorderIndex = 10,
    InactiveBorderIndex = 11,
    AppWorkSpaceIndex = 12,
    HighlightIndex = 13,
    HighlightTextIndex = 14,
    BtnFaceIndex = 15,
    BtnShadowIndex = 16,
    GrayTextIndex = 17,
    BtnTextIndex = 18,
    InactiveCaptionTextIndex = 19,
    BtnHighlightIndex = 20,
    DkShadow3DIndex = 21,
    Light3DIndex = 22,
    InfoTextIndex = 23,
    InfoBkIndex = 24,
    HotLightIndex = 26,
    GradientActiveCaptionIndex = 27,
    GradientInactiveCaptionIndex = 28,
    MenuHighlightIndex = 29,
    MenuBarIndex = 30,
};

constexpr Color systemColor(unsigned index)
{
    return SystemColorBase | (index & 0xFF);
}

// Named colours of the class library (the values of its identifier table).
constexpr Color clBlack = 0x000000, clMaroon = 0x000080, clGreen = 0x008000, clOlive = 0x008080,
                clNavy = 0x800000, clPurple = 0x800080, clTeal = 0x808000, clGray = 0x808080,
                clSilver = 0xC0C0C0, clRed = 0x0000FF, clLime = 0x00FF00, clYellow = 0x00FFFF,
                clBlue = 0xFF0000, clFuchsia = 0xFF00FF, clAqua = 0xFFFF00, clWhite = 0xFFFFFF,
                clMoneyGreen = 0xC0DCC0, clSkyBlue = 0xF0CAA6, clCream = 0xF0FBFF,
                clMedGray = 0xA4A0A0;
constexpr Color clBtnFace
    = systemColor(BtnFaceIndex),
    clWindow = systemColor(WindowIndex), clWindowText = systemColor(WindowTextIndex),
    clHighlight = systemColor(HighlightIndex), clHighlightText = systemColor(HighlightTextIndex),
    clBtnShadow = systemColor(BtnShadowIndex), clBtnHighlight = systemColor(BtnHighlightIndex),
    clBtnText = systemColor(BtnTextIndex), clGrayText = systemColor(GrayTextIndex),
    clInfoBk = systemColor(InfoBkIndex), clInfoText = systemColor(InfoTextIndex);

// The fixed RGB value of a system colour index (the Windows defaults, so that
// drawings and exports are the same on every machine); black for an index
// without a colour.
Color systemColorRgb(unsigned index);

// ColorToRGB: system colours resolved to their RGB value; any other value
// (including ColorNone and ColorDefault) unchanged.
Color ColorToRGB(Color color);

// The identifier table ("clBlack" ... "clWindowText", "clNone", "clDefault",
// the system colours in the 0xFF000000 form). Identifiers compare without
// case. ColorToIdent finds a system colour given in either form.
std::optional<Color> IdentToColor(std::string_view ident);
std::optional<std::string> ColorToIdent(Color color);

// The class library's property texts: the identifier when there is one,
// else "$" and eight hex digits ("$00FF8000"). StringToColor also accepts
// decimal and "$"/"0x" hexadecimal numbers; nullopt when unreadable.
std::string ColorToString(Color color);
std::optional<Color> StringToColor(std::string_view text);

} // namespace omx
