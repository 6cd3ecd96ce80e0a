#pragma once

// A simulation's seed and scenario as the command line gives them.

#include "command_line.h"
#include "experiment/experiment.h"

namespace tavsim {

// After start-up: the scenario's session started (its file read, --student and --seed over the
// file's), or the seed alone set. Throws FileError when the scenario cannot be read, and
// UsageError when it needs a seed that nobody gave, or the command line changes what it locks
// or applies an unknown drug it does not have.
void SetUpSession(tav::Experiment& experiment, const CommandLine& cl);

// The stimulus controls: the experiment's (a scenario's, or the start-up ones) with what the
// command line sets typed over them.
[[nodiscard]] tav::StimulusSettings StimulusFor(const tav::Experiment& experiment,
                                                const CommandLine& cl);

// Applies the command line's drugs, "x" as the unknown drug.
void ApplyDrugs(tav::Experiment& experiment, const CommandLine& cl);

// The log beside the experiment file `out` just written, whose records have the fingerprint
// `fingerprint`, so that no earlier log stays beside it as if it were its own. Under a scenario
// the log is written as saving in the program writes it (the scenario's title, the student and
// the seed, and what was done); without one, an earlier log there is kept aside as
// NAME.refused.log, and `warn` told where. Throws FileError when the log cannot be written or
// the earlier one cannot be kept aside.
void WriteLogBeside(tav::Experiment& experiment, const CommandLine& cl, const std::string& out,
                    uint64_t fingerprint, const tav::WarningSink& warn);

} // namespace tavsim
