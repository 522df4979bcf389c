// Times the report designer over a report of 2,000 objects on 10 pages:
// opening the file (read, then the document made ready and the first page
// drawn), drawing a page, dragging a selection of 200 objects (each mouse
// move with the repaint it causes: the page image and the outlines), and
// 1,000 edits undone and redone; with the peak memory after each stage.
// The first opening in a process pays for the font set-up Qt does on first
// use: it is timed in fresh processes this driver starts (--first), 15 of
// each kind, with the median, the quartiles and the extremes, the load of
// the machine and the page faults:
// - in the designer window, on screen before the file is read (File > Open,
//   or layvane started with a file, whose window shows first): the report
//   loaded and the surface's first paint into the window, as the screen
//   gets it;
// - at start-up, the window shown but not yet painted when the file is
//   read: the report loaded and the whole window's first paint (menus,
//   toolbars, rulers, tabs and the page);
// - in a bare application (nothing drawn before): the report loaded and the
//   whole page drawn into an image.
// The report engine's own file loader (TfrReport::LoadFromFile, over a
// FileStream) is timed against the same bytes parsed from memory.
//
// Usage: designer_bench [objects] (default 2000)

#include "base/byte_stream.h"
#include "base/temp_files.h"
#include "bench/fresh_process.h"
#include "bench/whole_process.h"
#include "designer/core/designer_document.h"
#include "designer/core/surface_controller.h"
#include "designer/widgets/design_surface.h"
#include "designer/widgets/designer_window.h"
#include "report/model.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QWindow>

#include <algorithm>
#include <cstring>
#include <sys/wait.h>
#include <vector>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

using namespace omx;
using namespace omx::designer;
using namespace omx::bench;
using Clock = std::chrono::steady_clock;

namespace
{

double ms(Clock::time_point from)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

long peakKb()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Ten pages, each a header and a body partition, text objects, shapes and
// lines, `perPage` objects in all.
void buildReport(DesignerDocument& doc, int perPage)
{
    auto& pages = *doc.report().Pages;
    while (pages.Count() < 10)
        pages.Add();
    for (int p = 0; p < 10; ++p) {
        auto& page = pages.GetPage(p);
        for (int i = 0; i < perPage; ++i) {
            const int type = i == 0 || i == 1 ? report::gtBand
                : i % 10 == 0                 ? report::gtShape
                : i % 10 == 1                 ? report::gtLine
                                              : report::gtMemo;
            auto view = report::CreateViewByType(type);
            view->Name = "Obj" + std::to_string(p) + "_" + std::to_string(i);
            view->Left = 36 + (i % 10) * 52;
            view->Top = 40 + (i / 10) * 34;
            view->Width = type == report::gtLine ? 40 : 48;
            view->Height = type == report::gtLine ? 0 : 18;
            if (type == report::gtBand) {
                auto& band = static_cast<report::TfrBandView&>(*view);
                band.SetBandType(i == 0 ? report::btPageHeader : report::btMasterData);
                band.Top = i == 0 ? 20 : 60;
                band.Height = i == 0 ? 30 : 600;
            }
            if (type == report::gtMemo)
                view->Lines
                    = { "[Table.Field" + std::to_string(i) + "] text " + std::to_string(i) };
            page.Objects.push_back(std::move(view));
        }
    }
}

// How the fresh process of --first opens the report.
enum class FirstKind { Window, StartUp, Bare };

// The fresh process of --first: the file read, then opened and its first
// page drawn as `kind` says; prints its FirstOpen figures, the part being
// the report loaded.
int firstOpen(int argc, char** argv, const std::string& file, FirstKind kind)
{
    QApplication app(argc, argv);
    std::unique_ptr<DesignerWindow> window;
    std::unique_ptr<DesignerDocument> bare;
    std::unique_ptr<SurfaceController> bareController;
    QImage image;
    if (kind == FirstKind::Bare) {
        bare = std::make_unique<DesignerDocument>();
        bareController = std::make_unique<SurfaceController>(*bare);
    } else {
        window = std::make_unique<DesignerWindow>();
        window->show();
        if (kind == FirstKind::Window) {
            // On screen: exposed and painted once.
            QCoreApplication::processEvents();
            if (!window->windowHandle() || !window->windowHandle()->isExposed())
                return 1;
        }
    }
    {
        FileStream in(file, FileStream::Mode::Read);
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(in.size()));
        in.read(bytes.data(), bytes.size());
    }
    const long faults = pageFaults();
    const double cpu = cpuMs();
    const auto t = Clock::now();
    DesignerDocument& doc = window ? window->document() : *bare;
    if (doc.loadFromFile(file) != OpenResult::Opened)
        return 1;
    const double loaded = ms(t);
    const long loadFaults = pageFaults() - faults;
    switch (kind) {
    case FirstKind::Window:
        // Paints now, into the window's buffer, as the next frame would.
        window->surfaceWidget()->repaint();
        break;
    case FirstKind::StartUp:
        QCoreApplication::processEvents();
        if (!window->windowHandle()->isExposed())
            return 1;
        break;
    case FirstKind::Bare:
        DesignSurface::drawPage(doc, *bareController, image);
        break;
    }
    printFirstOpen({ ms(t), cpuMs() - cpu, static_cast<double>(pageFaults() - faults), loaded,
        static_cast<double>(loadFaults) });
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (argc == 4 && std::strcmp(argv[1], "--first") == 0)
        return firstOpen(argc, argv, argv[2],
            std::strcmp(argv[3], "window") == 0        ? FirstKind::Window
                : std::strcmp(argv[3], "startup") == 0 ? FirstKind::StartUp
                                                       : FirstKind::Bare);
    // The designer windows of the fresh processes keep their settings here.
    const TempDir config = TempDir::create("layvane_bench_config");
    ::setenv("OMBREXA_CONFIG_DIR", config.path().string().c_str(), 1);
    QGuiApplication app(argc, argv);
    const int objects = argc > 1 ? std::max(10, std::atoi(argv[1])) : 2000;
    const int perPage = objects / 10;
    const auto file = std::filesystem::temp_directory_path()
        / ("layvane_bench_" + std::to_string(getpid()) + ".omr");
    {
        DesignerDocument source;
        buildReport(source, perPage);
        source.saveToFile(file.string());
    }
    std::printf("report: %d objects on 10 pages, %lld bytes\n", perPage * 10,
        static_cast<long long>(std::filesystem::file_size(file)));
    std::printf("peak memory at start: %ld KB\n", peakKb());

