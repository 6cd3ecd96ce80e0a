/*
 * Parses a typed concentration as a long double and clamps it to the largest finite float either
 * way, so narrowing it never gives infinity.
 */
#include "concentrations.h"

#include "../text_numbers.h"

#include <algorithm>
#include <limits>

namespace tav {

float TypedConcentration(std::string_view text, float present) {
    constexpr long double largest = std::numeric_limits<float>::max();
    return static_cast<float>(std::clamp(ExtractFloat(text, present), -largest, largest));
}

} // namespace tav
