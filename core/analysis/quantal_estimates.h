#pragma once

// Estimates of the mean quantal content m from end-plate potential amplitudes, each the way the
// classic studies made it, with its standard error and the formula with the numbers used.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tav {

struct QuantalEstimate {
    bool made = false; // false: `reason` says why it cannot be made from these records
    double m = 0;
    double se = 0;       // standard error, from the delta method
    std::string formula; // e.g. "m = mean EPP / mean MEPP = 0.812 mV / 2.304 mV"
    std::string reason;
};

// Binomial release: n sites each releasing a quantum of q mV with probability p give a mean EPP
// of n p q and a variance of n p (1 - p) q^2, so p = 1 - variance / (mean q), n = mean / (p q).
// The quantum's own spread (a few per cent of q) is neglected.
struct BinomialEstimate {
    bool made = false; // true where release is too probable for mean^2 / variance to be m
    double p = 0;
    double n = 0;
    double pSe = 0; // standard errors, from the delta method
    double nSe = 0;
    std::string formula; // "p = 1 - variance / (mean EPP x mean MEPP) = ...; n = ..."
    std::string reason;  // why release is taken as binomial
};

struct QuantalEstimates {
    QuantalEstimate direct;   // mean EPP / mean MEPP; needs 3 miniature potentials or more
    QuantalEstimate failures; // ln(records / failures)
    QuantalEstimate variance; // mean^2 / variance of the EPPs (1 / CV^2); not made when binomial
    BinomialEstimate binomial;
};

// The variance estimate is taken as binomial release, not m, when it exceeds the direct one by
// this factor (a release probability of 0.2 or more) and by twice their combined standard error.
constexpr double BinomialVarianceRatio = 1.25;

// What the analysis knows beyond the amplitudes.
struct EstimateInputs {
    double meppMeanMv = 0;       // when positive, the mean MEPP (else the mean of `meppMv`)
    double coincidentQuanta = 0; // spontaneous quanta expected at a reading, taken off each
    double noiseVariance = 0;    // of a reading without a response, taken from the variance
    int32_t firedRecords = 0;    // left out for an action potential: responses all the same
};

// `epps` holds every record's amplitude (failures included, as measured), `meppMv` every
// spontaneous potential's. Amplitudes that are not finite are left out. No estimate is made
// from fewer than 3 responses, and none is negative.
[[nodiscard]] QuantalEstimates EstimateQuantalContent(std::span<const double> epps,
                                                      int32_t failures,
                                                      std::span<const double> meppMv,
                                                      const EstimateInputs& inputs = {});

// Records expected in each bin [edges[i], edges[i+1]) when release is Poisson with mean m: a
// record of k quanta lies at k * quantumMv, spread by sqrt(k * quantumSpreadMv^2 + noiseMv^2).
[[nodiscard]] std::vector<double> PoissonAmplitudeCounts(double m, double quantumMv,
                                                         double quantumSpreadMv, double noiseMv,
                                                         int32_t records,
                                                         std::span<const double> edges);

} // namespace tav
