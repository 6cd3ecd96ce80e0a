#include "analysis_job.h"

#include "experiment/stored_records.h"

#include <utility>

namespace tav {

AnalysisJob::AnalysisJob(const RecordFile& file, RecordRange range, QuantalSettings settings)
    : file_(std::fopen(file.path.c_str(), "rb")) {
    if (file_ == nullptr) {
        result_.unreadRecord = range.first;
        finished_ = true;
        return;
    }
    TFileHeader header = file.header;
    header.FileHandle = file_;
    thread_ = std::thread(&AnalysisJob::run, this, std::move(header), file.channels, range,
                          std::move(settings));
}

AnalysisJob::~AnalysisJob() {
    cancel_ = true;
    if (thread_.joinable())
        thread_.join();
    if (file_ != nullptr)
        std::fclose(file_);
}

QuantalAnalysis AnalysisJob::take() {
    if (thread_.joinable())
        thread_.join();
    return std::move(result_);
}

void AnalysisJob::run(TFileHeader header, TChannels channels, RecordRange range,
                      QuantalSettings settings) {
    StoredTraceSource source(std::move(header), channels, range);
    result_ = AnalyseTraces(source, settings, [this](int64_t done, int64_t total) {
        permille_ = total > 0 ? static_cast<int>(done * 1000 / total) : 0;
        return !cancel_;
    });
    if (!result_.cancelled)
        histogram_ = MakeHistogram(result_);
    finished_ = true;
}

} // namespace tav
