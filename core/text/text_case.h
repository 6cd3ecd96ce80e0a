#pragma once

#include <algorithm>
#include <string_view>

namespace tav {

// An ASCII capital as its small letter; every other byte as it is, whatever the locale.
[[nodiscard]] constexpr char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// ASCII comparison that ignores letter case.
[[nodiscard]] inline bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

} // namespace tav
