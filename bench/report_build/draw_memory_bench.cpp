// Peak memory of drawing one prepared page against the page's records, at
// several sizes of records. Each page is printed to a PDF file by a child
// process of its own: the page's records are written first (straight into
// the prepared pages, no design page holding the texts), then the peak
// resident memory is reset (/proc/self/clear_refs) and the page drawn; the
// child prints its resident memory before drawing and its peak while
// drawing, and the ratio of that peak (the records it holds included) to
// the records.
//   goal: the peak of drawing a page is at most about 4x its records plus
//         a fixed amount (what the program holds before, some 20 to 30 MB here)
// Two pages of each size:
//   small  text objects of 60,000 characters (words) in 10 x 4 point
//          frames, word-wrapped: a frame shows a line or two of them;
//   shown  text objects of 1,200 characters in 280 x 200 point frames,
//          word-wrapped, every line shown: what the PDF must hold grows
//          with the records.
// A third kind, "mixed" (not measured by default), draws texts of every
// alignment, stretched or not, wrapped or not, in frames of several sizes:
// for comparing what two builds draw (pdftoppm).
// Usage: draw_memory_bench [MB...]                (12 48 240 by default)
//
// Measured here (a shared machine, load average 10 to 18), peak of the
// print against the page's records:
//   before (every object of the page rebuilt at once, every line of a text
//   laid out and drawn however small its frame):
//     small 12 MB 2,030 MB (88 s), 48 MB 8,060 MB (325 s);
//     shown 12 MB 325 MB, 48 MB 1,176 MB (56 s);
//   now (objects read and drawn one at a time, a text laid out and drawn
//   only where its frame shows it):
//     small 12 MB 47 MB (0.6 s), 48 MB 119 MB (2.0 s), 240 MB 507 MB
//     (2.1 x, 14 s): the goal is met;
//     shown 12 MB 209 MB, 48 MB 721 MB (15 x), 240 MB 3,444 MB (14 x,
//     156 s): the goal is missed, by the PDF writer (Qt's), which keeps a
//     page's drawing instructions in memory until the page ends, some 15
//     to 20 bytes for each glyph shown; a page whose text all shows (its
//     frames on each other) costs that, whatever the engine holds.
//        draw_memory_bench --page <small|shown> <MB> <file.pdf>

#include "base/format_settings.h"
#include "bench/whole_process.h"
#include "report/expr/function_library.h"
#include "report/model.h"
#include "report/prepared_pages.h"
#include "report/print_pdf_file.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace omx;
using namespace omx::report;

namespace
{

// The text of object `n`: words of varying length, each object's own.
std::string objectText(long n, std::size_t length)
{
    static const char* const words[] = { "lorem", "ipsum", "dolor", "sit", "amet", "consectetur",
        "adipiscing", "elit", "sed", "do", "eiusmod", "tempor" };
    std::string text = std::to_string(n);
    for (std::size_t w = 0; text.size() < length; ++w) {
        text += ' ';
        text += words[(std::size_t(n) + w * 7) % 12];
    }
    text.resize(length);
    return text;
}

long kilobytesOf(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t n = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, n, field) == 0)
            return std::atol(line.c_str() + n + 1);
    return 0;
}

int drawPage(
    int argc, char** argv, const std::string& kind, double megabytes, const std::string& file)
{
    QGuiApplication app(argc, argv);
    SetDefaultFormatSettings(FormatSettings::fixed());
    ResetFunctionLibraries();
    TfrReport report;
    report.ShowProgress = false;
    TfrPage& design = report.Pages->Add();
    design.ChangePaper(9, 2100, 2970, poPortrait);
    report.EMFPages->Insert(0, design, design.Margins);
    const bool small = kind == "small";
    const bool mixed = kind == "mixed";
    const std::size_t length = small ? 60000 : mixed ? 3000 : 1200;
    TfrMemoView text;
    text.PreparedMode = true; // as the run-time copies page building prints
    text.Flags = flWordWrap;
    text.Width = small ? 10 : 280;
    text.Height = small ? 4 : 200;
    ViewContext context;
    const auto target = static_cast<std::int64_t>(megabytes * 1048576);
    long objects = 0;
    while (report.EMFPages->GetPage(0).Records.streamSize < target) {
        text.Left = 20 + int(objects % 37) * (small ? 14 : 7);
        text.Top = 20 + int(objects / 37 % 100) * (small ? 7 : 5);
        if (mixed) {
            static const std::uint16_t flags[] = { flWordWrap, flWordWrap | flStretched, 0,
                flWordWrap | flWordBreak, flWordWrap | flAutoSize };
            const int n = int(objects);
            text.Flags = flags[n % 5];
            text.Alignment = (n / 5 % 3) | (n / 15 % 3) * 8;
            text.Left = 10 + n % 7 * 80;
            text.Top = 10 + n / 7 % 12 * 66;
            text.Width = 40 + n % 3 * 30;
            text.Height = 20 + n % 4 * 25;
            text.Font.size = 6 + n % 4 * 3;
        }
        text.Lines = { objectText(objects, mixed ? std::size_t(40 + objects % 9 * 400) : length) };
        report.EMFPages->AddObject(0, text, context);
        ++objects;
    }
    text.Lines.clear();
    text.PreparedLines.clear();
    const double records = double(report.EMFPages->GetPage(0).Records.streamSize) / 1048576;
    const double before = kilobytesOf("VmRSS:") / 1024.0;
    std::ofstream("/proc/self/clear_refs") << "5";
    PrintPreparedToPdfFile(report, file, "", 1);
    const double peak = kilobytesOf("VmHWM:") / 1024.0;
    std::printf("%-5s %7.1f MB of records (%ld objects): before drawing %6.0f MB, peak "
                "%6.0f MB, ratio %.2f, PDF %.1f MB\n",
        kind.c_str(), records, objects, before, peak, peak / records,
        std::filesystem::file_size(file) / 1048576.0);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--page") == 0)
        return drawPage(argc, argv, argv[2], std::atof(argv[3]), argv[4]);
    std::vector<std::string> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.emplace_back(argv[i]);
    if (sizes.empty())
        sizes = { "12", "48", "240" };
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();
    const std::string folder = (std::filesystem::temp_directory_path()
        / ("omx_draw_memory_bench_" + std::to_string(getpid())))
                                   .string();
    std::filesystem::create_directories(folder);
    const std::string output = folder + "/out.txt";
    std::printf("load average %.1f\n", bench::loadAverage());
    for (const char* kind : { "small", "shown" }) {
        for (const std::string& size : sizes) {
            const bench::ProcessRun run
                = bench::runProcess({ self, "--page", kind, size, folder + "/page.pdf" }, output);
            std::ifstream in(output);
            std::string line;
            std::getline(in, line);
            std::printf("%s; %.1f s\n", line.c_str(), run.Seconds);
            std::fflush(stdout);
        }
    }
    std::printf("goal: peak <= 4 x records + a fixed amount\n");
    std::filesystem::remove_all(folder);
    return 0;
}
