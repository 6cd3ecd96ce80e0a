#pragma once

// The experiment: the one owner of the work file and its header, the channels as the file keeps
// them, the analysis block, the model and its normal copy, the random generator, the sample
// buffer, the stimulus settings and the main loop's state. What a display shows (its strips,
// cursors and list of records) is the display's own. It offers the procedure as operations (new,
// sweep in slices, commit, select and read records, cursor readout, drugs and ions, save, load, a
// seed and a teacher's scenario); the window turns events into intents and operations and renders
// what revisions() says changed, tavsim drives them from a command line, and tests drive them with
// no window at all. The experiment alone sets its loop state.
//
// Texts for the student go to the warning sink, each failure once; every file operation also
// returns a FileResult for the caller to decide on its cause.

#include "abandon_reason.h"
#include "analysis/records_source.h"
#include "base/drug_table.h"
#include "base/file_error.h"
#include "base/ion_table.h"
#include "base/stimulus.h"
#include "base/warning_sink.h"
#include "classroom/scenario_session.h"
#include "display/display_list.h"
#include "experiment_log.h"
#include "experiment_values.h"
#include "left_over_work_files.h"
#include "loop_state.h"
#include "records_copy.h"
#include "revisions.h"
#include "sweep_train.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tav {

enum class RecordsToLoad : uint8_t;

// One sample of a running sweep that can now be plotted: the sample after it exists.
struct SweepSample {
    int32_t channel = 0; // the channel record it belongs to
    float x = 0;         // its sample index within the channel
    int16_t value = 0;   // in converter counts, as computed (not clipped)
    bool first = false;  // the first sample of the sweep
};
using SampleCallback = std::function<void(const SweepSample&)>;

// A record read for the display: an overlay or the selected record (read last), now in the
// sample buffer and the analysis block.
enum class RecordRole : uint8_t { Overlay, Selected };
using RecordCallback = std::function<void(RecordRole)>;

// The readout at the readout cursor, measured from the zero-time cursor.
struct CursorIndexes {
    int32_t readout = 0;  // the readout cursor's sample index
    int32_t zeroTime = 0; // the zero-time cursor's sample index
};

struct CursorReadout {
    float time = 0;                // s
    std::array<float, 2> values{}; // per channel, in the channel's units above its zero level
    int32_t channels = 1;
};

// Whether the work file keeps its name in its folder while it is open (the window's), or is
// removed from the folder as soon as it is made, so that nothing is left behind when the process
// is killed (a tool's).
enum class WorkFileName : uint8_t { Kept, Removed };

// The stimulus a sweep was made with, as the log last told it.
struct LoggedStimulus {
    StimMode mode = StimMode::None;
    float amplitude = 0; // A
    float duration = 0;  // s
};

// Where the log of the experiment file `experimentFile` is kept: beside it, as NAME.log (a name
// too long for the folder is shortened as FittedName does, the same way at Save and Load).
[[nodiscard]] std::filesystem::path LogPathFor(const std::filesystem::path& experimentFile);

class Experiment {
public:
    // No work file exists until NewExperiment. `workFolder` empty: the system's temporary folder.
    explicit Experiment(WarningSink sink, std::filesystem::path workFolder = {},
                        WorkFileName name = WorkFileName::Kept);
    // Writes the header, closes and deletes the work file.
    ~Experiment();
    Experiment(const Experiment&) = delete;
    Experiment& operator=(const Experiment&) = delete;

    // --- Life ---
    // A fresh experiment in a new work file (the old one is closed and deleted first): header,
    // channels and model defaults, header written, nothing unsaved, a train of sweeps stopped, a
    // full redraw due, the layout revision grown (displays start over). Leaves the loop state and
    // the normal model alone.
    [[nodiscard]] FileResult NewExperiment();
    // The normal model becomes the present one (once, at start-up, after NewExperiment).
    void TakeNormalModel();
    // Writes the header, closes and deletes the work file. Nothing more can be recorded.
    [[nodiscard]] FileResult Close();
    // Close for a program asked to end by the system (a logout, a shutdown): with records that
    // are in no experiment file, the work file is kept, with its log beside it (work_file_log.h),
    // for the next start to offer; otherwise as Close. A work file without a name in its folder
    // (WorkFileName::Removed) cannot be kept.
    [[nodiscard]] FileResult CloseKeepingUnsaved();
    [[nodiscard]] bool hasWorkFile() const;

