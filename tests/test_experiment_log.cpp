// The experiment log: its lines, what the experiment logs, and its life beside the experiment
// file through save and load.

#include "experiment/experiment.h"
#include "experiment/experiment_log.h"
#include "experiment/experiment_state.h"

#include "experiment_fixture.h"
#include "scratch_folder.h"

#include <gtest/gtest.h>

#include "files/records_fingerprint.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <span>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace tav;
namespace fs = std::filesystem;
using tav::testing::ExperimentFixture;
using tav::testing::ReadAll;
using tav::testing::WriteAll;

namespace {

// Each entry is rendered by LogLine, so whole logs compare as readable lines and a failure shows
// which line differs.
std::vector<std::string> Lines(const ExperimentLog& log) {
    std::vector<std::string> lines;
    for (const LogEntry& entry : log.Entries())
        lines.push_back(LogLine(entry));
    return lines;
}

// An experiment whose clock reads "10:00:00", "10:00:01", ... one second per entry asked.
// The experiment's clock ticks a second at each entry, from 10:00:00.
class LogTest : public ExperimentFixture {
protected:
    // The clock is set before the base set-up, so any entry made while the fixture sets up already
    // reads this clock; the first expected line, "new experiment" at 10:00:00, depends on it.
    void SetUp() override {
        experiment.setClock([this] {
            char text[16];
            // One reading per call. The counter runs past 59 but the seconds wrap, so the 61st
            // reading is 10:00:00 again. The expected lines below show that one reading can stamp
            // several entries, as when one stimulus change logs three.
            std::snprintf(text, sizeof text, "10:00:%02d", seconds++ % 60);
            return std::string(text);
        });
        ExperimentFixture::SetUp();
    }

    // Counts the clock readings taken so far; it starts each test at 0.
    int seconds = 0;
};

} // namespace

// Text writes each entry as the time, two spaces, "record N", two spaces, then the text.
// RecordCount comes from the number on the recorded line, 12 here, not from the number of lines,
// and Changes keeps only the change entry.
TEST(ExperimentLogText, LinesReadBackAsTheyWereWritten) {
    ExperimentLog log;
    log.Add({"14:02:31", 12, LogKind::Change, "tubocurarine 2E-6 M"});
    log.Add({"14:02:40", 12, LogKind::Record, "recorded"});
    EXPECT_EQ(log.Text(), "14:02:31  record 12  tubocurarine 2E-6 M\n"
                          "14:02:40  record 12  recorded\n");
    const ParsedLog parsed = ParseLog(log.Text());
    EXPECT_EQ(parsed.problem, "");
    EXPECT_EQ(parsed.log, log);
    EXPECT_EQ(parsed.log.RecordCount(), 12);
    ASSERT_EQ(parsed.log.Changes().size(), 1u);
    EXPECT_EQ(parsed.log.Changes()[0].record, 12);
}

// The line break becomes a space when the entry is added, so the text cannot start a second entry
// of its own; the written log still reads back equal.
TEST(ExperimentLogText, ALineBreakInATextCannotSplitAnEntry) {
    ExperimentLog log;
    log.Add({"09:00:00", 1, LogKind::Change, "loaded a\nrecord 9  recorded.tav"});
    EXPECT_EQ(log.Entries()[0].text, "loaded a record 9  recorded.tav");
    EXPECT_EQ(ParseLog(log.Text()).log, log);
}

TEST(ExperimentLogText, ControlAndReorderingCharactersAreNeverWrittenRaw) {
    ExperimentLog log;
    log.Add({"09:00:00", 1, LogKind::Change, "loaded Ann\u202Etxt.tav\u0085 a\\b"});
    EXPECT_EQ(log.Text(), "09:00:00  record 1  loaded Ann\\u202Etxt.tav\\u0085 a\\x5Cb\n");
    EXPECT_EQ(ParseLog(log.Text()).log, log);
    EXPECT_EQ(ParseLog("09:00:00  record 1  Ann\u202Etxt\n").problem, "line 1 is not a log entry");
}

