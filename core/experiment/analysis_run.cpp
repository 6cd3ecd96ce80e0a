#include "analysis_run.h"

#include "model/model_parameters.h"
#include "text_trim.h"

namespace tav {

namespace {

std::string Status(const AnalysisRequest& request, const AnalysisRun& run, int32_t count) {
    if (count <= 0)
        return "No records yet: record some sweeps, then analyse them.";
    if (!run.range)
        return "\"" + std::string(TrimSpace(request.recordsText)) +
               "\" names no records: type all, a record number, or a run such as 3-40 (there "
               "are " +
               std::to_string(count) + " records).";
    if (run.failedRecord != 0)
        return "Record " + std::to_string(run.failedRecord) +
               " could not be read; the records before it are analysed.";
    return "Records " + std::to_string(run.range->first) + " to " +
           std::to_string(run.range->last) + " analysed (" +
           (request.settings.correctNonLinearSummation ? "corrected for non-linear summation"
                                                       : "as measured") +
           ").";
}

} // namespace

double NormalReversalMv() {
    TModelParameters model;
    SetModelDefaults(model);
    return model.VRevEpc * 1000.0;
}

AnalysisRun RunAnalysis(const AnalysisRequest& request, const TFileHeader& header,
                        const TChannels& channels, const RecordProgress& progress) {
    AnalysisRun run;
    const int32_t count = std::max(header.NumRecords, 0);
    StoredRecordsRead read;
    if (count > 0) {
        run.range = ParseRecordRange(request.recordsText, count);
        if (run.range)
            read = ReadStoredRecords(header, channels, *run.range, progress);
    }
    run.failedRecord = read.failedRecord;
    run.stopped = read.stopped;
    const std::vector<RecordTrace> traces = read.records.traces();
    run.analysis = AnalyseRecords(
        traces, read.records.dtMs > 0 ? read.records.dtMs : FallbackIntervalMs, request.settings);
    run.status = Status(request, run, count);
    return run;
}

} // namespace tav
