#include "failing_folder_sync.h"

#include <atomic>
#include <cerrno>
#include <dlfcn.h>
#include <sys/stat.h>

namespace {

std::atomic<bool> failFolders{false};

using SyncFunction = int (*)(int);

SyncFunction SystemSync() {
    static const auto sync = reinterpret_cast<SyncFunction>(::dlsym(RTLD_NEXT, "fsync"));
    return sync;
}

} // namespace

// Stands in for the system's fsync in the program that links this file.
extern "C" int fsync(int fd) {
    struct stat st {};
    if (failFolders && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        errno = EIO;
        return -1;
    }
    const SyncFunction sync = SystemSync();
    return sync != nullptr ? sync(fd) : 0;
}

namespace tav::testing {

FailingFolderSync::FailingFolderSync() {
    failFolders = true;
}

FailingFolderSync::~FailingFolderSync() {
    failFolders = false;
}

} // namespace tav::testing
