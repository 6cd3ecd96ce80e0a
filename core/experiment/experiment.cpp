/*
 * The Experiment object owns the open work file (header, channels, analysis block and sample
 * buffer), the model and stimulus settings, and the experiment's log. Sweeps move through a loop
 * state: a request sets StartSweep, StartSweep resets the buffer, RunSlice plots samples until
 * CommitRecord, and committing appends the record, logs it and returns to ShowRecord, then
 * ShowCursor and Idle through StepDone. Each change bumps the revision counter of the area it
 * touches (records, selection, layout, file, log, preparation, stimulus). Save and Load run either
 * at once or through a RecordsCopy, and between the Begin and Finish calls heldFor_ refuses new
 * sweeps. Every save writes the log beside the experiment file, and every load takes over the log
 * found there only when its record count and fingerprint match.
 */
#include "experiment.h"

#include "concentration_text.h"
#include "display_math.h"
#include "files/experiment_file.h"
#include "files/file_name_limit.h"
#include "files/file_ptr.h"
#include "files/new_experiment.h"
#include "files/regular_input.h"
#include "files/set_aside.h"
#include "files/whole_file.h"
#include "files/work_file.h"
#include "files/work_file_log.h"
#include "files/work_file_messages.h"
#include "model/seed_streams.h"
#include "model/sweep.h"
#include "preparation.h"
#include "text_case.h"
#include "text_numbers.h"
#include "truncation.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <exception>
#include <sys/stat.h>
#include <unistd.h>

namespace tav {

namespace fs = std::filesystem;

namespace {

// A log larger than this is not read: no experiment's log comes near it.
constexpr uintmax_t LargestLog = uintmax_t{16} << 20;

// The wall-clock time as HH:MM:SS, or an empty string when localtime_r fails, since the buffer
// starts empty. It is the default clock_ behind Now.
std::string LocalClock() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char text[16] = "";
    if (localtime_r(&now, &local) != nullptr)
        std::strftime(text, sizeof text, "%H:%M:%S", &local);
    return text;
}

// Seconds on the steady clock; only differences between two readings mean anything. It is the
// default seconds_ used by the sweep train.
double MonotonicSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A lowered copy, character by character through AsciiLower: "Tubocurarine" becomes "tubocurarine"
// in log lines.
std::string LowerCase(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        c = AsciiLower(c);
    return lower;
}

// "1 record", "2 records".
std::string RecordsText(int32_t count) {
    return std::to_string(count) + (count == 1 ? " record" : " records");
}

// StimMode::None, and any value outside the three cases, both give "no stimulus".
std::string StimulusModeText(StimMode mode) {
    switch (mode) {
    case StimMode::Nerve:
        return "stimulate nerve";
    case StimMode::Muscle:
        return "stimulate muscle";
    case StimMode::None:
        break;
    }
    return "no stimulus";
}

// The whole text of the log at `path`, none when there is no log; a failure's reason says why
// it could not be read.
FileResultOf<std::optional<std::string>> ReadLogFile(const fs::path& path) {
    // symlink_status makes a dangling link count as present, so LogPlaceProblem can refuse it. An
    // error from the status call gives a status that does not exist, which is read as no log.
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(path, ec)))
        return std::nullopt;
    FileResultOf<FilePtr> file = OpenRegularInput(path);
    if (!file)
        return Unexpected(std::move(file.error()));
    std::string text;
    // Read in 64 KiB chunks. The size test runs after each append, so the text never grows more
    // than one chunk past LargestLog (16 << 20 bytes) before it is refused.
    char chunk[65536];
    size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, file->get())) > 0) {
        text.append(chunk, n);
        if (text.size() > LargestLog)
            return Failed(FileFailure::Refused, path, 0, "it is too large to be a log");
    }
    // fread returning 0 means either the end or an error; ferror tells them apart.
    if (std::ferror(file->get()))
        return Failed(FileFailure::NotRead, path, 0, "it could not be read");
    return text;
}

// Why the thing at `logPath` is not read as the log of `experimentFile`: a link (never
// followed to a log), or a file of another owner than the experiment file's. Empty when it may
// be read, or when nothing is there.
std::string LogPlaceProblem(const fs::path& logPath, const fs::path& experimentFile) {
    // lstat, not stat, so a link is seen as a link. When nothing is there the answer is empty, and
    // ReadLogFile reports the log as absent.
    struct stat log {};
    if (::lstat(logPath.c_str(), &log) != 0)
        return {};
    if (S_ISLNK(log.st_mode))
        return "it is a symbolic link, and a log is never read or written through a link";
    struct stat owner {};
    // The owner test applies only to a regular file, and only when the experiment file itself can
    // be stat'ed; otherwise there is no objection.
    if (S_ISREG(log.st_mode) && ::stat(experimentFile.c_str(), &owner) == 0 &&
        log.st_uid != owner.st_uid)
        return "it belongs to another user than the experiment file";
    return {};
}

// What stands at `logPath` that the log may not replace: a link, or a file of another user.
// Empty when nothing or a regular file of this process's user is there.
std::string ForeignLogPlace(const fs::path& logPath) {
    // This compares with the process's effective user, whereas LogPlaceProblem compares with the
    // experiment file's owner: the first guards writing, the second guards reading.
    struct stat log {};
    if (::lstat(logPath.c_str(), &log) != 0)
        return {};
    if (S_ISLNK(log.st_mode))
        return "is a symbolic link, never written through";
    if (S_ISREG(log.st_mode) && log.st_uid != ::geteuid())
        return "belongs to another user";
    return {};
}

} // namespace

