/*
 * Settles one student's session from a scenario and builds the model the student starts from.
 * StartSession takes the given student and seed over the scenario's own, refuses when the scenario
 * needs a seed and has none, and then draws the hidden drug and the preparation's variation from
 * that seed. StartingModel sets the defaults, applies the variation and then the starting bath.
 * ApplyStartingBath keeps the hidden drug's doses apart and writes their sum to that drug's
 * concentration. SessionLogText records the title, the student and the seed, but not the hidden
 * drug.
 */
#include "scenario_session.h"

#include "session_model.h"

#include "model/applied_variation.h"
#include "model/model_fields.h"

#include "model/seed_streams.h"

#include <random>

namespace tav {

bool NeedsSeed(const Scenario& scenario) {
    return scenario.variation || (scenario.unknown && scenario.unknown->random);
}

uint32_t FreshSeed() {
    std::random_device device;
    return static_cast<uint32_t>(device());
}

Drug DrawUnknownDrug(uint32_t seed) {
    SeedStream stream(seed, SeedPurpose::UnknownDrug);
    // Picks the table entry at the stream's next value modulo the table's size.
    return DrugTable[stream.Next() % DrugTable.size()].code;
}

FileResultOf<ScenarioSession> StartSession(const Scenario& scenario,
                                           std::optional<std::string> student,
                                           std::optional<uint32_t> seed) {
    ScenarioSession s;
    s.scenario = scenario;
    s.student = student ? *student : scenario.student;
    s.seed = seed ? seed : scenario.seed;
    // This check comes before both draws because each of them dereferences *s.seed. The message
    // names the preparation when variation is set and the unknown drug otherwise.
    if (NeedsSeed(scenario) && !s.seed)
        return Failed(FileFailure::Refused, {}, 0,
                      "the scenario draws each student's " +
                          std::string(scenario.variation ? "preparation" : "unknown drug") +
                          " from a seed, and it has none");
    // With no unknown= line, s.unknown stays empty, and ApplyStartingBath then returns no doses.
    if (scenario.unknown)
        s.unknown = scenario.unknown->random ? DrawUnknownDrug(*s.seed) : scenario.unknown->drug;
    if (scenario.variation)
        s.variation = DrawVariation(*s.seed);
    return s;
}

std::optional<HiddenDrugDoses> ApplyStartingBath(const ScenarioSession& session,
                                                 TModelParameters& model) {
    HiddenDrugDoses doses;
    // Each drug line goes to one of three places: an "x" line to doses.unknown, a line naming the
    // hidden drug to doses.named, and any other line straight to the model. Repeated lines of one
    // kind overwrite, so the last one wins.
    for (const ScenarioDrug& d : session.scenario.drugs) {
        if (!d.drug)
            doses.unknown = d.molar;
        else if (d.drug == session.unknown)
            doses.named = d.molar;
        else
            DrugIn(model, *d.drug).Conc = d.molar;
    }
    for (const ScenarioIon& i : session.scenario.ions)
        IonIn(model, i.ion).Cout = i.millimolar;
    if (!session.unknown)
        return std::nullopt;
    doses.drug = *session.unknown;
    // The hidden drug's concentration is the sum of both kinds, e.g. drug=x=1e-6 with the hidden
    // drug named at 2e-6 gives 3e-6.
    DrugIn(model, doses.drug).Conc = doses.named + doses.unknown;
    return doses;
}

TModelParameters StartingModel(const ScenarioSession& session) {
    TModelParameters model;
    SetModelDefaults(model);
    ApplyVariation(model, session.variation);
    (void)ApplyStartingBath(session, model);
    return model;
}

std::string SessionLogText(const ScenarioSession& session) {
    std::string text = "scenario \"" + session.scenario.title + "\"";
    if (!session.student.empty())
        text += ", student " + session.student;
    if (session.seed)
        text += ", seed " + std::to_string(*session.seed);
    return text;
}

} // namespace tav
