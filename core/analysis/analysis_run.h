#pragma once

// The quantal analysis as the window and tavsim run it: the records the student named taken
// from a data file (the work file or a saved one), read one by one, analysed, and a status line
// saying what was analysed or why nothing was. Written once, so both give the same analysis of
// the same records.

#include "quantal_analysis.h"
#include "record_range.h"
#include "records_source.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tav {

struct AnalysisRequest {
    std::string recordsText;  // "all", "7", "3-40"; blank for all
    QuantalSettings settings; // the reversal potential is the model's
};

struct AnalysisRun {
    QuantalAnalysis analysis;
    std::optional<RecordRange> range; // the records named, when the text named any
    int32_t failedRecord = 0;         // the record that could not be read; 0 when all were read
    bool stopped = false;             // the progress callback cancelled the run
    std::string status;               // what was analysed, or why nothing was
};

// The sampling interval assumed when no record was read (ms).
constexpr double FallbackIntervalMs = 0.01;

// The end-plate channel's reversal potential of a fresh experiment's model (mV): what a saved
// file is analysed with, since the file keeps no model.
[[nodiscard]] double NormalReversalMv();

// The spontaneous potentials a record of a fresh experiment's bath is expected to hold: what the
// minis found in a saved file are compared with, since the file keeps no bath.
[[nodiscard]] double NormalExpectedMinisPerRecord();

// The status line of `run` over a file of `count` records: what was analysed, or why nothing
// was.
[[nodiscard]] std::string AnalysisStatus(const AnalysisRequest& request, const AnalysisRun& run,
                                         int32_t count);

// Analyses records range.first..range.last of `source` as RunAnalysis does, for a caller that
// has parsed the request's records already (the window, which shows the run before it starts).
// The file is opened here, through a handle of this run's own; when it cannot be, the run names
// range.first as the record that could not be read.
[[nodiscard]] AnalysisRun AnalyseRange(const AnalysisRequest& request, RecordRange range,
                                       const RecordsSource& source,
                                       const AnalysisProgress& progress = {});

// Analyses the records `request` names of `source`, one record at a time (AnalyseTraces), calling
// `progress` as it goes; `progress` returning false cancels the run. An empty or refused run is
// analysed as no records, with a status that says why.
[[nodiscard]] AnalysisRun RunAnalysis(const AnalysisRequest& request, const RecordsSource& source,
                                      const AnalysisProgress& progress = {});

} // namespace tav
