#pragma once

// tavsim's command line:
//   tavsim [--stim none|nerve|muscle] [--amplitude TEXT] [--duration TEXT]
//          [--drug NAME=CONC]... [--ion NAME=MM]... [--sweeps N] [--out FILE] [--csv]
//   tavsim [simulation options] --truth [--out FILE]
//   tavsim --dump FILE [--csv]
//   tavsim --analyse FILE [--threshold MV] [--correct] [--json]
//   tavsim --help
// Every option also takes its value joined by "=" (--sweeps=3).

#include "model/stimulus.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavsim {

// A typed value for one drug or ion, the text kept as typed: it is read the way the program's
// dialog reads it, when it is applied.
struct TypedSetting {
    std::string name; // as given; known to be a drug or an ion name
    std::string text;
};

struct CommandLine {
    enum class Action { Simulate, Dump, Analyse, Help };
    Action action = Action::Simulate;

    tav::StimulusSettings stimulus; // the program's start-up controls unless given
    std::vector<TypedSetting> drugs;
    std::vector<TypedSetting> ions;
    int32_t sweeps = 1;
    std::string out;      // empty: no experiment file; StandardOutputName: standard output
    std::string dumpFile; // for Action::Dump and Action::Analyse
    bool csv = false;
    bool truth = false; // per sweep, the quanta released, as CSV on standard output

    // For Action::Analyse.
    std::optional<double> thresholdMv; // empty: the analysis's own
    bool correct = false;              // for non-linear summation
    bool json = false;
};

// `--out -` writes the experiment file to standard output.
inline constexpr std::string_view StandardOutputName = "-";

// Throws UsageError naming the first problem: an unknown option, drug or ion, a missing value,
// a malformed sweep count or stimulus kind, or --dump mixed with simulation options.
[[nodiscard]] CommandLine ParseCommandLine(std::span<const std::string_view> args);

[[nodiscard]] std::string_view UsageText();

} // namespace tavsim
