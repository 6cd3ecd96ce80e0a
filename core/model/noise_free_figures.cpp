#include "noise_free_figures.h"

#include "deviates.h"
#include "membrane_step.h"
#include "sweep.h"

#include <algorithm>
#include <array>

namespace tav {

namespace {

constexpr int SettleSteps = 50000; // 0.5 s at the sweep's 10 us
constexpr int MiniSteps = 3000;    // 30 ms: one quantum rises and decays
constexpr float MiniDelay = 0.001f;

// One step of the noise-free model; the potential in volts afterwards.
double Step(TModelParameters& m, RandomGenerator& rng, const StepContext& context,
            std::array<int16_t, 2>& scratch) {
    m.SampleIndex = m.SampleIndex == 0 ? 0 : 1;
    MembraneStep(m, rng, context, scratch);
    return m.Vm;
}

} // namespace

NoiseFreeFigures ComputeNoiseFreeFigures(const TModelParameters& model) {
    TModelParameters m = model;
    SetSweepConstants(m);
    m.NoiseAmplitude = 0;
    m.GEvoked = 0;
    m.MiniLast = -1;
    m.SampleIndex = 0;
    RandomGenerator rng; // draws only for the noise, which is zero
    std::array<int16_t, 2> scratch{};
    const StepContext context = PrepareStep(m, StimMode::None, SweepADCScale());
    for (int i = 0; i < SettleSteps; ++i)
        (void)Step(m, rng, context, scratch);

    NoiseFreeFigures figures;
    figures.restingMv = static_cast<double>(m.Vm) * 1e3;
    m.MiniLast = 0;
    m.MiniTime[0] = m.T + MiniDelay;
    m.MiniAmp[0] = m.GQuantum;
    double peak = m.Vm;
    for (int i = 0; i < MiniSteps; ++i)
        peak = std::max(peak, Step(m, rng, context, scratch));
    figures.meppMv = peak * 1e3 - figures.restingMv;

    const ReleaseFigures release = ComputeRelease(m);
    figures.quantalContent =
        static_cast<double>(release.probability) * static_cast<double>(release.sites);
    return figures;
}

} // namespace tav
