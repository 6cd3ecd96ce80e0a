// The program's membrane step against the plain, unoptimised step in plain_membrane_step.cpp: the
// same samples and the same model state, bit for bit, slice after slice, also when drugs and
// the stimulus change between slices of a running sweep.

#include "model/membrane_step.h"
#include "model/sweep.h"
#include "plain_membrane_step.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

using namespace tav;

namespace {

struct Rig {
    TModelParameters model;
    RandomGenerator rng;
    TFileHeader header;
    std::vector<int16_t> samples = std::vector<int16_t>(SampleBufferSize, EmptySample);
};

bool SameBits(const TModelParameters& a, const TModelParameters& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Before a slice: the slice number within the sweep, the sweep number, the model to change and
// the stimulus the slice runs with.
using BetweenSlices =
    std::function<void(int slice, int sweep, TModelParameters&, StimulusSettings&)>;

struct Row {
    const char* name;
    StimulusSettings stim;
    std::function<void(TModelParameters&)> prepare;
    BetweenSlices between;
    int sweeps = 2;
    // Checked after each sweep, on the model and the sweep's samples.
    std::function<void(const TModelParameters&, const std::vector<int16_t>&)> check = nullptr;
};

void Nothing(TModelParameters&) {}

// Strong hyperpolarisation: the potential stays finite, the gates stay fractions, and nothing
// rises anywhere near an action potential's threshold.
void NoSpuriousActionPotential(const TModelParameters& m, const std::vector<int16_t>& samples) {
    EXPECT_TRUE(std::isfinite(m.Vm));
    for (const float gate : {m.Na.m, m.Na.h, m.K.n}) {
        EXPECT_GE(gate, 0.0f);
        EXPECT_LE(gate, 1.0f);
    }
    const double volts = *std::max_element(samples.begin(), samples.begin() + 1024) * 0.15 / 2048;
    EXPECT_LT(volts, -0.075);
}
void NoChange(int, int, TModelParameters&, StimulusSettings&) {}

void RunRow(const Row& row) {
    SCOPED_TRACE(row.name);
    Rig fast;
    SetModelDefaults(fast.model);
    fast.header.NumSamples = 1024;
    fast.header.NumChannels = 1;
    row.prepare(fast.model);
    Rig plain = fast;
    StimulusSettings stim = row.stim;
    const float scale = SweepADCScale();
    for (int sweep = 0; sweep < row.sweeps; ++sweep) {
        fast.model.SampleIndex = 0;
        plain.model.SampleIndex = 0;
        SweepSetup(fast.model, fast.rng, stim, fast.header);
        SweepSetup(plain.model, plain.rng, stim, plain.header);
        for (int slice = 0; slice < 21; ++slice) {
            row.between(slice, sweep, fast.model, stim);
            StimulusSettings unused = stim;
            row.between(slice, sweep, plain.model, unused);
            SimulateSlice(fast.model, fast.rng, stim.mode, scale, fast.samples);
            plain::SimulateSlice(plain.model, plain.rng, stim.mode, scale, plain.samples);
            ASSERT_EQ(fast.samples, plain.samples) << "sweep " << sweep << " slice " << slice;
            ASSERT_TRUE(SameBits(fast.model, plain.model))
                << "sweep " << sweep << " slice " << slice;
            ASSERT_EQ(fast.rng.State(), plain.rng.State());
        }
        if (row.check)
            row.check(fast.model, fast.samples);
    }
}

} // namespace

TEST(MembraneStep, MatchesThePlainStepBitForBit) {
    const Row rows[] = {
        // The common case: nerve stimulus at normal settings.
        {"nerve", {StimMode::Nerve, " 5 nA", " 2 ms"}, Nothing, NoChange, 3},
        // A muscle action potential, and a pulse too weak to fire one.
        {"muscle 20 nA", {StimMode::Muscle, "20 nA", " 2 ms"}, Nothing, NoChange},
        {"muscle 5 nA", {StimMode::Muscle, " 5 nA", " 2 ms"}, Nothing, NoChange},
        // Raised potassium: dozens of spontaneous quanta per sweep.
        {"many quanta",
         {StimMode::None, " 5 nA", " 2 ms"},
         [](TModelParameters& m) { m.K.Cout = 25; },
         NoChange},
        // Sodium and potassium channel blockers, neostigmine and tubocurarine together.
        {"blockers",
         {StimMode::Nerve, " 5 nA", " 2 ms"},
         [](TModelParameters& m) {
             m.TTX.Conc = 5e-8f;
             m.CTX.Conc = 1e-7f;
             m.DAP.Conc = 1e-6f;
             m.NEO.Conc = 2e-7f;
             m.Tub.Conc = 5e-7f;
         },
         NoChange},
        // Suxamethonium: occupancy and desensitisation build up over sweeps.
        {"suxamethonium",
         {StimMode::Nerve, " 5 nA", " 2 ms"},
         [](TModelParameters& m) { m.SUX.Conc = 1e-5f; },
         NoChange,
         3},
        // Drugs applied and washed out between slices of a running sweep.
        {"drugs mid-sweep",
         {StimMode::Nerve, " 5 nA", " 2 ms"},
         Nothing,
         [](int slice, int sweep, TModelParameters& m, StimulusSettings&) {
             if (sweep == 0 && slice == 3)
                 m.SUX.Conc = 1e-4f;
             if (sweep == 0 && slice == 6)
                 m.TTX.Conc = 1e-7f;
             if (sweep == 0 && slice == 9)
                 m.DAP.Conc = 3e-6f;
             if (sweep == 1 && slice == 4) { // "Remove All Drugs"
                 m.SUX.Conc = m.TTX.Conc = m.DAP.Conc = 0;
                 m.SuxChannel.m = 0;
                 m.SuxChannel.h = 1;
             }
         }},
        // The stimulus mode switched between slices.
        {"mode switches",
         {StimMode::Nerve, " 5 nA", " 2 ms"},
         Nothing,
         [](int slice, int, TModelParameters&, StimulusSettings& s) {
             s.mode = slice % 3 == 0   ? StimMode::Nerve
                      : slice % 3 == 1 ? StimMode::Muscle
                                       : StimMode::None;
         }},
        // Absurd inputs: the potential held at its limit, full receptor occupancy, negative
        // and enormous concentrations.
        {"extremes",
         {StimMode::Muscle, "1e9 nA", "1e9 ms"},
         [](TModelParameters& m) {
             m.SUX.Conc = 1e30f;
             m.TTX.Conc = -1;
             m.DAP.Conc = 3e38f;
         },
         NoChange},
        // A sweep starting exactly at -50 mV, where the activation rates take their mean form.
        {"linoid mean",
         {StimMode::None, " 5 nA", " 2 ms"},
         [](TModelParameters& m) { m.Vm = -0.05f; },
         NoChange,
         1},
        // Hyperpolarising pulses down to -132 and -148 mV, and potassium at 0.7 mM, which rests
        // near -134 mV: the gates are held within 0 to 1 there.
        {"muscle -15 nA",
         {StimMode::Muscle, "-15 nA", " 2 ms"},
         Nothing,
         NoChange,
         2,
         NoSpuriousActionPotential},
        {"muscle -20 nA",
         {StimMode::Muscle, "-20 nA", " 2 ms"},
         Nothing,
         NoChange,
         2,
         NoSpuriousActionPotential},
        {"potassium 0.7 mM",
         {StimMode::None, " 5 nA", " 2 ms"},
         [](TModelParameters& m) { m.K.Cout = 0.7f; },
         NoChange,
         2,
         NoSpuriousActionPotential},
    };
    for (const Row& row : rows)
        RunRow(row);
}

// Above about -118 mV every gate's step is a weighted mean of the gate and its steady state, so
// holding the gates within 0 to 1 changes nothing in the normal range.
TEST(MembraneStep, GateClampNeverActsAboveMinus118Millivolts) {
    Rig rig; // the step's length is set at a sweep's start
    SetModelDefaults(rig.model);
    rig.header.NumSamples = 1024;
    rig.header.NumChannels = 1;
    SweepSetup(rig.model, rig.rng, {StimMode::None, " 5 nA", " 2 ms"}, rig.header);
    const TModelParameters& model = rig.model;
    ASSERT_EQ(model.Dt, 1e-5f);
    for (double mv = -117.9; mv <= 100; mv += 0.5) {
        SCOPED_TRACE(mv);
        const GateRates r = ComputeRates(mv * 1e-3);
        EXPECT_LE((r.alphaM + r.betaM) * model.Dt, 1.0);
        EXPECT_LE((r.alphaH + r.betaH) * model.Dt, 1.0);
        EXPECT_LE((r.alphaN + r.betaN) * model.Dt, 1.0);
    }
    const GateRates below = ComputeRates(-0.131);
    EXPECT_GT((below.alphaM + below.betaM) * model.Dt, 2.0) << "unstable below -130 mV";
}
