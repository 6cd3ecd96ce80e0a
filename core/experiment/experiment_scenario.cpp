// The experiment's operations for a scenario: its session set up on a fresh experiment, the
// unknown drug, and the log's record of the scenario, student and seed.

#include "experiment.h"

#include "experiment_state.h"

#include "classroom/session_model.h"
#include "model/applied_variation.h"
#include "model/model_fields.h"

#include "text/concentration_text.h"
#include "text/text_numbers.h"

#include "text/text_case.h"
#include <algorithm>

namespace tav {

namespace {

constexpr std::string_view SessionLogPrefix = "scenario \"";

// With no Drug the entry uses UnknownDrugLogName; a named drug uses its dialog name in lower case.
std::string DrugLogName(std::optional<Drug> drug) {
    if (!drug)
        return std::string(UnknownDrugLogName);
    std::string name(RowOf(*drug).dialogName);
    for (char& c : name)
        c = AsciiLower(c);
    return name;
}

} // namespace

FileResult Experiment::StartScenario(ScenarioSession session) {
    seed_ = session.seed;
    session_ = std::move(session);
    ++revisions_.scenario;
    return NewExperiment();
}

bool Experiment::Locked(ScenarioLock lock) const {
    return session_ && session_->scenario.Locks(lock);
}

float Experiment::UnknownDrugConcentration() const {
    // 0 when the scenario set up no unknown drug.
    return s_->hidden_ ? s_->hidden_->unknown : 0.0f;
}

void Experiment::ApplyUnknownDrug(std::string_view typed) {
    if (s_->hidden_)
        ApplyHiddenDose(s_->hidden_->unknown, typed, UnknownDrugLogName);
}

void Experiment::ApplyHiddenDose(float& dose, std::string_view typed, std::string_view name) {
    const float before = dose;
    dose = ConcentrationOr(typed, ConcentrationOf::Drug, dose, sink_);
    // The model's concentration is the named dose plus the unknown one, so changing one dose keeps
    // the other dose's share.
    DrugIn(s_->model_, s_->hidden_->drug).Conc = s_->hidden_->named + s_->hidden_->unknown;
    ++revisions_.preparation;
    // The preparation revision is counted even when the typed text leaves the dose unchanged, but
    // only a changed dose is logged.
    if (dose != before)
        LogChange(std::string(name) + " " + LoggedConcentration(dose, ConcentrationOf::Drug) +
                  " M");
}

void Experiment::SetUpScenario() {
    ApplyVariation(s_->model_, session_->variation);
    // The copy is taken after the variation but before the starting bath, so it holds the varied
    // preparation without the scenario's drugs.
    s_->normalModel_ = s_->model_;
    s_->hidden_ = ApplyStartingBath(*session_, s_->model_);
    const Scenario& s = session_->scenario;
    // Each stimulus setting changes only when the scenario gives it; otherwise the current one
    // stays.
    if (s.stim)
        stimulus_.mode = *s.stim;
    if (s.amplitude)
        stimulus_.amplitudeText = *s.amplitude;
    if (s.duration)
        stimulus_.durationText = *s.duration;
    ++revisions_.preparation;
    ++revisions_.stimulus;
    LogChange(SessionLogText(*session_));
    LogStartingBath();
}

void Experiment::LogStartingBath() {
    for (const ScenarioDrug& d : session_->scenario.drugs)
        LogChange(DrugLogName(d.drug) + " " + LoggedConcentration(d.molar, ConcentrationOf::Drug) +
                  " M");
    for (const ScenarioIon& i : session_->scenario.ions)
        LogChange("external " + std::string(IonTable[IndexOf(i.ion)].name) + " " +
                  LoggedConcentration(i.millimolar, ConcentrationOf::Ion) + " mM");
}

void Experiment::ContinueScenario() {
    const std::string now = SessionLogText(*session_);
    const std::vector<LogEntry>& entries = log_.Entries();
    // Searches from the newest entry for the last scenario line, known by its prefix.
    const auto earlier = std::find_if(entries.rbegin(), entries.rend(), [](const LogEntry& e) {
        return e.kind == LogKind::Change && e.text.starts_with(SessionLogPrefix);
    });
    // Warns only when an earlier scenario line exists and differs. Either way the current session
    // and its starting bath are logged again.
    if (earlier != entries.rend() && earlier->text != now)
        Warn(sink_, " This experiment was recorded under " + earlier->text + ". It goes on under " +
                        now + ". ");
    LogChange(now);
    LogStartingBath();
}

} // namespace tav
