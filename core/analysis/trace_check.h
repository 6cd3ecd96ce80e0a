#pragma once

// Whether a record's stored values can be measured before any of them sizes a window, indexes a
// sample or divides: its sampling interval, its calibration and its length. The records refused
// are named in the analysis's notes.

#include "trace_source.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tav {

enum class TraceFault {
    None,
    Interval,      // not a number, or outside MinIntervalMs..MaxIntervalMs
    OtherInterval, // another interval than the run's first record
    Calibration,   // mV per count zero or not a number, or a zero level not a number
    Length,        // no samples, or another number than the run's first record
};

// The run's first record that could be measured: every other record must match it.
struct RunShape {
    int32_t record = 0;
    double dtMs = 0;
    size_t samples = 0;
};

[[nodiscard]] TraceFault CheckTrace(const SampledTrace& s, const std::optional<RunShape>& run);

// The records refused, by fault, and the notes that name them.
class RefusedRecords {
public:
    void add(TraceFault fault, int32_t record);
    [[nodiscard]] int32_t count() const { return count_; }
    // One note per fault met, naming its records (the first few, then how many more).
    [[nodiscard]] std::vector<std::string> notes(const std::optional<RunShape>& run) const;

private:
    static constexpr size_t Faults = 5;
    std::array<std::vector<int32_t>, Faults> records_{};
    int32_t count_ = 0;
};

} // namespace tav
