// The random generator and its deviates. Means and spreads over many draws use tolerances of
// many standard errors, so they do not fail by chance; the generator is fixed, so they never
// change between runs anyway.

#include "model/deviates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

using namespace tav;

namespace {

// How many uniform deviates `rng` has drawn since `before` (searching up to `limit`).
int DrawsBetween(RandomGenerator before, const RandomGenerator& after, int limit = 100000) {
    // The copy `before` is stepped one uniform draw at a time and compared by State() after each
    // step, so the result is the number of draws that separate the two generators, and 0 when they
    // already match. This relies on State() alone telling two positions in the sequence apart.
    for (int k = 0; k <= limit; ++k) {
        if (before.State() == after.State())
            return k;
        (void)before.UniformDeviate();
    }
    // Returned when `after` is not reached within `limit` draws, for example when it is behind
    // `before` rather than ahead of it.
    return -1;
}

// The sample mean and the sample variance of a set of draws.
struct Moments {
    double mean = 0;
    double variance = 0;
};

// Two passes over the values: the first finds the mean, and the second sums squared deviations
// from that mean.
Moments Sample(const std::vector<double>& values) {
    Moments m;
    for (double v : values)
        m.mean += v;
    m.mean /= static_cast<double>(values.size());
    for (double v : values)
        m.variance += (v - m.mean) * (v - m.mean);
    // Dividing by n − 1 gives the unbiased sample variance, which is what the expected variances
    // in the tests are compared against.
    m.variance /= static_cast<double>(values.size() - 1);
    return m;
}

// True only for values with no fractional part, for example 3.0 but not 7.5. The binomial tests
// use it to tell unreflected counts from n minus a count when n is fractional.
bool IsWhole(float v) {
    return std::trunc(v) == v;
}

} // namespace

TEST(UniformDeviate, FirstDrawsFromStart) {
    RandomGenerator rng;
    // A fresh generator's first draw is exactly 1/2^32. The next three values are pinned to seven
    // decimals, so the tolerance of 5e-8 only absorbs the rounding of the written constants.
    EXPECT_EQ(rng.UniformDeviate(), 1.0f / 4294967296.0f);
    EXPECT_NEAR(rng.UniformDeviate(), 0.0313799, 5e-8);
    EXPECT_NEAR(rng.UniformDeviate(), 0.8610485, 5e-8);
    EXPECT_NEAR(rng.UniformDeviate(), 0.2025810, 5e-8);
}

// Two default-constructed generators produce the same sequence, so each test's results depend only
// on the order of its own calls.
TEST(UniformDeviate, EveryGeneratorStartsTheSame) {
    RandomGenerator a;
    RandomGenerator b;
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(a.UniformDeviate(), b.UniformDeviate());
}

// Any switch other than 1 comes back unchanged, and State() stays at a fresh generator's 0, which
// shows that no uniform draw was taken.
TEST(GaussianDeviate, SwitchOtherThanOneDrawsNothing) {
    for (float gaussSwitch : {0.0f, 2.5f, -1.0f}) {
        SCOPED_TRACE(gaussSwitch);
        RandomGenerator rng;
        EXPECT_EQ(rng.GaussianDeviate(gaussSwitch), gaussSwitch);
        EXPECT_EQ(rng.State(), 0u);
    }
}

// Each call is replayed by hand on a copy. Pairs are mapped to (−1, 1) and redrawn until s < 1,
// and the expected value uses b, the second coordinate. Because the partner is never cached, every
// call consumes exactly the pairs it rejected plus the one it accepted.
TEST(GaussianDeviate, ReturnsSecondOfThePolarPairAndDropsThePartner) {
    RandomGenerator rng;
    for (int call = 0; call < 50; ++call) {
        SCOPED_TRACE(call);
        // The polar method by hand on a copy of the generator.
        RandomGenerator copy = rng;
        float a = 0, b = 0, s = 0;
        int draws = 0;
        do {
            a = 2.0f * copy.UniformDeviate() - 1.0f;
            b = 2.0f * copy.UniformDeviate() - 1.0f;
            s = a * a + b * b;
            draws += 2;
        } while (s >= 1.0f);
        const double expected = b * std::sqrt(-2.0 * std::log(s) / s);

        const RandomGenerator before = rng;
        // The tolerance is relative (1e-5) plus absolute (1e-6), which covers float arithmetic in
        // the generator against double arithmetic here, including results near zero.
        EXPECT_NEAR(rng.GaussianDeviate(1.0f), expected, 1e-5 * std::fabs(expected) + 1e-6);
        EXPECT_EQ(DrawsBetween(before, rng), draws);
    }
}

