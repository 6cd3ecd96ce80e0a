#include "whole_file.h"

#include "replacement_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace tav {

namespace {

std::string SystemReason(int error) {
    return std::strerror(error);
}

// Writes all of `bytes` to `fd`, going on after partial writes and interruptions.
std::string WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return "it could not be written (" + SystemReason(n < 0 ? errno : EIO) + ")";
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return {};
}

} // namespace

std::string WriteWholeFile(const fs::path& target, std::string_view bytes) {
    ReplacementPlan plan = PlanReplacement(target);
    if (!plan.problem.empty())
        return plan.problem;
    const int fd = ::mkstemp(plan.pattern.data());
    if (fd < 0)
        return "no file can be made in its folder (" + SystemReason(errno) + ")";
    const fs::path temp = plan.pattern;
    ::fchmod(fd, NewFileMode(plan.target));
    std::string why = WriteAll(fd, bytes);
    if (why.empty())
        why = SyncFile(fd);
    if (::close(fd) != 0 && why.empty())
        why = SystemReason(errno);
    if (why.empty())
        why = RenameOver(temp, plan.target);
    if (!why.empty()) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        return why;
    }
    return SyncFolder(plan.target);
}

} // namespace tav
