#include "mini_detector.h"

#include <algorithm>
#include <cmath>

namespace tav {

namespace {

// The model's miniature potential, its peak near 0.5 ms: the end-plate conductance (rising with
// 0.1 ms, decaying with 1 ms) charging the membrane (0.2 ms), as three exponentials.
constexpr std::array<double, 3> TemplateTauMs{1.0, 1.0 / (1.0 / 0.1 + 1.0 / 1.0), 0.2};
constexpr std::array<double, 3> TemplateWeight{2.0917, 1.2529, -3.3497};
constexpr double PositionMs = 0.04;    // between the positions the template is fitted at
constexpr double LengthMs = 3.0;       // the template: the rise and most of the decay
constexpr double MinLengthMs = 0.5;    // near a segment's end: the rise and the peak at least
constexpr double MinAmplitudeMv = 0.1; // a smaller fit is no potential, however clean
constexpr double PeakMs = 0.5;         // the template's peak after its start
constexpr double SeparationMs = 0.3;   // minis closer than this are taken for one

size_t At(int32_t i) {
    return static_cast<size_t>(i);
}

double RawTemplate(double ms) {
    double v = 0;
    for (size_t t = 0; t < TemplateTauMs.size(); ++t)
        v += TemplateWeight[t] * std::exp(-ms / TemplateTauMs[t]);
    return v;
}

double TemplatePeak() {
    double peak = 0;
    for (int i = 0; i <= 2000; ++i)
        peak = std::max(peak, RawTemplate(i * 0.001));
    return peak;
}

const double Peak = TemplatePeak();

// Inverse of the symmetric 3 x 3 matrix `m` (row major); zeros when it is singular.
std::array<double, 9> Inverse(const std::array<double, 9>& m) {
    std::array<double, 9> r{
        m[4] * m[8] - m[5] * m[7], m[2] * m[7] - m[1] * m[8], m[1] * m[5] - m[2] * m[4],
        m[5] * m[6] - m[3] * m[8], m[0] * m[8] - m[2] * m[6], m[2] * m[3] - m[0] * m[5],
        m[3] * m[7] - m[4] * m[6], m[1] * m[6] - m[0] * m[7], m[0] * m[4] - m[1] * m[3]};
    const double det = m[0] * r[0] + m[1] * r[3] + m[2] * r[6];
    if (!(std::abs(det) > 0))
        return {};
    for (double& v : r)
        v /= det;
    return r;
}

} // namespace

double MiniDetector::TemplateAt(double ms) {
    return ms < 0 ? 0.0 : RawTemplate(ms) / Peak;
}

void MiniDetector::TakeOff(std::span<double> mv, int32_t foot, double amplitudeMv, int32_t end,
                           double dtMs) {
    end = std::min(end, static_cast<int32_t>(mv.size()));
    if (foot < 0 || !std::isfinite(amplitudeMv) || !(dtMs > 0))
        return;
    std::array<double, 3> term{};  // each exponential at the present sample
    std::array<double, 3> decay{}; // and its factor per sample
    for (size_t t = 0; t < term.size(); ++t) {
        term[t] = amplitudeMv * TemplateWeight[t] / Peak;
        decay[t] = std::exp(-dtMs / TemplateTauMs[t]);
    }
    for (int32_t i = foot; i < end; ++i) {
        mv[At(i)] -= term[0] + term[1] + term[2];
        for (size_t t = 0; t < term.size(); ++t)
            term[t] *= decay[t];
    }
}

MiniDetector::MiniDetector(double dtMs, double criterion)
    : dtMs_(dtMs), criterion_(criterion), step_(SamplesWithin(PositionMs, dtMs, 1, 1000)) {
    const double positionMs = step_ * dtMs;
    length_ = SamplesWithin(LengthMs, positionMs, 8, 100000);
    minLength_ = std::min(length_, SamplesWithin(MinLengthMs, positionMs, 4, 100000));
    for (size_t t = 0; t < Terms; ++t) {
        decay_[t] = std::exp(-positionMs / TemplateTauMs[t]);
        weight_[t] = TemplateWeight[t] / Peak;
    }
    // The normal equations of offset + slope * k + scale * template(k), k = 0 .. length - 1,
    // for each length a fit may use.
    double k1 = 0, k2 = 0, t1 = 0, kt = 0, t2 = 0;
    fits_.resize(At(length_ + 1));
    for (int32_t k = 0; k < length_; ++k) {
        const double v = TemplateAt(k * positionMs);
        k1 += k;
        k2 += double{1.0} * k * k;
        t1 += v;
        kt += k * v;
        t2 += v * v;
        const double n = k + 1;
        if (k + 1 >= minLength_)
            fits_[At(k + 1)].inverse = Inverse({n, k1, t1, k1, k2, kt, t1, kt, t2});
    }
    for (int32_t length = minLength_; length <= length_; ++length)
        for (size_t t = 0; t < Terms; ++t)
            fits_[At(length)].decayed[t] = std::pow(decay_[t], length);
}

// Fills scale_ and score_ (the scale over its standard error) for each of `count` positions
// of `mv` from `begin` on, every step_ samples.
void MiniDetector::scoreSegment(std::span<const double> mv, int32_t begin, int32_t count) {
    values_.resize(At(count));
    const double reference = mv[At(begin)];
    for (int32_t i = 0; i < count; ++i)
        values_[At(i)] = mv[At(begin + i * step_)] - reference;
    for (size_t t = 0; t < Terms; ++t) {
        std::vector<double>& tail = tails_[t];
        tail.resize(At(count + 1));
        tail[At(count)] = 0;
        for (int32_t i = count - 1; i >= 0; --i)
            tail[At(i)] = values_[At(i)] + decay_[t] * tail[At(i + 1)];
    }
    sums_.resize(At(3 * (count + 1)));
    sums_[0] = sums_[1] = sums_[2] = 0;
    for (int32_t i = 0; i < count; ++i) {
        const double v = values_[At(i)];
        const size_t at = At(3 * i);
        sums_[at + 3] = sums_[at] + v;
        sums_[at + 4] = sums_[at + 1] + i * v;
        sums_[at + 5] = sums_[at + 2] + v * v;
    }
    scale_.assign(At(count), 0.0);
    score_.assign(At(count), 0.0);
    for (int32_t i = 0; i + minLength_ <= count; ++i)
        fitAt(i, std::min(length_, count - i));
}

void MiniDetector::fitAt(int32_t i, int32_t length) {
    const size_t from = At(3 * i);
    const size_t to = At(3 * (i + length));
    const double sum = sums_[to] - sums_[from];
    const double moment = sums_[to + 1] - sums_[from + 1] - i * sum;
    const double squares = sums_[to + 2] - sums_[from + 2];
    const Fit& fit = fits_[At(length)];
    double product = 0; // of the template and the values
    for (size_t t = 0; t < Terms; ++t)
        product += weight_[t] * (tails_[t][At(i)] - fit.decayed[t] * tails_[t][At(i + length)]);
    const std::array<double, 9>& g = fit.inverse;
    const double offset = g[0] * sum + g[1] * moment + g[2] * product;
    const double slope = g[3] * sum + g[4] * moment + g[5] * product;
    const double scale = g[6] * sum + g[7] * moment + g[8] * product;
    const double residual = squares - offset * sum - slope * moment - scale * product;
    const double variance = std::max(residual, 0.0) / (length - 3) * g[8];
    scale_[At(i)] = scale;
    score_[At(i)] = scale / std::sqrt(std::max(variance, 1e-12));
}

// The positions the template is fitted at in [begin, end).
int32_t MiniDetector::positions(int32_t begin, int32_t end) const {
    return end > begin ? (end - begin - 1) / step_ + 1 : 0;
}

double MiniDetector::searchedMs(int32_t samples, const MeasurementWindows& windows) const {
    const int32_t stimulus = std::clamp(windows.stimulus, 0, samples);
    const int32_t eppEnd = std::clamp(windows.eppEnd, stimulus, samples);
    double ms = 0;
    for (const int32_t count : {positions(0, stimulus), positions(eppEnd, samples)})
        ms += std::max(0, count - minLength_) * step_ * dtMs_; // the first cannot be a foot
    return ms;
}

// The positions from `from` on whose fit is the best within SeparationMs either side and
// stands above the criterion, into feet_.
void MiniDetector::bestFits(int32_t last) {
    const int32_t reach = SamplesWithin(SeparationMs, step_ * dtMs_, 1, 1000);
    auto best = [&](int32_t i) {
        for (int32_t j = std::max(0, i - reach); j <= std::min(last, i + reach); ++j)
            if (score_[At(j)] > score_[At(i)] || (score_[At(j)] == score_[At(i)] && j < i))
                return false;
        return true;
    };
    feet_.clear();
    // The first position cannot be a foot: a potential best fitted there began before it.
    for (int32_t i = 1; i <= last; ++i)
        if (score_[At(i)] > criterion_ && scale_[At(i)] > MinAmplitudeMv && best(i))
            feet_.push_back(i);
}

// Fits each position before a foot found again, the template cut at that foot: a potential
// followed closely by another is then no longer hidden by it.
void MiniDetector::fitBeforeFeet() {
    int32_t previous = 0;
    for (const int32_t foot : feet_) {
        for (int32_t i = std::max(previous, foot - length_); i + minLength_ <= foot; ++i)
            fitAt(i, foot - i);
        previous = foot;
    }
}

void MiniDetector::findInSegment(std::span<const double> mv, int32_t begin, int32_t end,
                                 std::vector<MiniPotential>& found) {
    const int32_t count = positions(begin, end);
    if (count < minLength_)
        return;
    scoreSegment(mv, begin, count);
    const int32_t last = count - minLength_;
    bestFits(last);
    if (!feet_.empty()) {
        fitBeforeFeet();
        bestFits(last);
        fitBeforeFeet(); // each mini's amplitude fitted up to the next one's foot
    }
    const int32_t toPeak = SamplesWithin(PeakMs, dtMs_, 1, 100000);
    for (const int32_t i : feet_) {
        // The trace must rise as a potential does from the foot to the template's peak: a
        // bend in a tail is no potential.
        const int32_t foot = begin + i * step_;
        const int32_t peak = std::min(end - 1, foot + toPeak);
        const double scale = scale_[At(i)];
        if (mv[At(peak)] - mv[At(foot)] < scale / 3)
            continue;
        found.push_back({foot * dtMs_, scale});
    }
}

std::vector<MiniPotential> MiniDetector::find(std::span<const double> smoothedMv,
                                              const MeasurementWindows& windows) {
    const int32_t n = static_cast<int32_t>(smoothedMv.size());
    const int32_t stimulus = std::clamp(windows.stimulus, 0, n);
    const int32_t eppEnd = std::clamp(windows.eppEnd, stimulus, n);
    std::vector<MiniPotential> found;
    findInSegment(smoothedMv, 0, stimulus, found);
    findInSegment(smoothedMv, eppEnd, n, found);
    return found;
}

} // namespace tav
