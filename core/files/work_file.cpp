#include "work_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace tav {

namespace {

// Another copy that looks for left-over work files may hold the lock of a brand-new, still
// empty file for a moment; a fresh name is then tried rather than waiting.
constexpr int NameAttempts = 8;

// A new file of a unique name, created exclusively with mode 0600 and locked; -1 on failure.
int CreateLockedFile(const std::filesystem::path& directory, std::string& createdName) {
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        std::string pattern = (directory / "TAVXXXXXX").string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        const int fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0)
            return -1;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            createdName = name.data();
            return fd;
        }
        ::unlink(name.data());
        ::close(fd);
    }
    return -1;
}

} // namespace

bool CreateWorkFile(TFileHeader& header, const std::filesystem::path& directory) {
    std::string name;
    const int fd = CreateLockedFile(directory, name);
    if (fd < 0)
        return false;
    std::FILE* file = ::fdopen(fd, "w+b");
    if (file == nullptr) {
        ::unlink(name.c_str());
        ::close(fd);
        return false;
    }
    header.FileName = name;
    header.FileHandle = file;
    return true;
}

void CloseWorkFile(TFileHeader& header, bool remove) {
    if (header.FileHandle == nullptr)
        return;
    if (remove) {
        std::error_code ignored;
        std::filesystem::remove(header.FileName, ignored);
    }
    std::fclose(header.FileHandle);
    header.FileHandle = nullptr;
}

std::FILE* ReopenWorkFile(const std::filesystem::path& path, bool write) {
    const int fd = ::open(path.c_str(), (write ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    std::FILE* file = ::fdopen(fd, write ? "r+b" : "rb");
    if (file == nullptr) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return file;
}

} // namespace tav
