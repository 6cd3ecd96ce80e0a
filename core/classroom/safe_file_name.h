#pragma once

// A person's name as a file name that every system takes: letters of any script and digits
// kept, everything else (blanks, separators, quotes, control characters) as "_", no leading dot,
// no device name of Windows, at most 60 bytes.

#include <string>
#include <string_view>

namespace tav {

// `name` (UTF-8) as the stem of a file name, made from its normalisation form C; "student" when
// nothing of it is left.
[[nodiscard]] std::string SafeFileStem(std::string_view name);

} // namespace tav
