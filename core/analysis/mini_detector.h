#pragma once

// Spontaneous miniature potentials found by a sliding template. At each position a template of
// a miniature potential's time course (the end-plate conductance's rise and decay charging the
// membrane) is fitted to the trace by least squares, with an offset and a slope for the level
// it stands on (a decaying tail); a miniature potential is where the fitted scale stands far
// enough above its standard error, and its amplitude is that scale, so the noise's largest
// excursions do not inflate it. The trace is taken every few samples, which keeps the scan
// cheap, and every sum the fit needs is carried from one position to the next, so a record
// costs a fixed few operations per position whatever the template's length.

#include "record_measurement.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace tav {

class MiniDetector {
public:
    // Detection level of the scale over its standard error.
    static constexpr double DefaultCriterion = 12.0;

    explicit MiniDetector(double dtMs, double criterion = DefaultCriterion);

    // The minis of `smoothedMv` before the stimulus and after the end-plate potential's window,
    // each with its foot (where the template starts) and its fitted amplitude.
    [[nodiscard]] std::vector<MiniPotential> find(std::span<const double> smoothedMv,
                                                  const MeasurementWindows& windows);

    // How long a record of `samples` samples is searched: the span of the feet a potential can
    // be found at (a potential must rise and peak before its segment ends), in ms.
    [[nodiscard]] double searchedMs(int32_t samples, const MeasurementWindows& windows) const;

    // The template's value at `ms` after its start, its peak 1.
    [[nodiscard]] static double TemplateAt(double ms);

    // Takes the template scaled to `amplitudeMv` and starting at sample `foot` off `mv`, up to
    // sample `end` (exclusive): a mini found is taken off the level it left behind.
    static void TakeOff(std::span<double> mv, int32_t foot, double amplitudeMv, int32_t end,
                        double dtMs);

private:
    static constexpr size_t Terms = 3; // exponentials in the template

    // The least-squares fit's fixed part for a template cut to `length` positions: the inverse
    // of the normal equations' matrix for (offset, slope, scale).
    struct Fit {
        std::array<double, 9> inverse{};
        std::array<double, 3> decayed{}; // each exponential's factor over the length
    };

    [[nodiscard]] int32_t positions(int32_t begin, int32_t end) const;
    void findInSegment(std::span<const double> mv, int32_t begin, int32_t end,
                       std::vector<MiniPotential>& found);
    void scoreSegment(std::span<const double> mv, int32_t begin, int32_t count);
    void fitAt(int32_t i, int32_t length);
    void bestFits(int32_t last);
    void fitBeforeFeet();

    double dtMs_;
    double criterion_;
    int32_t step_;                       // samples between positions
    int32_t length_;                     // template positions
    int32_t minLength_;                  // fewest a fit near a segment's end may use
    std::array<double, Terms> decay_{};  // each exponential's factor per position
    std::array<double, Terms> weight_{}; // and its weight in the template (peak 1)
    std::vector<Fit> fits_;              // by length, minLength_ .. length_
    // Per position of the segment being scanned, reused from record to record.
    std::vector<double> values_;
    std::array<std::vector<double>, Terms> tails_; // sum of decay^k * value[i + k], k >= 0
    std::vector<double> sums_;                     // prefix sums of value, i * value, value^2
    std::vector<double> scale_;
    std::vector<double> score_;
    std::vector<int32_t> feet_; // positions of the minis found
};

} // namespace tav