    struct Kind {
        const char* arg;
        const char* what;
    };
    const Kind kinds[] = {
        { "window", "in the designer window, on screen before: report loaded and page 1 painted" },
        { "startup",
            "at start-up, window not yet painted: report loaded and the window's first"
            " paint" },
        { "bare", "in a bare application: report loaded and page 1 drawn into an image" },
    };
    for (const Kind& kind : kinds) {
        const double loadBefore = loadAverage();
        const std::vector<FirstOpen> first
            = firstOpens({ argv[0], "--first", file.string(), kind.arg }, 15);
        if (first.empty()) {
            std::printf("first opening in a fresh process (%s): failed\n", kind.arg);
            return 1;
        }
        std::vector<double> wall, cpu, faults, load, loadFaults;
        for (const FirstOpen& f : first) {
            wall.push_back(f.wall);
            cpu.push_back(f.cpu);
            faults.push_back(f.faults);
            load.push_back(f.partWall);
            loadFaults.push_back(f.partFaults);
        }
        const Spread w = spreadOf(wall, 16.0);
        const Spread l = spreadOf(load, 16.0);
        std::printf("first opening in a fresh process, %s (goal 16 ms):\n"
                    "  median %.2f ms of %zu runs, quartiles %.2f-%.2f, fastest %.2f, slowest"
                    " %.2f; %zu of %zu within 16 ms; processor time median %.2f ms;"
                    " page faults median %.0f\n"
                    "  of which the report loaded: median %.2f ms (quartiles %.2f-%.2f),"
                    " page faults median %.0f; machine load %.1f before, %.1f after\n",
            kind.what, w.median, w.count, w.lower, w.upper, w.min, w.max, w.withinGoal, w.count,
            median(cpu), median(faults), l.median, l.lower, l.upper, median(loadFaults), loadBefore,
            loadAverage());
    }

    // The engine's loader: from the file through a FileStream, and the same
    // bytes from memory.
    {
        std::vector<double> fromFile, fromMemory;
        const std::vector<std::uint8_t> bytes = readFile(file);
        for (int run = 0; run < 5; ++run) {
            report::TfrReport r;
            auto t = Clock::now();
            r.LoadFromFile(file.string());
            fromFile.push_back(ms(t));
            report::TfrReport m;
            MemoryStream in(bytes);
            t = Clock::now();
            m.LoadFromStream(in);
            fromMemory.push_back(ms(t));
        }
        std::printf("engine loader: LoadFromFile median %.2f ms, from memory %.2f ms\n",
            median(fromFile), median(fromMemory));
    }

    DesignerDocument doc;
    SurfaceController controller(doc);
    QImage image;
    // Warm the font caches once, as a running program has them.
    DesignSurface::drawPage(doc, controller, image);

