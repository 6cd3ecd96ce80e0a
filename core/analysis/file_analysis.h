#pragma once

// The analysis over a data file's header and channels, and the bath's expected minis from the
// model: for the experiment, which offers them to the window as values, and for the tests.

#include "analysis_run.h"
#include "files/data_file.h"
#include "model/model_parameters.h"

namespace tav {

// The spontaneous potentials a record is expected to hold in `model`'s bath: its potassium sets
// the nerve terminal's potential and so the spontaneous rate, as a sweep draws them.
[[nodiscard]] double ExpectedMinisPerRecord(const TModelParameters& model);

// Analyses records range.first..range.last as RunAnalysis does, for a caller that has parsed
// the request's records already (the window, which shows the run before it starts).
[[nodiscard]] AnalysisRun AnalyseRange(const AnalysisRequest& request, RecordRange range,
                                       const TFileHeader& header, const TChannels& channels,
                                       const AnalysisProgress& progress = {});

// Analyses the records `request` names of the data file `header` and `channels` describe (they
// are copied: the caller's are not touched), one record at a time (AnalyseTraces), calling
// `progress` as it goes; `progress` returning false cancels the run. An empty or refused run is
// analysed as no records, with a status that says why.
[[nodiscard]] AnalysisRun RunAnalysis(const AnalysisRequest& request, const TFileHeader& header,
                                      const TChannels& channels,
                                      const AnalysisProgress& progress = {});

} // namespace tav
