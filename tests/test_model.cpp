// The model parameter block, the sweep set-up and the membrane step: defaults, set-up figures,
// physiology at normal and drugged settings, and finite results for absurd inputs.

#include "model/membrane_step.h"
#include "model/model_parameters.h"
#include "model/sweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

using namespace tav;

namespace {

constexpr int Samples = 1024;
// 2048 counts span 0.15 V, so one count is about 73.2 µV; SweepADCScale gives the same step in
// millivolts, since 150 / 2048 = 0.0732421875.
constexpr double VoltsPerCount = 0.15 / 2048;

// A fresh program's model, generator and work header, with a sample buffer.
struct Rig {
    TModelParameters model;
    RandomGenerator rng;
    TFileHeader header;
    StimulusSettings stim;
    // The buffer holds SampleBufferSize entries, but the helpers read only the first Samples.
    // SlicesOfFifty shows the last slot is never written.
    std::vector<int16_t> buffer = std::vector<int16_t>(SampleBufferSize);

    // Every Rig starts from the defaults and a default-constructed generator.
    // ChlorideOutsideHasNoEffect depends on two such rigs producing identical traces.
    Rig() {
        SetModelDefaults(model);
        header.NumSamples = Samples;
        header.NumChannels = 1;
    }
    // After Sweep the per-sweep fields such as Dt and NoiseAmplitude are set, which later tests
    // read back. Setup only prepares a sweep without stepping the membrane.
    void Sweep() { SimulateWholeSweep(model, rng, stim, header, buffer); }
    void Setup() { SweepSetup(model, rng, stim, header); }
    // The counts are converted with VoltsPerCount, so the bounds in the Physiology tests are in
    // volts.
    double PeakVolts() const {
        return *std::max_element(buffer.begin(), buffer.begin() + Samples) * VoltsPerCount;
    }
    double LowVolts() const {
        return *std::min_element(buffer.begin(), buffer.begin() + Samples) * VoltsPerCount;
    }
    double Volts(int i) const { return buffer[static_cast<size_t>(i)] * VoltsPerCount; }
};

// This is the fraction of a gate that is open at a fixed potential, so it is the value a gate
// settles to when its rates stay constant.
double SteadyState(double alpha, double beta) {
    return alpha / (alpha + beta);
}

} // namespace

TEST(ModelDefaults, NewExperimentValues) {
    TModelParameters m;
    SetModelDefaults(m);
    EXPECT_EQ(m.Temperature, 20.0f);
    // At 20 °C, R·T/F with T = 293.15 K gives about 0.0252645 V.
    EXPECT_NEAR(m.RTOverF, 0.0252645, 1e-7);
    EXPECT_NEAR(m.Area, 6.2832e-5, 1e-9);
    // Cm equals Area times 1e-6, which ties the capacitance to the membrane area.
    EXPECT_NEAR(m.Cm, 62.83e-12, 0.01e-12);
    // K.VRev = RTOverF × ln(Cout / Cin) = 0.0252645 × ln(5 / 140) = 0.0252645 × −3.332 ≈ −84.19
    // mV.
    EXPECT_NEAR(m.K.VRev, -84.19e-3, 0.01e-3);
    // The membrane starts at the potassium reversal potential, the same point the no-stimulus
    // sweeps stay near.
    EXPECT_EQ(m.Vm, m.K.VRev);
    EXPECT_EQ(m.VRevEpc, 0.0f);
    EXPECT_EQ(m.GaussSwitch, 1.0f);
    EXPECT_EQ(m.StimAmplitude, -2e-9f);
    EXPECT_EQ(m.StimDuration, 0.001f);
    EXPECT_EQ(m.SuxChannel.m, 0.0f);
    EXPECT_EQ(m.SuxChannel.h, 1.0f);

    struct Ion {
        const char* name;
        const TIonChannel& ion;
        float cin, cout;
    };
    // Concentrations are in mM. Calcium and magnesium have no inside value, and only their outside
    // values drive release.
    const Ion ions[] = {{"Na", m.Na, 12, 145},
                        {"K", m.K, 140, 5},
                        {"Cl", m.Cl, 4, 110},
                        {"Ca", m.Ca, 0, 2},
                        {"Mg", m.Mg, 0, 1}};
    for (const auto& row : ions) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.ion.Cin, row.cin);
        EXPECT_EQ(row.ion.Cout, row.cout);
    }
    struct Drug {
        const char* name;
        const TDrug& drug;
        float kd;
    };
    // The Kd values are molar, and every drug starts at zero concentration.
    const Drug drugs[] = {{"tubocurarine", m.Tub, 5e-7f},        {"neostigmine", m.NEO, 2e-7f},
                          {"3,4-diaminopyridine", m.DAP, 1e-6f}, {"tetrodotoxin", m.TTX, 1e-7f},
                          {"mu-conotoxin", m.CTX, 2.5e-7f},      {"suxamethonium", m.SUX, 1e-6f}};
    for (const auto& row : drugs) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.drug.Kd, row.kd);
        EXPECT_EQ(row.drug.Conc, 0.0f);
    }
}

