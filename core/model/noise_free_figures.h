#pragma once

// What a preparation would show without noise: the figures a student measures from their
// records, worked out from the model itself, for a teacher's marking key.

#include "model_parameters.h"

#include <cstdint>

namespace tav {

struct NoiseFreeFigures {
    double restingMv = 0;      // the membrane potential once settled, with no stimulus
    double meppMv = 0;         // the peak of one quantum of usual size from that rest
    double quantalContent = 0; // the mean number of quanta a nerve stimulus releases
};

// How the model is brought to rest: by every step of the half second it takes, or (the same
// figures, bit for bit, much sooner) stepping only until a step changes nothing but the clock.
enum class SettleSteps : uint8_t { UntilAtRest, Every };

// The figures of `model` at its present concentrations. The model is left as it is.
[[nodiscard]] NoiseFreeFigures
ComputeNoiseFreeFigures(const TModelParameters& model,
                        SettleSteps settle = SettleSteps::UntilAtRest);

} // namespace tav
