#pragma once

// The paper table of the report printer's virtual printer: 66 Windows paper
// ids with their standard sizes, named from the string table (5000-5065).

#include <array>
#include <string>

namespace omx::report
{

struct TPaperInfo {
    int id = 0;
    std::string name;
    int width = 0; // tenths of a millimetre, portrait
    int height = 0;
};

inline constexpr int kPaperCount = 66;

// The table in its order, names loaded from the string table.
const std::array<TPaperInfo, kPaperCount>& PaperInfos();

// Index of a paper id in the table, or -1.
int PaperInfoIndex(int paperId);

} // namespace omx::report