    // --- What changed ---
    [[nodiscard]] const Revisions& revisions() const { return revisions_; }

    // --- Main loop: intents from the window, the step its next tick performs ---
    [[nodiscard]] LoopState loopState() const { return loopState_; }
    // Going: the window sends the intents below instead. Kept until every view has switched.
    void setLoopState(LoopState state) { loopState_ = state; }
    // A sweep starts at the next tick. False, and nothing changes, while a sweep runs.
    bool RequestSweep();
    // "Do Sweep" with a repeat count: a train of `count` sweeps `interval` seconds apart (see
    // SweepTrain), the first starting at the next tick. False, and nothing changes, while a
    // sweep runs.
    bool RequestSweeps(int32_t count, double interval);
    // The train makes no further sweep; the one under way is finished and recorded.
    void StopSweeps() { train_.Stop(); }
    [[nodiscard]] const SweepTrain& sweepTrain() const { return train_; }
    // At an idle tick: the train's next sweep starts at the next tick once its time has come.
    // True when it does.
    bool StartDueSweep();
    // The seconds clock the train's intervals are measured on; by default the system's
    // monotonic clock.
    void setSecondsClock(std::function<double()> clock) { seconds_ = std::move(clock); }
    // The one rule for breaking into a running sweep (AbandonsSweep): true when the event may go
    // on, because no sweep runs or the sweep was abandoned; an abandoned sweep is not recorded,
    // and the selected record is drawn anew at the next tick. False: the sweep runs on and the
    // event is refused.
    bool AbandonSweep(AbandonReason reason);
    // Erase and draw every listed record again at the next tick; a running sweep is abandoned.
    void RequestRedraw();
    // Record `n` (held within the records) becomes the selected one and is shown at the next
    // tick, after AbandonSweep(reason). False when the rule refused it.
    bool SelectRecord(int32_t n, AbandonReason reason);
    // The selected record is shown again at the next tick (cursor lines redrawn, records not yet
    // drawn added), after AbandonSweep(reason). False when the rule refused it.
    bool RequestRecordShown(AbandonReason reason);
    // The readout follows the cursors at the next tick, unless the records are to be shown first
    // (which shows it too).
    void RequestReadout();
    // The step `step` is done: showing the records leads to the readout (to idling when there is
    // none), the readout to idling. A step changed meanwhile by an intent is left as it is.
    void StepDone(LoopState step);
    // Erase and draw every listed record again when the display next shows records.
    void MarkForRedraw() { redrawDue_ = true; }
    // A full redraw is due (after an abandoned sweep, a new experiment, MarkForRedraw): the
    // display erases before it shows records, and ReadListedRecords draws every listed one.
    [[nodiscard]] bool RedrawDue() const { return redrawDue_; }

    // --- Sweep ---
    [[nodiscard]] const StimulusSettings& stimulus() const { return stimulus_; }
    // The stimulus controls; the log records what a sweep used when it is committed.
    void setStimulus(StimulusSettings stimulus);
    // Empties the buffer, sets the sweep's calibration and asks the model for a new sweep.
    void StartSweep();
    // Computes the next slice, then hands `plot` each sample that can now be plotted, in buffer
    // order; once the sweep is complete the loop state becomes LoopState::CommitRecord. Stops early
    // when the loop state is changed meanwhile (a message box during the slice ends the sweep).
    void RunSlice(const SampleCallback& plot);
    // Stores the finished sweep as the next record, with `identText` (cut to 16 characters) as
    // its ident, and writes the header; it becomes the current record and is unsaved. The log
    // gains the stimulus settings that differ from the last logged ones, then the record. A sweep
    // the work file cannot take is not counted (RecordNotWritten, the student told why) and the
    // loop state returns to LoopState::ShowRecord; a header that cannot be written is told once
    // (HeaderNotWritten) while the record counts.
    [[nodiscard]] FileResult CommitRecord(const std::string& identText);

