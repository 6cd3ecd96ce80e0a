#pragma once

// Checks on UTF-8 text read from a user's file.

#include <string_view>

namespace tav {

// Whether `text` is well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
[[nodiscard]] bool IsUtf8(std::string_view text);

// The length of the UTF-8 sequence that `lead` begins (1 to 4), or 0 when it begins none.
[[nodiscard]] int Utf8SequenceLength(unsigned char lead);

} // namespace tav
