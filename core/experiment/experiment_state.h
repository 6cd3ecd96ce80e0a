#pragma once

// What the experiment keeps of the file format and the model: the work file's header and
// channels, the analysis block of the record last read, the model and its normal copy, the
// random generator, the sample buffer, the log kept beside the work file and an unknown drug's
// doses. Only the experiment's own sources, and the tests that check its inside, see them.

#include "experiment.h"
#include "files/data_file.h"
#include "files/work_file_log.h"
#include "model/deviates.h"
#include "model/model_parameters.h"
#include "model/preparation.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tav {

struct Experiment::State {
    TFileHeader header_;
    TChannels channels_{};
    TAnalysisBlock block_;
    TModelParameters model_;
    TModelParameters normalModel_;
    RandomGenerator rng_;
    std::vector<int16_t> buffer_;
    GrowingWorkFileLog workLog_;            // the log beside a window's work file, for a crash
    std::optional<HiddenDrugDoses> hidden_; // with an unknown drug
};

// The experiment's inside, for the tests that set up a preparation directly or read the file
// structures; such changes are not counted.
struct ExperimentInside {
    [[nodiscard]] static Experiment::State& Of(Experiment& e) { return *e.s_; }
    [[nodiscard]] static const Experiment::State& Of(const Experiment& e) { return *e.s_; }
};

[[nodiscard]] inline TFileHeader& WorkHeaderOf(Experiment& e) {
    return ExperimentInside::Of(e).header_;
}
[[nodiscard]] inline const TFileHeader& WorkHeaderOf(const Experiment& e) {
    return ExperimentInside::Of(e).header_;
}
[[nodiscard]] inline const TChannels& ChannelsOf(const Experiment& e) {
    return ExperimentInside::Of(e).channels_;
}
[[nodiscard]] inline const TAnalysisBlock& AnalysisBlockOf(const Experiment& e) {
    return ExperimentInside::Of(e).block_;
}
[[nodiscard]] inline TModelParameters& ModelOf(Experiment& e) {
    return ExperimentInside::Of(e).model_;
}
[[nodiscard]] inline const TModelParameters& ModelOf(const Experiment& e) {
    return ExperimentInside::Of(e).model_;
}
[[nodiscard]] inline const TModelParameters& NormalModelOf(const Experiment& e) {
    return ExperimentInside::Of(e).normalModel_;
}

} // namespace tav
