#include "mini_average.h"

#include "record_measurement.h"

#include <algorithm>
#include <cmath>

namespace tav {

namespace {

constexpr double BeforeMs = 0.3;    // level before the foot
constexpr double LevelMs = 0.3;     // all of it: the level the rise starts from
constexpr double AfterMs = 1.0;     // from the foot, past the peak
constexpr double SmallestMv = 0.01; // the upper edge of the first class of sizes
constexpr double ClassRatio = 1.25; // of each class's edges
constexpr size_t Classes = 48;      // up to some 450 mV

size_t ClassOf(double amplitudeMv) {
    if (!(amplitudeMv > SmallestMv))
        return 0;
    const double k = std::log(amplitudeMv / SmallestMv) / std::log(ClassRatio) + 1;
    return std::min(Classes - 1, static_cast<size_t>(k));
}

// Whether class `k` reaches above `fromMv`: its upper edge lies above it.
bool Reaches(size_t k, double fromMv) {
    return k + 1 == Classes || SmallestMv * std::pow(ClassRatio, static_cast<double>(k)) > fromMv;
}

} // namespace

MiniAverage::MiniAverage(double dtMs)
    : before_(SamplesWithin(BeforeMs, dtMs, 2, 100000)),
      after_(SamplesWithin(AfterMs, dtMs, 2, 100000)), sums_(Classes), counts_(Classes, 0) {}

void MiniAverage::add(std::span<const double> mv, int32_t begin, int32_t end, int32_t foot,
                      double amplitudeMv) {
    const int32_t n = static_cast<int32_t>(mv.size());
    begin = std::clamp(begin, 0, n);
    end = std::clamp(end, begin, n);
    if (foot - before_ < begin || foot + after_ > end)
        return;
    const size_t k = ClassOf(amplitudeMv);
    std::vector<double>& sum = sums_[k];
    sum.resize(static_cast<size_t>(before_ + after_), 0.0);
    for (int32_t i = 0; i < before_ + after_; ++i)
        sum[static_cast<size_t>(i)] += mv[static_cast<size_t>(foot - before_ + i)];
    ++counts_[k];
}

int32_t MiniAverage::count(double fromMv) const {
    int32_t n = 0;
    for (size_t k = 0; k < Classes; ++k)
        n += Reaches(k, fromMv) ? counts_[k] : 0;
    return n;
}

double MiniAverage::peakMv(double fromMv) const {
    const int32_t n = count(fromMv);
    if (n == 0)
        return 0;
    std::vector<double> sum(static_cast<size_t>(before_ + after_), 0.0);
    for (size_t k = 0; k < Classes; ++k)
        if (Reaches(k, fromMv) && counts_[k] > 0)
            for (size_t i = 0; i < sum.size(); ++i)
                sum[i] += sums_[k][i];
    const int32_t levelLength = std::max<int32_t>(1, before_ * static_cast<int32_t>(LevelMs * 10) /
                                                         static_cast<int32_t>(BeforeMs * 10));
    const LevelAndSpread start = Level(sum, 0, levelLength);
    const auto peak = std::max_element(sum.begin(), sum.end());
    // The level the average was heading for, drawn on to the peak: minis on a decaying tail
    // (an end-plate potential's, another mini's) are not measured short.
    const LevelAndSpread firstHalf = Level(sum, 0, levelLength / 2);
    const LevelAndSpread secondHalf = Level(sum, levelLength / 2, levelLength);
    const double slope = levelLength >= 4
                             ? std::min(0.0, 2 * (secondHalf.level - firstHalf.level) / levelLength)
                             : 0.0;
    const double centre = (levelLength - 1) / 2.0;
    const double level = start.level + slope * (static_cast<double>(peak - sum.begin()) - centre);
    return (*peak - level) / n;
}

} // namespace tav
