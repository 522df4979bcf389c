#pragma once

#include <cstdint>

namespace omx
{

// "Round": to the nearest integer, halves to the even neighbour
// (0.5 -> 0, 1.5 -> 2, -2.5 -> -2). Independent of the process's floating
// point rounding mode. Values outside the int64 range are clamped; NaN gives 0.
std::int64_t Round(double value);

// "Trunc": toward zero, clamped like Round.
std::int64_t Trunc(double value);

// The smaller and the larger of two integers; the one definition every layer
// uses.
inline int IntMin(int a, int b)
{
    return a < b ? a : b;
}
inline int IntMax(int a, int b)
{
    return a > b ? a : b;
}

} // namespace omx
