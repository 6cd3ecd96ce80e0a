#pragma once

#include <algorithm>
#include <cctype>
#include <string_view>

namespace tav {

// ASCII comparison that ignores letter case.
[[nodiscard]] inline bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

} // namespace tav
