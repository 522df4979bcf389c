// The doors of bounded drawing, found by searching the source tree:
//  - a prepared page is drawn from its stream one object at a time: no
//    code outside prepared_pages reads a page's objects back whole
//    (ReadPreparedObjects, RebuildPage) — tests, benchmarks and fuzz
//    targets may, to look at them;
//  - every call of the report code that draws glyphs is in the text
//    object's line drawing (or a short fixed label named below), the line
//    drawing is reached only from DrawLines, where a line that cannot show
//    in the frame's clip is skipped, and the text object's Draw lays out
//    only the lines that can show (no layout of the whole text).
#include "source_scan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace omx
{
namespace
{

using test::codeOf;
using test::readText;
using test::sourcePath;

// The name of the function whose definition holds `pos`: definitions
// begin at the start of a line, their bodies are indented.
std::string enclosingFunction(const std::string& code, std::size_t pos)
{
    std::size_t lineStart = code.rfind('\n', pos);
    while (lineStart != std::string::npos && lineStart > 0) {
        const std::size_t from = lineStart + 1;
        const char c = code[from];
        if ((std::isalpha(static_cast<unsigned char>(c)) || c == '_')
            && code.compare(from, 9, "namespace") != 0 && code.compare(from, 5, "using") != 0) {
            const std::size_t paren = code.find('(', from);
            const std::string head = code.substr(from, paren - from);
            static const std::regex name(R"(([\w:~]+)\s*$)");
            std::smatch m;
            if (std::regex_search(head, m, name))
                return m[1];
        }
        lineStart = code.rfind('\n', lineStart - 1);
    }
    return {};
}

struct Found {
    std::string file; // relative to the source tree
    std::string function;
    std::size_t at = 0;
};

// Every match of `pattern` in the C++ files under the source tree's
// `folders`, with the function it is in.
std::vector<Found> search(const std::vector<std::string>& folders, const std::regex& pattern)
{
    std::vector<Found> out;
    for (const std::string& folder : folders) {
        const fs::path root = fs::path(OMBREXA_SOURCE_DIR) / folder;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h"))
                continue;
            const std::string code = codeOf(readText(entry.path()));
            for (auto it = std::sregex_iterator(code.begin(), code.end(), pattern);
                 it != std::sregex_iterator(); ++it) {
                const std::size_t at = std::size_t(it->position());
                out.push_back({ sourcePath(entry.path()), enclosingFunction(code, at), at });
            }
        }
    }
    return out;
}

// The folders of the program's own code (tests, benchmarks and fuzz
// targets aside).
const std::vector<std::string> kSourceFolders = { "action_editor", "base", "controls", "db",
    "designer", "gui", "host", "imaging", "plugin", "report", "runtime_patches" };

TEST(DrawingDoors, NoCodeReadsAPreparedPageWhole)
{
    const auto found
        = search(kSourceFolders, std::regex(R"(\b(ReadPreparedObjects|RebuildPage)\s*\()"));
    ASSERT_FALSE(found.empty()) << "the search finds nothing: the names changed";
    for (const Found& f : found) {
        const bool own
            = f.file == "report/prepared_pages.cpp" || f.file == "report/prepared_pages.h";
        EXPECT_TRUE(own) << f.file << " (" << f.function
                         << ") reads a prepared page's objects whole: draw it from its stream "
                            "(DrawPreparedPage, ForEachPreparedObject)";
    }
}

TEST(DrawingDoors, ReportTextIsDrawnOnlyWhereItsFrameClipsItsLines)
{
    // The glyph-drawing calls of the report code, and where each may be.
    const std::set<std::pair<std::string, std::string>> allowed = {
        // The text object's lines.
        { "report/memo_view.cpp", "drawScreenLine" },
        { "report/memo_view.cpp", "drawOneLine" },
        // Short fixed labels: a picture object without a picture outside a
        // build, the sub-report object's and the band's captions in the
        // designer, the error shown on the paper of a page that does not
        // read back.
        { "report/view_draw.cpp", "TfrPictureView::Draw" },
        { "report/view_draw.cpp", "TfrSubReportView::Draw" },
        { "report/view_draw.cpp", "TfrBandView::Draw" },
        { "report/preview/preview_form.cpp", "TPreviewForm::paintPage" },
    };
    const auto found = search({ "report" },
        std::regex(
            R"(\b(TextOut|TextOutAdvances|TextOutFractional|DrawText|drawText|drawGlyphRun|drawStaticText|drawTextItem)\s*\()"));
    ASSERT_GE(found.size(), 2u) << "the search finds nothing: the names changed";
    for (const Found& f : found)
        EXPECT_TRUE(allowed.contains({ f.file, f.function }))
            << f.file << " (" << f.function
            << ") draws glyphs outside the text object's clipped line drawing";

    // The line drawing is reached from DrawLines alone.
    const std::map<std::string, std::string> callers
        = { { "drawOneLine", "TfrMemoView::DrawLines" }, { "drawScreenLine", "drawOneLine" } };
    for (const auto& [callee, caller] : callers) {
        const auto calls = search({ "report" }, std::regex(R"(\b)" + callee + R"(\s*\()"));
        int seen = 0;
        for (const Found& f : calls) {
            if (f.function == callee)
                continue; // its definition
            ++seen;
            EXPECT_EQ(f.file + " " + f.function, "report/memo_view.cpp " + caller)
                << callee << " is called outside " << caller;
        }
        EXPECT_GE(seen, 1) << callee;
    }

    // DrawLines draws a line only once it knows it can show, and the text
    // object's Draw lays out only the lines that can show.
    const std::string code
        = codeOf(readText(fs::path(OMBREXA_SOURCE_DIR) / "report/memo_view.cpp"));
    const auto body = [&code](const std::string& head) {
        const std::size_t from = code.find(head);
        EXPECT_NE(from, std::string::npos) << head;
        if (from == std::string::npos)
            return std::string();
        const std::size_t end = code.find("\n}\n", from);
        return code.substr(from, end - from);
    };
    const std::string drawLines = body("void TfrMemoView::DrawLines(");
    static const std::regex guardedCall(
        R"(if\s*\(\s*canvas\s*&&\s*y\s*>=\s*shown\.from\s*&&\s*y\s*<=\s*shown\.to\s*\)\s*drawOneLine\s*\()");
    EXPECT_TRUE(std::regex_search(drawLines, guardedCall))
        << "DrawLines draws a line without testing that it can show in the frame";
    const std::string draw = body("void TfrMemoView::Draw(");
    EXPECT_EQ(draw.find("WrapText("), std::string::npos) << "Draw lays the whole text out";
    EXPECT_EQ(draw.find("WrapLines("), std::string::npos) << "Draw lays the whole text out";
    EXPECT_NE(draw.find("visibleLines("), std::string::npos)
        << "Draw lays lines out without asking which can show";
}

} // namespace
} // namespace omx
