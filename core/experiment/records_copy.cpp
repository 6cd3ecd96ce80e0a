/*
 * Carries out a save or load copy apart from the experiment, through a separate open of the work
 * file. The constructor drops the handle taken over with the copied header. Run opens the file
 * again and lends that handle to the header only while records are copied. Failures and warnings
 * are kept in messages_, in order, instead of being told at once.
 */
#include "records_copy.h"

#include "files/file_ptr.h"
#include "files/work_file.h"
#include "records_copy_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace tav {

RecordsCopy::RecordsCopy(Kind kind, std::filesystem::path file, std::unique_ptr<Files> files)
    : kind_(kind), file_(std::move(file)), files_(std::move(files)) {
    files_->work.FileHandle = nullptr; // the experiment's own; Run opens the file again
}

RecordsCopy::RecordsCopy(RecordsCopy&&) noexcept = default;
RecordsCopy& RecordsCopy::operator=(RecordsCopy&&) noexcept = default;
RecordsCopy::~RecordsCopy() = default;

int32_t RecordsCopy::total() const {
    return files_->load ? files_->load->count : files_->work.NumRecords;
}

// Clears errno first and reads it straight after the failure, before building strings, so the
// reason given is this open's own.
bool RecordsCopy::OpenWorkFile(std::FILE*& opened) {
    errno = 0;
    opened = ReopenWorkFile(files_->work.FileName, kind_ == Kind::Load);
    if (opened)
        return true;
    const int error = errno;
    const std::string why =
        "the work file could not be opened (" + std::string(std::strerror(error)) + ")";
    // A save's failure is kept both as a message and as saved_, so the finishing step can see that
    // nothing was written.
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
    std::FILE* opened = nullptr;
    if (!OpenWorkFile(opened))
        return;
    // work owns the reopened handle and closes it when Run returns.
    const FilePtr work(opened);
    TFileHeader& work_ = files_->work;
    work_.FileHandle = work.get();
    const WarningSink keep = [this](const std::string& text) { messages_.push_back(text); };
    TAnalysisBlock block;
    std::vector<int16_t> samples(SampleBufferSize, 0);
    if (kind_ == Kind::Save) {
        saved_ = SaveExperiment(work_, files_->channels, block, samples, file_, keep, progress,
                                &fingerprint_);
    } else {
        // Reports progress but always returns true, so a load cannot be stopped partway.
        const CopyProgress goOn = [&progress](int32_t done, int32_t total) {
            if (progress)
                (void)progress(done, total);
            return true;
        };
        loaded_ = CopyLoadedRecords(*files_->load, work_, files_->channels, block, samples, keep,
                                    goOn, &fingerprint_);
        files_->load->file.file.reset(); // the experiment file is closed once its records are in
    }
    // Clears the lent handle, which work is about to close, so the header is not left holding it.
    work_.FileHandle = nullptr;
}

} // namespace tav
