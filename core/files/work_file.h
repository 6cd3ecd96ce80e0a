#pragma once

// The temporary work file that holds the current experiment.

#include "data_file.h"

#include <filesystem>

namespace tav {

// Creates a new, empty work file with a unique name beginning "TAV" in `directory` (the system's
// temporary folder by default), open for reading and writing by this process only, and stores
// its name and handle in `header`. False, with the header's file fields untouched, on failure.
[[nodiscard]] bool
CreateWorkFile(TFileHeader& header,
               const std::filesystem::path& directory = std::filesystem::temp_directory_path());

// Closes the header's file, if one is open, and deletes it when `remove` is set.
void CloseWorkFile(TFileHeader& header, bool remove = true);

} // namespace tav
