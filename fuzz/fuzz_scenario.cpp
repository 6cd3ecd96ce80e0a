// Arbitrary bytes as the text of a scenario file. Besides memory errors and undefined behaviour
// it stops when a refused text gives anything but the empty scenario and a line of the text, when
// a scenario read does not read back the same from the text written for it, or when a student's
// copy of it (as the class pack writes) does not read as the same scenario with that student and
// seed.

#include "classroom/scenario.h"
#include "classroom/scenario_session.h"
#include "classroom/session_model.h"
#include "fuzz_check.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace {

void Check(bool condition, const char* what) {
    tav::fuzz::Check(condition, "fuzz_scenario", what);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const tav::ScenarioRead read = tav::ParseScenario(text);
    if (!read.ok()) {
        Check(read.scenario == tav::Scenario{}, "a refused text gives the empty scenario");
        const auto lines = std::count(text.begin(), text.end(), '\n') + 1;
        Check(read.error.line >= 1 && read.error.line <= lines, "the refusal names a line of it");
        return 0;
    }
    const tav::ScenarioRead again = tav::ParseScenario(tav::ScenarioText(read.scenario));
    Check(again.ok(), "the text written for a scenario reads");
    Check(again.scenario == read.scenario, "the same scenario reads back");

    const tav::ScenarioRead copy = tav::ParseScenario(tav::ScenarioForStudent(text, "Ann", 7));
    Check(copy.ok(), "a student's copy reads");
    tav::Scenario expected = read.scenario;
    expected.student = "Ann";
    expected.seed = 7;
    Check(copy.scenario == expected, "a student's copy is the scenario with student and seed");

    const tav::FileResultOf<tav::ScenarioSession> start =
        tav::StartSession(read.scenario, std::nullopt, 7u);
    Check(start.has_value(), "a scenario with a seed starts");
    if (!start)
        return 0;
    const tav::TModelParameters model = tav::StartingModel(*start);
    Check(start->unknown.has_value() == read.scenario.unknown.has_value(),
          "an unknown drug is settled when the scenario has one");
    (void)model;
    return 0;
}
