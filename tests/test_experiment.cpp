// The experiment driven without any window: sweeps in slices, commits, selection and readout,
// drugs and ions, and saving and loading.

#include "experiment/display_description.h"
#include "experiment/experiment.h"
#include "experiment/experiment_state.h"
#include "model/model_fields.h"
#include "text/concentration_text.h"
#include "text/text_numbers.h"

#include "experiment_fixture.h"
#include "file_size_limit.h"
#include "reference_sweeps.h"
#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace tav;
namespace fs = std::filesystem;
using tav::testing::ExperimentFixture;
using tav::testing::FileSizeLimit;
using tav::testing::LoadReference;
using tav::testing::ReadAll;
using tav::testing::TempDir;
using tav::testing::WriteAll;

namespace {

// Adds to ExperimentFixture's experiment a copy of the sample buffer's first 1024 values, one
// record's samples in these tests.
class ExperimentTest : public ExperimentFixture {
protected:
    std::vector<int16_t> Samples() const {
        const auto b = experiment.SampleBuffer();
        // The buffer may hold more than 1024 values; only the first 1024 are compared anywhere in
        // this file.
        return {b.begin(), b.begin() + 1024};
    }
};

} // namespace

TEST_F(ExperimentTest, SweepIsCommittedWithoutAnyWindow) {
    const std::vector<SweepSample> plotted = Sweep();

    // Every sample but the last is handed out once, in order, the first one marked.
    ASSERT_EQ(plotted.size(), 1023u);
    EXPECT_TRUE(plotted.front().first);
    EXPECT_FALSE(plotted[1].first);
    for (size_t i = 0; i < plotted.size(); ++i)
        ASSERT_EQ(plotted[i].x, static_cast<float>(i));

    const TFileHeader& h = WorkHeaderOf(experiment);
    EXPECT_EQ(h.NumRecords, 1);
    EXPECT_EQ(h.CurrentRecord, 1);
    EXPECT_TRUE(h.Unsaved);
    EXPECT_EQ(experiment.loopState(), LoopState::ShowRecord);
    // A 512-byte header and one 2560-byte record: 3072 bytes.
    EXPECT_EQ(fs::file_size(h.FileName), 512u + 2560u);
    EXPECT_TRUE(warnings.empty());

    Show(1);
    const std::vector<int16_t> read = Samples();
    // Each plotted value must equal the value stored for the committed record.
    for (size_t i = 0; i < plotted.size(); ++i)
        ASSERT_EQ(read[i], plotted[i].value) << "sample " << i << " reads back as computed";
    const TAnalysisBlock& block = AnalysisBlockOf(experiment);
    EXPECT_EQ(block.RecordStatus, "ACCEPTED");
    EXPECT_EQ(block.RecordType, "TEST");
    EXPECT_EQ(block.RecordNumber, 1.0f);
    EXPECT_FLOAT_EQ(block.dt, 1e-5f);
    // An empty ident is padded with spaces to the block's 16 characters.
    EXPECT_EQ(block.Ident, std::string(16, ' ')) << "the ident box's text, blank-filled";
    EXPECT_EQ(shown.Current, 1);
    // After Show the shown state and the experiment both have no redraw pending.
    EXPECT_FALSE(shown.Redraw);
    EXPECT_FALSE(experiment.RedrawDue());
}

TEST_F(ExperimentTest, RecordsAreTheModelsSweeps) {
    // Nerve stimulus, three sweeps from a fresh experiment; the counts of an independent
    // implementation agree within one count (tests/data/README.md).
    experiment.setStimulus({StimMode::Nerve, " 5 nA", " 2 ms"});
    // Three sweeps from one stimulus setting, committed as records 1 to 3.
    for (int n = 1; n <= 3; ++n)
        Sweep();
    const auto reference = LoadReference("nerve-3-sweeps.txt");
    ASSERT_EQ(reference.size(), 3u);
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        // Record numbers start at 1, as the record-number check on the next line shows.
        ASSERT_TRUE(experiment.ReadRecordAt(n));
        EXPECT_EQ(AnalysisBlockOf(experiment).RecordNumber, static_cast<float>(n));
        const std::vector<int>& counts = reference[static_cast<size_t>(n - 1)].counts;
        int worst = 0;
        for (size_t i = 0; i < 1024; ++i)
            worst = std::max(worst, std::abs(counts[i] - experiment.SampleBuffer()[i]));
        EXPECT_LE(worst, 1);
    }
}

