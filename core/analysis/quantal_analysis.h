#pragma once

// The quantal analysis of a run of records: each record's end-plate potential, failure and
// spontaneous miniature potentials, then the three estimates of the mean quantal content.
//
// Each end-plate potential is read at one latency for all records: where the evoked response
// peaks, its shape the mean of the records that clearly hold one rising at the stimulus (never
// the mean of all records, which the miniature potentials set when responses are rare). Reading
// every record at its own highest sample would add the noise's largest excursion to each
// failure and take a miniature potential that falls in the window for an evoked one. A record,
// failure or response alike, whose baseline drifts (a spontaneous potential's tail) or whose
// potential up to the reading departs from the evoked shape scaled to its reading (a
// spontaneous potential rising after the stimulus) is left out of the estimates; it stays in
// the table, marked. Records holding an action potential (an overshoot or a fast rise) are left
// out and named. The failure threshold is half the mean MEPP, never below 3 x the noise.
//
// The records are read twice, one at a time (the mean response first, then each record at its
// peak), so a run of any length is held as its measurements only. A record whose stored values
// cannot be measured (a sampling interval that is not a plausible number or differs from the
// run's first record's, a calibration of zero or not a number, another length) is left out of
// everything, with a note naming it.

#include "quantal_estimates.h"
#include "record_measurement.h"
#include "trace_source.h"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tav {

// The factor f of the correction for non-linear summation, EPP / (1 - f EPP / driving force):
// the end-plate current is brief against the membrane's time constant, so the potential peaks
// after the conductance has fallen and the driving force at the peak matters less than a steady
// conductance would make it. 0.75 brings the model's EPPs of 60 to 70 quanta (25 mV) to the sum
// of their quanta; 1 overcorrects them by about a tenth.
constexpr double NonLinearSummationFactor = 0.75;

// The mean EPP, as a fraction of the driving force, above which summation is noticeably
// non-linear and the correction is suggested.
constexpr double NonLinearSummationFraction = 0.1;

struct QuantalSettings {
    std::optional<double> failureThresholdMv; // empty: half the mean MEPP, at least 3 x noise
    bool correctNonLinearSummation = false;   // EPP / (1 - f EPP / (reversal - resting))
    double summationFactor = NonLinearSummationFactor; // f
    double reversalMv = 0;                             // the end-plate channel's reversal potential
    double eppWindowMs = 2.0;                          // after the stimulus
    double expectedMinisPerRecord = 0; // the preparation's spontaneous rate; 0: unknown
    bool expectedInNormalBath = false; // the rate is a normal bath's, the records' bath unknown
};

constexpr double MinFailureThresholdMv = 0.2;

// The sampling intervals a record may have to be measured: each of the analysis's windows
// (0.05 ms to 2 ms) is then a sensible number of samples.
constexpr double MinIntervalMs = 1e-4;
constexpr double MaxIntervalMs = 10;

struct QuantalAnalysis {
    std::vector<RecordMeasurement> records;
    MeasurementWindows windows;
    double failureThresholdMv = 0;
    int32_t failures = 0;    // among the records used
    int32_t disturbed = 0;   // records left out of the estimates
    double meppMeanMv = 0;   // 0 when none was found
    double meppSpreadMv = 0; // standard deviation of the miniature potentials
    int32_t meppCount = 0;
    double meppExpected = 0; // minis the spontaneous rate leads one to expect where they are sought
    bool meppExpectedInNormalBath = false; // that rate is a normal bath's: the bath is unknown
    int32_t actionPotentials = 0;          // records holding one: left out
    int32_t responseRecords = 0; // records that clearly hold an evoked response, giving its shape
    double noiseMv = 0;          // typical spread of a record's baseline
    double restingMv = 0;        // the records' mean baseline
    double drivingForceMv = 0;   // reversal - resting, what the correction divides by
    QuantalEstimates estimates;
    std::vector<std::string> notes; // why an estimate could not be made, and other cautions
    int32_t refused = 0;            // records whose stored values could not be measured
    int32_t unreadRecord = 0;       // a record that could not be read: those before it are analysed
    bool cancelled = false;         // stopped on request: nothing else here is a result
};

// Told how far the analysis is (`done` of `total` steps); answers false to stop it.
using AnalysisProgress = std::function<bool(int64_t done, int64_t total)>;

// Analyses the records of `source` in order, reading each twice. A record that cannot be read
// ends the run there (`unreadRecord`).
[[nodiscard]] QuantalAnalysis AnalyseTraces(TraceSource& source, const QuantalSettings& settings,
                                            const AnalysisProgress& progress = {});

// Analyses `traces`, each sampled every dtMs. An empty span gives an analysis
// with no records and every estimate not made.
[[nodiscard]] QuantalAnalysis AnalyseRecords(std::span<const RecordTrace> traces, double dtMs,
                                             const QuantalSettings& settings);

} // namespace tav
