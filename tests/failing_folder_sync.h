#pragma once

// Makes the flush of a folder to disk (fsync on a folder) fail with EIO for as long as it lives,
// as on a disk that fails just after a rename, with no such disk at hand. The test programs that
// use it link failing_folder_sync.cpp, which stands in for the system's fsync and passes every
// other call on to it.

namespace tav::testing {

class FailingFolderSync {
public:
    FailingFolderSync();
    ~FailingFolderSync();
    FailingFolderSync(const FailingFolderSync&) = delete;
    FailingFolderSync& operator=(const FailingFolderSync&) = delete;
};

} // namespace tav::testing
