// How long the quantal analysis of an experiment takes, from 200 to 2000 records of the model's
// low-calcium sweeps: the analysis window redoes it whenever a setting changes.

#include "analysis/quantal_analysis.h"
#include "analysis/stored_records.h"
#include "experiment/experiment.h"
#include "experiment/experiment_state.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

using namespace tav;

namespace {

// 2000 records of an experiment in low calcium, read back from its work file once.
const StoredRecords& LowCalciumRecords() {
    static const StoredRecords records = [] {
        Experiment experiment({}, {}, WorkFileName::Removed);
        if (!experiment.NewExperiment().has_value())
            std::abort();
        ModelOf(experiment).Ca.Cout = 0.5f;
        ModelOf(experiment).Mg.Cout = 3.0f;
        experiment.setStimulus({StimMode::Nerve, " 5 nA", " 2 ms"});
        for (int i = 0; i < 2000; ++i) {
            experiment.StartSweep();
            while (experiment.loopState() == LoopState::Sweep)
                experiment.RunSlice({});
            if (!experiment.CommitRecord(" ").has_value())
                std::abort();
        }
        return ReadStoredRecords(WorkHeaderOf(experiment), ChannelsOf(experiment), {1, 2000})
            .records;
    }();
    return records;
}

void BM_AnalyseRecords(benchmark::State& state) {
    std::vector<RecordTrace> traces = LowCalciumRecords().traces();
    traces.resize(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(AnalyseRecords(traces, 0.01, {}));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AnalyseRecords)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace
