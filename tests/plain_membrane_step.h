#pragma once

// The membrane integration step written out plainly, equation by equation, with nothing hoisted
// or reordered. It is the yardstick for the program's optimised step: both must give the same
// samples and leave the model in the same state, bit for bit.

#include "base/stimulus.h"
#include "model/deviates.h"
#include "model/model_parameters.h"

#include <cstdint>
#include <span>

namespace tav::plain {

// Up to 50 steps from Model.SampleIndex, never writing the buffer's last position; the drug
// concentrations and the stimulus mode are read once, at the start of the slice.
void SimulateSlice(TModelParameters& model, RandomGenerator& rng, StimMode mode, float adcScale,
                   std::span<int16_t> samples);

} // namespace tav::plain
