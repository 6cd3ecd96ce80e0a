/*
 * Reads a typed run of record numbers into a range within 1..count; each end must be a whole
 * integer once spaces are trimmed.
 */
#include "record_range.h"

#include "text/text_trim.h"

#include <algorithm>
#include <charconv>

namespace tav {

namespace {

std::optional<int32_t> Number(const std::string& text) {
    const std::string t(TrimSpace(text));
    int32_t value = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    // The whole trimmed text must be consumed, so "7x" is refused rather than read as 7.
    if (t.empty() || ec != std::errc() || end != t.data() + t.size())
        return std::nullopt;
    return value;
}

} // namespace

std::optional<RecordRange> ParseRecordRange(const std::string& text, int32_t count) {
    const std::string t(TrimSpace(text));
    if (t.empty() || t == "all" || t == "All")
        return count > 0 ? std::optional<RecordRange>({1, count}) : std::nullopt;
    // Searching from 1 lets a leading minus be a sign: "-3" is one number, which then names no
    // record.
    const size_t dash = t.find('-', 1);
    const std::optional<int32_t> a = Number(t.substr(0, dash));
    const std::optional<int32_t> b = dash == std::string::npos ? a : Number(t.substr(dash + 1));
    if (!a || !b)
        return std::nullopt;
    // "40-3" with count 25 gives 3..25.
    RecordRange r{std::max(std::min(*a, *b), 1), std::min(std::max(*a, *b), count)};
    if (r.first > r.last)
        return std::nullopt;
    return r;
}

} // namespace tav
