/*
 * Moves an existing file aside under stem.why.ext, then stem.why-2.ext and onward, for up to 1000
 * tries, each name fitted to the folder's limit. Renames never replace an existing file, so a
 * taken name only moves on to the next number.
 */
#include "set_aside.h"

#include "file_name_limit.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>

namespace fs = std::filesystem;

namespace tav {

namespace {

constexpr int MostTries = 1000;

// Renames `from` to `to` unless something is at `to`: false with errno EEXIST then.
bool RenameWithoutReplacing(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // EINVAL or ENOSYS means RENAME_NOREPLACE is unavailable on this file system; any other errno,
    // EEXIST included, goes straight back to the caller.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system that cannot refuse to replace: look first.
    std::error_code ec;
    if (fs::exists(fs::symlink_status(to, ec))) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

} // namespace

FileResultOf<fs::path> SetAside(const fs::path& file, std::string_view why) {
    std::error_code ec;
    // symlink_status makes a dangling link count as present, so the link itself is moved and not
    // its target.
    if (!fs::exists(fs::symlink_status(file, ec)))
        return fs::path();
    const fs::path folder = file.parent_path();
    const std::string stem = file.stem().string();
    const std::string ending = file.extension().string();
    const size_t limit = FileNameLimit(folder);
    for (int n = 1; n <= MostTries; ++n) {
        std::string marked = stem;
        marked.append(1, '.').append(why);
        if (n > 1)
            marked.append(1, '-').append(std::to_string(n));
        const fs::path to = folder / FittedName(marked, ending, limit);
        if (RenameWithoutReplacing(file, to))
            return to;
        // Only EEXIST goes on to the next number; any other error stops at once.
        if (const int error = errno; error != EEXIST)
            return Failed(FileFailure::NotRenamed, file, error,
                          std::string("it could not be renamed (") + std::strerror(error) + ")");
    }
    return Failed(FileFailure::NotRenamed, file, EEXIST, "every name for keeping it is taken");
}

} // namespace tav