    auto t = Clock::now();
    auto bytes = std::vector<std::uint8_t>(std::filesystem::file_size(file));
    {
        FileStream in(file, FileStream::Mode::Read);
        in.read(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    }
    const double readMs = ms(t);
    t = Clock::now();
    doc.loadFromFile(file.string());
    const double loadMs = ms(t);
    t = Clock::now();
    DesignSurface::drawPage(doc, controller, image);
    const double drawMs = ms(t);
    std::printf(
        "open: file read %.2f ms; report loaded and page 1 shown %.2f ms; page drawn %.2f ms"
        " (load + draw %.2f ms)\n",
        readMs, loadMs, drawMs, loadMs + drawMs);
    double worstDraw = 0;
    for (int p = 0; p < 10; ++p) {
        doc.showPage(p);
        t = Clock::now();
        DesignSurface::drawPage(doc, controller, image);
        worstDraw = std::max(worstDraw, ms(t));
    }
    std::printf("page draw, slowest of 10 pages: %.2f ms\n", worstDraw);
    std::printf("peak memory after opening: %ld KB\n", peakKb());

    // Drag 200 objects: every move repaints the surface (page image, then
    // the outlines over it).
    doc.showPage(0);
    DesignSurface::drawPage(doc, controller, image);
    int selected = 0;
    for (auto& v : doc.page().Objects)
        if (v->ObjectType != report::gtBand && selected < 200) {
            doc.setSelected(*v, true);
            ++selected;
        }
    report::TfrView* grab = doc.selectedObject();
    const int x0 = grab->Left + 2, y0 = grab->Top + 2;
    controller.mouseDown(x0, y0, {});
    QImage frame(image.size(), QImage::Format_RGB32);
    {
        // The surface has been painted before a drag begins.
        QPainter warm(&frame);
        warm.drawImage(0, 0, image);
    }
    double worstMove = 0, totalMove = 0;
    const int moves = 100;
    for (int i = 1; i <= moves; ++i) {
        t = Clock::now();
        controller.mouseMove(x0 + i, y0 + i / 2, {});
        QPainter painter(&frame);
        painter.drawImage(0, 0, image);
        const SurfaceOverlay o = controller.overlay();
        painter.setPen(QColor(128, 128, 128));
        for (const auto& r : o.outlines)
            painter.drawRect(QRect(QPoint(r.Left, r.Top), QPoint(r.Right, r.Bottom)));
        painter.end();
        const double m = ms(t);
        worstMove = std::max(worstMove, m);
        totalMove += m;
    }
    t = Clock::now();
    controller.mouseUp(x0 + moves, y0 + moves / 2, {});
    DesignSurface::drawPage(doc, controller, image);
    const double release = ms(t);
    std::printf("drag of %d objects: %d moves, mean %.3f ms, slowest %.3f ms; release with repaint"
                " %.2f ms\n",
        selected, moves, totalMove / moves, worstMove, release);

    // 1,000 edits (moves of one object each, each recorded), then undo and
    // redo of what the history keeps.
    const long beforeEdits = peakKb();
    auto& pageObjects = doc.page().Objects;
    t = Clock::now();
    for (int i = 0; i < 1000; ++i) {
        doc.clearSelection();
        doc.setSelected(
            *pageObjects[2 + static_cast<std::size_t>(i) % (pageObjects.size() - 2)], true);
        doc.moveSelection(1, 0);
    }
    const double editMs = ms(t);
    t = Clock::now();
    int undone = 0;
    while (!doc.undoHistory().empty(true)) {
        doc.undo();
        ++undone;
    }
    const double undoMs = ms(t);
    t = Clock::now();
    int redone = 0;
    while (!doc.undoHistory().empty(false)) {
        doc.redo();
        ++redone;
    }
    const double redoMs = ms(t);
    // Whole-page entries: select all and move, 1,000 times.
    doc.selectAll();
    t = Clock::now();
    for (int i = 0; i < 1000; ++i)
        doc.moveSelection(0, 1);
    const double bigEditMs = ms(t);
    std::printf("1000 single-object edits %.2f ms; %d undone %.2f ms (%.3f ms each); %d redone"
                " %.2f ms\n",
        editMs, undone, undoMs, undone ? undoMs / undone : 0.0, redone, redoMs);
    std::printf("1000 edits of a whole page (%zu objects) %.2f ms, history kept %d entries\n",
        pageObjects.size(), bigEditMs, doc.undoHistory().count(true));
    std::printf("peak memory: before edits %ld KB, after %ld KB\n", beforeEdits, peakKb());
    std::filesystem::remove(file);
    return 0;
}
