// The quantal analysis on records the model made with known release, and on small hand-made
// traces that show each measurement.

#include "analysis/analysis_conditions.h"
#include "analysis/analysis_report.h"
#include "analysis/analysis_run.h"
#include "analysis/file_analysis.h"
#include "analysis/mini_detector.h"
#include "analysis/quantal_analysis.h"
#include "analysis/stored_records.h"
#include "base/ion_table.h"
#include "experiment/experiment.h"
#include "experiment/experiment_state.h"
#include "text/text_numbers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numeric>
#include <vector>

using namespace tav;

namespace {

// Records an experiment made with the nerve stimulated, read back from its work file, with the
// quanta the stimulus released in each.
struct ModelRecords {
    StoredRecords stored;
    std::vector<double> quanta;
    double dtMs = 0.01;

    std::vector<RecordTrace> traces() const { return stored.traces(); }
    double meanQuanta() const {
        return std::accumulate(quanta.begin(), quanta.end(), 0.0) / quanta.size();
    }
};

ModelRecords Record(int sweeps, float ca, float mg, float tubocurarine = 0) {
    Experiment experiment({});
    EXPECT_TRUE(experiment.NewExperiment().has_value());
    ModelOf(experiment).Ca.Cout = ca;
    ModelOf(experiment).Mg.Cout = mg;
    ModelOf(experiment).Tub.Conc = tubocurarine;
    experiment.setStimulus({StimMode::Nerve, " 5 nA", " 2 ms"});
    ModelRecords r;
    for (int i = 0; i < sweeps; ++i) {
        experiment.StartSweep();
        while (experiment.loopState() == LoopState::Sweep)
            experiment.RunSlice({});
        EXPECT_TRUE(experiment.CommitRecord(" ").has_value());
        r.quanta.push_back(ModelOf(experiment).QuantaReleased);
    }
    StoredRecordsRead read =
        ReadStoredRecords(WorkHeaderOf(experiment), ChannelsOf(experiment), {1, sweeps});
    EXPECT_EQ(read.failedRecord, 0);
    r.stored = std::move(read.records);
    r.dtMs = r.stored.dtMs;
    return r;
}

// A flat trace at -80 mV (0.1 mV per count) with potentials added as (start, peak mV) pairs:
// `potentials` each rising over 0.3 ms and decaying with a 2 ms time constant, `minis` with the
// time course of the model's miniature potentials (peaking 0.5 ms after their start).
std::vector<int16_t> Trace(std::vector<std::pair<int, double>> potentials,
                           std::vector<std::pair<int, double>> minis = {}) {
    std::vector<double> mv(1024, -80.0);
    for (auto [start, peak] : potentials)
        for (int i = start; i < 1024; ++i) {
            const double t = (i - start) * 0.01;
            const double rise = std::min(t / 0.3, 1.0);
            mv[static_cast<size_t>(i)] += peak * rise * std::exp(-std::max(t - 0.3, 0.0) / 2.0);
        }
    for (auto [start, peak] : minis)
        for (int i = start; i < 1024; ++i)
            mv[static_cast<size_t>(i)] += peak * MiniDetector::TemplateAt((i - start) * 0.01);
    std::vector<int16_t> counts;
    for (double v : mv)
        counts.push_back(static_cast<int16_t>(std::lround(v / 0.1)));
    return counts;
}

} // namespace

TEST(QuantalAnalysis, LowCalciumEstimatesAgreeWithTheModelsRelease) {
    const ModelRecords r = Record(200, 0.5f, 3.0f);
    const std::vector<RecordTrace> traces = r.traces();
    const QuantalAnalysis a = AnalyseRecords(traces, r.dtMs, {});
    const double truth = r.meanQuanta();
    ASSERT_GT(truth, 0.2);
    ASSERT_EQ(a.records.size(), 200u);
    // Every sweep has one spontaneous quantum; most fall outside the window.
    EXPECT_GT(a.meppCount, 150);
    const QuantalEstimates& e = a.estimates;
    ASSERT_TRUE(e.direct.made && e.failures.made && e.variance.made);
    EXPECT_NEAR(e.direct.m, truth, 2 * e.direct.se + 0.02) << e.direct.formula;
    EXPECT_NEAR(e.failures.m, truth, 2 * e.failures.se + 0.02) << e.failures.formula;
    EXPECT_NEAR(e.variance.m, truth, 2 * e.variance.se + 0.02) << e.variance.formula;
    // Records without a quantum are the failures; few are left out.
    EXPECT_LE(a.disturbed, 60); // a spontaneous potential's tail on the baseline among them
    int wrong = 0;
    for (size_t i = 0; i < a.records.size(); ++i)
        if (!a.records[i].disturbed)
            wrong += a.records[i].failure != (r.quanta[i] == 0) ? 1 : 0;
    EXPECT_LE(wrong, 6); // a miniature just before the stimulus can still pass for one quantum
}

