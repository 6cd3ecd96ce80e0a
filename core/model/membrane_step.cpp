#include "membrane_step.h"

#include "../files/data_file.h"
#include "text/truncation.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

// The arithmetic below is kept operation for operation, in the same order and at the same
// precision (double, with the model's float fields rounded where they are stored), as the
// equations read: any change, even an exact-looking reassociation, moves the odd sample by a
// count. What the fast path changes is only where work is done:
// - everything that depends on the clock and not on the potential is computed one step ahead,
//   so that it overlaps the long chain from one potential to the next;
// - the state one step hands to the next stays in registers for a whole run of steps;
// - the sodium and potassium blocker divisions are skipped when the divisor is exactly 1, which
//   leaves the quotient unchanged;
// - an end-plate conductance's rise factor is taken as 1 once it rounds to exactly 1 (Risen).

namespace tav {

namespace {

// alpha of m (scale 1e5) and n (scale 1e4): scale * x / (exp(100 x) - 1), x = -V - 0.05.
inline double LinoidRate(double scale, double x, double expOf100x) {
    return scale * x / (expOf100x - 1.0);
}

// Near x = 0 the formula is 0/0; the mean of its values at x = +-0.0001 stands in.
double LinoidMean(double scale) {
    return 0.5 *
           (LinoidRate(scale, 1e-4, std::exp(1e-2)) + LinoidRate(scale, -1e-4, std::exp(-1e-2)));
}

const double AlphaMNearZero = LinoidMean(100000.0);
const double AlphaNNearZero = LinoidMean(10000.0);

inline GateRates Rates(double v) {
    GateRates r{};
    const double x = -v - 0.05;
    if (std::fabs(x) <= 1e-4) [[unlikely]] {
        r.alphaM = AlphaMNearZero;
        r.alphaN = AlphaNNearZero;
    } else {
        const double e = std::exp(100.0 * x); // shared by alpha m and alpha n
        r.alphaM = LinoidRate(100000.0, x, e);
        r.alphaN = LinoidRate(10000.0, x, e);
    }
    r.betaM = 4000.0 * std::exp(-(v + 0.06) * (1.0 / 0.018));
    r.alphaH = 70.0 * std::exp(-(v + 0.06) * 50.0);
    r.betaH = 1000.0 / (std::exp((-v - 0.03) * 100.0) + 1.0);
    r.betaN = 125.0 * std::exp((-v - 0.06) * 12.5);
    return r;
}

template <bool First> inline float UpdateGate(float g, double alpha, double beta, double dt) {
    if constexpr (First)
        g = static_cast<float>(alpha / (alpha + beta));
    const double next = g + ((1.0 - g) * alpha - g * beta) * dt;
    // The gate is held within 0 to 1. The forward step is a weighted mean of the gate and its
    // steady state only while (alpha + beta) * dt <= 1; at dt = 10 us that holds for every gate
    // above about -118 mV, so the clamp never acts there. Below, sodium activation's beta takes
    // over: the step overshoots and rings, and below about -130 mV ((alpha + beta) * dt > 2) each
    // overshoot is larger than the last. Unbounded, m would swing outside 0 to 1 and could fire
    // a spurious action potential (a -20 nA pulse, or potassium at 0.7 mM, which rests near
    // -134 mV). In those cases the clamp first acts at about -130 mV and keeps the trace smooth.
    return static_cast<float>(std::clamp(next, 0.0, 1.0));
}

inline float Fraction(double value) {
    return static_cast<float>(std::clamp(value, 0.0, 1.0));
}

// x / divisor, where the caller has established that a divisor of exactly 1 is skipped.
template <bool Divide> inline double Blocked(double x, double divisor) {
    if constexpr (Divide)
        return x / divisor;
    else
        return x;
}

// The model's fields that no step changes, read once per run of steps.
struct Fixed {
    StimMode mode;
    double dt, cm, noiseAmplitude;
    double naGMax, naVRev, kGMax, kVRev, clGMax, clVRev;
    double suxGMax, suxVRev;
    double vRevEpc, gEvoked, tauRise, tauDecay;
    double stimDelay, stimEnd;
    double riseComplete; // s after which the rise factor is exactly 1 (never, for odd rise times)
    float stimDelayF, stimAmplitude;
    int32_t miniLast;
    const float* miniTime;
    const float* miniAmp;

