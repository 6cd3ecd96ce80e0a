#include "record_replay.h"

#include "analysis/analysis_run.h"
#include "base/drug_table.h"
#include "base/ion_table.h"
#include "experiment/experiment.h"
#include "experiment/experiment_file_reader.h"
#include "files/data_file.h"
#include "text/text_case.h"

#include <algorithm>
#include <charconv>
#include <vector>

namespace tav {

namespace {

using Refusal = Unexpected<std::string>;

// `text` without `prefix` and `suffix`; none when it does not have them.
std::optional<std::string> Between(std::string_view text, std::string_view prefix,
                                   std::string_view suffix) {
    if (text.size() < prefix.size() + suffix.size() || !text.starts_with(prefix) ||
        !text.ends_with(suffix))
        return std::nullopt;
    return std::string(text.substr(prefix.size(), text.size() - prefix.size() - suffix.size()));
}

std::optional<StimMode> StimModeIn(std::string_view text) {
    if (text == "stimulate nerve")
        return StimMode::Nerve;
    if (text == "stimulate muscle")
        return StimMode::Muscle;
    if (text == "no stimulus")
        return StimMode::None;
    return std::nullopt;
}

// The entries a fresh scenario's experiment writes itself, or that only name the records.
bool SetsNothing(std::string_view text) {
    return text == "new experiment" || text.starts_with("scenario \"");
}

// A drug or ion change of the log applied to `experiment`; false when the text is none. A change
// the scenario locks is not applied: the program would not have made it, so records made after
// it differ from the replay's.
bool ApplyBathChange(Experiment& experiment, std::string_view text) {
    const bool drugsLocked = experiment.Locked(ScenarioLock::Drugs);
    const bool ionsLocked = experiment.Locked(ScenarioLock::Ions);
    if (text == "all drugs washed out") {
        if (!drugsLocked)
            experiment.RemoveAllDrugs();
        return true;
    }
    if (text == "ions back to normal") {
        if (!ionsLocked)
            experiment.ResetIonsToNormal();
        return true;
    }
    if (const std::optional<std::string> dose =
            Between(text, std::string(UnknownDrugLogName) + " ", " M")) {
        experiment.ApplyUnknownDrug(*dose);
        return true;
    }
    for (const DrugRow& row : DrugTable) {
        const std::string prefix = std::string(row.dialogName) + " ";
        if (text.size() > prefix.size() && EqualIgnoringCase(text.substr(0, prefix.size()), prefix))
            if (const std::optional<std::string> dose =
                    Between(text.substr(prefix.size()), "", " M")) {
                if (!drugsLocked)
                    experiment.ApplyDrug(row.code, *dose);
                return true;
            }
    }
    if (const std::optional<std::string> ion = Between(text, "external ", " mM")) {
        const size_t blank = ion->find(' ');
        const std::optional<Ion> named =
            blank == std::string::npos ? std::nullopt : IonNamed(ion->substr(0, blank));
        if (!named)
            return false;
        const TypedIon typed{*named, ion->substr(blank + 1)};
        if (!ionsLocked)
            experiment.SetIons(std::span(&typed, 1));
        return true;
    }
    if (const std::optional<std::string> celsius = Between(text, "temperature ", " \u00B0C")) {
        float value = 0;
        const auto [end, ec] =
            std::from_chars(celsius->data(), celsius->data() + celsius->size(), value);
        if (ec != std::errc() || end != celsius->data() + celsius->size())
            return false;
        experiment.SetTemperature(value);
        return true;
    }
    return false;
}

// A stimulus entry (logged with the sweep that used it) taken into `stimulus`; false when the
// text is none.
bool TakeStimulus(StimulusSettings& stimulus, std::string_view text) {
    if (const std::optional<StimMode> mode = StimModeIn(text)) {
        stimulus.mode = *mode;
        return true;
    }
    if (const std::optional<std::string> nA = Between(text, "stimulus amplitude ", "")) {
        stimulus.amplitudeText = " " + *nA;
        return true;
    }
    if (const std::optional<std::string> ms = Between(text, "stimulus duration ", "")) {
        stimulus.durationText = " " + *ms;
        return true;
    }
    return false;
}

// Record n of two files, sample for sample.
bool SameRecord(ExperimentFileReader& handedIn, ExperimentFileReader& replay, int32_t n) {
    std::vector<int16_t> a(SampleBufferSize), b(SampleBufferSize);
    TAnalysisBlock blockA, blockB;
    if (!handedIn.Read(n, blockA, a) || !replay.Read(n, blockB, b))
        return false;
    const auto count = static_cast<size_t>(
        std::clamp(replay.Header().NumRecordSamples, 0, static_cast<int32_t>(SampleBufferSize)));
    return std::equal(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(count), b.begin());
}

// One press of "Do Sweep" through to the commit, as the program makes it.
bool RecordSweep(Experiment& experiment) {
    experiment.StartSweep();
    while (experiment.loopState() == LoopState::Sweep)
        experiment.RunSlice({});
    return experiment.CommitRecord(" ").has_value();
}

// The student's preparation, put through their log entry by entry beside their records.
class Replay {
public:
    Replay(const ScenarioSession& session, ExperimentFileReader& handedIn)
        : experiment_({}, {}, WorkFileName::Removed), handedIn_(handedIn),
          sessionText_(SessionLogText(session)) {}

