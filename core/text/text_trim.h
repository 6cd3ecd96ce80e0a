#pragma once

// Text without the blanks around it: the one trimming of the program. Names, labels and
// comment lines come padded with blanks (and a stored label with NUL bytes) to their width.

#include <string_view>

namespace tav {

// `text` without its leading and trailing blanks.
[[nodiscard]] constexpr std::string_view TrimBlanks(std::string_view text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// `text` without the blanks and NUL bytes a stored field is padded with, before and after.
[[nodiscard]] constexpr std::string_view TrimPadding(std::string_view text) {
    constexpr std::string_view padding(" \0", 2);
    const size_t first = text.find_first_not_of(padding);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(padding) - first + 1);
}

// `text` without the blanks and tabs around it, as in a line of a file a teacher writes.
[[nodiscard]] constexpr std::string_view TrimBlanksAndTabs(std::string_view text) {
    constexpr std::string_view blanks(" \t");
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// `text` without the white space (blanks, tabs, line breaks) a student may type around it.
[[nodiscard]] constexpr std::string_view TrimSpace(std::string_view text) {
    constexpr std::string_view space(" \t\n\v\f\r");
    const size_t first = text.find_first_not_of(space);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

} // namespace tav
