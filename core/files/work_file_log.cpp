#include "work_file_log.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tav {

namespace fs = std::filesystem;

namespace {

// A log larger than this is not read: no experiment's log comes near it.
constexpr off_t LargestLog = off_t{16} << 20;

bool IsOwnRegularFile(const struct stat& st) {
    return S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

bool OwnRegularFileAt(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && IsOwnRegularFile(st);
}

bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        text.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

} // namespace

fs::path WorkFileLogPath(const fs::path& workFile) {
    fs::path log = workFile;
    log += ".log";
    return log;
}

bool GrowingWorkFileLog::Restart(const fs::path& workFile, std::string_view text) {
    Close();
    const fs::path log = WorkFileLogPath(workFile);
    // Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) about "." + string.
    std::string name(1, '.');
    name.append(log.filename().string()).append(".XXXXXX");
    std::string pattern = (log.parent_path() / name).string();
    const int fd = ::mkstemp(pattern.data()); // 0600, never through a link
    if (fd < 0)
        return false;
    const struct stat before = [&log] {
        struct stat st {};
        if (::lstat(log.c_str(), &st) != 0)
            st.st_mode = 0;
        return st;
    }();
    // Only a log of the user's own is replaced: in a shared folder another user's file (or a
    // link) standing there stays, and so the records are kept without their log.
    const bool mayReplace = before.st_mode == 0 || IsOwnRegularFile(before);
    if (!mayReplace || !WriteAll(fd, text) || ::rename(pattern.c_str(), log.c_str()) != 0) {
        ::close(fd);
        ::unlink(pattern.c_str());
        return false;
    }
    fd_ = fd;
    workFile_ = workFile;
    return true;
}

bool GrowingWorkFileLog::Append(const fs::path& workFile, std::string_view lines) {
    if (fd_ < 0 || workFile != workFile_)
        return false;
    if (WriteAll(fd_, lines))
        return true;
    // A part of the lines may have reached the file: the next Restart writes it whole again.
    Close();
    return false;
}

bool GrowingWorkFileLog::Flush() {
    return fd_ >= 0 && ::fsync(fd_) == 0;
}

void GrowingWorkFileLog::Close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    workFile_.clear();
}

std::optional<std::string> ReadWorkFileLog(const fs::path& workFile) {
    const fs::path log = WorkFileLogPath(workFile);
    const int fd = ::open(log.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    std::optional<std::string> text;
    if (::fstat(fd, &st) == 0 && IsOwnRegularFile(st) && st.st_size <= LargestLog) {
        text.emplace(static_cast<size_t>(st.st_size), '\0');
        if (::read(fd, text->data(), text->size()) != static_cast<ssize_t>(text->size()))
            text.reset();
    }
    ::close(fd);
    return text;
}

void RemoveWorkFileLog(const fs::path& workFile) {
    const fs::path log = WorkFileLogPath(workFile);
    if (OwnRegularFileAt(log))
        ::unlink(log.c_str());
}

} // namespace tav
