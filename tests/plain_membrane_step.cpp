/*
 * Integrates a membrane model one sample at a time. SimulateSlice works out the drug block
 * divisors and the SUX channel's on rate once, then calls Step up to 50 times. Each Step updates
 * the Na and K gates by forward Euler and sums the Na, K, Cl, SUX, end-plate, stimulus and noise
 * currents. It then moves Vm by the total current over Cm and writes Vm as a saturated 16-bit
 * sample. All state lives in the TModelParameters passed in: its SampleIndex marks the next buffer
 * slot and, at zero, puts the gates at their steady state.
 */
#include "plain_membrane_step.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tav::plain {

namespace {

// Vm is held within plus and minus this bound after every step.
constexpr double VmLimit = 1.0;
constexpr float MaxDrugConc = 1e30f;
// ToSample caps every written sample one below this value, so a written sample never equals it.
constexpr int16_t EmptySample = 32767;

// Negative concentrations count as zero, and values above MaxDrugConc are held at it.
double DrugConc(float conc) {
    return std::clamp(static_cast<double>(conc), 0.0, static_cast<double>(MaxDrugConc));
}

// Rate of the form scale·x/(e^(100x) − 1). The exponential is passed in so alphaM and alphaN share
// one exp call. At x = 0 the expression is 0/0.
double LinoidRate(double scale, double x, double expOf100x) {
    return scale * x / (expOf100x - 1.0);
}

// Gives the rate at x = 0 by averaging it at x = ±1e-4, where its limit is scale/100. So
// LinoidMean(100000) is about 1000 and LinoidMean(10000) about 100.
double LinoidMean(double scale) {
    return 0.5 *
           (LinoidRate(scale, 1e-4, std::exp(1e-2)) + LinoidRate(scale, -1e-4, std::exp(-1e-2)));
}

// One forward-Euler step of dg/dt = (1 − g)·alpha − g·beta. On the first sample g is first set to
// its steady state alpha/(alpha + beta), so the step changes it only by rounding. The result is
// clamped to [0, 1] in case a large dt overshoots.
float UpdateGate(float g, double alpha, double beta, bool firstSample, double dt) {
    if (firstSample)
        g = static_cast<float>(alpha / (alpha + beta));
    const double next = g + ((1.0 - g) * alpha - g * beta) * dt;
    return static_cast<float>(std::clamp(next, 0.0, 1.0));
}

float Fraction(double value) {
    return static_cast<float>(std::clamp(value, 0.0, 1.0));
}

// Converts Vm to ADC counts as vm·1000/adcScale, truncating toward zero: vm = −0.07 with adcScale
// 0.1 gives −700. NaN gives 0, values beyond the int16 range saturate, and the top is held at
// 32766.
int16_t ToSample(double vm, double adcScale) {
    const double v = vm * 1000.0 / adcScale;
    int16_t s = 0;
    if (!(v == v))
        s = 0;
    else if (v <= -32768.0)
        s = std::numeric_limits<int16_t>::min();
    else if (v >= 32767.0)
        s = std::numeric_limits<int16_t>::max();
    else
        s = static_cast<int16_t>(v);
    return std::min(s, static_cast<int16_t>(EmptySample - 1));
}

// Values fixed for a whole slice, worked out once by SimulateSlice so that each Step only reads
// them.
struct Slice {
    StimMode mode;
    double adcScale;
    double naBlockDivisor;
    double kBlockDivisor;
    double suxOnRate;
    bool suxQuiet;
};

// Every current is computed from the Vm and T held at entry. Then T advances by Dt, Vm moves by
// the total current, and the new Vm is stored at SampleIndex.
void Step(TModelParameters& m, RandomGenerator& rng, const Slice& c, std::span<int16_t> samples) {
    const bool first = m.SampleIndex == 0;
    const double dt = m.Dt;
    const double vm = m.Vm;

    double alphaM = 0;
    double alphaN = 0;
    // alphaM and alphaN share this x. Within 1e-4 of zero the 0/0 form is replaced by its averaged
    // value.
    const double x = -vm - 0.05;
    if (std::fabs(x) <= 1e-4) {
        alphaM = LinoidMean(100000.0);
        alphaN = LinoidMean(10000.0);
    } else {
        const double e = std::exp(100.0 * x);
        alphaM = LinoidRate(100000.0, x, e);
        alphaN = LinoidRate(10000.0, x, e);
    }
    const double betaM = 4000.0 * std::exp(-(vm + 0.06) * (1.0 / 0.018));
    const double alphaH = 70.0 * std::exp(-(vm + 0.06) * 50.0);
    const double betaH = 1000.0 / (std::exp((-vm - 0.03) * 100.0) + 1.0);
    const double betaN = 125.0 * std::exp((-vm - 0.06) * 12.5);

    // The gates are updated before the conductances, so G uses this step's m, h and n, while the
    // currents still use the Vm from entry.
    m.Na.m = UpdateGate(m.Na.m, alphaM, betaM, first, dt);
    m.Na.h = UpdateGate(m.Na.h, alphaH, betaH, first, dt);
    const double naM = m.Na.m;
    m.Na.G = static_cast<float>(naM * naM * naM * m.Na.h * m.Na.GMax / c.naBlockDivisor);
    m.Na.I = static_cast<float>((vm - m.Na.VRev) * m.Na.G);

    m.K.n = UpdateGate(m.K.n, alphaN, betaN, first, dt);
    const double kN = m.K.n;
    m.K.G = static_cast<float>(kN * kN * kN * kN * m.K.GMax / c.kBlockDivisor);
    m.K.I = static_cast<float>((vm - m.K.VRev) * m.K.G);

    m.Cl.I = static_cast<float>((vm - m.Cl.VRev) * m.Cl.GMax);

    TIonChannel& sux = m.SuxChannel;
    if (c.suxQuiet && sux.m == 0.0f) {
        sux.G = 0;
        sux.I = 0;
    } else {
        const double occ = sux.m;
        // Occupancy m rises at suxOnRate and falls at 0.4 per unit time. With the rate from
        // SimulateSlice, its steady state is the bound fraction sux/(sux + Kd).
        sux.m = Fraction(occ + ((1.0 - occ) * c.suxOnRate - 0.4 * occ) * dt);
        const double free = 1.0 - sux.m;
        const double kDes = 5.0 * sux.m * std::exp(-0.1 * (vm - 20.0));
        // When nothing is bound, free is 1 and the guard returns 0 instead of dividing by zero.
        const double kRec = free == 1.0 ? 0.0 : kDes * free / (1.0 - free);
        const double h = sux.h;
        sux.h = Fraction(h + ((1.0 - h) * kRec - kDes * h) * dt);
        sux.G = static_cast<float>(static_cast<double>(sux.GMax) * sux.m * sux.h);
        sux.I = static_cast<float>((vm - sux.VRev) * sux.G);
    }

    const double t = m.T;
    // The nerve-evoked current starts at StimDelay as a rise-times-decay waveform, scaled by the
    // available fraction sux.h.
    if (c.mode == StimMode::Nerve && t >= m.StimDelay) {
        const double tau = t - m.StimDelay;
        const double g =
            (1.0 - std::exp(-tau / m.TauRise)) * m.GEvoked * std::exp(-tau / m.TauDecay);
        m.IEpc = static_cast<float>((vm - m.VRevEpc) * g * sux.h);
    } else {
        m.IEpc = 0;
    }

    float gEpc = 0;
    // MiniLast is an inclusive last index. Spontaneous events timed later than T add nothing yet.
    for (int i = 0; i <= m.MiniLast; ++i) {
        const double tau = t - m.MiniTime[static_cast<size_t>(i)];
        if (tau >= 0)
            gEpc = static_cast<float>(gEpc + (1.0 - std::exp(-tau / m.TauRise)) *
                                                 m.MiniAmp[static_cast<size_t>(i)] *
                                                 std::exp(-tau / m.TauDecay));
    }
    m.GEpc = gEpc;
    m.IEpc = static_cast<float>(m.IEpc + (vm - m.VRevEpc) * gEpc * sux.h);

    // The muscle stimulus is on for StimDelay ≤ T ≤ StimDelay + StimDuration, with both ends
    // included.
    const bool stimOn = c.mode == StimMode::Muscle && m.StimDelay <= t &&
                        t <= static_cast<double>(m.StimDelay) + m.StimDuration;
    m.IStim = stimOn ? m.StimAmplitude : 0.0f;

    // The uniform deviate is shifted by 0.5 and scaled by NoiseAmplitude. One draw is taken per
    // step, so the step count fixes how far the generator advances.
    const double noise = (rng.UniformDeviate() - 0.5) * static_cast<double>(m.NoiseAmplitude);
    m.ITotal = static_cast<float>(
        noise + (static_cast<double>(m.Na.I) + m.K.I + m.Cl.I - m.IStim + m.IEpc + sux.I));
    m.T = static_cast<float>(t + dt);
    // Explicit Euler on Cm·dVm/dt = −ITotal, clamped to ±VmLimit.
    m.Vm = static_cast<float>(std::clamp(vm - m.ITotal * dt / m.Cm, -VmLimit, VmLimit));

    // The sample is written at SampleIndex before the index advances; SimulateSlice keeps that
    // index below the buffer's last position.
    samples[static_cast<size_t>(m.SampleIndex)] = ToSample(m.Vm, c.adcScale);
    ++m.SampleIndex;
}

} // namespace

