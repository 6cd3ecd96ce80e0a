#include "regular_input.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tav {

RegularInput OpenRegularInput(const std::filesystem::path& path) {
    RegularInput input;
    // Without O_NONBLOCK, opening a pipe waits for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        input.problem = std::string("it cannot be opened (") + std::strerror(errno) + ")";
        return input;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        input.problem = S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file";
        ::close(fd);
        return input;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    input.file = ::fdopen(fd, "rb");
    if (input.file == nullptr) {
        input.problem = std::string("it cannot be opened (") + std::strerror(errno) + ")";
        ::close(fd);
    }
    return input;
}

} // namespace tav
