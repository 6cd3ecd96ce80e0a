#include "experiment_file_writer.h"
#include "experiment_state.h"

#include "files/left_over_hidden_files.h"
#include "files/replacement_file.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdio.h> // fmemopen
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tav {

namespace fs = std::filesystem;

namespace {

// The one unpublished file an interrupted run must remove. Signal handlers may only read it.
char PendingName[4096];
std::atomic<bool> PendingSet{false};

extern "C" void RemovePendingAndDie(int signal) {
    if (PendingSet.load())
        ::unlink(PendingName);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

constexpr int CleanupSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

void SetPending(const std::string& name) {
    if (name.size() >= sizeof PendingName)
        return;
    PendingSet.store(false);
    std::memcpy(PendingName, name.c_str(), name.size() + 1);
    PendingSet.store(true);
}

void ClearPending() {
    PendingSet.store(false);
}

// Holds back the signals that remove the pending file while it is being created, so that it
// cannot exist without being known to the handler.
class SignalsHeld {
public:
    SignalsHeld() {
        static const bool installed = [] {
            // A signal the caller chose to ignore stays ignored.
            for (int s : CleanupSignals)
                if (std::signal(s, RemovePendingAndDie) == SIG_IGN)
                    std::signal(s, SIG_IGN);
            return true;
        }();
        (void)installed;
        sigset_t set;
        sigemptyset(&set);
        for (int s : CleanupSignals)
            sigaddset(&set, s);
        ::sigprocmask(SIG_BLOCK, &set, &previous_);
    }
    ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t previous_;
};

// Creates the file named by `pattern` (its XXXXXX made unique) and makes it the pending file.
std::FILE* OpenTemporary(std::string& pattern) {
    const SignalsHeld held;
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return nullptr;
    // Held until the file is closed, so that a save of the same target by another copy of the
    // program does not take it for one left behind.
    (void)::flock(fd, LOCK_EX | LOCK_NB);
    SetPending(pattern);
    std::FILE* file = ::fdopen(fd, "w+b");
    if (file == nullptr) {
        const int error = errno;
        ::close(fd);
        ::unlink(pattern.c_str());
        ClearPending();
        errno = error;
    }
    return file;
}

// One record made in memory by the program's own record routine: a file of one record that
// starts at byte 0, so each record is written in whole without a round of file seeks.
bool MakeRecordImage(const TFileHeader& layout, const TAnalysisBlock& block,
                     std::span<int16_t> samples, std::vector<uint8_t>& bytes,
                     const WarningSink& sink) {
    const auto size =
        static_cast<size_t>(layout.AnalysisBytes + layout.NumSamples * layout.NumChannels * 2);
    // A memory stream ends what it writes with a zero byte where there is room, so one byte
    // more than the record is given for it.
    bytes.assign(size + 1, 0);
    std::FILE* stream = ::fmemopen(bytes.data(), bytes.size(), "w+b");
    if (stream == nullptr)
        return false;
    std::setvbuf(stream, nullptr, _IOFBF, 4096);
    TFileHeader header = layout;
    header.FileName = "(record in memory)";
    header.DataStart = 0;
    header.NumRecords = 1;
    header.CurrentRecord = 0;
    header.FileHandle = stream;
    const bool written = WriteRecord(header, block, 1, samples, sink) && std::fflush(stream) == 0;
    std::fclose(stream);
    bytes.resize(size);
    return written;
}

} // namespace

ExperimentFileWriter::ExperimentFileWriter(std::FILE* file, fs::path path, fs::path target)
    : file_(file), path_(std::move(path)), target_(std::move(target)),
      shownName_(target_.empty() ? path_.string() : target_.string()), buffer_(1 << 20) {
    std::setvbuf(file_, buffer_.data(), _IOFBF, buffer_.size());
}

Unexpected<FileError> ExperimentFileWriter::Failure(FileFailure cause, int error,
                                                    std::string reason) const {
    return Failed(cause, shownName_, error, std::move(reason));
}

FileResultOf<ExperimentFileWriter> ExperimentFileWriter::Beside(const fs::path& asked) {
    FileResultOf<ReplacementPlan> plan = PlanReplacement(asked);
    if (!plan) {
        plan.error().path = asked;
        return Unexpected(std::move(plan.error()));
    }
    RemoveLeftOverHiddenFiles(*plan);
    std::string& pattern = plan->pattern;
    std::FILE* file = OpenTemporary(pattern);
    if (file == nullptr)
        return Failed(FileFailure::NotOpened, asked, errno, std::strerror(errno));
    ::fchmod(::fileno(file), NewFileMode(plan->target));
    ExperimentFileWriter output(file, pattern, plan->target);
    output.shownName_ = asked.string();
    if (FileResult started = output.WriteBlankHeader(); !started)
        return Unexpected(std::move(started.error()));
    return output;
}

FileResultOf<ExperimentFileWriter> ExperimentFileWriter::Scratch(const std::string& purpose) {
    std::error_code ec;
    fs::path folder = fs::temp_directory_path(ec);
    if (ec)
        folder = "/tmp";
    // The scratch file's own name means nothing to the user: failures name what it is for.
    const std::string shown = purpose +
                              " (its records are kept meanwhile in the temporary folder " +
                              folder.string() + ")";
    std::string pattern = (folder / "tavsimXXXXXX").string();
    std::FILE* file = OpenTemporary(pattern);
    if (file == nullptr) {
        const int error = errno;
        return Failed(FileFailure::NotOpened, shown, error, std::strerror(error));
    }
    ExperimentFileWriter output(file, pattern, {});
    output.shownName_ = shown;
    if (FileResult started = output.WriteBlankHeader(); !started)
        return Unexpected(std::move(started.error()));
    return output;
}

FileResult ExperimentFileWriter::WriteBlankHeader() {
    // Records start after the header block, which is written last.
    const uint8_t blank[HeaderBytes] = {};
    if (std::fwrite(blank, 1, sizeof blank, file_) != sizeof blank)
        return Failure(FileFailure::NotWritten, errno, std::strerror(errno));
    return {};
}

ExperimentFileWriter::ExperimentFileWriter(ExperimentFileWriter&& other) noexcept
    : file_(other.file_), path_(std::move(other.path_)), target_(std::move(other.target_)),
      shownName_(std::move(other.shownName_)), published_(other.published_),
      buffer_(std::move(other.buffer_)) {
    other.file_ = nullptr;
    other.published_ = true; // nothing left for it to remove
}

ExperimentFileWriter::~ExperimentFileWriter() {
    if (file_ != nullptr)
        std::fclose(file_);
    if (!published_) {
        ::unlink(path_.c_str());
        ClearPending();
    }
}

FileResult ExperimentFileWriter::AppendRecord(const Experiment& experiment) {
    const auto read = experiment.SampleBuffer();
    samples_.assign(read.begin(), read.end());
    if (!MakeRecordImage(WorkHeaderOf(experiment), AnalysisBlockOf(experiment), samples_, record_,
                         {}))
        return Failed(FileFailure::NotWritten, {}, 0,
                      "record " + std::to_string(experiment.NumRecords()) + " could not be made");
    if (std::fwrite(record_.data(), 1, record_.size(), file_) != record_.size())
        return Failure(FileFailure::NotWritten, errno, std::strerror(errno));
    fingerprint_.Add(record_);
    return {};
}

FileResult ExperimentFileWriter::Finish(const Experiment& experiment, const WarningSink& sink) {
    // The records still in the buffer first, so that a failure is told with its reason.
    if (std::fflush(file_) != 0)
        return Failure(FileFailure::NotWritten, errno, std::strerror(errno));
    TFileHeader h = WorkHeaderOf(experiment);
    h.FileName = shownName_;
    h.FileHandle = file_;
    if (!WriteFileHeader(h, ChannelsOf(experiment), sink))
        return Failure(FileFailure::NotWritten, 0, "its header could not be written");
    if (std::fflush(file_) != 0)
        return Failure(FileFailure::NotWritten, errno, std::strerror(errno));
    return {};
}

FileResult ExperimentFileWriter::Publish() {
    FileResult done = SyncFile(::fileno(file_));
    if (std::fclose(file_) != 0 && done)
        done = Failure(FileFailure::NotWritten, errno, std::strerror(errno));
    file_ = nullptr;
    if (done)
        done = RenameOver(path_, target_);
    if (!done) {
        done.error().path = shownName_;
        return done;
    }
    published_ = true;
    ClearPending();
    path_ = target_;
    if (FileResult folder = SyncFolder(target_); !folder) {
        folder.error().path = shownName_;
        folder.error().reason += "; the file is in place but may be lost if the computer stops now";
        return folder;
    }
    return {};
}

FileResult ExperimentFileWriter::CopyTo(std::FILE* stream) {
    if (std::fseek(file_, 0, SEEK_SET) != 0)
        return Failure(FileFailure::NotRead, errno, std::strerror(errno));
    std::vector<char> chunk(1 << 16);
    size_t n = 0;
    while ((n = std::fread(chunk.data(), 1, chunk.size(), file_)) > 0)
        if (std::fwrite(chunk.data(), 1, n, stream) != n)
            return Failed(FileFailure::NotWritten, "standard output", errno, std::strerror(errno));
    if (std::ferror(file_))
        return Failure(FileFailure::NotRead, errno, std::strerror(errno));
    if (std::fflush(stream) != 0)
        return Failed(FileFailure::NotWritten, "standard output", errno, std::strerror(errno));
    return {};
}

} // namespace tav