TEST_F(ExperimentTest, ARecordsValuesAreReadWithoutTouchingTheShownRecord) {
    experiment.setStimulus({StimMode::Nerve, " 5 nA", " 2 ms"});
    Sweep();
    Sweep();
    Show(2);
    const std::vector<int16_t> shownSamples = Samples();
    // The record last read into the buffer, which the separate read below must leave as it is.
    const int32_t shownRecord = experiment.LastRead().number;

    // ReadRecordValues fills its own RecordValues instead of the sample buffer.
    const RecordValues first = experiment.ReadRecordValues(1);
    ASSERT_TRUE(first.read);
    EXPECT_EQ(first.number, 1);
    EXPECT_EQ(Samples(), shownSamples) << "the sample buffer still holds record 2";
    EXPECT_EQ(experiment.LastRead().number, shownRecord);
    ASSERT_TRUE(experiment.ReadRecordAt(1));
    // Reading record 1 into the buffer must give the same 1024 values the separate read returned.
    EXPECT_TRUE(std::equal(first.samples.begin(), first.samples.begin() + 1024,
                           experiment.SampleBuffer().begin()))
        << "the values are the record's, as reading it into the buffer gives them";
    EXPECT_EQ(first.channels[0].readScale, experiment.Channel(0).readScale);

    // With two records, 3 is past the end and 0 is below the first number.
    EXPECT_FALSE(experiment.ReadRecordValues(3).read) << "no such record";
    EXPECT_FALSE(experiment.ReadRecordValues(0).read);
}

TEST_F(ExperimentTest, ReadoutOfAFreshExperimentsCursors) {
    Sweep();
    Show(1);
    // The first index is the readout cursor and the second the zero-time cursor: 128 samples at 10
    // µs read 1.28 ms.
    const CursorReadout r = experiment.ReadCursor({128, 0});
    EXPECT_EQ(r.channels, 1);
    EXPECT_FLOAT_EQ(r.time * 1000, 1.28f);
    // A value is its count times 0.15/2.048 mV while the zero level is 0.
    const float expected = static_cast<float>(experiment.SampleBuffer()[128] * (0.15 / 2.048));
    EXPECT_NEAR(r.values[0], expected, 1e-4);
    // With the zero level at count 10, a count of 110 reads (110 - 10) × 0.0732 ≈ 7.32 mV.
    experiment.SetZeroLevel(0, 10);
    EXPECT_NEAR(experiment.ReadCursor({128, 28}).values[0],
                (experiment.SampleBuffer()[128] - 10) * (0.15 / 2.048), 1e-4)
        << "measured from the zero level";
    // The time is measured from the second cursor: (128 - 28) × 10 µs = 1.0 ms.
    EXPECT_FLOAT_EQ(experiment.ReadCursor({128, 28}).time * 1000, 1.0f)
        << "timed from the zero-time cursor";
}

TEST_F(ExperimentTest, TheZeroLevelIsTheFilesAndTheDescriptionReadsTheCursorsGiven) {
    EXPECT_EQ(DescribeDisplay(experiment, {128, 0}), "No records");
    // The leading blank of " nerve" does not appear in the description below.
    Sweep(" nerve");
    Sweep();
    Show(1);
    const TChannel& ch0 = ChannelsOf(experiment)[0];
    // SetZeroLevel returns the level it replaces: 0 at first, then the 14 set here, which is
    // stored as the channel's ADCZero.
    EXPECT_EQ(experiment.SetZeroLevel(0, 14), 0);
    EXPECT_EQ(ch0.ADCZero, 14);
    // Back to 0 so that the peak and cursor texts below are measured from count 0.
    EXPECT_EQ(experiment.SetZeroLevel(0, 0), 14);

    const CursorIndexes cursors{138, 0};
    const CursorReadout readout = experiment.ReadCursor(cursors);
    const std::string text = DescribeDisplay(experiment, cursors);
    const auto samples = Samples();
    // The peak is the largest of the record's 1024 counts.
    const int16_t peak = *std::max_element(samples.begin(), samples.end());
    // FormatText is given long double arguments, so the count is scaled by ADCScale and widened
    // before formatting.
    const std::string peakText = FormatText("peak %.1f mV at ", {peak * ch0.ADCScale * 1.0L});
    EXPECT_EQ(text.rfind("Record 1 of 2, nerve, " + peakText, 0), 0u) << text;
    // The cursor at sample 138 reads 1.38 ms from the zero-time cursor at 0.
    EXPECT_NE(text.find(FormatText(", cursor %.1f mV at 1.38 ms", {1.0L * readout.values[0]})),
              std::string::npos)
        << text;
    Show(2);
    // Record 2 was swept with no label, so the description goes straight from the record number to
    // the peak.
    EXPECT_EQ(DescribeDisplay(experiment, cursors).rfind("Record 2 of 2, peak ", 0), 0u)
        << "a blank label is left out";
}

