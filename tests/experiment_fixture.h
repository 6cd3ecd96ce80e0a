#pragma once

// A fresh experiment in a folder of its own, as the program has it after start-up, with "Do
// Sweep" carried through to the commit as the window's ticks do it.

#include "experiment/experiment.h"
#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tav::testing {

class ExperimentFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir.path.empty());
        ASSERT_TRUE(experiment.NewExperiment().has_value());
        experiment.TakeNormalModel();
    }

    // "Do Sweep" through to the commit; returns the samples handed out.
    std::vector<SweepSample> Sweep(const std::string& ident = " ") {
        std::vector<SweepSample> plotted;
        experiment.StartSweep();
        for (int slice = 0; slice < 100 && experiment.loopState() == LoopState::Sweep; ++slice)
            experiment.RunSlice([&](const SweepSample& s) { plotted.push_back(s); });
        EXPECT_EQ(experiment.loopState(), LoopState::CommitRecord);
        EXPECT_TRUE(experiment.CommitRecord(ident).has_value());
        return plotted;
    }

    // Selects record n alone and reads it, as showing it does.
    void Show(int32_t n) {
        experiment.SelectRecord(n);
        SelectForDisplay(shown, n, true);
        experiment.ReadListedRecords(shown, {});
    }

    TDisplayList shown; // the records a display would show

    TempDir dir;
    std::vector<std::string> warnings;
    Experiment experiment{[this](const std::string& t) { warnings.push_back(t); }, dir.path};
};

} // namespace tav::testing
