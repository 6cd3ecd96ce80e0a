#pragma once

// Replaying a student's experiment: the preparation their scenario and seed make, put through
// the actions their log tells of (every drug, ion, temperature and stimulus change, every sweep
// recorded), as the program would. The same seed and the same actions make the same records,
// sample for sample, so records handed in that differ from the replay's were not made by this
// preparation: copied from another student, edited, or made with an edited scenario.

#include "base/file_error.h"
#include "classroom/scenario_session.h"
#include "experiment/experiment_log.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace tav {

struct ReplayedRecords {
    int32_t records = 0;
    std::optional<double> trueQuanta;  // mean quanta the nerve stimulus released per sweep
    double expectedMinisPerRecord = 0; // in the bath of the last record, as the window's analysis
    double reversalMv = 0;             // the end-plate channel's, as the window's analysis
};

// Replays `log` on the preparation of `session` and compares each record with that of the
// experiment file `records`. Either the replay's figures, or why the records are not the ones
// this preparation makes (the first record that differs, a log line that cannot be replayed, a
// log of another scenario, student or seed).
[[nodiscard]] Expected<ReplayedRecords, std::string>
ReplayAndCompare(const ScenarioSession& session, const ExperimentLog& log,
                 const std::filesystem::path& records);

} // namespace tav
