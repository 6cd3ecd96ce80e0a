#pragma once

// The mean miniature potential as the peak of the miniature potentials averaged aligned on
// their feet as the template placed them: the noise averages out before the peak is read, where
// the mean of each one's highest point would carry the noise's largest excursion (and aligning
// on a level crossed would carry the noise that made it cross there).

#include <cstdint>
#include <span>
#include <vector>

namespace tav {

class MiniAverage {
public:
    explicit MiniAverage(double dtMs);

    // Adds the potential whose foot is at sample `foot` of `mv`, when its whole stretch lies in
    // [begin, end).
    void add(std::span<const double> mv, int32_t begin, int32_t end, int32_t foot);

    [[nodiscard]] int32_t count() const { return count_; }
    // Peak of the average above its level before the rise; 0 when none was added.
    [[nodiscard]] double peakMv() const;

private:
    int32_t before_; // samples kept before the foot
    int32_t after_;  // and from it on
    std::vector<double> sum_;
    int32_t count_ = 0;
};

} // namespace tav
