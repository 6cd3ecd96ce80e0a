#pragma once

// Text that reaches a terminal from outside the program (a file name, a damaged file's bytes):
// control characters could move the cursor, change colours or hide what came before, so they are
// shown as escapes instead.

#include <string>
#include <string_view>

namespace tavsim {

// `text` with control characters (0-31 and 127) and the backslash as \xNN; other bytes, UTF-8
// included, as they are.
[[nodiscard]] std::string EscapeControlCharacters(std::string_view text);

} // namespace tavsim
