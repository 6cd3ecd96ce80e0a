/*
 * Computes three estimates of the quantal content m from amplitude lists, and predicts an
 * amplitude histogram for a given m. EstimateQuantalContent reduces the amplitudes in epps and in
 * meppMv to their moments once and passes them to the direct, failures and variance estimators.
 * Each estimator returns either a made estimate, with a standard error and a formula text, or only
 * the reason it was not made. PoissonAmplitudeCounts sums the expected records per bin over
 * Poisson-weighted numbers of quanta, each count with a normal spread.
 */
#include "quantal_estimates.h"

#include "point_numbers.h"

#include <cmath>
#include <initializer_list>
#include <string>
#include <string_view>

namespace tav {

namespace {

constexpr int32_t MinMiniCount = 3; // fewer give no mean, nor a spread to judge it by

struct Moments {
    int32_t n = 0;
    double mean = 0;
    double variance = 0; // sample variance (n - 1); 0 below 2 values
};

// Skips values that are not finite, so n counts only usable values and can be below values.size();
// with none, n, mean and variance all stay 0.
Moments MomentsOf(std::span<const double> values) {
    Moments r;
    double sum = 0;
    for (double v : values)
        if (std::isfinite(v)) {
            sum += v;
            ++r.n;
        }
    if (r.n == 0)
        return r;
    r.mean = sum / r.n;
    double squares = 0;
    for (double v : values)
        if (std::isfinite(v))
            squares += (v - r.mean) * (v - r.mean);
    r.variance = r.n > 1 ? squares / (r.n - 1) : 0.0;
    return r;
}

// Builds the texts by appending: GCC 12 at -O3 warns falsely (-Wrestrict) about a literal added
// in front of a temporary string.
std::string Joined(std::initializer_list<std::string_view> pieces) {
    std::string out;
    for (std::string_view piece : pieces)
        out.append(piece);
    return out;
}

QuantalEstimate NotMade(std::string reason) {
    QuantalEstimate e;
    e.reason = std::move(reason);
    return e;
}

QuantalEstimate Direct(const Moments& epp, const Moments& mepp) {
    if (epp.n == 0)
        return NotMade("no records to measure");
    if (mepp.n == 0)
        return NotMade("no spontaneous miniature potentials were found");
    if (mepp.n < MinMiniCount)
        return NotMade("too few spontaneous miniature potentials were found (" +
                       std::to_string(mepp.n) + ")");
    if (mepp.mean <= 0)
        return NotMade("the miniature potentials have no positive mean");
    QuantalEstimate e;
    e.made = true;
    // The standard error combines both means' relative standard errors in quadrature; a zero epp
    // mean gives m = 0, so its relative error is set to 0 to avoid dividing by zero.
    e.m = epp.mean / mepp.mean;
    const double relEpp = epp.mean != 0 ? std::sqrt(epp.variance / epp.n) / epp.mean : 0.0;
    const double relMepp = std::sqrt(mepp.variance / mepp.n) / mepp.mean;
    e.se = std::fabs(e.m) * std::sqrt(relEpp * relEpp + relMepp * relMepp);
    e.formula = Joined({"m = mean EPP / mean MEPP = ", PointFixed(epp.mean, 3), " mV / ",
                        PointFixed(mepp.mean, 3), " mV"});
    return e;
}

// The failures count is checked against zero before use, because ln(records / 0) would be
// infinite. Example: 100 records with 37 failures give m = ln(100/37) ≈ 0.994, p0 = 0.37 and se =
// sqrt(0.63/37) ≈ 0.131.
QuantalEstimate Failures(int32_t records, int32_t failures) {
    if (records == 0)
        return NotMade("no records to measure");
    if (failures <= 0)
        return NotMade("there are no failures");
    QuantalEstimate e;
    e.made = true;
    e.m = std::log(static_cast<double>(records) / failures);
    const double p0 = static_cast<double>(failures) / records;
    e.se = std::sqrt((1 - p0) / failures);
    e.formula = Joined({"m = ln(records / failures) = ln(", std::to_string(records), " / ",
                        std::to_string(failures), ")"});
    return e;
}

// Example: a mean of 2 mV and a variance of 0.5 mV^2 give m = 4 / 0.5 = 8.
QuantalEstimate Variance(const Moments& epp) {
    if (epp.n < 2)
        return NotMade("fewer than two records");
    if (epp.variance <= 0)
        return NotMade("the amplitudes do not vary");
    QuantalEstimate e;
    e.made = true;
    e.m = epp.mean * epp.mean / epp.variance;
    // The first term carries the mean's error, which is doubled in relative size by squaring; the
    // second term carries the sample variance's error.
    e.se = e.m * std::sqrt(4 * epp.variance / (epp.n * epp.mean * epp.mean) + 2.0 / (epp.n - 1));
    e.formula = Joined({"m = mean^2 / variance = (", PointFixed(epp.mean, 3), " mV)^2 / ",
                        PointFixed(epp.variance, 4), " mV^2"});
    return e;
}

double NormalCdf(double x, double mean, double sd) {
    // With no spread, the distribution is a step at the mean, so all of its weight lands in the
    // bin with edges[b] < mean <= edges[b + 1].
    if (sd <= 0)
        return x < mean ? 0.0 : 1.0;
    return 0.5 * std::erfc(-(x - mean) / (sd * std::sqrt(2.0)));
}

} // namespace

QuantalEstimates EstimateQuantalContent(std::span<const double> epps, int32_t failures,
                                        std::span<const double> meppMv) {
    const Moments epp = MomentsOf(epps);
    const Moments mepp = MomentsOf(meppMv);
    // Failures is given the count of finite amplitudes, not epps.size(), so a non-finite amplitude
    // also leaves the ratio.
    return {Direct(epp, mepp), Failures(epp.n, failures), Variance(epp)};
}

std::vector<double> PoissonAmplitudeCounts(double m, double quantumMv, double quantumSpreadMv,
                                           double noiseMv, int32_t records,
                                           std::span<const double> edges) {
    // The n + 1 edges bound n bins; with no edges, there are no bins.
    std::vector<double> counts(edges.empty() ? 0 : edges.size() - 1, 0.0);
    // Written as !(m >= 0) so that a NaN m is also refused; the bins are then returned as zeros.
    if (!(m >= 0) || !std::isfinite(m) || !std::isfinite(quantumMv))
        return counts;
    // The sum stops ten standard deviations past the mean, plus 10. Example: m = 4 gives last = 4
    // + 20 + 10 = 34.
    const int32_t last = static_cast<int32_t>(m + 10 * std::sqrt(m) + 10);
    double pk = std::exp(-m); // P(k), built up term by term
    for (int32_t k = 0; k <= last; ++k) {
        // Uses P(k) = P(k - 1) * m / k, so no factorial is formed.
        if (k > 0)
            pk *= m / k;
        const double mean = k * quantumMv;
        // The spreads of k quanta add in variance, and the noise adds once; at k = 0 only the
        // noise is left.
        const double sd = std::sqrt(k * quantumSpreadMv * quantumSpreadMv + noiseMv * noiseMv);
        for (size_t b = 0; b < counts.size(); ++b)
            counts[b] +=
                records * pk * (NormalCdf(edges[b + 1], mean, sd) - NormalCdf(edges[b], mean, sd));
    }
    return counts;
}

} // namespace tav
