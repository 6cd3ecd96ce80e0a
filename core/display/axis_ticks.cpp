/*
 * Computes round tick values for a strip's voltage and time axes and places them with the traces'
 * pixel mapping. RoundTickStep picks the step from the visible span and the axis length.
 * VoltageTicks and TimeTicks convert the strip's visible counts or samples to mV or ms, and
 * TicksBetween walks the multiples of the step, mapping each back to a pixel through SampleRow or
 * SampleColumn.
 */
#include "axis_ticks.h"

#include <cmath>

namespace tav {

namespace {

// Caps the loop even when a tiny step meets a wide span.
constexpr int MaxTicks = 1000; // never more ticks than any screen can show

bool Usable(double v) {
    return std::isfinite(v) && v > 0;
}

// Multiples of `step` from `low` to `high` (in value units), each placed by `place`; those that
// land outside [first, last] pixels are left out.
template <typename Place>
std::vector<AxisTick> TicksBetween(double low, double high, double step, int32_t first,
                                   int32_t last, Place place) {
    std::vector<AxisTick> ticks;
    if (!Usable(step) || !std::isfinite(low) || !std::isfinite(high))
        return ticks;
    if (low > high)
        std::swap(low, high);
    if (first > last)
        std::swap(first, last);
    // The tolerance keeps a bound that is a multiple only up to rounding from losing its tick,
    // e.g. 0.30000000000000004 / 0.1 still starts at 3.
    const double start = std::ceil(low / step - 1e-9);
    for (int k = 0; k < MaxTicks; ++k) {
        const double value = (start + k) * step;
        if (value > high + step * 1e-9)
            break;
        const int32_t pixel = place(value);
        if (pixel >= first && pixel <= last)
            ticks.push_back({std::abs(value) < step * 1e-9 ? 0.0 : value, pixel});
    }
    return ticks;
}

} // namespace

double RoundTickStep(double span, double pixels, double minSpacing) {
    if (!Usable(span) || !Usable(pixels))
        return 0;
    // The least step is the units per pixel times the spacing, with the spacing floored at one
    // pixel. For 300 mV over 600 pixels at 40 pixels, least = 20; 1 × 10 is too small and 2 × 10 =
    // 20 is returned.
    const double least = span * std::max(minSpacing, 1.0) / pixels;
    double power = std::pow(10.0, std::floor(std::log10(least)));
    // Guards against log10 of an extreme value making the power 0 or infinite.
    if (!Usable(power))
        return 0;
    for (;;) {
        for (const double m : {1.0, 2.0, 5.0})
            if (m * power >= least * (1 - 1e-12))
                return m * power;
        power *= 10;
    }
}

std::vector<AxisTick> VoltageTicks(const PlotMapping& m, double zeroCount, double mVPerCount,
                                   double minSpacing) {
    // The absolute value lets a negative scale through. Its low and high then come out reversed,
    // which TicksBetween swaps back.
    if (!Usable(std::abs(mVPerCount)) || !Usable(m.yScale))
        return {};
    // The strip's visible counts run from yMin up to yMin + rows / yScale.
    const double rows = static_cast<double>(m.Bottom) - m.Top;
    const double low = (m.yMin - zeroCount) * mVPerCount;
    const double high = (m.yMin + rows / m.yScale - zeroCount) * mVPerCount;
    const double step = RoundTickStep(std::abs(high - low), rows, minSpacing);
    return TicksBetween(low, high, step, m.Top, m.Bottom,
                        [&](double mV) { return SampleRow(m, mV / mVPerCount + zeroCount); });
}

std::vector<AxisTick> TimeTicks(const PlotMapping& m, double msPerSample, double minSpacing) {
    if (!Usable(msPerSample) || !Usable(m.xScale))
        return {};
    const double columns = static_cast<double>(m.Right) - m.Left;
    // Times are measured from sample 0, so a strip scrolled into the record starts above 0 ms.
    const double low = m.xMin * msPerSample;
    const double high = (m.xMin + columns / m.xScale) * msPerSample;
    const double step = RoundTickStep(high - low, columns, minSpacing);
    return TicksBetween(low, high, step, m.Left, m.Right,
                        [&](double ms) { return SampleColumn(m, ms / msPerSample); });
}

} // namespace tav
