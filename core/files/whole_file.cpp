/*
 * Plans a replacement, clears left-over hidden files, writes and syncs a new hidden file, then
 * renames it over the target. A failure before the rename unlinks the hidden file, so the old
 * target stays.
 */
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

// The failure `cause` of `path` with the system's error, worded as Reason words it.
Unexpected<FileError> Failure(FileFailure cause, const std::filesystem::path& path, int error) {
    return Failed(cause, path, error, Reason(error));
}

// Writes all of `bytes` to `fd`.
FileResult WriteAll(int fd, std::string_view bytes, const std::filesystem::path& path) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes counts as EIO, so the loop cannot spin forever.
        if (n <= 0)
            return Failure(FileFailure::NotWritten, path, n < 0 ? errno : EIO);
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return {};
}

} // namespace

FileResult WriteWholeFile(const std::filesystem::path& path, std::string_view bytes,
                          ReplacementOf what) {
    FileResultOf<ReplacementPlan> plan = PlanReplacement(path, what);
    if (!plan)
        return Unexpected(std::move(plan.error()));
    RemoveLeftOverHiddenFiles(*plan);
    const FileResultOf<int> fd = CreateHiddenFile(*plan);
    // The creation error is reworded through Reason, so ENOSPC, for example, reads "the disk is
    // full".
    if (!fd)
        return Failure(FileFailure::NotOpened, plan->target, fd.error().error);
    // After mkstemp, the pattern holds the hidden file's real name.
    const std::string& temp = plan->pattern;
    FileResult written = WriteAll(*fd, bytes, plan->target);
    if (written)
        written = SyncFile(*fd);
    // close can report a write error that was held back, but it is taken only when every earlier
    // step succeeded, so the first error is the one kept.
    if (::close(*fd) != 0 && written)
        written = Failure(FileFailure::NotWritten, plan->target, errno);
    if (written)
        written = RenameOver(temp, plan->target);
    if (!written) {
        ::unlink(temp.c_str());
        // SyncFile's error carries an empty path, so the target is set on every failure here.
        written.error().path = plan->target;
        return written;
    }
    return SyncFolder(plan->target);
}

} // namespace tav
