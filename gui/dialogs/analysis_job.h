#pragma once

// A quantal analysis run on a thread of its own, so the window answers while it reads and
// measures the records. The thread reads through its own open of the data file (never the
// handle the experiment writes through) and touches no widget: the window polls how far it is
// and takes the result when it has finished.

#include "analysis/analysis_run.h"
#include "analysis/quantal_analysis.h"
#include "analysis/record_range.h"
#include "analysis/records_source.h"
#include "quantal_charts.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace tav::gui::dialogs {

class AnalysisJob {
public:
    // Analyses records range.first..range.last of `records` as AnalyseRange does for `request`.
    AnalysisJob(RecordsSource records, AnalysisRequest request, RecordRange range);
    ~AnalysisJob(); // stops the analysis and waits for its thread
    AnalysisJob(const AnalysisJob&) = delete;
    AnalysisJob& operator=(const AnalysisJob&) = delete;

    // Asks the analysis to stop at its next record.
    void cancel() { cancel_ = true; }
    [[nodiscard]] bool finished() const { return finished_; }
    // How far it is, 0 to 1000.
    [[nodiscard]] int permille() const { return permille_; }
    // The run with its status, once finished(); `failedRecord` names range.first when the file
    // could not be opened.
    [[nodiscard]] AnalysisRun take();
    // Its histogram, made beside it; after take().
    [[nodiscard]] const HistogramData& histogram() const { return histogram_; }

private:
    void run(RecordsSource records, AnalysisRequest request, RecordRange range);

    std::atomic<bool> cancel_ = false;
    std::atomic<bool> finished_ = false;
    std::atomic<int> permille_ = 0;
    AnalysisRun result_;
    HistogramData histogram_;
    std::thread thread_;
};

} // namespace tav::gui::dialogs