// "/data/run.dat" has the stem "run" and gives "/data/run.log", while "/data/a.log" keeps "a.log"
// and gives "a.log.log". The name is passed through FittedName with the folder's name limit.
fs::path LogPathFor(const fs::path& experimentFile) {
    // An experiment file that itself ends in ".log" keeps it: its log goes to NAME.log.log.
    const bool keepsItsEnding = experimentFile.extension() == ".log";
    const fs::path stem = keepsItsEnding ? experimentFile.filename() : experimentFile.stem();
    const fs::path folder = experimentFile.parent_path();
    return folder / FittedName(stem.string(), ".log", FileNameLimit(folder));
}

// The buffer starts at SampleBufferSize zeros. Both clocks are checked before use, so an empty
// clock_ gives empty times and an empty seconds_ means no timed sweeps.
Experiment::Experiment(WarningSink sink, fs::path workFolder, WorkFileName name)
    : sink_(std::move(sink)), workFolder_(std::move(workFolder)), workFileName_(name),
      buffer_(SampleBufferSize, 0), clock_(LocalClock), seconds_(MonotonicSeconds) {}

std::string Experiment::Now() const {
    return clock_ ? clock_() : std::string();
}

// Every entry bumps the log revision before it is stored, so a display sees the new entry at its
// next check.
void Experiment::AddLogEntry(std::string clock, int32_t record, LogKind kind, std::string text) {
    ++revisions_.log;
    log_.Add({std::move(clock), record, kind, std::move(text)});
    // A window's work file keeps its log beside it as it grows, so that a crash leaves both for
    // the next start. A log that cannot be written there costs only its recovery: the records
    // and the log in memory are whole, and saving writes the log beside the experiment file.
    if (workFileName_ != WorkFileName::Kept || !hasWorkFile())
        return;
    // Only the new line is appended. If that fails, the whole log is written again from memory,
    // and a failure of that rewrite is ignored.
    if (!workLog_.Append(header_.FileName, LogLine(log_.Entries().back()) + "\n"))
        (void)workLog_.Restart(header_.FileName, log_.Text());
}

void Experiment::LogChange(std::string text) {
    // A change is logged against the record the next sweep will get: with 3 records, a drug change
    // is logged for record 4.
    AddLogEntry(Now(), header_.NumRecords + 1, LogKind::Change, std::move(text));
}

// Replaces the whole log and forgets any refused log and the last logged stimulus. Because
// loggedStimulus_ is reset, the next recorded sweep logs its mode, amplitude and duration all
// again.
void Experiment::StartLog(std::string text, ExperimentLog earlier) {
    ++revisions_.log;
    workLog_.Close(); // the log's file is written whole again at the entry below
    log_ = std::move(earlier);
    refusedLog_.clear();
    refusedLogReason_.clear();
    refusedLogPath_.clear();
    loggedStimulus_.reset();
    LogChange(std::move(text));
}

// Logs only what differs from the stimulus last logged, or all three settings after StartLog. The
// entries carry the record count at the time of the call; CommitRecord calls this after the
// append, so they belong to the new record.
void Experiment::LogStimulus() {
    const LoggedStimulus now{stimulus_.mode, model_.StimAmplitude, model_.StimDuration};
    std::optional<std::string> clock; // read once, when the first entry needs it
    const int32_t record = header_.NumRecords;
    auto add = [&](std::string text) {
        if (!clock)
            clock = Now();
        AddLogEntry(*clock, record, LogKind::Change, std::move(text));
    };
    const bool first = !loggedStimulus_.has_value();
    if (first || loggedStimulus_->mode != now.mode)
        add(StimulusModeText(now.mode));
    // The amplitude is held in amperes: 5e-8 A is logged as "50 nA". Likewise the duration, in
    // seconds, is multiplied by 1e3: 0.0005 s becomes "0.5 ms".
    if (first || loggedStimulus_->amplitude != now.amplitude)
        add("stimulus amplitude " + FormatGeneral(now.amplitude * 1e9L, 4) + " nA");
    if (first || loggedStimulus_->duration != now.duration)
        add("stimulus duration " + FormatGeneral(now.duration * 1e3L, 4) + " ms");
    loggedStimulus_ = now;
}

