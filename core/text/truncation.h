#pragma once

// Every real-to-integer conversion of a pixel position or a sample goes through here: truncation
// toward zero that saturates at the target's range (NaN gives 0) instead of the undefined
// behaviour of an out-of-range cast.

#include <cmath>
#include <cstdint>
#include <limits>

namespace tav {

template <typename Int> [[nodiscard]] constexpr Int TruncSaturate(double value) {
    constexpr double lo = static_cast<double>(std::numeric_limits<Int>::min());
    constexpr double hi = static_cast<double>(std::numeric_limits<Int>::max());
    if (!(value == value))
        return 0;
    if (value <= lo)
        return std::numeric_limits<Int>::min();
    if (value >= hi)
        return std::numeric_limits<Int>::max();
    return static_cast<Int>(value);
}

[[nodiscard]] constexpr int32_t Trunc(double value) {
    return TruncSaturate<int32_t>(value);
}

} // namespace tav