TEST_F(ExperimentTest, ChangingTheLoopStateEndsTheSweepUnrecorded) {
    experiment.StartSweep();
    int handed = 0;
    // The callback is called once per sample; a redraw request from inside it changes the loop
    // state, which ends the slice.
    experiment.RunSlice([&](const SweepSample&) {
        // As a message box shown during the slice would: the display repaints.
        if (++handed == 10)
            experiment.RequestRedraw();
    });
    // No sample is handed out after the tenth, where the request was made.
    EXPECT_EQ(handed, 10);
    EXPECT_EQ(experiment.loopState(), LoopState::ShowRecord);
    // A sweep cut short this way leaves no record.
    EXPECT_EQ(experiment.NumRecords(), 0);
}

TEST_F(ExperimentTest, DrugsAndIonsByTheirTables) {
    EXPECT_TRUE(experiment.StatusLines().empty());
    experiment.ApplyDrug(Drug::Tub, " 5E-7 M");
    experiment.ApplyDrug(Drug::NEO, "1e-6");
    experiment.ApplyDrug(Drug::DAP, "plenty"); // no number: unchanged, and told
    // Calcium's "x" is no number and is refused, which makes the second warning.
    experiment.SetIons(std::vector<TypedIon>{
        {Ion::Na, "100"}, {Ion::K, " 5.0 mM"}, {Ion::Cl, "50"}, {Ion::Ca, "x"}, {Ion::Mg, "2"}});
    // One warning for DAP's "plenty" and one for calcium's "x".
    EXPECT_EQ(warnings.size(), 2u);
    EXPECT_EQ(experiment.DrugConcentration(Drug::Tub), 5e-7f);
    EXPECT_EQ(ModelOf(experiment).Cl.Cout, 50.0f);
    // The refused calcium text leaves calcium at 2.0.
    EXPECT_EQ(ModelOf(experiment).Ca.Cout, 2.0f);
    // Memo order Tub, TTX, CTX, DAP, SUX, NEO, then Na, K, Ca, Mg; chloride has no line.
    EXPECT_EQ(
        experiment.StatusLines(),
        (std::vector<std::string>{"Tub= 5E-7M", "NEO= 1E-6M", "[Na]= 100.0 mM", "[Mg]= 2.0 mM"}));

    // Removing all drugs and setting the ions back to normal leaves no status line, and the SUX
    // channel's h at 1.0.
    experiment.RemoveAllDrugs();
    experiment.ResetIonsToNormal();
    EXPECT_TRUE(experiment.StatusLines().empty());
    EXPECT_EQ(ModelOf(experiment).SuxChannel.h, 1.0f);
}