    // Stores `samples` (one channel's record) as the next record, as a commit of a sweep with
    // interval `dt` and this ident would: for records made elsewhere than in a sweep.
    [[nodiscard]] FileResult CommitSamples(std::span<const int16_t> samples, float dt,
                                           const std::string& ident);

    // --- Records ---
    // Record `n` becomes the selected one (the display lists it in its own display list).
    void SelectRecord(int32_t n);
    // Reads every record of the display's `list` still to be drawn (all of them when a redraw
    // is due or the list asks for one), calling `draw` after each with the buffer set, the
    // selected one last; then the redraw is done.
    void ReadListedRecords(TDisplayList& list, const RecordCallback& draw);
    // The readout of the record in the buffer at the readout cursor, timed from the zero-time
    // cursor.
    [[nodiscard]] CursorReadout ReadCursor(CursorIndexes cursors) const;
    // Rewrites the selected record's ident (cut to 16 characters) in the work file. A label the
    // work file does not take is told (RecordNotWritten); with no record selected nothing is
    // written and nothing told (NoRecordSelected).
    [[nodiscard]] FileResult SetRecordIdent(const std::string& text);
    // The experiment's comment line; the header is written at the next WriteChangedHeader.
    void SetIdentLine(const std::string& text);
    [[nodiscard]] FileResult WriteChangedHeader();
    // Channel `channel`'s zero level (counts; the channel held within 0..1), which the header
    // stores. Returns the level it had.
    int32_t SetZeroLevel(int32_t channel, int32_t level);

    // --- Drugs and ions ---
    // A scenario's hidden drug applied by its own name is kept apart from its dose as the
    // unknown drug: these tell and set the named dose alone, the model acting on both.
    [[nodiscard]] float DrugConcentration(Drug drug) const;
    // The concentration typed in the dialog, read by ReadConcentration (a bare number in mol/l):
    // a blank text keeps it, a text that cannot be read keeps it and is told to the warning sink.
    void ApplyDrug(Drug drug, std::string_view typed);
    // Every drug washed out, the unknown drug too.
    void RemoveAllDrugs();
    // The external concentrations typed for the ions given (read by ReadConcentration in
    // mmol/l); every other ion keeps its concentration. A blank text keeps its ion's
    // concentration, and so does one that cannot be read, told to the warning sink. Only real
    // changes are logged.
    void SetIons(std::span<const TypedIon> typedExternal);
    // Internal and external concentrations of every ion back to the normal model's.
    void ResetIonsToNormal();
    // The status memo's lines; the unknown drug's as "X= %.4gM".
    [[nodiscard]] std::vector<std::string> StatusLines() const;
    // The bath temperature (degrees Celsius) and the RT/F it gives.
    void SetTemperature(float celsius);

    // --- Seed and scenario ---
    // Sweeps draw their random numbers from `seed`: each record's afresh from the seed and the
    // record's number, so that the same seed and actions give the same records and an experiment
    // opened again goes on as it would have. Without a seed, one fixed sequence drawn from the
    // program's start, so every run without a seed makes the same records.
    void SetSeed(std::optional<uint32_t> seed) { seed_ = seed; }
    [[nodiscard]] std::optional<uint32_t> Seed() const { return seed_; }
    // Runs `session` from now on: its seed, then a fresh experiment (NewExperiment) of the
    // session's preparation with the scenario's starting bath and stimulus, its normal model that
    // preparation without drugs, and the log telling the scenario, student and seed. Every later
    // NewExperiment starts the scenario again; Load and Recover go on with it.
    FileResult StartScenario(ScenarioSession session);
    // The session running; null without a scenario.
    [[nodiscard]] const ScenarioSession* ActiveScenario() const {
        return session_ ? &*session_ : nullptr;
    }
    // Whether the scenario locks these controls (false without a scenario).
    [[nodiscard]] bool Locked(ScenarioLock lock) const;
    // Whether the scenario has an unknown drug, applied as UnknownDrugLabel.
    [[nodiscard]] bool HasUnknownDrug() const;
    // The unknown drug's concentration as applied by ApplyUnknownDrug (mol/l; 0 without one).
    [[nodiscard]] float UnknownDrugConcentration() const;
    // The concentration typed for the unknown drug (as ApplyDrug reads it), logged as "drug X";
    // nothing without an unknown drug. The drug's own name appears nowhere.
    void ApplyUnknownDrug(std::string_view typed);

