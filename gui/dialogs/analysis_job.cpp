/*
 * Runs AnalyseRange on a worker thread started by the constructor; its progress callback publishes
 * permille and polls the cancel flag.
 */
#include "analysis_job.h"

#include <utility>

namespace tav::gui::dialogs {

// thread_ is the last member declared, so the atomics and results it writes already exist when the
// thread starts.
AnalysisJob::AnalysisJob(RecordsSource records, AnalysisRequest request, RecordRange range)
    : thread_(&AnalysisJob::run, this, std::move(records), std::move(request), range) {}

AnalysisJob::~AnalysisJob() {
    // Cancelling before the join stops an unfinished run at its next record instead of waiting for
    // it.
    cancel_ = true;
    if (thread_.joinable())
        thread_.join();
}

AnalysisRun AnalysisJob::take() {
    if (thread_.joinable())
        thread_.join();
    return std::move(result_);
}

void AnalysisJob::run(RecordsSource records, AnalysisRequest request, RecordRange range) {
    result_ = AnalyseRange(request, range, records, [this](int64_t done, int64_t total) {
        // For example, 3 of 8 records done gives 375.
        permille_ = total > 0 ? static_cast<int>(done * 1000 / total) : 0;
        return !cancel_;
    });
    if (!result_.stopped)
        histogram_ = MakeHistogram(result_.analysis);
    // This is set last, after the result and histogram are stored.
    finished_ = true;
}

} // namespace tav::gui::dialogs
