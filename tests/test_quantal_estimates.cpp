// The estimates' arithmetic on amplitudes drawn with known release: binomial release at a high
// probability, and standard errors held against the spread of repeated estimates.

#include "analysis/analysis_report.h"
#include "analysis/analysis_run.h"
#include "analysis/quantal_analysis.h"
#include "analysis/stored_records.h"
#include "experiment/experiment.h"
#include "experiment/experiment_state.h"
#include "model/sweep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace tav;

namespace {

// `records` EPPs of binomial release (n sites, probability p) of a 1 mV quantum spread by 5 %,
// read through 0.05 mV of noise, and 200 miniature potentials of the same quantum.
struct Drawn {
    // One amplitude per record in millivolts. With a 1 mV quantum, this is also the record's
    // number of quanta plus their spread and the noise.
    std::vector<double> epps;
    std::vector<double> minis;
    // Counted from the drawn number of quanta, not from the amplitudes, so a record whose noise
    // carries it away from 0 mV still counts as a failure.
    int failures = 0;
};

// The generator is seeded afresh at each call, so the same arguments always give the same draws; a
// different seed gives a different sample of the same release.
Drawn DrawBinomial(int sites, double p, int records, uint32_t seed) {
    std::mt19937 rng(seed);
    std::binomial_distribution<int> quanta(sites, p);
    std::normal_distribution<double> unit(0.0, 1.0);
    Drawn d;
    for (int i = 0; i < records; ++i) {
        const int k = quanta(rng);
        // k quanta, each spread by 5 %, add a variance of k times 0.05 squared, hence 0.05 times
        // the root of k. The last term is recording noise, present even when k is 0. At k = 68,
        // the quantal part alone has a standard deviation near 0.41 mV.
        const double epp = k + 0.05 * std::sqrt(k) * unit(rng) + 0.05 * unit(rng);
        d.epps.push_back(epp);
        d.failures += k == 0 ? 1 : 0;
    }
    // The miniatures are drawn after the records from the same generator, so their values change
    // with the number of records asked for.
    for (int i = 0; i < 200; ++i)
        d.minis.push_back(1 + 0.05 * unit(rng));
    return d;
}

} // namespace

// Each row says which figure is expected; the variance figure must be made exactly when the
// binomial one is not.
TEST(BinomialRelease, HighProbabilityGivesPAndNNotTheVarianceM) {
    struct Row {
        int sites;
        double p;
        bool binomial;
    };
    // The two binomial rows have p of 0.9 and 0.5. The other two both have a mean of 2 quanta at a
    // low probability, near Poisson release, where only the variance figure is expected.
    const Row rows[] = {{75, 0.9, true}, {40, 0.5, true}, {200, 0.01, false}, {100, 0.02, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.sites << " sites at p " << row.p);
        // Every row uses seed 11 and 400 records, so only the release parameters differ between
        // rows.
        const Drawn d = DrawBinomial(row.sites, row.p, 400, 11);
        const QuantalEstimates e = EstimateQuantalContent(d.epps, d.failures, d.minis);
        EXPECT_EQ(e.binomial.made, row.binomial);
        EXPECT_EQ(e.variance.made, !row.binomial);
        if (!row.binomial) {
            // Within three standard errors of n p, 2 quanta for both low-probability rows.
            EXPECT_NEAR(e.variance.m, row.sites * row.p, 3 * e.variance.se);
            continue;
        }
        // The refused variance figure must say why in terms of binomial release. Under binomial
        // release the variance is n p (1 - p) quanta squared, so mean squared over variance gives
        // n p / (1 - p): 675 instead of 67.5 at 75 sites and p 0.9.
        EXPECT_NE(e.variance.reason.find("binomial"), std::string::npos) << e.variance.reason;
        EXPECT_NEAR(e.binomial.p, row.p, 3 * e.binomial.pSe);
        EXPECT_NEAR(e.binomial.n, row.sites, 3 * e.binomial.nSe);
        // The errors must also be small: at 75 sites and p 0.9, the error of p must stay under
        // 0.09 and that of n under 15.
        EXPECT_LT(e.binomial.pSe, 0.1 * row.p);
        EXPECT_LT(e.binomial.nSe, 0.2 * row.sites);
    }
}

