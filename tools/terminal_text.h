#pragma once

// Text that reaches a terminal from outside the program (a file name, a damaged file's bytes):
// control characters could move the cursor, change colours or hide what came before, so they are
// shown as escapes instead; so are the characters that would show text in another order.

#include <string>
#include <string_view>

namespace tavsim {

// `text` with control characters (0-31 and 127), bytes that are not UTF-8 and the backslash as
// \xNN, the C1 controls and the bidirectional overrides and isolates as \uNNNN; other
// characters as they are.
[[nodiscard]] std::string EscapeControlCharacters(std::string_view text);

} // namespace tavsim