// Decides whether the log beside a loaded file is taken over. The first reason found wins, in this
// order: place problem, read failure, parse problem, record count, missing fingerprint,
// fingerprint mismatch. A log that passes every test continues, with a "loaded NAME" entry. A
// refused log gives a fresh log, and its text and path are kept so that a later save can set the
// file aside.
void Experiment::TakeLogBeside(const fs::path& path, int32_t records, uint64_t fingerprint) {
    const std::string loaded = "loaded " + path.filename().string();
    const std::string loadedWithCount = loaded + ", " + std::to_string(records) + " records";
    const fs::path logPath = LogPathFor(path);
    std::string why = LogPlaceProblem(logPath, path);
    // Starts as an empty text that is present, so that a place problem skips the read but still
    // follows the refusal path, rather than the no-log path below.
    FileResultOf<std::optional<std::string>> file = std::optional<std::string>(std::string());
    if (why.empty())
        file = ReadLogFile(logPath);
    if (file && !file->has_value()) {
        StartLog(loadedWithCount);
        return;
    }
    // A read failure leaves the text empty, and the refusal keeps nothing of it.
    const std::string text = file ? **file : std::string();
    ParsedLog parsed = ParseLog(text);
    if (why.empty() && !file)
        why = file.error().reason;
    if (why.empty() && !parsed.problem.empty())
        why = "it is not a log: " + parsed.problem;
    if (why.empty() && parsed.log.RecordCount() != records)
        why = "it tells of " + std::to_string(parsed.log.RecordCount()) +
              " records, but the experiment file holds " + std::to_string(records);
    if (why.empty() && !parsed.fingerprint)
        why = "it does not name the records it describes (no fingerprint line), so it cannot be "
              "told from the log of other records";
    // This is reached only when a fingerprint was parsed, because the test above sets why
    // otherwise.
    if (why.empty() && *parsed.fingerprint != fingerprint)
        why = "it describes other records than those the experiment file holds (its fingerprint "
              "differs): it belongs to an earlier or another file";
    if (why.empty()) {
        StartLog(loaded, std::move(parsed.log));
        return;
    }
    StartLog(loadedWithCount);
    refusedLog_ = text;
    refusedLogReason_ = "The log " + logPath.string() + " was not taken over: " + why + ".";
    refusedLogPath_ = logPath;
    Warn(sink_, " " + refusedLogReason_ + " ");
}

Experiment::~Experiment() {
    (void)Close();
}

// Leaves the old work file before making the new one: the train stops, the work-file log is
// removed and the work file is closed. On a failed creation it returns before any reset.
FileResult Experiment::NewExperiment() {
    train_.Stop();
    workLog_.Close();
    if (hasWorkFile())
        RemoveWorkFileLog(header_.FileName);
    CloseWorkFile(header_, workFileName_ == WorkFileName::Kept);
    ++revisions_.records;
    ++revisions_.selection;
    bool created = false;
    // temp_directory_path throws when no temporary folder can be found, hence the catch.
    try {
        created =
            CreateWorkFile(header_, workFolder_.empty() ? fs::temp_directory_path() : workFolder_);
    } catch (const std::exception&) {
        created = false; // no usable temporary folder
    }
    if (!created)
        return Failed(FileFailure::WorkFileNotCreated);
    // In this mode the name is removed at once, and the records are reached only through the open
    // header_.FileHandle.
    if (workFileName_ == WorkFileName::Removed) {
        std::error_code ignored;
        fs::remove(header_.FileName, ignored);
    }
    ResetWorkHeader(header_);
    ResetChannels(channels_, header_);
    SetModelDefaults(model_);
    ++revisions_.preparation;
    headerWriteFailing_ = false; // a new file: its first failure is told
    FileResult written = WriteHeader();
    header_.Unsaved = false;
    redrawDue_ = true; // the display's list is emptied when it sees the new layout
    ++revisions_.layout;
    experimentFile_.clear();
    ++revisions_.file; // no file, and the comment line back to its default
    StartLog("new experiment");
    if (session_)
        SetUpScenario();
    return written;
}

void Experiment::TakeNormalModel() {
    normalModel_ = model_;
    ++revisions_.preparation;
}

void Experiment::setStimulus(StimulusSettings stimulus) {
    if (stimulus == stimulus_)
        return;
    stimulus_ = std::move(stimulus);
    ++revisions_.stimulus;
}

void Experiment::SetUnsaved(bool unsaved) {
    if (header_.Unsaved == unsaved)
        return;
    header_.Unsaved = unsaved;
    ++revisions_.file;
}

// Warns only on the first of a run of failures. A success clears headerWriteFailing_, so the next
// failure after it is told again, yet every failure is still returned.
FileResult Experiment::WriteHeader() {
    const WriteOutcome written = StoreFileHeader(header_, channels_, sink_);
    const bool toldAlready = headerWriteFailing_;
    headerWriteFailing_ = !written.ok();
    if (written.ok())
        return {};
    if (!toldAlready)
        Warn(sink_, WorkHeaderNotWrittenMessage(written.error));
    return Failed(FileFailure::HeaderNotWritten, header_.FileName, written.error);
}

// Does nothing without an open work file. The header is written before the log and the file are
// closed, and the write's result is returned.
FileResult Experiment::Close() {
    if (header_.FileHandle == nullptr)
        return {};
    FileResult written = WriteHeader();
    workLog_.Close();
    RemoveWorkFileLog(header_.FileName);
    CloseWorkFile(header_, workFileName_ == WorkFileName::Kept);
    return written;
}

// Keeps the work file and its log for recovery at the next start, but only when there are unsaved
// records and the work file keeps its name. In every other case it closes normally.
FileResult Experiment::CloseKeepingUnsaved() {
    if (header_.FileHandle == nullptr || !header_.Unsaved || workFileName_ == WorkFileName::Removed)
        return Close();
    FileResult written = WriteHeader();
    // Written while the work file is still locked, so that no copy starting meanwhile finds the
    // work file without its log. Without the log the records are still kept.
    if (workLog_.Restart(header_.FileName, log_.Text()))
        (void)workLog_.Flush();
    workLog_.Close();
    CloseWorkFile(header_, false);
    return written;
}

