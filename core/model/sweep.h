#pragma once

// One sweep of simulated membrane potential, computed a slice at a time so the window can plot
// it as if sampled live.

#include "../files/data_file.h"
#include "base/stimulus.h"
#include "deviates.h"
#include "model_parameters.h"

#include <cstdint>
#include <span>

namespace tav {

constexpr int SamplesPerSlice = 50;

// Ion concentrations (mmol/l) the set-up accepts; values outside are clamped to them, so no
// logarithm of zero or below is taken and every derived quantity stays finite.
constexpr float MinIonConc = 1e-3f;
constexpr float MaxIonConc = 1e5f;
// Typed stimulus bounds: amplitude in nA either way, duration in ms either way.
constexpr double MaxStimAmplitudeNA = 1e6;
constexpr double MaxStimDurationMs = 1e6;

// What a sweep's set-up fixes without a random draw: the clock, the noise, the conductances and
// reversal potentials at the present concentrations, and the quantal size.
void SetSweepConstants(TModelParameters& model);

// Everything fixed during a sweep, and its random draws: quanta released by the nerve, then the
// spontaneous quanta's count, times and sizes. Sets header.NumChannels to 1.
void SweepSetup(TModelParameters& model, RandomGenerator& rng, const StimulusSettings& stim,
                TFileHeader& header);

// Computes up to 50 further samples into `samples`, starting with the set-up when
// Model.SampleIndex is 0. Never writes the buffer's last position; does nothing once there.
// `adcScale` is channel 0's mV per count.
void SimulateSweep(TModelParameters& model, RandomGenerator& rng, const StimulusSettings& stim,
                   TFileHeader& header, float adcScale, std::span<int16_t> samples);

// The steps of one slice without the set-up: up to 50 samples from Model.SampleIndex, with the
// drug concentrations and stimulus mode as they are now.
void SimulateSlice(TModelParameters& model, RandomGenerator& rng, StimMode mode, float adcScale,
                   std::span<int16_t> samples);

// Release probability and number of release sites for the set-up's concentrations.
struct ReleaseFigures {
    float probability = 0;
    float sites = 0;
};
[[nodiscard]] ReleaseFigures ComputeRelease(const TModelParameters& model);

// Mean number of spontaneous quanta per sweep at the potassium reversal potential (V).
[[nodiscard]] int32_t MeanMiniCount(double kVRev);

// Spontaneous quanta a sweep holds on average at that potassium potential: the count is drawn
// between 0.8 and 1.2 times the mean, and is at least one.
[[nodiscard]] double ExpectedMiniCount(double kVRev);

} // namespace tav

namespace tav {

// Channel 0's scale as every sweep start sets it: 0.15 V over 2048 counts at 0.001 V per mV.
[[nodiscard]] float SweepADCScale();

// A whole sweep as the window's sweep cycle computes it: the buffer filled with EmptySample,
// then slices until sample NumSamples-1 exists (21 slices, 1050 samples, for 1024 samples).
void SimulateWholeSweep(TModelParameters& model, RandomGenerator& rng, const StimulusSettings& stim,
                        TFileHeader& header, std::span<int16_t> samples);

} // namespace tav
