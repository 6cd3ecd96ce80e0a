// What the experiment tells of its changes, and how it answers the window's intents: each
// operation grows the revision of exactly the facets it changes, and one rule decides when a
// running sweep gives way.

#include "experiment/experiment.h"
#include "experiment/experiment_state.h"

#include "experiment_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <set>
#include <string>

using namespace tav;
using tav::testing::ExperimentFixture;

namespace {

// One value per counter of Revisions that Changed compares; a counter added to Revisions is seen
// by these tests only once it has a value here and a row in Changed's table.
enum class Facet { Records, Selection, Preparation, Stimulus, File, Log, Layout };

// Compares the two snapshots counter by counter and returns the facets whose counter moved. A
// counter that went down fails the test at once, since revisions may only grow. For example,
// records 4 → 5 and log 9 → 11, with all else equal, give {Records, Log}.
std::set<Facet> Changed(const Revisions& before, const Revisions& after) {
    std::set<Facet> changed;
    // Pointers to members let one loop read the same counter from both snapshots through .*, so
    // each facet and the field it names stay paired in one place.
    const std::pair<Facet, uint64_t Revisions::*> facets[] = {
        {Facet::Records, &Revisions::records},
        {Facet::Selection, &Revisions::selection},
        {Facet::Preparation, &Revisions::preparation},
        {Facet::Stimulus, &Revisions::stimulus},
        {Facet::File, &Revisions::file},
        {Facet::Log, &Revisions::log},
        {Facet::Layout, &Revisions::layout}};
    for (const auto& [facet, count] : facets) {
        EXPECT_GE(after.*count, before.*count);
        if (after.*count != before.*count)
            changed.insert(facet);
    }
    return changed;
}

// An experiment with two records, record 2 selected, saved nowhere.
class IntentsTest : public ExperimentFixture {
protected:
    // The base set-up runs first so the experiment exists before the two sweeps are committed.
    void SetUp() override {
        ExperimentFixture::SetUp();
        Sweep();
        Sweep();
    }

    // Ticks of the main loop with no window: each step as the window performs it.
    void RunUntilIdle() {
        // At most 200 ticks, so a loop that never settles ends this helper instead of hanging the
        // test; the expectations that follow then see the state it stopped in.
        for (int i = 0; i < 200 && experiment.loopState() != LoopState::Idle; ++i) {
            // The state is read once per tick and handed back to StepDone, which acknowledges
            // exactly the step that was current.
            const LoopState step = experiment.loopState();
            switch (step) {
            case LoopState::StartSweep:
                experiment.StartSweep();
                break;
            case LoopState::Sweep:
                experiment.RunSlice({});
                break;
            // The result of committing is discarded; each caller judges the outcome afterwards by
            // the record count and the selection.
            case LoopState::CommitRecord:
                (void)experiment.CommitRecord(" ");
                break;
            // Every other state is a drawing step that the window would finish and then report as
            // done.
            default:
                experiment.StepDone(step);
                break;
            }
        }
    }
};

} // namespace

// The rows run in order on one experiment, each starting from what the rows before it left, so
// their order matters: choosing record 2 again changes nothing only because the row before it
// already chose record 2.
TEST_F(IntentsTest, EachOperationGrowsTheRevisionsOfExactlyTheFacetsItChanges) {
    using enum Facet;
    const std::filesystem::path saved = dir.path / "saved.tav";
    const struct {
        const char* operation;
        std::function<void(Experiment&)> run;
        std::set<Facet> changed;
    } rows[] = {
        {"a sweep committed", [this](Experiment&) { Sweep(); }, {Records, Selection, Log}},
        {"record 1 listed for display", [](Experiment& e) { e.SelectRecord(1); }, {Selection}},
        {"record 2 chosen",
         [](Experiment& e) { (void)e.SelectRecord(2, AbandonReason::RecordChoice); },
         {Selection}},
        {"the selected record chosen again",
         [](Experiment& e) { (void)e.SelectRecord(2, AbandonReason::RecordChoice); },
         {}},
        {"a record label", [](Experiment& e) { (void)e.SetRecordIdent("control"); }, {Records}},
        {"the comment line", [](Experiment& e) { e.SetIdentLine("rat 3"); }, {File}},
        {"a stimulus changed",
         [](Experiment& e) {
             e.setStimulus({StimMode::Nerve, " 5 nA", " 2 ms"});
         },
         {Stimulus}},
        {"the same stimulus", [](Experiment& e) { e.setStimulus(e.stimulus()); }, {}},
        {"a drug applied",
         [](Experiment& e) { e.ApplyDrug(Drug::Tub, "1e-6"); },
         {Preparation, Log}},
        {"a drug box without a number", [](Experiment& e) { e.ApplyDrug(Drug::Tub, "none"); }, {}},
        {"drugs washed out", [](Experiment& e) { e.RemoveAllDrugs(); }, {Preparation, Log}},
        {"an ion changed",
         [](Experiment& e) {
             e.SetIons(std::vector<TypedIon>{{Ion::Ca, "7.5"}});
         },
         {Preparation, Log}},
        {"ions reset", [](Experiment& e) { e.ResetIonsToNormal(); }, {Preparation, Log}},
        {"the temperature", [](Experiment& e) { e.SetTemperature(30); }, {Preparation, Log}},
        {"saved", [&](Experiment& e) { (void)e.Save(saved); }, {File}},
        {"a save that fails", [&](Experiment& e) { (void)e.Save(dir.path / "no" / "x.tav"); }, {}},
        {"a new experiment",
         [](Experiment& e) { (void)e.NewExperiment(); },
         {Records, Selection, Preparation, File, Log, Layout}},
        {"a load refused", [&](Experiment& e) { (void)e.Load(dir.path / "missing.tav"); }, {}},
        {"records read and the readout",
         [](Experiment& e) {
             // Reading records for display and reading the cursor only read, so the row expects no
             // facet to move.
             TDisplayList list;
             e.ReadListedRecords(list, {});
             (void)e.ReadCursor({3, 0});
         },
         {}},
        {"intents of the main loop",
         [](Experiment& e) {
             // These calls act on the loop's state alone, so no revision counter is expected to
             // move.
             e.RequestRedraw();
             (void)e.RequestSweep();
             (void)e.AbandonSweep(AbandonReason::Dialog);
             e.RequestReadout();
         },
         {}},
    };
    // Each row takes a snapshot, runs, and compares; SCOPED_TRACE puts the row's name on any
    // failure inside it.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.operation);
        const Revisions before = experiment.revisions();
        row.run(experiment);
        EXPECT_EQ(Changed(before, experiment.revisions()), row.changed);
    }

    // A load replaces all but the stimulus; the first save of the records marks them saved.
    ASSERT_TRUE(experiment.NewExperiment().has_value());
    // One sweep after the new experiment gives the save records to write, so the save below is the
    // first save of these records.
    Sweep();
    Revisions before = experiment.revisions();
    ASSERT_TRUE(experiment.Save(saved).has_value());
    EXPECT_EQ(Changed(before, experiment.revisions()), std::set<Facet>{File});
    before = experiment.revisions();
    // Loading the file just saved still moves every facet except the stimulus.
    ASSERT_TRUE(experiment.Load(saved).has_value());
    EXPECT_EQ(Changed(before, experiment.revisions()),
              (std::set<Facet>{Records, Selection, Preparation, File, Log, Layout}));
}

