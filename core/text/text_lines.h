#pragma once

// The lines of a small text file a teacher writes (a scenario, a roster, a CSV of answers), one at
// a time with their numbers: a leading UTF-8 byte order mark is dropped, and a line ends at a line
// feed or a carriage return and line feed.

#include <cstdint>
#include <string_view>

namespace tav {

class TextLines {
public:
    explicit constexpr TextLines(std::string_view text) : rest_(text) {
        if (rest_.starts_with(ByteOrderMark))
            rest_.remove_prefix(ByteOrderMark.size());
    }

    static constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

    // Moves to the next line; false when the text has no more.
    constexpr bool Next() {
        if (rest_.empty())
            return false;
        const size_t end = rest_.find('\n');
        line_ = rest_.substr(0, end);
        rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end + 1);
        if (line_.ends_with('\r'))
            line_.remove_suffix(1);
        ++number_;
        return true;
    }

    [[nodiscard]] constexpr std::string_view Line() const { return line_; }
    [[nodiscard]] constexpr int32_t Number() const { return number_; } // 1 for the first line

private:
    std::string_view rest_;
    std::string_view line_;
    int32_t number_ = 0;
};

} // namespace tav