// Each row either reads, with the record count given, or fails with the problem text given; rows
// without a count keep the default 0.
TEST(ExperimentLogText, RefusesWhatIsNoLog) {
    struct Row {
        const char* name;
        std::string text;
        std::string problem; // empty: read, with `records`
        int32_t records = 0;
    };
    const std::vector<Row> rows = {
        {"empty", "", "", 0},
        {"blank lines and CR LF", "\r\n10:00:00  record 1  new experiment\r\n\n", "", 0},
        {"a record made", "10:00:00  record 3  recorded\n", "", 3},
        {"prose", "Dear diary,\n", "line 1 is not a log entry"},
        {"no text", "10:00:00  record 3  \n", "line 1 is not a log entry"},
        {"record 0", "10:00:00  record 0  x\n", "line 1 is not a log entry"},
        {"number too large", "10:00:00  record 99999999999  x\n", "line 1 is not a log entry"},
        {"backwards", "a  record 5  recorded\nb  record 2  x\n",
         "line 2 goes back to an earlier record"},
        // What the writer would not give back as it was read.
        {"a tab within an entry", "10:00:00  record 3  a\tb\n", "line 1 is not a log entry"},
        {"a carriage return within", "10:00:00  record 3  a\rb\n", "line 1 is not a log entry"},
        {"a control character in the clock", "10:00\x01  record 3  x\n",
         "line 1 is not a log entry"},
        {"a leading zero", "10:00:00  record 03  recorded\n", "line 1 is not a log entry"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ParsedLog parsed = ParseLog(row.text);
        EXPECT_EQ(parsed.problem, row.problem);
        // A refused text yields no entries at all, not even the lines before the bad one.
        if (row.problem.empty())
            EXPECT_EQ(parsed.log.RecordCount(), row.records);
        else
            EXPECT_TRUE(parsed.log.Entries().empty());
    }
}

// Valid but unusual lines must come back byte for byte: spaces around the time, a text that itself
// contains "record 7  recorded", trailing spaces, and the largest int32_t record number. The first
// "record N" after the time is the one taken, or the next line would go backwards.
TEST(ExperimentLogText, WhatIsReadIsWrittenBackUnchanged) {
    const std::string text = "10:00:00  record 1  new experiment\n"
                             " 10 h   record 1  loaded caf\u00e9.tav, 0 records \n"
                             "x  record 1  record 7  recorded\n"
                             "x  record 1  recordedly  \n"
                             "\u00e9  record 2147483647  recorded  at last\n";
    const ParsedLog parsed = ParseLog(text);
    ASSERT_EQ(parsed.problem, "");
    EXPECT_EQ(parsed.log.Text(), text);
}

// Each change is logged against the record it will shape. Changes made after record 1 carry record
// 2, and the washout after record 3 carries record 4, while RecordCount stays 3 because no fourth
// record is made.
TEST_F(LogTest, ChangesPrecedeTheRecordTheyShape) {
    StimulusSettings stim;
    stim.mode = StimMode::Nerve;
    // Switching to nerve stimulation logs the mode, amplitude and duration, all three under the
    // single clock reading 10:00:01.
    experiment.setStimulus(stim);
    Sweep();
    experiment.ApplyDrug(Drug::Tub, "2e-6");
    experiment.ApplyDrug(Drug::Tub, "no number"); // keeps the concentration: nothing to log
    // Na is given at its current value, so only K and Ca get lines, each with its own clock
    // reading.
    experiment.SetIons(
        std::vector<TypedIon>{{Ion::Na, "145"}, {Ion::K, "2.5"}, {Ion::Ca, "5"}}); // Na as it was
    stim.amplitudeText = "10 nA";
    // Only the amplitude differs from the stimulus set before, so a single line is logged.
    experiment.setStimulus(stim);
    Sweep();
    Sweep();
    experiment.RemoveAllDrugs();
    experiment.ResetIonsToNormal();

    const std::vector<std::string> expected = {
        "10:00:00  record 1  new experiment",
        "10:00:01  record 1  stimulate nerve",
        "10:00:01  record 1  stimulus amplitude 5 nA",
        "10:00:01  record 1  stimulus duration 2 ms",
        "10:00:02  record 1  recorded",
        "10:00:03  record 2  tubocurarine 2E-6 M",
        "10:00:04  record 2  external K 2.5 mM",
        "10:00:05  record 2  external Ca 5 mM",
        "10:00:06  record 2  stimulus amplitude 10 nA",
        "10:00:07  record 2  recorded",
        "10:00:08  record 3  recorded",
        "10:00:09  record 4  all drugs washed out",
        "10:00:10  record 4  ions back to normal",
    };
    EXPECT_EQ(Lines(experiment.Log()), expected);
    EXPECT_EQ(experiment.Log().RecordCount(), 3);
}

// Whatever was logged before, the new experiment's log holds just its opening entry, numbered for
// record 1.
TEST_F(LogTest, NewExperimentStartsAFreshLog) {
    Sweep();
    experiment.ApplyDrug(Drug::TTX, "1e-7");
    ASSERT_TRUE(experiment.NewExperiment().has_value());
    ASSERT_EQ(experiment.Log().Entries().size(), 1u);
    EXPECT_EQ(experiment.Log().Entries()[0].text, "new experiment");
    EXPECT_EQ(experiment.Log().Entries()[0].record, 1);
}

// The log is saved beside the file with a fingerprint line first and the entries after it. Another
// experiment that loads the file takes those entries over and adds its own load entry.
TEST_F(LogTest, SurvivesSaveAndLoad) {
    Sweep();
    experiment.ApplyDrug(Drug::NEO, "1e-6");
    Sweep();
    const fs::path file = dir.path / "frog.tav";
    ASSERT_TRUE(experiment.Save(file).has_value());
    const std::string saved = ReadAll(dir.path / "frog.log");
    ASSERT_TRUE(saved.starts_with("records fingerprint ")) << saved;
    // Skipping past the first newline drops the fingerprint line and leaves exactly the log's
    // text.
    EXPECT_EQ(saved.substr(saved.find('\n') + 1), experiment.Log().Text());
    const std::vector<LogEntry> before = experiment.Log().Entries();

    // A second experiment in the same folder, reporting into the same warnings list, with a fixed
    // clock so that its load entry is known in advance.
    Experiment other([this](const std::string& w) { warnings.push_back(w); }, dir.path);
    other.setClock([] { return std::string("11:00:00"); });
    ASSERT_TRUE(other.NewExperiment().has_value());
    ASSERT_TRUE(other.Load(file).has_value());
    std::vector<LogEntry> expected = before;
    // With two records made, the load entry is numbered 3. A taken-over log gets "loaded frog.tav"
    // without the record count that a fresh log's load entry carries.
    expected.push_back({"11:00:00", 3, LogKind::Change, "loaded frog.tav"});
    EXPECT_EQ(other.Log().Entries(), expected);
    EXPECT_EQ(other.RefusedLog(), "");
    EXPECT_TRUE(warnings.empty());
}

// A missing log is no cause for a warning: the load starts a fresh log whose one entry names the
// file and its record count.
TEST_F(LogTest, AFileWithoutALogLoadsAsBefore) {
    Sweep();
    const fs::path file = dir.path / "plain.tav";
    ASSERT_TRUE(experiment.Save(file).has_value());
    fs::remove(dir.path / "plain.log");
    ASSERT_TRUE(experiment.Load(file).has_value());
    EXPECT_TRUE(warnings.empty());
    ASSERT_EQ(experiment.Log().Entries().size(), 1u);
    EXPECT_EQ(experiment.Log().Entries()[0].text, "loaded plain.tav, 1 records");
    EXPECT_EQ(experiment.NumRecords(), 1);
}

// Each row puts a different log beside the same one-record file. Every one is refused, its text is
// kept word for word in RefusedLog, exactly one warning is given, and the experiment starts a
// fresh log.
TEST_F(LogTest, ALogThatDoesNotBelongIsKeptAsideWithAWarning) {
    Sweep();
    const fs::path file = dir.path / "mixed.tav";
    ASSERT_TRUE(experiment.Save(file).has_value());
    struct Row {
        const char* name;
        std::string log;
        std::string reasonPart;
    };
    const std::string ownLog = ReadAll(dir.path / "mixed.log");
    // The file's own entries without their fingerprint line. Their count agrees with the file, so
    // only the missing or differing fingerprint can refuse them.
    const std::string entries = ownLog.substr(ownLog.find('\n') + 1);
    const std::vector<Row> rows = {
        {"counts disagree", "x  record 5  recorded\n", "tells of 5 records"},
        {"not a log", "shopping list\n", "it is not a log: line 1"},
        {"an older log without a fingerprint", entries, "no fingerprint line"},
        {"another file's records, as many", "records fingerprint 0123456789abcdef\n" + entries,
         "its fingerprint differs"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        warnings.clear();
        WriteAll(dir.path / "mixed.log", row.log);
        ASSERT_TRUE(experiment.Load(file).has_value());
        EXPECT_EQ(experiment.NumRecords(), 1);
        EXPECT_EQ(experiment.RefusedLog(), row.log);
        EXPECT_NE(experiment.RefusedLogReason().find(row.reasonPart), std::string::npos)
            << experiment.RefusedLogReason();
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find("mixed.log was not taken over"), std::string::npos);
        // Not applied: the log starts afresh with the load.
        ASSERT_EQ(experiment.Log().Entries().size(), 1u);
        EXPECT_EQ(experiment.Log().Entries()[0].text, "loaded mixed.tav, 1 records");
    }
}

// The same bytes fingerprinted whole and in pieces must agree, while the record count and any
// changed byte must make the value differ.
TEST(RecordsFingerprint, TheSameBytesInAnyPiecesAndNothingElse) {
    std::vector<uint8_t> bytes(2560 * 3 + 5);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    RecordsFingerprint whole;
    whole.Add(bytes);
    RecordsFingerprint pieces;
    // Piece lengths cycle 1, 2, ..., 13, 1, and so on. The comma expression advances at by the old
    // n before n changes, and min cuts the last piece to whatever is left of the 7685 bytes.
    for (size_t at = 0, n = 1; at < bytes.size(); at += n, n = n % 13 + 1)
        pieces.Add(std::span(bytes).subspan(at, std::min(n, bytes.size() - at)));
    EXPECT_EQ(pieces.Value(3), whole.Value(3));
    // Value takes the record count as well, so the same bytes under count 2 and count 3 give
    // different values.
    EXPECT_NE(whole.Value(2), whole.Value(3)) << "the count is part of it";
    // A single flipped bit deep inside the bytes must change the value.
    bytes[4000] ^= 1;
    RecordsFingerprint changed;
    changed.Add(bytes);
    EXPECT_NE(changed.Value(3), whole.Value(3));
    // Two empty fingerprints give the same value, so the value does not vary from one instance to
    // another.
    RecordsFingerprint none;
    EXPECT_EQ(none.Value(0), RecordsFingerprint().Value(0)) << "stable from run to run";
}

// LogFileText puts the fingerprint line before the entries as 16 lowercase hex digits, leading
// zeros kept. Only that exact form, and only as the first line, is read back.
TEST(ExperimentLogText, TheFingerprintLineReadsBackAndOnlyInItsOwnForm) {
    ExperimentLog log;
    log.Add({"09:00:00", 1, LogKind::Record, "recorded"});
    const std::string text = LogFileText(log, 0x00c0ffee12345678ULL);
    EXPECT_TRUE(text.starts_with("records fingerprint 00c0ffee12345678\n")) << text;
    const ParsedLog parsed = ParseLog(text);
    ASSERT_TRUE(parsed.problem.empty()) << parsed.problem;
    EXPECT_EQ(parsed.fingerprint, 0x00c0ffee12345678ULL);
    EXPECT_EQ(parsed.log, log);
    // Text alone carries no fingerprint line, so it is read with none.
    EXPECT_FALSE(ParseLog(log.Text()).fingerprint.has_value());
    // Uppercase digits, fewer than 16 digits, and the line anywhere but first are each a problem.
    for (const char* bad :
         {"records fingerprint 00C0FFEE12345678\n", "records fingerprint c0ffee\n",
          "09:00:00  record 1  recorded\nrecords fingerprint 00c0ffee12345678\n"})
        EXPECT_FALSE(ParseLog(bad).problem.empty()) << bad;
}

// The first file and its replacement both hold one record, so the record count alone cannot show
// that x.log is stale.
TEST_F(LogTest, AStaleLogBesideAReplacedFileIsNotTakenOver) {
    Sweep();
    const fs::path first = dir.path / "first.tav";
    ASSERT_TRUE(experiment.Save(first).has_value());
    experiment.ApplyDrug(Drug::Tub, "2e-6");
    ASSERT_TRUE(experiment.NewExperiment().has_value());
    Sweep();
    const fs::path file = dir.path / "x.tav";
    ASSERT_TRUE(experiment.Save(file).has_value());
    const std::string staleLog = ReadAll(dir.path / "x.log");
    // x.tav replaced by other records, as many, its log left: the log is not its own.
    fs::copy_file(first, file, fs::copy_options::overwrite_existing);
    warnings.clear();
    ASSERT_TRUE(experiment.Load(file).has_value());
    EXPECT_EQ(experiment.RefusedLog(), staleLog);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("x.log was not taken over"), std::string::npos) << warnings[0];
    // No entry of the loaded log may mention tubocurarine.
    for (const LogEntry& entry : experiment.Log().Entries())
        EXPECT_EQ(entry.text.find("tubocurarine"), std::string::npos) << entry.text;
}

