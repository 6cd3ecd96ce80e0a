#pragma once

// tavsim's command line:
//   tavsim [--stim none|nerve|muscle] [--amplitude TEXT] [--duration TEXT]
//          [--drug NAME=CONC]... [--ion NAME=MM]... [--sweeps N] [--out FILE] [--csv]
//   tavsim [simulation options] --truth [--key KEY] [--out FILE]
//   (simulation options also: --seed N, --scenario FILE [--student NAME])
//   tavsim --class SCENARIO --roster ROSTER --out-dir DIR
//   tavsim --mark KEY --answers ANSWERS [--work DIR] [--summary FILE]
//   tavsim --dump FILE [--csv]
//   tavsim --analyse FILE [--threshold MV] [--correct] [--json]
//   tavsim --help
// Every option also takes its value joined by "=" (--sweeps=3).

#include "base/stimulus.h"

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
    std::string name; // as given; known to be a drug or an ion name, or "x" (the unknown drug)
    std::string text;
};

struct CommandLine {
    enum class Action { Simulate, Dump, Analyse, ClassPack, Mark, Help };
    Action action = Action::Simulate;

    tav::StimulusSettings stimulus; // the program's start-up controls unless given
    // Which of the stimulus controls the command line sets (a scenario sets the others).
    bool stimGiven = false;
    bool amplitudeGiven = false;
    bool durationGiven = false;
    std::vector<TypedSetting> drugs;
    std::vector<TypedSetting> ions;
    int32_t sweeps = 1;
    std::string out;      // empty: no experiment file; StandardOutputName: standard output
    std::string dumpFile; // for Action::Dump and Action::Analyse
    bool csv = false;
    bool truth = false;   // per sweep, the quanta released, as CSV on standard output
    std::string truthKey; // the marking key that lets --truth show a seeded preparation's truth
    std::optional<uint32_t> seed;
    std::string scenarioFile;           // empty: none
    std::optional<std::string> student; // with a scenario: the student running it

    // For Action::ClassPack.
    std::string classScenario;
    std::string roster;
    std::string outDir;

    // For Action::Mark.
    std::string markingKey;
    std::string answers;
    std::string workDir; // empty: no records checked
    std::string summary; // the class summary's CSV file; empty: none

    // For Action::Analyse.
    std::optional<double> thresholdMv; // empty: the analysis's own
    bool correct = false;              // for non-linear summation
    bool json = false;
};

// The unknown drug's name for --drug, with a scenario that has one.
inline constexpr std::string_view UnknownDrugCommandName = "x";

// `--out -` writes the experiment file to standard output.
inline constexpr std::string_view StandardOutputName = "-";

// Throws UsageError naming the first problem: an unknown option, drug or ion, a missing value,
// a malformed sweep count, seed or stimulus kind, or options of different actions mixed.
[[nodiscard]] CommandLine ParseCommandLine(std::span<const std::string_view> args);

[[nodiscard]] std::string_view UsageText();

} // namespace tavsim
