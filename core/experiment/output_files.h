#pragma once

// The files the window writes besides the experiment's own: exports (CSV, pictures, an
// analysis) and printed pages. Each replaces its target only once complete, so a failure never
// destroys an earlier file of that name; the window reaches the file routines only through here.

#include "base/file_error.h"

#include <filesystem>
#include <string_view>

namespace tav {

// Writes `bytes` as the file at `path` (WriteWholeFile): the reason of a failure is in words for
// the user.
[[nodiscard]] FileResult WriteOutputFile(const std::filesystem::path& path, std::string_view bytes);

// A file another writer (a printer driver) fills under a hidden name beside its target.
struct PendingOutputFile {
    std::filesystem::path target; // the file to replace; a link's destination, not the link
    std::filesystem::path temp;   // the hidden file, made empty, to be filled
};

// Makes the hidden file for `path`. Refused (a folder, a pipe, a file that may not be written
// to) or NotOpened, with the reason.
[[nodiscard]] FileResultOf<PendingOutputFile> BeginOutputFile(const std::filesystem::path& path);

// Flushes the filled hidden file to disk, renames it over the target and flushes the folder. On
// a failure before the rename the hidden file is removed and the target left as it was; a
// failure of the folder's flush is marked `replaced`.
[[nodiscard]] FileResult FinishOutputFile(const PendingOutputFile& file);

// Removes the hidden file: the target stays as it was.
void AbandonOutputFile(const PendingOutputFile& file);

} // namespace tav
