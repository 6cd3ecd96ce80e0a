#pragma once

// A whole file written in one go (an export, a log), beside its target under a hidden name and
// renamed over it only once complete, as saving an experiment does.

#include <filesystem>
#include <string>
#include <string_view>

namespace tav {

struct WholeFileResult {
    bool inPlace = false; // the new file stands at the path
    // Empty when all went well. Otherwise, in words for the user ("it is a folder", "the disk is
    // full", ...): why the new file is not in place (a file that stood at the path before is
    // left as it was), or, when it is in place, why it is not confirmed on disk (its folder
    // could not be flushed).
    std::string problem;
};

// Writes `bytes` as the file at `path`.
[[nodiscard]] WholeFileResult WriteWholeFileAt(const std::filesystem::path& path,
                                               std::string_view bytes);

// WriteWholeFileAt's problem alone: empty on success, otherwise why the file is not in place or
// not confirmed on disk.
[[nodiscard]] std::string WriteWholeFile(const std::filesystem::path& path, std::string_view bytes);

} // namespace tav