    explicit Fixed(const TModelParameters& m, StimMode stimMode)
        : mode(stimMode), dt(m.Dt), cm(m.Cm), noiseAmplitude(m.NoiseAmplitude), naGMax(m.Na.GMax),
          naVRev(m.Na.VRev), kGMax(m.K.GMax), kVRev(m.K.VRev), clGMax(m.Cl.GMax), clVRev(m.Cl.VRev),
          suxGMax(m.SuxChannel.GMax), suxVRev(m.SuxChannel.VRev), vRevEpc(m.VRevEpc),
          gEvoked(m.GEvoked), tauRise(m.TauRise), tauDecay(m.TauDecay), stimDelay(m.StimDelay),
          stimEnd(static_cast<double>(m.StimDelay) + m.StimDuration), stimDelayF(m.StimDelay),
          stimAmplitude(m.StimAmplitude), miniLast(m.MiniLast), miniTime(m.MiniTime.data()),
          miniAmp(m.MiniAmp.data()) {
        riseComplete = tauRise > 0 && std::isfinite(tauRise)
                           ? 40.0 * tauRise
                           : std::numeric_limits<double>::infinity();
    }
};

// The part of a step that depends on the clock alone.
struct ClockTerms {
    double noise = 0;  // A, this step's draw
    double gNerve = 0; // S, nerve-evoked conductance before desensitisation
    float gEpc = 0;    // S, spontaneous quanta
    float iStim = 0;   // A
    bool nerveOn = false;
};

// 1 - exp(-tau / tauRise), the rising phase of an end-plate conductance. Once tau exceeds 40
// rise times the exponential is below 2^-54, so the difference rounds to exactly 1 and neither
// the division nor the exponential is needed.
inline double Risen(const Fixed& f, double tau) {
    if (tau > f.riseComplete)
        return 1.0;
    return 1.0 - std::exp(-tau / f.tauRise);
}

inline ClockTerms AtClock(const Fixed& f, RandomGenerator& rng, double t) {
    ClockTerms c;
    if (f.mode == StimMode::Nerve && t >= f.stimDelay) {
        c.nerveOn = true;
        const double tau = t - f.stimDelay;
        c.gNerve = Risen(f, tau) * f.gEvoked * std::exp(-tau / f.tauDecay);
    }
    float gEpc = 0;
    for (int i = 0; i <= f.miniLast; ++i) {
        const double tau = t - f.miniTime[i];
        if (tau >= 0)
            gEpc = static_cast<float>(gEpc +
                                      Risen(f, tau) * f.miniAmp[i] * std::exp(-tau / f.tauDecay));
    }
    c.gEpc = gEpc;
    const bool stimOn = f.mode == StimMode::Muscle && f.stimDelay <= t && t <= f.stimEnd;
    c.iStim = stimOn ? f.stimAmplitude : 0.0f;
    c.noise = (rng.UniformDeviate() - 0.5) * f.noiseAmplitude;
    return c;
}

// What one step hands to the next.
struct Carried {
    float vm, naM, naH, kN, suxM, suxH;
};

template <bool First, bool NaDivide, bool KDivide>
inline void Step(TModelParameters& m, const StepContext& c, const Fixed& f, Carried& s,
                 const ClockTerms& clock, int16_t& sample) {
    const double dt = f.dt;
    const double vm = s.vm;
    const GateRates r = Rates(vm);

    s.naM = UpdateGate<First>(s.naM, r.alphaM, r.betaM, dt);
    s.naH = UpdateGate<First>(s.naH, r.alphaH, r.betaH, dt);
    const double naM = s.naM;
    const float naG =
        static_cast<float>(Blocked<NaDivide>(naM * naM * naM * s.naH * f.naGMax, c.naBlockDivisor));
    const float naI = static_cast<float>((vm - f.naVRev) * naG);

    s.kN = UpdateGate<First>(s.kN, r.alphaN, r.betaN, dt);
    const double kN = s.kN;
    const float kG =
        static_cast<float>(Blocked<KDivide>(kN * kN * kN * kN * f.kGMax, c.kBlockDivisor));
    const float kI = static_cast<float>((vm - f.kVRev) * kG);

    const float clI = static_cast<float>((vm - f.clVRev) * f.clGMax);

    float suxG = 0;
    float suxI = 0;
    if (!(c.suxQuiet && s.suxM == 0.0f)) {
        const double occ = s.suxM;
        s.suxM = Fraction(occ + ((1.0 - occ) * c.suxOnRate - 0.4 * occ) * dt);
        const double free = 1.0 - s.suxM;
        const double kDes = 5.0 * s.suxM * std::exp(-0.1 * (vm - 20.0));
        const double kRec = free == 1.0 ? 0.0 : kDes * free / (1.0 - free);
        const double h = s.suxH;
        s.suxH = Fraction(h + ((1.0 - h) * kRec - kDes * h) * dt);
        suxG = static_cast<float>(f.suxGMax * s.suxM * s.suxH);
        suxI = static_cast<float>((vm - f.suxVRev) * suxG);
    }

    float iEpc =
        clock.nerveOn ? static_cast<float>((vm - f.vRevEpc) * clock.gNerve * s.suxH) : 0.0f;
    iEpc = static_cast<float>(iEpc + (vm - f.vRevEpc) * clock.gEpc * s.suxH);

    const float iTotal = static_cast<float>(
        clock.noise + (static_cast<double>(naI) + kI + clI - clock.iStim + iEpc + suxI));
    s.vm = static_cast<float>(std::clamp(vm - iTotal * dt / f.cm, -VmLimit, VmLimit));
    sample = PotentialToSample(s.vm, c.adcScale);

    // The rest of the step's results, for whoever looks at the model afterwards.
    m.Na.G = naG;
    m.Na.I = naI;
    m.K.G = kG;
    m.K.I = kI;
    m.Cl.I = clI;
    m.SuxChannel.G = suxG;
    m.SuxChannel.I = suxI;
    m.IEpc = iEpc;
    m.GEpc = clock.gEpc;
    m.IStim = clock.iStim;
    m.ITotal = iTotal;
}

template <bool NaDivide, bool KDivide>
void RunSteps(TModelParameters& m, RandomGenerator& rng, const StepContext& c, int16_t* samples,
              int count) {
    const Fixed f(m, c.mode);
    Carried s{m.Vm, m.Na.m, m.Na.h, m.K.n, m.SuxChannel.m, m.SuxChannel.h};
    double t = m.T;
    ClockTerms clock = AtClock(f, rng, t);
    for (int k = 0; k < count; ++k) {
        const ClockTerms now = clock;
        t = static_cast<float>(t + f.dt);
        if (k + 1 < count)
            clock = AtClock(f, rng, t);
        int16_t& sample = samples[k];
        if (k == 0 && m.SampleIndex == 0) [[unlikely]]
            Step<true, NaDivide, KDivide>(m, c, f, s, now, sample);
        else
            Step<false, NaDivide, KDivide>(m, c, f, s, now, sample);
    }
    m.Vm = s.vm;
    m.Na.m = s.naM;
    m.Na.h = s.naH;
    m.K.n = s.kN;
    m.SuxChannel.m = s.suxM;
    m.SuxChannel.h = s.suxH;
    m.T = static_cast<float>(t);
    m.SampleIndex += count;
}

} // namespace

double EffectiveDrugConc(float conc) {
    if (!(conc > 0))
        return 0; // absent, negative or NaN
    return std::clamp(static_cast<double>(conc), 0.0, static_cast<double>(MaxDrugConc));
}

GateRates ComputeRates(double v) {
    return Rates(v);
}

StepContext PrepareStep(const TModelParameters& model, StimMode mode, float adcScale) {
    StepContext c;
    c.mode = mode;
    c.adcScale = adcScale;
    c.naBlockDivisor = 1.0 + EffectiveDrugConc(model.TTX.Conc) / model.TTX.Kd +
                       EffectiveDrugConc(model.CTX.Conc) / model.CTX.Kd;
    c.kBlockDivisor = 1.0 + EffectiveDrugConc(model.DAP.Conc) / model.DAP.Kd;
    const double sux = EffectiveDrugConc(model.SUX.Conc);
    c.suxOccupied = sux / (sux + model.SUX.Kd);
    c.suxOnRate = c.suxOccupied >= 1.0 ? 0.0 : 0.4 * c.suxOccupied / (1.0 - c.suxOccupied);
    c.suxQuiet = sux == 0.0 && model.SuxChannel.m == 0.0f;
    return c;
}

int16_t PotentialToSample(double vm, double adcScale) {
    return std::min(TruncSaturate<int16_t>(vm * 1000.0 / adcScale),
                    static_cast<int16_t>(EmptySample - 1));
}

void MembraneSteps(TModelParameters& model, RandomGenerator& rng, const StepContext& context,
                   std::span<int16_t> samples, int count) {
    if (count <= 0)
        return;
    assert(model.SampleIndex >= 0 &&
           static_cast<size_t>(model.SampleIndex) + static_cast<size_t>(count) <= samples.size());
    int16_t* at = samples.data() + model.SampleIndex;
    const bool naDivide = context.naBlockDivisor != 1.0;
    const bool kDivide = context.kBlockDivisor != 1.0;
    if (naDivide)
        kDivide ? RunSteps<true, true>(model, rng, context, at, count)
                : RunSteps<true, false>(model, rng, context, at, count);
    else
        kDivide ? RunSteps<false, true>(model, rng, context, at, count)
                : RunSteps<false, false>(model, rng, context, at, count);
}

void MembraneStep(TModelParameters& model, RandomGenerator& rng, const StepContext& context,
                  std::span<int16_t> samples) {
    MembraneSteps(model, rng, context, samples, 1);
}

} // namespace tav
