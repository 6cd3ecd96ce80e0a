#include "left_over_work_files.h"

#include "files/data_file.h"
#include "files/experiment_file.h"
#include "files/unique_name_part.h"
#include "files/work_file_log.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace tav {

namespace fs = std::filesystem;

namespace {

// "TAV" and the six letters or digits mkstemp puts in place of "XXXXXX".
bool IsWorkFileName(const std::string& name) {
    return name.starts_with("TAV") && IsUniqueNamePart(std::string_view(name).substr(3));
}

bool IsPrivateWorkFile(const struct stat& st) {
    return S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == ::geteuid() &&
           (st.st_mode & 07777) == 0600;
}

// The records of the work file open on `fd`, or nothing when its header does not read.
std::optional<int32_t> ReadableRecords(int fd, const fs::path& path, int64_t length) {
    const int copy = ::dup(fd); // closing the copy keeps the lock, which belongs to `fd` too
    if (copy < 0)
        return std::nullopt;
    std::FILE* file = ::fdopen(copy, "rb");
    if (file == nullptr) {
        ::close(copy);
        return std::nullopt;
    }
    TFileHeader header;
    header.FileName = path.string();
    header.FileHandle = file;
    TChannels channels{};
    const bool read = ReadFileHeader(header, channels, WarningSink{});
    std::fclose(file);
    if (!read)
        return std::nullopt;
    if (!CountRecords(header, length).refusal.empty())
        return std::nullopt;
    // A copy killed between a record's write and the header's leaves more records than counted.
    return WholeRecords(header, length);
}

// Opens and locks `path` if it is a left-over work file of this user.
std::optional<LeftOverWorkFile> Examine(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !IsPrivateWorkFile(st) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd); // in use by a running copy, or not ours to touch
        return std::nullopt;
    }
    const std::optional<int32_t> records = ReadableRecords(fd, path, st.st_size);
    if (!records) {
        ::close(fd);
        return std::nullopt;
    }
    return LeftOverWorkFile(path, fd, *records, st.st_mtime);
}

} // namespace

LeftOverWorkFile::LeftOverWorkFile(fs::path path, int lockedFd, int32_t records,
                                   std::time_t lastChanged)
    : path_(std::move(path)), fd_(lockedFd), records_(records), lastChanged_(lastChanged) {}

LeftOverWorkFile::LeftOverWorkFile(LeftOverWorkFile&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)), records_(other.records_),
      lastChanged_(other.lastChanged_) {}

LeftOverWorkFile& LeftOverWorkFile::operator=(LeftOverWorkFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        path_ = std::move(other.path_);
        fd_ = std::exchange(other.fd_, -1);
        records_ = other.records_;
        lastChanged_ = other.lastChanged_;
    }
    return *this;
}

LeftOverWorkFile::~LeftOverWorkFile() {
    if (fd_ >= 0)
        ::close(fd_);
}

FileResult LeftOverWorkFile::remove() {
    struct stat held {};
    struct stat named {};
    if (fd_ < 0 || ::fstat(fd_, &held) != 0 || ::lstat(path_.c_str(), &named) != 0)
        return Failed(FileFailure::NotWritten, path_, fd_ < 0 ? EBADF : errno);
    if (held.st_dev != named.st_dev || held.st_ino != named.st_ino)
        return Failed(FileFailure::Refused, path_); // the name now leads elsewhere: not ours
    if (::unlink(path_.c_str()) != 0)
        return Failed(FileFailure::NotWritten, path_, errno);
    RemoveWorkFileLog(path_);
    return {};
}

std::vector<LeftOverWorkFile> FindLeftOverWorkFiles(const fs::path& directory) {
    std::vector<LeftOverWorkFile> found;
    std::error_code error;
    fs::directory_iterator entries(directory, error);
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        const fs::path& path = entries->path();
        if (!IsWorkFileName(path.filename().string()))
            continue;
        if (std::optional<LeftOverWorkFile> file = Examine(path))
            found.push_back(std::move(*file));
    }
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.lastChanged() < b.lastChanged(); });
    return found;
}

} // namespace tav
