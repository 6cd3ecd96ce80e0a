#include "quantal_analysis.h"

#include "trace_check.h"

#include <algorithm>
#include <cmath>
#include <optional>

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
        const int32_t length =
            SamplesWithin(BaselineMs, w.dtMs, 0, static_cast<int32_t>(mv.size()));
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
    const int32_t length = SamplesWithin(eppWindowMs, dtMs, 1, std::max(numSamples, 1));
    w.eppEnd = std::clamp(w.stimulus + length, w.stimulus, numSamples);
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

// The traces of a span, all at one interval.
class SpanTraceSource final : public TraceSource {
public:
    SpanTraceSource(std::span<const RecordTrace> traces, double dtMs)
        : traces_(traces), dtMs_(dtMs) {}
    [[nodiscard]] int32_t size() const override { return static_cast<int32_t>(traces_.size()); }
    [[nodiscard]] bool read(int32_t index, SampledTrace& out) override {
        out = {traces_[At(index)], dtMs_};
        return true;
    }

private:
    std::span<const RecordTrace> traces_;
    double dtMs_;
};

// The two passes' shared state: the run's first measurable record, the records refused and
// where the run stops.
class Passes {
public:
    Passes(TraceSource& source, const AnalysisProgress& progress)
        : source_(source), progress_(progress), count_(std::max(source.size(), 0)) {}

    [[nodiscard]] int32_t count() const { return count_; }
    [[nodiscard]] const std::optional<RunShape>& run() const { return run_; }
    [[nodiscard]] const RefusedRecords& refusals() const { return refusals_; }
    [[nodiscard]] bool cancelled() const { return cancelled_; }
    [[nodiscard]] int32_t unread() const { return unread_; }

    // Reads record `index` of pass 1 or 2; false when it is to be skipped or the pass must end
    // (the caller tells which by `stop()`).
    bool read(int pass, int32_t index, SampledTrace& s) {
        if (progress_ && !progress_(int64_t{pass - 1} * count_ + index, int64_t{2} * count_)) {
            cancelled_ = true;
            return false;
        }
        if (pass == 2 && Refused(index))
            return false;
        const bool read = source_.read(index, s);
        const TraceFault fault = read ? CheckTrace(s, run_) : TraceFault::None;
        // A record changed since the first pass read it counts as one that cannot be read.
        if (!read || (pass == 2 && fault != TraceFault::None)) {
            unread_ = s.trace.record;
            count_ = index; // both passes end here
            return false;
        }
        if (pass == 2)
            return true;
        if (fault != TraceFault::None) {
            refused_.push_back(index);
            refusals_.add(fault, s.trace.record);
            return false;
        }
        if (!run_)
            run_ = RunShape{s.trace.record, s.dtMs, s.trace.samples.size()};
        return true;
    }
    [[nodiscard]] bool stop(int32_t index) const { return cancelled_ || index >= count_; }

private:
    // Whether the second pass skips `index`; asked for each index in increasing order.
    bool Refused(int32_t index) {
        if (nextRefused_ < refused_.size() && refused_[nextRefused_] == index) {
            ++nextRefused_;
            return true;
        }
        return false;
    }

    TraceSource& source_;
    const AnalysisProgress& progress_;
    int32_t count_;
    std::vector<int32_t> refused_; // indices, in increasing order
    size_t nextRefused_ = 0;       // the second pass's place in refused_
    std::optional<RunShape> run_;
    RefusedRecords refusals_;
    bool cancelled_ = false;
    int32_t unread_ = 0;
};

QuantalAnalysis Cancelled() {
    QuantalAnalysis a;
    a.cancelled = true;
    return a;
}

} // namespace

QuantalAnalysis AnalyseTraces(TraceSource& source, const QuantalSettings& settings,
                              const AnalysisProgress& progress) {
    QuantalAnalysis a;
    Passes passes(source, progress);
    SampledTrace s;

    // First pass: the baselines' spread and the mean response.
    Prepared p;
    std::vector<double> spreads;
    std::vector<double> mean;
    std::vector<double> response;
    for (int32_t i = 0; !passes.stop(i); ++i) {
        if (!passes.read(1, i, s))
            continue;
        if (spreads.empty()) {
            a.windows = WindowsFor(static_cast<int32_t>(s.trace.samples.size()), s.dtMs,
                                   settings.eppWindowMs);
            mean.assign(At(a.windows.eppEnd - a.windows.stimulus), 0.0);
        }
        p.make(s.trace, a.windows);
        spreads.push_back(p.spread);
        p.response(a.windows, response);
        for (size_t k = 0; k < mean.size(); ++k)
            mean[k] += response[k];
    }
    if (passes.cancelled())
        return Cancelled();
    if (spreads.empty())
        a.windows = WindowsFor(0, 0.01, settings.eppWindowMs);
    const MeasurementWindows& w = a.windows;
    a.noiseMv = Median(spreads);
    a.failureThresholdMv =
        settings.failureThresholdMv.value_or(std::max(3 * a.noiseMv, MinFailureThresholdMv));
    const int32_t peak = mean.empty() ? 0 : PeakOf(mean);
    const int32_t meanHalfRise = mean.empty() ? 0 : HalfRise(mean, mean[At(peak)]);
    const int32_t tolerance = SamplesWithin(RiseToleranceMs, w.dtMs, 0, w.eppEnd);
    a.windows.eppLatency = w.stimulus + peak;

    // Second pass: each record read at the mean response's peak.
    for (int32_t i = 0; !passes.stop(i); ++i) {
        if (!passes.read(2, i, s))
            continue;
        p.make(s.trace, w);
        RecordMeasurement r;
        r.record = s.trace.record;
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
    if (passes.cancelled())
        return Cancelled();
    Summarise(a);
    for (std::string& note : passes.refusals().notes(passes.run()))
        a.notes.push_back(std::move(note));
    a.refused = passes.refusals().count();
    a.unreadRecord = passes.unread();
    return a;
}

QuantalAnalysis AnalyseRecords(std::span<const RecordTrace> traces, double dtMs,
                               const QuantalSettings& settings) {
    SpanTraceSource source(traces, dtMs);
    return AnalyseTraces(source, settings);
}

} // namespace tav