    // --- Experiment files ---
    // Copies the records into an experiment file, then the log beside it as LogPathFor(path),
    // its first line the records' fingerprint (LogFileText), written never through a link: a link
    // or another user's file where the log goes is first moved aside as NAME.refused.log, with a
    // warning saying where (LogNotWritten, told, when it cannot be);
    // once the records are saved nothing is unsaved any more, even when the log could not be
    // written (LogNotWritten, the student told why) or the files are in place but not confirmed
    // on disk (NotConfirmed, told once). A log refused at Load that lies where the log goes is
    // first kept beside it as NAME.refused.log (see SetAside), with a warning saying where; when
    // it cannot be kept, the log is not written (LogNotWritten). The loop state becomes
    // LoopState::ShowRecord either way.
    [[nodiscard]] FileResult Save(const std::filesystem::path& path);
    // The log written beside the experiment file `experimentFile` just written, whose records
    // have the RecordsFingerprint `fingerprint`, as Save writes it: for a writer of experiment
    // files other than Save. LogNotWritten (told) when it is not written; a failure marked
    // `replaced` when it is in place but not confirmed on disk (not told).
    [[nodiscard]] FileResult WriteLogBeside(const std::filesystem::path& experimentFile,
                                            uint64_t fingerprint);
    // A fresh experiment holding the file's records and channel calibration, showing record 1 over
    // the whole record. A refused file leaves the experiment as it was (NotLoaded); a failure to
    // make the new work file gives WorkFileNotCreated. The log beside the file is taken over when
    // it names the fingerprint of the records loaded and tells of as many records; one that does
    // not (a stale log, another file's, one without a fingerprint line, a link, another owner's)
    // is kept aside as the refused log, with a warning, and the log starts afresh. No log beside
    // the file: a fresh log.
    [[nodiscard]] FileResult Load(const std::filesystem::path& path);
    // Save and Load in three steps, for a caller that copies the records on another thread so
    // that it goes on meanwhile: Begin... takes what the copy needs, RecordsCopy::Run copies, and
    // Finish... takes the outcome in, telling what Save and Load tell and leaving the experiment
    // as they leave it, except that a save keeps the selected record. In between the records
    // are held (RecordsHeld): no sweep starts (RequestSweep refuses, a train waits), and the
    // caller changes nothing of the records, the preparation, the log or the experiment itself
    // (no New, Load, Save, scenario or Close) until it has finished the copy.
    // BeginSave abandons a running sweep first.
    [[nodiscard]] RecordsCopy BeginSave(const std::filesystem::path& path);
    [[nodiscard]] FileResult FinishSave(RecordsCopy& copy);
    // A refused file is refused as Load refuses it, with nothing held; otherwise the fresh
    // experiment the records go into is made at once.
    [[nodiscard]] FileResultOf<RecordsCopy> BeginLoad(const std::filesystem::path& path);
    [[nodiscard]] FileResult FinishLoad(RecordsCopy& copy);
    [[nodiscard]] bool RecordsHeld() const { return heldFor_.has_value(); }
    // While the records are held: the copy's kind and file.
    struct HeldRecords {
        RecordsCopy::Kind kind = RecordsCopy::Kind::Save;
        std::filesystem::path file;
    };
    [[nodiscard]] const std::optional<HeldRecords>& HeldFor() const { return heldFor_; }
    // The experiment file last saved or loaded; empty for a fresh or recovered experiment.
    [[nodiscard]] const std::filesystem::path& ExperimentFile() const { return experimentFile_; }

