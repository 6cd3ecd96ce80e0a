#include "noise_free_figures.h"

#include "deviates.h"
#include "membrane_step.h"
#include "sweep.h"

#include <algorithm>
#include <array>

namespace tav {

namespace {

constexpr int StepsToRest = 50000; // 0.5 s at the sweep's 10 us
constexpr int MiniSteps = 3000;    // 30 ms: one quantum rises and decays
constexpr float MiniDelay = 0.001f;

// One step of the noise-free model; the potential in volts afterwards.
double Step(TModelParameters& m, RandomGenerator& rng, const StepContext& context,
            std::array<int16_t, 2>& scratch) {
    m.SampleIndex = m.SampleIndex == 0 ? 0 : 1;
    MembraneStep(m, rng, context, scratch);
    return m.Vm;
}

// The state one step hands to the next; with no stimulus, no quanta and no noise a step
// depends on nothing else, so a step that leaves it as it was leaves it so for ever.
struct StepState {
    float vm, naM, naH, kN, suxM, suxH;
    explicit StepState(const TModelParameters& m)
        : vm(m.Vm), naM(m.Na.m), naH(m.Na.h), kN(m.K.n), suxM(m.SuxChannel.m),
          suxH(m.SuxChannel.h) {}
    bool operator==(const StepState&) const = default;
};

// Runs the noise-free model at rest for `steps` steps. Once a step changes nothing of the state,
// the steps left only advance the clock, which is advanced as they would (a float sum per step),
// so that the result is bit for bit that of every step run.
void Settle(TModelParameters& m, RandomGenerator& rng, const StepContext& context,
            std::array<int16_t, 2>& scratch, int steps, SettleSteps settle) {
    for (int i = 0; i < steps; ++i) {
        const StepState before(m);
        (void)Step(m, rng, context, scratch);
        if (settle == SettleSteps::Every || !(StepState(m) == before))
            continue;
        for (int left = steps - i - 1; left > 0; --left)
            m.T = static_cast<float>(static_cast<double>(m.T) + static_cast<double>(m.Dt));
        return;
    }
}

} // namespace

NoiseFreeFigures ComputeNoiseFreeFigures(const TModelParameters& model, SettleSteps settle) {
    TModelParameters m = model;
    SetSweepConstants(m);
    m.NoiseAmplitude = 0;
    m.GEvoked = 0;
    m.MiniLast = -1;
    m.SampleIndex = 0;
    RandomGenerator rng; // draws only for the noise, which is zero
    std::array<int16_t, 2> scratch{};
    const StepContext context = PrepareStep(m, StimMode::None, SweepADCScale());
    Settle(m, rng, context, scratch, StepsToRest, settle);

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
