// The sliding template that finds spontaneous miniature potentials, on synthetic records whose
// minis are known: where they are, how large, and none where there is only noise or a tail.

#include "analysis/mini_detector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

using namespace tav;

namespace {

constexpr double Dt = 0.01; // ms
constexpr int32_t Samples = 1024;
const MeasurementWindows Windows{103, 303, 103, Dt}; // the analysis's windows for such records

// Noise of about `sdMv` correlated over a few samples, as the membrane makes it.
class Noise {
public:
    explicit Noise(uint32_t seed) : state_(seed) {}
    double next(double sdMv) {
        state_ = state_ * 1664525u + 1013904223u;
        const double uniform = (state_ >> 8) / 16777216.0 - 0.5; // SD 0.29
        smooth_ = 0.7 * smooth_ + 0.3 * uniform;                 // SD about 0.12
        return smooth_ * sdMv / 0.12;
    }

private:
    uint32_t state_;
    double smooth_ = 0;
};

// A record at -80 mV with `minis` (sample, peak mV) of the model's time course, an end-plate
// potential of `eppMv` at the stimulus (rising over 0.3 ms, decaying with 1.5 ms) and noise.
std::vector<double> Record(const std::vector<std::pair<int32_t, double>>& minis, double noiseMv,
                           Noise& noise, double eppMv = 0) {
    std::vector<double> mv(Samples, -80.0);
    for (int32_t i = 0; i < Samples; ++i) {
        const size_t at = static_cast<size_t>(i);
        for (auto [start, peak] : minis)
            mv[at] += peak * MiniDetector::TemplateAt((i - start) * Dt);
        const double t = (i - Windows.stimulus) * Dt;
        if (t >= 0)
            mv[at] += eppMv * std::min(t / 0.3, 1.0) * std::exp(-std::max(t - 0.3, 0.0) / 1.5);
        mv[at] += noise.next(noiseMv);
    }
    return mv;
}

} // namespace

TEST(MiniDetector, FindsEachMiniWhereItStartsAndMeasuresItsAmplitude) {
    struct Row {
        double amplitudeMv;
        double noiseMv;
        double eppMv;        // the tail the later minis stand on
        double foundAtLeast; // of the minis there are
        int straysAtMost;    // found where there is none
        double within;       // the mean amplitude found, as a fraction: near the noise, the
                             // minis the noise lifts are found more often
    };
    for (const Row row : {Row{2.3, 0.07, 0, 1.0, 0, 0.05}, Row{0.5, 0.05, 0, 0.6, 2, 0.12},
                          Row{2.0, 0.07, 10, 1.0, 0, 0.05}}) {
        SCOPED_TRACE(row.amplitudeMv);
        Noise noise(7);
        MiniDetector detector(Dt);
        const std::vector<std::pair<int32_t, double>> minis{
            {20, row.amplitudeMv}, {420, row.amplitudeMv}, {800, row.amplitudeMv}};
        int found = 0;
        int strays = 0;
        double sum = 0;
        const int records = 40;
        for (int k = 0; k < records; ++k)
            for (const MiniPotential& mini :
                 detector.find(Record(minis, row.noiseMv, noise, row.eppMv), Windows)) {
                const bool planted = std::any_of(minis.begin(), minis.end(), [&](auto m) {
                    return std::abs(mini.timeMs - m.first * Dt) <= 0.1;
                });
                found += planted ? 1 : 0;
                strays += planted ? 0 : 1;
                sum += planted ? mini.amplitudeMv : 0.0;
            }
        EXPECT_LE(strays, row.straysAtMost);
        EXPECT_GE(found, row.foundAtLeast * records * static_cast<double>(minis.size()));
        EXPECT_NEAR(sum / found, row.amplitudeMv, row.within * row.amplitudeMv);
    }
    // Two minis 1.2 ms apart, the second on the first's tail: both found, each where it starts.
    Noise noise(5);
    MiniDetector detector(Dt);
    for (int k = 0; k < 20; ++k) {
        const std::vector<MiniPotential> got =
            detector.find(Record({{400, 2.0}, {520, 2.0}}, 0.07, noise), Windows);
        ASSERT_EQ(got.size(), 2u) << "record " << k;
        EXPECT_NEAR(got[0].timeMs, 4.0, 0.06);
        EXPECT_NEAR(got[1].timeMs, 5.2, 0.1);
        EXPECT_NEAR(got[1].amplitudeMv, 2.0, 0.3);
    }
}

TEST(MiniDetector, NothingInNoiseATailOrTheEndPlatePotentialsWindow) {
    Noise noise(11);
    MiniDetector detector(Dt);
    int found = 0;
    for (int k = 0; k < 200; ++k)
        found += static_cast<int>(detector.find(Record({}, 0.07, noise), Windows).size());
    EXPECT_EQ(found, 0) << "in 200 records of noise alone";
    Noise quiet(3);
    // A flat record, the clean tail of a large end-plate potential, and a mini inside the window
    // or rising just before its end: nothing to find.
    EXPECT_TRUE(detector.find(Record({}, 0, quiet), Windows).empty());
    EXPECT_TRUE(detector.find(Record({}, 0, quiet, 30), Windows).empty());
    EXPECT_TRUE(detector.find(Record({{150, 2.0}, {290, 2.0}}, 0, quiet), Windows).empty());
    // A mini rising too close to the record's end to be told from a step is not reported,
    // and the time searched leaves out those ends.
    EXPECT_TRUE(detector.find(Record({{1010, 2.0}}, 0, quiet), Windows).empty());
    EXPECT_LT(detector.searchedMs(Samples, Windows), (Samples - 200) * Dt);
    EXPECT_GT(detector.searchedMs(Samples, Windows), 0.75 * (Samples - 200) * Dt);
}

TEST(MiniDetector, ShortOrEmptyRecordsAreSafe) {
    MiniDetector detector(Dt);
    EXPECT_TRUE(detector.find({}, Windows).empty());
    const std::vector<double> few(30, -80.0);
    EXPECT_TRUE(detector.find(few, Windows).empty());
    EXPECT_EQ(detector.searchedMs(0, Windows), 0.0);
    // An interval coarser than the template's positions still finds a mini.
    MiniDetector coarse(0.05);
    std::vector<double> mv(200, -80.0);
    for (size_t i = 0; i < mv.size(); ++i)
        mv[i] += 2.0 * MiniDetector::TemplateAt((static_cast<double>(i) - 100) * 0.05);
    const std::vector<MiniPotential> got = coarse.find(mv, {20, 60, 20, 0.05});
    ASSERT_EQ(got.size(), 1u);
    EXPECT_NEAR(got[0].timeMs, 5.0, 0.06);
    EXPECT_NEAR(got[0].amplitudeMv, 2.0, 0.1);
}
