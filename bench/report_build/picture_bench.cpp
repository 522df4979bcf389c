// Peak memory of printing a report of large pictures in small frames: one
// report title band of three picture objects 200 x 200 points, each naming
// a PNG file of n x n pixels (10000 by default), printed to a PDF file while
// the report is built. The print runs as a child process, so its peak is
// its own (the PNG files are made first, by another child).
//   goal: the print's peak is of the order of one decoded picture, not of
//         every picture kept decoded at full size
// Then the same six pictures in 80 x 80 point frames, named by the report
// (file names) and stored in it (embedded), each report read from its file
// and printed by a child of its own:
//   goal: the two peaks equal but for the stored bytes the report holds
// and one 20000 x 20000 picture of 1 bit (PNG) in an 80 x 80 point frame:
//   goal: the peak of its 50 MB decoding, no colour copy of its pixels.
// Usage: picture_bench [n]
//        picture_bench --make <file> <n>          writes one PNG file
//        picture_bench --make-bilevel <file> <n>  writes one PNG file of 1 bit
//        picture_bench --print <folder>           prints the report over it
//        picture_bench --save <folder> <names|embedded> <count> <size> <file>
//                                                 writes a report of pictures
//        picture_bench --print-file <report> <pdf>  prints a report file
//
// Measured here (n = 10000, 300 MB each decoded at 24 bits; a shared
// machine): before, the objects kept each picture decoded at full size and
// wrote it so into the prepared page: peak 1,456 MB, 25.2 s; now each is
// reduced to its frame at 600 dpi (1667 x 1667) once loaded: peak 340 MB
// (one picture decoding), 7.2 s; again with embedded pictures kept as
// their bytes: 336 MB, 6.6 s.
// Six pictures in 80-point frames (load average 8 to 13; 8.7 MB of PNG
// each): by file name peak 318 MB (11.8 to 17.5 s), embedded 364 to 365 MB
// (12.5 to 44.5 s, the spread is the machine's): 46 to 47 MB more, the
// 52.4 MB of stored pictures the report holds. Before, a design object
// kept each embedded picture decoded whole (the issue measured 2.1 GB
// against 331 MB by file name). One 20000 x 20000 picture of 1 bit
// (0.14 MB as PNG, refused before as more than 100 million pixels): peak
// 66 MB, 0.5 s.

#include "base/byte_stream.h"
#include "base/format_settings.h"
#include "bench/whole_process.h"
#include "gui/print_pdf.h"
#include "imaging/image_stream.h"
#include "imaging/image_view.h"
#include "imaging/picture_types.h"
#include "report/expr/function_library.h"
#include "report/model.h"
#include "report/print_while_building.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

using namespace omx;
using namespace omx::report;

