// The doors through which a picture reaches a printing object, found by
// searching the report engine's source: every function that reads a
// picture (a picture reader called on a picture view, a blob picture, a
// picture's stored bytes) or gives a picture object a picture must reduce
// it to the frame through TfrPictureView::FitPictureToFrame, unless it is
// one of the few doors named below with the reason it needs none.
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

// A function defined at namespace level: its name as written (with its
// class), and its text from its name (parameters and constructor
// initialisers with it) to the end of its body.
struct Function {
    std::string name;
    std::size_t line = 0;
    std::string body;
};

// The functions of `code` defined outside any other function; blocks of
// namespaces, classes and structs are walked into.
std::vector<Function> functionsOf(const std::string& code)
{
    static const std::regex head(R"(([~\w:]+)\s*\([^;{}]*\)[\w\s&]*$)");
    static const std::regex container(R"(\b(namespace|class|struct)\b[^;{}()]*$)");
    static const std::set<std::string> keywords
        = { "if", "for", "while", "switch", "catch", "return", "sizeof" };
    std::vector<Function> functions;
    std::size_t from = 0; // where the text before the next brace starts
    for (std::size_t k = 0; k < code.size(); ++k) {
        if (code[k] == ';' || code[k] == '}') {
            from = k + 1;
            continue;
        }
        if (code[k] != '{')
            continue;
        const std::string before = code.substr(from, k - from);
        std::smatch m;
        if (std::regex_search(before, container)) {
            from = k + 1;
            continue; // its members are walked as they come
        }
        int depth = 0;
        std::size_t end = k;
        for (; end < code.size(); ++end) {
            if (code[end] == '{')
                ++depth;
            else if (code[end] == '}' && --depth == 0)
                break;
        }
        if (std::regex_search(before, m, head) && !keywords.contains(m[1].str())) {
            const long at = long(from) + long(m.position(0));
            const auto line = std::size_t(std::count(code.begin(), code.begin() + at, '\n')) + 1;
            functions.push_back({ m[1].str(), line, m[0].str() + code.substr(k, end - k + 1) });
        }
        k = end;
        from = end + 1;
    }
    return functions;
}

// Whether `body` reads a picture or gives a picture object one.
bool readsAPicture(const std::string& body)
{
    // Names that hold a picture view in this body.
    static const std::regex viewName(
        R"(\b(?:TTQImageView|std::(?:unique|shared)_ptr<\s*(?:imaging::)?TTQImageView\s*>)\s*[&*]?\s*(\w+))"
        R"(|\bauto\s*&?\s*(\w+)\s*=\s*(?:std::make_(?:unique|shared)<\s*(?:imaging::)?TTQImageView\s*>|)"
        R"(\w*\s*\.?\s*NewPicture\s*\(|NewPicture\s*\())");
    std::set<std::string> views;
    for (auto it = std::sregex_iterator(body.begin(), body.end(), viewName);
         it != std::sregex_iterator(); ++it)
        views.insert((*it)[1].matched ? (*it)[1].str() : (*it)[2].str());
    for (const std::string& v : views) {
        const std::regex read(
            "\\b" + v + R"(\s*(\.|->)\s*(LoadFromFile|LoadFromStream|LoadByType)\s*\()");
        if (std::regex_search(body, read))
            return true;
    }
    // The blob readers, a picture slice of a stream, a picture object
    // given a new picture or new stored bytes.
    static const std::regex other(R"(\b(LoadBlobPicture|ReadBlobPicture|loadPictureSlice|)"
                                  R"(NewPicture|EditPicture)\s*\(|\bm_source\s*=)");
    return std::regex_search(body, other);
}

// The doors that need no reduction, and why.
const std::map<std::string, std::string>& knownDoors()
{
    static const std::map<std::string, std::string> doors = {
        { "TfrPictureView::Picture",
            "decodes the stored bytes; a printing object has been fitted before it is drawn "
            "(ArrangeBands, LoadTail: the search for PreparedMode below)" },
        { "TfrPictureView::EditPicture", "the accessor itself: the designer's edits" },
        { "TfrPictureView::NewPicture", "the accessor itself" },
        { "TfrPictureView::Assign",
            "shares the picture of the object copied; a printing copy is fitted where it is made "
            "(the search for PreparedMode below)" },
        { "loadPictureSlice", "the page background's reader (TfrPage::LoadFromStream)" },
        { "TfrPage::LoadFromStream",
            "the page background: one picture the size of the paper, kept whole and shared by "
            "the prepared pages" },
        { "LoadBlobPicture", "the blob reader itself; its callers are doors" },
        { "ReadBlobPicture", "the blob reader itself; its callers are doors" },
    };
    return doors;
}

