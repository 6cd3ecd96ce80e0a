#pragma once

// The mean miniature potential as the peak of the miniature potentials averaged aligned on
// their feet as the template placed them: the noise averages out before the peak is read, where
// the mean of each one's highest point would carry the noise's largest excursion (and aligning
// on a level crossed would carry the noise that made it cross there). The potentials are kept
// apart by size, in classes 25 % wide, so the average can leave out those far smaller than most
// (the noise the detector took for a potential) without a cut through the potentials' own spread.

#include <cstdint>
#include <span>
#include <vector>

namespace tav {

class MiniAverage {
public:
    explicit MiniAverage(double dtMs);

    // Adds the potential of about `amplitudeMv` whose foot is at sample `foot` of `mv`, when its
    // whole stretch lies in [begin, end).
    void add(std::span<const double> mv, int32_t begin, int32_t end, int32_t foot,
             double amplitudeMv);

    // The potentials added of the classes reaching above `fromMv`.
    [[nodiscard]] int32_t count(double fromMv = 0) const;
    // Peak of the average of those potentials above its level before the rise; 0 when there
    // are none.
    [[nodiscard]] double peakMv(double fromMv = 0) const;

private:
    int32_t before_;                        // samples kept before the foot
    int32_t after_;                         // and from it on
    std::vector<std::vector<double>> sums_; // by class of size
    std::vector<int32_t> counts_;
};

} // namespace tav