void SimulateSlice(TModelParameters& model, RandomGenerator& rng, StimMode mode, float adcScale,
                   std::span<int16_t> samples) {
    Slice c{};
    c.mode = mode;
    c.adcScale = adcScale;
    // Each blocker divides the conductance by 1 + conc/Kd. With TTX at its Kd and no CTX, the Na
    // divisor is 2, halving G.
    c.naBlockDivisor =
        1.0 + DrugConc(model.TTX.Conc) / model.TTX.Kd + DrugConc(model.CTX.Conc) / model.CTX.Kd;
    c.kBlockDivisor = 1.0 + DrugConc(model.DAP.Conc) / model.DAP.Kd;
    const double sux = DrugConc(model.SUX.Conc);
    const double occupied = sux / (sux + model.SUX.Kd);
    // The on rate is chosen so that (1 − o)·on = 0.4·o at the bound fraction o: SUX at its Kd
    // gives o = 0.5 and an on rate of 0.4. At o ≥ 1 the rate is set to 0 rather than dividing by
    // zero.
    c.suxOnRate = occupied >= 1.0 ? 0.0 : 0.4 * occupied / (1.0 - occupied);
    // The slice is quiet only if no SUX is present and none is still bound; Step also checks sux.m
    // at each sample.
    c.suxQuiet = sux == 0.0 && model.SuxChannel.m == 0.0f;
    // end is the last index. An empty span makes it −1, so no step runs.
    const int32_t end = static_cast<int32_t>(samples.size()) - 1;
    // The loop runs at most 50 steps per call and stops early once SampleIndex reaches end.
    for (int budget = 50; model.SampleIndex < end && budget > 0; --budget)
        Step(model, rng, c, samples);
}

} // namespace tav::plain
