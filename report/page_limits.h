#pragma once

#include <cstddef>

// The geometry page building works with. What a file may give is kept to
// these ranges, in which page building's sums cannot overflow: about 185
// metres of page units for places, sizes and the measured height of a
// text, 1024 columns, fonts up to 1638 points; sub-reports nested at most
// eight deep and printing at most a million bands in one pass; pages of at
// most 200,000 objects and 256 MB of records.

namespace omx::report
{

inline constexpr int kMaxUnits = 1 << 19;
inline constexpr int kMaxColumns = 1024;
inline constexpr int kMaxFontSize = 1638;
// Sub-reports inside sub-reports: each level prints its bands once for each
// band of the level above, so the work multiplies with every level. A
// sub-report deeper than this stops the build with a processing error.
inline constexpr int kMaxSubReportDepth = 8;
// Bands printed by sub-reports in one pass of a build: sub-reports side by
// side in each band multiply the work with every level too, within the
// depth above. Past this the build stops with a processing error.
inline constexpr long long kMaxSubReportBands = 1'000'000;
// One prepared page: it holds at most this many objects and bytes of
// their records (as written, pictures included; the page's stream header
// aside), each object printed counted once. An object past either stops
// the build with a processing error. Drawing a page reads its objects one
// at a time from the records, so what drawing holds grows with the
// records, not with the objects they make.
inline constexpr std::size_t kMaxPageObjects = 200'000;
inline constexpr long long kMaxPageBytes = 256LL << 20;
// A picture an object prints is kept no larger than its frame at this
// resolution (dots per inch; page units are points): what the engine holds
// of a picture is of the order of what it draws, whatever the size of the
// picture's file. The PDF writer prints at this resolution.
inline constexpr int kPicturePrintDpi = 600;

} // namespace omx::report
