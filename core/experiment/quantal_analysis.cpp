#include "quantal_analysis.h"

#include <algorithm>
#include <cmath>

namespace tav {

namespace {

constexpr int32_t SmoothingHalfWidth = 2; // 5 samples, 0.05 ms at 10 us
constexpr int32_t ReadingHalfWidth = 5;   // the EPP is the mean of 11 samples at the latency
constexpr double BaselineMs = 0.5;        // the level just before the stimulus
constexpr double RiseToleranceMs = 0.1;   // an evoked response's half-rise keeps this close

size_t At(int32_t i) {
    return static_cast<size_t>(i);
}

// One record's potentials, made afresh for each pass into storage that is reused.
struct Prepared {
    std::vector<double> mv;
    std::vector<double> smoothed;
    LevelAndSpread baseline; // the half millisecond before the stimulus
    double spread = 0;       // of every sample before the stimulus

    void make(const RecordTrace& trace, const MeasurementWindows& w) {
        PotentialMv(trace, mv);
        Smoothed(mv, SmoothingHalfWidth, smoothed);
        const int32_t length = static_cast<int32_t>(std::lround(BaselineMs / w.dtMs));
        baseline = Level(mv, w.stimulus - length, w.stimulus);
        spread = Level(mv, 0, w.stimulus).spread;
    }
    // The smoothed potential over the window above the baseline; element 0 is the stimulus.
    void response(const MeasurementWindows& w, std::vector<double>& out) const {
        out.resize(At(w.eppEnd - w.stimulus));
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = smoothed[At(w.stimulus) + i] - baseline.level;
    }
};

// The first sample at or after the nerve stimulus in a record of `numSamples` samples: the
// stimulus comes one tenth into the sweep.
int32_t NerveStimulusSample(int32_t numSamples) {
    return static_cast<int32_t>(std::ceil(numSamples * 0.1));
}

MeasurementWindows WindowsFor(int32_t numSamples, double dtMs, double eppWindowMs) {
    MeasurementWindows w;
    w.dtMs = dtMs;
    w.stimulus = NerveStimulusSample(numSamples);
    const int32_t length = static_cast<int32_t>(std::lround(std::max(eppWindowMs, 0.0) / dtMs));
    w.eppEnd = std::clamp(w.stimulus + std::max(length, 1), w.stimulus, numSamples);
    w.eppLatency = w.stimulus;
    return w;
}

int32_t PeakOf(const std::vector<double>& response) {
    return static_cast<int32_t>(std::max_element(response.begin(), response.end()) -
                                response.begin());
}

// First sample of `response` (from the stimulus) at or above half of `height`.
int32_t HalfRise(const std::vector<double>& response, double height) {
    for (size_t i = 0; i < response.size(); ++i)
        if (response[i] >= height / 2)
            return static_cast<int32_t>(i);
    return static_cast<int32_t>(response.size());
}

double Median(std::vector<double> values) {
    if (values.empty())
        return 0;
    const size_t mid = (values.size() - 1) / 2; // the lower median
    std::nth_element(values.begin(), values.begin() + static_cast<long>(mid), values.end());
    return values[mid];
}

double Corrected(double epp, double restingMv, const QuantalSettings& s) {
    const double drive = s.reversalMv - restingMv;
    if (!s.correctNonLinearSummation || drive == 0)
        return epp;
    const double remaining = 1 - epp / drive;
    return remaining > 0 ? epp / remaining : NAN;
}

void Summarise(QuantalAnalysis& a) {
    std::vector<double> epps;
    std::vector<double> minis;
    for (const RecordMeasurement& r : a.records) {
        for (const MiniPotential& mini : r.minis)
            minis.push_back(mini.amplitudeMv);
        if (r.disturbed) {
            ++a.disturbed;
            continue;
        }
        epps.push_back(r.eppMv);
        a.failures += r.failure ? 1 : 0;
    }
    a.estimates = EstimateQuantalContent(epps, a.failures, minis);
    const LevelAndSpread mepp = Level(minis, 0, static_cast<int32_t>(minis.size()));
    a.meppMeanMv = mepp.level;
    a.meppSpreadMv = mepp.spread;
    a.meppCount = static_cast<int32_t>(minis.size());
    for (const QuantalEstimate* e :
         {&a.estimates.direct, &a.estimates.failures, &a.estimates.variance})
        if (!e->made)
            a.notes.push_back(e->reason);
    if (a.disturbed > 0)
        a.notes.push_back(std::to_string(a.disturbed) +
                          " records left out: a spontaneous potential fell on the end-plate "
                          "potential");
    const auto uncorrected =
        std::count_if(epps.begin(), epps.end(), [](double v) { return !std::isfinite(v); });
    if (uncorrected > 0)
        a.notes.push_back(std::to_string(uncorrected) +
                          " records left out: the potential reached the reversal potential, so "
                          "it cannot be corrected");
}

} // namespace

QuantalAnalysis AnalyseRecords(std::span<const RecordTrace> traces, double dtMs,
                               const QuantalSettings& settings) {
    QuantalAnalysis a;
    const int32_t n = traces.empty() ? 0 : static_cast<int32_t>(traces.front().samples.size());
    a.windows = WindowsFor(n, dtMs, settings.eppWindowMs);
    const MeasurementWindows& w = a.windows;

    // First pass: the baselines' spread and the mean response.
    Prepared p;
    std::vector<double> spreads;
    std::vector<double> mean(At(w.eppEnd - w.stimulus), 0.0);
    std::vector<double> response;
    for (const RecordTrace& t : traces) {
        p.make(t, w);
        spreads.push_back(p.spread);
        p.response(w, response);
        for (size_t i = 0; i < mean.size(); ++i)
            mean[i] += response[i];
    }
    a.noiseMv = Median(spreads);
    a.failureThresholdMv =
        settings.failureThresholdMv.value_or(std::max(3 * a.noiseMv, MinFailureThresholdMv));
    const int32_t peak = mean.empty() ? 0 : PeakOf(mean);
    const int32_t meanHalfRise = mean.empty() ? 0 : HalfRise(mean, mean[At(peak)]);
    const int32_t tolerance = static_cast<int32_t>(std::lround(RiseToleranceMs / dtMs));
    a.windows.eppLatency = w.stimulus + peak;

    // Second pass: each record read at the mean response's peak.
    for (const RecordTrace& t : traces) {
        p.make(t, w);
        RecordMeasurement r;
        r.record = t.record;
        const int32_t lat = w.eppLatency;
        const double raw =
            Level(p.smoothed, lat - ReadingHalfWidth, lat + ReadingHalfWidth + 1).level -
            p.baseline.level;
        r.failure = !(raw >= a.failureThresholdMv);
        p.response(w, response);
        r.disturbed = !r.failure && std::abs(HalfRise(response, raw) - meanHalfRise) > tolerance;
        r.eppMv = Corrected(raw, p.baseline.level, settings);
        r.minis = FindMiniPotentials(p.smoothed, w, 2 * a.failureThresholdMv);
        a.records.push_back(std::move(r));
    }
    Summarise(a);
    return a;
}

} // namespace tav
