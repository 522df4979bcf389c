/*
 * Loads and saves the designer's settings as named values under three keys of a settings store,
 * and works out a window rectangle from a stored position text or from the work area.
 * LoadDesignerSettings reads each value with a default. SaveDesignerSettings writes them back
 * inside one store update and rebuilds the history key each time. PlaceFromSettings and
 * FirstRunPlacement both yield a PlacementRect for the main window.
 */
#include "designer/core/designer_settings.h"

#include "base/number_format.h"
#include "report/text_utils.h"

#include <algorithm>

namespace omx::designer
{

const char* const SettingsKey = "Software\\Varnel\\Layvane";
const char* const HistoryKey = "Software\\Varnel\\Layvane\\History";
const char* const ToolPalettesKey = "Software\\Varnel\\Layvane\\ToolPalettes";

namespace
{

// Upper bound on history entries read back. Saving writes however many recentFiles holds, so a
// longer list is cut to ten on the next load.
constexpr int MaxRecentRead = 10;

} // namespace

DesignerSettings LoadDesignerSettings(const SettingsStore& store, const std::string& programDir)
{
    DesignerSettings s;
    const std::string key = SettingsKey;
    s.mainWindowState = store.readBool(key, "MainWindowState", false);
    s.mainWindowPos = store.readString(key, "MainWindowPos");
    s.showGrid = store.readBool(key, "ShowGrid", true);
    s.gridSnap = store.readBool(key, "GridSnap", true);
    const auto ruler = store.readInteger(key, "RulerFormat", 2);
    // A stored ruler value outside 0..2 falls back to 2, the same unit setRulerFormat picks for
    // values it does not know.
    s.rulerFormat = ruler >= 0 && ruler <= 2 ? static_cast<int>(ruler) : 2;
    s.partitionColor = static_cast<Color>(store.readInteger(key, "PartitionColor", 0xDDDDDD));
    s.fieldSortOrder = static_cast<int>(store.readInteger(key, "FieldSortOrder", 0));
    s.imageDir = store.readString(key, "ImageDir", programDir);
    // The image folder must be read first: its value, stored or defaulted to programDir, becomes
    // the fallback for the database and report folders.
    s.databaseDir = store.readString(key, "DatabaseDir", s.imageDir);
    s.reportDir = store.readString(key, "ReportDir", s.imageDir);
    s.lastTable = store.readString(key, "LastTable", "");
    // History entries are named "0", "1", and so on. Reading stops at the first missing or empty
    // one, so a gap hides every later entry.
    for (int i = 0; i < MaxRecentRead; ++i) {
        const auto path = store.readString(HistoryKey, std::to_string(i));
        if (!path || path->empty())
            break;
        s.recentFiles.push_back(*path);
    }
    s.toolbarLayout = store.readString(ToolPalettesKey, "Layout", "");
    return s;
}

void SaveDesignerSettings(SettingsStore& store, const DesignerSettings& s)
{
    store.update([&](SettingsData& data) {
        const std::string key = SettingsKey;
        // Every value is written as text, with booleans as "1" or "0".
        data.writeString(key, "MainWindowState", s.mainWindowState ? "1" : "0");
        // An absent position is skipped, leaving any earlier stored position in place.
        if (s.mainWindowPos)
            data.writeString(key, "MainWindowPos", *s.mainWindowPos);
        data.writeString(key, "ShowGrid", s.showGrid ? "1" : "0");
        data.writeString(key, "GridSnap", s.gridSnap ? "1" : "0");
        data.writeString(key, "RulerFormat", std::to_string(s.rulerFormat));
        data.writeString(key, "PartitionColor", std::to_string(s.partitionColor));
        data.writeString(key, "FieldSortOrder", std::to_string(s.fieldSortOrder));
        data.writeString(key, "ImageDir", s.imageDir);
        data.writeString(key, "DatabaseDir", s.databaseDir);
        data.writeString(key, "ReportDir", s.reportDir);
        data.writeString(key, "LastTable", s.lastTable);
        // Dropping and recreating the key removes entries past the current list. Shrinking from 5
        // files to 3 would otherwise leave "3" and "4" to be read back.
        data.deleteKey(HistoryKey);
        data.createKey(HistoryKey);
        for (std::size_t i = 0; i < s.recentFiles.size(); ++i)
            data.writeString(HistoryKey, std::to_string(i), s.recentFiles[i]);
        data.writeString(ToolPalettesKey, "Layout", s.toolbarLayout);
    });
}

PlacementRect PlaceFromSettings(
    const std::string& stored, const PlacementRect& current, const PlacementRect& work)
{
    // An empty token keeps the current value, and a token that is not an integer gives 0 through
    // StrToIntDef's default.
    auto token = [&](int index, int fallback) {
        const std::string t = report::PickToken(stored, index, "");
        if (t.empty())
            return fallback;
        return static_cast<int>(StrToIntDef(t, 0));
    };
    PlacementRect r;
    r.left = token(1, current.left);
    r.top = token(2, current.top);
    r.width = token(3, current.width);
    r.height = token(4, current.height);
    // The pull-back uses the current size, not the stored one. With a work width of 1280, a stored
    // left of 1270 exceeds 1250, so left becomes max(work.left, 1280 - 800) = 480 for a current
    // width of 800.
    if (r.left > work.width - 30)
        r.left = std::max(work.left, work.width - current.width);
    if (r.top > work.height - 30)
        r.top = std::max(work.top, work.height - current.height);
    return r;
}

PlacementRect FirstRunPlacement(const PlacementRect& work)
{
    // A 1024 x 768 work area gives 800 x 600, and a 640 x 480 one gives 640 x 480.
    return { work.left, work.top, std::min(800, work.width), std::min(600, work.height) };
}

} // namespace omx::designer
