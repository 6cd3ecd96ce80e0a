#pragma once

// A scenario: the starting state a teacher prepares for a class, as a UTF-8 text file of
// KEY=value lines. A line whose first character other than a blank is "#" is a comment; blank
// lines are skipped. Keys (any case; those marked * may be repeated):
//   title=TEXT                      instructions=TEXT *   (the lines of the student's instructions)
//   stim=none|nerve|muscle          amplitude=TEXT        duration=TEXT (as typed in the boxes,
//                                                         a decimal comma read as a point)
//   drug=NAME=CONC *  (mol/l)       ion=NAME=MM *         (the bath at the start; NAME as tavsim
//                                                          takes it, "x" for the unknown drug)
//   unknown=NAME|random             lock=drugs|ions|stimulus *
//   variation=none|student          seed=N (0 to 4294967295)     student=NAME
// A file with a line that cannot be read is refused as a whole, naming the line.

#include "base/drug_table.h"
#include "base/ion_table.h"
#include "base/stimulus.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tav {

enum class ScenarioLock : uint8_t { Drugs, Ions, Stimulus };

struct ScenarioDrug {
    std::optional<Drug> drug; // empty: the unknown drug
    float molar = 0;

    bool operator==(const ScenarioDrug&) const = default;
};

struct ScenarioIon {
    Ion ion = Ion::Na;
    float millimolar = 0; // external

    bool operator==(const ScenarioIon&) const = default;
};

// The drug the student applies as "Drug X": one named, or each student's drawn from their seed.
struct ScenarioUnknown {
    bool random = false;
    Drug drug = Drug::Tub; // when not random

    bool operator==(const ScenarioUnknown&) const = default;
};

struct Scenario {
    std::string title;
    std::vector<std::string> instructions;
    std::optional<StimMode> stim;
    std::optional<std::string> amplitude;
    std::optional<std::string> duration;
    std::vector<ScenarioDrug> drugs;
    std::vector<ScenarioIon> ions;
    std::optional<ScenarioUnknown> unknown;
    std::vector<ScenarioLock> locks; // each at most once, in the order given
    bool variation = false;          // variation=student
    std::optional<uint32_t> seed;
    std::string student;

    [[nodiscard]] bool Locks(ScenarioLock lock) const;
    bool operator==(const Scenario&) const = default;
};

struct ScenarioError {
    int32_t line = 0;    // 1 for the first line; 0 for the file as a whole
    std::string message; // what is wrong with it
};

struct ScenarioRead {
    Scenario scenario;   // as read; the empty scenario when refused
    ScenarioError error; // message empty when read

    [[nodiscard]] bool ok() const { return error.message.empty(); }
};

// Reads a scenario's text (line feed or CR LF line ends, an optional byte order mark).
[[nodiscard]] ScenarioRead ParseScenario(std::string_view text);

// Reads the scenario file at `path`.
[[nodiscard]] ScenarioRead ReadScenarioFile(const std::filesystem::path& path);

// "PATH, line N: MESSAGE" (or "PATH: MESSAGE" for the file as a whole).
[[nodiscard]] std::string DescribeScenarioError(const std::filesystem::path& path,
                                                const ScenarioError& error);

// The scenario as a file's text that ParseScenario reads back as the same scenario.
[[nodiscard]] std::string ScenarioText(const Scenario& scenario);

// The text of a scenario file given to one student: `text` (a scenario that was read) without
// its student= and seed= lines, followed by the student's name and seed.
[[nodiscard]] std::string ScenarioForStudent(std::string_view text, std::string_view student,
                                             uint32_t seed);

} // namespace tav
