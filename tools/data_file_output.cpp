#include "data_file_output.h"

#include "files/left_over_hidden_files.h"
#include "files/new_experiment.h"
#include "files/replacement_file.h"
#include "tool_error.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavsim {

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

} // namespace

DataFileOutput::DataFileOutput(std::FILE* file, fs::path path, fs::path target)
    : file_(file), path_(std::move(path)), target_(std::move(target)),
      shownName_(target_.empty() ? path_.string() : target_.string()), buffer_(1 << 20) {
    std::setvbuf(file_, buffer_.data(), _IOFBF, buffer_.size());
    // Records start after the header block, which is written last.
    const uint8_t blank[tav::HeaderBytes] = {};
    if (std::fwrite(blank, 1, sizeof blank, file_) != sizeof blank) {
        const std::string why = std::strerror(errno);
        std::fclose(file_);
        ::unlink(path_.c_str());
        ClearPending();
        Fail(why);
    }
}

DataFileOutput DataFileOutput::Beside(const fs::path& asked) {
    tav::ReplacementPlan plan = tav::PlanReplacement(asked);
    if (!plan.problem.empty())
        throw FileError("cannot write " + asked.string() + ": " + plan.problem);
    const fs::path& target = plan.target;
    tav::RemoveLeftOverHiddenFiles(plan);
    std::string& pattern = plan.pattern;
    std::FILE* file = OpenTemporary(pattern);
    if (file == nullptr)
        throw FileError("cannot write " + asked.string() + ": " + std::strerror(errno));
    ::fchmod(::fileno(file), tav::NewFileMode(target));
    DataFileOutput output(file, pattern, target);
    output.shownName_ = asked.string();
    return output;
}

DataFileOutput DataFileOutput::Scratch(const std::string& purpose) {
    std::error_code ec;
    fs::path folder = fs::temp_directory_path(ec);
    if (ec)
        folder = "/tmp";
    // The scratch file's own name means nothing to the user: messages name what it is for.
    const std::string shown = purpose +
                              " (its records are kept meanwhile in the temporary folder " +
                              folder.string() + ")";
    std::string pattern = (folder / "tavsimXXXXXX").string();
    std::FILE* file = OpenTemporary(pattern);
    if (file == nullptr)
        throw FileError("cannot write " + shown + ": " + std::strerror(errno));
    DataFileOutput output(file, pattern, {});
    output.shownName_ = shown;
    return output;
}

DataFileOutput::DataFileOutput(DataFileOutput&& other) noexcept
    : file_(other.file_), path_(std::move(other.path_)), target_(std::move(other.target_)),
      shownName_(std::move(other.shownName_)), published_(other.published_),
      buffer_(std::move(other.buffer_)) {
    other.file_ = nullptr;
    other.published_ = true; // nothing left for it to remove
}

DataFileOutput::~DataFileOutput() {
    if (file_ != nullptr)
        std::fclose(file_);
    if (!published_) {
        ::unlink(path_.c_str());
        ClearPending();
    }
}

void DataFileOutput::Fail(const std::string& why) const {
    throw FileError("cannot write " + shownName_ + ": " + why);
}

void DataFileOutput::Append(std::span<const uint8_t> record) {
    if (std::fwrite(record.data(), 1, record.size(), file_) != record.size())
        Fail(std::strerror(errno));
}

void DataFileOutput::Finish(const tav::TFileHeader& header, const tav::TChannels& channels,
                            const tav::WarningSink& sink) {
    // The records still in the buffer first, so that a failure is told with its reason.
    if (std::fflush(file_) != 0)
        Fail(std::strerror(errno));
    tav::TFileHeader h = header;
    h.FileName = shownName_;
    h.FileHandle = file_;
    if (!tav::WriteFileHeader(h, channels, sink))
        Fail("its header could not be written");
    if (std::fflush(file_) != 0)
        Fail(std::strerror(errno));
}

void DataFileOutput::Publish() {
    std::string why = tav::SyncFile(::fileno(file_));
    if (std::fclose(file_) != 0 && why.empty())
        why = std::strerror(errno);
    file_ = nullptr;
    if (!why.empty())
        Fail(why);
    if (why = tav::RenameOver(path_, target_); !why.empty())
        Fail(why);
    published_ = true;
    ClearPending();
    path_ = target_;
    if (why = tav::SyncFolder(target_); !why.empty())
        Fail(why + "; the file is in place but may be lost if the computer stops now");
}

void DataFileOutput::CopyTo(std::FILE* stream) {
    if (std::fseek(file_, 0, SEEK_SET) != 0)
        Fail(std::strerror(errno));
    std::vector<char> chunk(1 << 16);
    size_t n = 0;
    while ((n = std::fread(chunk.data(), 1, chunk.size(), file_)) > 0)
        if (std::fwrite(chunk.data(), 1, n, stream) != n)
            throw FileError(std::string("cannot write standard output: ") + std::strerror(errno));
    if (std::ferror(file_))
        Fail(std::strerror(errno));
    if (std::fflush(stream) != 0)
        throw FileError(std::string("cannot write standard output: ") + std::strerror(errno));
}

} // namespace tavsim
