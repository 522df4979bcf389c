#include "base/rounding.h"

#include <cmath>
#include <limits>

namespace omx
{
namespace
{

std::int64_t clampToInt64(double v)
{
    // 2^63 is exactly representable; anything at or above it is out of range.
    constexpr double limit = 9223372036854775808.0;
    if (std::isnan(v))
        return 0;
    if (v >= limit)
        return std::numeric_limits<std::int64_t>::max();
    if (v < -limit)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(v);
}

} // namespace

std::int64_t Round(double value)
{
    // Coordinates and sizes, rounded by the million while a report is
    // drawn: below 2^52 the integer part is exact in both types, so the
    // lower neighbour comes from a truncation, without a call to floor.
    if (value > -4503599627370496.0 && value < 4503599627370496.0) {
        auto lower = static_cast<std::int64_t>(value);
        if (static_cast<double>(lower) > value)
            --lower;
        const double diff = value - static_cast<double>(lower);
        if (diff > 0.5 || (diff == 0.5 && (lower & 1) != 0))
            ++lower;
        return lower;
    }
    // floor and the exact difference avoid the process's rounding mode.
    const double lower = std::floor(value);
    const double diff = value - lower;
    double result = lower;
    if (diff > 0.5 || (diff == 0.5 && std::fmod(lower, 2.0) != 0.0))
        result = lower + 1.0;
    return clampToInt64(result);
}

std::int64_t Trunc(double value)
{
    return clampToInt64(std::trunc(value));
}

} // namespace omx
