// The program's membrane step against the plain transcription in plain_membrane_step.cpp: the
// same samples and the same model state, bit for bit, slice after slice, also when drugs and
// the stimulus change between slices of a running sweep.

#include "model/sweep.h"
#include "plain_membrane_step.h"

#include <gtest/gtest.h>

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
};

void Nothing(TModelParameters&) {}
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
    }
}

} // namespace

TEST(MembraneStep, MatchesPlainTranscriptionBitForBit) {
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
    };
    for (const Row& row : rows)
        RunRow(row);
}
