/*
 * Builds one simulated sweep. SweepSetup fixes the constants for the present concentrations and
 * makes the sweep's random draws; SimulateSlice then steps the membrane up to 50 samples at a
 * time. SimulateSweep runs the set-up only when SampleIndex is 0, so callers repeat it slice by
 * slice, as SimulateWholeSweep does.
 */
#include "sweep.h"

#include "membrane_step.h"
#include "text/text_numbers.h"
#include "text/truncation.h"

#include <algorithm>
#include <cmath>

namespace tav {

namespace {

// A NaN counts as the lowest allowed; Ca and Mg, read with a lowest of 0, may therefore be zero.
double IonConc(float conc, float lowest) {
    if (std::isnan(conc))
        return lowest;
    return std::clamp(static_cast<double>(conc), static_cast<double>(lowest),
                      static_cast<double>(MaxIonConc));
}

double TypedValue(const std::string& text, double limit) {
    return std::clamp(static_cast<double>(ExtractFloat(text, 0)), -limit, limit);
}

// The toxin thresholds are multiples of the half-effect concentrations taken in float, the
// precision concentrations are stored in: a toxin typed at exactly the threshold (1.5e-7 M
// tetrodotoxin) is then stored as the threshold itself and does not block, where the product
// taken in double would lie just below the stored concentration.
bool NerveBlocked(const TModelParameters& m) {
    const float ttxThreshold = 1.5f * m.TTX.Kd;
    const float ctxThreshold = 100.0f * m.CTX.Kd;
    // Concentrations are clamped first; a blocked nerve gets zero release sites in ComputeRelease.
    return IonConc(m.Na.Cout, MinIonConc) < 20 || IonConc(m.K.Cout, MinIonConc) > 30 ||
           EffectiveDrugConc(m.TTX.Conc) > ttxThreshold ||
           EffectiveDrugConc(m.CTX.Conc) > ctxThreshold;
}

void SetQuantalSize(TModelParameters& m) {
    const double neo = EffectiveDrugConc(m.NEO.Conc);
    // With no effective neostigmine or tubocurarine, fNeo and tubRatio are 0, giving a 1.5e-8
    // quantum and 1 ms decay; saturating neostigmine (fNeo 1) gives 1.2 times that and 4 ms, and
    // tubocurarine at kTub halves the quantum.
    const double fNeo = neo / (neo + m.NEO.Kd);
    const double kTub = (4 * fNeo + 1) * m.Tub.Kd;
    const double tubRatio = EffectiveDrugConc(m.Tub.Conc) / kTub;
    const double usual = (0.2 * fNeo + 1) * 1.5e-8 / (tubRatio * tubRatio + 1);
    // A preparation's own quantal size scales the quantum, not the receptors suxamethonium opens.
    m.GQuantum = static_cast<float>(usual * static_cast<double>(m.QuantumScale));
    m.GQuantumSD = 0.05f * m.GQuantum;
    m.SuxChannel.GMax = 50 * static_cast<float>(usual);
    m.SuxChannel.VRev = 0;
    m.TauDecay = static_cast<float>(1.0 / (1000.0 / (3 * fNeo + 1)));
    m.TauRise = 1e-4f;
}

void DrawSpontaneousQuanta(TModelParameters& m, RandomGenerator& rng, int32_t numSamples) {
    // The nerve terminal feels the bath's potassium, not this fibre's own rest.
    const int32_t mean = MeanMiniCount(m.K.VRev - m.RestShift);
    // The count lies between 0.8 and 1.2 times the mean, truncated: about 20 to 30 for a mean of
    // 25.
    const int32_t count = Trunc((rng.UniformDeviate() * 0.4 + 0.8) * mean);
    const int32_t atLeastOne[2] = {count, 1};
    // MiniLast is the last quantum's index: the count raised to at least one and held to MaxMinis,
    // less one.
    const int32_t capped[2] = {MaxInt(atLeastOne, 1) - 1, MaxMinis - 1};
    m.MiniLast = MinInt(capped, 1);
    for (int32_t i = 0; i <= m.MiniLast; ++i) {
        m.MiniTime[static_cast<size_t>(i)] =
            static_cast<float>(rng.UniformDeviate() * static_cast<double>(m.Dt) * numSamples);
        m.MiniAmp[static_cast<size_t>(i)] = static_cast<float>(
            static_cast<double>(rng.GaussianDeviate(m.GaussSwitch)) * m.GQuantumSD + m.GQuantum);
    }
}

} // namespace

int32_t MeanMiniCount(double kVRev) {
    // A logistic in the potassium potential: at -50 mV the exponent is 0 and the mean is
    // Trunc(50/2) = 25; at -90 mV it is Trunc(50/55.6) = 0.
    return Trunc(50.0 / (std::exp(-(kVRev + 0.05) * 100.0) + 1.0));
}

double ExpectedMiniCount(double kVRev) {
    const int32_t mean = MeanMiniCount(kVRev);
    constexpr int Steps = 1000;
    double sum = 0;
    for (int i = 0; i < Steps; ++i) {
        // Averages the count over 1000 evenly spaced draws, with the same truncation and bounds a
        // sweep's draw gets.
        const double u = (i + 0.5) / Steps;
        sum += std::clamp(Trunc((u * 0.4 + 0.8) * mean), 1, MaxMinis);
    }
    return sum / Steps;
}

ReleaseFigures ComputeRelease(const TModelParameters& m) {
    const float mgValues[2] = {static_cast<float>(IonConc(m.Mg.Cout, 0)), 0.1f};
    const double mgEff = MaxFloat(mgValues, 1);
    const double dap = EffectiveDrugConc(m.DAP.Conc);
    // Magnesium below 0.1 counts as 0.1, so zero magnesium never divides by zero; with Ca 1, Mg 1
    // and no DAP, caEff is 1 and the unscaled probability 1/2.
    const double caEff = (2 * dap / (dap + m.DAP.Kd) + 1) * IonConc(m.Ca.Cout, 0) / mgEff;
    const double caCubed = caEff * caEff * caEff;
    ReleaseFigures r;
    // A preparation's own release probability scales the usual one, never beyond certainty.
    r.probability = static_cast<float>(
        std::min(caCubed / (caCubed + 1) * static_cast<double>(m.ReleaseScale), 1.0));
    // 75 sites with no DAP, rising toward 75 × 1.05 as DAP saturates.
    r.sites = NerveBlocked(m) ? 0.0f : static_cast<float>(75 * (dap / (20 * dap + m.DAP.Kd) + 1));
    return r;
}

void SetSweepConstants(TModelParameters& m) {
    m.T = 0;
    m.Dt = 1e-5f;
    m.NoiseAmplitude = 5e-10f;
    const double rtOverF = m.RTOverF;
    const double naCout = IonConc(m.Na.Cout, MinIonConc);
    const double kCout = IonConc(m.K.Cout, MinIonConc);
    const double clCout = IonConc(m.Cl.Cout, MinIonConc);
    m.Na.GMax = 0.12f * m.Area;
    m.Na.VRev = static_cast<float>(rtOverF * std::log(naCout / m.Na.Cin));
    m.K.VRev = static_cast<float>(rtOverF * std::log(kCout / m.K.Cin));
    m.K.GMax = 0.036f * m.Area;
    m.Cl.GMax = 0.005f * m.Area;
    // Chosen so Cl.VRev equals K.VRev: clCout/Cl.Cin is exp(-K.VRev/rtOverF), and its log times
    // -rtOverF gives K.VRev back.
    m.Cl.Cin = static_cast<float>(clCout / std::exp(-m.K.VRev / rtOverF));
    m.Cl.VRev = static_cast<float>(-rtOverF * std::log(clCout / m.Cl.Cin));
    m.GEpc = 0;
    m.IEpc = 0;
    SetQuantalSize(m);
}

void SweepSetup(TModelParameters& m, RandomGenerator& rng, const StimulusSettings& stim,
                TFileHeader& header) {
    SetSweepConstants(m);
    const ReleaseFigures release = ComputeRelease(m);
    // Draws come in a fixed order (released quanta, their scatter, then spontaneous quanta), so
    // one generator state always gives the same sweep.
    m.QuantaReleased = rng.BinomialDeviate(release.probability, release.sites);
    const float atLeastOne[2] = {m.QuantaReleased, 1};
    const double gauss = rng.GaussianDeviate(m.GaussSwitch);
    // The scatter grows with the square root of the quanta released and, with none released, is
    // still one quantum's deviation.
    m.GEvoked = static_cast<float>(std::sqrt(static_cast<double>(MaxFloat(atLeastOne, 1))) * gauss *
                                       m.GQuantumSD +
                                   static_cast<double>(m.QuantaReleased) * m.GQuantum);
    DrawSpontaneousQuanta(m, rng, header.NumSamples);

    // The stimulus starts a tenth of the way in: 1.024 ms for 1024 samples at 10 µs.
    m.StimDelay = static_cast<float>(header.NumSamples * static_cast<double>(m.Dt) * 0.1);
    m.StimAmplitude = static_cast<float>(TypedValue(stim.amplitudeText, MaxStimAmplitudeNA) * 1e-9);
    m.StimDuration = static_cast<float>(TypedValue(stim.durationText, MaxStimDurationMs) * 0.001);
    header.NumChannels = 1;
}

void SimulateSweep(TModelParameters& model, RandomGenerator& rng, const StimulusSettings& stim,
                   TFileHeader& header, float adcScale, std::span<int16_t> samples) {
    if (model.SampleIndex == 0)
        SweepSetup(model, rng, stim, header);
    SimulateSlice(model, rng, stim.mode, adcScale, samples);
}

void SimulateSlice(TModelParameters& model, RandomGenerator& rng, StimMode mode, float adcScale,
                   std::span<int16_t> samples) {
    // The last position is never computed: with 1050 samples and SampleIndex 1000 the slice is 49
    // steps; at 1049 nothing runs.
    const int32_t end = static_cast<int32_t>(samples.size()) - 1;
    if (model.SampleIndex < 0 || model.SampleIndex >= end)
        return;
    const int count = std::min(SamplesPerSlice, end - model.SampleIndex);
    MembraneSteps(model, rng, PrepareStep(model, mode, adcScale), samples, count);
}

} // namespace tav

namespace tav {

float SweepADCScale() {
    const float range = 0.15f;
    const float calibration = 0.001f;
    // 0.15 / 2.048 = 0.0732421875 per count.
    return range / (calibration * 2048);
}

void SimulateWholeSweep(TModelParameters& model, RandomGenerator& rng, const StimulusSettings& stim,
                        TFileHeader& header, std::span<int16_t> samples) {
    std::fill(samples.begin(), samples.end(), EmptySample);
    model.SampleIndex = 0;
    const float scale = SweepADCScale();
    // A NumSamples below 1 checks position 0; a buffer too short to hold that position runs no
    // slice.
    const size_t last = static_cast<size_t>(std::max(header.NumSamples, 1)) - 1;
    while (last < samples.size() && samples[last] == EmptySample &&
           model.SampleIndex < static_cast<int32_t>(samples.size()) - 1)
        SimulateSweep(model, rng, stim, header, scale, samples);
}

} // namespace tav
