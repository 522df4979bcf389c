// What the report tests that search the source tree share: a file's text,
// its code with comments and literals blanked, and the C++ files under
// some of the tree's folders.
#pragma once

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace omx::test
{

namespace fs = std::filesystem;

inline std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The code without comments and with every string and character literal
// emptied (their length kept), so that braces and words in them count for
// nothing.
inline std::string codeOf(const std::string& src)
{
    std::string out = src;
    const std::size_t n = src.size();
    std::size_t i = 0;
    const auto blank = [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to && k < n; ++k)
            if (out[k] != '\n')
                out[k] = ' ';
    };
    while (i < n) {
        if (src.compare(i, 2, "//") == 0) {
            std::size_t e = src.find('\n', i);
            e = e == std::string::npos ? n : e;
            blank(i, e);
            i = e;
        } else if (src.compare(i, 2, "/*") == 0) {
            std::size_t e = src.find("*/", i + 2);
            e = e == std::string::npos ? n : e + 2;
            blank(i, e);
            i = e;
        } else if (src.compare(i, 2, "R\"") == 0) {
            const std::size_t open = src.find('(', i);
            const std::string close = ")" + src.substr(i + 2, open - i - 2) + "\"";
            std::size_t e = src.find(close, open);
            e = e == std::string::npos ? n : e + close.size();
            blank(i + 2, e - 1);
            i = e;
        } else if (src[i] == '"' || (src[i] == '\'' && (i == 0 || !std::isxdigit(src[i - 1])))) {
            const char q = src[i];
            std::size_t e = i + 1;
            while (e < n && src[e] != q && src[e] != '\n')
                e += src[e] == '\\' ? 2 : 1;
            blank(i + 1, e);
            i = e + 1;
        } else {
            ++i;
        }
    }
    return out;
}

// The C++ files under the source tree's `folders` (a folder may be one
// file).
inline std::vector<fs::path> sourcesUnder(const std::vector<std::string>& folders)
{
    std::vector<fs::path> files;
    const fs::path root(OMBREXA_SOURCE_DIR);
    for (const std::string& folder : folders) {
        const fs::path p = root / folder;
        if (fs::is_regular_file(p)) {
            files.push_back(p);
            continue;
        }
        for (const auto& e : fs::recursive_directory_iterator(p)) {
            const auto ext = e.path().extension();
            if (ext == ".cpp" || ext == ".h")
                files.push_back(e.path());
        }
    }
    return files;
}

// A file's path from the source tree's root, with forward slashes.
inline std::string sourcePath(const fs::path& p)
{
    return fs::relative(p, fs::path(OMBREXA_SOURCE_DIR)).generic_string();
}

} // namespace omx::test