// Each row puts something other than the user's own regular file at the log's path. Load refuses
// it, and the next Save writes a new regular log there instead of writing through it, keeping what
// was planted as sym.refused.log.
TEST_F(LogTest, ALinkOrAnotherUsersFileWhereTheLogGoesIsNeverWrittenThrough) {
    Sweep();
    const fs::path file = dir.path / "sym.tav";
    ASSERT_TRUE(experiment.Save(file).has_value());
    const fs::path victim = dir.path / "victim.txt";
    const fs::path log = dir.path / "sym.log";
    // An owner id that differs from the running user's. Changing owners to it, as the rows assert,
    // needs the right to change file ownership.
    const uid_t stranger = ::geteuid() + 4242;
    const struct {
        const char* name;
        std::function<void()> plant;
    } rows[] = {
        {"the user's own link", [&] { fs::create_symlink(victim, log); }},
        {"another user's link",
         [&] {
             fs::create_symlink(victim, log);
             ASSERT_EQ(::lchown(log.c_str(), stranger, static_cast<gid_t>(-1)), 0);
         }},
        {"another user's file",
         [&] {
             WriteAll(log, "09:00:00  record 1  recorded\n");
             ASSERT_EQ(::chown(log.c_str(), stranger, static_cast<gid_t>(-1)), 0);
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The victim is rewritten and the log path cleared before each row, so every row starts
        // from the same files.
        WriteAll(victim, "precious\n");
        fs::remove(log);
        row.plant();
        warnings.clear();
        ASSERT_TRUE(experiment.Load(file).has_value());
        EXPECT_NE(experiment.RefusedLogReason().find("was not taken over"), std::string::npos);
        EXPECT_EQ(experiment.Log().Entries().size(), 1u) << "a fresh log";
        warnings.clear();
        ASSERT_TRUE(experiment.Save(file).has_value());
        EXPECT_EQ(ReadAll(victim), "precious\n");
        // symlink_status looks at the path itself, so a link left at the log's path fails this
        // even if it points at a regular file.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(log)));
        EXPECT_TRUE(ReadAll(log).starts_with("records fingerprint ")) << ReadAll(log);
        ASSERT_FALSE(warnings.empty());
        const fs::path kept = dir.path / "sym.refused.log";
        EXPECT_NE(warnings.back().find("kept as " + kept.string()), std::string::npos)
            << warnings.back();
        // symlink_status again, so a kept link counts as kept. Removing it lets the next row be
        // kept under the same name.
        EXPECT_TRUE(fs::exists(fs::symlink_status(kept)));
        fs::remove(kept);
        // The log written is the file's own: taken over at the next Load.
        warnings.clear();
        ASSERT_TRUE(experiment.Load(file).has_value());
        // Text after << is built only when the expectation fails, so warnings[0] is read only when
        // a warning exists.
        EXPECT_TRUE(warnings.empty()) << warnings[0];
        EXPECT_TRUE(experiment.RefusedLog().empty());
    }
}

// A kept log never replaces an earlier one: the second refusal goes to mixed.refused-2.log while
// the first stays.
TEST_F(LogTest, ARefusedLogIsKeptBesideWhenTheNextSaveWritesTheLog) {
    Sweep();
    const fs::path file = dir.path / "mixed.tav";
    ASSERT_TRUE(experiment.Save(file).has_value());
    const std::vector<std::string> refused = {"x  record 5  recorded\n", "shopping list\n"};
    const std::vector<std::string> keptAs = {"mixed.refused.log", "mixed.refused-2.log"};
    for (size_t i = 0; i < refused.size(); ++i) {
        SCOPED_TRACE(refused[i]);
        WriteAll(dir.path / "mixed.log", refused[i]);
        ASSERT_TRUE(experiment.Load(file).has_value());
        warnings.clear();
        ASSERT_TRUE(experiment.Save(file).has_value());
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find("is kept as " + (dir.path / keptAs[i]).string()),
                  std::string::npos)
            << warnings[0];
        EXPECT_NE(experiment.RefusedLogReason().find("It is kept as"), std::string::npos);
        EXPECT_EQ(ReadAll(dir.path / keptAs[i]), refused[i]);
        const std::string written = ReadAll(dir.path / "mixed.log");
        // Past its header line, the written log is the experiment's own text.
        EXPECT_EQ(written.substr(written.find('\n') + 1), experiment.Log().Text());
        // The next Save replaces the experiment's own log, and keeps no copy of it.
        warnings.clear();
        ASSERT_TRUE(experiment.Save(file).has_value());
        EXPECT_TRUE(warnings.empty());
    }
    EXPECT_EQ(ReadAll(dir.path / keptAs[0]), refused[0]) << "an earlier kept log stays";
    EXPECT_EQ(dir.Names().size(), 6u)
        << "the file, its log, two kept logs, the work file and the log kept beside it";
}

// A plain open of a FIFO for reading blocks until a writer appears, which would hang the test.
// Here the log is refused with one warning and the records still load.
TEST_F(LogTest, APipeBesideTheFileIsRefusedWithoutWaiting) {
    Sweep();
    const fs::path file = dir.path / "piped.tav";
    ASSERT_TRUE(experiment.Save(file).has_value());
    fs::remove(dir.path / "piped.log");
    ASSERT_EQ(::mkfifo((dir.path / "piped.log").c_str(), 0600), 0);
    ASSERT_TRUE(experiment.Load(file).has_value());
    EXPECT_EQ(experiment.NumRecords(), 1);
    EXPECT_EQ(warnings.size(), 1u);
    EXPECT_NE(experiment.RefusedLogReason(), "");
}

// A folder where the log goes fails only the log: the result names LogNotWritten, yet the records
// are written and marked saved.
TEST_F(LogTest, ALogThatCannotBeWrittenIsToldButTheRecordsAreSaved) {
    Sweep();
    const fs::path file = dir.path / "kept.tav";
    fs::create_directory(dir.path / "kept.log"); // a folder where the log should go
    const FileResult saved = experiment.Save(file);
    EXPECT_TRUE(FailedWith(saved, FileFailure::LogNotWritten));
    EXPECT_FALSE(WorkHeaderOf(experiment).Unsaved);
    EXPECT_TRUE(fs::is_regular_file(file));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("kept.log was not written: it is a folder"), std::string::npos)
        << warnings[0];
}

