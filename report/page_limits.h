#pragma once

// The geometry page building works with. What a file may give is kept to
// these ranges, in which page building's sums cannot overflow: about 185
// metres of page units for places, sizes and the measured height of a
// text, 1024 columns, fonts up to 1638 points; and sub-reports nested at
// most eight deep.

namespace omx::report
{

inline constexpr int kMaxUnits = 1 << 19;
inline constexpr int kMaxColumns = 1024;
inline constexpr int kMaxFontSize = 1638;
// Sub-reports inside sub-reports: each level prints its bands once for each
// band of the level above, so the work multiplies with every level. A
// sub-report deeper than this stops the build with a processing error.
inline constexpr int kMaxSubReportDepth = 8;

} // namespace omx::report
