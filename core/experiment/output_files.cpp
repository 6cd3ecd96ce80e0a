/*
 * Writes output files either in one step, or in steps: BeginOutputFile makes an empty hidden file,
 * another writer fills it, then FinishOutputFile or AbandonOutputFile ends it.
 */
#include "output_files.h"

#include "files/replacement_file.h"
#include "files/whole_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace tav {

FileResult WriteOutputFile(const std::filesystem::path& path, std::string_view bytes) {
    return WriteWholeFile(path, bytes);
}

FileResultOf<PendingOutputFile> BeginOutputFile(const std::filesystem::path& path) {
    FileResultOf<ReplacementPlan> plan = PlanReplacement(path);
    if (!plan)
        return Unexpected(std::move(plan.error()));
    const FileResultOf<int> fd = CreateHiddenFile(*plan);
    if (!fd)
        return Unexpected(fd.error());
    ::close(*fd);
    return PendingOutputFile{plan->target, plan->pattern};
}

FileResult FinishOutputFile(const PendingOutputFile& file) {
    // Reopened read-only just so its contents can be flushed to disk before the rename.
    const int fd = ::open(file.temp.c_str(), O_RDONLY | O_CLOEXEC);
    FileResult done = fd < 0
                          ? Failed(FileFailure::NotOpened, file.temp, errno, std::strerror(errno))
                          : SyncFile(fd);
    if (fd >= 0)
        ::close(fd);
    if (done)
        done = RenameOver(file.temp, file.target);
    // A failed open, flush or rename removes the hidden file and returns that failure.
    if (!done) {
        AbandonOutputFile(file);
        return done;
    }
    // Once renamed, only the folder's flush can still fail.
    return SyncFolder(file.target);
}

void AbandonOutputFile(const PendingOutputFile& file) {
    if (!file.temp.empty())
        ::unlink(file.temp.c_str());
}

} // namespace tav
