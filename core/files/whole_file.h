#pragma once

// A whole file written in one go (an export, a log), beside its target under a hidden name and
// renamed over it only once complete, as saving an experiment does.

#include "base/file_error.h"
#include "replacement_file.h"

#include <filesystem>
#include <string_view>

namespace tav {

// Writes `bytes` as the file at `path`. On failure the error's reason says why in words for the
// user ("it is a folder", "the disk is full", ...), and a file that stood at `path` before is
// left as it was unless the error says it was already replaced: then the new file stands at the
// path but is not confirmed on disk (only its folder's flush failed). `what` says which links
// in its place may be followed (PlanReplacement).
[[nodiscard]] FileResult WriteWholeFile(const std::filesystem::path& path, std::string_view bytes,
                                        ReplacementOf what = ReplacementOf::ChosenFile);

} // namespace tav
