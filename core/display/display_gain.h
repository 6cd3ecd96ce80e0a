#pragma once

// The display's gain: the voltage window a strip shows, narrowed from the converter's whole range
// (about ±150 mV) to a few mV either side of a centre, usually the channel's zero level.

#include "channel_strip.h"

#include <array>
#include <cstdint>

namespace tav {

// The gains offered, as the half-height of the window in mV, widest first.
inline constexpr std::array<int32_t, 7> GainSteps{150, 100, 50, 20, 10, 5, 2};

// The index into GainSteps of `halfRangeMV`, or of the widest step when it is not one of them.
[[nodiscard]] int32_t GainStepIndex(int32_t halfRangeMV);

// `strip` with its counts window set to `centreCount` ± halfRangeMV / mVPerCount, held within the
// converter's range (-2048 to 2047) by shifting, not narrowing, it. At the widest step or with no
// usable scale, the whole range.
[[nodiscard]] ChannelStrip WithGain(ChannelStrip strip, int32_t halfRangeMV, double centreCount,
                                    double mVPerCount);

} // namespace tav
