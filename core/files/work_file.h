#pragma once

// The temporary work file that holds the current experiment.
//
// While the program runs it holds an exclusive advisory lock (flock) on its open work file, so
// that another copy of the program can tell a work file in use from one left behind by a copy
// that ended without closing (see left_over_work_files.h).

#include "data_file.h"

#include <cstdio>
#include <filesystem>

namespace tav {

// Creates a new, empty work file with a unique name beginning "TAV" in `directory` (the system's
// temporary folder by default), private to the user (mode 0600), open for reading and writing,
// locked by this process, and not inherited by programs it starts. Stores its name and handle in
// `header`. False, with the header's file fields untouched, on failure.
[[nodiscard]] bool
CreateWorkFile(TFileHeader& header,
               const std::filesystem::path& directory = std::filesystem::temp_directory_path());

// Closes the header's file, if one is open, and deletes it when `remove` is set. The name is
// removed while the lock is still held, so no other copy can take the file for a left-over one.
void CloseWorkFile(TFileHeader& header, bool remove = true);

// The work file at `path` opened again, by a reader or copier of its own, never through a link
// that something put in its place: for reading, or with `write` for reading and writing. Null,
// with errno set, when it cannot be.
[[nodiscard]] std::FILE* ReopenWorkFile(const std::filesystem::path& path, bool write);

} // namespace tav
