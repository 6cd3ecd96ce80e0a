#include "quantal_estimates.h"

#include "text/point_numbers.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <string_view>

namespace tav {

namespace {

constexpr int32_t MinMiniCount = 3; // fewer give no mean, nor a spread to judge it by
constexpr int32_t MinResponses = 3; // fewer responses say nothing of the release

struct Moments {
    int32_t n = 0;
    double mean = 0;
    double variance = 0; // sample variance (n - 1); 0 below 2 values
    double third = 0;    // third and fourth central moments (over n)
    double fourth = 0;
};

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
        if (std::isfinite(v)) {
            const double d = v - r.mean;
            squares += d * d;
            r.third += d * d * d;
            r.fourth += d * d * d * d;
        }
    r.variance = r.n > 1 ? squares / (r.n - 1) : 0.0;
    r.third /= r.n;
    r.fourth /= r.n;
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

std::string TooFewResponses(int32_t responses) {
    return "only " + std::to_string(responses) + " records hold a response: too few to estimate";
}

// Takes off the spontaneous quanta expected to have coincided with the readings, refusing an
// estimate they account for.
void TakeOffCoincident(QuantalEstimate& e, double coincident) {
    if (!e.made || !(coincident > 0))
        return;
    if (e.m <= coincident) {
        e = NotMade("the responses are no more than the spontaneous quanta expected to coincide "
                    "with the readings");
        return;
    }
    e.m -= coincident;
    e.formula += Joined({" - ", PointFixed(coincident, 4),
                         " spontaneous quanta expected to coincide with a reading"});
}

// The sampling (co)variances of a sample's mean and variance: var(mean) = s^2 / n,
// var(s^2) = (mu4 - s^4) / n, cov(mean, s^2) = mu3 / n.
struct MeanVarianceSpread {
    double ofMean = 0;
    double ofVariance = 0;
    double between = 0;
};

MeanVarianceSpread SpreadOf(const Moments& x) {
    const double n = std::max(x.n, 1);
    return {x.variance / n, std::max(x.fourth - x.variance * x.variance, 0.0) / n, x.third / n};
}

QuantalEstimate Direct(const Moments& epp, Moments mepp, int32_t responses, double meppMeanMv) {
    if (epp.n == 0)
        return NotMade("no records to measure");
    if (responses < MinResponses)
        return NotMade(TooFewResponses(responses));
    if (epp.mean <= 0)
        return NotMade("the mean EPP is not above the baseline");
    if (mepp.n == 0)
        return NotMade("no spontaneous miniature potentials were found");
    if (mepp.n < MinMiniCount)
        return NotMade("too few spontaneous miniature potentials were found (" +
                       std::to_string(mepp.n) + ")");
    if (mepp.mean <= 0)
        return NotMade("the miniature potentials have no positive mean");
    if (meppMeanMv > 0)
        mepp.mean = meppMeanMv;
    QuantalEstimate e;
    e.made = true;
    e.m = epp.mean / mepp.mean;
    const double relEpp = epp.mean != 0 ? std::sqrt(epp.variance / epp.n) / epp.mean : 0.0;
    const double relMepp = std::sqrt(mepp.variance / mepp.n) / mepp.mean;
    e.se = std::fabs(e.m) * std::sqrt(relEpp * relEpp + relMepp * relMepp);
    e.formula = Joined({"m = mean EPP / mean MEPP = ", PointFixed(epp.mean, 3), " mV / ",
                        PointFixed(mepp.mean, 3), " mV"});
    return e;
}

QuantalEstimate Failures(int32_t records, int32_t failures) {
    if (records == 0)
        return NotMade("no records to measure");
    if (failures <= 0)
        return NotMade("there are no failures");
    if (records - failures < MinResponses)
        return NotMade(TooFewResponses(records - failures));
    QuantalEstimate e;
    e.made = true;
    e.m = std::log(static_cast<double>(records) / failures);
    const double p0 = static_cast<double>(failures) / records;
    e.se = std::sqrt((1 - p0) / failures);
    e.formula = Joined({"m = ln(records / failures) = ln(", std::to_string(records), " / ",
                        std::to_string(failures), ")"});
    return e;
}

// The relative standard error of mean^2 / variance by the delta method: ln m = 2 ln mean - ln
// variance, so var(ln m) = 4 var(mean) / mean^2 + var(s^2) / variance^2 - 4 cov(mean, s^2) /
// (mean variance). The covariance matters: quanta that raise the mean raise the variance too, so
// the ratio varies less than mean and variance each do. Should the sample moments of a small or
// odd sample leave no positive figure, the normal-theory one stands in.
double VarianceEstimateRelativeSe(const Moments& epp, double variance) {
    const MeanVarianceSpread s = SpreadOf(epp);
    const double mean = epp.mean;
    const double delta = 4 * s.ofMean / (mean * mean) + s.ofVariance / (variance * variance) -
                         4 * s.between / (mean * variance);
    if (delta > 0 && epp.n > 3)
        return std::sqrt(delta);
    return std::sqrt(4 * epp.variance / (epp.n * mean * mean) + 2.0 / (epp.n - 1));
}

QuantalEstimate Variance(const Moments& epp, int32_t responses, double noiseVariance) {
    if (epp.n < 2)
        return NotMade("fewer than two records");
    if (responses < MinResponses)
        return NotMade(TooFewResponses(responses));
    if (epp.mean <= 0)
        return NotMade("the mean EPP is not above the baseline");
    const double variance = epp.variance - std::max(noiseVariance, 0.0);
    if (variance <= 0)
        return NotMade("the amplitudes vary no more than the noise");
    QuantalEstimate e;
    e.made = true;
    e.m = epp.mean * epp.mean / variance;
    e.se = e.m * VarianceEstimateRelativeSe(epp, variance);
    e.formula = Joined({"m = mean^2 / variance = (", PointFixed(epp.mean, 3), " mV)^2 / ",
                        PointFixed(variance, 4), " mV^2"});
    if (noiseVariance > 0)
        e.formula += Joined({", the noise's ", PointFixed(noiseVariance, 4), " mV^2 taken off"});
    return e;
}

// The standard error of f(mean, s^2, q) from its gradient, q being independent of the EPPs.
double DeltaSe(const MeanVarianceSpread& s, double qVariance, double dMean, double dVar,
               double dQ) {
    const double v = dMean * dMean * s.ofMean + dVar * dVar * s.ofVariance +
                     2 * dMean * dVar * s.between + dQ * dQ * qVariance;
    return std::sqrt(std::max(v, 0.0));
}

bool FarAbove(const QuantalEstimate& high, const QuantalEstimate& low) {
    return high.m > BinomialVarianceRatio * low.m &&
           high.m - low.m > 2 * std::hypot(high.se, low.se);
}

// p and n of binomial release where the variance estimate lies far above the direct one.
BinomialEstimate Binomial(const QuantalEstimates& e, const Moments& epp, const Moments& mepp,
                          double meppMeanMv, double noiseVariance) {
    BinomialEstimate b;
    if (!e.direct.made || !e.variance.made || !FarAbove(e.variance, e.direct))
        return b;
    const double q = meppMeanMv > 0 ? meppMeanMv : mepp.mean;
    const double mean = epp.mean;
    const double variance = epp.variance - std::max(noiseVariance, 0.0);
    const double r = variance / (mean * q);
    if (!(q > 0) || !(r > 0) || r >= 1)
        return b;
    b.made = true;
    b.p = 1 - r;
    b.n = mean / (b.p * q);
    const MeanVarianceSpread spread = SpreadOf(epp);
    const double qVariance = mepp.n > 0 ? mepp.variance / mepp.n : 0.0;
    // dp/d(mean), dp/d(s^2), dp/dq; then n's through n = mean / (p q).
    const double pMean = r / mean, pVar = -1 / (mean * q), pQ = r / q;
    const double nOverP = b.n / b.p;
    b.pSe = DeltaSe(spread, qVariance, pMean, pVar, pQ);
    b.nSe = DeltaSe(spread, qVariance, b.n / mean - nOverP * pMean, -nOverP * pVar,
                    -b.n / q - nOverP * pQ);
    b.formula = Joined({"p = 1 - variance / (mean EPP x mean MEPP) = 1 - ", PointFixed(variance, 4),
                        " mV^2 / (", PointFixed(mean, 3), " mV x ", PointFixed(q, 3),
                        " mV); n = mean EPP / (p x mean MEPP)"});
    b.reason = Joined({"mean^2 / variance (", PointFixed(e.variance.m, 1), ") is ",
                       PointFixed(e.variance.m / e.direct.m, 1),
                       " times the direct m: release has a high probability, so its variance "
                       "n p (1 - p) q^2 is smaller than m q^2 and mean^2 / variance is not m; "
                       "the binomial p and n are given instead"});
    return b;
}

double NormalCdf(double x, double mean, double sd) {
    if (sd <= 0)
        return x < mean ? 0.0 : 1.0;
    return 0.5 * std::erfc(-(x - mean) / (sd * std::sqrt(2.0)));
}

} // namespace

QuantalEstimates EstimateQuantalContent(std::span<const double> epps, int32_t failures,
                                        std::span<const double> meppMv,
                                        const EstimateInputs& inputs) {
    const Moments epp = MomentsOf(epps);
    const Moments mepp = MomentsOf(meppMv);
    const int32_t responses = epp.n - failures;
    // Records that fired are responses: the failures are counted among them too. The
    // amplitudes left after the largest were taken out vary too little for the variance method.
    const int32_t fired = std::max(inputs.firedRecords, 0);
    QuantalEstimates e{Direct(epp, mepp, responses, inputs.meppMeanMv),
                       Failures(epp.n + fired, failures),
                       fired > 0 ? NotMade("the largest responses fired action potentials, so "
                                           "the others' amplitudes vary too little")
                                 : Variance(epp, responses, inputs.noiseVariance),
                       {}};
    if (fired > 0 && e.direct.made)
        e.direct.formula += " (too low: the largest responses fired action potentials)";
    // A spontaneous quantum at a reading adds one quantum to it, as a released one would: each
    // estimate counts it, the failures by the failure it hides.
    for (QuantalEstimate* each : {&e.direct, &e.failures, &e.variance})
        TakeOffCoincident(*each, inputs.coincidentQuanta);
    e.binomial = Binomial(e, epp, mepp, inputs.meppMeanMv, inputs.noiseVariance);
    if (e.binomial.made)
        e.variance = NotMade(e.binomial.reason);
    return e;
}

std::vector<double> PoissonAmplitudeCounts(double m, double quantumMv, double quantumSpreadMv,
                                           double noiseMv, int32_t records,
                                           std::span<const double> edges) {
    std::vector<double> counts(edges.empty() ? 0 : edges.size() - 1, 0.0);
    if (!(m >= 0) || !std::isfinite(m) || !std::isfinite(quantumMv))
        return counts;
    const int32_t last = static_cast<int32_t>(m + 10 * std::sqrt(m) + 10);
    double pk = std::exp(-m); // P(k), built up term by term
    for (int32_t k = 0; k <= last; ++k) {
        if (k > 0)
            pk *= m / k;
        const double mean = k * quantumMv;
        const double sd = std::sqrt(k * quantumSpreadMv * quantumSpreadMv + noiseMv * noiseMv);
        for (size_t b = 0; b < counts.size(); ++b)
            counts[b] +=
                records * pk * (NormalCdf(edges[b + 1], mean, sd) - NormalCdf(edges[b], mean, sd));
    }
    return counts;
}

} // namespace tav