// With 20000 draws, the standard error of the mean is about 0.0071 and that of the spread about
// 0.005, so 0.04 is more than five standard errors for both.
TEST(GaussianDeviate, StandardNormal) {
    RandomGenerator rng;
    std::vector<double> values;
    for (int i = 0; i < 20000; ++i)
        values.push_back(rng.GaussianDeviate(1.0f));
    const Moments m = Sample(values);
    EXPECT_NEAR(m.mean, 0.0, 0.04);
    EXPECT_NEAR(std::sqrt(m.variance), 1.0, 0.04);
}

TEST(BinomialDeviate, ExactCases) {
    struct Row {
        const char* name;
        float pp;
        float n;
        float expected;
    };
    const Row rows[] = {
        {"no trials", 0.3f, 0, 0},
        {"no trials, reflected probability", 0.9f, 0, 0},
        {"no trials, certain success", 1.0f, 0, 0},
        {"probability 0: Poisson limit stops at the first factor", 0.0f, 75, 0},
        {"probability 1: reflected from 0", 1.0f, 75, 75},
        {"probability 1 with a fractional count", 1.0f, 75.5f, 75.5f},
        {"probability 0, direct method", 0.0f, 20, 0},
        {"probability 1, direct method", 1.0f, 20, 20},
    };
    // A single generator serves 200 calls for each row, so a case that is exact must give the same
    // answer whatever the uniform draws are. At probability 1 with n = 75.5, the fractional n
    // itself comes back.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RandomGenerator rng;
        for (int i = 0; i < 200; ++i)
            ASSERT_EQ(rng.BinomialDeviate(row.pp, row.n), row.expected);
    }
}

// At 25 trials, the draw count is 25 every time, even though successes at p = 0.01 are rare. With
// n = 7.9, only 7 draws are taken.
TEST(BinomialDeviate, DirectMethodUpTo25Trials) {
    RandomGenerator rng;
    for (int i = 0; i < 200; ++i) {
        const RandomGenerator before = rng;
        const float k = rng.BinomialDeviate(0.01f, 25);
        // One draw per trial, whatever the outcome.
        ASSERT_EQ(DrawsBetween(before, rng), 25);
        ASSERT_TRUE(IsWhole(k));
    }
    const RandomGenerator before = rng;
    (void)rng.BinomialDeviate(0.4f, 7.9f);
    EXPECT_EQ(DrawsBetween(before, rng), 7) << "trials are the whole part of n";
}

// Here each uniform draw either adds one success or ends the count, so a result of k costs k + 1
// draws.
TEST(BinomialDeviate, PoissonLimitAboveTwentyFiveTrials) {
    // n = 25.5 with am = 0.255 < 1: one draw per success plus the one that ends it.
    RandomGenerator rng;
    for (int i = 0; i < 200; ++i) {
        const RandomGenerator before = rng;
        const float k = rng.BinomialDeviate(0.01f, 25.5f);
        ASSERT_TRUE(IsWhole(k));
        ASSERT_EQ(DrawsBetween(before, rng), static_cast<int>(k) + 1);
    }
}

// Only the p = 0.6 call is reflected, giving 30.5 minus a whole count. It therefore stays
// fractional and lies between 0.5 and 30.5.
TEST(BinomialDeviate, OnlyProbabilitiesAboveOneHalfAreReflected) {
    // Reflection gives n minus a whole number, which is not whole for n = 30.5.
    RandomGenerator rng;
    for (int i = 0; i < 100; ++i) {
        const float half = rng.BinomialDeviate(0.5f, 30.5f);
        const float above = rng.BinomialDeviate(0.6f, 30.5f);
        ASSERT_TRUE(IsWhole(half)) << half;
        ASSERT_FALSE(IsWhole(above)) << above;
        ASSERT_GE(above, 0.5f);
        ASSERT_LE(above, 30.5f);
    }
}

