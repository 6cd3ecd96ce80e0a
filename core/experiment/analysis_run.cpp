/*
 * Runs the analysis over a typed range of stored records and writes the status line shown with the
 * result. RunAnalysis parses the range and wraps the stored records in ReportedTraces, which
 * reports each record's first read to the progress callback. That callback can stop the run. The
 * wrapped source goes to AnalyseTraces, and the stop flag, the failed record and the status are
 * filled in from the outcome. Without records or a usable range, an empty analysis is returned
 * with a status that names the problem.
 */
#include "analysis_run.h"

#include "model/model_parameters.h"
#include "text_trim.h"

namespace tav {

namespace {

// The records of a run as the analysis reads them, telling `progress` of each the first time it
// is read. Once `progress` says stop, the records from there on are not read, so the analysis
// ends at them and keeps those before.
class ReportedTraces final : public TraceSource {
public:
    ReportedTraces(TraceSource& source, const RecordProgress& progress)
        : source_(source), progress_(progress) {}
    [[nodiscard]] int32_t size() const override { return source_.size(); }
    // Reads at or past the stop point fail and clear the record number. Only the next unreported
    // index counts: a reread or a skip reports nothing. Example: with reported_ at 2, reading
    // index 2 sets it to 3 and calls progress(record, 3, size).
    [[nodiscard]] bool read(int32_t index, SampledTrace& out) override {
        if (stopped_ && index >= reported_) {
            out.trace.record = 0;
            return false;
        }
        const bool read = source_.read(index, out);
        if (read && index == reported_) {
            ++reported_;
            // An empty callback never stops the run.
            if (progress_ && !progress_(out.trace.record, reported_, size()))
                stopped_ = true;
        }
        return read;
    }
    [[nodiscard]] bool stopped() const { return stopped_; }

private:
    TraceSource& source_;
    const RecordProgress& progress_;
    int32_t reported_ = 0;
    bool stopped_ = false;
};

// The checks run in order: no records, then a range that could not be parsed, then a failed read,
// then success.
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
    // A negative record count is treated as no records.
    const int32_t count = std::max(header.NumRecords, 0);
    if (count > 0)
        run.range = ParseRecordRange(request.recordsText, count);
    if (!run.range) {
        run.analysis = AnalyseRecords({}, FallbackIntervalMs, request.settings);
        run.status = Status(request, run, count);
        return run;
    }
    StoredTraceSource stored(header, channels, *run.range);
    ReportedTraces source(stored, progress);
    run.analysis = AnalyseTraces(source, request.settings);
    run.stopped = source.stopped();
    // After a stop, unreadRecord only marks where the run stopped, so it is not reported as a
    // failed read.
    if (!run.stopped)
        run.failedRecord = run.analysis.unreadRecord;
    run.status = Status(request, run, count);
    return run;
}

} // namespace tav