// Refused while a RecordsCopy holds the records or a sweep is already on its way; otherwise the
// loop starts a sweep at its next step.
bool Experiment::RequestSweep() {
    if (heldFor_ || SweepRunning(loopState_))
        return false;
    loopState_ = LoopState::StartSweep;
    return true;
}

bool Experiment::RequestSweeps(int32_t count, double interval) {
    if (!RequestSweep())
        return false;
    train_.Start(count, interval);
    return true;
}

// A train sweep starts only from Idle, and only when train_ says one is due at the current
// steady-clock time.
bool Experiment::StartDueSweep() {
    if (heldFor_ || loopState_ != LoopState::Idle || !seconds_ || !train_.Due(seconds_()))
        return false;
    loopState_ = LoopState::StartSweep;
    return true;
}

// True when no sweep is running, or when AbandonsSweep lets this reason break it off. When it is
// false the sweep goes on and the caller must leave the state alone.
bool Experiment::AbandonSweep(AbandonReason reason) {
    if (!SweepRunning(loopState_))
        return true;
    if (!AbandonsSweep(reason))
        return false;
    // The unfinished trace is erased: the display shows the selected record again.
    train_.SweepBrokenOff();
    redrawDue_ = true;
    loopState_ = LoopState::ShowRecord;
    return true;
}

void Experiment::RequestRedraw() {
    (void)AbandonSweep(AbandonReason::Repaint);
    redrawDue_ = true;
    loopState_ = LoopState::ShowRecord;
}

// The request is clamped: with 5 records, 9 selects 5 and 0 selects 1. With no records the
// selection stays, but the record display is still requested.
bool Experiment::SelectRecord(int32_t n, AbandonReason reason) {
    if (!AbandonSweep(reason))
        return false;
    if (header_.NumRecords > 0) {
        const int32_t wanted = std::clamp(n, 1, header_.NumRecords);
        if (wanted != header_.CurrentRecord) {
            header_.CurrentRecord = wanted;
            ++revisions_.selection;
        }
    }
    loopState_ = LoopState::ShowRecord;
    return true;
}

bool Experiment::RequestRecordShown(AbandonReason reason) {
    if (!AbandonSweep(reason))
        return false;
    loopState_ = LoopState::ShowRecord;
    return true;
}

// A pending ShowRecord is left in place, because StepDone moves from ShowRecord to ShowCursor
// anyway.
void Experiment::RequestReadout() {
    if (loopState_ != LoopState::ShowRecord)
        loopState_ = LoopState::ShowCursor;
}

// A step reported done that is no longer the current state is ignored, so a late report cannot cut
// short a newer request. ShowRecord is followed by ShowCursor only when there are records to read.
void Experiment::StepDone(LoopState step) {
    if (loopState_ != step)
        return;
    if (step == LoopState::ShowRecord)
        loopState_ = header_.NumRecords > 0 ? LoopState::ShowCursor : LoopState::Idle;
    else if (step == LoopState::ShowCursor)
        loopState_ = LoopState::Idle;
}

// The buffer is filled with EmptySample so that RunSlice can tell which samples the simulation has
// written so far.
void Experiment::StartSweep() {
    train_.SweepStarted(seconds_ ? seconds_() : 0.0);
    std::fill(buffer_.begin(), buffer_.end(), EmptySample);
    // Every sweep is recorded at a 0.15 V range, 0.001 V per mV and gain 1.
    header_.ADCVoltageRange = 0.15f;
    for (int32_t i = 0; i < NumChannels(); ++i) {
        TChannel& ch = channels_[static_cast<size_t>(i)];
        ch.CalibrationFactor = 0.001f;
        ch.Gain = 1.0f;
        // 0.15 / (0.001 × 2048) = 0.0732421875 mV per ADC unit for every channel.
        ch.ADCScale = header_.ADCVoltageRange / (ch.CalibrationFactor * 2048);
    }
    sweepX_ = 0.0f;
    // sweepPos_ runs one ahead of the sample it plots, so position 1 plots buffer_[0] and marks
    // the first sample. Channels are walked from the highest down, as they are interleaved.
    sweepPos_ = 1;
    sweepChannel_ = header_.NumChannels - 1;
    model_.SampleIndex = 0;
    // The generator state depends on the seed and on the number of the coming record, so each
    // record number has its own noise stream.
    if (seed_)
        rng_.SetState(SweepGeneratorState(*seed_, header_.NumRecords + 1));
    loopState_ = LoopState::Sweep;
}

// Each slice lets SimulateSweep write more of the buffer, then plots every newly written sample in
// order. The loop stops at the first EmptySample, at the buffer's end, or when the state leaves
// Sweep.
void Experiment::RunSlice(const SampleCallback& plot) {
    SimulateSweep(model_, rng_, stimulus_, header_, channels_[0].ADCScale, buffer_);
    const auto end = static_cast<int32_t>(buffer_.size());
    while (loopState_ == LoopState::Sweep && sweepPos_ < end &&
           buffer_[static_cast<size_t>(sweepPos_)] != EmptySample) {
        // With 2 channels, position 1 plots buffer_[0] as channel 1 at x 0 and position 2 plots
        // buffer_[1] as channel 0 at x 0. The channel then wraps back to 1 and x becomes 1.
        const SweepSample sample{std::clamp(sweepChannel_, 0, 1), sweepX_,
                                 buffer_[static_cast<size_t>(sweepPos_ - 1)], sweepPos_ == 1};
        if (plot)
            plot(sample);
        ++sweepPos_;
        if (--sweepChannel_ < 0) {
            sweepChannel_ = header_.NumChannels - 1;
            sweepX_ += 1.0f;
        }
        // When NumRecordSamples positions are reached, the loop state asks the caller to commit
        // the record.
        if (sweepPos_ >= header_.NumRecordSamples)
            loopState_ = LoopState::CommitRecord;
    }
}