TEST(Concentrations, ReadWithTheirUnits) {
    using Outcome = ConcentrationReading::Outcome;
    // Short names for the two kinds, used in the table rows below.
    constexpr auto Drug = ConcentrationOf::Drug;
    constexpr auto Ion = ConcentrationOf::Ion;
    const struct {
        const char* typed;
        ConcentrationOf whose;
        Outcome outcome;
        double value; // mol/l for a drug, mmol/l for an ion
    } rows[] = {
        {"2e-6", Drug, Outcome::Read, 2e-6},    // a bare number stays molar
        {" 5E-7 M", Drug, Outcome::Read, 5e-7}, // as the dialog shows it
        {"2 uM", Drug, Outcome::Read, 2e-6},    // never 2 M
        {"2uM", Drug, Outcome::Read, 2e-6},
        {"2 \u00B5M", Drug, Outcome::Read, 2e-6}, // micro sign
        {"2 \u03BCM", Drug, Outcome::Read, 2e-6}, // Greek mu
        {"0.5 mM", Drug, Outcome::Read, 5e-4},
        {"150 nM", Drug, Outcome::Read, 1.5e-7},
        {".5 M", Drug, Outcome::Read, 0.5},
        {"-1 nM", Drug, Outcome::Refused, 0}, // no bath holds less than nothing
        {"0", Drug, Outcome::Read, 0},
        {"145", Ion, Outcome::Read, 145}, // a bare number is mM
        {" 5.0 mM", Ion, Outcome::Read, 5},
        {"", Drug, Outcome::Blank, 0},
        {"   ", Ion, Outcome::Blank, 0},
        {"plenty", Drug, Outcome::Refused, 0},
        {"2 um", Drug, Outcome::Refused, 0}, // no guessing at the case
        {"2 m", Drug, Outcome::Refused, 0},  // milli or molar?
        {"2 xM", Drug, Outcome::Refused, 0},
        {"0,5", Drug, Outcome::Refused, 0}, // a comma is made a point by the window, or refused
        {"1.2.3", Drug, Outcome::Refused, 0},
        {"2 M", Ion, Outcome::Refused, 0}, // ions are in mM only
        {"2 uM", Ion, Outcome::Refused, 0},
        {"inf", Drug, Outcome::Refused, 0},
        {"nan mM", Ion, Outcome::Refused, 0},
        {"1e400", Drug, Outcome::Refused, 0},
        {"1e48 nM", Drug, Outcome::Refused, 0}, // beyond a float, even in nM
        {"--2", Drug, Outcome::Refused, 0},
    };
    // Each row's outcome and value are checked, and a problem text must be present exactly when
    // the text is refused.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        const ConcentrationReading reading = ReadConcentration(row.typed, row.whose);
        EXPECT_EQ(reading.outcome, row.outcome);
        // Blank and refused rows expect 0, so a refusal must also leave the value at 0.
        EXPECT_FLOAT_EQ(reading.value, static_cast<float>(row.value));
        EXPECT_EQ(reading.problem.empty(), row.outcome != Outcome::Refused) << reading.problem;
    }
    EXPECT_NE(ReadConcentration("2 um", Drug).problem.find("uM"), std::string::npos)
        << "the refusal names the units that are understood";
    // 5002 characters; the problem text quoting them must stay under 400.
    const std::string pasted = "2 " + std::string(5000, 'x');
    EXPECT_LT(ReadConcentration(pasted, Drug).problem.size(), 400u)
        << "a long text is not repeated whole";
}

TEST(Concentrations, PlausibleRanges) {
    // Drugs are plausible from 0 up to just below 1e-2 M, ions from 0 up to 500 mM inclusive, and
    // negatives never.
    EXPECT_TRUE(PlausibleConcentration(0, ConcentrationOf::Drug));
    EXPECT_TRUE(PlausibleConcentration(9.99e-3f, ConcentrationOf::Drug));
    EXPECT_FALSE(PlausibleConcentration(1e-2f, ConcentrationOf::Drug)); // 10 mM
    EXPECT_FALSE(PlausibleConcentration(-1e-9f, ConcentrationOf::Drug));
    EXPECT_TRUE(PlausibleConcentration(0, ConcentrationOf::Ion));
    EXPECT_TRUE(PlausibleConcentration(500, ConcentrationOf::Ion));
    EXPECT_FALSE(PlausibleConcentration(500.5f, ConcentrationOf::Ion));
    EXPECT_FALSE(PlausibleConcentration(-0.5f, ConcentrationOf::Ion));
}

