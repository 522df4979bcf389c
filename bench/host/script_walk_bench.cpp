// A publication script that walks every record of a table with While, run
// twice in tqhost's in-process host: over a tenth of the records, then over
// all of them. The host and the plug-in keep nothing per action call, so
// the peak memory of the long run must not grow with its length.
//   goal: the long run's peak exceeds the short run's by at most 64 MB
// Usage: script_walk_bench [records]   (1000000 by default)

#include "host/host_core.h"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

namespace
{

namespace fs = std::filesystem;
using namespace omx::host;

long peakKilobytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

std::string walkScript(long records)
{
    std::ostringstream s;
    s << "omxCreateAccessDatabase \"[PubDir]walk.sqlite\" \"\"\n"
         "omxOpenDatabase \"W\" \"[PubDir]walk.sqlite\"\n"
         "omxExecSQL \"W\" \"CREATE TABLE T (id INTEGER PRIMARY KEY, name TEXT)\" \"\"\n"
         "omxExecSQL \"W\" \"INSERT INTO T WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 "
         "FROM c WHERE x < "
      << records
      << ") SELECT x, printf('record %d', x) FROM c\" \"\"\n"
         "omxOpenTable \"W\" \"T\" \"\"\n"
         "omxFirst \"W\" \"T\"\n"
         "SetVar \"[done]\" \"No\"\n"
         "While \"[done]\" \"=\" \"No\"\n"
         "  If \"[W.T.$RecNum]\" \">=\" \"[W.T.$RecCount]\"\n"
         "    SetVar \"[done]\" \"Yes\"\n"
         "  Else\n"
         "    omxNext \"W\" \"T\"\n"
         "  EndIf\n"
         "EndWhile\n"
         "Echo \"[W.T.$RecNum] [W.T.name]\"\n"
         "omxCloseDatabase \"W\"\n";
    return s.str();
}

// Runs the walk over `records` records in a fresh folder; returns seconds.
double walk(const fs::path& pluginPath, long records)
{
    const fs::path folder = fs::temp_directory_path()
        / ("omx-walk-" + std::to_string(getpid()) + "-" + std::to_string(records));
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::ostringstream out;
    HostOptions options;
    options.pluginPath = pluginPath.string();
    options.out = &out;
    const auto start = std::chrono::steady_clock::now();
    int status = 0;
    {
        Host host(options);
        status = runScriptFile(host, walkScript(records), (folder / "walk.tqs").string());
    }
    const double seconds
        = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    fs::remove_all(folder);
    const std::string walked
        = std::to_string(records) + " record " + std::to_string(records) + "\n";
    if (status != exitOk || out.str() != walked) {
        std::fprintf(
            stderr, "script_walk_bench: the walk failed (%d): %s\n", status, out.str().c_str());
        std::exit(1);
    }
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    const long records = argc > 1 ? std::atol(argv[1]) : 1000000;
    const fs::path plugin = fs::read_symlink("/proc/self/exe").parent_path() / "Ombrexa.tqr";
    const double shortTime = walk(plugin, records / 10);
    const long shortPeak = peakKilobytes();
    const double longTime = walk(plugin, records);
    const long longPeak = peakKilobytes();
    const long growthMb = (longPeak - shortPeak) / 1024;
    std::printf("%ld records: %.1f s, peak %ld MB; %ld records: %.1f s, peak %ld MB\n",
        records / 10, shortTime, shortPeak / 1024, records, longTime, longPeak / 1024);
    std::printf(
        "growth %ld MB (goal: at most 64 MB) %s\n", growthMb, growthMb <= 64 ? "ok" : "MISSED");
    return growthMb <= 64 ? 0 : 1;
}