// Records given samples without simulating them. StartSweep sets the scales and empties the
// buffer, and input longer than the buffer is cut, while a shorter input leaves the rest as
// EmptySample.
FileResult Experiment::CommitSamples(std::span<const int16_t> samples, float dt,
                                     const std::string& ident) {
    StartSweep();
    std::copy_n(samples.begin(), std::min(samples.size(), buffer_.size()), buffer_.begin());
    model_.Dt = dt;
    return CommitRecord(ident);
}

// Fills the record's block from the header and channels, appends it, and on failure returns to the
// selected record without counting it.
FileResult Experiment::CommitRecord(const std::string& identText) {
    FillCommittedBlock(block_, header_, channels_, header_.NumRecords + 1, model_.Dt, identText);
    // A sweep the file cannot take is not counted: the display returns to the selected record
    // and the next sweep gets the same number.
    const WriteOutcome stored = AppendRecord(header_, block_, buffer_);
    if (!stored.ok()) {
        loopState_ = LoopState::ShowRecord;
        train_.Stop(); // the next sweep would fare no better
        Warn(sink_, SweepNotRecordedMessage(stored.error));
        return Failed(FileFailure::RecordNotWritten, header_.FileName, stored.error);
    }
    // These steps follow the successful append, so the stimulus and "recorded" entries and the new
    // selection all use the new record count.
    ++revisions_.records;
    train_.SweepRecorded();
    LogStimulus();
    AddLogEntry(Now(), header_.NumRecords, LogKind::Record, std::string(RecordedText));
    FileResult written = WriteHeader();
    header_.CurrentRecord = header_.NumRecords;
    ++revisions_.selection;
    SetUnsaved(true);
    loopState_ = LoopState::ShowRecord;
    return written;
}

// Sets the selection without a clamp and without touching the loop state; the revision moves only
// on a real change.
void Experiment::SelectRecord(int32_t n) {
    if (n != header_.CurrentRecord)
        ++revisions_.selection;
    header_.CurrentRecord = n;
}

// A pending redraw first marks drawn entries to be drawn again. Entries are read in list order
// until the first empty slot: Drawn ones are skipped, the Current one only has its number noted,
// and the others are drawn as overlays and marked Drawn. The current record is read last, so
// buffer_ and block_ end up holding it for the readout and for DescribeDisplay.
void Experiment::ReadListedRecords(TDisplayList& list, const RecordCallback& draw) {
    if (redrawDue_ || list.Redraw)
        MarkDrawnForRedraw(list);
    auto show = [&](RecordRole role) {
        if (draw)
            draw(role);
    };
    for (size_t i = 0; i < DisplayListSize && list.RecordNum[i] > 0; ++i) {
        DisplayStatus& status = list.Status[i];
        if (status == DisplayStatus::Drawn)
            continue;
        // A record that cannot be read is drawn from what arrived: a damaged record still shows.
        (void)ReadRecord(header_, block_, list.RecordNum[i], buffer_, channels_);
        if (status == DisplayStatus::Current) {
            list.Current = list.RecordNum[i];
        } else {
            show(RecordRole::Overlay);
            status = DisplayStatus::Drawn;
        }
    }
    (void)ReadRecord(header_, block_, list.Current, buffer_, channels_);
    show(RecordRole::Selected);
    list.Redraw = false;
    redrawDue_ = false;
}

// Each value is (sample − ADCZero) × ADCScale. A negative readout index reads sample 0, which
// gives −ADCZero × ADCScale.
CursorReadout Experiment::ReadCursor(CursorIndexes cursors) const {
    CursorReadout readout;
    readout.channels = ChannelCount(header_);
    // The time is taken from the zero-time cursor: a readout at 120 with zero at 40 and dt 1e-5 s
    // gives 0.0008 s.
    readout.time =
        static_cast<float>(static_cast<double>(cursors.readout - cursors.zeroTime) * block_.dt);
    for (int32_t i = 0; i < readout.channels; ++i) {
        const TChannel& ch = channels_[static_cast<size_t>(i)];
        const size_t position =
            cursors.readout >= 0 ? SamplePosition(header_, channels_, i, cursors.readout) : 0;
        const int16_t sample =
            cursors.readout >= 0 && position < buffer_.size() ? buffer_[position] : int16_t{0};
        readout.values[static_cast<size_t>(i)] =
            static_cast<float>((static_cast<double>(sample) - ch.ADCZero) * ch.ADCScale);
    }
    return readout;
}

// The label is cut to 16 characters and written into the record now selected. On failure the
// warning names that record and errno.
FileResult Experiment::SetRecordIdent(const std::string& text) {
    // With no record selected there is no block to rewrite: the work file stays as it is.
    if (header_.CurrentRecord < 1 || header_.CurrentRecord > header_.NumRecords)
        return Failed(FileFailure::NoRecordSelected, header_.FileName);
    block_.Ident = text.substr(0, 16);
    // errno is cleared first, so the value read after a failure comes from this write.
    errno = 0;
    if (!WriteAnalysisBlock(header_, block_, header_.CurrentRecord)) {
        const int error = errno;
        Warn(sink_, LabelNotStoredMessage(header_.CurrentRecord, error));
        return Failed(FileFailure::RecordNotWritten, header_.FileName, error);
    }
    ++revisions_.records;
    return {};
}

