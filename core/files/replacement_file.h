#pragma once

// A file written under a hidden name beside the one it is to replace, and renamed over it only
// once complete, so a failed write never destroys an earlier file.

#include <filesystem>
#include <string>
#include <sys/types.h>

namespace tav {

struct ReplacementPlan {
    std::filesystem::path target; // the file to replace; a link's destination, not the link
    std::string pattern;          // mkstemp pattern of the hidden file beside the target
    std::string problem;          // why the target cannot be replaced; empty when it can
};

// Where to write a file that will replace `asked`. `problem` is set when `asked` is a folder or
// an existing file that may not be written to.
[[nodiscard]] ReplacementPlan PlanReplacement(const std::filesystem::path& asked);

// Permission bits for the new file: those of the file it replaces, or what creating a fresh file
// would give under the process's umask.
[[nodiscard]] mode_t NewFileMode(const std::filesystem::path& target);

} // namespace tav