namespace
{

int makePng(const std::string& file, int n)
{
    imaging::TTQImageView view;
    view.Bitmap().Allocate(n, n, imaging::TPixelFormat::pf24bit);
    for (int y = 0; y < n; ++y) {
        std::uint8_t* row = view.Bitmap().scanLine(y);
        for (int x = 0; x < n; ++x) {
            row[3 * x] = std::uint8_t(x);
            row[3 * x + 1] = std::uint8_t(y);
            row[3 * x + 2] = std::uint8_t(x ^ y);
        }
    }
    view.Params().Width = n;
    view.Params().Height = n;
    imaging::MemoryImageStream out;
    view.SaveToStream(out, imaging::ptPNG);
    std::ofstream(file, std::ios::binary)
        .write(
            reinterpret_cast<const char*>(out.bytes().data()), std::streamsize(out.bytes().size()));
    return 0;
}

int makeBilevelPng(const std::string& file, int n)
{
    imaging::TTQImageView view;
    view.Bitmap().Allocate(n, n, imaging::TPixelFormat::pf1bit);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            if (((x / 64) ^ (y / 64)) & 1)
                imaging::setBit(view.Bitmap().scanLine(y), x);
    view.Params().Width = n;
    view.Params().Height = n;
    view.Params().BitsPerSample = 1;
    view.Params().SamplesPerPixel = 1;
    imaging::MemoryImageStream out;
    view.SaveToStream(out, imaging::ptPNG);
    std::ofstream(file, std::ios::binary)
        .write(
            reinterpret_cast<const char*>(out.bytes().data()), std::streamsize(out.bytes().size()));
    return 0;
}

// A report of `count` picture objects `size` points square, in rows on
// one page, each showing folder/picture<i>.png: named by the report, or
// stored in it (the bytes of one picture, written once).
int saveReport(int argc, char** argv, const std::string& folder, const std::string& mode, int count,
    int size, const std::string& file)
{
    QGuiApplication app(argc, argv);
    TfrReport report;
    TfrPage& page = report.Pages->Add();
    page.ChangePaper(9, 2100, 2970, poPortrait);
    const int perRow = 6;
    auto band = std::make_unique<TfrBandView>();
    band->SetBandType(btReportTitle);
    band->Top = 40;
    band->Height = (size + 10) * ((count + perRow - 1) / perRow) + 10;
    band->Width = 700;
    page.Objects.push_back(std::move(band));
    MemoryStream stored;
    if (mode == "embedded") {
        TfrPictureView source;
        source.NewPicture().LoadFromFile(folder + "/picture0.png");
        source.SaveToStream(stored);
    }
    for (int i = 0; i < count; ++i) {
        auto p = std::make_unique<TfrPictureView>();
        if (mode == "embedded") {
            stored.setPosition(0);
            p->LoadFromStream(stored);
        } else {
            p->Lines = { folder + "/picture" + std::to_string(i) + ".png" };
        }
        p->Name = "Picture" + std::to_string(i + 1);
        p->Left = 20 + (size + 10) * (i % perRow);
        p->Top = 50 + (size + 10) * (i / perRow);
        p->Width = size;
        p->Height = size;
        page.Objects.push_back(std::move(p));
    }
    report.SaveToFile(file);
    return 0;
}

int printFile(int argc, char** argv, const std::string& file, const std::string& pdfFile)
{
    QGuiApplication app(argc, argv);
    SetDefaultFormatSettings(FormatSettings::fixed());
    ResetFunctionLibraries();
    TfrReport report;
    if (report.LoadFromFile(file) != TfrReport::LoadResult::Loaded)
        return 1;
    gui::PdfPrintTarget pdf(pdfFile, 600);
    return PrepareAndPrint(report, pdf, "", 1) ? 0 : 1;
}

// The machine's load over the last minute, as the kernel reports it.
double loadAverage()
{
    double load = 0;
    std::ifstream("/proc/loadavg") >> load;
    return load;
}

// Six pictures by file name and stored in the report, and one picture of
// 1 bit: the peak of each print.
void compareEmbedded(const std::string& self, const std::string& folder, int n)
{
    constexpr int count = 6, size = 80;
    for (int i = 3; i < count; ++i)
        std::filesystem::copy_file(
            folder + "/picture0.png", folder + "/picture" + std::to_string(i) + ".png");
    std::printf("load average before: %.1f\n", loadAverage());
    double peaks[2] = {};
    const char* modes[2] = { "names", "embedded" };
    for (int m = 0; m < 2; ++m) {
        const std::string file = folder + "/" + modes[m] + ".omr";
        bench::runProcess({ self, "--save", folder, modes[m], std::to_string(count),
            std::to_string(size), file });
        const bench::ProcessRun run
            = bench::runProcess({ self, "--print-file", file, folder + "/" + modes[m] + ".pdf" });
        peaks[m] = run.PeakMb;
        std::printf("six %d x %d pictures in %d x %d point frames, %s: report file %.1f MB, "
                    "print %.1f s, peak %.0f MB\n",
            n, n, size, size, m == 0 ? "by file name" : "embedded",
            std::filesystem::file_size(file) / 1048576.0, run.Seconds, run.PeakMb);
    }
    std::printf("embedded minus by file name: %+.0f MB (the stored bytes: %.1f MB)\n",
        peaks[1] - peaks[0],
        count * std::filesystem::file_size(folder + "/picture0.png") / 1048576.0);

    constexpr int bilevel = 20000;
    const std::string bilevelFolder = folder + "/bilevel";
    std::filesystem::create_directories(bilevelFolder);
    bench::runProcess(
        { self, "--make-bilevel", bilevelFolder + "/picture0.png", std::to_string(bilevel) });
    const std::string file = bilevelFolder + "/names.omr";
    bench::runProcess({ self, "--save", bilevelFolder, "names", "1", std::to_string(size), file });
    const bench::ProcessRun run
        = bench::runProcess({ self, "--print-file", file, bilevelFolder + "/names.pdf" });
    std::printf("one %d x %d picture of 1 bit (%.0f MB decoded, %.2f MB as PNG) in a %d x %d "
                "point frame: print %.1f s, peak %.0f MB\n",
        bilevel, bilevel, bilevel / 8.0 * bilevel / 1048576.0,
        std::filesystem::file_size(bilevelFolder + "/picture0.png") / 1048576.0, size, size,
        run.Seconds, run.PeakMb);
    std::printf("load average after: %.1f\n", loadAverage());
}

int print(int argc, char** argv, const std::string& folder)
{
    QGuiApplication app(argc, argv);
    SetDefaultFormatSettings(FormatSettings::fixed());
    ResetFunctionLibraries();
    TfrReport report;
    TfrPage& page = report.Pages->Add();
    page.ChangePaper(9, 2100, 2970, poPortrait);
    auto band = std::make_unique<TfrBandView>();
    band->SetBandType(btReportTitle);
    band->Top = 40;
    band->Height = 220;
    band->Width = 700;
    page.Objects.push_back(std::move(band));
    for (int i = 0; i < 3; ++i) {
        auto p = std::make_unique<TfrPictureView>();
        p->Left = 20 + 210 * i;
        p->Top = 50;
        p->Width = 200;
        p->Height = 200;
        p->Lines = { folder + "/picture" + std::to_string(i) + ".png" };
        page.Objects.push_back(std::move(p));
    }
    gui::PdfPrintTarget pdf(folder + "/pictures.pdf", 600);
    const bool ok = PrepareAndPrint(report, pdf, "", 1);
    std::printf("print %s, %.1f MB file\n", ok ? "ok" : "FAILED",
        std::filesystem::file_size(folder + "/pictures.pdf") / 1048576.0);
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--make") == 0)
        return makePng(argv[2], std::atoi(argv[3]));
    if (argc == 4 && std::strcmp(argv[1], "--make-bilevel") == 0)
        return makeBilevelPng(argv[2], std::atoi(argv[3]));
    if (argc == 3 && std::strcmp(argv[1], "--print") == 0)
        return print(argc, argv, argv[2]);
    if (argc == 7 && std::strcmp(argv[1], "--save") == 0)
        return saveReport(
            argc, argv, argv[2], argv[3], std::atoi(argv[4]), std::atoi(argv[5]), argv[6]);
    if (argc == 4 && std::strcmp(argv[1], "--print-file") == 0)
        return printFile(argc, argv, argv[2], argv[3]);
    const int n = argc > 1 ? std::atoi(argv[1]) : 10000;
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();
    const std::string folder = (std::filesystem::temp_directory_path()
        / ("omx_picture_bench_" + std::to_string(getpid())))
                                   .string();
    std::filesystem::create_directories(folder);
    const std::string first = folder + "/picture0.png";
    bench::runProcess({ self, "--make", first, std::to_string(n) });
    for (int i = 1; i < 3; ++i)
        std::filesystem::copy_file(first, folder + "/picture" + std::to_string(i) + ".png");
    const bench::ProcessRun run = bench::runProcess({ self, "--print", folder });
    std::printf("three %d x %d PNG files (%.1f MB each) in 200 x 200 point frames: print %.1f s, "
                "peak %.0f MB\n",
        n, n, std::filesystem::file_size(first) / 1048576.0, run.Seconds, run.PeakMb);
    compareEmbedded(self, folder, n);
    std::filesystem::remove_all(folder);
    return 0;
}