TEST(QuantalAnalysis, HandMadeTraceIsMeasuredWhereItsPotentialsAre) {
    // An EPP of 3 mV at the stimulus, a 1 mV miniature before it and one of 2 mV on its tail,
    // and a second record that fails with a miniature late in the sweep.
    const std::vector<int16_t> first = Trace({{103, 3.0}}, {{30, 1.0}, {600, 2.0}});
    const std::vector<int16_t> second = Trace({}, {{900, 1.5}});
    const std::vector<RecordTrace> traces{{1, first, 0, 0.1}, {2, second, 0, 0.1}};
    const QuantalAnalysis a = AnalyseRecords(traces, 0.01, {});
    ASSERT_EQ(a.records.size(), 2u);
    EXPECT_FALSE(a.records[0].failure);
    EXPECT_TRUE(a.records[1].failure);
    EXPECT_NEAR(a.failureThresholdMv, a.meppMeanMv / 2, 1e-9); // half the mean MEPP
    ASSERT_EQ(a.records[0].minis.size(), 2u);
    EXPECT_NEAR(a.records[0].minis[0].timeMs, 0.30, 0.03);
    EXPECT_NEAR(a.records[0].minis[0].amplitudeMv, 1.0, 0.1);
    EXPECT_NEAR(a.records[0].minis[1].timeMs, 6.00, 0.03);
    EXPECT_NEAR(a.records[0].minis[1].amplitudeMv, 2.0, 0.2);
    ASSERT_EQ(a.records[1].minis.size(), 1u);
    EXPECT_NEAR(a.records[1].minis[0].amplitudeMv, 1.5, 0.1);
    // The first record's EPP stands on the decaying tail of the miniature before it.
    EXPECT_NEAR(a.records[0].eppMv, 3.0, 0.6);
    EXPECT_NEAR(a.records[1].eppMv, 0.0, 0.05);
}

TEST(QuantalAnalysis, SpontaneousPotentialsOnTheBaselineOrTheReadingLeaveFailuresOutToo) {
    // Four clean responses give the evoked shape; then failures with a miniature rising just
    // before the stimulus, with one's tail on the baseline, with one rising 0.2 ms after the
    // stimulus, and a clean failure.
    std::vector<std::vector<int16_t>> counts(4, Trace({{103, 3.0}}));
    counts.push_back(Trace({{80, 2.0}}));
    counts.push_back(Trace({{40, 2.0}}));
    counts.push_back(Trace({{123, 2.0}}));
    counts.push_back(Trace({{700, 2.0}}));
    std::vector<RecordTrace> traces;
    for (size_t i = 0; i < counts.size(); ++i)
        traces.push_back({static_cast<int32_t>(i) + 1, counts[i], 0, 0.1});
    const QuantalAnalysis a = AnalyseRecords(traces, 0.01, {});
    ASSERT_EQ(a.records.size(), 8u);
    for (size_t i = 0; i < a.records.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(a.records[i].disturbed, i >= 4 && i <= 6);
    }
    EXPECT_EQ(a.failures, 1);
    // Read where the evoked response peaks (0.3 ms), whatever the minis do.
    EXPECT_NEAR((a.windows.eppLatency - a.windows.stimulus) * 0.01, 0.3, 0.02);
    // The response's shape: a linear rise over 0.3 ms, a 2 ms decay.
    EXPECT_NEAR(a.records[0].riseMs, 0.24, 0.02);
    EXPECT_NEAR(a.records[0].latencyMs, 0.0, 0.02);
    EXPECT_NEAR(a.records[0].decayMs, 2.0, 0.1);
    EXPECT_EQ(a.records[7].riseMs, 0.0); // a failure has no shape
}

TEST(QuantalAnalysis, MinisFoundBeforeTheStimulusAreTakenOffNotLeftOut) {
    // Clean responses and failures, then failures and a response with a mini early in the
    // baseline (found, and its tail taken off), and a failure with one rising too close to the
    // stimulus to be found (left out); noise of about 0.05 mV on all (0.01 mV a count).
    std::vector<std::vector<int16_t>> counts(6, Trace({{103, 3.0}}));
    for (int i = 0; i < 6; ++i)
        counts.push_back(Trace({}));
    counts.push_back(Trace({}, {{20, 2.0}}));
    counts.push_back(Trace({}, {{35, 2.5}}));
    counts.push_back(Trace({{103, 3.0}}, {{25, 2.0}}));
    counts.push_back(Trace({}, {{85, 2.0}}));
    uint32_t state = 99;
    double smooth = 0;
    for (std::vector<int16_t>& trace : counts)
        for (int16_t& c : trace) {
            state = state * 1664525u + 1013904223u;
            smooth = 0.7 * smooth + 0.3 * ((state >> 8) / 16777216.0 - 0.5) * 0.4;
            c = static_cast<int16_t>(std::lround((c * 0.1 + smooth) / 0.01));
        }
    std::vector<RecordTrace> traces;
    for (size_t i = 0; i < counts.size(); ++i)
        traces.push_back({static_cast<int32_t>(i) + 1, counts[i], 0, 0.01});
    const QuantalAnalysis a = AnalyseRecords(traces, 0.01, {});
    ASSERT_EQ(a.records.size(), 16u);
    for (size_t i = 12; i < 15; ++i) {
        SCOPED_TRACE(i + 1);
        const RecordMeasurement& r = a.records[i];
        EXPECT_FALSE(r.disturbed);
        ASSERT_EQ(r.minis.size(), 1u);
        EXPECT_NEAR(r.eppMv, i == 14 ? a.records[0].eppMv : 0.0, 0.1);
    }
    EXPECT_TRUE(a.records[15].disturbed);
    EXPECT_EQ(a.failures, 8);
}