// With a binomial estimate made, each report form carries p and n, and the JSON leaves the
// variance figure empty.
TEST(BinomialRelease, ReportsCarryPAndNAndTheVarianceMIsNull) {
    const Drawn d = DrawBinomial(75, 0.9, 300, 3);
    QuantalAnalysis a;
    a.estimates = EstimateQuantalContent(d.epps, d.failures, d.minis);
    ASSERT_TRUE(a.estimates.binomial.made);
    const std::string json = AnalysisJson(a);
    // The variance object keeps its keys with null values, followed by its reason, whose text
    // begins as shown.
    EXPECT_NE(json.find("\"variance\": {\"m\": null, \"se\": null, \"reason\": \"mean^2"),
              std::string::npos)
        << json;
    // Only key prefixes are sought; the p prefix requires p to be printed starting with "0.", as
    // 0.9 is.
    for (const char* key : {"\"binomial\": {\"p\": 0.", "\"n_se\": ", "\"p_se\": ", "\"formula\""})
        EXPECT_NE(json.find(key), std::string::npos) << key;
    EXPECT_NE(EstimatesText(a).find("binomial  p = "), std::string::npos) << EstimatesText(a);
    const std::string csv = AnalysisCsv(a, "t");
    // Each CSV figure sits on its own line as a label, a comma and the value.
    EXPECT_NE(csv.find("\nbinomial p,0."), std::string::npos) << csv;
    EXPECT_NE(csv.find("\nbinomial n,"), std::string::npos) << csv;
}

// The simulated preparation replaces drawn numbers: 120 nerve-evoked records whose binomial
// figures must land within 20 % of the release the model itself computes.
TEST(BinomialRelease, TheModelsReleaseUnderTubocurarineInANormalBath) {
    Experiment experiment({});
    ASSERT_TRUE(experiment.NewExperiment().has_value());
    ModelOf(experiment).Tub.Conc = 1e-6f;
    experiment.setStimulus({StimMode::Nerve, " 5 nA", " 2 ms"});
    const int sweeps = 120;
    for (int i = 0; i < sweeps; ++i) {
        experiment.StartSweep();
        // A sweep runs slice by slice until the loop leaves its sweep state.
        while (experiment.loopState() == LoopState::Sweep)
            experiment.RunSlice({});
        // Every sweep must be committed, so that records 1 to 120 exist for the read below.
        ASSERT_TRUE(experiment.CommitRecord(" ").has_value());
    }
    const ReleaseFigures truth = ComputeRelease(ModelOf(experiment));
    const StoredRecordsRead read =
        ReadStoredRecords(WorkHeaderOf(experiment), ChannelsOf(experiment), {1, sweeps});
    // Records are numbered from 1, and the test demands 0 here.
    ASSERT_EQ(read.failedRecord, 0);
    QuantalSettings settings;
    // Amplitudes are corrected for non-linear summation against the normal bath's reversal
    // potential before release is estimated.
    settings.correctNonLinearSummation = true;
    settings.reversalMv = NormalReversalMv();
    const std::vector<RecordTrace> traces = read.records.traces();
    const QuantalAnalysis a = AnalyseRecords(traces, read.records.dtMs, settings);
    const BinomialEstimate& b = a.estimates.binomial;
    ASSERT_TRUE(b.made) << EstimatesText(a);
    EXPECT_FALSE(a.estimates.variance.made);
    // The formula is printed on failure, so the figures the estimate was built from can be seen.
    EXPECT_NEAR(b.p, truth.probability, 0.2 * truth.probability) << b.formula;
    EXPECT_NEAR(b.n, truth.sites, 0.2 * truth.sites) << b.formula;
}