TEST_F(ExperimentTest, TextThatIsNoConcentrationIsToldAndChangesNothing) {
    experiment.ApplyDrug(Drug::Tub, "2 uM");
    EXPECT_FLOAT_EQ(experiment.DrugConcentration(Drug::Tub), 2e-6f);
    // Revisions are taken before the refused inputs; the equality check below shows that a refused
    // text changes none of them.
    const Revisions before = experiment.revisions();
    experiment.ApplyDrug(Drug::Tub, "2 xM");
    experiment.SetIons(std::vector<TypedIon>{{Ion::Ca, "2 M"}});
    EXPECT_FLOAT_EQ(experiment.DrugConcentration(Drug::Tub), 2e-6f);
    EXPECT_EQ(ModelOf(experiment).Ca.Cout, NormalModelOf(experiment).Ca.Cout);
    EXPECT_EQ(experiment.revisions(), before);
    ASSERT_EQ(warnings.size(), 2u);
    // The drug's warning quotes the refused text, and the ion's warning names mM, the only unit
    // ions take.
    EXPECT_NE(warnings[0].find("2 xM"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[1].find("mM"), std::string::npos) << warnings[1];
}

TEST_F(ExperimentTest, ASweepTrainStartsEachSweepAtItsIntervalUntilItsCount) {
    double now = 50;
    // The injected clock stands at 50 s and moves only when the test advances `now`.
    experiment.setSecondsClock([&now] { return now; });
    // Finishing the ShowRecord and ShowCursor steps brings the experiment back to idle, where a
    // due sweep can start.
    auto settle = [&] {
        experiment.StepDone(LoopState::ShowRecord);
        experiment.StepDone(LoopState::ShowCursor);
    };
    // Three sweeps 2.0 s apart; the first starts at once, putting the loop in StartSweep.
    ASSERT_TRUE(experiment.RequestSweeps(3, 2.0));
    EXPECT_EQ(experiment.loopState(), LoopState::StartSweep);
    EXPECT_FALSE(experiment.RequestSweeps(3, 2.0)) << "not while a sweep runs";
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_TRUE(experiment.sweepTrain().running());
        EXPECT_EQ(experiment.sweepTrain().current(), k);
        Sweep();
        settle();
        // 1.5 s after a sweep started it is too early; at 2.0 s the next sweep is due, except
        // after the third, when the count is reached and nothing starts.
        now += 1.5;
        EXPECT_FALSE(experiment.StartDueSweep()) << "1.5 s after the start: too early";
        now += 0.5;
        EXPECT_EQ(experiment.StartDueSweep(), k < 3);
    }
    EXPECT_EQ(experiment.NumRecords(), 3);
    EXPECT_FALSE(experiment.sweepTrain().running());

    ASSERT_TRUE(experiment.RequestSweeps(900, -4)); // held to 500, at no interval
    // MaxCount is 500, the limit the comment above names.
    EXPECT_EQ(experiment.sweepTrain().count(), SweepTrain::MaxCount);
    Sweep();
    settle();
    // With no interval the next sweep is due immediately.
    EXPECT_TRUE(experiment.StartDueSweep());
    experiment.StopSweeps();
    Sweep(); // the sweep under way is finished and kept
    settle();
    now += 100;
    // After StopSweeps nothing starts, even 100 s later; the three train sweeps and the two here
    // make 5 records.
    EXPECT_FALSE(experiment.StartDueSweep());
    EXPECT_EQ(experiment.NumRecords(), 5);

    ASSERT_TRUE(experiment.RequestSweeps(2, 0));
    // NewExperiment also ends a running train.
    ASSERT_TRUE(experiment.NewExperiment().has_value());
    EXPECT_FALSE(experiment.sweepTrain().running()) << "a new experiment starts with no train";
}

TEST_F(ExperimentTest, TablesNameEachDrugAndIonOnce) {
    // Names are looked up by the table's short form only; full names and unknown ions give
    // nullopt.
    EXPECT_EQ(DrugNamed("TTX"), Drug::TTX);
    EXPECT_EQ(DrugNamed("tetrodotoxin"), std::nullopt);
    EXPECT_EQ(IonNamed("Mg"), Ion::Mg);
    EXPECT_EQ(IonNamed("so4"), std::nullopt);
    for (const DrugRow& row : DrugTable) {
        SCOPED_TRACE(row.menuCaption);
        // RowOf must return the very table row, compared by address, so each code is in the table
        // once.
        EXPECT_EQ(&RowOf(row.code), &row);
        // A bare "3" is stored as 3 in the drug's Conc.
        experiment.ApplyDrug(row.code, "3");
        EXPECT_EQ(DrugIn(ModelOf(experiment), row.code).Conc, 3.0f);
    }
}

