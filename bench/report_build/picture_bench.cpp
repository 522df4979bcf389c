// Peak memory of printing a report of large pictures in small frames: one
// report title band of three picture objects 200 x 200 points, each naming
// a PNG file of n x n pixels (10000 by default), printed to a PDF file while
// the report is built. The print runs as a child process, so its peak is
// its own (the PNG files are made first, by another child).
//   goal: the print's peak is of the order of one decoded picture, not of
//         every picture kept decoded at full size
// Usage: picture_bench [n]
//        picture_bench --make <file> <n>    writes one PNG file
//        picture_bench --print <folder>     prints the report over it
//
// Measured here (n = 10000, 300 MB each decoded at 24 bits; a shared
// machine): before, the objects kept each picture decoded at full size and
// wrote it so into the prepared page: peak 1,456 MB, 25.2 s; now each is
// reduced to its frame at 600 dpi (1667 x 1667) once loaded: peak 340 MB
// (one picture decoding), 7.2 s.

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
    if (argc == 3 && std::strcmp(argv[1], "--print") == 0)
        return print(argc, argv, argv[2]);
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
    std::filesystem::remove_all(folder);
    return 0;
}
