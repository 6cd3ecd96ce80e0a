/*
 * Converts a stored record's counts to millivolts, smooths them with a centred running mean, takes
 * the mean and spread of a stretch of samples, and turns an interval in ms into a sample count
 * kept within bounds. The functions share no state, and each output vector is resized by the
 * function that fills it.
 */
#include "record_measurement.h"

#include <algorithm>
#include <cmath>

namespace tav {

namespace {

size_t At(int32_t i) {
    return static_cast<size_t>(i);
}

} // namespace

int32_t SamplesWithin(double ms, double dtMs, int32_t low, int32_t high) {
    const double samples = ms / dtMs;
    // The negated test also sends NaN (from a NaN interval or 0/0) to `low`, and because it runs
    // before the cast an enormous or infinite count cannot overflow int32; 0.5 ms at 0.01 ms gives
    // 50.
    if (!(samples > low)) // also not a number
        return low;
    if (samples >= high)
        return high;
    return std::clamp(static_cast<int32_t>(std::lround(samples)), low, high);
}

void PotentialMv(const RecordTrace& trace, std::vector<double>& mv) {
    mv.resize(trace.samples.size());
    for (size_t i = 0; i < mv.size(); ++i)
        mv[i] = (trace.samples[i] - trace.zeroCount) * trace.mVPerCount;
}

void Smoothed(std::span<const double> mv, int32_t halfWidth, std::vector<double>& out) {
    const int32_t n = static_cast<int32_t>(mv.size());
    out.resize(mv.size());
    halfWidth = std::max(halfWidth, 0);
    double sum = 0; // of mv[from, to)
    int32_t from = 0;
    int32_t to = 0;
    // The ends, where the window is cut short, one sample at a time; between them the window
    // moves on by one sample in and one out.
    const int32_t interiorEnd = n - halfWidth;
    const double full = 1.0 / (2 * halfWidth + 1);
    for (int32_t i = 0; i < n; ++i) {
        // In the interior the sum carried over covers [i - halfWidth - 1, i + halfWidth), so one
        // sample in and one out keeps a full window; at i = halfWidth the end loop has already
        // summed [0, 2 * halfWidth + 1).
        if (i > halfWidth && i < interiorEnd) {
            sum += mv[At(i + halfWidth)] - mv[At(i - halfWidth - 1)];
            out[At(i)] = sum * full;
            // `from` and `to` are kept up here so the end loop resumes from the right window once
            // i reaches interiorEnd.
            from = i - halfWidth;
            to = i + halfWidth + 1;
            continue;
        }
        for (; to < std::min(n, i + halfWidth + 1); ++to)
            sum += mv[At(to)];
        for (; from < i - halfWidth; ++from)
            sum -= mv[At(from)];
        // Divides by the samples actually summed: with halfWidth 2, out[0] is the mean of
        // mv[0..2], three samples.
        out[At(i)] = sum / (to - from);
    }
}

LevelAndSpread Level(std::span<const double> mv, int32_t begin, int32_t end) {
    // Clamping keeps both bounds inside the span with end >= begin, so a window off the record
    // yields fewer samples or an empty result of zeros.
    begin = std::clamp(begin, 0, static_cast<int32_t>(mv.size()));
    end = std::clamp(end, begin, static_cast<int32_t>(mv.size()));
    const int32_t n = end - begin;
    if (n == 0)
        return {};
    double sum = 0;
    for (int32_t i = begin; i < end; ++i)
        sum += mv[At(i)];
    const double mean = sum / n;
    double squares = 0;
    for (int32_t i = begin; i < end; ++i)
        squares += (mv[At(i)] - mean) * (mv[At(i)] - mean);
    // Sample deviation over n - 1: 1, 2, 3 gives level 2 and spread 1.
    return {mean, n > 1 ? std::sqrt(squares / (n - 1)) : 0.0};
}

} // namespace tav