TEST_F(ExperimentTest, SaveAndLoadRoundTrip) {
    Sweep("first");
    Show(1);
    Sweep("second ident that is long");
    Sweep();
    std::vector<std::vector<int16_t>> samples;
    std::vector<std::string> idents;
    for (int n = 1; n <= 3; ++n) {
        Show(n);
        samples.push_back(Samples());
        idents.push_back(AnalysisBlockOf(experiment).Ident);
    }
    // Idents are cut or blank-padded to 16 characters: "second ident that is long" keeps "second
    // ident tha".
    EXPECT_EQ(idents, (std::vector<std::string>{"first           ", "second ident tha",
                                                std::string(16, ' ')}));

    const fs::path file = dir.path / "three.tav";
    ASSERT_TRUE(experiment.Save(file).has_value());
    EXPECT_FALSE(WorkHeaderOf(experiment).Unsaved);
    // 512 + 3 × 2560 = 8192 bytes.
    EXPECT_EQ(fs::file_size(file), 512u + 3u * 2560u);

    // Loading starts afresh: drugs and ions go back, the displays start over; the records come
    // over.
    experiment.ApplyDrug(Drug::SUX, "1e-6");
    Sweep();
    // The layout revision before the load; the load must raise it.
    const uint64_t layout = experiment.revisions().layout;
    ASSERT_TRUE(experiment.Load(file).has_value());
    EXPECT_EQ(experiment.NumRecords(), 3);
    EXPECT_FALSE(WorkHeaderOf(experiment).Unsaved);
    EXPECT_EQ(experiment.DrugConcentration(Drug::SUX), 0.0f);
    EXPECT_GT(experiment.revisions().layout, layout);
    EXPECT_EQ(experiment.loopState(), LoopState::ShowRecord);
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        Show(n);
        EXPECT_EQ(Samples(), samples[static_cast<size_t>(n - 1)]);
        EXPECT_EQ(AnalysisBlockOf(experiment).Ident, idents[static_cast<size_t>(n - 1)]);
    }

    // Saved again, the loaded experiment gives the same bytes.
    const fs::path again = dir.path / "again.tav";
    ASSERT_TRUE(experiment.Save(again).has_value());
    // Saving the loaded records gives byte for byte the file they came from.
    EXPECT_EQ(ReadAll(again), ReadAll(file));
    EXPECT_TRUE(warnings.empty());
}

// A save and a load whose records are copied on another thread end as Save and Load do, except
// that the save keeps the selected record; meanwhile no sweep starts.
TEST_F(ExperimentTest, ASaveOrLoadCopiedElsewhereEndsAsSaveAndLoadDo) {
    for (int n = 0; n < 3; ++n)
        Sweep();
    Show(1);
    experiment.ApplyDrug(Drug::Tub, "1e-6");
    // The copy runs on another thread, and join returns only once it has finished, so the
    // reference to `copy` outlives its use.
    const auto runElsewhere = [](RecordsCopy& copy) {
        std::thread([&copy] { copy.Run(); }).join();
    };

    const fs::path file = dir.path / "beside.tav";
    RecordsCopy save = experiment.BeginSave(file);
    // The records stay held from BeginSave until FinishSave.
    EXPECT_TRUE(experiment.RecordsHeld());
    EXPECT_FALSE(experiment.RequestSweep()) << "the records are held";
    runElsewhere(save);
    EXPECT_TRUE(WorkHeaderOf(experiment).Unsaved) << "nothing changes before the save finishes";
    ASSERT_TRUE(experiment.FinishSave(save).has_value());
    EXPECT_FALSE(experiment.RecordsHeld());
    EXPECT_FALSE(WorkHeaderOf(experiment).Unsaved);
    EXPECT_EQ(experiment.ExperimentFile(), file);
    EXPECT_EQ(experiment.loopState(), LoopState::ShowRecord);
    EXPECT_EQ(WorkHeaderOf(experiment).CurrentRecord, 1) << "the selected record stays selected";
    // The log is written beside the saved file; it opens with a fingerprint line and ends with the
    // experiment's log text.
    const std::string log = ReadAll(LogPathFor(file));
    EXPECT_TRUE(log.starts_with("records fingerprint ")) << log;
    EXPECT_TRUE(log.ends_with("\n" + experiment.Log().Text())) << log;
    const fs::path direct = dir.path / "direct.tav";
    ASSERT_TRUE(experiment.Save(direct).has_value());
    // A direct Save of the same records must give the same bytes as the copy made on the other
    // thread.
    EXPECT_EQ(ReadAll(file), ReadAll(direct));

    Sweep(); // discarded by the load
    std::vector<std::vector<int16_t>> samples;
    for (int n = 1; n <= 3; ++n) {
        Show(n);
        samples.push_back(Samples());
    }
    // BeginLoad can fail before any copying, so its RecordsCopy comes wrapped in a FileResultOf.
    FileResultOf<RecordsCopy> load = experiment.BeginLoad(file);
    ASSERT_TRUE(load.has_value());
    // The records are dropped at once and the drugs cleared, and sweeps are refused until
    // FinishLoad.
    EXPECT_EQ(experiment.NumRecords(), 0) << "a fresh experiment waits for the records";
    EXPECT_EQ(experiment.DrugConcentration(Drug::Tub), 0.0f);
    EXPECT_FALSE(experiment.RequestSweep());
    runElsewhere(*load);
    ASSERT_TRUE(experiment.FinishLoad(*load).has_value());
    EXPECT_EQ(experiment.NumRecords(), 3);
    EXPECT_FALSE(WorkHeaderOf(experiment).Unsaved);
    EXPECT_EQ(experiment.ExperimentFile(), file);
    // The log beside the file is taken over whole, including the tubocurarine applied before the
    // save.
    EXPECT_TRUE(experiment.RefusedLog().empty()) << "the log beside the file is taken over";
    EXPECT_NE(experiment.Log().Text().find("tubocurarine"), std::string::npos);
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        Show(n);
        EXPECT_EQ(Samples(), samples[static_cast<size_t>(n - 1)]);
    }
    // Once the load finishes, sweeps are accepted again.
    EXPECT_TRUE(experiment.RequestSweep());
    EXPECT_TRUE(warnings.empty());
}