// SaveHeader is set even when the text is unchanged; the header is written later, by
// WriteChangedHeader.
void Experiment::SetIdentLine(const std::string& text) {
    if (text != header_.IdentLine)
        ++revisions_.file;
    header_.IdentLine = text;
    header_.SaveHeader = true;
}

// The flag is cleared whether or not the write succeeds, so a failed write is tried again only
// after another change sets the flag.
FileResult Experiment::WriteChangedHeader() {
    if (!header_.SaveHeader)
        return {};
    FileResult written = WriteHeader();
    header_.SaveHeader = false;
    return written;
}

// The channel is clamped to 0 or 1, so channel 5 sets channel 1. The previous level is returned so
// that the caller can restore it.
int32_t Experiment::SetZeroLevel(int32_t channel, int32_t level) {
    int32_t& zero = channels_[static_cast<size_t>(std::clamp(channel, 0, 1))].ADCZero;
    const int32_t previous = zero;
    zero = level;
    return previous;
}

// For the hidden drug, the named concentration is reported in place of the model's value; any
// other drug is read through its DrugTable member pointer.
float Experiment::DrugConcentration(Drug drug) const {
    if (hidden_ && hidden_->drug == drug)
        return hidden_->named;
    return (model_.*RowOf(drug).field).Conc;
}

// Typed text that cannot be taken keeps the current concentration; ConcentrationOr warns through
// the sink. Only a real change bumps the revision and is logged, e.g. "tubocurarine 1e-06 M".
void Experiment::ApplyDrug(Drug drug, std::string_view typed) {
    const DrugRow& row = RowOf(drug);
    if (hidden_ && hidden_->drug == drug) {
        ApplyHiddenDose(hidden_->named, typed, LowerCase(row.dialogName));
        return;
    }
    TDrug& target = model_.*row.field;
    const float before = target.Conc;
    target.Conc = ConcentrationOr(typed, ConcentrationOf::Drug, target.Conc, sink_);
    if (target.Conc == before)
        return;
    ++revisions_.preparation;
    LogChange(LowerCase(row.dialogName) + " " + FormatGeneral(target.Conc, 4) + " M");
}

// Zeroes the hidden drug's named and unknown amounts too. The wash is logged even when no drug was
// applied.
void Experiment::RemoveAllDrugs() {
    tav::RemoveAllDrugs(model_);
    if (hidden_)
        hidden_->named = hidden_->unknown = 0;
    ++revisions_.preparation;
    LogChange("all drugs washed out");
}

// Each typed ion is handled on its own: an unchanged or refused value is skipped, and each change
// gets its own log line in mM.
void Experiment::SetIons(std::span<const TypedIon> typedExternal) {
    for (const TypedIon& typed : typedExternal) {
        const IonRow& row = IonTable[IndexOf(typed.ion)];
        TIonChannel& ion = model_.*row.field;
        const float before = ion.Cout;
        ion.Cout = ConcentrationOr(typed.text, ConcentrationOf::Ion, ion.Cout, sink_);
        if (ion.Cout == before)
            continue;
        ++revisions_.preparation;
        LogChange("external " + std::string(row.name) + " " + FormatGeneral(ion.Cout, 4) + " mM");
    }
}

// Copies the inside and outside concentrations from the snapshot that TakeNormalModel last took.
// This is logged even when nothing differed.
void Experiment::ResetIonsToNormal() {
    for (const IonRow& row : IonTable) {
        (model_.*row.field).Cin = (normalModel_.*row.field).Cin;
        (model_.*row.field).Cout = (normalModel_.*row.field).Cout;
    }
    ++revisions_.preparation;
    LogChange("ions back to normal");
}

void Experiment::SetTemperature(float celsius) {
    const float before = model_.Temperature;
    model_.Temperature = celsius;
    // RTOverF is recomputed on every call, but only a change of temperature is logged.
    model_.RTOverF = ThermalVoltage(model_.Temperature);
    if (model_.Temperature == before)
        return;
    ++revisions_.preparation;
    LogChange("temperature " + FormatGeneral(celsius, 4) + " \u00B0C");
}

std::vector<std::string> Experiment::StatusLines() const {
    return tav::StatusLines(model_, normalModel_, hidden_);
}

// Saves at once. SaveExperiment returns the records' fingerprint through the pointer, for the log
// line written beside the file.
FileResult Experiment::Save(const fs::path& path) {
    uint64_t fingerprint = 0;
    FileResult saved =
        SaveExperiment(header_, channels_, block_, buffer_, path, sink_, {}, &fingerprint);
    return SavedTo(path, std::move(saved), fingerprint);
}

// Breaks off any sweep and flushes the work file before the copy opens it. heldFor_ refuses sweeps
// until FinishSave releases the records.
RecordsCopy Experiment::BeginSave(const fs::path& path) {
    (void)AbandonSweep(AbandonReason::Dialog);
    if (hasWorkFile())
        std::fflush(header_.FileHandle); // the copy reads the file through its own open
    heldFor_ = HeldRecords{RecordsCopy::Kind::Save, path};
    return RecordsCopy(RecordsCopy::Kind::Save, path, header_, channels_);
}

