#pragma once

// The display's axes: ticks at round values (1, 2 or 5 times a power of ten) along a strip's
// voltage scale and its time scale, placed with the same pixel arithmetic as the traces, so that
// they follow zoom, magnification and gain.

#include "display_math.h"

#include <cstdint>
#include <vector>

namespace tav {

struct AxisTick {
    double value = 0;  // mV or ms
    int32_t pixel = 0; // row of a voltage tick, column of a time tick
};

// The smallest round step (1, 2 or 5 times a power of ten) that keeps ticks over `span` units
// drawn along `pixels` pixels at least `minSpacing` pixels apart. 0 when there is nothing to
// divide (a span or length that is not positive and finite).
[[nodiscard]] double RoundTickStep(double span, double pixels, double minSpacing);

// Ticks of channel strip `m` at round mV values: a sample of count c reads
// (c - zeroCount) * mVPerCount. Only ticks within the strip's rows are given, lowest value first.
[[nodiscard]] std::vector<AxisTick> VoltageTicks(const PlotMapping& m, double zeroCount,
                                                 double mVPerCount, double minSpacing);

// Ticks of the strip's time scale at round ms values from the record's start (sample index i
// is at i * msPerSample). Only ticks within the strip's columns are given, earliest first.
[[nodiscard]] std::vector<AxisTick> TimeTicks(const PlotMapping& m, double msPerSample,
                                              double minSpacing);

} // namespace tav
