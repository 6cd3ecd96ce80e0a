/*
 * Lays the command line over an experiment, under a scenario or a bare seed. Simulate calls
 * SetUpSession before the others: SetUpSession starts the scenario's session and then checks the
 * options against its locks. StimulusFor and ApplyDrugs then act on the started session, and
 * WriteLogBeside deals with the log next to a written file.
 */
#include "scenario_options.h"

#include "classroom/scenario.h"
#include "files/set_aside.h"
#include "text/text_case.h"
#include "tool_error.h"

namespace tavsim {

namespace {

bool IsUnknown(const TypedSetting& drug) {
    return tav::EqualIgnoringCase(drug.name, UnknownDrugCommandName);
}

// This runs after the session has started, so Locked and HasUnknownDrug answer for the scenario.
// Each lock refuses only the options that touch it, and --drug x stays allowed under a drug lock.
void CheckLocks(const tav::Experiment& experiment, const CommandLine& cl) {
    bool namedDrug = false;
    for (const TypedSetting& d : cl.drugs) {
        if (IsUnknown(d) && !experiment.HasUnknownDrug())
            throw UsageError("--drug x: the scenario " + cl.scenarioFile + " has no unknown drug");
        namedDrug = namedDrug || !IsUnknown(d);
    }
    if (namedDrug && experiment.Locked(tav::ScenarioLock::Drugs))
        throw UsageError("the scenario locks the drugs: only --drug x (its unknown drug) applies");
    if (!cl.ions.empty() && experiment.Locked(tav::ScenarioLock::Ions))
        throw UsageError("the scenario locks the ions: --ion cannot change them");
    if ((cl.stimGiven || cl.amplitudeGiven || cl.durationGiven) &&
        experiment.Locked(tav::ScenarioLock::Stimulus))
        throw UsageError("the scenario locks the stimulus: --stim, --amplitude and --duration "
                         "cannot change it");
}

} // namespace

void SetUpSession(tav::Experiment& experiment, const CommandLine& cl) {
    if (cl.scenarioFile.empty()) {
        experiment.SetSeed(cl.seed);
        return;
    }
    const tav::ScenarioRead read = tav::ReadScenarioFile(cl.scenarioFile);
    if (!read.ok())
        throw FileError("cannot read the scenario " +
                        tav::DescribeScenarioError(cl.scenarioFile, read.error));
    tav::FileResultOf<tav::ScenarioSession> start =
        tav::StartSession(read.scenario, cl.student, cl.seed);
    if (!start)
        throw UsageError(cl.scenarioFile + ": " + start.error().reason + ": give --seed N");
    if (!experiment.StartScenario(std::move(*start)).has_value())
        throw FileError("no work file can be made in the temporary folder");
    CheckLocks(experiment, cl);
}

// A field is replaced only when its flag says it was given, so an unset option keeps the
// scenario's value even though the command line holds one.
tav::StimulusSettings StimulusFor(const tav::Experiment& experiment, const CommandLine& cl) {
    tav::StimulusSettings stimulus = experiment.stimulus();
    if (cl.stimGiven)
        stimulus.mode = cl.stimulus.mode;
    if (cl.amplitudeGiven)
        stimulus.amplitudeText = cl.stimulus.amplitudeText;
    if (cl.durationGiven)
        stimulus.durationText = cl.stimulus.durationText;
    return stimulus;
}

void WriteLogBeside(tav::Experiment& experiment, const CommandLine& cl, const std::string& out,
                    uint64_t fingerprint, const tav::WarningSink& warn) {
    const std::filesystem::path log = tav::LogPathFor(out);
    if (!cl.scenarioFile.empty()) {
        const tav::FileResult wrote = experiment.WriteLogBeside(out, fingerprint);
        // Errors marked replaced are let through; any other failure to write the log throws, after
        // out already exists.
        if (!wrote.has_value() && !wrote.error().replaced)
            throw FileError(out + " was written, but its log " + log.string() + " was not");
        return;
    }
    // Without a scenario no log is written. An earlier log is moved aside as refused, and only a
    // non-empty path back gets a warning.
    const tav::FileResultOf<std::filesystem::path> kept = tav::SetAside(log, "refused");
    if (!kept.has_value())
        throw FileError(out + " was written, but the log " + log.string() +
                        " of its earlier records could not be kept aside: " + kept.error().reason);
    if (!kept->empty())
        tav::Warn(warn, "the log " + log.string() + " told of the earlier records of " + out +
                            ": it is kept as " + kept->string());
}

void ApplyDrugs(tav::Experiment& experiment, const CommandLine& cl) {
    // Drugs apply in command-line order. For a name other than x, the result of DrugNamed is
    // dereferenced, so the name must be one that DrugNamed knows.
    for (const TypedSetting& d : cl.drugs) {
        if (IsUnknown(d))
            experiment.ApplyUnknownDrug(d.text);
        else
            experiment.ApplyDrug(*tav::DrugNamed(d.name), d.text);
    }
}

} // namespace tavsim
