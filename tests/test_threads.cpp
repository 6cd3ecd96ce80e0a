// The work the window runs on threads of its own beside the experiment: an analysis reading the
// records through its own handle while sweeps go on, and a save's copy while the records are
// shown. `scripts/test --threads` builds and runs these under ThreadSanitizer.

#include "analysis/analysis_report.h"
#include "analysis/analysis_run.h"
#include "experiment_fixture.h"

#include <filesystem>
#include <thread>

namespace tav::testing {
namespace {

using ThreadsTest = ExperimentFixture;

TEST_F(ThreadsTest, AnAnalysisReadsTheRecordsAsTheyStoodWhileSweepsGoOn) {
    experiment.setStimulus({StimMode::Nerve, " 5 nA", " 2 ms"});
    for (int n = 0; n < 6; ++n)
        Sweep();
    const RecordsSource source = experiment.AnalysisSource();
    const AnalysisRequest request;
    const std::string alone = AnalysisJson(RunAnalysis(request, source).analysis);

    AnalysisRun beside;
    std::thread analysis([&] { beside = RunAnalysis(request, source); });
    for (int n = 0; n < 4; ++n)
        Sweep();
    analysis.join();

    EXPECT_EQ(source.recordCount(), 6);
    EXPECT_EQ(AnalysisJson(beside.analysis), alone) << "the six records as they stood";
    EXPECT_EQ(experiment.NumRecords(), 10);
}

TEST_F(ThreadsTest, ASavesCopyRunsWhileTheRecordsAreShown) {
    experiment.setStimulus({StimMode::Nerve, " 5 nA", " 2 ms"});
    for (int n = 0; n < 5; ++n)
        Sweep();
    const std::filesystem::path file = dir.path / "saved.tav";
    RecordsCopy save = experiment.BeginSave(file);
    std::thread copy([&save] { save.Run(); });
    for (int n = 1; n <= 5; ++n)
        Show(n);
    copy.join();

    ASSERT_TRUE(experiment.FinishSave(save).has_value());
    EXPECT_FALSE(experiment.Unsaved());
    const std::filesystem::path direct = dir.path / "direct.tav";
    ASSERT_TRUE(experiment.Save(direct).has_value());
    EXPECT_EQ(std::filesystem::file_size(file), std::filesystem::file_size(direct));
}

} // namespace
} // namespace tav::testing
