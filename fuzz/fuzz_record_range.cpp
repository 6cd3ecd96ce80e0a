// Arbitrary bytes as a typed run of records ("3-40", "all") with a record count taken from the
// first four bytes. Besides memory errors and undefined behaviour it stops on a run that is not
// within 1..count, or on a count with records where "all" names none.

#include "analysis/record_range.h"
#include "fuzz_check.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

namespace {

void Check(bool condition, const char* what) {
    tav::fuzz::Check(condition, "fuzz_record_range", what);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int32_t count = 0;
    const size_t head = size < sizeof count ? size : sizeof count;
    std::memcpy(&count, data, head);
    const std::string text(reinterpret_cast<const char*>(data) + head, size - head);
    const std::optional<tav::RecordRange> r = tav::ParseRecordRange(text, count);
    if (r) {
        Check(r->first >= 1 && r->first <= r->last && r->last <= count, "a run within 1..count");
    }
    const std::optional<tav::RecordRange> all = tav::ParseRecordRange("all", count);
    Check(all.has_value() == (count > 0), "all names every record there is");
    return 0;
}
