#include "records_copy.h"

#include "files/data_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace tav {

RecordsCopy::RecordsCopy(Kind kind, std::filesystem::path file, const TFileHeader& work,
                         const TChannels& channels, std::optional<LoadSource> load)
    : kind_(kind), file_(std::move(file)), work_(work), channels_(channels),
      load_(std::move(load)) {
    work_.FileHandle = nullptr; // the experiment's own; Run opens the file again
}

int32_t RecordsCopy::total() const {
    return load_ ? load_->count : work_.NumRecords;
}

namespace {

// The work file opened again, never through a link that something put in its place: for
// reading, or for reading and writing (a load's records go into it).
FILE* ReopenWorkFile(const std::string& path, bool write) {
    const int fd = ::open(path.c_str(), (write ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    FILE* file = ::fdopen(fd, write ? "r+b" : "rb");
    if (file == nullptr) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return file;
}

} // namespace

bool RecordsCopy::OpenWorkFile(FilePtr& opened) {
    errno = 0;
    opened.reset(ReopenWorkFile(work_.FileName, kind_ == Kind::Load));
    if (opened)
        return true;
    const int error = errno;
    const std::string why =
        "the work file could not be opened (" + std::string(std::strerror(error)) + ")";
    if (kind_ == Kind::Save) {
        messages_.push_back(" Experiment not saved to " + file_.string() + ": " + why +
                            ". Any earlier file of that name is unchanged. ");
        saved_ = Failed(FileFailure::NotSaved, file_, error, why);
    } else {
        std::string text = " ";
        text.append(file_.string()).append(": ").append(why).append(". 0 records loaded. ");
        messages_.push_back(std::move(text));
    }
    return false;
}

void RecordsCopy::Run(const CopyProgress& progress) {
    FilePtr work;
    if (!OpenWorkFile(work))
        return;
    work_.FileHandle = work.get();
    const WarningSink keep = [this](const std::string& text) { messages_.push_back(text); };
    TAnalysisBlock block;
    std::vector<int16_t> samples(SampleBufferSize, 0);
    if (kind_ == Kind::Save) {
        saved_ =
            SaveExperiment(work_, channels_, block, samples, file_, keep, progress, &fingerprint_);
    } else {
        const CopyProgress goOn = [&progress](int32_t done, int32_t total) {
            if (progress)
                (void)progress(done, total);
            return true;
        };
        loaded_ =
            CopyLoadedRecords(*load_, work_, channels_, block, samples, keep, goOn, &fingerprint_);
        load_->file.file.reset(); // the experiment file is closed once its records are in
    }
    work_.FileHandle = nullptr;
}

} // namespace tav
