#pragma once

// File names the program makes from a name the user chose (the hidden file of a save, the log
// beside an experiment, a log kept aside), held within the file system's limit on one name's
// length (255 bytes on most), so that every name the user may give can be saved.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace tav {

// The longest name, in bytes, that a file in `folder` may have: the file system's own limit
// where it tells it, never more than NAME_MAX.
[[nodiscard]] size_t FileNameLimit(const std::filesystem::path& folder);

// `stem` followed by `ending` when that fits in `limit` bytes. Otherwise the start of `stem`,
// cut between whole UTF-8 characters, then "~" and eight hexadecimal digits of a hash of the
// whole stem (so two long names that begin alike still differ), then `ending`: recognisable,
// the same for the same stem, and `limit` bytes at most when `ending` leaves room for the mark.
[[nodiscard]] std::string FittedName(std::string_view stem, std::string_view ending, size_t limit);

} // namespace tav
