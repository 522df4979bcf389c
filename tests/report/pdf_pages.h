#pragma once

// The number of pages of a PDF file written by the PDF writer: one
// "/Type /Page" dictionary per page (the page tree is "/Type /Pages").

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace omx::test
{

inline int pdfPageCount(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    if (bytes.rfind("%PDF-", 0) != 0)
        return -1;
    int pages = 0;
    const std::string key = "/Type /Page";
    for (auto at = bytes.find(key); at != std::string::npos; at = bytes.find(key, at + 1))
        if (at + key.size() < bytes.size() && bytes[at + key.size()] != 's')
            ++pages;
    return pages;
}

} // namespace omx::test
