#pragma once

// Reading a small text file a user gives the program (a scenario, a class roster, a marking key)
// in one go, refusing at once anything that is not a regular file or is far too large.

#include <cstddef>
#include <filesystem>
#include <string>

namespace tav {

struct SmallTextFile {
    std::string text;
    std::string problem; // why it could not be read ("it is a folder", ...); empty when read
};

[[nodiscard]] SmallTextFile ReadSmallTextFile(const std::filesystem::path& path,
                                              size_t largest = size_t{1} << 20);

} // namespace tav
