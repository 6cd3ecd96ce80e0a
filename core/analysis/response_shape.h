#pragma once

// The time course of one potential: its latency, its 10-90 % rise time and the time constant of
// its decay, from a single exponential fitted to the fall after the peak.

#include <cstdint>
#include <span>

namespace tav {

struct ResponseShape {
    double latencyMs = 0; // from the first sample to the foot: the 10-90 % rise drawn back to zero
    double riseMs = 0;    // 10 % to 90 % of the peak
    double decayMs = 0;   // the fall from 80 % to 20 % of the peak fitted by one exponential
    bool measured = false;
};

// The shape of the potential in `mv` (above its baseline, element 0 at the stimulus), whose
// peak lies within the first `peakWithin` samples. Not measured when it does not rise, or
// does not fall to a fifth of its peak within the samples given.
[[nodiscard]] ResponseShape MeasureShape(std::span<const double> mv, int32_t peakWithin,
                                         double dtMs);

} // namespace tav
