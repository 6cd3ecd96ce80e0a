#pragma once

// A run of record numbers as a student types it: "3-40", "7", or nothing for all.

#include <cstdint>
#include <optional>
#include <string>

namespace tav {

struct RecordRange {
    int32_t first = 1;
    int32_t last = 0; // inclusive; last < first is an empty run
};

// The run `text` names within 1..count. Blank text (or "all") is every record; "N" is one
// record; "A-B" runs from A to B (either order), cut to the records there are. Empty when the
// text is not such a run or names no record that exists.
[[nodiscard]] std::optional<RecordRange> ParseRecordRange(const std::string& text, int32_t count);

} // namespace tav