// Every draw is also checked to be whole and within [0, n]. The mean must fall within six standard
// errors. For the 8/9 row, the variance is 75·8/81 ≈ 7.41 and the standard error is √(7.41/20000)
// ≈ 0.019, so the tolerance is about 0.115. The variance must fall within 8 %.
TEST(BinomialDeviate, Distributions) {
    struct Row {
        const char* name;
        float pp;
        float n;
        double mean;
        double variance;
        double zeroShare; // share of draws that give 0, or -1 when not checked
    };
    const Row rows[] = {
        // Release at normal ions: p = 1/9 reflected, am = 8.33, rejection method.
        {"normal release 8/9 of 75", 8.0f / 9.0f, 75, 75.0 * 8 / 9, 75.0 * 8 / 81, -1},
        {"rejection method, symmetric", 0.5f, 100, 50, 25, -1},
        {"rejection method, small p", 0.05f, 400, 20, 19, -1},
        {"Poisson limit am = 0.75", 0.01f, 75, 0.75, 0.7425, std::exp(-0.75)},
        {"direct method", 0.3f, 20, 6, 4.2, -1},
    };
    constexpr int draws = 20000;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RandomGenerator rng;
        std::vector<double> values;
        int zeros = 0;
        for (int i = 0; i < draws; ++i) {
            const float k = rng.BinomialDeviate(row.pp, row.n);
            ASSERT_TRUE(IsWhole(k)) << k;
            ASSERT_GE(k, 0.0f);
            ASSERT_LE(k, row.n);
            values.push_back(k);
            zeros += k == 0;
        }
        const Moments m = Sample(values);
        const double standardError = std::sqrt(row.variance / draws);
        EXPECT_NEAR(m.mean, row.mean, 6 * standardError);
        EXPECT_NEAR(m.variance, row.variance, 0.08 * row.variance);
        if (row.zeroShare >= 0) {
            // For am = 0.75, about e^−0.75 ≈ 0.472 of the draws should be 0.
            EXPECT_NEAR(static_cast<double>(zeros) / draws, row.zeroShare, 0.02);
        }
    }
}

// Expected values are ln Γ(x). Γ(10) = 9! = 362880, whose logarithm is ≈ 12.80183, and Γ(76) =
// 75!. The tolerances widen as the values grow, since the argument is a float.
TEST(LogGamma, Values) {
    struct Row {
        const char* name;
        float x;
        double expected;
        double tolerance;
    };
    const Row rows[] = {
        {"Gamma(1) = 1", 1, 0, 1e-9},
        {"Gamma(2) = 1", 2, 0, 1e-9},
        {"Gamma(1/2) = sqrt(pi)", 0.5f, 0.5 * std::log(std::numbers::pi), 1e-6},
        {"9!", 10, 12.80183, 1e-5},
        {"75!", 76, 251.8904, 1e-4},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_NEAR(LogGamma(row.x), row.expected, row.tolerance);
    }
}

// Only the single float closest to π/2 is replaced. tan(0) must be exactly 0, with zero tolerance.
TEST(SafeTan, GuardedOnlyAtFloatHalfPi) {
    const float halfPi = static_cast<float>(std::numbers::pi / 2);
    // Mean of about -999.96 and +1000.04.
    EXPECT_NEAR(SafeTan(halfPi), 0.0437, 0.005);
    EXPECT_NEAR(SafeTan(static_cast<float>(std::numbers::pi / 4)), 1.0, 1e-6);
    EXPECT_NEAR(SafeTan(0.0f), 0.0, 0.0);
    // One float below is not the guarded value: a huge tangent.
    EXPECT_GT(SafeTan(std::nextafter(halfPi, 0.0f)), 1e6f);
}
