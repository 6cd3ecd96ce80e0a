#include "quantal_analysis.h"

#include "mini_average.h"
#include "mini_detector.h"
#include "response_shape.h"
#include "text/point_numbers.h"
#include "trace_check.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace tav {

namespace {

constexpr int32_t SmoothingHalfWidth = 2;    // 5 samples, 0.05 ms at 10 us
constexpr int32_t ReadingHalfWidth = 5;      // the EPP is the mean of 11 samples at the latency
constexpr double BaselineMs = 0.5;           // the level just before the stimulus
constexpr double OnsetMs = 0.25;             // an evoked response is half risen by then
constexpr double ClearResponseNoises = 6;    // a response this many times the noise is clear
constexpr int32_t MinShapeRecords = 3;       // clear responses needed to give the evoked shape
constexpr double OvershootMv = 0;            // a potential above this is an action potential
constexpr double ApRiseMvPerMs = 150;        // and so is one rising faster than this
constexpr double MinFoundFraction = 0.25;    // of the minis expected: fewer, no direct estimate
constexpr double DriftNoises = 4;            // a baseline drifting more is disturbed
constexpr double ShapeNoises = 5;            // a departure from the evoked shape beyond this
constexpr double ShapeFraction = 0.1;        // (plus this fraction of the reading) is disturbed
constexpr double ShapeMs = 6;                // after the stimulus, for the decay's fit
constexpr double MaxCoincidentQuanta = 0.05; // per reading: more, no failures estimate
constexpr double QuietRatio = 2.0;           // of the quietest quarter's baseline spread: noise
constexpr double ClearAfterMs = 3;           // a mini this long after another's rise is clear of it
constexpr int32_t MinClearMinis = 3;         // fewer clear minis: all are averaged
constexpr double SmallMiniFraction = 0.4;    // of the median mini: smaller ones are not averaged

size_t At(int32_t i) {
    return static_cast<size_t>(i);
}

// One record's potentials, made afresh for each pass into storage that is reused.
struct Prepared {
    std::vector<double> mv;
    std::vector<double> smoothed;
    LevelAndSpread baseline; // the half millisecond before the stimulus
    LevelAndSpread earlier;  // the half millisecond before that
    double spread = 0;       // of every sample before the stimulus
    double smoothSpread = 0; // of the smoothed samples there

