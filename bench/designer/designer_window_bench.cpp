// Times the running designer window over one page of 2,000 text objects,
// as an author meets it: Select All, an arrow key that moves all of them,
// Undo, a drag of all of them with the mouse, and Copy, Duplicate and Paste
// of all of them (each new object is given a name of its own). Each is timed from the
// command (menu action, key or mouse event sent to the window) until the
// window has handled it and repainted, with the median and the slowest of
// several rounds against the goal of 100 ms. The window runs offscreen
// unless QT_QPA_PLATFORM names another platform (xcb under Xvfb).
//
// Usage: designer_window_bench [objects] (default 2000) [rounds] (default 5)
//        designer_window_bench --save file.omr [objects]: writes the page as a
//        report, to try the same by hand in layvane.

#include "base/temp_files.h"
#include "designer/core/designer_document.h"
#include "designer/widgets/design_surface.h"
#include "designer/widgets/designer_window.h"
#include "report/model.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace omx;
using namespace omx::designer;
using Clock = std::chrono::steady_clock;

namespace
{

constexpr double kGoalMs = 100.0;

double ms(Clock::time_point from)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

// Counts the design surface's paints, so that every timed step is known
// to include one.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Lets the window handle what was sent and repaint.
void settle()
{
    QApplication::sendPostedEvents();
    QApplication::processEvents();
}

// One page of `count` text objects in rows over the page.
void buildPage(DesignerDocument& doc, int count)
{
    auto& objects = doc.page().Objects;
    for (int i = 0; i < count; ++i) {
        auto view = report::CreateViewByType(report::gtMemo);
        view->Name = "Memo" + std::to_string(i + 1);
        // Rows of overlapping boxes of the default font (Arial 9), as
        // text objects drawn with the tool come out.
        view->Left = 30 + (i % 20) * 26;
        view->Top = 30 + (i / 20) * 7;
        view->Width = 150;
        view->Height = 40;
        view->Lines = { "Text " + std::to_string(i + 1) + " [Table.Field]" };
        auto& memo = static_cast<report::TfrMemoView&>(*view);
        memo.Font.name = "Arial";
        memo.Font.size = 9;
        objects.push_back(std::move(view));
    }
    doc.showPage(0);
}

void sendMouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(at), QPointF(target->mapToGlobal(at)), Qt::LeftButton, buttons,
        Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

struct Figures {
    const char* what;
    std::vector<double> times;
};

void printFigures(const Figures& f)
{
    std::vector<double> sorted = f.times;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    const double slowest = sorted.back();
    const auto within
        = std::count_if(sorted.begin(), sorted.end(), [](double t) { return t <= kGoalMs; });
    std::printf("%-44s median %8.2f ms, fastest %8.2f, slowest %8.2f; %zd of %zu within %.0f ms\n",
        f.what, median, sorted.front(), slowest, static_cast<std::ptrdiff_t>(within), sorted.size(),
        kGoalMs);
}

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const TempDir config = TempDir::create("layvane_window_bench");
    ::setenv("OMBREXA_CONFIG_DIR", config.path().string().c_str(), 1);
    QApplication app(argc, argv);
    if (argc >= 3 && std::string(argv[1]) == "--save") {
        DesignerDocument doc;
        buildPage(doc, argc > 3 ? std::max(10, std::atoi(argv[3])) : 2000);
        doc.saveToFile(argv[2]);
        return 0;
    }
    const int count = argc > 1 ? std::max(10, std::atoi(argv[1])) : 2000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

    DesignerWindow window;
    window.resize(1200, 900);
    window.show();
    for (int i = 0; i < 50 && !(window.windowHandle() && window.windowHandle()->isExposed()); ++i)
        QApplication::processEvents();
    window.activateWindow();
    DesignerDocument& doc = window.document();
    buildPage(doc, count);
    settle();
    QWidget* surface = window.surfaceWidget();
    PaintCounter painted;
    surface->installEventFilter(&painted);
    int timedSteps = 0;
    std::printf("designer window, one page of %d text objects, %d rounds (%s)\n", count, rounds,
        qPrintable(QGuiApplication::platformName()));

    Figures selectAll { "Select All (menu)", {} };
    Figures arrow { "arrow key moving all of them", {} };
    Figures undo { "Undo of that move", {} };
    Figures press { "drag: press on a selected object", {} };
    Figures move { "drag: each mouse move (slowest of 10)", {} };
    Figures release { "drag: release", {} };
    Figures dragWhole { "drag of all of them, press to release", {} };
    Figures copy { "Copy of all of them (menu)", {} };
    Figures duplicate { "Duplicate of all of them (menu)", {} };
    Figures paste { "Paste of all of them (menu)", {} };
    for (int r = 0; r < rounds; ++r) {
        doc.clearSelection();
        window.surfaceWidget()->update();
        settle();

        auto t = Clock::now();
        window.action("Select All")->trigger();
        settle();
        selectAll.times.push_back(ms(t));

        QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : surface;
        t = Clock::now();
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(focus, &down);
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(focus, &up);
        settle();
        arrow.times.push_back(ms(t));

        t = Clock::now();
        window.action("Undo")->trigger();
        settle();
        undo.times.push_back(ms(t));

        // Undo clears the selection: select all again, then drag by the
        // first object.
        window.action("Select All")->trigger();
        settle();
        const report::TfrView& first = *doc.page().Objects.front();
        const QPoint from(first.Left + 3, first.Top + 3);
        const auto whole = Clock::now();
        t = Clock::now();
        sendMouse(surface, QEvent::MouseButtonPress, from, Qt::LeftButton);
        settle();
        press.times.push_back(ms(t));
        double slowestMove = 0;
        for (int step = 1; step <= 10; ++step) {
            t = Clock::now();
            sendMouse(
                surface, QEvent::MouseMove, from + QPoint(step * 3, step * 2), Qt::LeftButton);
            settle();
            slowestMove = std::max(slowestMove, ms(t));
        }
        move.times.push_back(slowestMove);
        t = Clock::now();
        sendMouse(surface, QEvent::MouseButtonRelease, from + QPoint(30, 20), Qt::NoButton);
        settle();
        release.times.push_back(ms(t));
        dragWhole.times.push_back(ms(whole));
        window.action("Undo")->trigger();
        settle();

        // Copy, Duplicate and Paste of the whole page; each new set is
        // taken back by Undo before the next step.
        window.action("Select All")->trigger();
        settle();
        t = Clock::now();
        window.action("Copy")->trigger();
        settle();
        copy.times.push_back(ms(t));
        t = Clock::now();
        window.action("Duplicate")->trigger();
        settle();
        duplicate.times.push_back(ms(t));
        window.action("Undo")->trigger();
        settle();
        t = Clock::now();
        window.action("Paste")->trigger();
        settle();
        paste.times.push_back(ms(t));
        if (doc.page().Objects.size() != 2 * static_cast<std::size_t>(count)) {
            std::fprintf(
                stderr, "Paste gave %zu objects, not %d\n", doc.page().Objects.size(), 2 * count);
            return 1;
        }
        window.action("Undo")->trigger();
        settle();
    }
    for (const Figures* f : { &selectAll, &arrow, &undo, &press, &move, &release, &dragWhole, &copy,
             &duplicate, &paste })
        printFigures(*f);
    timedSteps = rounds * (3 + 1 + 10 + 1 + 2);
    std::printf(
        "surface paints during the rounds: %d (timed steps that change what is shown: %d)\n",
        painted.paints, timedSteps);
    doc.setModified(false);
    window.close();
    return 0;
}
