#pragma once

// Opening a data file for reading without ever waiting: a pipe or a device could keep the reader
// blocked until someone writes to it, so anything but a regular file is refused at once.

#include "base/file_error.h"
#include "file_ptr.h"

#include <filesystem>

namespace tav {

// The file open for reading ("rb"). NotOpened or Refused with the reason ("it is a folder", "it
// cannot be opened (...)") otherwise.
[[nodiscard]] FileResultOf<FilePtr> OpenRegularInput(const std::filesystem::path& path);

} // namespace tav
