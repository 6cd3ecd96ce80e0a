#pragma once

// A whole file written at once beside its target and renamed over it only when complete, as
// saving an experiment does: a failed write never destroys an earlier file of that name.

#include <filesystem>
#include <string>
#include <string_view>

namespace tav {

// Writes `bytes` as the file `target` (a new file, or a replacement keeping the old file's
// permission bits), flushed to disk with its folder. Returns empty on success, otherwise the
// reason in words ("it is a folder", "No space left on device"); the earlier file, if any, is
// then unchanged and no hidden file is left behind. A target that is not a regular file (a
// pipe, a device, a folder) is refused before anything is written.
[[nodiscard]] std::string WriteWholeFile(const std::filesystem::path& target,
                                         std::string_view bytes);

} // namespace tav