namespace {

// Compound Poisson release of mean m: the quanta of each record drawn, each a 1 mV quantum
// spread by 5 %, read through 0.05 mV of noise.
Drawn DrawPoisson(double m, int records, std::mt19937& rng) {
    // Draws from the caller's generator, so successive blocks differ while the whole run stays
    // reproducible from one seed.
    std::poisson_distribution<int> quanta(m);
    std::normal_distribution<double> unit(0.0, 1.0);
    Drawn d;
    for (int i = 0; i < records; ++i) {
        const int k = quanta(rng);
        // Same amplitude model as the binomial draw: quantal spread growing with the root of k,
        // plus noise.
        d.epps.push_back(k + 0.05 * std::sqrt(k) * unit(rng) + 0.05 * unit(rng));
        d.failures += k == 0 ? 1 : 0;
    }
    for (int i = 0; i < 200; ++i)
        d.minis.push_back(1 + 0.05 * unit(rng));
    return d;
}

} // namespace

TEST(StandardErrors, PlusMinusTwoErrorsCoverTheTruthAboutNineteenTimesInTwenty) {
    // Over blocks of records, estimate +/- 1.96 SE should hold the preparation's figure about
    // 95 % of the time: a standard error that ignores how the mean and the variance vary
    // together covers nearly always, one too narrow too seldom.
    struct Row {
        double m;
        int records;
    };
    // The rows pair a small mean with few records and larger means with more, covering from about
    // 60 % failures at m 0.5 to few at m 3.
    const Row rows[] = {{0.5, 50}, {1.0, 200}, {3.0, 100}};
    // With 300 blocks at a true 95 %, the observed coverage has a standard error near 1.3 %, so
    // the 90–98 % band leaves about four of those errors on each side.
    const int blocks = 300;
    std::mt19937 rng(7);
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "m " << row.m << ", " << row.records << " records");
        int covered = 0, made = 0;
        for (int b = 0; b < blocks; ++b) {
            const Drawn d = DrawPoisson(row.m, row.records, rng);
            const QuantalEstimate v = EstimateQuantalContent(d.epps, d.failures, d.minis).variance;
            // Blocks where no variance figure is made are left out of the coverage, but there may
            // be only a few of them.
            if (!v.made)
                continue;
            ++made;
            // 1.96 standard errors hold 95 % of a normal distribution.
            covered += std::fabs(v.m - row.m) <= 1.96 * v.se ? 1 : 0;
        }
        // More than 270 of the 300 blocks must give a figure.
        ASSERT_GT(made, blocks * 9 / 10);
        const double coverage = static_cast<double>(covered) / made;
        EXPECT_GE(coverage, 0.90);
        EXPECT_LE(coverage, 0.98);
    }
    // The binomial figures' errors, the same way.
    int pCovered = 0, nCovered = 0, made = 0;
    for (int b = 0; b < blocks; ++b) {
        // Seeds 1000 onward give each block its own reproducible sample of 100 records at 75 sites
        // and p 0.9.
        const Drawn d = DrawBinomial(75, 0.9, 100, 1000 + static_cast<uint32_t>(b));
        const BinomialEstimate e = EstimateQuantalContent(d.epps, d.failures, d.minis).binomial;
        if (!e.made)
            continue;
        ++made;
        pCovered += std::fabs(e.p - 0.9) <= 1.96 * e.pSe ? 1 : 0;
        nCovered += std::fabs(e.n - 75) <= 1.96 * e.nSe ? 1 : 0;
    }
    ASSERT_GT(made, blocks * 9 / 10);
    // The same 90–98 % band holds for the error of p and for the error of n.
    for (int covered : {pCovered, nCovered}) {
        EXPECT_GE(static_cast<double>(covered) / made, 0.90);
        EXPECT_LE(static_cast<double>(covered) / made, 0.98);
    }
}
