#include "whole_file.h"

#include "left_over_hidden_files.h"
#include "replacement_file.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace tav {

namespace {

std::string Reason(int error) {
    if (error == ENOSPC || error == EDQUOT)
        return "the disk is full";
    return std::strerror(error);
}

// Writes all of `bytes` to `fd`; empty, or why not.
std::string WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return Reason(n < 0 ? errno : EIO);
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return {};
}

} // namespace

WholeFileResult WriteWholeFileAt(const std::filesystem::path& path, std::string_view bytes) {
    ReplacementPlan plan = PlanReplacement(path);
    if (!plan.problem.empty())
        return {false, plan.problem};
    RemoveLeftOverHiddenFiles(plan);
    const int fd = CreateHiddenFile(plan);
    if (fd < 0)
        return {false, Reason(errno)};
    const std::string& temp = plan.pattern;
    std::string why = WriteAll(fd, bytes);
    if (why.empty())
        why = SyncFile(fd);
    if (::close(fd) != 0 && why.empty())
        why = Reason(errno);
    if (why.empty())
        why = RenameOver(temp, plan.target);
    if (!why.empty()) {
        ::unlink(temp.c_str());
        return {false, why};
    }
    return {true, SyncFolder(plan.target)};
}

std::string WriteWholeFile(const std::filesystem::path& path, std::string_view bytes) {
    return WriteWholeFileAt(path, bytes).problem;
}

} // namespace tav
