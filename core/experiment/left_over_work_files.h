#pragma once

// Work files left behind by a copy of the program that ended without closing (a crash or a
// kill), found so that their records can be recovered.
//
// A running copy holds an exclusive lock on its work file for as long as it runs (work_file.h),
// so a work file whose lock can be taken belongs to no running copy. Only the user's own private
// work files qualify: "TAV" and six letters or digits, in the given folder, a regular file with
// one link (never followed through a symbolic link), owned by the effective user, mode 0600,
// and with a data file header that reads.

#include "base/file_error.h"

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <vector>

namespace tav {

// One left-over work file, held locked from the moment it was found until this object goes, so
// that no other copy starting meanwhile takes it too.
class LeftOverWorkFile {
public:
    LeftOverWorkFile(std::filesystem::path path, int lockedFd, int32_t records,
                     std::time_t lastChanged);
    LeftOverWorkFile(LeftOverWorkFile&& other) noexcept;
    LeftOverWorkFile& operator=(LeftOverWorkFile&& other) noexcept;
    LeftOverWorkFile(const LeftOverWorkFile&) = delete;
    LeftOverWorkFile& operator=(const LeftOverWorkFile&) = delete;
    ~LeftOverWorkFile(); // releases the lock

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    // Whole records the file holds, as many as its length holds whatever its header counts (a
    // copy killed between a record's write and the header's leaves one more than counted).
    [[nodiscard]] int32_t records() const { return records_; }
    [[nodiscard]] std::time_t lastChanged() const { return lastChanged_; }

    // Deletes the file, and the log kept beside it (work_file_log.h), provided its name still
    // leads to the file that was found. Refused when the name now leads elsewhere, NotWritten
    // when the file could not be deleted; it then stays for a later start, with its log.
    [[nodiscard]] FileResult remove();

private:
    std::filesystem::path path_;
    int fd_ = -1;
    int32_t records_ = 0;
    std::time_t lastChanged_ = 0;
};

// The left-over work files in `directory`, oldest first. Files in use by a running copy, files
// of other users, links, and anything that is not a readable work file are left alone and not
// listed; a folder that cannot be read gives an empty list.
[[nodiscard]] std::vector<LeftOverWorkFile>
FindLeftOverWorkFiles(const std::filesystem::path& directory);

} // namespace tav
