/*
 * Runs a RecordsCopy on a worker thread started by the constructor. The window's thread reads the
 * atomic progress and finished flags, and copy() joins the thread before handing the copy back.
 */
#include "file_job.h"

#include <utility>

namespace tav::gui {

// thread_ is the last member, so the copy and the atomics exist before run starts.
FileJob::FileJob(RecordsCopy copy) : copy_(std::move(copy)), thread_(&FileJob::run, this) {}

FileJob::~FileJob() {
    cancel_ = true;
    if (thread_.joinable())
        thread_.join();
}

RecordsCopy& FileJob::copy() {
    if (thread_.joinable())
        thread_.join();
    return copy_;
}

void FileJob::run() {
    copy_.Run([this](int32_t done, int32_t total) {
        // For example, 3 of 8 done gives 375; a total of 0 gives 1000.
        permille_ = total > 0 ? static_cast<int>(int64_t{done} * 1000 / total) : 1000;
        return !cancel_;
    });
    finished_ = true;
}

} // namespace tav::gui
