/*
 * Turns a request's record text into a range, analyses those records one at a time through
 * StoredTraceSource and AnalyseTraces, and writes the status line. One pair of entry points takes
 * a header and channels; the other takes a RecordsSource, reopens its file and hands the copied
 * header to the first pair. When the text names no records, the run still carries an analysis,
 * made by AnalyseRecords over no records at FallbackIntervalMs.
 */
#include "analysis_run.h"

#include "file_analysis.h"
#include "files/file_ptr.h"
#include "files/work_file.h"
#include "records_layout.h"
#include "stored_records.h"

#include "model/model_parameters.h"
#include "model/sweep.h"
#include "text/text_trim.h"

namespace tav {

// The checks run in order: no records, text naming none, a failure at the first record of the
// range, a later failure, then success. With range 3-40 and failedRecord 3 the status says no
// records were analysed; with failedRecord 7 the records before it are kept.
std::string AnalysisStatus(const AnalysisRequest& request, const AnalysisRun& run, int32_t count) {
    if (count <= 0)
        return "No records yet: record some sweeps, then analyse them.";
    if (!run.range) {
        // Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) about "\"" + string.
        std::string quoted(1, '"');
        return quoted.append(TrimSpace(request.recordsText))
            .append("\" names no records: type all, a record number, or a run such as 3-40 "
                    "(there are ")
            .append(std::to_string(count))
            .append(" records).");
    }
    if (run.failedRecord != 0 && run.failedRecord == run.range->first)
        return "Record " + std::to_string(run.failedRecord) +
               " could not be read: no records were analysed.";
    if (run.failedRecord != 0)
        return "Record " + std::to_string(run.failedRecord) +
               " could not be read; the records before it are analysed.";
    return "Records " + std::to_string(run.range->first) + " to " +
           std::to_string(run.range->last) + " analysed (" +
           (request.settings.correctNonLinearSummation ? "corrected for non-linear summation"
                                                       : "as measured") +
           ").";
}

// VRevEpc is scaled by 1000 to give the reversal potential in mV.
double NormalReversalMv() {
    TModelParameters model;
    SetModelDefaults(model);
    return model.VRevEpc * 1000.0;
}

double NormalExpectedMinisPerRecord() {
    TModelParameters model;
    SetModelDefaults(model);
    return ExpectedMinisPerRecord(model);
}

// The model is copied, so the caller's parameters are not changed by SetSweepConstants; the
// expected count is taken at the potassium reversal potential less RestShift.
double ExpectedMinisPerRecord(const TModelParameters& model) {
    // The reversal potentials follow the concentrations only once a sweep sets them up.
    TModelParameters bath = model;
    SetSweepConstants(bath);
    return ExpectedMiniCount(static_cast<double>(bath.K.VRev) -
                             static_cast<double>(bath.RestShift));
}

AnalysisRun AnalyseRange(const AnalysisRequest& request, RecordRange range,
                         const TFileHeader& header, const TChannels& channels,
                         const AnalysisProgress& progress) {
    AnalysisRun run;
    run.range = range;
    StoredTraceSource source(header, channels, range);
    run.analysis = AnalyseTraces(source, request.settings, progress);
    run.failedRecord = run.analysis.unreadRecord;
    run.stopped = run.analysis.cancelled;
    // A negative NumRecords counts as zero records.
    run.status = AnalysisStatus(request, run, std::max(header.NumRecords, 0));
    return run;
}

AnalysisRun RunAnalysis(const AnalysisRequest& request, const TFileHeader& header,
                        const TChannels& channels, const AnalysisProgress& progress) {
    // A file with no records never parses the text, so its status is always the one about having
    // no records.
    const int32_t count = std::max(header.NumRecords, 0);
    const std::optional<RecordRange> range =
        count > 0 ? ParseRecordRange(request.recordsText, count) : std::nullopt;
    if (range)
        return AnalyseRange(request, *range, header, channels, progress);
    AnalysisRun run;
    run.analysis = AnalyseRecords({}, FallbackIntervalMs, request.settings);
    run.status = AnalysisStatus(request, run, count);
    return run;
}

int32_t RecordsSource::recordCount() const {
    return layout_ ? std::max(layout_->header.NumRecords, 0) : 0;
}

AnalysisRun AnalyseRange(const AnalysisRequest& request, RecordRange range,
                         const RecordsSource& source, const AnalysisProgress& progress) {
    const RecordsSource::Layout* layout = source.layout();
    // A missing layout and a file that cannot be reopened end the same way: the first record of
    // the range is reported unreadable and nothing is analysed.
    FilePtr file(layout ? ReopenWorkFile(layout->path, false) : nullptr);
    if (!file) {
        AnalysisRun run;
        run.range = range;
        run.failedRecord = run.analysis.unreadRecord = range.first;
        run.status = AnalysisStatus(request, run, source.recordCount());
        return run;
    }
    TFileHeader header = layout->header;
    // Only this copy of the header gets the new handle, and the FilePtr that owns that handle
    // outlives the analysis call below.
    header.FileHandle = file.get();
    return AnalyseRange(request, range, header, layout->channels, progress);
}

AnalysisRun RunAnalysis(const AnalysisRequest& request, const RecordsSource& source,
                        const AnalysisProgress& progress) {
    const int32_t count = source.recordCount();
    const std::optional<RecordRange> range =
        count > 0 ? ParseRecordRange(request.recordsText, count) : std::nullopt;
    if (range)
        return AnalyseRange(request, *range, source, progress);
    AnalysisRun run;
    run.analysis = AnalyseRecords({}, FallbackIntervalMs, request.settings);
    run.status = AnalysisStatus(request, run, count);
    return run;
}

} // namespace tav
