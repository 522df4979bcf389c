// The SQL editor frame of omxExecSQL, offscreen, on a long text (goal: a
// keystroke is on screen within 16 ms on a text of 10,000 lines). Each
// sample is one key press and release sent to the editor followed by a
// repaint of its view, at the start, the middle and the end of the text,
// typing plain characters, a line break and a "|" (which the frame then
// names under the editor).
// Usage: sql_editor_bench [lines]   (10000 lines)

#include "action_editor/action_wizard_form.h"
#include "action_editor/sql_editor_frame.h"
#include "base/temp_files.h"
#include "gui/headless.h"
#include "plugin/core/action_table.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextBlock>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace omx;
using namespace omx::editor;
using Clock = std::chrono::steady_clock;

namespace
{

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Figures {
    double median = 0;
    double p95 = 0;
    double max = 0;
};

Figures figures(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return { v[v.size() / 2], v[v.size() * 95 / 100], v.back() };
}

// One keystroke to screen: press, release, then the view painted.
double keystroke(QPlainTextEdit* editor, int key, const QString& text)
{
    const auto start = Clock::now();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(editor, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(editor, &release);
    QCoreApplication::sendPostedEvents();
    editor->viewport()->repaint();
    return msSince(start);
}

} // namespace

int main(int argc, char** argv)
{
    const int lines = argc > 1 ? std::atoi(argv[1]) : 10000;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TempDir folder = TempDir::create("omx_sql_bench");
    ::setenv("OMBREXA_CONFIG_DIR", folder.path().string().c_str(), 1);
    QApplication app(argc, argv);
    gui::setHeadless(false);
    plugin::LoadActionHints();

    std::string stored;
    for (int i = 1; i <= lines; ++i) {
        if (i > 1)
            stored += "|";
        stored += "INSERT INTO Orders (Id, Customer, Amount, Note) VALUES (" + std::to_string(i)
            + ", 'Customer " + std::to_string(i % 97) + "', " + std::to_string(i * 3 % 1000)
            + ".25, 'a note of some length for line " + std::to_string(i) + "');";
    }

    TActionWizardForm form;
    const auto opened = Clock::now();
    form.BuildActionFrames(plugin::aidExecSQL, { "DB", stored, "" });
    form.show();
    QCoreApplication::processEvents();
    const double openMs = msSince(opened);
    auto* frame = dynamic_cast<TSQLEditorFrame*>(form.frame(2));
    if (!frame) {
        std::fprintf(stderr, "no SQL editor frame\n");
        return 1;
    }
    QPlainTextEdit* editor = frame->CodeEditor;
    editor->setFocus();

    std::printf("SQL editor, %d lines (%zu bytes stored), offscreen\n", lines, stored.size());
    std::printf("  open the editor with the text: %.1f ms\n", openMs);
    struct Place {
        const char* name;
        QTextCursor::MoveOperation move;
    } places[] = {
        { "start", QTextCursor::Start },
        { "middle", QTextCursor::NoMove },
        { "end", QTextCursor::End },
    };
    double worst = 0;
    double worst95 = 0;
    for (const auto& place : places) {
        QTextCursor c = editor->textCursor();
        if (place.move == QTextCursor::NoMove)
            c.setPosition(editor->document()->findBlockByNumber(lines / 2).position() + 10);
        else
            c.movePosition(place.move);
        editor->setTextCursor(c);
        editor->ensureCursorVisible();
        std::vector<double> letters, breaks, deletes, bars;
        for (int i = 0; i < 200; ++i)
            letters.push_back(
                keystroke(editor, Qt::Key_A + (i % 26), QString(QChar('a' + i % 26))));
        for (int i = 0; i < 50; ++i)
            breaks.push_back(keystroke(editor, Qt::Key_Return, QStringLiteral("\r")));
        for (int i = 0; i < 50; ++i)
            deletes.push_back(keystroke(editor, Qt::Key_Backspace, QString()));
        for (int i = 0; i < 20; ++i) {
            bars.push_back(keystroke(editor, Qt::Key_Bar, QStringLiteral("|")));
            bars.push_back(keystroke(editor, Qt::Key_Backspace, QString()));
        }
        std::vector<double> all = letters;
        for (const auto* v : { &breaks, &deletes, &bars })
            all.insert(all.end(), v->begin(), v->end());
        const Figures f = figures(all);
        worst = std::max(worst, f.max);
        worst95 = std::max(worst95, f.p95);
        std::printf("  keystroke to screen at the %-6s median %.2f ms, 95%% %.2f ms, max %.2f ms "
                    "(%zu keys)\n",
            place.name, f.median, f.p95, f.max, all.size());
        const struct {
            const char* name;
            const std::vector<double>* v;
        } kinds[] = { { "letters", &letters }, { "line breaks", &breaks },
            { "backspaces", &deletes }, { "\"|\" and its removal", &bars } };
        for (const auto& k : kinds) {
            const Figures g = figures(*k.v);
            std::printf("    %-22s median %.2f ms, max %.2f ms\n", k.name, g.median, g.max);
        }
    }
    const auto read = Clock::now();
    const std::string back = frame->texts()[0];
    std::printf(
        "  text back to its stored form: %.1f ms (%zu bytes)\n", msSince(read), back.size());
    // Single keys on a loaded machine wait for the scheduler now and then;
    // the goal is read on the 95th percentile, the worst key is shown too.
    std::printf("goal: keystroke to screen under 16 ms (95th percentile): %s (%.2f ms; worst "
                "single key %.2f ms)\n",
        worst95 < 16 ? "met" : "MISSED", worst95, worst);
    return 0;
}
