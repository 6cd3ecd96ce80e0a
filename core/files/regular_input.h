#pragma once

// Opening a data file for reading without ever waiting: a pipe or a device could keep the reader
// blocked until someone writes to it, so anything but a regular file is refused at once.

#include <cstdio>
#include <filesystem>
#include <string>

namespace tav {

struct RegularInput {
    std::FILE* file = nullptr; // open for reading ("rb") and owned by the caller; null on refusal
    std::string problem;       // why it was refused ("it is a folder", ...); empty when opened
};

[[nodiscard]] RegularInput OpenRegularInput(const std::filesystem::path& path);

} // namespace tav
