#pragma once

// A student's preparation drawn from their seed, and applied to the model.

#include "base/preparation_variation.h"
#include "model_parameters.h"

#include <cstdint>

namespace tav {

// The variation of the preparation of the student whose seed is `seed`.
[[nodiscard]] PreparationVariation DrawVariation(uint32_t seed);

// Applies `variation` to a model that holds the usual preparation (after SetModelDefaults). The
// usual variation changes nothing.
void ApplyVariation(TModelParameters& model, const PreparationVariation& variation);

} // namespace tav
