/*
 * Opens a path for reading without waiting on pipes or devices. fstat on the same descriptor
 * confirms that it is a regular file. O_NONBLOCK is then cleared, and the descriptor is handed to
 * a FilePtr.
 */
#include "regular_input.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tav {

namespace {

Unexpected<FileError> NotOpened(const std::filesystem::path& path, int error) {
    return Failed(FileFailure::NotOpened, path, error,
                  std::string("it cannot be opened (") + std::strerror(error) + ")");
}

} // namespace

FileResultOf<FilePtr> OpenRegularInput(const std::filesystem::path& path) {
    // Without O_NONBLOCK, opening a pipe waits for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return NotOpened(path, errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Failed(FileFailure::Refused, path, 0,
                      S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file");
    }
    // This restores blocking reads for the stdio calls that follow; if F_GETFL fails, the flag is
    // simply left as it is.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    FilePtr file(::fdopen(fd, "rb"));
    if (!file) {
        // errno is saved first, because close may overwrite it.
        const int error = errno;
        ::close(fd);
        return NotOpened(path, error);
    }
    return file;
}

} // namespace tav