// Each reason is tried twice, first with no sweep running and then against a sweep in progress.
// The rows share one experiment, so every refused event adds a record that the next row starts
// from.
TEST_F(IntentsTest, OneRuleDecidesWhetherARunningSweepGivesWay) {
    const struct {
        AbandonReason reason;
        bool abandons;
    } rows[] = {
        {AbandonReason::Dialog, true},     {AbandonReason::Repaint, true},
        {AbandonReason::MouseDrag, true},  {AbandonReason::RecordChoice, true},
        {AbandonReason::CursorKey, false}, {AbandonReason::RecordKey, false},
    };
    for (const auto& row : rows) {
        // The enum class has no printer of its own, so the trace shows its number.
        SCOPED_TRACE(static_cast<int>(row.reason));
        // With no sweep running every event goes on and the loop is left as it was.
        RunUntilIdle();
        // Draining the loop first leaves no step pending, so this true is the answer given with no
        // sweep running.
        EXPECT_TRUE(experiment.AbandonSweep(row.reason));
        EXPECT_EQ(experiment.loopState(), LoopState::Idle);

        // The first request queues a sweep; a second one is refused while the first is still
        // pending.
        ASSERT_TRUE(experiment.RequestSweep());
        EXPECT_FALSE(experiment.RequestSweep()); // one sweep at a time
        // StartSweep and a single slice leave the sweep mid-way, in the Sweep state, where the
        // reason is put to the test.
        experiment.StartSweep();
        experiment.RunSlice({});
        ASSERT_EQ(experiment.loopState(), LoopState::Sweep);
        // Counted before the event so the two outcomes can be told apart: an abandoned sweep
        // leaves the count, a refused event adds one.
        const int32_t records = experiment.NumRecords();
        EXPECT_EQ(experiment.AbandonSweep(row.reason), row.abandons);
        // SelectRecord with the same reason gives the same verdict, so record choice and a plain
        // abandon follow one rule.
        EXPECT_EQ(experiment.SelectRecord(1, row.reason), row.abandons);
        RunUntilIdle();
        // An abandoned sweep is not recorded and record 1 is shown; a refused event leaves the
        // sweep to be recorded and selected.
        EXPECT_EQ(experiment.NumRecords(), row.abandons ? records : records + 1);
        // With two records, Dialog keeps the count at 2 and shows record 1; later, CursorKey lets
        // the sweep finish as record 3, which is then selected.
        EXPECT_EQ(WorkHeaderOf(experiment).CurrentRecord, row.abandons ? 1 : records + 1);
    }
}

// A redraw requested while the readout step runs sends the loop back to drawing the records, and
// the readout is still done afterwards rather than dropped.
TEST_F(IntentsTest, AReadoutRequestWaitsForThePendingRecordsAndAStepChangedMeanwhileStays) {
    experiment.RequestRedraw();
    experiment.RequestReadout(); // the records are shown first; the readout follows them
    EXPECT_EQ(experiment.loopState(), LoopState::ShowRecord);
    experiment.StepDone(LoopState::ShowRecord);
    EXPECT_EQ(experiment.loopState(), LoopState::ShowCursor);
    experiment.RequestRedraw(); // during the readout step, e.g. a message box
    experiment.StepDone(LoopState::ShowCursor);
    EXPECT_EQ(experiment.loopState(), LoopState::ShowRecord);
    experiment.StepDone(LoopState::ShowRecord);
    experiment.StepDone(LoopState::ShowCursor);
    EXPECT_EQ(experiment.loopState(), LoopState::Idle);

    // After a new experiment there are no records, and once the record step is done the loop goes
    // straight to Idle.
    ASSERT_TRUE(experiment.NewExperiment().has_value());
    experiment.RequestRedraw(); // no records: nothing to read out
    experiment.StepDone(LoopState::ShowRecord);
    EXPECT_EQ(experiment.loopState(), LoopState::Idle);
}
