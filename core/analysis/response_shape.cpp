#include "response_shape.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tav {

namespace {

constexpr size_t FitStride = 4;

// First sample from `from` on at or above `level`; the crossing drawn between the two samples.
double Crossing(std::span<const double> mv, size_t from, size_t to, double level) {
    for (size_t i = std::max<size_t>(from, 1); i < to; ++i)
        if (mv[i] >= level && mv[i - 1] < level)
            return static_cast<double>(i - 1) + (level - mv[i - 1]) / (mv[i] - mv[i - 1]);
    return NAN;
}

// Slope of ln(mv) against the sample over [from, to) where mv is positive, least squares over
// every `stride`th sample (the smoothed potential changes little between neighbours).
double LogSlope(std::span<const double> mv, size_t from, size_t to, size_t stride) {
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (size_t i = from; i < to; i += stride) {
        if (!(mv[i] > 0))
            continue;
        const double x = static_cast<double>(i);
        const double y = std::log(mv[i]);
        n += 1;
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    const double d = n * sxx - sx * sx;
    return n >= 3 && d > 0 ? (n * sxy - sx * sy) / d : NAN;
}

} // namespace

ResponseShape MeasureShape(std::span<const double> mv, int32_t peakWithin, double dtMs) {
    ResponseShape s;
    const size_t within =
        std::clamp<size_t>(static_cast<size_t>(std::max(peakWithin, 1)), 1, mv.size());
    if (mv.empty())
        return s;
    const size_t peak = static_cast<size_t>(
        std::max_element(mv.begin(), mv.begin() + static_cast<long>(within)) - mv.begin());
    const double height = mv[peak];
    if (!(height > 0))
        return s;
    const double t10 = Crossing(mv, 0, peak + 1, 0.1 * height);
    const double t90 = Crossing(mv, 0, peak + 1, 0.9 * height);
    size_t fallEnd = peak;
    while (fallEnd < mv.size() && mv[fallEnd] > 0.2 * height)
        ++fallEnd;
    size_t fallStart = peak;
    while (fallStart < fallEnd && mv[fallStart] > 0.8 * height)
        ++fallStart;
    const double slope = LogSlope(mv, fallStart, fallEnd, FitStride);
    if (!std::isfinite(t10) || !std::isfinite(t90) || fallEnd == mv.size() || !(slope < 0))
        return s;
    s.riseMs = (t90 - t10) * dtMs;
    s.latencyMs = std::max(0.0, t10 - (t90 - t10) / 8) * dtMs;
    s.decayMs = -dtMs / slope;
    s.measured = true;
    return s;
}

} // namespace tav
