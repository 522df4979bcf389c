#include "report/memo_layout.h"

#include "base/rounding.h"
#include "gui/canvas.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <atomic>
#include <stdexcept>

using namespace omx::gui;

namespace omx::report
{

namespace
{

// Byte offsets of the code points of a UTF-8 text, plus the end offset.
std::vector<size_t> codePointStarts(std::string_view s)
{
    std::vector<size_t> out;
    for (size_t i = 0; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80)
            out.push_back(i);
    out.push_back(s.size());
    return out;
}

// The offset of the code point after the one at `i` (the text's end at
// most).
size_t nextCodePoint(std::string_view s, size_t i)
{
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80)
        ++i;
    return i;
}

char32_t decodeAt(std::string_view s, size_t i)
{
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned c = b(i);
    if (c < 0x80 || i + 1 >= s.size())
        return c;
    if ((c & 0xE0) == 0xC0)
        return char32_t(((c & 0x1F) << 6) | (b(i + 1) & 0x3F));
    if ((c & 0xF0) == 0xE0 && i + 2 < s.size())
        return char32_t(((c & 0x0F) << 12) | ((b(i + 1) & 0x3F) << 6) | (b(i + 2) & 0x3F));
    if (i + 3 < s.size())
        return char32_t(((c & 0x07) << 18) | ((b(i + 1) & 0x3F) << 12) | ((b(i + 2) & 0x3F) << 6)
            | (b(i + 3) & 0x3F));
    return c;
}

bool isDelimiter(char c)
{
    return c == ' ' || c == ',' || c == '-' || c == '.';
}

bool isLineBreak(char c)
{
    return c == '\r' || c == '\n';
}

// Upper case of the Cyrillic letters the hyphenation looks at.
char32_t upperCyrillic(char32_t c)
{
    if (c >= 0x0430 && c <= 0x044F)
        return c - 0x20;
    if (c == 0x0451)
        return 0x0401;
    return c;
}

bool isVowel(char32_t c)
{
    switch (c) {
    case 0x0401: // Ё
    case 0x0410: // А
    case 0x0415: // Е
    case 0x0418: // И
    case 0x041E: // О
    case 0x0423: // У
    case 0x042B: // Ы
    case 0x042D: // Э
    case 0x042E: // Ю
    case 0x042F: // Я
        return true;
    default:
        return false;
    }
}

bool isSign(char32_t c)
{
    return c == 0x042A || c == 0x042C; // Ъ Ь
}

class Wrapper
{
public:
    Wrapper(TextMeasurer& m, const WrapOptions& o, const WrappedLineSink& sink)
        : m_measurer(m)
        , m_options(o)
        , m_sink(sink)
    {
    }

    // `measured` is the text's width when it is known already. Once the
    // sink asked for no more lines, none is made.
    void addLine(std::string_view text, bool paragraphEnd, int measured = -1)
    {
        if (m_stopped)
            return;
        m_stopped = !m_sink(EncodeWrappedLine(
            text, paragraphEnd, measured >= 0 ? measured : m_measurer.TextWidth(text)));
    }

    void wrapParagraph(std::string_view s);
    bool stopped() const { return m_stopped; }

private:
    int width(std::string_view s) { return m_measurer.TextWidth(s); }
    // Tries the hyphen breaks of the word after `wordStart` that end at or
    // before `overflow`, the character that made the line too wide (a
    // longer prefix is wider still); the byte end of the longest prefix
    // from `lineStart` that fits with a "-", or npos.
    size_t hyphenBreak(std::string_view s, size_t lineStart, size_t wordStart, size_t overflow);

