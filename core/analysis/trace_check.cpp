/*
 * Checks each record's stored interval, calibration and length against fixed limits and against
 * the run's first measurable record, and gathers refused records by fault into one note per fault.
 * CheckTrace tests in a fixed order and reports the first fault it meets; RefusedRecords keeps one
 * list per TraceFault value, indexed by the enum's value.
 */
#include "trace_check.h"

#include "quantal_analysis.h"

#include <charconv>
#include <cmath>

namespace tav {

namespace {

constexpr size_t NamedRecords = 5;

// A number as the notes write it, with a point whatever the locale.
std::string Number(double value) {
    char text[32];
    // to_chars writes the shortest text that reads back as the same double, with a point in any
    // locale.
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

// "Record 7", "Records 3 and 7", "Records 3, 7, 9, 11, 12 and 95 more".
std::string RecordList(const std::vector<int32_t>& records) {
    std::string text = records.size() == 1 ? "Record " : "Records ";
    const size_t named = std::min(records.size(), NamedRecords);
    for (size_t i = 0; i < named; ++i) {
        if (i > 0)
            text += i + 1 == records.size() ? " and " : ", ";
        text += std::to_string(records[i]);
    }
    if (records.size() > named)
        text += " and " + std::to_string(records.size() - named) + " more";
    return text;
}

std::string Why(TraceFault fault, const std::optional<RunShape>& run) {
    // Before any record has set the run's shape, the notes say "the first" instead of a number.
    const std::string first = run ? std::to_string(run->record) : std::string("the first");
    switch (fault) {
    case TraceFault::Interval:
        return "the stored sampling interval is not usable (it must be " + Number(MinIntervalMs) +
               " to " + Number(MaxIntervalMs) + " ms)";
    case TraceFault::OtherInterval:
        return "sampled at another interval than record " + first + " (" +
               Number(run ? run->dtMs : 0) + " ms)";
    case TraceFault::Calibration:
        return "the stored calibration is zero or not a number";
    case TraceFault::Length:
        return "another number of samples than record " + first;
    case TraceFault::None:
        break;
    }
    return {};
}

} // namespace

TraceFault CheckTrace(const SampledTrace& s, const std::optional<RunShape>& run) {
    // Written as a negated range test so a NaN interval fails too.
    if (!(s.dtMs >= MinIntervalMs && s.dtMs <= MaxIntervalMs))
        return TraceFault::Interval;
    if (!std::isfinite(s.trace.mVPerCount) || s.trace.mVPerCount == 0 ||
        !std::isfinite(s.trace.zeroCount))
        return TraceFault::Calibration;
    // Length is tested before OtherInterval, so a record that differs in both is refused for its
    // length.
    if (s.trace.samples.empty() || (run && s.trace.samples.size() != run->samples))
        return TraceFault::Length;
    // Exact equality: any interval that differs from the run's first record at all is refused.
    if (run && s.dtMs != run->dtMs)
        return TraceFault::OtherInterval;
    return TraceFault::None;
}

void RefusedRecords::add(TraceFault fault, int32_t record) {
    // One slot per enum value, None included, so the array index is the fault's value.
    records_[static_cast<size_t>(fault)].push_back(record);
    ++count_;
}

std::vector<std::string> RefusedRecords::notes(const std::optional<RunShape>& run) const {
    std::vector<std::string> out;
    // Notes come out in the enum's order, not the order the records were refused.
    for (size_t f = 0; f < Faults; ++f)
        if (!records_[f].empty())
            out.push_back(RecordList(records_[f]) +
                          " left out: " + Why(static_cast<TraceFault>(f), run));
    return out;
}

} // namespace tav
