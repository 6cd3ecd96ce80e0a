#pragma once

// How one student's preparation differs from the usual one, within physiological ranges: each
// figure is drawn uniformly from its range by the student's seed.
//   resting potential   +-4 mV   (the fibre's internal potassium, which sets the rest)
//   quantal size        +-20 %   (the conductance one quantum opens)
//   release probability +-25 %   (at every calcium and magnesium concentration)
//   input resistance    +-15 %   (the fibre's size: a smaller fibre has a higher resistance and
//                                 a smaller capacitance, with the same time constant)

#include "model_parameters.h"

#include <cstdint>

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

// The variation of the preparation of the student whose seed is `seed`.
[[nodiscard]] PreparationVariation DrawVariation(uint32_t seed);

// Applies `variation` to a model that holds the usual preparation (after SetModelDefaults). The
// usual variation changes nothing.
void ApplyVariation(TModelParameters& model, const PreparationVariation& variation);

} // namespace tav
