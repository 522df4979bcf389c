#pragma once

// The process-wide 256-entry palette and the display flags with which every
// deliverable picks its full-colour or low-colour look. Values are set once
// by InitTessaryPalette (before any window exists) and read afterwards.
// Palettes are plain entry tables here: nothing on our displays realizes
// them, so selecting and realizing are kept as the bookkeeping they imply.

#include <array>
#include <cstdint>
#include <memory>

namespace omx::gui
{

struct PaletteEntry {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t flags = 0;
    friend bool operator==(const PaletteEntry&, const PaletteEntry&) = default;
};

constexpr uint8_t PC_NOCOLLAPSE = 4;
using PaletteEntries = std::array<PaletteEntry, 256>;
// A logical palette (version 0x300, 256 entries); null when not made.
using TPalette = std::shared_ptr<PaletteEntries>;

extern TPalette SharedPalette;
extern int PaletteMode;
extern int ScreenColorCount;
extern bool IsHiColorDisplay;
extern bool UseThemedLook;
extern const PaletteEntries Standard16Entries;
extern const PaletteEntries Standard256Entries;

// Colours a display of `bitsTimesPlanes` shows: 2^n up to 8, else 16777216.
int screenColorCountForDepth(int bitsTimesPlanes);
// The screen's count (from the primary screen's depth; 24 bits without one).
int GetScreenColorCount();
void UpdateDisplayFlags();
bool CreateSystemPalette(TPalette& palette);
void GetSharedPaletteEntries(PaletteEntries& entries);
bool CopySharedPalette(TPalette& palette);
bool CreatePaletteFromEntries(TPalette& palette, const PaletteEntries& entries);
void SelectSharedPalette();
void RealizePaletteOnScreen(const TPalette& palette, bool background);
void RealizeSharedPalette();
void SetPaletteMode(const PaletteEntries& entries, int mode);
// The palette last realized on the screen (null when none), for callers that
// convert pictures for a 256-colour display.
TPalette RealizedPalette();

// Start-up of the palette unit: display flags, palette mode, shared palette.
// `screenBitsPerPixel` 0 asks the screen. Also hands the screen facts to the
// picture readers.
void InitTessaryPalette(int screenBitsPerPixel = 0);

} // namespace omx::gui