FileResult Experiment::FinishSave(RecordsCopy& copy) {
    ReleaseRecords(copy);
    return SavedTo(copy.file(), std::move(copy.saved_), copy.fingerprint_);
}

// Clears the hold, then passes on every message the copy gathered.
void Experiment::ReleaseRecords(const RecordsCopy& copy) {
    heldFor_.reset();
    for (const std::string& text : copy.messages_)
        Warn(sink_, text);
}

// Whatever the outcome, the display returns to the selected record. A failure that did not replace
// the file is returned as it is.
FileResult Experiment::SavedTo(const fs::path& path, FileResult saved, uint64_t fingerprint) {
    loopState_ = LoopState::ShowRecord;
    if (!saved && !saved.error().replaced)
        return saved;
    // From here on the file was replaced, even if not confirmed: it counts as saved, and its log
    // is written.
    SetUnsaved(false);
    experimentFile_ = path;
    ++revisions_.file;
    FileResult log = WriteLogBeside(path, fingerprint);
    // Failures are reported in this order: a log that was not written, then the save's own
    // failure, then a log written but not confirmed, which becomes NotConfirmed.
    if (!log && log.error().cause == FileFailure::LogNotWritten)
        return log;
    // A log not confirmed on disk shares its folder with the experiment file, which said so.
    if (!saved)
        return saved;
    if (!log) {
        Warn(sink_, " The experiment was saved, and its log " + log.error().path.string() +
                        ", but the log is not confirmed on disk: " + log.error().reason + ". ");
        log.error().cause = FileFailure::NotConfirmed;
    }
    return log;
}

// The refused log or the foreign file is moved aside first; either step failing means nothing is
// written, and both have already warned.
FileResult Experiment::WriteLogBeside(const fs::path& experimentFile, uint64_t fingerprint) {
    const fs::path logPath = LogPathFor(experimentFile);
    if (!KeepRefusedLog(logPath) || !SetAsideForeignLog(logPath))
        return Failed(FileFailure::LogNotWritten, logPath);
    FileResult log =
        WriteWholeFile(logPath, LogFileText(log_, fingerprint), ReplacementOf::FileBeside);
    // A failure that still replaced the file keeps its cause, for SavedTo. Every failure is given
    // the log's path.
    if (!log && !log.error().replaced) {
        Warn(sink_, " The experiment was saved, but its log " + logPath.string() +
                        " was not written: " + log.error().reason + ". ");
        log.error().cause = FileFailure::LogNotWritten;
    }
    if (!log)
        log.error().path = logPath;
    return log;
}

// Acts only when saving onto the path where a refused log was found at Load; equivalent also
// catches the same file under another spelling.
bool Experiment::KeepRefusedLog(const fs::path& logPath) {
    std::error_code ec;
    const bool refusedLogThere =
        !refusedLogPath_.empty() &&
        (logPath == refusedLogPath_ || fs::equivalent(logPath, refusedLogPath_, ec));
    // Only a regular file is moved: the log's writer refuses anything else in its place.
    if (!refusedLogThere || !fs::is_regular_file(fs::symlink_status(logPath, ec)))
        return true;
    // A failure here stops the log being written, so the refused file stays as it was.
    const FileResultOf<fs::path> kept = SetAside(logPath, "refused");
    if (!kept) {
        Warn(sink_, " The experiment was saved, but its log " + logPath.string() +
                        " was not written, so that the log found there at Load (not taken over) "
                        "stays as it was: " +
                        kept.error().reason + ". ");
        return false;
    }
    // The path is cleared once the refused log is dealt with, so later saves simply replace the
    // experiment's own log. An empty kept path means nothing was moved, and no warning is given.
    refusedLogPath_.clear();
    if (kept->empty())
        return true;
    refusedLogReason_ += " It is kept as " + kept->string() + ".";
    ++revisions_.log;
    Warn(sink_, " The log " + logPath.string() + ", not taken over at Load, is kept as " +
                    kept->string() + "; the experiment's own log takes its place. ");
    return true;
}

// Returns true when nothing needs to move. A link or another user's file is set aside with the
// same "refused" tag before the log is written.
bool Experiment::SetAsideForeignLog(const fs::path& logPath) {
    const std::string foreign = ForeignLogPlace(logPath);
    if (foreign.empty())
        return true;
    const FileResultOf<fs::path> kept = SetAside(logPath, "refused");
    if (!kept) {
        Warn(sink_, " The experiment was saved, but its log " + logPath.string() +
                        " was not written: what stands there " + foreign +
                        ", and it could not be moved aside (" + kept.error().reason + "). ");
        return false;
    }
    if (!kept->empty()) {
        refusedLogPath_.clear(); // what was refused there is what was moved
        ++revisions_.log;
        Warn(sink_, " What stood at " + logPath.string() + " " + foreign + ": it is kept as " +
                        kept->string() + ", and the experiment's own log takes its place. ");
    }
    return true;
}