TEST(QuantalAnalysis, MeanMeppIsNotInflatedByTheNoise) {
    // Records of 1 mV miniatures on noise of 0.1 mV (the noise correlated over a few samples,
    // as the membrane makes it): the highest point of each would read some 10 % high.
    std::vector<std::vector<int16_t>> counts;
    uint32_t state = 12345;
    for (int k = 0; k < 60; ++k) {
        std::vector<int16_t> trace = Trace({{400, 1.0}, {750, 1.0}});
        double smooth = 0;
        for (int16_t& c : trace) {
            state = state * 1664525u + 1013904223u;
            smooth = 0.7 * smooth + 0.3 * ((state >> 8) / 16777216.0 - 0.5) * 0.8;
            c = static_cast<int16_t>(std::lround((c * 0.1 + smooth) / 0.01)); // 0.01 mV a count
        }
        counts.push_back(std::move(trace));
    }
    std::vector<RecordTrace> traces;
    for (size_t i = 0; i < counts.size(); ++i)
        traces.push_back({static_cast<int32_t>(i) + 1, counts[i], 0, 0.01});
    const QuantalAnalysis a = AnalyseRecords(traces, 0.01, {});
    EXPECT_GE(a.meppCount, 100);
    EXPECT_NEAR(a.meppMeanMv, 1.0, 0.04);
}

TEST(QuantalAnalysis, RecordsWithActionPotentialsAreNamedAndRefuseTheEstimates) {
    Experiment experiment({});
    ASSERT_TRUE(experiment.NewExperiment().has_value());
    experiment.setStimulus({StimMode::Nerve, " 5 nA", " 2 ms"});
    for (int i = 0; i < 5; ++i) {
        experiment.StartSweep();
        while (experiment.loopState() == LoopState::Sweep)
            experiment.RunSlice({});
        ASSERT_TRUE(experiment.CommitRecord(" ").has_value());
    }
    StoredRecordsRead read =
        ReadStoredRecords(WorkHeaderOf(experiment), ChannelsOf(experiment), {1, 5});
    const std::vector<RecordTrace> traces = read.records.traces();
    const QuantalAnalysis a = AnalyseRecords(traces, read.records.dtMs, {});
    EXPECT_EQ(a.actionPotentials, 5);
    EXPECT_TRUE(std::all_of(a.records.begin(), a.records.end(), [](const RecordMeasurement& r) {
        return r.actionPotential && r.disturbed;
    }));
    EXPECT_FALSE(a.estimates.direct.made || a.estimates.failures.made || a.estimates.variance.made);
    EXPECT_TRUE(a.estimates.direct.reason.find("tubocurarine") != std::string::npos)
        << a.estimates.direct.reason;
    EXPECT_TRUE(std::any_of(a.notes.begin(), a.notes.end(), [](const std::string& n) {
        return n.find("action potential (records 1, 2, 3, 4, 5)") != std::string::npos;
    }));
}