// A save stopped by its progress leaves the earlier file and nothing else, and tells nothing; a
// copy that cannot open the work file again is told, and the records stay unsaved.
TEST_F(ExperimentTest, AStoppedOrFailedCopyLeavesTheEarlierFile) {
    // 1024 samples, all 7, committed 300 times with the ident "r".
    const std::vector<int16_t> samples(1024, 7);
    for (int n = 0; n < 300; ++n) // more than one run of records
        ASSERT_TRUE(experiment.CommitSamples(samples, 1e-5f, "r").has_value());
    const fs::path file = dir.path / "kept.tav";
    WriteAll(file, "an earlier file");
    const std::vector<std::string> before = dir.Names();

    RecordsCopy save = experiment.BeginSave(file);
    // The progress callback returns false on its first call, which stops the copy.
    save.Run([](int32_t, int32_t) { return false; });
    const FileResult stopped = experiment.FinishSave(save);
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error().cause, FileFailure::NotSaved);
    EXPECT_EQ(stopped.error().reason, "the save was cancelled");
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(ReadAll(file), "an earlier file");
    // The folder holds the same names as before the save began.
    EXPECT_EQ(dir.Names(), before) << "no hidden file is left";
    EXPECT_TRUE(WorkHeaderOf(experiment).Unsaved);

    // A second experiment in the same folder whose warnings go to the same list, built with
    // WorkFileName::Removed.
    Experiment nameless([this](const std::string& t) { warnings.push_back(t); }, dir.path,
                        WorkFileName::Removed);
    ASSERT_TRUE(nameless.NewExperiment().has_value());
    ASSERT_TRUE(nameless.CommitSamples(samples, 1e-5f, "r").has_value());
    RecordsCopy lost = nameless.BeginSave(file);
    lost.Run();
    EXPECT_TRUE(FailedWith(nameless.FinishSave(lost), FileFailure::NotSaved));
    ASSERT_EQ(warnings.size(), 1u);
    // rfind at position 0 checks that the warning begins with this text; the reason in parentheses
    // follows.
    EXPECT_EQ(warnings[0].rfind(" Experiment not saved to " + file.string() +
                                    ": the work file could not be opened (",
                                0),
              0u)
        << warnings[0];
    EXPECT_TRUE(WorkHeaderOf(nameless).Unsaved);
    EXPECT_EQ(ReadAll(file), "an earlier file");
}

TEST_F(ExperimentTest, FailedWritesComeBackTyped) {
    Sweep();
    Sweep();
    const fs::path file = dir.path / "full.tav";
    FileResult saved;
    {
        const FileSizeLimit limit(4000); // writes beyond 4000 bytes fail, as on a full disk
        ASSERT_TRUE(limit.active());
        // The save runs while the limit holds; leaving the block lifts the limit again.
        saved = experiment.Save(file);
    }
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().cause, FileFailure::NotSaved);
    EXPECT_EQ(saved.error().path, file);
    // replaced is false: there was no file at the path to replace, and none is left.
    EXPECT_FALSE(saved.error().replaced);
    EXPECT_TRUE(WorkHeaderOf(experiment).Unsaved) << "the records are in no file yet";
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(warnings.empty());

    warnings.clear();
    FileResult committed;
    {
        // 512 + 2 × 2560 + 100 = 5732 bytes, but a third record would end at 8192.
        const FileSizeLimit limit(512 + 2 * 2560 + 100); // room for two records only
        ASSERT_TRUE(limit.active());
        experiment.StartSweep();
        // RunSlice is called with no callback until the sweep ends.
        while (experiment.loopState() == LoopState::Sweep)
            experiment.RunSlice({});
        committed = experiment.CommitRecord(" ");
    }
    ASSERT_FALSE(committed);
    EXPECT_EQ(committed.error().cause, FileFailure::RecordNotWritten);
    EXPECT_EQ(committed.error().path, WorkHeaderOf(experiment).FileName);
    // The error field carries a nonzero error code from the failed write.
    EXPECT_NE(committed.error().error, 0);
    EXPECT_EQ(experiment.NumRecords(), 2) << "a sweep the file cannot take is not counted";
    EXPECT_EQ(experiment.loopState(), LoopState::ShowRecord);
    EXPECT_EQ(warnings.size(), 1u);

    // A file that does not exist fails as NotLoaded.
    const FileResult loaded = experiment.Load(dir.path / "missing.tav");
    EXPECT_TRUE(FailedWith(loaded, FileFailure::NotLoaded));
}

TEST_F(ExperimentTest, ALabelTheWorkFileCannotTakeIsTold) {
    Sweep();
    experiment.SelectRecord(1);
    // The work file's descriptor made read-only for the one write.
    const int work = ::fileno(WorkHeaderOf(experiment).FileHandle);
    // A duplicate keeps the original open file, so it can be put back after the write.
    const int kept = ::dup(work);
    const int readOnly = ::open(WorkHeaderOf(experiment).FileName.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(kept, 0);
    ASSERT_GE(readOnly, 0);
    // dup2 puts a read-only descriptor on the work file's number, so the label's write fails with
    // EBADF.
    ASSERT_GE(::dup2(readOnly, work), 0);
    warnings.clear();
    const FileResult labelled = experiment.SetRecordIdent("lost?");
    ::dup2(kept, work);
    ::close(kept);
    ::close(readOnly);
    EXPECT_TRUE(FailedWith(labelled, FileFailure::RecordNotWritten));
    ASSERT_EQ(warnings.size(), 1u);
    // "Bad file descriptor" is the system's text for EBADF, the error from writing to a descriptor
    // opened read-only.
    EXPECT_EQ(warnings[0], "The label of record 1 was not stored: the work file could not be "
                           "written (Bad file descriptor).");
}

TEST(ExperimentWorkFile, NoWorkFileInAMissingFolder) {
    // The folder does not exist, so NewExperiment cannot create the work file.
    Experiment experiment({}, "/nonexistent-folder-for-tav-tests/sub");
    const FileResult made = experiment.NewExperiment();
    EXPECT_TRUE(FailedWith(made, FileFailure::WorkFileNotCreated));
    EXPECT_FALSE(experiment.hasWorkFile());
}

TEST(ExperimentWorkFile, CloseDeletesTheWorkFile) {
    TempDir dir;
    fs::path name;
    {
        Experiment experiment({}, dir.path);
        ASSERT_TRUE(experiment.NewExperiment().has_value());
        name = WorkHeaderOf(experiment).FileName;
        // The work file's name begins with "TAV", and a new experiment's file holds only its
        // 512-byte header.
        EXPECT_EQ(name.filename().string().rfind("TAV", 0), 0u);
        EXPECT_EQ(fs::file_size(name), 512u);
    }
    // Destroying the experiment at the end of the block deletes its work file.
    EXPECT_FALSE(fs::exists(name));
}