    TextMeasurer& m_measurer;
    WrapOptions m_options;
    const WrappedLineSink& m_sink;
    bool m_stopped = false;
};

size_t Wrapper::hyphenBreak(std::string_view s, size_t lineStart, size_t wordStart, size_t overflow)
{
    // Only the word up to the line's end is looked at, so that a long word
    // costs each of its lines the length of that line, not of the rest of
    // the word. A break after the i-th of the word's n characters depends
    // on the characters up to i + 2, on i <= n - 2 and on n > 4: a prefix
    // reaching two characters past the overflow and at least five long
    // has the same breaks up to the overflow as the whole word.
    size_t before = 0; // the word's characters before the overflow
    for (size_t p = wordStart; p < overflow; p = nextCodePoint(s, p))
        ++before;
    size_t end = overflow;
    for (size_t chars = before; end < s.size() && !isDelimiter(s[end]) && !isLineBreak(s[end])
         && (chars < before + 2 || chars < 5);
         ++chars)
        end = nextCodePoint(s, end);
    const std::string_view word = s.substr(wordStart, end - wordStart);
    if (m_options.hyphenationBytes)
        *m_options.hyphenationBytes += word.size();
    const std::vector<size_t> starts = codePointStarts(word);
    std::vector<size_t> ends; // byte ends of the breaks before the overflow
    for (int bp : HyphenBreakPoints(word))
        if (size_t(bp) <= before)
            ends.push_back(wordStart + starts[size_t(bp)]);
    // Prefixes grow with the break, and so do their widths: the longest
    // that fits is found by halving.
    const auto fits = [&](size_t e) {
        std::string candidate(s.substr(lineStart, e - lineStart));
        candidate += '-';
        return width(candidate) <= m_options.availableWidth;
    };
    size_t lo = 0, hi = ends.size(); // ends[0, lo) fit, ends[hi, ...) do not
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (fits(ends[mid]))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo == 0 ? std::string_view::npos : ends[lo - 1];
}

void Wrapper::wrapParagraph(std::string_view s)
{
    const bool hasBreaks = s.find_first_of("\r\n") != std::string_view::npos;
    const std::vector<size_t> starts = codePointStarts(s);
    const size_t chars = starts.size() - 1;
    // Whether the paragraph fits whole: a text of more characters than
    // the line has pixels is first measured up to there, and is wider than
    // the line when that part is (a long text in a narrow frame is not
    // measured whole only to find it does not fit).
    const auto prefixOverflows = [&] {
        const std::size_t most = std::size_t(std::max(m_options.availableWidth, 0)) + 1;
        return chars > most && width(s.substr(0, starts[most])) > m_options.availableWidth;
    };
    if (!hasBreaks && (chars == 1 || !prefixOverflows())) {
        const int whole = width(s);
        if (chars == 1 || whole <= m_options.availableWidth) {
            addLine(s, true, whole);
            return;
        }
    }
    const size_t npos = std::string_view::npos;
    size_t lineStart = 0;
    size_t breakPos = npos; // byte offset of the last delimiter seen
    auto seenSinceLineStart = [&] { return breakPos != npos && breakPos >= lineStart; };
    for (size_t k = 0; k < chars && !m_stopped; ++k) {
        const size_t i = starts[k];
        const char c = s[i];
        if (isLineBreak(c)) {
            addLine(s.substr(lineStart, i - lineStart), true);
            size_t j = i;
            while (j < s.size() && isLineBreak(s[j]))
                ++j;
            if (j >= s.size())
                return;
            lineStart = j;
            breakPos = npos;
            while (k + 1 < chars && starts[k + 1] < j)
                ++k;
            continue;
        }
        const size_t next = starts[k + 1];
        if (c != ' ' && width(s.substr(lineStart, next - lineStart)) > m_options.availableWidth
            && i > lineStart) {
            size_t hyphenEnd = npos;
            if (m_options.hyphenate)
                hyphenEnd
                    = hyphenBreak(s, lineStart, seenSinceLineStart() ? breakPos + 1 : lineStart, i);
            if (hyphenEnd != npos && hyphenEnd > lineStart) {
                std::string line(s.substr(lineStart, hyphenEnd - lineStart));
                line += '-';
                addLine(line, false);
                lineStart = hyphenEnd;
            } else if (!seenSinceLineStart()) {
                // A word wider than the line: it is broken before the
                // character that overflows and the rest laid out further.
                addLine(s.substr(lineStart, i - lineStart), false);
                lineStart = i;
            } else if (s[breakPos] == ' ') {
                addLine(s.substr(lineStart, breakPos - lineStart), false);
                lineStart = breakPos + 1;
            } else {
                addLine(s.substr(lineStart, breakPos + 1 - lineStart), false);
                lineStart = breakPos + 1;
            }
            breakPos = npos;
        }
        if (isDelimiter(c))
            breakPos = i;
    }
    addLine(s.substr(lineStart), true);
}

struct DefaultMeasurer {
    std::atomic<TextMeasurer*> installed = nullptr;
};

DefaultMeasurer& measurerState()
{
    static DefaultMeasurer state;
    return state;
}

// Each thread measures on a canvas of its own: a report's pages are drawn
// into a print job on one thread while the build measures on another.
std::unique_ptr<CanvasTextMeasurer>& threadMeasurer()
{
    thread_local std::unique_ptr<CanvasTextMeasurer> measurer;
    return measurer;
}

} // namespace

struct CanvasTextMeasurer::Impl {
    QImage image { 8, 8, QImage::Format_RGB32 };
    QPainter painter { &image };
    Canvas canvas { painter, 96 };
};

CanvasTextMeasurer::CanvasTextMeasurer()
    : m_impl(std::make_unique<Impl>())
{
}

CanvasTextMeasurer::~CanvasTextMeasurer() = default;

