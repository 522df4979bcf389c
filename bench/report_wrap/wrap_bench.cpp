// Speed of the text object's word wrap over one long word.
//
//   wrap_bench [letters...]
//
// For each length (default 2,000, 8,000 and 65,535 letters) it wraps one
// word of that many letters, Latin (no break points) and Cyrillic (a break
// point every few letters), into an object 40 pixels wide with word wrap
// and hyphenation, measured with the installed report fonts, and reports
// the time and the time per letter: a wrap linear in the text keeps the
// time per letter flat as the word grows.
#include "report/memo_layout.h"

#include <QGuiApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace omx;
using namespace omx::report;
using Clock = std::chrono::steady_clock;

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    std::vector<long> lengths;
    for (int i = 1; i < argc; ++i)
        lengths.push_back(std::strtol(argv[i], nullptr, 10));
    if (lengths.empty())
        lengths = { 2000, 8000, 65535 };
    TextMeasurer& measurer = LayoutMeasurer();
    FontSpec font;
    font.name = "Arial";
    font.size = 10;
    measurer.SetFont(font, LayoutFontHeight(font.size));
    WrapOptions options;
    options.availableWidth = 40;
    options.wordWrap = true;
    options.hyphenate = true;
    const std::pair<const char*, std::string> pieces[] = { { "Latin", "x" },
        { "Cyrillic", "\xD0\xB0\xD0\xB1" } }; // "аб": a break point after every vowel
    for (const auto& [kind, piece] : pieces) {
        for (long letters : lengths) {
            std::string word;
            const long pieceLetters = piece.size() == 1 ? 1 : 2;
            for (long i = 0; i < letters / pieceLetters; ++i)
                word += piece;
            std::size_t looked = 0;
            options.hyphenationBytes = &looked;
            const auto start = Clock::now();
            const StringList lines = WrapLines({ word }, measurer, options);
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            std::printf("%-8s %6ld letters: %5zu lines, %8.3f s, %6.2f us per letter, %.1f bytes "
                        "looked at by the hyphenation per byte\n",
                kind, letters, lines.size(), seconds, seconds * 1e6 / double(letters),
                double(looked) / double(word.size()));
        }
    }
    return 0;
}