// The log path is the file's path with its ending replaced by .log, or with .log added where there
// is none. A name that already ends in .log gets a second .log, so the log never lands on the
// file.
TEST(LogPath, SitsBesideTheExperimentFileAndNeverOnIt) {
    EXPECT_EQ(LogPathFor("/a/frog.tav"), fs::path("/a/frog.log"));
    EXPECT_EQ(LogPathFor("/a/frog"), fs::path("/a/frog.log"));
    EXPECT_EQ(LogPathFor("/a/notes.log"), fs::path("/a/notes.log.log"));
}

TEST_F(LogTest, NamesUpToTheFileSystemsLimitSaveAndLoadWithTheirLog) {
    std::string accented; // 2-byte characters, so a shortened log name could cut one
    // 127 two-byte é make 254 bytes, where the loop stops; the "x" added below brings the name to
    // 255.
    while (accented.size() < 254)
        accented += "\u00e9";
    // NAME.tav gives NAME.log of the same length; a name without an ending would give a log
    // name beyond the limit, so the log's name is shortened, alike at Save and at Load.
    for (const std::string& name : {std::string(251, 'a') + ".tav", accented + "x"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(name.size(), 255u);
        ASSERT_TRUE(experiment.NewExperiment().has_value());
        Sweep();
        const std::string expectedLog = experiment.Log().Text();
        const fs::path file = dir.path / name;
        ASSERT_TRUE(experiment.Save(file).has_value());
        const fs::path log = LogPathFor(file);
        // For the accented name, the name plus .log would be 259 bytes, so this holds only if the
        // log's name was shortened.
        EXPECT_LE(log.filename().string().size(), 255u);
        // The log ends with its text after the fingerprint line's newline, which shows the save
        // itself adds no entry.
        EXPECT_TRUE(ReadAll(log).ends_with("\n" + expectedLog)) << ReadAll(log);
        // No name starting with a dot may be left in the folder after the save.
        for (const std::string& left : dir.Names())
            EXPECT_FALSE(left.starts_with('.')) << "a hidden file was left: " << left;
        ASSERT_TRUE(experiment.Load(file).has_value());
        // As above, warnings.front() is evaluated only on failure, when a warning exists.
        EXPECT_TRUE(warnings.empty()) << warnings.front();
        // Load adds its own entry after the taken-over ones, so the text starts with the saved log
        // rather than equalling it.
        EXPECT_TRUE(experiment.Log().Text().starts_with(expectedLog)) << "the log was taken over";
    }
}
