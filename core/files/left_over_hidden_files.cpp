#include "left_over_hidden_files.h"

#include "unique_name_part.h"

#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace tav {

namespace fs = std::filesystem;

namespace {

// `name` is `prefix` followed by the six letters or digits mkstemp puts in place of "XXXXXX".
bool MadeFromPattern(std::string_view name, std::string_view prefix) {
    return name.starts_with(prefix) && IsUniqueNamePart(name.substr(prefix.size()));
}

// Removes `path` when it is a regular file of the user's own that no running save holds.
void RemoveIfLeftOver(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat held {};
    struct stat named {};
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid() &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.c_str(), &named) == 0 &&
        named.st_dev == held.st_dev && named.st_ino == held.st_ino)
        ::unlink(path.c_str());
    ::close(fd);
}

} // namespace

void RemoveLeftOverHiddenFiles(const ReplacementPlan& plan) {
    // The hidden name is the pattern PlanReplacement gives (HiddenFilePrefix, then "XXXXXX")
    // with its last six characters made unique.
    const fs::path pattern = plan.pattern;
    const std::string name = pattern.filename().string();
    if (!name.ends_with(UniqueNamePattern))
        return;
    const std::string prefix = name.substr(0, name.size() - UniqueNamePattern.size());
    fs::path folder = pattern.parent_path();
    if (folder.empty())
        folder = ".";
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    for (; !error && entries != fs::directory_iterator(); entries.increment(error))
        if (MadeFromPattern(entries->path().filename().string(), prefix))
            RemoveIfLeftOver(entries->path());
}

} // namespace tav
