#include "membrane_step.h"

#include "../files/data_file.h"
#include "../truncation.h"

#include <algorithm>
#include <cmath>

namespace tav {

namespace {

// alpha of m (scale 1e5) and n (scale 1e4): scale * x / (exp(100 x) - 1), x = -V - 0.05.
double LinoidRate(double scale, double x, double expOf100x) {
    return scale * x / (expOf100x - 1.0);
}

// Near x = 0 the formula is 0/0; the mean of its values at x = +-0.0001 stands in.
double LinoidMean(double scale) {
    return 0.5 * (LinoidRate(scale, 1e-4, std::exp(1e-2)) +
                  LinoidRate(scale, -1e-4, std::exp(-1e-2)));
}

const double AlphaMNearZero = LinoidMean(100000.0);
const double AlphaNNearZero = LinoidMean(10000.0);

float UpdateGate(float g, double alpha, double beta, bool firstSample, double dt) {
    if (firstSample)
        g = static_cast<float>(alpha / (alpha + beta));
    const double next = g + ((1.0 - g) * alpha - g * beta) * dt;
    // Rates this large only arise far outside physiology; the gate stays a fraction.
    return static_cast<float>(std::clamp(next, 0.0, 1.0));
}

float Fraction(double value) { return static_cast<float>(std::clamp(value, 0.0, 1.0)); }

} // namespace

double EffectiveDrugConc(float conc) {
    return std::clamp(static_cast<double>(conc), 0.0, static_cast<double>(MaxDrugConc));
}

GateRates ComputeRates(double v) {
    GateRates r{};
    const double x = -v - 0.05;
    if (std::fabs(x) <= 1e-4) {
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

void MembraneStep(TModelParameters& m, RandomGenerator& rng, const StepContext& c,
                  std::span<int16_t> samples) {
    const bool first = m.SampleIndex == 0;
    const double dt = m.Dt;
    const double vm = m.Vm;
    const GateRates r = ComputeRates(vm);

    m.Na.m = UpdateGate(m.Na.m, r.alphaM, r.betaM, first, dt);
    m.Na.h = UpdateGate(m.Na.h, r.alphaH, r.betaH, first, dt);
    const double naM = m.Na.m;
    m.Na.G = static_cast<float>(naM * naM * naM * m.Na.h * m.Na.GMax / c.naBlockDivisor);
    m.Na.I = static_cast<float>((vm - m.Na.VRev) * m.Na.G);

    m.K.n = UpdateGate(m.K.n, r.alphaN, r.betaN, first, dt);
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
        sux.m = Fraction(occ + ((1.0 - occ) * c.suxOnRate - 0.4 * occ) * dt);
        const double free = 1.0 - sux.m;
        const double kDes = 5.0 * sux.m * std::exp(-0.1 * (vm - 20.0));
        const double kRec = free == 1.0 ? 0.0 : kDes * free / (1.0 - free);
        const double h = sux.h;
        sux.h = Fraction(h + ((1.0 - h) * kRec - kDes * h) * dt);
        sux.G = static_cast<float>(static_cast<double>(sux.GMax) * sux.m * sux.h);
        sux.I = static_cast<float>((vm - sux.VRev) * sux.G);
    }

    const double t = m.T;
    if (c.mode == StimMode::Nerve && t >= m.StimDelay) {
        const double tau = t - m.StimDelay;
        const double g = (1.0 - std::exp(-tau / m.TauRise)) * m.GEvoked * std::exp(-tau / m.TauDecay);
        m.IEpc = static_cast<float>((vm - m.VRevEpc) * g * sux.h);
    } else {
        m.IEpc = 0;
    }

    float gEpc = 0;
    for (int i = 0; i <= m.MiniLast; ++i) {
        const double tau = t - m.MiniTime[static_cast<size_t>(i)];
        if (tau >= 0)
            gEpc = static_cast<float>(gEpc + (1.0 - std::exp(-tau / m.TauRise)) *
                                                 m.MiniAmp[static_cast<size_t>(i)] *
                                                 std::exp(-tau / m.TauDecay));
    }
    m.GEpc = gEpc;
    m.IEpc = static_cast<float>(m.IEpc + (vm - m.VRevEpc) * gEpc * sux.h);

    const bool stimOn = c.mode == StimMode::Muscle && m.StimDelay <= t &&
                        t <= static_cast<double>(m.StimDelay) + m.StimDuration;
    m.IStim = stimOn ? m.StimAmplitude : 0.0f;

    const double noise = (rng.UniformDeviate() - 0.5) * static_cast<double>(m.NoiseAmplitude);
    m.ITotal = static_cast<float>(noise + (static_cast<double>(m.Na.I) + m.K.I + m.Cl.I -
                                           m.IStim + m.IEpc + sux.I));
    m.T = static_cast<float>(t + dt);
    m.Vm = static_cast<float>(std::clamp(vm - m.ITotal * dt / m.Cm, -VmLimit, VmLimit));

    samples[static_cast<size_t>(m.SampleIndex)] = PotentialToSample(m.Vm, c.adcScale);
    ++m.SampleIndex;
}

} // namespace tav
