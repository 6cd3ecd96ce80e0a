#pragma once

// A scenario as one student runs it: the student and the seed settled, the hidden drug and the
// preparation's variation drawn from the seed, and what that makes of the model at the start.

#include "base/drug_table.h"
#include "base/file_error.h"
#include "base/preparation_variation.h"
#include "scenario.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tav {

struct ScenarioSession {
    Scenario scenario;
    std::string student;            // the scenario's unless another was given
    std::optional<uint32_t> seed;   // the scenario's unless another was given
    std::optional<Drug> unknown;    // the hidden drug, drawn from the seed when random
    PreparationVariation variation; // the usual preparation unless variation=student
};

// Whether the scenario draws something from a seed (variation=student, unknown=random).
[[nodiscard]] bool NeedsSeed(const Scenario& scenario);

// The session of `scenario` for `student` and `seed` when given, otherwise the scenario's own.
// Refused, with the reason in words, when the scenario needs a seed and none is known.
[[nodiscard]] FileResultOf<ScenarioSession> StartSession(const Scenario& scenario,
                                                         std::optional<std::string> student,
                                                         std::optional<uint32_t> seed);

// A seed no one chose: from the system's source of randomness. For a scenario that needs a seed
// and has none (a teacher trying it out), and for each student of a class pack.
[[nodiscard]] uint32_t FreshSeed();

// The hidden drug of the student whose seed is `seed`, among the six.
[[nodiscard]] Drug DrawUnknownDrug(uint32_t seed);

// The log's record of the session: "scenario "TITLE", student NAME, seed N" (the parts known),
// never the hidden drug.
[[nodiscard]] std::string SessionLogText(const ScenarioSession& session);

} // namespace tav