// SetModelDefaults must restore what the user typed, including Vm, but leave the fields that each
// sweep recomputes as the sweep left them.
TEST(ModelDefaults, NewExperimentRestoresSettingsButNotPerSweepFields) {
    Rig rig;
    rig.model.TTX.Conc = 1e-6f;
    rig.model.K.Cout = 20;
    rig.model.SuxChannel.h = 0.3f;
    // The sweep sets NoiseAmplitude, the gates and Dt first, so the checks below prove that the
    // defaults leave those values untouched.
    rig.Sweep();
    const float noise = rig.model.NoiseAmplitude;
    const float gateM = rig.model.Na.m;
    const float dt = rig.model.Dt;

    SetModelDefaults(rig.model);
    EXPECT_EQ(rig.model.TTX.Conc, 0.0f);
    EXPECT_EQ(rig.model.K.Cout, 5.0f);
    EXPECT_EQ(rig.model.SuxChannel.h, 1.0f);
    // Vm returns to the reversal potential at 5 mM potassium, not the value at 20 mM, because
    // K.Cout is restored before Vm is set.
    EXPECT_NEAR(rig.model.Vm, -84.19e-3, 0.01e-3);
    EXPECT_EQ(rig.model.NoiseAmplitude, noise);
    EXPECT_EQ(rig.model.Na.m, gateM);
    EXPECT_EQ(rig.model.Dt, dt);
}

TEST(SweepSetup, NormalIonsNoDrugs) {
    Rig rig;
    rig.Setup();
    const TModelParameters& m = rig.model;
    // Set-up resets the sweep clock, and each sample then advances it by Dt.
    EXPECT_EQ(m.T, 0.0f);
    EXPECT_EQ(m.Dt, 1e-5f);
    EXPECT_EQ(m.NoiseAmplitude, 5e-10f);
    // Chloride in equilibrium with the potassium gradient: 110 * 5 / 140.
    EXPECT_NEAR(m.Cl.Cin, 3.92857, 1e-4);
    EXPECT_NEAR(m.Cl.VRev, m.K.VRev, 1e-7);
    EXPECT_NEAR(m.K.VRev, -84.19e-3, 0.01e-3);
    // The sodium reversal potential follows the Nernst relation, like potassium: RT/F × ln(145 /
    // 12).
    EXPECT_NEAR(m.Na.VRev, 0.0252645 * std::log(145.0 / 12.0), 1e-6);
    EXPECT_NEAR(m.GQuantum, 15e-9, 1e-15);
    EXPECT_NEAR(m.GQuantumSD, 0.75e-9, 1e-15);
    EXPECT_NEAR(m.TauDecay, 1e-3, 1e-9);
    EXPECT_EQ(m.TauRise, 1e-4f);
    EXPECT_EQ(m.VRevEpc, 0.0f);
    // 1.024e-3 s is 102.4 steps of 1e-5 s, so the pulse starts at sample 103, as
    // MusclePulseCoversTwoMillisecondsFromSample103 checks.
    EXPECT_NEAR(m.StimDelay, 1.024e-3, 1e-9);
    // The stimulus figures come from the default texts " 5 nA" and " 2 ms" and replace the
    // SetModelDefaults values of −2 nA and 1 ms.
    EXPECT_NEAR(m.StimAmplitude, 5e-9, 1e-15);
    EXPECT_NEAR(m.StimDuration, 2e-3, 1e-9);
    EXPECT_EQ(rig.header.NumChannels, 1);

    const ReleaseFigures release = ComputeRelease(m);
    // 75 sites × 8/9 ≈ 66.7, which is the "about 67 quanta" expected from a nerve stimulus in
    // NormalPreparation.
    EXPECT_NEAR(release.probability, 8.0 / 9.0, 1e-6);
    EXPECT_EQ(release.sites, 75.0f);
    // Trunc(1.586): every sweep at normal ions has exactly one spontaneous quantum.
    EXPECT_EQ(MeanMiniCount(m.K.VRev), 1);
    // Each set-up draws the spontaneous quanta again. MiniLast is the last used index, so 0 means
    // exactly one quantum, timed within the 1.024e-2 s sweep.
    for (int sweep = 0; sweep < 20; ++sweep) {
        rig.Setup();
        ASSERT_EQ(rig.model.MiniLast, 0);
        ASSERT_GE(rig.model.MiniTime[0], 0.0f);
        ASSERT_LT(rig.model.MiniTime[0], 1.024e-2f);
    }
}

