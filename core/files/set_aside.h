#pragma once

// A file moved out of the way under a name beside it that says why, never over another file:
// a log that was not taken over keeps its bytes when the experiment's own log takes its place.

#include <filesystem>
#include <string>
#include <string_view>

namespace tav {

struct SetAsideResult {
    std::filesystem::path keptAs; // where the file is now; empty when nothing was moved
    std::string problem;          // why it could not be moved; empty when it was
};

// Renames `file` to NAME.WHY.EXT beside it (NAME.WHY-2.EXT, ... when that is taken), within the
// folder's limit on a name's length. A file that is not there is left alone: nothing is moved
// and there is no problem.
[[nodiscard]] SetAsideResult SetAside(const std::filesystem::path& file, std::string_view why);

} // namespace tav
