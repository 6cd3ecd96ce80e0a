#include "record_measurement.h"

#include <algorithm>
#include <cmath>

namespace tav {

namespace {

constexpr double RiseWindowMs = 0.3; // a miniature potential rises within this
constexpr double PeakWindowMs = 1.0; // and peaks within this of its foot

// A window of `ms` in a segment of `n` samples: at least one sample, at most the segment.
int32_t SamplesIn(double ms, double dtMs, int32_t n) {
    return SamplesWithin(ms, dtMs, 1, std::max(n, 1));
}

// The lowest value of the last `width` samples, as the scan moves on one sample at a time: the
// candidates in increasing order of value, each pushed and dropped once.
class RunningMinimum {
public:
    RunningMinimum(std::span<const double> mv, int32_t width)
        : mv_(mv), width_(width), indices_(mv.size()) {}
    void clear() { front_ = back_ = 0; }
    void push(int32_t i) {
        while (back_ > front_ && mv_[Index(indices_[back_ - 1])] >= mv_[Index(i)])
            --back_;
        indices_[back_++] = i;
        while (indices_[front_] <= i - width_)
            ++front_;
    }
    [[nodiscard]] int32_t at() const { return indices_[front_]; }

private:
    static size_t Index(int32_t i) { return static_cast<size_t>(i); }
    std::span<const double> mv_;
    int32_t width_;
    std::vector<int32_t> indices_; // a record's worth: each index is pushed at most once
    size_t front_ = 0;
    size_t back_ = 0;
};

size_t At(int32_t i) {
    return static_cast<size_t>(i);
}

// Slope (mV per sample) of the level before `foot`, kept only when it falls: a rising level
// there belongs to the potential itself.
double SlopeBefore(std::span<const double> mv, int32_t segmentStart, int32_t foot, int32_t width) {
    const int32_t from = std::max(segmentStart, foot - width);
    if (foot - from < width / 5)
        return 0;
    const double slope = (mv[At(foot)] - mv[At(from)]) / (foot - from);
    return std::min(slope, 0.0);
}

void FindInSegment(std::span<const double> mv, int32_t begin, int32_t end,
                   const MeasurementWindows& w, double thresholdMv,
                   std::vector<MiniPotential>& found) {
    const int32_t n = static_cast<int32_t>(mv.size());
    const int32_t rise = SamplesIn(RiseWindowMs, w.dtMs, n);
    const int32_t peakWindow = SamplesIn(PeakWindowMs, w.dtMs, n);
    RunningMinimum lowest(mv, rise);
    for (int32_t i = begin; i < end; ++i) {
        lowest.push(i);
        if (mv[At(i)] - mv[At(lowest.at())] <= thresholdMv)
            continue;
        const int32_t foot = lowest.at();
        const int32_t last = std::min(end, foot + peakWindow);
        const auto peakAt = std::max_element(mv.begin() + i, mv.begin() + last);
        const int32_t peak = static_cast<int32_t>(peakAt - mv.begin());
        if (peak == end - 1)
            break; // still rising where the segment ends: it cannot be measured
        const double level =
            mv[At(foot)] + SlopeBefore(mv, begin, foot, rise) * static_cast<double>(peak - foot);
        found.push_back({foot * w.dtMs, *peakAt - level});
        lowest.clear();
        i = peak;
    }
}

} // namespace

int32_t SamplesWithin(double ms, double dtMs, int32_t low, int32_t high) {
    const double samples = ms / dtMs;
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
    double sum = 0; // of mv[from, to)
    int32_t from = 0;
    int32_t to = 0;
    for (int32_t i = 0; i < n; ++i) {
        for (; to < std::min(n, i + halfWidth + 1); ++to)
            sum += mv[At(to)];
        for (; from < i - halfWidth; ++from)
            sum -= mv[At(from)];
        out[At(i)] = sum / (to - from);
    }
}

LevelAndSpread Level(std::span<const double> mv, int32_t begin, int32_t end) {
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
    return {mean, n > 1 ? std::sqrt(squares / (n - 1)) : 0.0};
}

std::vector<MiniPotential> FindMiniPotentials(std::span<const double> smoothedMv,
                                              const MeasurementWindows& windows,
                                              double thresholdMv) {
    const int32_t n = static_cast<int32_t>(smoothedMv.size());
    const int32_t stimulus = std::clamp(windows.stimulus, 0, n);
    const int32_t eppEnd = std::clamp(windows.eppEnd, stimulus, n);
    std::vector<MiniPotential> found;
    FindInSegment(smoothedMv, 0, stimulus, windows, thresholdMv, found);
    FindInSegment(smoothedMv, eppEnd, n, windows, thresholdMv, found);
    return found;
}

} // namespace tav