void CanvasTextMeasurer::SetFont(const FontSpec& font, int pixelHeight)
{
    m_impl->canvas.font().spec = font;
    m_impl->canvas.font().height = -std::max(1, pixelHeight);
}

int CanvasTextMeasurer::TextWidth(std::string_view text)
{
    return m_impl->canvas.TextWidth(text);
}

int CanvasTextMeasurer::Descent()
{
    return m_impl->canvas.FontDescent();
}

int FixedTextMeasurer::TextWidth(std::string_view text)
{
    return m_charWidth * int(codePointStarts(text).size() - 1);
}

TextMeasurer& LayoutMeasurer()
{
    if (TextMeasurer* installed = measurerState().installed)
        return *installed;
    std::unique_ptr<CanvasTextMeasurer>& canvas = threadMeasurer();
    if (!canvas) {
        // Fonts need the display library's application object; without
        // one Qt would abort the process.
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            throw std::runtime_error("Text layout needs a running QGuiApplication.");
        canvas = std::make_unique<CanvasTextMeasurer>();
    }
    return *canvas;
}

void SetLayoutMeasurer(TextMeasurer* measurer)
{
    measurerState().installed = measurer;
}

int LayoutFontHeight(int pointSize, double scale)
{
    return int(Round(pointSize * 96.0 / 72.0 * scale));
}

std::string EncodeWrappedLine(std::string_view text, bool paragraphEnd, int width)
{
    // Lines are kept in string lists whose text form splits at carriage
    // returns and line feeds, so a width whose low byte would be one of
    // them is stored one pixel narrower.
    width = std::clamp(width, 0, 0xFFFF);
    if ((width & 0xFF) == '\r' || (width & 0xFF) == '\n')
        --width;
    std::string out(text);
    if (paragraphEnd)
        out += '\x01';
    out += char((width >> 8) & 0xFF);
    out += char(width & 0xFF);
    return out;
}

WrappedLine DecodeWrappedLine(std::string_view line)
{
    WrappedLine out;
    if (line.size() < 2) {
        out.text = std::string(line);
        if (!out.text.empty() && out.text.back() == '\x01') {
            out.text.pop_back();
            out.paragraphEnd = true;
        }
        return out;
    }
    const auto hi = static_cast<unsigned char>(line[line.size() - 2]);
    const auto lo = static_cast<unsigned char>(line[line.size() - 1]);
    out.width = hi * 256 + lo;
    out.text = std::string(line.substr(0, line.size() - 2));
    if (!out.text.empty() && out.text.back() == '\x01') {
        out.text.pop_back();
        out.paragraphEnd = true;
    }
    return out;
}

bool IsWrapped(const StringList& lines)
{
    return std::any_of(lines.begin(), lines.end(),
        [](const std::string& l) { return l.find('\x01') != std::string::npos; });
}

bool ForEachWrappedLine(const StringList& lines, TextMeasurer& measurer, const WrapOptions& options,
    const WrappedLineSink& each)
{
    Wrapper w(measurer, options, each);
    for (const std::string& line : lines) {
        if (w.stopped())
            return false;
        if (options.wordWrap)
            w.wrapParagraph(line);
        else if (!options.measureLinesWithoutBlanks && line.find(' ') == std::string::npos)
            w.addLine(line, true, 0);
        else
            w.addLine(line, true, options.measureLines ? -1 : 0);
    }
    return !w.stopped();
}

StringList WrapLines(const StringList& lines, TextMeasurer& measurer, const WrapOptions& options)
{
    StringList out;
    ForEachWrappedLine(lines, measurer, options, [&out](std::string&& line) {
        out.push_back(std::move(line));
        return true;
    });
    return out;
}

std::vector<int> HyphenBreakPoints(std::string_view word)
{
    std::vector<char32_t> c;
    const std::vector<size_t> starts = codePointStarts(word);
    for (size_t k = 0; k + 1 < starts.size(); ++k)
        c.push_back(upperCyrillic(decodeAt(word, starts[k])));
    std::vector<int> out;
    const int n = int(c.size());
    if (n <= 4)
        return out;
    // Positions counted from 1: c = i, n = i + 1, nn = i + 2.
    for (int i = 2; i <= n - 2; ++i) {
        const char32_t ch = c[size_t(i - 1)];
        const char32_t nx = c[size_t(i)];
        const char32_t nn = c[size_t(i + 1)];
        if (isVowel(ch)) {
            if (isVowel(nx) || isVowel(nn))
                out.push_back(i);
        } else if (!isVowel(nx) && !isSign(nx) && isVowel(nn)) {
            out.push_back(i);
        }
    }
    return out;
}

} // namespace omx::report
