/*
 * Holds the process-wide palette state and the two standard entry tables, which are built at
 * static initialisation. InitTessaryPalette takes the screen depth (from the caller or the primary
 * screen) and derives the colour count and the hi-colour flag. It then replaces SharedPalette with
 * the halftone table and applies the palette mode. The copy and create helpers always hand out a
 * newly allocated table, so callers never share SharedPalette's storage. Realizing only stores a
 * pointer, which RealizedPalette returns, and only on a 256-colour screen.
 */
#include "gui/tessary_palette.h"

#include "imaging/picture_types.h"

#include <QGuiApplication>
#include <QScreen>

using namespace omx::imaging;

namespace omx::gui
{

TPalette SharedPalette;
int PaletteMode = 0;
int ScreenColorCount = 16777216;
bool IsHiColorDisplay = true;
bool UseThemedLook = false;

namespace
{

TPalette g_realized;
// Stays at 24 until InitTessaryPalette runs, so GetScreenColorCount reports 16777216 before then.
int g_screenBits = 24;

constexpr PaletteEntry entry(int r, int g, int b)
{
    // Every entry, in both standard tables, carries PC_NOCOLLAPSE.
    return PaletteEntry { uint8_t(r), uint8_t(g), uint8_t(b), PC_NOCOLLAPSE };
}

PaletteEntries make16()
{
    static const int rgb[16][3] = { { 0, 0, 0 }, { 0, 0, 191 }, { 0, 191, 0 }, { 0, 191, 191 },
        { 191, 0, 0 }, { 191, 0, 191 }, { 191, 191, 0 }, { 192, 192, 192 }, { 128, 128, 128 },
        { 0, 0, 255 }, { 0, 255, 0 }, { 0, 255, 255 }, { 255, 0, 0 }, { 255, 0, 255 },
        { 255, 255, 0 }, { 255, 255, 255 } };
    PaletteEntries e;
    // Entries 16 to 255 stay black.
    e.fill(entry(0, 0, 0));
    for (int i = 0; i < 16; ++i)
        e[i] = entry(rgb[i][0], rgb[i][1], rgb[i][2]);
    return e;
}

// The colour cube of the halftone palette: six levels per channel, red
// fastest, without the corners the static colours already hold and
// without a few colours for which the table has no room.
bool leftOutOfCube(int r, int g, int b)
{
    static const int skipped[][3] = { { 0, 0, 0 }, { 255, 0, 0 }, { 0, 255, 0 }, { 255, 255, 0 },
        { 204, 204, 0 }, { 0, 0, 255 }, { 255, 0, 255 }, { 0, 255, 255 }, { 204, 204, 255 },
        { 153, 255, 255 }, { 204, 255, 255 }, { 255, 255, 255 } };
    for (const auto& s : skipped)
        if (s[0] == r && s[1] == g && s[2] == b)
            return true;
    return false;
}

PaletteEntries make256()
{
    PaletteEntries e;
    int i = 0;
    static const int low[10][3] = { { 0, 0, 0 }, { 128, 0, 0 }, { 0, 128, 0 }, { 128, 128, 0 },
        { 0, 0, 128 }, { 128, 0, 128 }, { 0, 128, 128 }, { 192, 192, 192 }, { 192, 220, 192 },
        { 166, 202, 240 } };
    for (const auto& c : low)
        e[i++] = entry(c[0], c[1], c[2]);
    for (int g : { 4, 8, 12, 17, 22, 28, 34, 41, 85, 77, 66, 57 })
        e[i++] = entry(g, g, g);
    static const int extra[7][3] = { { 255, 124, 128 }, { 255, 80, 80 }, { 214, 0, 147 },
        { 204, 236, 255 }, { 239, 214, 198 }, { 231, 231, 214 }, { 173, 169, 144 } };
    for (const auto& c : extra)
        e[i++] = entry(c[0], c[1], c[2]);
    // At this point i is 29 (10 low colours, 12 greys and 7 extras). The cube has 216 colours and
    // all 12 skipped ones lie in it, so the remaining 204 fill entries 29 to 232 exactly; the i <
    // 233 test never drops one.
    for (int b = 0; b <= 255; b += 51)
        for (int g = 0; g <= 255; g += 51)
            for (int r = 0; r <= 255; r += 51)
                if (!leftOutOfCube(r, g, b) && i < 233)
                    e[i++] = entry(r, g, b);
    // This is entry 233. With the 12 greys and 10 high colours that follow, i ends at exactly 256.
    e[i++] = entry(165, 0, 33);
    for (int g : { 95, 119, 134, 150, 203, 178, 215, 221, 227, 234, 241, 248 })
        e[i++] = entry(g, g, g);
    static const int high[10][3]
        = { { 255, 251, 240 }, { 160, 160, 164 }, { 128, 128, 128 }, { 255, 0, 0 }, { 0, 255, 0 },
              { 255, 255, 0 }, { 0, 0, 255 }, { 255, 0, 255 }, { 0, 255, 255 }, { 255, 255, 255 } };
    for (const auto& c : high)
        e[i++] = entry(c[0], c[1], c[2]);
    return e;
}

} // namespace

const PaletteEntries Standard16Entries = make16();
const PaletteEntries Standard256Entries = make256();

int screenColorCountForDepth(int bits)
{
    // 8 bits give 256 and 4 give 16; 0 or fewer give 1; anything above 8 counts as 16777216.
    return bits <= 8 ? (1 << std::max(bits, 0)) : 16777216;
}

int GetScreenColorCount()
{
    return screenColorCountForDepth(g_screenBits);
}

void UpdateDisplayFlags()
{
    ScreenColorCount = GetScreenColorCount();
    // Only more than 256 colours counts as hi-colour, so an 8-bit screen takes the low-colour
    // look.
    IsHiColorDisplay = ScreenColorCount > 256;
}

bool CreateSystemPalette(TPalette& palette)
{
    // The display has no hardware palette of its own; the system palette it
    // would report is the halftone table.
    try {
        // If allocation throws, the palette is left null and false is returned.
        palette = std::make_shared<PaletteEntries>(Standard256Entries);
        for (PaletteEntry& e : *palette)
            e.flags = PC_NOCOLLAPSE;
        return true;
    } catch (...) {
        palette.reset();
        return false;
    }
}

void GetSharedPaletteEntries(PaletteEntries& entries)
{
    // Without a shared palette, entries is left unchanged.
    if (!SharedPalette)
        return;
    entries = *SharedPalette;
    for (PaletteEntry& e : entries)
        e.flags = PC_NOCOLLAPSE;
}

bool CopySharedPalette(TPalette& palette)
{
    // Resetting first means every failure leaves palette null.
    palette.reset();
    if (!SharedPalette)
        return false;
    try {
        auto copy = std::make_shared<PaletteEntries>();
        GetSharedPaletteEntries(*copy);
        palette = copy;
        return true;
    } catch (...) {
        palette.reset();
        return false;
    }
}

bool CreatePaletteFromEntries(TPalette& palette, const PaletteEntries& entries)
{
    // entries is copied before CopySharedPalette resets palette, since it may be the table palette
    // points to. The call fails, leaving palette null, when there is no shared palette.
    const PaletteEntries copy = entries;
    if (!CopySharedPalette(palette))
        return false;
    *palette = copy;
    return true;
}

void SelectSharedPalette()
{
    // Painters draw in full colour; there is nothing to select.
}

void RealizePaletteOnScreen(const TPalette& palette, bool)
{
    // Only a 256-colour screen records the palette. A null palette, or any other depth, leaves the
    // last realized palette in place.
    if (palette && ScreenColorCount == 256)
        g_realized = palette;
}

void RealizeSharedPalette()
{
    RealizePaletteOnScreen(SharedPalette, false);
}

TPalette RealizedPalette()
{
    return g_realized;
}

void SetPaletteMode(const PaletteEntries& entries, int mode)
{
    PaletteMode = mode;
    // Mode 16 takes the 16-colour table, mode 256 takes the given entries, and every other mode
    // takes the halftone table. Without a shared palette, only PaletteMode changes.
    if (SharedPalette)
        *SharedPalette = mode == 16 ? Standard16Entries
            : mode == 256           ? entries
                                    : Standard256Entries;
    RealizeSharedPalette();
}

void InitTessaryPalette(int screenBitsPerPixel)
{
    if (screenBitsPerPixel <= 0) {
        // The primary screen is asked only inside a QGuiApplication. Otherwise the depth falls
        // back to 24 bits and the dpi facts are left untouched.
        const QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
            ? QGuiApplication::primaryScreen()
            : nullptr;
        screenBitsPerPixel = screen ? screen->depth() : 24;
        if (screen) {
            screenFacts().dpiX = qRound(screen->logicalDotsPerInchX());
            screenFacts().dpiY = qRound(screen->logicalDotsPerInchY());
        }
    }
    g_screenBits = screenBitsPerPixel;
    // Cleared before the new palette is realized, so a screen that is not 256-colour reports no
    // realized palette.
    g_realized.reset();
    UpdateDisplayFlags();
    screenFacts().bitsPerPixel = screenBitsPerPixel;
    screenFacts().colorCount = ScreenColorCount;
    // Because the mode starts as the colour count and the halftone table is passed as the entries,
    // a 16-colour screen gets the 16-entry table and every other depth gets the halftone table.
    PaletteMode = ScreenColorCount;
    SharedPalette.reset();
    CreateSystemPalette(SharedPalette);
    SetPaletteMode(Standard256Entries, PaletteMode);
}

} // namespace omx::gui
