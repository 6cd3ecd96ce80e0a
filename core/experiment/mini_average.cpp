#include "mini_average.h"

#include "record_measurement.h"

#include <algorithm>

namespace tav {

namespace {

constexpr double BeforeMs = 0.3; // level before the foot
constexpr double LevelMs = 0.3;  // all of it: the level the rise starts from
constexpr double AfterMs = 1.0;  // from the foot, past the peak

} // namespace

MiniAverage::MiniAverage(double dtMs)
    : before_(SamplesWithin(BeforeMs, dtMs, 2, 100000)),
      after_(SamplesWithin(AfterMs, dtMs, 2, 100000)),
      sum_(static_cast<size_t>(before_ + after_), 0.0) {}

void MiniAverage::add(std::span<const double> mv, int32_t begin, int32_t end, int32_t foot) {
    const int32_t n = static_cast<int32_t>(mv.size());
    begin = std::clamp(begin, 0, n);
    end = std::clamp(end, begin, n);
    if (foot - before_ < begin || foot + after_ > end)
        return;
    for (int32_t i = 0; i < before_ + after_; ++i)
        sum_[static_cast<size_t>(i)] += mv[static_cast<size_t>(foot - before_ + i)];
    ++count_;
}

double MiniAverage::peakMv() const {
    if (count_ == 0)
        return 0;
    const int32_t levelLength = std::max<int32_t>(1, before_ * static_cast<int32_t>(LevelMs * 10) /
                                                         static_cast<int32_t>(BeforeMs * 10));
    const LevelAndSpread start = Level(sum_, 0, levelLength);
    const auto peak = std::max_element(sum_.begin(), sum_.end());
    // The level the average was heading for, drawn on to the peak: minis on a decaying tail
    // (an end-plate potential's, another mini's) are not measured short.
    const LevelAndSpread firstHalf = Level(sum_, 0, levelLength / 2);
    const LevelAndSpread secondHalf = Level(sum_, levelLength / 2, levelLength);
    const double slope = levelLength >= 4
                             ? std::min(0.0, 2 * (secondHalf.level - firstHalf.level) / levelLength)
                             : 0.0;
    const double centre = (levelLength - 1) / 2.0;
    const double level = start.level + slope * (static_cast<double>(peak - sum_.begin()) - centre);
    return (*peak - level) / count_;
}

} // namespace tav
