#pragma once

#include "base/color.h"
#include "base/settings_store.h"

#include <optional>
#include <string>
#include <vector>

// The designer's settings in the user's settings store: window placement,
// grid and ruler choices, partition colour, the folders last used in its
// dialogs, the last table chosen, the recent report files and the toolbar
// layout.

namespace omx::designer
{

extern const char* const SettingsKey; // "Software\Varnel\Layvane"
extern const char* const HistoryKey; // "Software\Varnel\Layvane\History"
extern const char* const ToolPalettesKey; // "Software\Varnel\Layvane\ToolPalettes"

struct DesignerSettings {
    bool mainWindowState = false; // maximised
    std::optional<std::string> mainWindowPos; // "left,top,width,height"
    bool showGrid = true;
    bool gridSnap = true;
    int rulerFormat = 2;
    Color partitionColor = 0xDDDDDD;
    int fieldSortOrder = 0;
    std::string imageDir;
    std::string databaseDir;
    std::string reportDir;
    std::string lastTable;
    std::vector<std::string> recentFiles; // newest first
    std::string toolbarLayout; // the window's own encoding of its toolbars
};

// Missing values and texts that are not integers take the defaults; the
// folders default to `programDir`, then to the image folder read. At most
// the first 10 recent files are read, up to the first missing or empty one.
DesignerSettings LoadDesignerSettings(const SettingsStore& store, const std::string& programDir);
// Writes every value; the history is written whole (however long).
void SaveDesignerSettings(SettingsStore& store, const DesignerSettings& settings);

struct PlacementRect {
    int left = 0, top = 0, width = 0, height = 0;
};

// The restored window rectangle from a stored position text: tokens split
// at blanks, commas or semicolons; a missing token keeps the current value
// and a token that is no integer reads as 0; a left or top beyond the work
// area (less 30) is pulled back so the window shows.
PlacementRect PlaceFromSettings(
    const std::string& stored, const PlacementRect& current, const PlacementRect& workArea);
// The first-run rectangle: the work area's top-left, at most 800 x 600.
PlacementRect FirstRunPlacement(const PlacementRect& workArea);

} // namespace omx::designer
