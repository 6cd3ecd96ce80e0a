// Whole sweeps against counts computed by an independent implementation of the model.

#include "model/sweep.h"
#include "reference_sweeps.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

using namespace tav;
using tav::testing::LoadReference;

namespace {

// Runs each reference fixture's sweeps in order through SimulateWholeSweep on one Fresh state, so
// the model and the random generator carry over from one sweep to the next. After every sweep it
// compares the quanta released, the number of minis and all 1024 samples with the reference,
// allowing one count per sample. Fresh starts from the model's defaults and a one-channel header
// of 1024 samples.
struct Fresh {
    TModelParameters model;
    RandomGenerator rng;
    TFileHeader header;
    std::vector<int16_t> buffer = std::vector<int16_t>(SampleBufferSize);
    Fresh() {
        SetModelDefaults(model);
        header.NumSamples = 1024;
        header.NumChannels = 1;
    }
};

struct FixtureRow {
    const char* file;
    StimMode mode;
    const char* amplitude;
};

} // namespace

TEST(SweepReference, MatchesIndependentImplementation) {
    const FixtureRow rows[] = {
        {"no-stimulus-2-sweeps.txt", StimMode::None, " 5 nA"},
        {"nerve-3-sweeps.txt", StimMode::Nerve, " 5 nA"},
        {"muscle-5nA-1-sweep.txt", StimMode::Muscle, " 5 nA"},
        {"muscle-20nA-1-sweep.txt", StimMode::Muscle, "20 nA"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        const auto reference = LoadReference(row.file);
        ASSERT_FALSE(reference.empty());
        // A new Fresh for each fixture, so no fixture starts from the model or generator state
        // that another fixture left behind.
        Fresh f;
        const StimulusSettings stim{row.mode, row.amplitude, " 2 ms"};
        for (size_t k = 0; k < reference.size(); ++k) {
            SCOPED_TRACE("sweep " + std::to_string(k + 1));
            SimulateWholeSweep(f.model, f.rng, stim, f.header, f.buffer);
            EXPECT_EQ(f.model.QuantaReleased, reference[k].quanta);
            // The reference gives a count of minis and MiniLast must be one less than it, e.g.
            // MiniLast 2 for three minis.
            EXPECT_EQ(f.model.MiniLast + 1, reference[k].minis);
            int worst = 0;
            for (int i = 0; i < 1024; ++i)
                worst = std::max(worst, std::abs(f.buffer[static_cast<size_t>(i)] -
                                                 reference[k].counts[static_cast<size_t>(i)]));
            EXPECT_LE(worst, 1);
        }
    }
}