    // The scenario's preparation made afresh; why not, when it cannot be.
    std::optional<std::string> Start(const ScenarioSession& session) {
        if (!experiment_.NewExperiment().has_value())
            return "no work file can be made in the temporary folder for the replay";
        experiment_.TakeNormalModel();
        if (!experiment_.StartScenario(session).has_value())
            return "no work file can be made in the temporary folder for the replay";
        stimulus_ = experiment_.stimulus();
        const ExperimentFileReader fresh = ExperimentFileReader::Over(experiment_);
        if (handedIn_.Header().NumChannels != fresh.Header().NumChannels ||
            handedIn_.Header().NumRecordSamples != fresh.Header().NumRecordSamples)
            return "its records are not laid out as this preparation's (channels or samples per "
                   "record differ)";
        return std::nullopt;
    }

    // The log's entry number `line` replayed; why the records are not this preparation's, when
    // they are not.
    std::optional<std::string> Take(const LogEntry& entry, int32_t line) {
        if (entry.kind == LogKind::Record)
            return Sweep();
        if (entry.text.starts_with("scenario \"") && entry.text != sessionText_)
            return "its log tells of " + entry.text + ", not of " + sessionText_;
        if (SetsNothing(entry.text) || TakeStimulus(stimulus_, entry.text) ||
            ApplyBathChange(experiment_, entry.text))
            return std::nullopt;
        return "its log's entry " + std::to_string(line) + " (" + entry.text +
               ") cannot be replayed";
    }

    // What the replay made, once every entry is taken; why the records are not this
    // preparation's, when the file holds records the log does not tell of.
    Expected<ReplayedRecords, std::string> Finish() const {
        if (records_ < handedIn_.Header().NumRecords)
            return Refusal("record " + std::to_string(records_ + 1) +
                           " is in no log: it was not made by this student's preparation");
        ReplayedRecords replayed;
        replayed.records = records_;
        if (nerveSweeps_ > 0)
            replayed.trueQuanta = quanta_ / nerveSweeps_;
        replayed.expectedMinisPerRecord = experiment_.ExpectedMinisPerRecord();
        replayed.reversalMv = experiment_.EndPlateReversalMv();
        return replayed;
    }

private:
    std::optional<std::string> Sweep() {
        const int32_t n = records_ + 1;
        if (n > handedIn_.Header().NumRecords)
            return "its log tells of record " + std::to_string(n) +
                   ", which its records do not hold";
        // A stimulus the scenario locks stays the scenario's.
        if (!experiment_.Locked(ScenarioLock::Stimulus))
            experiment_.setStimulus(stimulus_);
        if (!RecordSweep(experiment_))
            return "record " + std::to_string(n) + " could not be replayed";
        records_ = n;
        ExperimentFileReader made = ExperimentFileReader::Over(experiment_);
        if (!SameRecord(handedIn_, made, n))
            return "record " + std::to_string(n) +
                   " differs from what this student's preparation makes";
        if (experiment_.stimulus().mode == StimMode::Nerve) {
            quanta_ += experiment_.LastSweepQuanta().evoked;
            ++nerveSweeps_;
        }
        return std::nullopt;
    }

    Experiment experiment_;
    ExperimentFileReader& handedIn_;
    std::string sessionText_;
    StimulusSettings stimulus_; // as the log last told it
    int32_t records_ = 0;
    double quanta_ = 0; // the nerve stimulus released in all
    int32_t nerveSweeps_ = 0;
};

} // namespace

Expected<ReplayedRecords, std::string> ReplayAndCompare(const ScenarioSession& session,
                                                        const ExperimentLog& log,
                                                        const std::filesystem::path& records) {
    FileResultOf<ExperimentFileReader> handedIn = ExperimentFileReader::Open(records, {});
    if (!handedIn)
        return Refusal("its records " + records.string() +
                       " cannot be read: " + handedIn.error().reason);
    Replay replay(session, *handedIn);
    if (std::optional<std::string> refused = replay.Start(session))
        return Refusal(std::move(*refused));
    int32_t line = 0;
    for (const LogEntry& entry : log.Entries())
        if (std::optional<std::string> refused = replay.Take(entry, ++line))
            return Refusal(std::move(*refused));
    return replay.Finish();
}

} // namespace tav
