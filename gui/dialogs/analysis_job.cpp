#include "analysis_job.h"

#include <utility>

namespace tav::gui::dialogs {

AnalysisJob::AnalysisJob(const RecordFile& file, AnalysisRequest request, RecordRange range)
    : file_(std::fopen(file.path.c_str(), "rb")) {
    if (file_ == nullptr) {
        result_.range = range;
        result_.failedRecord = result_.analysis.unreadRecord = range.first;
        result_.status = AnalysisStatus(request, result_, file.header.NumRecords);
        finished_ = true;
        return;
    }
    TFileHeader header = file.header;
    header.FileHandle = file_;
    thread_ = std::thread(&AnalysisJob::run, this, std::move(header), file.channels,
                          std::move(request), range);
}

AnalysisJob::~AnalysisJob() {
    cancel_ = true;
    if (thread_.joinable())
        thread_.join();
    if (file_ != nullptr)
        std::fclose(file_);
}

AnalysisRun AnalysisJob::take() {
    if (thread_.joinable())
        thread_.join();
    return std::move(result_);
}

void AnalysisJob::run(TFileHeader header, TChannels channels, AnalysisRequest request,
                      RecordRange range) {
    result_ = AnalyseRange(request, range, header, channels, [this](int64_t done, int64_t total) {
        permille_ = total > 0 ? static_cast<int>(done * 1000 / total) : 0;
        return !cancel_;
    });
    if (!result_.stopped)
        histogram_ = MakeHistogram(result_.analysis);
    finished_ = true;
}

} // namespace tav::gui::dialogs
