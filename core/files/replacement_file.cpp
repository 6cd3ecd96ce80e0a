#include "replacement_file.h"

#include "file_name_limit.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace tav {

namespace {

// Links followed on the way to one target before giving up, as the system does.
constexpr int MostLinks = 40;

// A link in a folder that others may write to (a sticky one such as /tmp, a group's shared
// folder) is followed only when it belongs to this process's user or to the folder's owner:
// another user could have planted it there to make us write over one of our own files.
bool PlantedLink(const struct stat& link, const fs::path& folder) {
    struct stat dir {};
    if (::stat(folder.c_str(), &dir) != 0)
        return false;
    const bool shared = (dir.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    return shared && link.st_uid != ::geteuid() && link.st_uid != dir.st_uid;
}

std::string LinkText(const fs::path& link) {
    std::vector<char> buffer(PATH_MAX + 1);
    const ssize_t n = ::readlink(link.c_str(), buffer.data(), buffer.size() - 1);
    return n < 0 ? std::string() : std::string(buffer.data(), static_cast<size_t>(n));
}

struct Resolved {
    fs::path path;
    std::string problem;
};

// Why a link in the place of the file itself, as `link` describes it, is not followed; empty
// when it may be.
std::string FinalLinkProblem(const struct stat& link, ReplacementOf what) {
    if (what == ReplacementOf::FileBeside)
        return "it is a symbolic link, and a file written beside another is never written "
               "through a link";
    if (link.st_uid != ::geteuid())
        return "it is a symbolic link that another user made (user " + std::to_string(link.st_uid) +
               "); such links are not followed";
    return {};
}

// The path `asked` leads to, its links followed one part at a time.
Resolved FollowLinks(const fs::path& asked, ReplacementOf what) {
    std::error_code ec;
    fs::path done = asked.is_absolute() ? fs::path("/") : fs::current_path(ec);
    const fs::path relative = asked.relative_path();
    std::vector<fs::path> todo(relative.begin(), relative.end());
    int links = 0;
    for (size_t i = 0; i < todo.size(); ++i) {
        const fs::path& part = todo[i];
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            done = done.parent_path();
            continue;
        }
        const fs::path next = done / part;
        struct stat st {};
        if (::lstat(next.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            done = next;
            continue;
        }
        if (PlantedLink(st, done))
            return {asked, "it is a link that another user left in a shared folder (" +
                               done.string() + "); such links are not followed"};
        if (i + 1 == todo.size())
            if (std::string problem = FinalLinkProblem(st, what); !problem.empty())
                return {asked, std::move(problem)};
        const fs::path to = LinkText(next);
        if (++links > MostLinks || to.empty())
            return {asked, "its links cannot be followed"};
        if (to.is_absolute() ? to.string().starts_with("/proc/") : done.string() == "/proc")
            return {asked, "it is not a regular file"};
        if (to.is_absolute())
            done = "/";
        const fs::path toRelative = to.relative_path();
        std::vector<fs::path> rest(toRelative.begin(), toRelative.end());
        rest.insert(rest.end(), todo.begin() + static_cast<std::ptrdiff_t>(i) + 1, todo.end());
        todo = std::move(rest);
        i = static_cast<size_t>(-1); // the loop goes on with the first part of `rest`
    }
    return {done, {}};
}

// Why an existing `target` may not be replaced by a regular file of ours; empty when it may.
std::string TargetProblem(const fs::path& target) {
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0)
        return {}; // nothing there yet
    if (S_ISDIR(st.st_mode))
        return "it is a folder";
    if (!S_ISREG(st.st_mode))
        return "it is not a regular file";
    if (st.st_uid != ::geteuid())
        return "it belongs to another user (user " + std::to_string(st.st_uid) +
               "); it was left as it was";
    if (::access(target.c_str(), W_OK) != 0)
        return std::string("it may not be written to (") + std::strerror(errno) +
               "); it was left as it was";
    return {};
}

} // namespace

std::string HiddenFilePrefix(const fs::path& target) {
    constexpr size_t UniquePart = 6; // mkstemp's XXXXXX
    const size_t limit = std::max(FileNameLimit(target.parent_path()), 1 + UniquePart);
    // Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) about "." + string.
    std::string prefix(1, '.');
    return prefix.append(FittedName(target.filename().string(), ".", limit - 1 - UniquePart));
}

FileResultOf<ReplacementPlan> PlanReplacement(const fs::path& asked, ReplacementOf what) {
    ReplacementPlan plan;
    const Resolved resolved = FollowLinks(asked, what);
    plan.target = resolved.path;
    if (std::string problem =
            resolved.problem.empty() ? TargetProblem(plan.target) : resolved.problem;
        !problem.empty())
        return Failed(FileFailure::Refused, plan.target, 0, std::move(problem));
    fs::path folder = plan.target.parent_path();
    if (folder.empty())
        folder = ".";
    plan.pattern = (folder / (HiddenFilePrefix(plan.target) + "XXXXXX")).string();
    return plan;
}

mode_t NewFileMode(const fs::path& target) {
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0)
        return st.st_mode & 0777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

FileResultOf<int> CreateHiddenFile(ReplacementPlan& plan) {
    auto failed = [&plan](int error) {
        return Failed(FileFailure::NotOpened, plan.target, error,
                      std::string("no file can be made in its folder (") + std::strerror(error) +
                          ")");
    };
    const int fd = ::mkstemp(plan.pattern.data());
    if (fd < 0)
        return failed(errno);
    // Held until the file is closed, so that no other save takes it for a left-over one.
    (void)::flock(fd, LOCK_EX | LOCK_NB);
    if (::fchmod(fd, NewFileMode(plan.target)) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(plan.pattern.c_str());
        return failed(error);
    }
    return fd;
}

FileResult SyncFile(int fd) {
    if (::fsync(fd) == 0)
        return {};
    const int error = errno;
    return Failed(FileFailure::NotFlushed, {}, error,
                  std::string("it could not be flushed to disk (") + std::strerror(error) + ")");
}

FileResult RenameOver(const fs::path& temp, const fs::path& target) {
    if (::rename(temp.c_str(), target.c_str()) == 0)
        return {};
    const int error = errno;
    return Failed(FileFailure::NotRenamed, target, error,
                  std::string("it could not take the file's place (") + std::strerror(error) + ")");
}

FileResult SyncFolder(const fs::path& target) {
    fs::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return {}; // a folder we may not open cannot be flushed by us either
    // Some file systems cannot flush a folder (EINVAL); the rename stands all the same.
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    const int error = errno;
    ::close(fd);
    if (!synced) {
        FileError failed{FileFailure::NotFlushed, error, target, true,
                         std::string("its folder could not be flushed to disk (") +
                             std::strerror(error) + ")"};
        return Unexpected(std::move(failed));
    }
    return {};
}

} // namespace tav