// LoadExperiment calls the lambda when it needs a fresh work file. workFileMade records whether
// one exists afterwards, so that a load failure caused by that step is reported as
// WorkFileNotCreated.
FileResult Experiment::LoadInto(const fs::path& path, int32_t& records, RecordsToLoad which,
                                uint64_t* fingerprint) {
    bool workFileMade = true;
    FileResultOf<int32_t> loaded = LoadExperiment(
        path, header_, channels_, block_, buffer_, sink_,
        [this, &workFileMade] {
            // A new experiment whose header write failed still counts as made, as long as a work
            // file exists.
            workFileMade = NewExperiment().has_value() || hasWorkFile();
            return workFileMade;
        },
        which, fingerprint);
    if (!loaded) {
        if (!workFileMade)
            loaded.error().cause = FileFailure::WorkFileNotCreated;
        return Unexpected(std::move(loaded.error()));
    }
    records = *loaded;
    TookInRecords();
    return {};
}

// Displays start over: the layout revision tells them to empty their lists, and RequestRedraw asks
// for the selected record.
void Experiment::TookInRecords() {
    ++revisions_.records;
    ++revisions_.selection;
    ++revisions_.layout; // the file's record layout: displays start over
    RequestRedraw();
}

FileResult Experiment::Load(const fs::path& path) {
    int32_t records = 0;
    uint64_t fingerprint = 0;
    FileResult loaded = LoadInto(path, records, RecordsToLoad::HeaderCount, &fingerprint);
    if (loaded.has_value())
        LoadedFrom(path, records, fingerprint);
    return loaded;
}

// experimentFile_ is set before the log beside it is examined; an active session then continues
// its scenario.
void Experiment::LoadedFrom(const fs::path& path, int32_t records, uint64_t fingerprint) {
    SetUnsaved(false);
    experimentFile_ = path;
    ++revisions_.file;
    TakeLogBeside(path, records, fingerprint);
    if (session_)
        ContinueScenario();
}

// Prepares the work file as LoadInto does. The copy then writes the records through its own open,
// and sweeps stay refused until FinishLoad.
FileResultOf<RecordsCopy> Experiment::BeginLoad(const fs::path& path) {
    bool workFileMade = true;
    FileResultOf<LoadSource> source =
        PrepareLoad(path, header_, channels_, sink_, [this, &workFileMade] {
            workFileMade = NewExperiment().has_value() || hasWorkFile();
            return workFileMade;
        });
    if (!source) {
        if (!workFileMade)
            source.error().cause = FileFailure::WorkFileNotCreated;
        return Unexpected(std::move(source.error()));
    }
    std::fflush(header_.FileHandle); // the copy writes the file through its own open
    heldFor_ = HeldRecords{RecordsCopy::Kind::Load, path};
    return RecordsCopy(RecordsCopy::Kind::Load, path, header_, channels_, std::move(*source));
}

// The record count comes from the copy. The header on disk is left to the deferred write, and the
// result is always success.
FileResult Experiment::FinishLoad(RecordsCopy& copy) {
    ReleaseRecords(copy);
    header_.NumRecords = copy.loaded_;
    header_.SaveHeader = true; // the header on disk counts the records at the next idle tick
    // This handle may hold what it read before the copy wrote the file: dropped.
    if (hasWorkFile())
        std::fflush(header_.FileHandle);
    TookInRecords();
    LoadedFrom(copy.file(), copy.loaded_, copy.fingerprint_);
    return {};
}

// Loads only whole records and marks them unsaved only when there are any. The work file's log is
// kept only when it tells of exactly as many records.
FileResult Experiment::Recover(const fs::path& path, int32_t records) {
    int32_t taken = 0;
    FileResult loaded = LoadInto(path, taken, RecordsToLoad::WholeRecords);
    if (!loaded.has_value())
        return loaded;
    SetUnsaved(taken > 0);
    std::optional<ExperimentLog> kept = KeptWorkFileLog(path, taken);
    StartLog("recovered " + RecordsText(taken) + " from a left-over work file",
             kept ? std::move(*kept) : ExperimentLog{});
    if (session_)
        ContinueScenario();
    FileResult written = WriteHeader();
    // Fewer records than expected is reported as a failure, though the ones recovered stay: with
    // 10 expected and 8 taken, 8 are kept and RecordNotWritten is returned.
    if (written.has_value() && taken < records)
        return Failed(FileFailure::RecordNotWritten, header_.FileName);
    return written;
}

std::vector<LeftOverWorkFile> Experiment::LeftOverWorkFiles(const fs::path& folder) {
    return FindLeftOverWorkFiles(folder);
}

// No fingerprint is checked here; a clean parse and a matching record count are enough.
std::optional<ExperimentLog> Experiment::KeptWorkFileLog(const fs::path& workFile,
                                                         int32_t records) {
    const std::optional<std::string> text = ReadWorkFileLog(workFile);
    if (!text)
        return std::nullopt;
    ParsedLog parsed = ParseLog(*text);
    if (!parsed.problem.empty() || parsed.log.RecordCount() != records)
        return std::nullopt;
    return std::move(parsed.log);
}

// Reads into the live buffer, block and channels, replacing what the display shows.
bool Experiment::ReadRecordAt(int32_t n) {
    return ReadRecord(header_, block_, n, buffer_, channels_);
}

Experiment::RecordValues Experiment::ReadRecordValues(int32_t n) const {
    RecordValues values;
    values.samples.assign(buffer_.size(), 0);
    values.channels = channels_;
    TFileHeader header = header_; // reading works out the record's layout in the header
    values.read = ReadRecord(header, values.block, n, values.samples, values.channels);
    return values;
}

} // namespace tav
