#pragma once

// Text layout of the text object: measuring with the report fonts through a
// TextMeasurer, wrapping paragraphs into lines that carry their measured
// width, and the hyphenation rule. Plain functions over string lists so
// that they can be tested with a fixed measurer.
//
// A wrapped line is the line's text, then the character 1 when the line
// ends a paragraph, then two bytes holding the line's measured width in
// pixels of the measuring canvas (high byte, then low byte).

#include "base/font_spec.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace omx::report
{

using StringList = std::vector<std::string>;

// Measures text in one font at a time, in pixels.
class TextMeasurer
{
public:
    virtual ~TextMeasurer() = default;
    // Selects `font` at `pixelHeight` pixels of character height.
    virtual void SetFont(const FontSpec& font, int pixelHeight) = 0;
    virtual int TextWidth(std::string_view text) = 0;
    // The font's descent in pixels.
    virtual int Descent() = 0;
};

// Measures with the installed fonts (the report font names mapped to their
// metric-compatible stand-ins) on an 8 x 8 bitmap at 96 pixels per inch.
// Needs a QGuiApplication.
class CanvasTextMeasurer : public TextMeasurer
{
public:
    CanvasTextMeasurer();
    ~CanvasTextMeasurer() override;
    void SetFont(const FontSpec& font, int pixelHeight) override;
    int TextWidth(std::string_view text) override;
    int Descent() override;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Every character `charWidth` pixels wide whatever the font (tests); the
// descent is a fifth of the pixel height.
class FixedTextMeasurer : public TextMeasurer
{
public:
    explicit FixedTextMeasurer(int charWidth = 6)
        : m_charWidth(charWidth)
    {
    }
    void SetFont(const FontSpec&, int pixelHeight) override { m_pixelHeight = pixelHeight; }
    int TextWidth(std::string_view text) override;
    int Descent() override { return m_pixelHeight / 5; }

private:
    int m_charWidth;
    int m_pixelHeight = 13;
};

// The measurer of the text layout: the one set (shared by every thread),
// else the thread's own CanvasTextMeasurer, made on its first use there
// (std::runtime_error when no QGuiApplication runs). Set nullptr to return
// to the default.
TextMeasurer& LayoutMeasurer();
void SetLayoutMeasurer(TextMeasurer* measurer);

// The pixel height of a report font: round(size x 96 / 72 x scale).
int LayoutFontHeight(int pointSize, double scale = 1.0);

// Wrapped lines.
std::string EncodeWrappedLine(std::string_view text, bool paragraphEnd, int width);
struct WrappedLine {
    std::string text;
    bool paragraphEnd = false;
    int width = 0;
};
// The parts of a wrapped line; a line of fewer than two bytes has width 0.
WrappedLine DecodeWrappedLine(std::string_view line);
// True when the list holds wrapped lines (contains the character 1).
bool IsWrapped(const StringList& lines);

struct WrapOptions {
    int availableWidth = 0;
    bool wordWrap = false;
    bool hyphenate = false;
    // False: lines laid out without wrapping get width 0, unmeasured.
    bool measureLines = true;
    // False: a line kept whole (no word wrap) that holds no blank is not
    // measured and keeps width 0, for drawing, which reads a line's width
    // only to spread what it leaves over the line's blanks.
    bool measureLinesWithoutBlanks = true;
    // When set, counts the bytes of words the hyphenation looked at: the
    // work of a wrap besides measuring, for tests and benchmarks.
    std::size_t* hyphenationBytes = nullptr;
};

// Lays the lines out with the measurer's current font: each line is
// wrapped (word wrap) or kept as one paragraph line.
StringList WrapLines(const StringList& lines, TextMeasurer& measurer, const WrapOptions& options);

// Takes the wrapped lines one at a time, as they are made; answers false
// to ask for no more.
using WrappedLineSink = std::function<bool(std::string&& wrappedLine)>;
// Lays the lines out as WrapLines does, handing each wrapped line to
// `each` as soon as it is made, and stops there once `each` answers
// false: the lines after it are neither measured nor made. Answers
// whether every line was handed over. Drawing lays out only the lines its
// frame can show this way, and counts lines without keeping them.
bool ForEachWrappedLine(const StringList& lines, TextMeasurer& measurer, const WrapOptions& options,
    const WrappedLineSink& each);

// Break points of a word: positions (counted from 1) after which it may be
// hyphenated, in increasing order; only Cyrillic vowels and signs take
// part, so Latin words have none.
std::vector<int> HyphenBreakPoints(std::string_view word);

} // namespace omx::report
