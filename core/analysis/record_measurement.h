#pragma once

// What the quantal analysis measures on one record: the resting level before the nerve
// stimulus, the end-plate potential after it, and the spontaneous miniature potentials elsewhere.
// Potentials are in mV, times in ms from the record's first sample.

#include <cstdint>
#include <span>
#include <vector>

namespace tav {

// The count that stands for 0 mV as the amplifier recorded it: a stored count is count x scale
// mV of membrane potential. The zero level the student drags on the display is the readout's
// reference only; what measures the membrane (the analysis, the exports) never uses it.
inline constexpr double RecordedZeroCount = 0;

// One record's membrane potential channel as stored: counts, their zero and their scale.
struct RecordTrace {
    int32_t record = 0; // the record's number in the experiment
    std::span<const int16_t> samples;
    double zeroCount = RecordedZeroCount; // the count of 0 mV
    double mVPerCount = 0;                // the channel's scale
};

// Where to look in a record, in samples.
struct MeasurementWindows {
    int32_t stimulus = 0;   // first sample at or after the nerve stimulus
    int32_t eppEnd = 0;     // end of the end-plate potential's window (exclusive)
    int32_t eppLatency = 0; // sample at which each end-plate potential is read
    double dtMs = 0.01;
};

struct MiniPotential {
    double timeMs = 0;      // its foot, where it starts to rise
    double amplitudeMv = 0; // peak above the level it stands on, as fitted (MiniDetector)
};

struct RecordMeasurement {
    int32_t record = 0;
    double eppMv = 0; // at the latency, above the baseline (corrected when asked)
    bool failure = false;
    bool disturbed = false; // a spontaneous potential fell on the reading: left out of estimates
    bool actionPotential = false; // the muscle fired: left out of estimates too
    double latencyMs = 0;         // stimulus to the response's foot; the three are 0 when
    double riseMs = 0;            // not measured (a failure, or a shape that cannot be read)
    double decayMs = 0;           // single exponential decay time constant
    std::vector<MiniPotential> minis;
};

// `ms` as a whole number of samples at `dtMs`, within [low, high]: an interval of any size,
// however small, large or not a number, gives a count in that range.
[[nodiscard]] int32_t SamplesWithin(double ms, double dtMs, int32_t low, int32_t high);

// The record's samples in mV, into `mv` (resized to fit; its storage is reused).
void PotentialMv(const RecordTrace& trace, std::vector<double>& mv);

// `mv` smoothed by a centred running mean of 2 * halfWidth + 1 samples, into `out`; the record's
// ends use the samples there are. Smoothing keeps the noise of single samples out of the peaks
// and levels the analysis reads.
void Smoothed(std::span<const double> mv, int32_t halfWidth, std::vector<double>& out);

// Mean and standard deviation of `mv` over [begin, end); zero spread with fewer than 2 samples.
struct LevelAndSpread {
    double level = 0;
    double spread = 0;
};
[[nodiscard]] LevelAndSpread Level(std::span<const double> mv, int32_t begin, int32_t end);

} // namespace tav