TEST(SweepSetup, StimulusTexts) {
    struct Row {
        const char* name;
        const char* amplitude;
        const char* duration;
        double amps;
        double seconds;
    };
    // The third row shows that a bare number with no unit is still read as milliseconds: "0.5"
    // gives 0.5e-3 s.
    const Row rows[] = {
        {"initial texts", " 5 nA", " 2 ms", 5e-9, 2e-3},
        {"no number gives 0", "nA", "ms", 0, 0},
        {"negative hyperpolarises", "-3.5 nA", "0.5", -3.5e-9, 0.5e-3},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Rig rig;
        rig.stim.amplitudeText = row.amplitude;
        rig.stim.durationText = row.duration;
        rig.Setup();
        EXPECT_NEAR(rig.model.StimAmplitude, row.amps, 1e-15);
        EXPECT_NEAR(rig.model.StimDuration, row.seconds, 1e-10);
    }
}

// The rows bracket each threshold: sodium below 20 mM, potassium above 30 mM, tetrodotoxin at
// 1.6e-7 M (1.6 × its Kd) and mu-conotoxin above 2.5e-5 M (100 × its Kd of 2.5e-7).
TEST(SweepSetup, NerveConductionBlockThresholds) {
    struct Row {
        const char* name;
        std::function<void(TModelParameters&)> set;
        bool blocked;
    };
    const Row rows[] = {
        {"normal", [](TModelParameters&) {}, false},
        {"sodium 20 mM does not block", [](TModelParameters& m) { m.Na.Cout = 20; }, false},
        {"sodium below 20 mM blocks", [](TModelParameters& m) { m.Na.Cout = 19.9f; }, true},
        {"potassium 30 mM does not block", [](TModelParameters& m) { m.K.Cout = 30; }, false},
        {"potassium above 30 mM blocks", [](TModelParameters& m) { m.K.Cout = 30.1f; }, true},
        {"tetrodotoxin 1.6e-7 M blocks", [](TModelParameters& m) { m.TTX.Conc = 1.6e-7f; }, true},
        {"mu-conotoxin 2.5e-5 M does not block", [](TModelParameters& m) { m.CTX.Conc = 2.5e-5f; },
         false},
        {"mu-conotoxin above 2.5e-5 M blocks", [](TModelParameters& m) { m.CTX.Conc = 2.6e-5f; },
         true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Rig rig;
        row.set(rig.model);
        rig.Setup();
        // A blocked nerve releases from no sites. Otherwise all 75 sites are available.
        EXPECT_EQ(ComputeRelease(rig.model).sites, row.blocked ? 0.0f : 75.0f);
        if (row.blocked) {
            // Nothing released, yet the Gaussian term leaves a tiny conductance of either sign.
            EXPECT_EQ(rig.model.QuantaReleased, 0.0f);
            EXPECT_NE(rig.model.GEvoked, 0.0f);
            // Six standard deviations bounds how far a purely Gaussian GEvoked can stray from
            // zero.
            EXPECT_LT(std::fabs(rig.model.GEvoked), 6 * rig.model.GQuantumSD);
        }
    }
}

// The float nearest 1.5e-7 lies above 1.5 times the float nearest 1e-7 when the product is
// taken in double; typed at exactly 1.5 times Kd, the toxin must still not block.
// Disabled until the threshold is compared at the precision the concentrations are stored in.
TEST(SweepSetup, TetrodotoxinAtOneAndAHalfKdDoesNotBlock) {
    // 1.5e-7 M lies between the normal case and the 1.6e-7 M that blocks in
    // NerveConductionBlockThresholds.
    Rig rig;
    rig.model.TTX.Conc = 1.5e-7f;
    rig.Setup();
    EXPECT_EQ(ComputeRelease(rig.model).sites, 75.0f);
}

TEST(SweepSetup, ReleaseProbabilityFromCalciumAndMagnesium) {
    struct Row {
        const char* name;
        float ca, mg;
        double probability;
        float quanta; // exact count when probability is 0 or 1, otherwise -1
    };
    const Row rows[] = {
        {"no calcium: nothing released", 0, 1, 0, 0},
        {"very high calcium: all sites release", 1000, 1, 1, 75},
        {"no magnesium counts as 0.1 mM", 0.1f, 0, 0.5, -1},
        {"magnesium below 0.1 mM counts as 0.1 mM", 0.1f, 0.05f, 0.5, -1},
        {"calcium equal to magnesium", 3, 3, 0.5, -1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Rig rig;
        rig.model.Ca.Cout = row.ca;
        rig.model.Mg.Cout = row.mg;
        rig.Setup();
        // Equal calcium and magnesium give 0.5. Magnesium has a 0.1 mM floor, so 0.1 mM calcium
        // with 0 or 0.05 mM magnesium also gives 0.5.
        EXPECT_NEAR(ComputeRelease(rig.model).probability, row.probability, 1e-6);
        // With a probability strictly between 0 and 1 the released count is random, so only the
        // rows with probability 0 or 1 check it.
        if (row.quanta >= 0) {
            EXPECT_EQ(rig.model.QuantaReleased, row.quanta);
        }
    }
}

TEST(SweepSetup, TubocurarineAndNeostigmineSetQuantalSize) {
    struct Row {
        const char* name;
        float tub, neo;
        double gQuantum;
        double tauDecay;
    };
    const Row rows[] = {
        {"tubocurarine at its Kd halves the quantum", 5e-7f, 0, 7.5e-9, 1e-3},
        {"neostigmine at its Kd raises tubocurarine's Kd threefold", 5e-7f, 2e-7f, 0.99 * 15e-9,
         2.5e-3},
        {"neostigmine alone: +10 % and slower decay", 0, 2e-7f, 1.1 * 15e-9, 2.5e-3},
        {"saturating neostigmine: +20 %, decay four times slower", 0, 1.0f, 1.2 * 15e-9, 4e-3},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Rig rig;
        rig.model.Tub.Conc = row.tub;
        rig.model.NEO.Conc = row.neo;
        rig.Setup();
        // The tolerances are relative, so the same check fits every quantal size in the rows.
        EXPECT_NEAR(rig.model.GQuantum, row.gQuantum, 1e-5 * row.gQuantum);
        // The scatter of a quantum stays at 5 % of its mean, for example 0.75 nS for 15 nS.
        EXPECT_NEAR(rig.model.GQuantumSD, 0.05 * row.gQuantum, 1e-5 * row.gQuantum);
        // The suxamethonium channel's maximum conductance follows the quantal size at 50 times it.
        EXPECT_NEAR(rig.model.SuxChannel.GMax, 50 * row.gQuantum, 50e-5 * row.gQuantum);
        EXPECT_NEAR(rig.model.TauDecay, row.tauDecay, 1e-6 * row.tauDecay);
    }
}

TEST(SweepSetup, RaisedPotassiumBringsMoreSpontaneousQuanta) {
    Rig rig;
    rig.model.K.Cout = 100;
    rig.Setup();
    const int32_t mean = MeanMiniCount(rig.model.K.VRev);
    // At 100 mM potassium the mean is 49 spontaneous quanta, against 1 at 5 mM.
    EXPECT_EQ(mean, 49);
    for (int sweep = 0; sweep < 50; ++sweep) {
        rig.Setup();
        const int count = rig.model.MiniLast + 1;
        // The int casts truncate, so each count must lie between 39 (0.8 × 49 = 39.2) and 58 (1.2
        // × 49 = 58.8).
        ASSERT_GE(count, static_cast<int>(0.8 * mean));
        ASSERT_LE(count, static_cast<int>(1.2 * mean));
        ASSERT_LT(count, 60);
    }
    // No more than 50 on average, however high the potassium.
    EXPECT_EQ(MeanMiniCount(1.0), 50);
}

TEST(SimulateSweep, SlicesOfFiftyUntilTheBufferEnd) {
    Rig rig;
    std::fill(rig.buffer.begin(), rig.buffer.end(), EmptySample);
    // Starting at 0, one call writes samples 0 to 49 and stops at 50, leaving sample 50 with the
    // empty mark.
    rig.model.SampleIndex = 0;
    SimulateSweep(rig.model, rig.rng, rig.stim, rig.header, SweepADCScale(), rig.buffer);
    EXPECT_EQ(rig.model.SampleIndex, 50);
    EXPECT_NE(rig.buffer[49], EmptySample);
    EXPECT_EQ(rig.buffer[50], EmptySample);

    // Two positions before the end, only one sample is written, and SampleIndex stops on the last
    // slot without filling it.
    rig.model.SampleIndex = SampleBufferSize - 2;
    SimulateSweep(rig.model, rig.rng, rig.stim, rig.header, SweepADCScale(), rig.buffer);
    EXPECT_EQ(rig.model.SampleIndex, SampleBufferSize - 1);
    EXPECT_EQ(rig.buffer[SampleBufferSize - 1], EmptySample);

    // At the last position nothing at all changes.
    const TModelParameters before = rig.model;
    const uint32_t state = rig.rng.State();
    SimulateSweep(rig.model, rig.rng, rig.stim, rig.header, SweepADCScale(), rig.buffer);
    EXPECT_EQ(rig.model.SampleIndex, SampleBufferSize - 1);
    EXPECT_EQ(rig.model.Vm, before.Vm);
    EXPECT_EQ(rig.rng.State(), state);
    EXPECT_EQ(rig.buffer[SampleBufferSize - 1], EmptySample);
}

TEST(MembraneStep, SteadyStateGatesAtRest) {
    const GateRates r = ComputeRates(-84.19e-3);
    EXPECT_NEAR(SteadyState(r.alphaM, r.betaM), 0.0075, 0.00005);
    EXPECT_NEAR(SteadyState(r.alphaH, r.betaH), 0.9815, 0.00005);
    EXPECT_NEAR(SteadyState(r.alphaN, r.betaN), 0.0641, 0.00005);

    // The first sample of a sweep starts the gates there.
    Rig rig;
    // The sweep fills in the per-sweep fields. Vm is then put back at rest, and SampleIndex is set
    // to 0 so the step treats this as the first sample of a sweep and sets the gates to their
    // steady values.
    rig.Sweep();
    rig.model.Vm = rig.model.K.VRev;
    rig.model.SampleIndex = 0;
    const StepContext context = PrepareStep(rig.model, StimMode::None, SweepADCScale());
    MembraneStep(rig.model, rig.rng, context, rig.buffer);
    EXPECT_NEAR(rig.model.Na.m, 0.0075, 0.0001);
    EXPECT_NEAR(rig.model.Na.h, 0.9815, 0.0001);
    EXPECT_NEAR(rig.model.K.n, 0.0641, 0.0001);
}

TEST(MembraneStep, RatesNearMinusFiftyMillivolts) {
    // Within 0.1 mV of -50 mV the 0/0 formula gives way to the mean of its two neighbours.
    const GateRates at = ComputeRates(-0.05);
    EXPECT_NEAR(at.alphaM, 1000.008, 0.001);
    EXPECT_NEAR(at.alphaN, 100.0008, 0.0001);
    // 0.09 mV lies inside the 0.1 mV window and 0.11 mV lies outside it. On both sides the rates
    // must stay finite and close to the value at −50 mV.
    for (double v : {-0.05 + 0.00009, -0.05 - 0.00009, -0.05 + 0.00011, -0.05 - 0.00011}) {
        SCOPED_TRACE(v);
        const GateRates r = ComputeRates(v);
        EXPECT_TRUE(std::isfinite(r.alphaM));
        EXPECT_NEAR(r.alphaM, at.alphaM, 6.0);
        EXPECT_NEAR(r.alphaN, at.alphaN, 0.6);
    }
}

TEST(MembraneStep, SampleEncoding) {
    const double scale = SweepADCScale();
    // 150 / 2048 = 0.0732421875 mV per count.
    EXPECT_EQ(SweepADCScale(), 0.0732421875f);
    struct Row {
        const char* name;
        double volts;
        int16_t count;
    };
    // The conversion truncates toward zero: −84.19 / 0.0732421875 = −1149.47 gives −1149, and
    // 149.92 mV gives 2046.9, which becomes 2046. Saturation stops one below EmptySample so a real
    // sample never looks empty, and NaN maps to 0.
    const Row rows[] = {
        {"resting potential", -84.19e-3, -1149},
        {"below one count either way", 0.07e-3, 0},
        {"below one count negative", -0.07e-3, 0},
        {"top of the converter", 149.92e-3, 2046},
        {"2.4 V is not the empty mark", 2.4, EmptySample - 1},
        {"absurd positive saturates", 1e30, EmptySample - 1},
        {"absurd negative saturates", -1e30, -32768},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(PotentialToSample(row.volts, scale), row.count);
    }
}

TEST(MembraneStep, TetrodotoxinAndConotoxinBlockSodiumChannels) {
    struct Row {
        const char* name;
        float ttx, ctx;
        double share;
    };
    const Row rows[] = {
        {"tetrodotoxin at its Kd halves the conductance", 1e-7f, 0, 0.5},
        {"with mu-conotoxin at its Kd a third is left", 1e-7f, 2.5e-7f, 1.0 / 3},
        {"mu-conotoxin alone at its Kd", 0, 2.5e-7f, 0.5},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Rig control;
        control.Setup();
        // The drugged copy shares the control's set-up and generator state. Its toxins are set
        // after Setup and still change Na.G, so the step itself reads the concentrations.
        Rig drugged = control;
        drugged.model.TTX.Conc = row.ttx;
        drugged.model.CTX.Conc = row.ctx;
        for (Rig* rig : {&control, &drugged}) {
            rig->model.SampleIndex = 0;
            const StepContext c = PrepareStep(rig->model, StimMode::None, SweepADCScale());
            MembraneStep(rig->model, rig->rng, c, rig->buffer);
        }
        ASSERT_GT(control.model.Na.G, 0.0f);
        // The rows fit a share of 1 / (1 + TTX/Kd + CTX/Kd): 1/2, 1/3 and 1/2.
        EXPECT_NEAR(drugged.model.Na.G / control.model.Na.G, row.share, 1e-6);
    }
}

TEST(Physiology, NormalPreparation) {
    // No stimulus: only the spontaneous quantum and the noise move Vm.
    {
        Rig rig;
        rig.Sweep();
        EXPECT_GT(rig.LowVolts(), -86e-3);
        EXPECT_LT(rig.PeakVolts(), -80e-3);
        // With no suxamethonium, its channel carries no current and stays fully available.
        EXPECT_EQ(rig.model.SuxChannel.I, 0.0f);
        EXPECT_EQ(rig.model.SuxChannel.h, 1.0f);
    }
    // The nerve stimulus releases about 67 quanta: the muscle fires and overshoots 0 mV.
    {
        Rig rig;
        rig.stim.mode = StimMode::Nerve;
        rig.Sweep();
        EXPECT_GT(rig.model.QuantaReleased, 50.0f);
        EXPECT_GT(rig.PeakVolts(), 0.0);
    }
    // The initial muscle stimulus, 5 nA for 2 ms, depolarises by less than 20 mV.
    {
        Rig rig;
        rig.stim.mode = StimMode::Muscle;
        const double rest = rig.model.Vm;
        rig.Sweep();
        // The depolarisation must stay between 5 and 20 mV, enough to show that the pulse acts but
        // below firing.
        EXPECT_LT(rig.PeakVolts() - rest, 20e-3);
        EXPECT_GT(rig.PeakVolts() - rest, 5e-3);
    }
    // 20 nA for 2 ms fires an action potential.
    {
        Rig rig;
        rig.stim.mode = StimMode::Muscle;
        rig.stim.amplitudeText = "20 nA";
        rig.Sweep();
        EXPECT_GT(rig.PeakVolts(), 0.0);
    }
}

TEST(Physiology, MusclePulseCoversTwoMillisecondsFromSample103) {
    Rig rig;
    rig.stim.mode = StimMode::Muscle;
    rig.stim.amplitudeText = "-20 nA"; // hyperpolarising: no action potential in the way
    rig.Sweep();
    // Switching 20 nA on or off moves Vm by about 3.2 mV in one 10 us step.
    EXPECT_NEAR(rig.Volts(102) - rig.Volts(101), 0, 0.5e-3);
    EXPECT_LT(rig.Volts(103) - rig.Volts(102), -2.5e-3);
    // By sample 302, after 200 samples of −20 nA, Vm has fallen more than 30 mV. Sample 303 is the
    // first sample after the pulse ends.
    EXPECT_LT(rig.Volts(302), rig.Volts(101) - 30e-3);
    EXPECT_GT(rig.Volts(303) - rig.Volts(302), 2.5e-3);
}

TEST(Physiology, TubocurarineLeavesASubthresholdEndPlatePotential) {
    Rig rig;
    rig.stim.mode = StimMode::Nerve;
    // 2e-6 M is four times tubocurarine's Kd of 5e-7 M.
    rig.model.Tub.Conc = 2e-6f;
    const double rest = rig.model.Vm;
    rig.Sweep();
    const double epp = rig.PeakVolts() - rest;
    EXPECT_NEAR(epp, 10e-3, 4e-3);
    // The peak stays below −60 mV, so no action potential fires.
    EXPECT_LT(rig.PeakVolts(), -60e-3);
}

TEST(Physiology, ChlorideOutsideHasNoEffect) {
    Rig normal;
    Rig lowChloride;
    lowChloride.model.Cl.Cout = 20;
    // Both rigs use the same stimulus and the same default generator, so any difference in the
    // traces could only come from chloride.
    normal.stim.mode = lowChloride.stim.mode = StimMode::Nerve;
    normal.Sweep();
    lowChloride.Sweep();
    int worst = 0;
    for (int i = 0; i < Samples; ++i)
        worst = std::max(worst, std::abs(normal.buffer[static_cast<size_t>(i)] -
                                         lowChloride.buffer[static_cast<size_t>(i)]));
    // The traces must match to the count. Chloride's inside value follows its outside value, so
    // its reversal potential, and with it the whole trace, is unchanged.
    EXPECT_EQ(worst, 0);
}

TEST(Robustness, AbsurdInputsKeepEverythingFinite) {
    using Set = std::function<void(Rig&)>;
    struct Row {
        std::string name;
        Set set;
    };
    // "1e4000" is beyond the range of a double, so the text parser's overflow handling is
    // exercised as well.
    std::vector<Row> rows = {
        {"amplitude 1e30 nA", [](Rig& r) { r.stim.amplitudeText = "1e30 nA"; }},
        {"amplitude -1e30 nA", [](Rig& r) { r.stim.amplitudeText = "-1e30 nA"; }},
        {"duration 1e30", [](Rig& r) { r.stim.durationText = "1e30"; }},
        {"amplitude and duration 1e4000",
         [](Rig& r) { r.stim.amplitudeText = r.stim.durationText = "1e4000"; }},
    };
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::pair<const char*, TIonChannel TModelParameters::*> ions[] = {
        {"Na", &TModelParameters::Na},
        {"K", &TModelParameters::K},
        {"Cl", &TModelParameters::Cl},
        {"Ca", &TModelParameters::Ca},
        {"Mg", &TModelParameters::Mg}};
    // Each of the five ions gets every listed value, including zero, negative, near the float
    // maximum, infinity and NaN.
    for (const auto& [name, ion] : ions)
        for (float value : {0.0f, -5.0f, 1e30f, 3e38f, inf, nan})
            rows.push_back({std::string(name) + ".Cout = " + std::to_string(value),
                            [ion, value](Rig& r) { (r.model.*ion).Cout = value; }});
    rows.push_back({"all ions zero", [](Rig& r) {
                        r.model.Na.Cout = r.model.K.Cout = r.model.Cl.Cout = 0;
                        r.model.Ca.Cout = r.model.Mg.Cout = 0;
                    }});
    const std::pair<const char*, TDrug TModelParameters::*> drugs[] = {
        {"Tub", &TModelParameters::Tub}, {"NEO", &TModelParameters::NEO},
        {"DAP", &TModelParameters::DAP}, {"TTX", &TModelParameters::TTX},
        {"CTX", &TModelParameters::CTX}, {"SUX", &TModelParameters::SUX}};
    for (const auto& [name, drug] : drugs)
        for (float value : {0.0f, -1e-6f, 1e30f, 3e38f, inf, nan})
            rows.push_back({std::string(name) + ".Conc = " + std::to_string(value),
                            [drug, value](Rig& r) { (r.model.*drug).Conc = value; }});
    // The drugs table is captured by reference, and the rows are only run inside this test while
    // that table is still alive.
    rows.push_back({"every drug at 3e38 M", [&drugs](Rig& r) {
                        for (const auto& d : drugs)
                            (r.model.*d.second).Conc = 3e38f;
                    }});

    auto finite = [](float v) { return std::isfinite(v); };
    for (const auto& row : rows) {
        // Every row is run once with a nerve stimulus and once with a muscle stimulus.
        for (StimMode mode : {StimMode::Nerve, StimMode::Muscle}) {
            SCOPED_TRACE(row.name + (mode == StimMode::Nerve ? ", nerve" : ", muscle"));
            Rig rig;
            rig.stim.mode = mode;
            row.set(rig);
            // The second sweep starts from whatever state the first sweep left, so a bad value
            // carried over between sweeps would also fail here.
            for (int sweep = 0; sweep < 2; ++sweep) {
                rig.Sweep();
                const TModelParameters& m = rig.model;
                // 1024 samples written in slices of 50 end at 21 × 50 = 1050.
                ASSERT_EQ(m.SampleIndex, 1050);
                for (float v : {m.Vm,
                                m.Na.m,
                                m.Na.h,
                                m.K.n,
                                m.Na.G,
                                m.K.G,
                                m.Na.I,
                                m.K.I,
                                m.Cl.I,
                                m.ITotal,
                                m.IEpc,
                                m.GEpc,
                                m.IStim,
                                m.GEvoked,
                                m.QuantaReleased,
                                m.GQuantum,
                                m.TauDecay,
                                m.Na.VRev,
                                m.K.VRev,
                                m.Cl.VRev,
                                m.Cl.Cin,
                                m.SuxChannel.m,
                                m.SuxChannel.h,
                                m.SuxChannel.I,
                                m.StimAmplitude,
                                m.StimDuration})
                    ASSERT_TRUE(finite(v)) << v;
                // Gate fractions must stay within 0 to 1, even when every input is absurd.
                for (float g : {m.Na.m, m.Na.h, m.K.n, m.SuxChannel.m, m.SuxChannel.h}) {
                    ASSERT_GE(g, 0.0f);
                    ASSERT_LE(g, 1.0f);
                }
                // Every sample read back must be written, so a sweep never leaves a gap marked
                // empty.
                for (int i = 0; i < Samples; ++i)
                    ASSERT_NE(rig.buffer[static_cast<size_t>(i)], EmptySample) << "sample " << i;
            }
        }
    }
}