    // `window`: only as far as the end-plate potential's window (and the smoothing's reach).
    void make(const RecordTrace& trace, const MeasurementWindows& w, bool window = false) {
        RecordTrace part = trace;
        if (window)
            part.samples = trace.samples.first(
                std::min(trace.samples.size(), At(std::max(w.eppEnd, 0) + SmoothingHalfWidth)));
        PotentialMv(part, mv);
        Smoothed(mv, SmoothingHalfWidth, smoothed);
        readBaseline(w);
        spread = Level(mv, 0, w.stimulus).spread;
        smoothSpread = Level(smoothed, 0, w.stimulus).spread;
    }
    // Takes the minis found before the stimulus off the record, as far as the decay's fit
    // reaches, and reads the baseline again: their tails then neither shift the baseline nor
    // fall under the reading.
    void takeOff(const std::vector<MiniPotential>& minis, const MeasurementWindows& w) {
        const int32_t end = w.stimulus + SamplesWithin(ShapeMs, w.dtMs, 1, 100000);
        bool any = false;
        for (const MiniPotential& mini : minis) {
            const int32_t foot = static_cast<int32_t>(std::lround(mini.timeMs / w.dtMs));
            if (foot >= w.stimulus)
                continue;
            MiniDetector::TakeOff(mv, foot, mini.amplitudeMv, end, w.dtMs);
            MiniDetector::TakeOff(smoothed, foot, mini.amplitudeMv, end, w.dtMs);
            any = true;
        }
        if (any)
            readBaseline(w);
    }
    void readBaseline(const MeasurementWindows& w) {
        const int32_t length =
            SamplesWithin(BaselineMs, w.dtMs, 0, static_cast<int32_t>(mv.size()));
        baseline = Level(mv, w.stimulus - length, w.stimulus);
        earlier = Level(mv, w.stimulus - 2 * length, w.stimulus - length);
    }
    // The baseline's change from the half millisecond before it.
    [[nodiscard]] double drift() const { return baseline.level - earlier.level; }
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

// The noise of the records from each one's baseline spread: the median of those near the
// quietest quarter, so baselines a spontaneous potential rises in (most of them, where the
// potassium is high) do not raise it.
double QuietSpread(std::vector<double> spreads) {
    if (spreads.empty())
        return 0;
    const size_t quarter = spreads.size() / 4;
    std::nth_element(spreads.begin(), spreads.begin() + static_cast<long>(quarter), spreads.end());
    const double limit = QuietRatio * spreads[quarter];
    std::erase_if(spreads, [limit](double v) { return v > limit; });
    return Median(std::move(spreads));
}

// The standard deviation of `values` were they normal, from their median absolute deviation:
// the few far out (a spontaneous potential's tail) do not widen it.
double RobustSpread(std::vector<double> values) {
    const double middle = Median(values);
    for (double& v : values)
        v = std::abs(v - middle);
    return 1.4826 * Median(std::move(values));
}

// How long before or after the stimulus a spontaneous quantum of `quantumMv` may begin and
// still pass for an evoked one: its shift moves the evoked shape (steepest rise `slopePerMs`
// of its unit peak) by no more than the shape test's tolerance.
double CoincidenceMs(double quantumMv, double noiseMv, double slopePerMs) {
    if (!(quantumMv > 0) || !(slopePerMs > 0))
        return 0;
    return 2 * (ShapeNoises * noiseMv + ShapeFraction * quantumMv) / (quantumMv * slopePerMs);
}

double Corrected(double epp, double restingMv, const QuantalSettings& s) {
    const double drive = s.reversalMv - restingMv;
    if (!s.correctNonLinearSummation || drive == 0)
        return epp;
    const double remaining = 1 - s.summationFactor * epp / drive;
    return remaining > 0 ? epp / remaining : NAN;
}

// The record numbers in `records`, the first few of them.
std::string NamedRecords(const std::vector<int32_t>& records) {
    std::string out;
    const size_t shown = std::min<size_t>(records.size(), 10);
    for (size_t i = 0; i < shown; ++i)
        out += (i ? ", " : "") + std::to_string(records[i]);
    if (shown < records.size())
        out += " and " + std::to_string(records.size() - shown) + " more";
    return out;
}

// What pass 2 learns beside the records' measurements.
struct Gathered {
    std::vector<double> readings; // each record's reading, uncorrected
    double meppPeakMv = 0;        // of the aligned average, uncorrected
    double restingMv = 0;         // the records' mean baseline
    double searchedMs = 0;        // per record, where minis are sought
    double recordMs = 0;
    double smoothNoiseMv = 0;   // of the smoothed samples
    double shapeSlopePerMs = 0; // steepest rise of the evoked shape, unit peak
    std::vector<int32_t> actionPotentials;
    int32_t evokedFirings = 0;         // those of actionPotentials fired by the stimulus
    std::vector<double> restingLevels; // each record's baseline, in order, those that fired out
};

void ClassifyFailures(QuantalAnalysis& a, const Gathered& g, const QuantalSettings& settings) {
    const double floor = std::max(3 * a.noiseMv, MinFailureThresholdMv);
    a.failureThresholdMv = settings.failureThresholdMv.value_or(
        std::max(a.meppCount > 0 ? g.meppPeakMv / 2 : 0.0, floor));
    for (size_t i = 0; i < a.records.size(); ++i)
        a.records[i].failure = !(g.readings[i] >= a.failureThresholdMv);
}

void NoteMiniDetection(QuantalAnalysis& a, int32_t used, double expected, bool normalBath) {
    if (!(expected > 0))
        return;
    a.meppExpected = expected * used;
    a.meppExpectedInNormalBath = normalBath;
    if (used == 0)
        return;
    const double fraction = a.meppExpected > 0 ? a.meppCount / a.meppExpected : 1.0;
    if (fraction >= 0.75 && a.meppMeanMv >= 8 * a.noiseMv)
        return;
    a.notes.push_back(
        "the miniature potentials are hard to tell from the noise: " + std::to_string(a.meppCount) +
        " found of about " + std::to_string(static_cast<int64_t>(std::lround(a.meppExpected))) +
        " expected" + (normalBath ? " in a normal bath (the records' bath is not known)" : "") +
        ", so the mean MEPP and the direct estimate are doubtful");
    if (fraction < MinFoundFraction)
        a.estimates.direct = QuantalEstimate{
            false, 0, 0, "",
            "too few of the miniature potentials expected were found to measure the quantum"};
    else if (a.estimates.direct.made)
        a.estimates.direct.formula += " (doubtful: minis hard to detect)";
}

// Where spontaneous quanta are frequent (high potassium), many failures carry one at the
// reading and pass for a response: a failure count taken off for them rests on a rate the
// overlapping minis keep from being measured well, so the estimate is refused.
void RefuseFailuresAmongMinis(QuantalEstimate& failures, double coincident) {
    if (!failures.made || !(coincident > MaxCoincidentQuanta))
        return;
    failures = QuantalEstimate{
        false, 0, 0, "",
        "spontaneous quanta are too frequent: about " + PointFixed(coincident, 2) +
            " fall on each reading, so a failure cannot be told from a reading one fell on"};
}

// Where the mean EPP is a sizeable part of the driving force, says so and suggests the
// correction; where the correction was made, states the driving force and the factor used.
void NoteNonLinearSummation(QuantalAnalysis& a, const std::vector<double>& epps,
                            const QuantalSettings& s) {
    if (!(a.drivingForceMv > 0))
        return;
    const std::string force = PointFixed(a.drivingForceMv, 1) + " mV (reversal " +
                              PointFixed(s.reversalMv, 1) + " mV less resting " +
                              PointFixed(a.restingMv, 1) + " mV)";
    if (s.correctNonLinearSummation) {
        a.notes.push_back("corrected for non-linear summation: EPP / (1 - f EPP / D) with f = " +
                          PointFixed(s.summationFactor, 2) + " and the driving force D = " + force);
        return;
    }
    double sum = 0;
    int32_t count = 0;
    for (double v : epps)
        if (std::isfinite(v)) {
            sum += v;
            ++count;
        }
    const double mean = count > 0 ? sum / count : 0.0;
    if (mean > NonLinearSummationFraction * a.drivingForceMv)
        a.notes.push_back("the mean EPP, " + PointFixed(mean, 2) +
                          " mV, is more than a tenth of the driving force, " + force +
                          ": the quanta sum non-linearly and the EPPs read low; correct for "
                          "non-linear summation");
}

// Records needed to tell a drift of the resting potential from its scatter.
constexpr size_t MinDriftRecords = 6;
// A drift smaller than this (mV) changes no estimate that matters, however sure it is.
constexpr double MinDriftMv = 1.0;

// Names a resting potential that drifts across the records: the straight line through the
// records' baselines changes by more than 1 mV and by more than 3 standard errors of that change.
void NoteRestingDrift(QuantalAnalysis& a, const std::vector<double>& levels) {
    const size_t n = levels.size();
    if (n < MinDriftRecords)
        return;
    const double meanIndex = (static_cast<double>(n) - 1) / 2;
    double meanLevel = 0;
    for (double v : levels)
        meanLevel += v / static_cast<double>(n);
    double sxx = 0, sxy = 0;
    for (size_t i = 0; i < n; ++i) {
        const double dx = static_cast<double>(i) - meanIndex;
        sxx += dx * dx;
        sxy += dx * (levels[i] - meanLevel);
    }
    const double slope = sxy / sxx;
    double residuals = 0;
    for (size_t i = 0; i < n; ++i) {
        const double fit = meanLevel + slope * (static_cast<double>(i) - meanIndex);
        residuals += (levels[i] - fit) * (levels[i] - fit);
    }
    const double span = static_cast<double>(n - 1);
    const double changeSe = std::sqrt(residuals / static_cast<double>(n - 2) / sxx) * span;
    const double change = slope * span;
    if (std::fabs(change) <= MinDriftMv || std::fabs(change) <= 3 * changeSe)
        return;
    const auto [low, high] = std::minmax_element(levels.begin(), levels.end());
    a.notes.push_back("the resting potential drifted across the records: the trend through their "
                      "baselines runs from " +
                      PointFixed(meanLevel - slope * meanIndex, 1) + " mV to " +
                      PointFixed(meanLevel + slope * meanIndex, 1) +
                      " mV, more than their scatter allows (they lie between " +
                      PointFixed(*low, 1) + " and " + PointFixed(*high, 1) +
                      " mV): the preparation changed while they were recorded, so they may not "
                      "share one condition");
}

// How many of the records that fired did so on their own, away from the stimulus.
std::string OnTheirOwn(const Gathered& g) {
    const auto own = static_cast<int64_t>(g.actionPotentials.size()) - g.evokedFirings;
    if (own <= 0)
        return "";
    return "; " + std::to_string(own) +
           " of them fired on their own or cannot be told from the fibre firing on its own, and "
           "are not counted as responses";
}

void Summarise(QuantalAnalysis& a, const Gathered& g, const QuantalSettings& settings) {
    std::vector<double> epps;
    std::vector<double> minis;
    std::vector<double> failureReadings;
    a.meppMeanMv = Corrected(g.meppPeakMv, g.restingMv, settings);
    a.restingMv = g.restingMv;
    a.drivingForceMv = a.records.empty() ? 0.0 : settings.reversalMv - g.restingMv;
    for (const RecordMeasurement& r : a.records)
        for (const MiniPotential& mini : r.minis)
            if (!r.actionPotential)
                minis.push_back(mini.amplitudeMv);
    a.meppCount = static_cast<int32_t>(minis.size());
    if (a.meppCount == 0)
        a.meppMeanMv = 0;
    ClassifyFailures(a, g, settings);
    for (size_t i = 0; i < a.records.size(); ++i) {
        const RecordMeasurement& r = a.records[i];
        if (r.disturbed) {
            ++a.disturbed;
            continue;
        }
        epps.push_back(r.eppMv);
        a.failures += r.failure ? 1 : 0;
        if (r.failure)
            failureReadings.push_back(g.readings[i]);
    }
    EstimateInputs inputs;
    inputs.meppMeanMv = a.meppMeanMv;
    // The minis of records that fired are left out: so is their time.
    const int32_t searched = static_cast<int32_t>(a.records.size()) - a.actionPotentials;
    const double rate =
        g.searchedMs > 0 && searched > 0 ? a.meppCount / (g.searchedMs * searched) : 0.0;
    inputs.coincidentQuanta =
        rate * CoincidenceMs(g.meppPeakMv, g.smoothNoiseMv, g.shapeSlopePerMs);
    if (failureReadings.size() >= 10)
        inputs.noiseVariance = std::pow(
            Level(failureReadings, 0, static_cast<int32_t>(failureReadings.size())).spread, 2);
    inputs.firedRecords = g.evokedFirings;
    a.estimates = EstimateQuantalContent(epps, a.failures, minis, inputs);
    RefuseFailuresAmongMinis(a.estimates.failures, inputs.coincidentQuanta);
    const LevelAndSpread mepp = Level(minis, 0, static_cast<int32_t>(minis.size()));
    a.meppSpreadMv = mepp.spread;
    const int32_t used = static_cast<int32_t>(a.records.size()) - a.actionPotentials;
    if (a.actionPotentials * 2 > static_cast<int32_t>(a.records.size())) {
        const std::string why = "most records hold an action potential: lower the calcium or add "
                                "tubocurarine so the muscle does not fire";
        for (QuantalEstimate* e :
             {&a.estimates.direct, &a.estimates.failures, &a.estimates.variance})
            *e = QuantalEstimate{false, 0, 0, "", why};
        a.estimates.binomial = {};
    }
    NoteNonLinearSummation(a, epps, settings);
    NoteRestingDrift(a, g.restingLevels);
    if (g.recordMs > 0)
        NoteMiniDetection(a, used, settings.expectedMinisPerRecord * g.searchedMs / g.recordMs,
                          settings.expectedInNormalBath);
    for (const QuantalEstimate* e :
         {&a.estimates.direct, &a.estimates.failures, &a.estimates.variance})
        if (!e->made && std::find(a.notes.begin(), a.notes.end(), e->reason) == a.notes.end())
            a.notes.push_back(e->reason);
    if (!g.actionPotentials.empty())
        a.notes.push_back(std::to_string(g.actionPotentials.size()) +
                          " records left out: they hold an action potential (records " +
                          NamedRecords(g.actionPotentials) + ")" + OnTheirOwn(g));
    const int32_t spontaneous = a.disturbed - a.actionPotentials;
    if (spontaneous > 0)
        a.notes.push_back(std::to_string(spontaneous) +
                          " records left out: a spontaneous potential fell on the baseline or the "
                          "reading");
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

// Pass 1's view of one record's window.
struct FirstLook {
    double height = 0;  // highest point of the smoothed response
    bool onset = false; // half risen within OnsetMs of the stimulus
    bool actionPotential = false;
};

// Samples after the evoked response's window in which its own action potential may still be
// rising or overshooting (5 ms).
int32_t ApRefractorySamples(double dtMs) {
    return static_cast<int32_t>(std::lround(5.0 / std::max(dtMs, MinIntervalMs)));
}

// How a record fired: in the window after the stimulus (the evoked response fired: a response),
// or elsewhere (spontaneously: it says nothing of the evoked release).
constexpr char EvokedFiring = 1;
constexpr char OtherFiring = 2;

// Whether the record fires in samples [begin, end) (to its end when `end` is negative): an
// overshoot or a rise faster than any synaptic potential.
bool Fires(const RecordTrace& trace, double dtMs, int32_t begin = 0, int32_t end = -1) {
    double highest = -INFINITY;
    double fastest = 0;
    double previous = NAN;
    const size_t last = end < 0 ? trace.samples.size() : std::min(trace.samples.size(), At(end));
    for (size_t i = At(std::max(begin, 0)); i < last; ++i) {
        const int16_t count = trace.samples[i];
        const double v = (count - trace.zeroCount) * trace.mVPerCount;
        highest = std::max(highest, v);
        if (!std::isnan(previous))
            fastest = std::max(fastest, v - previous);
        previous = v;
    }
    return highest > OvershootMv || fastest / dtMs > 2 * ApRiseMvPerMs;
}

FirstLook LookAt(const Prepared& p, const std::vector<double>& response,
                 const MeasurementWindows& w) {
    FirstLook f;
    if (response.empty())
        return f;
    const int32_t peak = PeakOf(response);
    f.height = response[At(peak)];
    f.onset = HalfRise(response, f.height) * w.dtMs <= OnsetMs;
    double fastest = 0;
    for (size_t i = 1; i < response.size(); ++i)
        fastest = std::max(fastest, (response[i] - response[i - 1]) / w.dtMs);
    f.actionPotential = f.height + p.baseline.level > OvershootMv || fastest > ApRiseMvPerMs;
    return f;
}

// Whether `response` up to the reading departs from `shape` (unit peak) scaled to `reading`.
bool OffShape(const std::vector<double>& response, const std::vector<double>& shape, double reading,
              int32_t upTo, double noise) {
    const double tolerance = ShapeNoises * noise + ShapeFraction * std::abs(reading);
    const size_t end = std::min({response.size(), shape.size(), At(std::max(upTo, 0))});
    for (size_t i = 0; i < end; ++i)
        if (std::abs(response[i] - reading * shape[i]) > tolerance)
            return true;
    return false;
}

// The median amplitude of the minis of records without an action potential; 0 without any.
double MedianMiniMv(const std::vector<RecordMeasurement>& records) {
    std::vector<double> amplitudes;
    for (const RecordMeasurement& r : records)
        for (const MiniPotential& mini : r.minis)
            if (!r.actionPotential)
                amplitudes.push_back(mini.amplitudeMv);
    return Median(std::move(amplitudes));
}

// The minis of record `p` go to `all`, and the clear ones to `clear`: those whose whole stretch
// lies outside the window and that stand on a steady level, not on the tail of another mini found
// (or of the record's end-plate potential, when it has one), which the average's level would not
// follow. Which minis are clear does not depend on their size, so the average is not biased by it.
void AddMinis(const Prepared& p, const RecordMeasurement& r, const MeasurementWindows& w,
              bool response, MiniAverage& clear, MiniAverage& all) {
    const double tailMs = ClearAfterMs;
    double lastMs = response ? w.eppEnd * w.dtMs : -tailMs; // where the last potential rose
    for (const MiniPotential& mini : r.minis) {
        const bool steady = mini.timeMs - lastMs >= tailMs;
        lastMs = mini.timeMs;
        const int32_t foot = static_cast<int32_t>(std::lround(mini.timeMs / w.dtMs));
        const bool before = foot < w.stimulus;
        for (MiniAverage* average : {&all, steady ? &clear : nullptr})
            if (average)
                average->add(p.smoothed, before ? 0 : w.eppEnd,
                             before ? w.stimulus : static_cast<int32_t>(p.smoothed.size()), foot,
                             mini.amplitudeMv);
    }
}

} // namespace

QuantalAnalysis AnalyseTraces(TraceSource& source, const QuantalSettings& settings,
                              const AnalysisProgress& progress) {
    QuantalAnalysis a;
    Passes passes(source, progress);
    SampledTrace s;

    // First pass: the noise, the records holding an action potential and the evoked shape from
    // the records that clearly hold a response.
    Prepared p;
    std::vector<double> spreads;
    std::vector<double> smoothSpreads;
    std::vector<double> drifts;
    std::vector<double> mean;
    std::vector<double> shape;
    std::vector<double> response;
    std::vector<char> fired; // by index: EvokedFiring, OtherFiring or 0
    int32_t recordSamples = 0;
    for (int32_t i = 0; !passes.stop(i); ++i) {
        if (!passes.read(1, i, s))
            continue;
        if (spreads.empty()) {
            a.windows = WindowsFor(static_cast<int32_t>(s.trace.samples.size()), s.dtMs,
                                   settings.eppWindowMs);
            mean.assign(At(a.windows.eppEnd - a.windows.stimulus), 0.0);
            shape = mean;
        }
        p.make(s.trace, a.windows, true);
        recordSamples = static_cast<int32_t>(s.trace.samples.size());
        spreads.push_back(p.spread);
        smoothSpreads.push_back(p.smoothSpread);
        drifts.push_back(p.drift());
        p.response(a.windows, response);
        const FirstLook look = LookAt(p, response, a.windows);
        fired.resize(At(i + 1), 0);
        // A fibre that fires before the stimulus or again after the evoked response's window
        // fires on its own: an action potential in the window is then no sign of release.
        const auto ownFiring = [&] {
            return Fires(s.trace, s.dtMs, 0, a.windows.stimulus) ||
                   Fires(s.trace, s.dtMs, a.windows.eppEnd + ApRefractorySamples(s.dtMs));
        };
        if (look.actionPotential)
            fired[At(i)] = ownFiring() ? OtherFiring : EvokedFiring;
        else
            fired[At(i)] = Fires(s.trace, s.dtMs) ? OtherFiring : 0;
        if (fired[At(i)] != 0)
            continue;
        for (size_t k = 0; k < mean.size(); ++k)
            mean[k] += response[k];
        if (look.onset && look.height > ClearResponseNoises * p.spread) {
            for (size_t k = 0; k < shape.size(); ++k)
                shape[k] += response[k] / look.height;
            ++a.responseRecords;
        }
    }
    if (passes.cancelled())
        return Cancelled();
    if (spreads.empty())
        a.windows = WindowsFor(0, 0.01, settings.eppWindowMs);
    const MeasurementWindows& w = a.windows;
    a.noiseMv = QuietSpread(std::move(spreads));
    const double smoothNoise = QuietSpread(std::move(smoothSpreads));
    const double driftLimit = DriftNoises * std::max(RobustSpread(std::move(drifts)), 1e-9);
    const bool shaped = a.responseRecords >= MinShapeRecords;
    std::vector<double>& reference = shaped ? shape : mean;
    const int32_t peak = reference.empty() ? 0 : PeakOf(reference);
    const double top = reference.empty() ? 0.0 : reference[At(peak)];
    if (top > 0)
        for (double& v : reference)
            v /= top;
    if (!shaped)
        a.notes.push_back("fewer than " + std::to_string(MinShapeRecords) +
                          " records clearly hold an evoked response: each is read at the peak of "
                          "the mean of all records");
    a.windows.eppLatency = w.stimulus + peak;
    const int32_t reading = peak + ReadingHalfWidth + 1;
    Gathered g;
    g.smoothNoiseMv = smoothNoise;
    // Where the fibre fires on its own in some records, an action potential in the window after
    // the stimulus may be one of its own as well as the evoked response's: none is counted as
    // a response.
    if (std::find(fired.begin(), fired.end(), OtherFiring) != fired.end())
        std::replace(fired.begin(), fired.end(), EvokedFiring, OtherFiring);
    for (size_t k = 1; shaped && k < shape.size(); ++k)
        g.shapeSlopePerMs = std::max(g.shapeSlopePerMs, (shape[k] - shape[k - 1]) / w.dtMs);

    // Second pass: each record read at the evoked response's peak.
    MiniAverage clearMinis(w.dtMs);
    MiniAverage allMinis(w.dtMs);
    MiniDetector detector(w.dtMs);
    double restingSum = 0;
    for (int32_t i = 0; !passes.stop(i); ++i) {
        if (!passes.read(2, i, s))
            continue;
        p.make(s.trace, w);
        RecordMeasurement r;
        r.record = s.trace.record;
        r.minis = detector.find(p.smoothed, w);
        p.takeOff(r.minis, w);
        const int32_t lat = w.eppLatency;
        const double raw =
            Level(p.smoothed, lat - ReadingHalfWidth, lat + ReadingHalfWidth + 1).level -
            p.baseline.level;
        p.response(w, response);
        r.actionPotential = At(i) < fired.size() && fired[At(i)] != 0;
        r.disturbed = r.actionPotential || std::abs(p.drift()) > driftLimit ||
                      (shaped && OffShape(response, shape, raw, reading, smoothNoise));
        r.eppMv = Corrected(raw, p.baseline.level, settings);
        for (MiniPotential& mini : r.minis)
            mini.amplitudeMv = Corrected(mini.amplitudeMv, p.baseline.level, settings);
        if (!r.actionPotential) {
            AddMinis(p, r, w, raw > 3 * a.noiseMv, clearMinis, allMinis);
            const int32_t n = static_cast<int32_t>(p.smoothed.size());
            const int32_t end = std::min(n, w.stimulus + SamplesWithin(ShapeMs, w.dtMs, 1, n));
            response.resize(At(end - w.stimulus));
            for (int32_t k = w.eppEnd; k < end; ++k)
                response[At(k - w.stimulus)] = p.smoothed[At(k)] - p.baseline.level;
            const ResponseShape rs = raw > 3 * a.noiseMv
                                         ? MeasureShape(response, w.eppEnd - w.stimulus, w.dtMs)
                                         : ResponseShape{};
            if (rs.measured) {
                r.latencyMs = rs.latencyMs;
                r.riseMs = rs.riseMs;
                r.decayMs = rs.decayMs;
            }
        } else {
            g.actionPotentials.push_back(r.record);
            ++a.actionPotentials;
            g.evokedFirings += fired[At(i)] == EvokedFiring ? 1 : 0;
        }
        restingSum += p.baseline.level;
        // A fibre firing sets no resting potential.
        if (!r.actionPotential)
            g.restingLevels.push_back(p.baseline.level);
        g.readings.push_back(raw);
        a.records.push_back(std::move(r));
    }
    if (passes.cancelled())
        return Cancelled();
    // Minis far smaller than most are the noise the detector took for one: left out of the mean.
    const double smallest = SmallMiniFraction * MedianMiniMv(a.records);
    g.meppPeakMv =
        (clearMinis.count(smallest) >= MinClearMinis ? clearMinis : allMinis).peakMv(smallest);
    g.restingMv = a.records.empty() ? 0 : restingSum / static_cast<double>(a.records.size());
    const int32_t n = recordSamples;
    g.recordMs = n * w.dtMs;
    g.searchedMs = detector.searchedMs(n, w);
    Summarise(a, g, settings);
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