TEST(QuantalAnalysis, AFibreFiringOnItsOwnGivesNoResponses) {
    // Six failures and four EPPs, then action potentials: one the stimulus fired (a response),
    // and one that began before the stimulus and still overshoots after it. Once the fibre
    // fires on its own, no action potential is counted as a response.
    std::vector<std::vector<int16_t>> samples(6, Trace({}));
    for (int i = 0; i < 4; ++i)
        samples.push_back(Trace({{103, 2.0 + 0.1 * i}}));
    struct Row {
        std::vector<int> apStarts;
        double failuresM;
        const char* note;
    };
    const Row rows[] = {{{150}, std::log(11.0 / 6.0), "action potential (records 11)"},
                        {{150, 40}, std::log(10.0 / 6.0), "2 of them fired on their own"},
                        {{40}, std::log(10.0 / 6.0), "1 of them fired on their own"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        std::vector<RecordTrace> traces;
        for (size_t i = 0; i < samples.size(); ++i)
            traces.push_back({static_cast<int32_t>(i + 1), samples[i], 0, 0.1});
        std::vector<std::vector<int16_t>> fired;
        for (int start : row.apStarts)
            fired.push_back(Trace({{start, 110.0}}));
        for (const std::vector<int16_t>& f : fired)
            traces.push_back({static_cast<int32_t>(traces.size() + 1), f, 0, 0.1});
        const QuantalAnalysis a = AnalyseRecords(traces, 0.01, {});
        EXPECT_EQ(a.actionPotentials, static_cast<int32_t>(row.apStarts.size()));
        ASSERT_TRUE(a.estimates.failures.made) << a.estimates.failures.reason;
        EXPECT_DOUBLE_EQ(a.estimates.failures.m, row.failuresM) << a.estimates.failures.formula;
        EXPECT_TRUE(std::any_of(a.notes.begin(), a.notes.end(), [&row](const std::string& n) {
            return n.find(row.note) != std::string::npos;
        }));
    }
}

TEST(QuantalAnalysis, ARestingPotentialThatDriftsIsNamed) {
    // Twelve records at one level with a little scatter, then the same creeping by 0.5 mV a
    // record: only the creep is named.
    const auto drifted = [](double step) {
        std::vector<std::vector<int16_t>> samples;
        for (int i = 0; i < 12; ++i) {
            std::vector<int16_t> t = Trace({{103, 2.0}});
            const int16_t shift =
                static_cast<int16_t>(std::lround(step * i / 0.1) + (i % 2 ? 2 : -2));
            for (int16_t& v : t)
                v = static_cast<int16_t>(v + shift);
            samples.push_back(std::move(t));
        }
        return samples;
    };
    for (double step : {0.0, 0.5}) {
        const std::vector<std::vector<int16_t>> samples = drifted(step);
        std::vector<RecordTrace> traces;
        for (size_t i = 0; i < samples.size(); ++i)
            traces.push_back({static_cast<int32_t>(i + 1), samples[i], 0, 0.1});
        const QuantalAnalysis a = AnalyseRecords(traces, 0.01, {});
        const bool named = std::any_of(a.notes.begin(), a.notes.end(), [](const std::string& n) {
            return n.find("resting potential drifted across the records: the trend through "
                          "their baselines runs from -80.0 mV to -74.5 mV") != std::string::npos;
        });
        EXPECT_EQ(named, step > 0) << EstimatesText(a);
    }
}

TEST(QuantalAnalysis, VeryLowReleaseIsReadAtTheEvokedPeakAndNeverNegative) {
    const ModelRecords r = Record(600, 0.2f, 2.7f);
    const std::vector<RecordTrace> traces = r.traces();
    const QuantalAnalysis a = AnalyseRecords(traces, r.dtMs, {});
    // The evoked response peaks some 0.45 ms after the stimulus, minis or not.
    EXPECT_NEAR((a.windows.eppLatency - a.windows.stimulus) * r.dtMs, 0.45, 0.1);
    const double truth = r.meanQuanta();
    for (const QuantalEstimate* e :
         {&a.estimates.direct, &a.estimates.failures, &a.estimates.variance}) {
        SCOPED_TRACE(e->formula + e->reason);
        if (e->made)
            EXPECT_NEAR(e->m, truth, 2 * e->se + 0.35 * truth);
        else
            EXPECT_FALSE(e->reason.empty());
        EXPECT_GE(e->m, 0);
    }
}

TEST(QuantalAnalysis, HighPotassiumRefusesTheFailuresButKeepsTheThreshold) {
    // 10 mM potassium: a mini every couple of milliseconds, so most baselines hold one and many
    // failures carry one at the reading.
    Experiment experiment({});
    ASSERT_TRUE(experiment.NewExperiment().has_value());
    experiment.SetIons(
        std::vector<TypedIon>{{Ion::K, " 10 mM"}, {Ion::Ca, " 0.5 mM"}, {Ion::Mg, " 3 mM"}});
    experiment.setStimulus({StimMode::Nerve, " 5 nA", " 2 ms"});
    const int sweeps = 300;
    double drawn = 0; // the spontaneous quanta the sweeps drew
    for (int i = 0; i < sweeps; ++i) {
        experiment.StartSweep();
        drawn += ModelOf(experiment).MiniLast + 1;
        while (experiment.loopState() == LoopState::Sweep)
            experiment.RunSlice({});
        ASSERT_TRUE(experiment.CommitRecord(" ").has_value());
    }
    // The minis expected follow the bath's potassium, as the sweeps drew them.
    const double expected = ExpectedMinisPerRecord(ModelOf(experiment));
    EXPECT_NEAR(expected, drawn / sweeps, 0.03 * expected);
    EXPECT_GT(expected, 2 * NormalExpectedMinisPerRecord());
    StoredRecordsRead read =
        ReadStoredRecords(WorkHeaderOf(experiment), ChannelsOf(experiment), {1, sweeps});
    const std::vector<RecordTrace> traces = read.records.traces();
    QuantalSettings settings;
    settings.expectedMinisPerRecord = expected;
    const QuantalAnalysis a = AnalyseRecords(traces, read.records.dtMs, settings);
    EXPECT_EQ(EstimatesText(a).find("normal bath"), std::string::npos) << EstimatesText(a);
    // Without the bath (a saved file), a normal bath's figure stands and the report says so.
    settings.expectedInNormalBath = true;
    const QuantalAnalysis normal = AnalyseRecords(traces, read.records.dtMs, settings);
    EXPECT_NE(EstimatesText(normal).find("expected in a normal bath"), std::string::npos);
    EXPECT_NE(AnalysisJson(normal).find("\"mepp_expected_bath\": \"normal\""), std::string::npos);
    EXPECT_FALSE(a.estimates.failures.made);
    EXPECT_NE(a.estimates.failures.reason.find("spontaneous quanta are too frequent"),
              std::string::npos)
        << a.estimates.failures.reason;
    // The noise is not taken from baselines a mini rises in: the threshold stays well below one
    // quantum, and the quantum is measured.
    EXPECT_GT(a.meppCount, sweeps);
    EXPECT_NEAR(a.meppMeanMv, 2.155, 0.25);
    EXPECT_LT(a.failureThresholdMv, 0.65 * a.meppMeanMv);
}

TEST(QuantalAnalysis, NonLinearSummationCorrectionScalesByTheDrivingForce) {
    const std::vector<int16_t> trace = Trace({{103, 20.0}}, {{600, 4.0}});
    const std::vector<RecordTrace> traces{{1, trace, 0, 0.1}};
    QuantalSettings settings;
    const QuantalAnalysis as = AnalyseRecords(traces, 0.01, settings);
    const double plain = as.records[0].eppMv;
    settings.correctNonLinearSummation = true;
    const QuantalAnalysis c = AnalyseRecords(traces, 0.01, settings);
    const double corrected = c.records[0].eppMv;
    EXPECT_NEAR(corrected, plain / (1 - NonLinearSummationFactor * plain / 80.0), 1e-9);
    // The miniature potentials are corrected the same way, each and their mean.
    ASSERT_EQ(c.records[0].minis.size(), 1u);
    const double mini = as.records[0].minis[0].amplitudeMv;
    EXPECT_GT(mini, 3.5);
    EXPECT_NEAR(c.records[0].minis[0].amplitudeMv,
                mini / (1 - NonLinearSummationFactor * mini / 80.0), 0.01);
    EXPECT_GT(c.meppMeanMv, as.meppMeanMv * 1.03);
    // The correction states its driving force and factor; without it, an EPP over a tenth of
    // the driving force is named and the correction suggested.
    const auto noted = [](const QuantalAnalysis& x, const char* text) {
        return std::any_of(x.notes.begin(), x.notes.end(), [text](const std::string& note) {
            return note.find(text) != std::string::npos;
        });
    };
    EXPECT_TRUE(noted(c, "f = 0.75 and the driving force D = 80.0 mV (reversal 0.0 mV less "
                         "resting -80.0 mV)"));
    EXPECT_TRUE(noted(as, "more than a tenth of the driving force"));
    const std::vector<int16_t> small = Trace({{103, 5.0}});
    const std::vector<RecordTrace> smallTraces{{1, small, 0, 0.1}};
    EXPECT_FALSE(noted(AnalyseRecords(smallTraces, 0.01, {}), "driving force"));
    settings.reversalMv = -80; // no driving force: left as measured
    EXPECT_DOUBLE_EQ(AnalyseRecords(traces, 0.01, settings).records[0].eppMv, plain);
}

TEST(QuantalEstimates, EachEstimateSaysWhyItCannotBeMade) {
    struct Row {
        const char* name;
        std::vector<double> epps;
        int failures;
        std::vector<double> minis;
        bool direct, fromFailures, variance;
    };
    const Row rows[] = {
        {"no records", {}, 0, {}, false, false, false},
        {"no miniatures", {1, 2, 3}, 0, {}, false, false, true},
        {"too few miniatures", {1, 2, 3}, 0, {2, 2}, false, false, true},
        {"no failures", {2, 4, 3}, 0, {2, 2, 2}, true, false, true},
        {"too few responses", {0.1, 0, 2, 2}, 2, {2, 2, 2}, false, false, false},
        {"mean below the baseline", {-1, -2, -0.5, 0}, 1, {2, 2, 2}, false, true, false},
        {"identical amplitudes", {2, 2, 2, 0.1}, 1, {2, 2, 2}, true, true, true},
        {"all the same", {2, 2, 2}, 0, {2, 2, 2}, true, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QuantalEstimates e = EstimateQuantalContent(row.epps, row.failures, row.minis);
        EXPECT_EQ(e.direct.made, row.direct);
        EXPECT_EQ(e.failures.made, row.fromFailures);
        EXPECT_EQ(e.variance.made, row.variance);
        for (const QuantalEstimate* x : {&e.direct, &e.failures, &e.variance})
            EXPECT_EQ(x->made, x->reason.empty());
    }
    const std::vector<double> epps{0, 2, 4, 0, 2};
    const std::vector<double> minis{2, 2, 2};
    const QuantalEstimates e = EstimateQuantalContent(epps, 2, minis);
    EXPECT_DOUBLE_EQ(e.direct.m, 0.8);
    EXPECT_DOUBLE_EQ(e.failures.m, std::log(2.5));
    EXPECT_DOUBLE_EQ(e.variance.m, 2.56 / 2.8);
    // The noise's variance comes off the variance; the spontaneous quanta expected to coincide
    // with the readings come off each estimate, and a given mean MEPP replaces the minis' mean.
    const QuantalEstimates c = EstimateQuantalContent(epps, 2, minis, {1.6, 0.1, 0.8});
    EXPECT_DOUBLE_EQ(c.direct.m, 1.0 - 0.1);
    EXPECT_DOUBLE_EQ(c.failures.m, std::log(2.5) - 0.1);
    EXPECT_DOUBLE_EQ(c.variance.m, 2.56 / 2.0 - 0.1);
    EXPECT_NE(c.failures.formula.find("coincide"), std::string::npos) << c.failures.formula;
    // Records that fired are responses the failures are counted among; the variance of the
    // rest is too small to use.
    EstimateInputs fired;
    fired.firedRecords = 2;
    const QuantalEstimates f = EstimateQuantalContent(epps, 2, minis, fired);
    EXPECT_DOUBLE_EQ(f.failures.m, std::log(3.5));
    EXPECT_FALSE(f.variance.made);
    // Coincident quanta that account for all the responses leave no estimate.
    EXPECT_FALSE(EstimateQuantalContent(epps, 2, minis, {0, 1.0, 0}).failures.made);
}

TEST(QuantalEstimates, PoissonPredictionPlacesEachQuantumCount) {
    // m = 1 with 1000 records: e^-1 of them at 0, as many at one quantum, half that at two.
    const std::vector<double> edges{-0.5, 0.5, 1.5, 2.5, 3.5};
    const std::vector<double> counts = PoissonAmplitudeCounts(1.0, 1.0, 0.05, 0.05, 1000, edges);
    ASSERT_EQ(counts.size(), 4u);
    EXPECT_NEAR(counts[0], 367.9, 0.5);
    EXPECT_NEAR(counts[1], 367.9, 0.5);
    EXPECT_NEAR(counts[2], 183.9, 0.5);
    EXPECT_NEAR(counts[3], 61.3, 0.5);
    EXPECT_TRUE(PoissonAmplitudeCounts(NAN, 1, 0, 0, 10, edges) == std::vector<double>(4, 0.0));
}

TEST(RecordRange, TypedRunsWithinTheRecords) {
    struct Row {
        const char* text;
        int32_t count;
        std::optional<RecordRange> expected;
    };
    const Row rows[] = {
        {"", 5, RecordRange{1, 5}},
        {" all ", 5, RecordRange{1, 5}},
        {"3-40", 50, RecordRange{3, 40}},
        {"3-40", 10, RecordRange{3, 10}},
        {" 40 - 3 ", 50, RecordRange{3, 40}},
        {"7", 9, RecordRange{7, 7}},
        {"0-2", 9, RecordRange{1, 2}},
        {"", 0, std::nullopt},
        {"12", 9, std::nullopt},
        {"3-", 9, std::nullopt},
        {"x", 9, std::nullopt},
        {"1-2-3", 9, std::nullopt},
        {"-5", 9, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const std::optional<RecordRange> r = ParseRecordRange(row.text, row.count);
        ASSERT_EQ(r.has_value(), row.expected.has_value());
        if (r) {
            EXPECT_EQ(r->first, row.expected->first);
            EXPECT_EQ(r->last, row.expected->last);
        }
    }
}

TEST(StoredRecords, ReadsARunOfTheWorkFileWithoutTouchingTheExperiment) {
    Experiment experiment({});
    ASSERT_TRUE(experiment.NewExperiment().has_value());
    experiment.setStimulus({StimMode::Nerve, " 5 nA", " 2 ms"});
    std::vector<std::vector<int16_t>> swept;
    for (int n = 1; n <= 4; ++n) {
        experiment.StartSweep();
        while (experiment.loopState() == LoopState::Sweep)
            experiment.RunSlice({});
        ASSERT_TRUE(experiment.CommitRecord("x").has_value());
        ASSERT_TRUE(experiment.ReadRecordAt(n));
        const std::span<const int16_t> buffer = experiment.SampleBuffer();
        swept.emplace_back(buffer.begin(), buffer.begin() + 1024);
    }
    ASSERT_TRUE(experiment.ReadRecordAt(1));
    const TAnalysisBlock before = AnalysisBlockOf(experiment);
    const StoredRecordsRead read =
        ReadStoredRecords(WorkHeaderOf(experiment), ChannelsOf(experiment), {2, 9});
    EXPECT_EQ(read.failedRecord, 0);
    EXPECT_EQ(AnalysisBlockOf(experiment).RecordNumber, before.RecordNumber);
    ASSERT_EQ(read.records.numbers, (std::vector<int32_t>{2, 3, 4}));
    const std::vector<RecordTrace> traces = read.records.traces();
    ASSERT_EQ(traces.size(), 3u);
    for (size_t i = 0; i < traces.size(); ++i)
        EXPECT_TRUE(std::equal(traces[i].samples.begin(), traces[i].samples.end(),
                               swept[i + 1].begin(), swept[i + 1].end()));
    EXPECT_DOUBLE_EQ(traces[2].mVPerCount, ChannelsOf(experiment)[0].ADCScale);
    EXPECT_NEAR(read.records.dtMs, 0.01, 1e-9); // the records' interval, not the header's
}

TEST(AnalysisRun, NamesWhatWasAnalysedOrWhyNothingWasAndStopsWhenAsked) {
    Experiment experiment({});
    ASSERT_TRUE(experiment.NewExperiment().has_value());
    AnalysisRequest request;
    AnalysisRun run = RunAnalysis(request, WorkHeaderOf(experiment), ChannelsOf(experiment));
    EXPECT_EQ(run.status, "No records yet: record some sweeps, then analyse them.");
    EXPECT_TRUE(run.analysis.records.empty());

    experiment.setStimulus({StimMode::Nerve, " 5 nA", " 2 ms"});
    for (int n = 1; n <= 4; ++n) {
        experiment.StartSweep();
        while (experiment.loopState() == LoopState::Sweep)
            experiment.RunSlice({});
        ASSERT_TRUE(experiment.CommitRecord(" ").has_value());
    }
    const struct {
        const char* text;
        bool correct;
        size_t records;
        const char* status;
    } rows[] = {
        {"", false, 4, "Records 1 to 4 analysed (as measured)."},
        {" 3-2 ", true, 2, "Records 2 to 3 analysed (corrected for non-linear summation)."},
        {" 9-12\t", false, 0,
         "\"9-12\" names no records: type all, a record number, or a run such as 3-40 (there "
         "are 4 records)."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        request.recordsText = row.text;
        request.settings.correctNonLinearSummation = row.correct;
        run = RunAnalysis(request, WorkHeaderOf(experiment), ChannelsOf(experiment));
        EXPECT_EQ(run.status, row.status);
        EXPECT_EQ(run.analysis.records.size(), row.records);
        EXPECT_EQ(run.failedRecord, 0);
    }

    // The run reports its progress and stops when told.
    request.recordsText = "all";
    int calls = 0;
    run = RunAnalysis(request, WorkHeaderOf(experiment), ChannelsOf(experiment),
                      [&](int64_t done, int64_t total) {
                          ++calls;
                          EXPECT_LE(done, total);
                          return false;
                      });
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(run.stopped);
}

TEST(AnalysisRun, TheDisplaysZeroLevelChangesNoFigure) {
    Experiment experiment({});
    ASSERT_TRUE(experiment.NewExperiment().has_value());
    experiment.SetSeed(7);
    experiment.SetIons(std::vector<TypedIon>{{Ion::Ca, "0.5"}, {Ion::Mg, "3"}});
    experiment.setStimulus({StimMode::Nerve, " 5 nA", " 2 ms"});
    for (int n = 1; n <= 12; ++n) {
        experiment.StartSweep();
        while (experiment.loopState() == LoopState::Sweep)
            experiment.RunSlice({});
        ASSERT_TRUE(experiment.CommitRecord(" ").has_value());
    }
    const AnalysisRequest request;
    const std::string asRecorded = AnalysisJson(
        RunAnalysis(request, WorkHeaderOf(experiment), ChannelsOf(experiment)).analysis);
    // The zero level dragged onto the baseline (and beyond) to enlarge a response.
    for (const int32_t zero : {-840, 400}) {
        SCOPED_TRACE(zero);
        (void)experiment.SetZeroLevel(0, zero);
        EXPECT_EQ(
            AnalysisJson(
                RunAnalysis(request, WorkHeaderOf(experiment), ChannelsOf(experiment)).analysis),
            asRecorded);
    }
}

TEST(AnalysisReport, TableCsvAndJsonCarryTheSameNumbers) {
    const std::vector<int16_t> first = Trace({{103, 3.0}}, {{600, 2.0}});
    const std::vector<int16_t> second = Trace({});
    const std::vector<RecordTrace> traces{
        {1, first, 0, 0.1}, {2, second, 0, 0.1}, {3, first, 0, 0.1}, {4, first, 0, 0.1}};
    const QuantalAnalysis a = AnalyseRecords(traces, 0.01, {});
    const std::string csv = AnalysisCsv(a, "Ca 0.5 \"low\"");
    EXPECT_TRUE(csv.starts_with("# Ca 0.5 "
                                "\"low\"\nrecord,epp_mV,failure,left_out,action_potential,latency_"
                                "ms,rise_ms,decay_ms,minis_mV\n1,"))
        << csv;
    EXPECT_NE(csv.find("\n2,0.000,1,0,0,,,,\"\"\n"), std::string::npos) << csv;
    EXPECT_NE(csv.find("\nfailures,1.379"), std::string::npos) << csv;
    const std::string json = AnalysisJson(a);
    EXPECT_TRUE(json.starts_with("{\"records\": [{\"record\": 1, \"epp_mV\": ")) << json;
    EXPECT_NE(json.find("{\"record\": 2, \"epp_mV\": 0, \"failure\": true"), std::string::npos)
        << json;
    // An estimate that cannot be made is null, with its reason among the notes.
    const QuantalAnalysis one = AnalyseRecords(std::span(traces).first(1), 0.01, {});
    const std::string oneJson = AnalysisJson(one);
    EXPECT_NE(oneJson.find("\"variance\": null"), std::string::npos) << oneJson;
    EXPECT_NE(oneJson.find("\"there are no failures\", \"fewer than two records\""),
              std::string::npos)
        << oneJson;
    const std::string text = AnalysisText(a);
    EXPECT_NE(text.find("failures  m = 1.380"), std::string::npos) << text;
}

namespace {

// Hand-made records with their own stored interval and scale; record `unreadable` cannot be read.
class ListedTraces final : public TraceSource {
public:
    std::vector<std::vector<int16_t>> samples;
    std::vector<SampledTrace> traces;
    int32_t unreadable = 0;

    void add(double dtMs, double mVPerCount, std::vector<int16_t> counts = Trace({{103, 3.0}})) {
        samples.push_back(std::move(counts));
        traces.push_back({{static_cast<int32_t>(traces.size()) + 1, {}, 0, mVPerCount}, dtMs});
    }
    [[nodiscard]] int32_t size() const override { return static_cast<int32_t>(traces.size()); }
    [[nodiscard]] bool read(int32_t index, SampledTrace& out) override {
        out = traces[static_cast<size_t>(index)];
        out.trace.samples = samples[static_cast<size_t>(index)];
        return out.trace.record != unreadable;
    }
};

std::vector<int32_t> Measured(const QuantalAnalysis& a) {
    std::vector<int32_t> numbers;
    for (const RecordMeasurement& r : a.records)
        numbers.push_back(r.record);
    return numbers;
}

bool HasNote(const QuantalAnalysis& a, const std::string& start) {
    return std::any_of(a.notes.begin(), a.notes.end(),
                       [&](const std::string& n) { return n.starts_with(start); });
}

} // namespace

// Stored values that would size a window, index a sample or divide are checked first: such a
// record is left out with a note, the others are measured as if it were not there.
TEST(QuantalAnalysis, RecordsWithUnusableStoredValuesAreLeftOutAndNamed) {
    ListedTraces s;
    s.add(2.3e-10, 0.1);                            // 1: an interval that once wrapped the windows
    s.add(0.01, 0.1);                               // 2: the run's first measurable record
    s.add(0.01, NAN);                               // 3
    s.add(0.02, 0.1);                               // 4: another interval than record 2's
    s.add(0.01, 0.1, std::vector<int16_t>(512, 0)); // 5: another length
    s.add(0.01, 0.0);                               // 6
    s.add(INFINITY, 0.1);                           // 7
    s.add(0.01, 0.1);                               // 8
    const QuantalAnalysis a = AnalyseTraces(s, {});
    EXPECT_EQ(Measured(a), (std::vector<int32_t>{2, 8}));
    EXPECT_EQ(a.refused, 6);
    EXPECT_TRUE(HasNote(a, "Records 1 and 7 left out: the stored sampling interval is not usable"));
    EXPECT_TRUE(HasNote(a, "Records 3 and 6 left out: the stored calibration"));
    EXPECT_TRUE(
        HasNote(a, "Record 4 left out: sampled at another interval than record 2 (0.01 ms)"));
    EXPECT_TRUE(HasNote(a, "Record 5 left out: another number of samples than record 2"));

    ListedTraces many;
    for (int i = 0; i < 9; ++i)
        many.add(0, 0.1);
    const QuantalAnalysis none = AnalyseTraces(many, {});
    EXPECT_TRUE(none.records.empty());
    EXPECT_TRUE(HasNote(none, "Records 1, 2, 3, 4, 5 and 4 more left out:"));
}

// The analysis reads each record twice and reports its progress; it stops at a record it cannot
// read (measuring those before it) and at once when the progress answers no.
TEST(QuantalAnalysis, ProgressUnreadRecordAndCancel) {
    ListedTraces s;
    for (int i = 0; i < 5; ++i)
        s.add(0.01, 0.1);
    std::vector<int64_t> steps;
    const QuantalAnalysis whole = AnalyseTraces(s, {}, [&](int64_t done, int64_t total) {
        EXPECT_EQ(total, 10);
        steps.push_back(done);
        return true;
    });
    EXPECT_EQ(steps, (std::vector<int64_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(whole.records.size(), 5u);
    EXPECT_FALSE(whole.cancelled);

    s.unreadable = 4;
    const QuantalAnalysis cut = AnalyseTraces(s, {});
    EXPECT_EQ(Measured(cut), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(cut.unreadRecord, 4);

    const QuantalAnalysis stopped =
        AnalyseTraces(s, {}, [](int64_t done, int64_t) { return done < 2; });
    EXPECT_TRUE(stopped.cancelled);
    EXPECT_TRUE(stopped.records.empty());
}

TEST(AnalysisConditions, StateWhatTheFiguresWereMadeOf) {
    QuantalAnalysis a;
    AnalysisRequest request;
    EXPECT_EQ(AnalysisConditions(request, a, {}),
              (std::vector<std::string>{
                  "records analysed: none",
                  "failure threshold: 0.000 mV (from the data: half the mean MEPP, at least three "
                  "times the noise)",
                  "correction for non-linear summation: off", "mean MEPP: none found",
                  "bath: normal (no drugs, normal ions)"}));

    for (int32_t record : {3, 4, 5, 6}) {
        RecordMeasurement measured;
        measured.record = record;
        a.records.push_back(measured);
    }
    a.disturbed = 2;
    a.actionPotentials = 1;
    a.refused = 1;
    a.failureThresholdMv = 0.5;
    a.meppMeanMv = 2.3456;
    a.meppCount = 12;
    request.settings.failureThresholdMv = 0.5;
    request.settings.correctNonLinearSummation = true;
    EXPECT_EQ(AnalysisConditions(request, a, {"X= 2E-6M", "[Ca]= 0.5M"}),
              (std::vector<std::string>{
                  "records analysed: 3 to 6 (4 records; 2 left out of the estimates, 1 of them "
                  "with an action potential; 1 could not be measured)",
                  "failure threshold: 0.500 mV (set by the user)",
                  "correction for non-linear summation: on", "mean MEPP: 2.346 mV (12 found)",
                  "bath: X= 2E-6M [Ca]= 0.5M"}));

    // As the CSV's first rows.
    const std::string csv = AnalysisCsv(a, std::vector<std::string>{"title", "records: 3 to 6"});
    EXPECT_TRUE(csv.starts_with("# title\n# records: 3 to 6\nrecord,epp_mV,")) << csv;
}
