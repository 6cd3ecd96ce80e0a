#pragma once

// A file moved out of the way under a name beside it that says why, never over another file:
// a log that was not taken over keeps its bytes when the experiment's own log takes its place.

#include "base/file_error.h"

#include <filesystem>
#include <string_view>

namespace tav {

// Renames `file` to NAME.WHY.EXT beside it (NAME.WHY-2.EXT, ... when that is taken), within the
// folder's limit on a name's length, and returns where it is now. A file that is not there is
// left alone: nothing is moved, and the path returned is empty. NotRenamed, with the reason, when
// it could not be moved.
[[nodiscard]] FileResultOf<std::filesystem::path> SetAside(const std::filesystem::path& file,
                                                           std::string_view why);

} // namespace tav