    // --- The log ---
    [[nodiscard]] const ExperimentLog& Log() const { return log_; }
    // The time of day for new log entries ("14:02:31"). By default the system's local time.
    void setClock(std::function<std::string()> clock) { clock_ = std::move(clock); }
    // A log found beside a loaded file that was not taken over, with the reason; both empty when
    // there is none.
    [[nodiscard]] const std::string& RefusedLog() const { return refusedLog_; }
    [[nodiscard]] const std::string& RefusedLogReason() const { return refusedLogReason_; }
    // The work files that copies of the program left behind in `folder`, oldest first, each held
    // locked until it goes (FindLeftOverWorkFiles).
    [[nodiscard]] static std::vector<LeftOverWorkFile>
    LeftOverWorkFiles(const std::filesystem::path& folder);
    // A work file that a copy of the program left behind, taken in as Load does, except that its
    // records count as unsaved (they are in no experiment file) and the header is written at
    // once, so that the new work file counts them on disk. Every whole record the file holds is
    // taken, also those its header did not count yet. The log kept beside it is taken over when
    // it tells of as many records; otherwise the log starts afresh. NotLoaded and
    // WorkFileNotCreated as for Load; taken in, but with the left-over file still needed:
    // HeaderNotWritten when no header counts the records, RecordNotWritten when fewer than
    // `records` came over.
    [[nodiscard]] FileResult Recover(const std::filesystem::path& path, int32_t records);

    // --- The records and the preparation, as values ---
    [[nodiscard]] int32_t NumRecords() const;
    [[nodiscard]] int32_t NumChannels() const;
    // Samples per channel in a record, and the time between two of them (s).
    [[nodiscard]] int32_t SamplesPerChannel() const;
    [[nodiscard]] double SampleInterval() const;
    // Channel `channel` (held within the channels): its name, units, scale and zero level.
    [[nodiscard]] ChannelCalibration Channel(int32_t channel) const;
    // The selected record (0 before the first), and the record last read into the buffer.
    [[nodiscard]] int32_t CurrentRecord() const;
    [[nodiscard]] RecordRead LastRead() const;
    // Records made or loaded that are in no experiment file yet.
    [[nodiscard]] bool Unsaved() const;
    // A new experiment's comment line.
    [[nodiscard]] static std::string_view DefaultIdentLine();
    // The experiment's comment line, and the characters the header keeps of it.
    [[nodiscard]] std::string IdentLine() const;
    [[nodiscard]] int32_t IdentLineRoom() const;
    // The sample buffer: the record last read or the sweep under way, the channels' samples
    // interleaved (ChannelCalibration::place).
    [[nodiscard]] std::span<const int16_t> SampleBuffer() const;
    // Reads record n into the buffer (for printing and tools). False when it cannot.
    [[nodiscard]] bool ReadRecordAt(int32_t n);
    // Record n read into a value of its own: the buffer, the analysis block, the channels and
    // the header are left as they are.
    [[nodiscard]] RecordValues ReadRecordValues(int32_t n) const;
    // The bath's ions (mmol/l) and the reversal potential (mV) an ion would have at the bath's
    // temperature for other concentrations; not finite without a logarithm.
    [[nodiscard]] BathIons Ions() const;
    [[nodiscard]] double ReversalPotentialMv(Ion ion, float external, float internal) const;
    // The end-plate channel's reversal potential (mV) and the spontaneous potentials a record is
    // expected to hold in this bath.
    [[nodiscard]] double EndPlateReversalMv() const;
    [[nodiscard]] double ExpectedMinisPerRecord() const;
    // The quanta the last sweep released: the nerve stimulus's and the spontaneous ones.
    [[nodiscard]] SweepQuanta LastSweepQuanta() const;
    // The records as they stand, for an analysis that reads them through its own open of the
    // work file, on a thread of its own.
    [[nodiscard]] RecordsSource AnalysisSource() const;

private:
    // After the copy of a save (`saved` its outcome, `fingerprint` that of the records written):
    // the loop state, the unsaved flag, the file's name and its log, as Save tells.
    [[nodiscard]] FileResult SavedTo(const std::filesystem::path& path, FileResult saved,
                                     uint64_t fingerprint);
    // Tells the messages a copy kept and lets the records go.
    void ReleaseRecords(const RecordsCopy& copy);
    // After `records` records came into a fresh experiment: views start over and redraw.
    void TookInRecords();
    // After a load of `records` records from `path` (`fingerprint` that of the records as the
    // file holds them): nothing unsaved, the file's name, its log if it belongs to them.
    void LoadedFrom(const std::filesystem::path& path, int32_t records, uint64_t fingerprint);
    // Load's copy into a fresh experiment: the records taken in, or a failure with nothing loaded.
    // `fingerprint`, when given, receives the RecordsFingerprint of the records taken in.
    [[nodiscard]] FileResult LoadInto(const std::filesystem::path& path, int32_t& records,
                                      RecordsToLoad which, uint64_t* fingerprint = nullptr);
    // The log kept beside a left-over work file, when it tells of `records` records.
    [[nodiscard]] static std::optional<ExperimentLog>
    KeptWorkFileLog(const std::filesystem::path& workFile, int32_t records);
    // Unsaved records or none; the file facet changes when it flips.
    void SetUnsaved(bool unsaved);
    // Writes the work file's header block; a failure is told once until a write succeeds again.
    [[nodiscard]] FileResult WriteHeader();
    // The clock's time for a log entry (empty without a clock).
    [[nodiscard]] std::string Now() const;
    void AddLogEntry(std::string clock, int32_t record, LogKind kind, std::string text);
    // A change entry preceding the next record.
    void LogChange(std::string text);
    // Begins the log anew from `earlier` (empty unless a log is taken over), drops any refused
    // log, and adds the change `text`.
    void StartLog(std::string text, ExperimentLog earlier = {});
    // Stimulus settings of the sweep just made that differ from the last logged ones.
    void LogStimulus();
    // After a load of `records` records of fingerprint `fingerprint` (RecordsFingerprint): the
    // log beside `path` taken over when it names that fingerprint and tells of that many records,
    // otherwise kept aside as the refused log. A link there is never read, nor a log of another
    // owner than the experiment file's.
    void TakeLogBeside(const std::filesystem::path& path, int32_t records, uint64_t fingerprint);
    // The session's preparation, bath and stimulus set on a fresh experiment, and logged.
    void SetUpScenario();
    // The scenario's bath at the start, as log entries.
    void LogStartingBath();
    // After a load or recovery: the log tells that the session goes on, and the student is
    // warned when the log tells of another scenario, student or seed.
    void ContinueScenario();
    // `dose` (the hidden drug's named or unknown part) to the typed concentration, logged as
    // `name`, the model holding the sum of both parts.
    void ApplyHiddenDose(float& dose, std::string_view typed, std::string_view name);
    // Before the log is written to `logPath`: a refused log there is kept aside, as Save tells.
    // False when it is there and could not be kept.
    bool KeepRefusedLog(const std::filesystem::path& logPath);
    // Before the log is written to `logPath`: a link there, or a file of another user, is moved
    // aside as NAME.refused.log, with a warning saying where. False, told, when it could not be.
    bool SetAsideForeignLog(const std::filesystem::path& logPath);

