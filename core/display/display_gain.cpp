/*
 * Narrows a strip's counts window to the chosen gain. WithGain turns the mV half-height into
 * counts, centres the window and slides it back inside the converter's range at the same height.
 * GainStepIndex finds a stored gain's position, falling back to the widest step.
 */
#include "display_gain.h"

#include <algorithm>
#include <cmath>

namespace tav {

namespace {

constexpr double LowestCount = -2048;
constexpr double HighestCount = 2047;

} // namespace

int32_t GainStepIndex(int32_t halfRangeMV) {
    const auto at = std::find(GainSteps.begin(), GainSteps.end(), halfRangeMV);
    return at == GainSteps.end() ? 0 : static_cast<int32_t>(at - GainSteps.begin());
}

ChannelStrip WithGain(ChannelStrip strip, int32_t halfRangeMV, double centreCount,
                      double mVPerCount) {
    const double half = halfRangeMV / std::abs(mVPerCount);
    // The widest step or above, an unusable scale, or a window as tall as the converter's whole
    // range all give the whole range.
    if (halfRangeMV >= GainSteps.front() || !std::isfinite(half) || half <= 0 ||
        !std::isfinite(centreCount) || 2 * half >= HighestCount - LowestCount) {
        strip.yMin = static_cast<float>(LowestCount);
        strip.yMax = static_cast<float>(HighestCount);
        return strip;
    }
    // Half 100 counts centred at 2000 clamps low to 2047 - 200 = 1847, showing 1847 to 2047. The
    // check above keeps the clamp's upper bound above its lower.
    const double low = std::clamp(centreCount - half, LowestCount, HighestCount - 2 * half);
    strip.yMin = static_cast<float>(low);
    strip.yMax = static_cast<float>(low + 2 * half);
    return strip;
}

} // namespace tav
