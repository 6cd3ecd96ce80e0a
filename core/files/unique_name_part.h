#pragma once

// The part of a file name that mkstemp makes unique in place of "XXXXXX".

#include <algorithm>
#include <string_view>

namespace tav {

inline constexpr std::string_view UniqueNamePattern = "XXXXXX";

// `part` is six letters or digits as mkstemp writes them, compared in ASCII whatever the locale.
[[nodiscard]] inline bool IsUniqueNamePart(std::string_view part) {
    return part.size() == UniqueNamePattern.size() &&
           std::all_of(part.begin(), part.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
           });
}

} // namespace tav