    // What the experiment keeps of the file format and the model (experiment_state.h).
    struct State;
    friend struct ExperimentInside;
    std::unique_ptr<State> s_;
    WarningSink sink_;
    std::filesystem::path workFolder_;
    WorkFileName workFileName_;
    bool redrawDue_ = true;
    StimulusSettings stimulus_;
    LoopState loopState_ = LoopState::Idle;
    ExperimentLog log_;
    Revisions revisions_;
    std::function<std::string()> clock_;
    std::function<double()> seconds_;
    SweepTrain train_;
    std::string refusedLog_;
    std::string refusedLogReason_;
    std::filesystem::path refusedLogPath_; // where the refused log lies until a Save keeps it
    std::optional<LoggedStimulus> loggedStimulus_; // none since the log began
    std::filesystem::path experimentFile_;
    std::optional<uint32_t> seed_;
    std::optional<ScenarioSession> session_;
    bool headerWriteFailing_ = false;    // the last header write failed and the student was told
    std::optional<HeldRecords> heldFor_; // a save's or load's copy runs elsewhere
    int32_t sweepPos_ = 0;               // next buffer position to hand out, from 1
    int32_t sweepChannel_ = 0;           // channel of that position's predecessor
    float sweepX_ = 0;                   // its sample index within the channel
};

} // namespace tav
