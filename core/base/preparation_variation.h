#pragma once

// How one student's preparation differs from the usual one, within physiological ranges: each
// figure is drawn uniformly from its range by the student's seed.
//   resting potential   +-4 mV   (the fibre's internal potassium, which sets the rest)
//   quantal size        +-20 %   (the conductance one quantum opens)
//   release probability +-25 %   (at every calcium and magnesium concentration)
//   input resistance    +-15 %   (the fibre's size: a smaller fibre has a higher resistance and
//                                 a smaller capacitance, with the same time constant)

namespace tav {

inline constexpr double RestShiftRangeMv = 4.0;
inline constexpr double QuantalSizeRange = 0.20;
inline constexpr double ReleaseRange = 0.25;
inline constexpr double ResistanceRange = 0.15;

struct PreparationVariation {
    double restShiftMv = 0;     // added to the resting potential
    double quantumScale = 1;    // times the quantal size
    double releaseScale = 1;    // times the release probability
    double resistanceScale = 1; // times the input resistance

    bool operator==(const PreparationVariation&) const = default;
};

} // namespace tav