// The doors of `code` that read a picture and do not fit it.
std::vector<std::string> unfittedDoors(const std::string& file, const std::string& code)
{
    std::vector<std::string> doors;
    for (const Function& f : functionsOf(code)) {
        if (!readsAPicture(f.body) || knownDoors().contains(f.name))
            continue;
        if (f.body.find("FitPictureToFrame()") == std::string::npos)
            doors.push_back(file + ":" + std::to_string(f.line) + " " + f.name);
    }
    return doors;
}

// The functions of `code` that make an object a printing one
// (PreparedMode = true) without fitting its picture: either directly or by
// reading the object from a stream (whose picture's LoadTail fits it).
std::vector<std::string> unfittedPrintingObjects(const std::string& file, const std::string& code)
{
    static const std::regex printing(R"(\bPreparedMode\s*=\s*true\b)");
    static const std::regex fits(R"(\bFitPictureToFrame\s*\(|->\s*LoadFromStream\s*\()");
    std::vector<std::string> doors;
    for (const Function& f : functionsOf(code))
        if (std::regex_search(f.body, printing) && !std::regex_search(f.body, fits))
            doors.push_back(file + ":" + std::to_string(f.line) + " " + f.name);
    return doors;
}

std::vector<fs::path> engineSources()
{
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(fs::path(OMBREXA_SOURCE_DIR) / "report"))
        if (e.path().extension() == ".cpp")
            files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

TEST(PictureDoors, EveryPictureReadForPrintingIsFittedToItsFrame)
{
    std::set<std::string> seen;
    for (const fs::path& file : engineSources()) {
        const std::string code = codeOf(readText(file));
        const std::string name = file.filename().string();
        for (const Function& f : functionsOf(code))
            if (readsAPicture(f.body))
                seen.insert(f.name);
        for (const std::string& door : unfittedDoors(name, code))
            ADD_FAILURE() << door << ": reads a picture without FitPictureToFrame";
        for (const std::string& door : unfittedPrintingObjects(name, code))
            ADD_FAILURE() << door << ": makes a printing object without fitting its picture";
    }
    // The search finds the doors it is for: by file name, from a blob, from
    // the report's stream and from a prepared page.
    for (const char* door : { "TfrPictureView::LoadFromFileName", "TfrPictureView::LoadFromBlob",
             "TfrPictureView::LoadTail", "TfrPictureView::Picture" })
        EXPECT_TRUE(seen.contains(door)) << door << " not found by the search";
    // Every door named as known still exists.
    for (const auto& [door, why] : knownDoors())
        EXPECT_TRUE(seen.contains(door)) << door << " (" << why << ") is gone: drop it";
}

// The searches find a planted door and let the fitted ones be.
TEST(PictureDoors, TheSearchFindsAPlantedDoor)
{
    const std::string planted = R"src(
namespace omx::report
{
void TfrPictureView::LoadFromFileName(const std::string& name, ReportViewServices*)
{
    TTQImageView& picture = NewPicture();
    picture.LoadFromFile(name);
    FitPictureToFrame();
}

void TfrPictureView::LoadTail(Stream& s)
{
    m_source = std::make_shared<Source>();
}

void showLogo(TfrPictureView& view, const std::string& file)
{
    auto logo = std::make_unique<TTQImageView>();
    logo->LoadFromFile(file); // "FitPictureToFrame()" in a text counts for nothing
    if (logo) {
        view.NewPicture() = std::move(*logo);
    }
}

namespace
{
std::unique_ptr<TfrView> copyOf(const TfrView& design)
{
    auto copy = CreateViewByType(design.ObjectType);
    copy->Assign(design);
    copy->PreparedMode = true;
    return copy;
}
} // namespace
} // namespace omx::report
)src";
    const std::string code = codeOf(planted);
    EXPECT_EQ(unfittedDoors("planted.cpp", code),
        (std::vector<std::string> {
            "planted.cpp:11 TfrPictureView::LoadTail", "planted.cpp:16 showLogo" }));
    EXPECT_EQ(unfittedPrintingObjects("planted.cpp", code),
        (std::vector<std::string> { "planted.cpp:27 copyOf" }));
}

} // namespace
} // namespace omx
