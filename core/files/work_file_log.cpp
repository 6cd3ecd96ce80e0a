#include "work_file_log.h"

#include <cerrno>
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

bool WriteWorkFileLog(const fs::path& workFile, std::string_view text) {
    const fs::path log = WorkFileLogPath(workFile);
    RemoveWorkFileLog(workFile); // an earlier work file's of the same name
    const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    if (fd < 0)
        return false; // a file of another user stands there: the records are kept all the same
    const bool written = WriteAll(fd, text) && ::fsync(fd) == 0;
    if (::close(fd) != 0 || !written) {
        ::unlink(log.c_str());
        return false;
    }
    return true;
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
