// The doors of two contracts, found by searching the source tree:
//  - every catch of the report engine and the picture readers that takes
//    any error (catch (...), catch (const std::exception&)) routes through
//    the one test of a failure's kind (base/engine_failure.h), or throws;
//  - no destructor of the printing code ends a print job, commits a file or
//    writes: a job is ended by an explicit call that reports its failure.
#include "source_scan.h"

#include <gtest/gtest.h>

// GCC 12 warns inside libstdc++'s regex compiler when the sanitizers
// instrument it (a false "may be used uninitialized" in std::function).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace omx
{
namespace
{

using test::codeOf;
using test::readText;
using test::sourcesUnder;

// The position of the brace that closes the one at `open`.
std::size_t closingBrace(const std::string& code, std::size_t open)
{
    int depth = 0;
    for (std::size_t k = open; k < code.size(); ++k) {
        if (code[k] == '{')
            ++depth;
        else if (code[k] == '}' && --depth == 0)
            return k;
    }
    return code.size();
}

struct Door {
    std::string where; // file:line
    std::string body;
};

// The catches of `code` that take any error and neither route through the
// kind test nor throw. A catch inside another catch's block (a second
// failure while the first is told) and a catch whose try only rethrows an
// error held (a classifier) are not doors.
std::vector<Door> catchesOutsideTheKindTest(const std::string& name, const std::string& code)
{
    static const std::regex anyCatch(
        R"(\bcatch\s*\(\s*(\.\.\.|const\s+std::exception\s*&\s*\w*)\s*\)\s*\{)");
    // Routed: the kind test, a throw, or the error itself kept whole
    // (std::current_exception) to be thrown or told later.
    static const std::regex routed(R"(\b(RethrowEngineFailure|KeepEngineFailure|IsEngineFailure|)"
                                   R"(StopOnEngineFailure|current_exception)\s*\(|\bthrow\b)");
    struct Block {
        std::size_t from, to;
    };
    static const std::regex catchHead(R"(\bcatch\b[^{]*\{)");
    std::vector<Block> catchBlocks;
    for (auto it = std::sregex_iterator(code.begin(), code.end(), catchHead);
         it != std::sregex_iterator(); ++it) {
        const std::size_t open = std::size_t(it->position() + it->length() - 1);
        catchBlocks.push_back({ open, closingBrace(code, open) });
    }
    std::vector<Door> doors;
    for (auto it = std::sregex_iterator(code.begin(), code.end(), anyCatch);
         it != std::sregex_iterator(); ++it) {
        const std::size_t at = std::size_t(it->position());
        const std::size_t open = at + std::size_t(it->length()) - 1;
        const std::string body = code.substr(open, closingBrace(code, open) - open + 1);
        bool nested = false;
        for (const Block& b : catchBlocks)
            nested = nested || (b.from < at && at < b.to);
        // The try block this catch belongs to: the last "try {" before it
        // at the same depth; a classifier's holds only a rethrow.
        std::size_t tryAt = at;
        while ((tryAt = code.rfind("try", tryAt - 1)) != std::string::npos && tryAt > 0) {
            const std::size_t next = code.find_first_not_of(" \t\n", tryAt + 3);
            if (!std::isalnum(static_cast<unsigned char>(code[tryAt - 1])) && code[tryAt - 1] != '_'
                && next != std::string::npos && code[next] == '{')
                break;
        }
        bool classifier = false;
        if (tryAt != std::string::npos && tryAt > 0) {
            const std::size_t tryOpen = code.find('{', tryAt);
            const std::size_t tryClose = closingBrace(code, tryOpen);
            std::string tryBody = code.substr(tryOpen + 1, tryClose - tryOpen - 1);
            classifier = std::regex_match(
                tryBody, std::regex(R"(\s*std::rethrow_exception\(\s*\w+\s*\);\s*)"));
        }
        if (nested || classifier || std::regex_search(body, routed))
            continue;
        const auto line = std::count(code.begin(), code.begin() + long(at), '\n') + 1;
        doors.push_back({ name + ":" + std::to_string(line), body });
    }
    return doors;
}

// The destructors of `code` whose body ends a job, commits or writes.
std::vector<Door> writingDestructors(const std::string& name, const std::string& code)
{
    static const std::regex destructor(R"(~\w+\s*\(\s*\)[^;{}]*\{)");
    static const std::regex writes(R"(\b(EndJob|AbortJob|closeJob|commit|finish|closeOutput|flush|)"
                                   R"(writeFileAtomic|write\w*|Write\w*|Save\w*|Print\w*)\s*\(|)"
                                   R"((->|\.)end\(\s*\))");
    std::vector<Door> doors;
    for (auto it = std::sregex_iterator(code.begin(), code.end(), destructor);
         it != std::sregex_iterator(); ++it) {
        const std::size_t open = std::size_t(it->position() + it->length() - 1);
        const std::string body = code.substr(open, closingBrace(code, open) - open + 1);
        if (!std::regex_search(body, writes))
            continue;
        const auto line = std::count(code.begin(), code.begin() + long(it->position()), '\n') + 1;
        doors.push_back({ name + ":" + std::to_string(line), body });
    }
    return doors;
}

std::string nameOf(const fs::path& p)
{
    return fs::relative(p, fs::path(OMBREXA_SOURCE_DIR)).string();
}

TEST(FailureDoors, EveryCatchOfTheEngineAndTheReadersTestsTheKind)
{
    static const std::regex catchAll(R"(\bcatch\s*\(\s*\.\.\.)");
    int seen = 0;
    for (const fs::path& file : sourcesUnder({ "report", "imaging" })) {
        const std::string code = codeOf(readText(file));
        seen += int(std::distance(
            std::sregex_iterator(code.begin(), code.end(), catchAll), std::sregex_iterator()));
        for (const Door& d : catchesOutsideTheKindTest(nameOf(file), code))
            ADD_FAILURE() << d.where << ": a catch that takes any error without "
                          << "RethrowEngineFailure (or the kind test, or a throw):\n"
                          << d.body;
    }
    EXPECT_GT(seen, 0) << "the search found no catch at all";
}

TEST(FailureDoors, NoDestructorOfThePrintingCodeWrites)
{
    for (const fs::path& file : sourcesUnder(
             { "gui", "report", "controls", "imaging", "plugin/ui/database/report_runner.cpp",
                 "plugin/ui/database/table_grid_actions.cpp", "plugin/ui/report_run_hooks.cpp" }))
        for (const Door& d : writingDestructors(nameOf(file), codeOf(readText(file))))
            ADD_FAILURE() << d.where << ": a destructor that ends a job or writes:\n" << d.body;
}

// The doors of the catch table (tests/report/engine_failure_test.cpp) that
// its rows do not plant a failure at: every step a catch with a fallback
// names (report/engine_failure.h) and every picture reader (the Read*Stream
// functions of imaging/readers.h and the metafile loader of the image view,
// each planted with a picture of its folder of testdata/images; the TIFF
// reader's decoders of imaging/tiff_decoders.h, a row each).
std::vector<std::string> doorsWithoutARow(
    const std::string& steps, const std::string& readers, const std::string& table)
{
    std::vector<std::string> doors;
    static const std::regex stepEnum(R"(enum\s+class\s+EngineStep\s*\{([^}]*)\})");
    std::smatch m;
    if (std::regex_search(steps, m, stepEnum)) {
        const std::string body = m[1];
        static const std::regex name(R"(\b([A-Z]\w*)\b)");
        for (auto it = std::sregex_iterator(body.begin(), body.end(), name);
             it != std::sregex_iterator(); ++it)
            if ((*it)[1] != "Count"
                && table.find("EngineStep::" + (*it)[1].str()) == std::string::npos)
                doors.push_back("EngineStep::" + (*it)[1].str());
    }
    std::vector<std::string> folders { "metafile" };
    static const std::regex reader(R"(\bRead(\w+)Stream\s*\()");
    for (auto it = std::sregex_iterator(readers.begin(), readers.end(), reader);
         it != std::sregex_iterator(); ++it) {
        std::string folder = (*it)[1];
        std::transform(folder.begin(), folder.end(), folder.begin(),
            [](unsigned char c) { return char(std::tolower(c)); });
        folders.push_back(folder);
    }
    // The TIFF reader's decoders, each a row of its own ("TIFF LZW").
    static const std::regex decoder(R"(\bclass\s+(?:Tiff)?(\w+)Decoder\b)");
    for (auto it = std::sregex_iterator(readers.begin(), readers.end(), decoder);
         it != std::sregex_iterator(); ++it) {
        std::string name = (*it)[1];
        std::transform(name.begin(), name.end(), name.begin(),
            [](unsigned char c) { return char(std::toupper(c)); });
        if (table.find("\"TIFF " + name) == std::string::npos)
            doors.push_back("TIFF decoder " + name);
    }
    for (const std::string& folder : folders)
        if (table.find("pictureOf(\"" + folder + "/") == std::string::npos)
            doors.push_back("reader " + folder);
    return doors;
}

TEST(FailureDoors, TheCatchTablePlantsAFailureAtEveryStepAndReader)
{
    const fs::path root(OMBREXA_SOURCE_DIR);
    const std::string steps = codeOf(readText(root / "report/engine_failure.h"));
    const std::string readers = codeOf(readText(root / "imaging/readers.h"))
        + codeOf(readText(root / "imaging/tiff_decoders.h"));
    ASSERT_NE(readers.find("ReadPngStream"), std::string::npos);
    ASSERT_NE(readers.find("CcittDecoder"), std::string::npos);
    ASSERT_NE(readText(root / "imaging/image_view.cpp").find("loadMetafile"), std::string::npos);
    const std::string table = readText(root / "tests/report/engine_failure_test.cpp");
    for (const std::string& door : doorsWithoutARow(steps, readers, table))
        ADD_FAILURE() << door
                      << ": no row of EngineFailureTest.EveryCatchLetsEngineFailuresThrough "
                      << "plants a failure there";
}

// The searches themselves: each finds the door it is for, and lets the
// routed forms be.
TEST(FailureDoors, TheSearchesFindAPlantedDoor)
{
    const std::string caught = R"(
void f()
{
    try {
        g();
    } catch (...) {
        h(); // a fallback: "RethrowEngineFailure();" in a comment or a text counts for nothing
    }
    try {
        g();
    } catch (const std::exception& e) {
        RethrowEngineFailure();
    }
    try {
        g();
    } catch (...) {
        try {
            k();
        } catch (...) {
        }
        throw;
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        show(e.what());
    }
    try {
        g();
    } catch (const std::exception&) {
        return 0;
    }
})";
    const auto doors = catchesOutsideTheKindTest("planted.cpp", codeOf(caught));
    ASSERT_EQ(doors.size(), 2u);
    EXPECT_EQ(doors[0].where, "planted.cpp:6");
    EXPECT_EQ(doors[1].where, "planted.cpp:30");

    const std::string destroyed = R"(
Target::~Target()
{
    dropJob();
}
struct Guard {
    ~Guard() { m_target.EndJob(); }
};
Pdf::~Pdf() noexcept { m_painter->end(); }
)";
    const auto writers = writingDestructors("planted.cpp", codeOf(destroyed));
    ASSERT_EQ(writers.size(), 2u);
    EXPECT_EQ(writers[0].where, "planted.cpp:7");
    EXPECT_EQ(writers[1].where, "planted.cpp:9");

    // A step, a decoder and a reader the table has no row for.
    const auto missing
        = doorsWithoutARow("enum class EngineStep { HandPageToPrinter, MemoFormula, Count };",
            "void ReadPngStream(ImageStream&);\nvoid ReadGifStream(ImageStream&);\n"
            "class TiffLzwDecoder;\nclass CcittDecoder;",
            R"({ atStep(EngineStep::MemoFormula) }, { pictureOf("png/a.png") },
           { pictureOf("metafile/a.wmf") }, { "TIFF LZW", pictureOf("tiff/a.tif") })");
    EXPECT_EQ(missing,
        (std::vector<std::string> {
            "EngineStep::HandPageToPrinter", "TIFF decoder CCITT", "reader gif" }));
}

} // namespace
} // namespace omx
