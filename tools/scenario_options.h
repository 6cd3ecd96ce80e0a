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

// Under a scenario, the experiment file `out` just written gets its log beside it, as saving
// in the program gives it: the scenario's title, the student and the seed, and what was done.
// Throws FileError when the log cannot be written.
void WriteScenarioLog(const tav::Experiment& experiment, const CommandLine& cl,
                      const std::string& out);

} // namespace tavsim
