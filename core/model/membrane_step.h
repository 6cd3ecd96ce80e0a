#pragma once

// One forward-Euler step of the end-plate compartment: Hodgkin-Huxley sodium and potassium
// channels, chloride leak, nerve-evoked and spontaneous end-plate conductances, suxamethonium
// occupancy and desensitisation, the muscle stimulus and uniform current noise. The step stores
// the new potential as a count in the sample buffer and advances Model.SampleIndex.

#include "base/stimulus.h"
#include "deviates.h"
#include "model_parameters.h"

#include <cstdint>
#include <span>

namespace tav {

// What stays fixed between two slices of a sweep. Drug concentrations and the stimulus mode are
// taken afresh at every slice, so a change during a sweep acts from the next slice on.
struct StepContext {
    StimMode mode = StimMode::None;
    double adcScale = 1;       // mV per count
    double naBlockDivisor = 1; // 1 + TTX/Kd + CTX/Kd
    double kBlockDivisor = 1;  // 1 + DAP/Kd
    double suxOccupied = 0;    // fSux, the occupancy suxamethonium tends to
    double suxOnRate = 0;      // kOn, 1/s
    bool suxQuiet = true;      // no suxamethonium and no occupancy: its terms are all zero
};

// Membrane potentials beyond this many volts either way are held at it: a living fibre never
// comes near, and it keeps every rate, gate and sample finite for absurd stimuli.
constexpr double VmLimit = 1.0;

// Drug concentrations the simulation accepts, mol/l; outside values are clamped to it.
constexpr float MaxDrugConc = 1e30f;
[[nodiscard]] double EffectiveDrugConc(float conc);

[[nodiscard]] StepContext PrepareStep(const TModelParameters& model, StimMode mode, float adcScale);

// Count of a potential in volts at `adcScale` mV per count: truncated toward zero, saturated to
// the 16-bit range, and never EmptySample.
[[nodiscard]] int16_t PotentialToSample(double vm, double adcScale);

// Advances the model by one step and stores sample Model.SampleIndex (which must lie inside
// `samples`).
void MembraneStep(TModelParameters& model, RandomGenerator& rng, const StepContext& context,
                  std::span<int16_t> samples);

// `count` steps in a row, exactly as `count` calls of MembraneStep with the same context, but
// faster: what depends only on the clock (noise, end-plate conductances, stimulus) is worked
// out a step ahead, overlapping the potential's chain of dependent arithmetic, and the state
// handed from step to step stays out of memory. Samples Model.SampleIndex onward must lie
// inside `samples`.
void MembraneSteps(TModelParameters& model, RandomGenerator& rng, const StepContext& context,
                   std::span<int16_t> samples, int count);

// Rate functions (1/s) of the membrane potential in volts.
struct GateRates {
    double alphaM, betaM, alphaH, betaH, alphaN, betaN;
};
[[nodiscard]] GateRates ComputeRates(double vm);

} // namespace tav
